/*
 * Helpers around files, records and library tables: they load pictures into fields, resolve and
 * list files, probe and drop tables, delete folders and write desktop shortcuts. A picture loaded
 * from a named file is read and decoded before the record enters edit state, so a bad file leaves
 * the record as it was. LoadPictureField and StorePictureFile share one hand-over file in the
 * program folder, used when no file name is given and removed afterwards. File reading and
 * shortcut writing report failure by FileError, while lookups, probes and deletions answer with
 * false or an empty result. DeleteFolder first settles which root the target lies under and then
 * works through open folder descriptors.
 */
#include "library/store/FileUtils.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SqlText.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/base/PictureLimits.h"
#include "platform/db/Connection.h"
#include "platform/sys/FileMode.h"
#include "platform/sys/Paths.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/IniFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using zel::db::DataSet;

namespace zel {

namespace {

// Gives the complete content or throws; an empty file gives an empty array.
QByteArray readWholeFile(const QString& fileName)
{
    QFile file(fileName);
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("无法打开文件 '%1': %2").arg(fileName, file.errorString()));
    // readAll returns what it got before an error, so the error state is checked afterwards;
    // otherwise a cut-off file could be stored as a whole picture.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("无法读取文件 '%1': %2").arg(fileName, file.errorString()));
    return bytes;
}

// The file name serves the messages only; the picture comes from the bytes, so a caller can store
// exactly what was decoded.
QImage pictureFromBytes(const QByteArray& bytes, const QString& fileName)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The content decides the format, so a picture with the wrong extension still loads.
    reader.setDecideFormatFromContent(true);
    // The reader takes the size from the header without decoding, so an oversized picture is
    // refused before memory for its pixels is needed.
    const QSize size = reader.size();
    if (!zel::pictures::pixelsAllowed(size, bytes.size()))
        throw FileError(QStringLiteral("文件 '%1' 的图片尺寸（%2×%3）太大，不能读取。")
                            .arg(fileName)
                            .arg(size.width())
                            .arg(size.height()));
    QImage picture = reader.read();
    if (picture.isNull())
        throw FileError(QStringLiteral("文件 '%1' 不是可以读取的图片: %2").arg(fileName, reader.errorString()));
    return picture;
}

// A record being inserted must stay in Insert state, and one already in Edit needs no second
// edit(); from other states edit() is called and may throw.
void beginEdit(DataSet& dataSet)
{
    if (dataSet.state() != DataSet::State::Insert && dataSet.state() != DataSet::State::Edit)
        dataSet.edit();
}

void deleteHandOverFile()
{
    const QString handOver = PictureHandOverFile();
    if (QFileInfo::exists(handOver))
        QFile::remove(handOver);
}

// ---- deleting inside the program's folders ------------------------------------------------

// A descriptor closed when it goes out of scope.
class Fd {
public:
    // -1 stands for no descriptor, as the open calls return it on failure.
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Not copyable: two owners would close the same number twice, and the second close could hit a
    // descriptor opened in between.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// O_NOFOLLOW guards the last component alone, so name must be a single entry, not a path. The
// caller owns the descriptor; O_CLOEXEC keeps it from programs started meanwhile.
int openDirNoFollow(int at, const char* name)
{
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes the entry `name` of the folder `parent`: a folder with everything in it, anything
// else (a symbolic link included) as itself.
bool removeEntry(int parent, const char* name)
{
    struct stat st;
    // The entry itself is examined, not what it points to: a link to a folder is therefore
    // unlinked below, and the folder behind it stays untouched.
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name, 0) == 0;

    // One entry that cannot be removed does not stop the others; it only turns the result to
    // false. What was deleted before stays deleted.
    bool ok = true;
    {
        const int fd = openDirNoFollow(parent, name);
        if (fd < 0)
            return false;
        // After success the descriptor belongs to dir and closedir closes it; after failure it is
        // still ours and must be closed here.
        DIR* dir = ::fdopendir(fd); // takes the descriptor
        if (!dir) {
            ::close(fd);
            return false;
        }
        // Collect the names first: removing while reading may skip entries.
        std::vector<QByteArray> names;
        while (dirent* e = ::readdir(dir)) {
            // Following "." would recurse into the same folder without end, and ".." would lead
            // out of it.
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        }
        // The call stands before "&& ok" so that it still runs after an earlier failure; the other
        // way round the remaining entries would be skipped.
        for (const QByteArray& n : names)
            ok = removeEntry(::dirfd(dir), n.constData()) && ok;
        ::closedir(dir);
    }
    // The folder itself goes last, since only an empty one can be removed; if an entry stayed
    // behind, this fails as well.
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
}

// The folder a deletion may reach into, without symbolic links; empty when there is none.
QString canonicalRoot(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // A folder that does not exist has no canonical path. The file system's root is refused
    // because everything would lie below it.
    if (canonical.isEmpty() || canonical == QLatin1String("/"))
        return {};
    return canonical;
}

// Opens `folder` (canonical, at or below `root`) by walking down from the root one component
// at a time, refusing any component that is a symbolic link.
int openBelowRoot(const QString& root, const QString& folder)
{
    // The root is already canonical when it comes from canonicalRoot. The returned descriptor
    // belongs to the caller; -1 means that a step failed.
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // With root "/p/app" and folder "/p/app/data/x" the rest is "/data/x", walked as "data", then
    // "x". For the root itself the rest is empty and the root's own descriptor is returned.
    const QString rest = folder.mid(root.size());
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // The next folder is opened relative to the current one before that is closed, so a rename
        // higher up cannot redirect the walk.
        const int next = openDirNoFollow(fd, QFile::encodeName(part).constData());
        ::close(fd);
        if (next < 0)
            return -1;
        fd = next;
    }
    return fd;
}

