#pragma once
// Small shared routines around files, pictures and the library's tables: the size limit of
// imported files, the key lookup of "update" imports, picture fields filled from a file, the
// user tables of the library, dropping work tables, probing a column, reading a field without
// failing, the icon of an application, the standard size of large windows, deleting the
// program's working folders and the desktop shortcut of the program.
//
// None of them shows a message. Errors that reach the caller are zel::db::DbError (the library,
// a dataset or a blob) or FileError (a file that cannot be read, a picture that cannot be read,
// a shortcut that cannot be written).

#include "library/core/FileError.h"
#include "platform/db/DataSet.h"
#include "platform/text/FieldText.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace zel {

// A picture control of a record form as the picture routines see it. Its hint names the blob
// field whose picture it shows; the sign of its tag tells the next post whether to store the
// picture shown (positive) or an empty value (negative). The form's image widget implements it.
class PictureControl {
public:
    virtual ~PictureControl() = default;
    virtual QString hint() const = 0;
    virtual int tag() const = 0;
    virtual void setTag(int tag) = 0;
    virtual void setPicture(const QImage& picture) = 0;
};

// The picture hand-over file of the scanner and camera dialogs: "tmp.bmp" in the program folder.
QString PictureHandOverFile();

// Whether a file may be loaded into a field under "ini\zel2000.ini" [Import]: always when
// ControlSize is off (limitKB, when given, then stays as it was); otherwise the limit Size (KB,
// default 100, at most 500) goes to limitKB and the file passes when its size in whole KB does
// not exceed it. A file that cannot be opened throws FileError.
bool FileWithinImportLimit(const QString& fileName, int* limitKB = nullptr);

// The file that a cell of an imported table names (a picture or document for a binary field), as
// an absolute path; empty when the text names no existing file. A relative name is looked for in
// the import file's folder, then in the program's folder; "\" separates folders as "/" does.
QString ImportedCellFile(const QString& text, const QString& importFolder);
// Whether the file lies in the folder or below it, links followed; never for an empty folder.
bool FileInsideFolder(const QString& path, const QString& folder);
// The lines an import's closing message gives the files it read (the first ten named); empty
// when it read none.
QString FilesReadText(const QStringList& files);

// Goes to the first record of the source whose key column holds the value, letter case included
// (the "update" imports match keys exactly). A record whose key differs only in letter case may
// become current, but gives False. False on any database error.
bool LocateKeyValue(zel::db::DataSet& source, const QString& keyField, const QString& value);

// Appends the dataset's field names in field order.
void GetFieldNames(QStringList& list, const zel::db::DataSet& dataSet);

// The text of the field; empty when there is no such field or it cannot be read.
void FieldValueOrEmpty(const QString& fieldName, const zel::db::DataSet& dataSet, QString& text);

// Reads a picture file (BMP, JPEG, GIF or PNG, told by its contents, not its name). Throws
// FileError when the file cannot be read or holds no picture.
QImage ReadPictureFile(const QString& fileName);

// Fills a picture control after the picture viewer:
// - with a file chosen (fileName not empty): the picture of the file goes into the control and
//   the file into the blob field named by the control's hint;
// - otherwise, when the hand-over file exists: its picture goes into the control (the field is
//   not touched) and the file is deleted.
// Either way the dataset is put in edit state (unless it is inserting) and the control's tag
// becomes its absolute value. A file that holds no picture throws FileError before anything
// changes; a missing field or a dataset that cannot be edited throws DbError.
void LoadPictureField(PictureControl& image, zel::db::DataSet& dataSet, const QString& fileName);

// Loads a picture into the blob field of that name: the given file when one is chosen (not
// empty), else the hand-over file; nothing when that file does not exist. The dataset is put in edit
// state (unless it is inserting). Afterwards the hand-over file is deleted when it exists.
void StorePictureFile(const QString& fieldName, zel::db::DataSet& dataSet, const QString& fileName);

using zel::text::IsPictureFieldName;

// Replaces the list by the tables of the open library (in the Oracle dialect the names of
// "select TName from tab"), without the system tables (compared without regard to letter case).
// A query that fails throws DbError.
void GetUserTableNames(QStringList& list);

// "drop table" on the library connection; every database error is ignored.
void DropTable(const QString& table);
// Drops stem + "0" up to stem + (count - 1), each database error ignored.
void DropNumberedTables(const QString& stem, int count);

// True when "select <columns> from <table>" runs; columns is one name or a comma list of names.
// False on any database error.
bool ColumnSelectable(const QString& table, const QString& columns);

// File attributes of ListFiles. Normal files are always listed; faHidden adds the hidden ones
// (names starting with "."), faDirectory the folders.
inline constexpr int faReadOnly = 0x01;
inline constexpr int faHidden = 0x02;
inline constexpr int faSysFile = 0x04;
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;
inline constexpr int faAnyFile = 0x3F;

// Appends the names (with extension, without folder) of the entries that match the mask, a
// folder and a wildcard name such as "c:\data\*.db" (letter case ignored, "*" and "?"), in name
// order. A relative folder is taken in the current folder. True when at least one was found.
bool ListFiles(const QString& mask, int attributes, QStringList& list);

// The IconIndex of the application's usys_system row; the default when there is no such row,
// 1 when the value cannot be read (Null, no such column). A query that fails throws DbError.
int GetAppIconIndex(const QString& appTitle, int defaultIndex);

// Gives a large window its standard size, 1000 by 700.
inline constexpr int StandardFormWidth = 1000;
inline constexpr int StandardFormHeight = 700;
template <typename Form>
void SetStandardFormSize(Form& form)
{
    form.resize(StandardFormWidth, StandardFormHeight);
}

// Deletes a file, or a folder with everything in it, silently; true when it is gone. Only paths
// inside the program folder or the program's temporary folder are deleted, never either folder
// itself; symbolic links are removed as links and never followed, neither on the way to the
// path nor inside the folder. A relative path is taken in the current folder. Anything else,
// and a path that does not exist, gives false.
bool DeleteFolder(const QString& path);

// Writes the launcher "<name>.desktop" for the target program, started in the target's folder,
// into the user's desktop folder (created when missing), replacing an older one. An invalid
// name or a file that cannot be written throws FileError.
void CreateDesktopShortcut(const QString& linkName, const QString& targetProgram);

} // namespace zel
