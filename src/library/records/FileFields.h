#pragma once
// File-like fields of a record, as the table window and the record forms show and edit them:
// pictures (binary fields holding a JPEG, PNG, BMP or GIF, recognised by their content),
// attachments (a binary field with a companion text field "<field>kzm" holding the extension, and
// usually "附件名称") and document fields (a path, file name, web or mail address). QtCore and
// QtGui only; the windows ask the questions and show the messages.
//
// Opening an attachment never runs anything: a program or script (by extension or content) is
// refused, and a document is written into the program's temporary folder under a cleaned name
// before the desktop opens it.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace zel::db {
class DataSet;
class Field;
} // namespace zel::db

namespace zel {

enum class PictureFormat { None, Jpeg, Png, Bmp, Gif };

// The picture format the bytes begin with; None for anything else.
PictureFormat DetectPictureFormat(const QByteArray& bytes);
// The file extension of the picture the bytes hold (".jpg", ".png", ".bmp", ".gif"); empty for
// anything else.
QString PictureFileExtension(const QByteArray& bytes);
// The picture in the bytes (by content, not by a stored extension); a null image when they hold
// no picture that decodes.
QImage DecodePicture(const QByteArray& bytes);
// The same, read at no more than the given size when the picture is larger (a JPEG is then
// decoded scaled down, at a fraction of the work), keeping its proportions.
QImage DecodePicture(const QByteArray& bytes, const QSize& atMost);

// The companion field of an attachment field: "<field>kzm".
QString AttachmentExtensionField(const QString& field);
// Whether an extension (with or without its dot, any case) names a picture drawn in the cell.
bool IsPictureExtension(const QString& extension);
// The text of an attachment cell: "包含附件:(<ext>)" with content ("包含附件:" alone when the
// extension is empty), "无附件" without.
QString AttachmentCellText(bool hasContent, const QString& extension);
// The text of a record form's attachment line: "无附件,鼠标右键编辑" without content while the
// user may change the record, "无附件" otherwise; "包含附件(<ext>)|双击打开" with content and an
// extension, "包含附件" without one.
QString AttachmentEditText(bool isNull, const QString& extension, bool modifyVisible);

// The name under which an attachment is written: the stored name (or "tmp" + the extension when
// there is none) without folders and characters a file name cannot hold; ".doc" when it has no
// extension at all.
QString AttachmentFileName(const QString& storedName, const QString& extension);
// Whether a file is a program or script rather than a document: by its extension or its content.
bool IsExecutableFile(const QString& name, const QByteArray& content);
// The extension an attachment may use: "." followed by 1 to 10 letters or digits (the dot may be
// missing in the text); empty for anything else ("../x.sh", "a b", an empty text).
QString CleanAttachmentExtension(const QString& extension);
// The refusal of a picture file beyond the import limit, with both sizes in KB.
QString PictureLimitMessage(int limitKB, qint64 sizeKB);

// The outcome of the attachment commands.
struct FileFieldResult {
    bool ok = false;
    QString message; // why not (caption "系统提示")
    QString path;    // the working copy written by OpenAttachment
};

// Loads a file into the attachment field of the dataset's current record: the dataset enters
// edit state, "附件名称" (when the dataset has it and it is empty) gets the file's name, the
// companion "<field>kzm" (when present) its extension with the dot. The record is not posted. A
// file that cannot be read is refused and changes nothing.
FileFieldResult InsertAttachment(zel::db::DataSet& dataSet, const QString& field, const QString& filePath);
// Writes the attachment of the current record into the program's temporary folder, under a name
// no other copy has, and returns its path for the desktop to open. An empty field, a stored
// extension that is no plain extension, an executable content or type, or a failed write are
// refused with their message.
FileFieldResult OpenAttachment(const zel::db::DataSet& dataSet, const QString& field);
// A document field ("文件名称", "文件", "附件名称") takes the chosen file's full path (edit state; not
// posted).
FileFieldResult StoreFilePath(zel::db::DataSet& dataSet, const QString& field, const QString& filePath);
// Clears the attachment and its companion (edit state; not posted).
FileFieldResult DeleteAttachment(zel::db::DataSet& dataSet, const QString& field);
// Writes the field's content to a file the user chose.
FileFieldResult SaveFieldToFile(const zel::db::DataSet& dataSet, const QString& field, const QString& filePath);
// Loads a picture file into the field (edit state; not posted): refused beyond the import size
// limit (FileWithinImportLimit) and when the file holds no picture.
FileFieldResult InsertPicture(zel::db::DataSet& dataSet, const QString& field, const QString& filePath);
// Stores encoded picture bytes (a camera frame) into the field.
FileFieldResult StorePictureBytes(zel::db::DataSet& dataSet, const QString& field, const QByteArray& bytes);
// Clears the picture when the field is not empty.
FileFieldResult ClearPicture(zel::db::DataSet& dataSet, const QString& field);

// What a double click on a document field opens: an address with a scheme ("<scheme>://") as it
// is, a mail address as
// "mailto:<address>", a file as its path (a bare name below the program folder). Nothing for an
// empty value.
struct DocumentTarget {
    enum Kind { None, Address, File } kind = None;
    QString target;
    QString workingFolder;
};
DocumentTarget DocumentFieldTarget(const QString& value, const QString& programDir);

// The JPEG quality of a camera frame.
inline constexpr int CameraJpegQuality = 30;
// A picture encoded as JPEG at the camera's quality.
QByteArray EncodeCameraJpeg(const QImage& image);

} // namespace zel