// ---- desktop entries --------------------------------------------------------------------------

// A string value of a desktop entry: backslashes and control characters escaped, a leading
// blank kept.
QString desktopString(const QString& text)
{
    // Readers of desktop entries drop blanks after the equals sign, hence "\s" in first place. "
    // a\b" becomes "\sa\\b". Other characters pass unchanged; CreateDesktopShortcut checks the
    // link name and target for control characters beforehand.
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

// One argument of the Exec key: quoted when it holds a reserved character, with the characters
// that stay special inside quotes escaped; "%" doubled.
QString execArgument(const QString& arg)
{
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    // An empty argument needs quotes too, or it would vanish from the command line.
    bool quote = arg.isEmpty();
    for (const QChar c : arg)
        quote = quote || reserved.contains(c);
    QString out;
    for (const QChar c : arg) {
        // The four characters escaped here are all in the reserved list, so finding one has
        // already switched quoting on. For Exec this runs before desktopString, which doubles the
        // backslashes: a$b becomes "a\$b", then "a\\$b", both with their quotes.
        if (quote
            && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            out += QLatin1Char('\\');
        out += c;
        // A single "%" starts a field code in Exec, so "50%" is written as "50%%".
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
    }
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

// A desktop entry holds one key per line, so a line break within a value would start a line of its
// own.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

} // namespace

QString PictureHandOverFile()
{
    // The name is fixed, so there is one hand-over at a time; a second picture written there
    // replaces the first.
    return zel::sys::nativePath(QStringLiteral("tmp.bmp"), ProgramDir);
}

QString ImportedCellFile(const QString& text, const QString& importFolder)
{
    QString name = text.trimmed();
    if (name.isEmpty())
        return {};
    // Cells may hold Windows separators: "pics\a.jpg" is looked up as "pics/a.jpg".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(name)) {
        // An absolute name is taken as it stands or not at all; the two folders are not tried for
        // it.
        const QFileInfo info(name);
        return info.isFile() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
    }
    // The import folder comes first, so its file wins over one of the same name in the program
    // folder.
    for (const QString& folder : {importFolder, ProgramDir}) {
        if (folder.isEmpty())
            continue;
        const QFileInfo info(QDir(folder), name);
        if (info.isFile())
            return QDir::cleanPath(info.absoluteFilePath());
    }
    return {};
}

bool FileInsideFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // Canonical paths resolve links and "..", so a link inside the folder that leads elsewhere
    // does not count as inside. A file that does not exist has no canonical path and gives false.
    const QString file = QFileInfo(path).canonicalFilePath();
    QString root = QFileInfo(folder).canonicalFilePath();
    if (file.isEmpty() || root.isEmpty())
        return false;
    // The closing slash keeps sibling names apart: without it "/data/pic2/x" would count as inside
    // "/data/pic".
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return file.startsWith(root);
}

QString FilesReadText(const QStringList& files)
{
    if (files.isEmpty())
        return {};
    // The count in the message is the full one: for 12 files it says 12, names the first ten and
    // ends with 等.
    constexpr int Named = 10;
    QStringList names;
    for (qsizetype i = 0; i < files.size() && i < Named; ++i)
        names << QDir::toNativeSeparators(files[i]);
    return QStringLiteral("\r\n读入了%1个文件：\r\n").arg(files.size()) + names.join(QStringLiteral("\r\n"))
        + (files.size() > Named ? QStringLiteral("\r\n等") : QString());
}

bool FileWithinImportLimit(const QString& fileName, int* limitKB)
{
    const zel::text::IniFile ini(settings::programFilePath());
    // With the control switched off the file is not opened and limitKB keeps the caller's value,
    // so it must not be read as a limit then.
    if (!settings::ImportControlSize.read(ini))
        return true;
    // The setting can lower the limit but not lift it above 500: 800 gives 500, 200 stays 200.
    const int limit = std::min(settings::ImportSize.read(ini), 500);
    if (limitKB)
        *limitKB = limit;
    QFile file(fileName);
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("无法打开文件 '%1': %2").arg(fileName, file.errorString()));
    // Whole kilobytes are compared, the remainder dropped: with a limit of 500, a file of 513023
    // bytes still passes and one of 513024 is refused.
    return file.size() / 1024 <= limit;
}

// On true the source stands on the row with exactly this key. On false its position is not
// restored, so callers must not rely on the current row.
bool LocateKeyValue(DataSet& source, const QString& keyField, const QString& value)
{
    try {
        source.first();
        zel::db::Field* key = source.fieldByName(keyField);
        // With keys "a1" and "A1" and the value "A1", this first search may stop at "a1"; the
        // exact search below then goes on to "A1". The key's text is compared again after both.
        if (!source.locate(keyField, {value}, DataSet::CaseInsensitive))
            return false;
        if (key->asString() == value)
            return true;
        // An earlier key differs only in letter case; the exact key may still follow.
        return source.locate(keyField, {value}) && key->asString() == value;
    } catch (const zel::db::DbError&) {
        return false; // a source without the key column holds no such key
    }
}

// Appends without clearing, unlike GetUserTableNames, so a caller can gather several datasets in
// one list.
void GetFieldNames(QStringList& list, const DataSet& dataSet)
{
    for (const zel::db::Field* f : dataSet.fields())
        list.append(f->name());
}

void FieldValueOrEmpty(const QString& fieldName, const DataSet& dataSet, QString& text)
{
    // Cleared first, so a missing field leaves an empty text. For the same reason text must not be
    // the very string passed as fieldName.
    text.clear();
    try {
        if (const zel::db::Field* f = dataSet.findField(fieldName))
            text = f->asString();
    } catch (const zel::db::DbError&) {
        text.clear(); // a value that cannot be read reads as empty, as a missing field does
    }
}

QImage ReadPictureFile(const QString& fileName)
{
    return pictureFromBytes(readWholeFile(fileName), fileName);
}

void LoadPictureField(PictureControl& image, DataSet& dataSet, const QString& fileName)
{
    // The control's hint names the column. File, picture and column are all settled before
    // beginEdit, so a failure in any of them leaves record and control unchanged.
    if (!fileName.isEmpty()) {
        const QByteArray bytes = readWholeFile(fileName);
        const QImage picture = pictureFromBytes(bytes, fileName);
        zel::db::Field* field = dataSet.fieldByName(image.hint());
        beginEdit(dataSet);
        // The file's own bytes are stored, not a picture encoded anew, so format and quality stay
        // as they were.
        field->setAsBytes(bytes);
        // The tag loses a minus sign and keeps its amount.
        image.setTag(std::abs(image.tag()));
        image.setPicture(picture);
        return;
    }
    const QString handOver = PictureHandOverFile();
    if (!QFileInfo::exists(handOver))
        return;
    // Decoded before anything changes: if the hand-over file is unreadable this throws, and the
    // file stays in place. This branch sets the edit state and the control but does not write the
    // field.
    const QImage picture = ReadPictureFile(handOver);
    beginEdit(dataSet);
    image.setTag(std::abs(image.tag()));
    image.setPicture(picture);
    QFile::remove(handOver);
}

void StorePictureFile(const QString& fieldName, DataSet& dataSet, const QString& fileName)
{
    // An empty name selects the hand-over file. If the source is no existing file, the field stays
    // as it is and no error is raised.
    const QString source = fileName.isEmpty() ? PictureHandOverFile() : fileName;
    if (QFileInfo(source).isFile()) {
        // The bytes are stored without being decoded, so unlike LoadPictureField this does not
        // check that they form a picture.
        const QByteArray bytes = readWholeFile(source);
        zel::db::Field* field = dataSet.fieldByName(fieldName);
        beginEdit(dataSet);
        field->setAsBytes(bytes);
    }
    // Removed even when another file was named, so that a later call without a name does not pick
    // up an old picture. An exception above leaves it in place.
    deleteHandOverFile();
}

void GetUserTableNames(QStringList& list)
{
    zel::db::Connection& db = LibraryConnection();
    list.clear();
    // Oracle's own view "tab" lists the tables of the connected user; other libraries are asked
    // through the connection.
    if (session().OracleMode) {
        zel::db::Statement st = db.prepare(QStringLiteral("select TName from tab"));
        while (st.step())
            list.append(st.value(0).toString());
    } else {
        list = db.tableNames();
    }
    // Applied to both sources, so the program's own tables stay out of the list.
    list.removeIf(IsSystemTableName);
}

void DropTable(const QString& table)
{
    try {
        LibraryConnection().execute(QStringLiteral("drop table ") + BracketName(table));
    } catch (const zel::db::DbError&) {
        // Work tables are dropped before they are made anew and may not exist; a table that
        // could not be dropped makes that creation fail, which reports it.
    }
}

void DropNumberedTables(const QString& stem, int count)
{
    // Numbers start at 0: stem "T" with count 3 drops T0, T1 and T2. A count of zero or less drops
    // nothing.
    for (int i = 0; i < count; ++i)
        DropTable(stem + QString::number(i));
}

bool ColumnSelectable(const QString& table, const QString& columns)
{
    try {
        QStringList names;
        // Columns come as one comma-separated text. An empty part, as in "a,,b" or an empty text,
        // means false, since no valid select list could be built from it.
        for (const QString& c : columns.split(QLatin1Char(','))) {
            if (c.trimmed().isEmpty())
                return false;
            names.append(BracketName(c.trimmed()));
        }
        // A table of the library is asked of its schema: a statement naming a column it lacks
        // would leave an error in a server's log at every opening.
        zel::db::Connection& c = LibraryConnection();
        // The schema is asked for plain names, whereas the statement further down needs bracketed
        // ones; hence the brackets are taken off again in the loop.
        const QString name = zel::db::unbracketed(table.trimmed());
        if (c.tableExists(name)) {
            for (const QString& column : names)
                if (!c.columnExists(name, zel::db::unbracketed(column)))
                    return false;
            return true;
        }
        // Reached for a name that tableExists does not know; here running the select is the test.
        zel::db::Statement st = LibraryConnection().prepare(QStringLiteral("select ") + names.join(QStringLiteral(", "))
                                                            + QStringLiteral(" from ") + BracketName(table.trimmed()));
        // The result is ignored on purpose: a source without rows is still selectable, and a
        // failure arrives as DbError.
        st.step();
        return true;
    } catch (const zel::db::DbError&) {
        return false; // a probe: the statement not running is the answer
    }
}

bool ListFiles(const QString& mask, int attributes, QStringList& list)
{
    QString native = mask;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "pics\*.jpg" splits into folder "pics/" and pattern "*.jpg". A mask without a separator
    // searches the current folder; one ending in a separator has no pattern and gives false.
    const int slash = native.lastIndexOf(QLatin1Char('/'));
    const QString pattern = native.mid(slash + 1);
    QString folder = slash < 0 ? QStringLiteral(".") : native.left(slash + 1);
    folder = zel::sys::nativePath(folder, QDir::currentPath());
    if (pattern.isEmpty())
        return false;

    // Plain files are always listed; hidden entries and folders join when their attribute bit is
    // set. Folders must match the pattern too.
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot | QDir::System;
    if (attributes & faHidden)
        filters |= QDir::Hidden;
    if (attributes & faDirectory)
        filters |= QDir::Dirs;
    // "*.*" also matches names without an extension; letter case is ignored (no CaseSensitive).
    QDir dir(folder);
    dir.setNameFilters({pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern});
    dir.setFilter(filters);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QStringList names = dir.entryList();
    // Names are appended without their folder, and the result tells whether this call found some,
    // not whether the list holds entries.
    list.append(names);
    return !names.isEmpty();
}

int GetAppIconIndex(const QString& appTitle, int defaultIndex)
{
    zel::db::Statement st = LibraryConnection().prepare(QStringLiteral(
                                                            "Select * from   usys_system  where Apptitle=:Apptitle  "),
                                                        {{QStringLiteral("Apptitle"), appTitle}});
    // The caller's default applies only when the title has no row; a row whose icon is missing,
    // null or no number gives 1 instead.
    if (!st.step())
        return defaultIndex;
    const int column = st.columnIndex(QStringLiteral("IconIndex"));
    if (column < 0 || st.isNull(column))
        return 1;
    bool ok = false;
    const int index = st.value(column).toInt(&ok);
    return ok ? index : 1;
}

bool DeleteFolder(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    // Relative paths start at the current folder, and "." and ".." are resolved here, so the name
    // taken below is a real last component.
    const QString absolute = QDir::cleanPath(
        QFileInfo(zel::sys::nativePath(path, QDir::currentPath())).absoluteFilePath());
    const QFileInfo target(absolute);
    const QString name = target.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Only the parent is made canonical. Resolving the target as well would turn a link into the
    // folder behind it, and that folder would be deleted instead of the link.
    const QString parent = QFileInfo(target.path()).canonicalFilePath();
    if (parent.isEmpty())
        return false;

    // The parent must be a root or lie below one. With root "/p/app", "/p/app/old" qualifies;
    // "/p/app" itself, whose parent is "/p", does not, nor does "/p/app2/x", thanks to the added
    // slash.
    for (const QString& root : {canonicalRoot(ProgramDir), canonicalRoot(zel::sys::programTempDir())}) {
        if (root.isEmpty() || (parent != root && !parent.startsWith(root + QLatin1Char('/'))))
            continue;
        // The parent is opened anew step by step, so a component replaced by a link since the
        // check makes the deletion fail rather than follow it.
        const Fd parentFd(openBelowRoot(root, parent));
        if (!parentFd.valid())
            return false;
        // A target that is a plain file is removed too. False may mean that part of a folder is
        // already gone.
        return removeEntry(parentFd.get(), QFile::encodeName(name).constData());
    }
    return false;
}

void CreateDesktopShortcut(const QString& linkName, const QString& targetProgram)
{
    // The link name becomes a file name, so a slash would place the shortcut in some other folder.
    if (linkName.trimmed().isEmpty() || linkName.contains(QLatin1Char('/')) || linkName == QLatin1String(".")
        || linkName == QLatin1String("..") || hasControlCharacter(linkName))
        throw FileError(QStringLiteral("快捷方式名称 '%1' 无效").arg(linkName));
    if (targetProgram.trimmed().isEmpty() || hasControlCharacter(targetProgram))
        throw FileError(QStringLiteral("快捷方式的目标程序 '%1' 无效").arg(targetProgram));

    // mkpath also succeeds when the folder is already there.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QDir().mkpath(desktop))
        throw FileError(QStringLiteral("无法创建桌面文件夹 '%1'").arg(desktop));

    const QFileInfo target(targetProgram);
    const QString program = target.absoluteFilePath();
    // Path holds a plain string, not a command line, so the folder needs desktopString but no
    // quoting. All three texts go in through one arg() call, so a "%1" inside a name is not
    // replaced.
    const QString folder = target.absolutePath();
    // Desktop entries are UTF-8 whatever the system's own files use.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Version=1.0\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Path=%3\n"
                                        "Terminal=false\n")
                             .arg(desktopString(linkName), desktopString(execArgument(program)), desktopString(folder));

    const QString fileName = QDir(desktop).filePath(linkName + QStringLiteral(".desktop"));
    // QSaveFile writes to a temporary file and puts it in place at commit, so an existing shortcut
    // survives a failed write. The permissions are therefore set after the commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw FileError(QStringLiteral("无法写入快捷方式 '%1': %2").arg(fileName, file.errorString()));
    // Desktops start only launchers that are executable; others get what the umask gives.
    QFile::setPermissions(fileName, zel::sys::permissionsUnderUmask(true));
}

} // namespace zel
