/*
 * Moves files, attachments and pictures between the disk and dataset fields, and works out what
 * kind of file a value or a run of bytes is. The storing functions read and check their input
 * first, then put the dataset in edit state and write the field, so refused input leaves the
 * record untouched. None of them posts: the change stays in the pending edit for the caller to
 * post or cancel. An attachment's extension sits in a companion field named by
 * AttachmentExtensionField, which inserting, opening and deleting consult when the dataset has it.
 * Expected refusals come back as a FileFieldResult with a message for the user.
 */
#include "library/records/FileFields.h"

#include "library/core/Globals.h"
#include "library/core/Settings.h"
#include "library/store/FileUtils.h"
#include "platform/base/PictureLimits.h"
#include "platform/db/DataSet.h"
#include "platform/office/SafeFileName.h"
#include "platform/sys/TempFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

using zel::db::DataSet;
using zel::db::Field;

namespace zel {

namespace {

// Entries are lower case and carry no dot, because IsExecutableFile compares them with a
// lower-cased QFileInfo suffix.
const QStringList ExecutableExtensions{
    // Windows programs, installers, shortcuts and scripts
    "exe",
    "com",
    "bat",
    "cmd",
    "scr",
    "pif",
    "msi",
    "msp",
    "cpl",
    "vbs",
    "vbe",
    "js",
    "jse",
    "wsf",
    "wsh",
    "hta",
    "ps1",
    "psm1",
    "reg",
    "lnk",
    "inf",
    "jar",
    // programs, packages and scripts of this desktop
    "sh",
    "bash",
    "csh",
    "ksh",
    "zsh",
    "fish",
    "run",
    "bin",
    "appimage",
    "desktop",
    "py",
    "pyc",
    "pl",
    "rb",
    "php",
    "out",
    "elf",
    "so",
    "deb",
    "rpm",
    "apk",
    "flatpakref",
    "command",
};

const QStringList ExecutableMimeTypes{
    QStringLiteral("application/x-executable"),
    QStringLiteral("application/x-sharedlib"),
    QStringLiteral("application/x-pie-executable"),
    QStringLiteral("application/x-shellscript"),
    QStringLiteral("application/x-ms-dos-executable"),
    QStringLiteral("application/x-msdownload"),
    QStringLiteral("application/x-desktop"),
    QStringLiteral("application/x-perl"),
    QStringLiteral("text/x-python"),
    QStringLiteral("application/x-java-archive"),
};

bool executableMime(const QMimeType& type)
{
    // inherits() also follows parent types, so a type derived from a listed one counts without an
    // entry of its own.
    for (const QString& name : ExecutableMimeTypes)
        if (type.inherits(name))
            return true;
    return false;
}

FileFieldResult refused(const QString& message)
{
    FileFieldResult r;
    r.message = message;
    return r;
}

FileFieldResult done(const QString& path = QString())
{
    FileFieldResult r;
    r.ok = true;
    r.path = path;
    return r;
}

void ensureEditing(DataSet& ds)
{
    // Only browse state is changed; a row already being inserted or edited keeps its state and its
    // pending values.
    if (ds.state() == DataSet::State::Browse)
        ds.edit();
}

// The file's bytes, or the refusal: beyond the import limit (when it applies), unreadable.
std::optional<QByteArray> readImportFile(const QString& filePath, FileFieldResult& refusal, bool limited)
{
    try {
        // The limit is checked before the file is read, so an oversized file never gets into
        // memory. A FileError from the check becomes an ordinary refusal with its message.
        int limitKB = 0;
        if (limited && !FileWithinImportLimit(filePath, &limitKB)) {
            refusal = refused(QStringLiteral("文件大小不要超过%1K，请编辑后再上传!").arg(limitKB));
            return std::nullopt;
        }
    } catch (const FileError& e) {
        refusal = refused(e.message());
        return std::nullopt;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        refusal = refused(QStringLiteral("无法打开文件 '%1': %2").arg(filePath, file.errorString()));
        return std::nullopt;
    }
    // An empty file gives an empty array, not nullopt; callers test the optional and not the size.
    return file.readAll();
}

} // namespace

// Decides by the leading bytes alone, so a PNG named "a.jpg" is still Png. DecodePicture and
// PictureFileExtension both rely on this answer.
PictureFormat DetectPictureFormat(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return PictureFormat::Jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return PictureFormat::Png;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return PictureFormat::Gif;
    // Two letters are a weak mark that plain text can share, hence the length test: the three
    // bytes "BMW" give None.
    if (bytes.size() > 26 && bytes.startsWith("BM"))
        return PictureFormat::Bmp;
    return PictureFormat::None;
}

QString PictureFileExtension(const QByteArray& bytes)
{
    switch (DetectPictureFormat(bytes)) {
    case PictureFormat::Jpeg:
        return QStringLiteral(".jpg");
    case PictureFormat::Png:
        return QStringLiteral(".png");
    case PictureFormat::Bmp:
        return QStringLiteral(".bmp");
    case PictureFormat::Gif:
        return QStringLiteral(".gif");
    case PictureFormat::None:
        break;
    }
    return QString();
}

QImage DecodePicture(const QByteArray& bytes)
{
    return DecodePicture(bytes, QSize());
}

// Returns a null image for bytes of no known format, for a size pixelsAllowed refuses and for a
// failed read. An atMost without positive width and height, such as the QSize() of the other
// overload, means full size.
QImage DecodePicture(const QByteArray& bytes, const QSize& atMost)
{
    const char* format = nullptr;
    switch (DetectPictureFormat(bytes)) {
    case PictureFormat::Jpeg:
        format = "JPG";
        break;
    case PictureFormat::Png:
        format = "PNG";
        break;
    case PictureFormat::Gif:
        format = "GIF";
        break;
    case PictureFormat::Bmp:
        format = "BMP";
        break;
    case PictureFormat::None:
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    // The size is asked of the reader before read(), so the pixel check comes before memory for
    // the whole picture is taken.
    const QSize full = reader.size();
    if (!zel::pictures::pixelsAllowed(full, bytes.size()))
        return QImage(); // a size no file of these bytes holds: not decoded
    // Pictures are only ever shrunk, with their proportions kept: 4000x3000 with atMost 800x800 is
    // read as 800x600, while 300x200 stays as it is. The scaled size has to be set before read()
    // to have an effect.
    if (full.isValid() && atMost.width() > 0 && atMost.height() > 0
        && (full.width() > atMost.width() || full.height() > atMost.height()))
        reader.setScaledSize(full.scaled(atMost, Qt::KeepAspectRatio));
    return reader.read();
}

QString AttachmentExtensionField(const QString& field)
{
    return field + QStringLiteral("kzm");
}

// Looks at the extension only, in any case and with or without the dot: "jpg" and ".Jpg" both
// become ".JPG". An empty text becomes "." and matches nothing.
bool IsPictureExtension(const QString& extension)
{
    QString ext = extension.trimmed().toUpper();
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    return ext == QLatin1String(".BMP") || ext == QLatin1String(".JPG") || ext == QLatin1String(".JPGE")
        || ext == QLatin1String(".JPEG") || ext == QLatin1String(".PNG") || ext == QLatin1String(".GIF");
}

QString AttachmentCellText(bool hasContent, const QString& extension)
{
    if (!hasContent)
        return QStringLiteral("无附件");
    const QString ext = extension.trimmed();
    return ext.isEmpty() ? QStringLiteral("包含附件:") : QStringLiteral("包含附件:(") + ext + QLatin1Char(')');
}

QString AttachmentEditText(bool isNull, const QString& extension, bool modifyVisible)
{
    // modifyVisible matters only for an empty field, where it adds the hint to edit by right
    // click.
    if (isNull)
        return modifyVisible ? QStringLiteral("无附件,鼠标右键编辑") : QStringLiteral("无附件");
    if (extension.isEmpty())
        return QStringLiteral("包含附件");
    return QStringLiteral("包含附件(") + extension + QStringLiteral(")|双击打开");
}

// Builds a bare file name from the stored name and extension. "C:\docs\plan.pdf" with "docx" loses
// its folder and becomes "plan.pdf.docx"; "report.PDF" with "pdf" stays, as the ending is compared
// without case. With both texts empty the result is "tmp.doc".
QString AttachmentFileName(const QString& storedName, const QString& extension)
{
    QString name = storedName.trimmed();
    // Both separators are looked for, since a stored path may come from another system. Without
    // one the index is -1 and mid(0) keeps the whole name.
    const int separator = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(separator + 1);
    QString ext = extension.trimmed();
    if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    if (name.isEmpty())
        name = QStringLiteral("tmp") + ext;
    else if (!ext.isEmpty() && !name.endsWith(ext, Qt::CaseInsensitive))
        name += ext; // the stored extension decides what the desktop opens it with
    name = zel::office::safeFileName(name);
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".doc");
    return name;
}

// One hit is enough: the suffix, the type by name, the type by content or the leading bytes. A
// program renamed to "letter.pdf" passes the name tests and is still caught by its content.
bool IsExecutableFile(const QString& name, const QByteArray& content)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (ExecutableExtensions.contains(suffix))
        return true;
    const QMimeDatabase mime;
    if (executableMime(mime.mimeTypeForFile(name, QMimeDatabase::MatchExtension)))
        return true;
    // The leading bytes are compared directly as well, so these marks count whatever type the MIME
    // database reports. The ELF literal is split because the E would otherwise be read as another
    // hex digit of \x7f.
    return executableMime(mime.mimeTypeForData(content)) || content.startsWith("#!") || content.startsWith("MZ")
        || content.startsWith("\x7f"
                              "ELF");
}

// Gives one dot plus 1 to 10 ASCII letters or digits, with the case kept, or an empty text for
// anything else: " PDF " becomes ".PDF", while "tar.gz" becomes empty because of its inner dot.
QString CleanAttachmentExtension(const QString& extension)
{
    static const QRegularExpression plain(QStringLiteral("^\\.?([A-Za-z0-9]{1,10})$"));
    const QRegularExpressionMatch m = plain.match(extension.trimmed());
    return m.hasMatch() ? QLatin1Char('.') + m.captured(1) : QString();
}

QString PictureLimitMessage(int limitKB, qint64 sizeKB)
{
    return QStringLiteral("系统当前设置文件大小不超过%1K, 您选择的文件是%2K,您可以对图像编辑后再进行插入！")
        .arg(limitKB)
        .arg(sizeKB);
}

// Stores the absolute path in native separators, not the file's content; the file is not opened or
// checked here.
FileFieldResult StoreFilePath(DataSet& dataSet, const QString& field, const QString& filePath)
{
    Field* f = dataSet.fieldByName(field);
    ensureEditing(dataSet);
    f->setAsString(QDir::toNativeSeparators(QFileInfo(filePath).absoluteFilePath()));
    return done();
}

FileFieldResult InsertAttachment(DataSet& dataSet, const QString& field, const QString& filePath)
{
    FileFieldResult refusal;
    // Attachments are read without the import limit, unlike the pictures of InsertPicture.
    const std::optional<QByteArray> bytes = readImportFile(filePath, refusal, false);
    if (!bytes)
        return refusal;
    Field* blob = dataSet.fieldByName(field);
    const QFileInfo info(filePath);
    ensureEditing(dataSet);
    Field* name = dataSet.findField(QStringLiteral("附件名称"));
    // A name is filled in only when the field is blank, so one the user typed is kept.
    if (name && name->asString().trimmed().isEmpty())
        name->setAsString(info.fileName());
    blob->setAsBytes(*bytes);
    if (Field* ext = dataSet.findField(AttachmentExtensionField(field))) {
        // The extension field may be read-only for the user. The flag is lifted for this write
        // only and then put back as it was.
        const bool readOnly = ext->isReadOnly();
        ext->setReadOnly(false);
        ext->setAsString(CleanAttachmentExtension(info.suffix()));
        ext->setReadOnly(readOnly);
    }
    return done();
}

// Writes the attachment to a temporary copy and returns its path in the result; starting a program
// on it is left to the caller. The record itself is not changed.
FileFieldResult OpenAttachment(const DataSet& dataSet, const QString& field)
{
    const Field* blob = dataSet.fieldByName(field);
    if (blob->isNull() || blob->asBytes().isEmpty())
        return refused(QStringLiteral("当前记录没有附件。"));
    const QByteArray content = blob->asBytes();
    const Field* ext = dataSet.findField(AttachmentExtensionField(field));
    const Field* stored = dataSet.findField(QStringLiteral("附件名称"));
    const QString storedExtension = ext ? ext->asString().trimmed() : QStringLiteral(".doc");
    const QString extension = CleanAttachmentExtension(storedExtension);
    // Only an extension that is present but malformed is refused. An empty one goes on, and
    // AttachmentFileName adds ".doc" if the name has no suffix either.
    if (extension.isEmpty() && !storedExtension.isEmpty())
        return refused(QStringLiteral("附件的扩展名“%1”不是文件类型，不能打开。").arg(storedExtension));
    const QString name = AttachmentFileName(stored ? stored->asString() : QString(), extension);
    // The check uses the final name, after the extension has been added, since that name's suffix
    // is the one the copy gets.
    if (IsExecutableFile(name, content))
        return refused(
            QStringLiteral("附件【%1】是可执行的程序或脚本，不能打开。请用“保存附件”存为文件后自行检查。").arg(name));
    // Each copy gets a name of its own: an earlier copy may still be open in its program.
    const QFileInfo named(name);
    // For "plan.pdf.docx" the prefix is "plan.pdf-" and the suffix ".docx", so the copy keeps the
    // file type.
    const QString path = zel::sys::createTempFile(named.completeBaseName() + QLatin1Char('-'),
                                                  QLatin1Char('.') + named.suffix());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size()) {
        if (!path.isEmpty())
            QFile::remove(path);
        return refused(QStringLiteral("先关闭")
                       + QDir::toNativeSeparators(QDir(zel::sys::programTempDir()).filePath(name))
                       + QStringLiteral("文件"));
    }
    // Closing flushes buffered bytes, so the file is complete before its path is handed out.
    file.close();
    return done(path);
}

FileFieldResult DeleteAttachment(DataSet& dataSet, const QString& field)
{
    Field* blob = dataSet.fieldByName(field);
    ensureEditing(dataSet);
    // Content and extension are cleared together, so no extension is left describing an empty
    // field.
    blob->clear();
    if (Field* ext = dataSet.findField(AttachmentExtensionField(field))) {
        const bool readOnly = ext->isReadOnly();
        ext->setReadOnly(false);
        ext->clear();
        ext->setReadOnly(readOnly);
    }
    return done();
}

FileFieldResult SaveFieldToFile(const DataSet& dataSet, const QString& field, const QString& filePath)
{
    const QByteArray content = dataSet.fieldByName(field)->asBytes();
    // QSaveFile writes beside the target and replaces it only on commit(), so a failed save leaves
    // an existing file as it was.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return refused(
            QStringLiteral("文件【%1】不能写入：%2").arg(QDir::toNativeSeparators(filePath), file.errorString()));
    return done(filePath);
}

FileFieldResult InsertPicture(DataSet& dataSet, const QString& field, const QString& filePath)
{
    FileFieldResult refusal;
    const std::optional<QByteArray> bytes = readImportFile(filePath, refusal, true);
    if (!bytes)
        return refusal;
    return StorePictureBytes(dataSet, field, *bytes);
}

// The bytes must decode completely as a picture before the field is touched, and they are stored
// unchanged, not encoded again. The import limit is not applied here; InsertPicture does that
// while reading.
FileFieldResult StorePictureBytes(DataSet& dataSet, const QString& field, const QByteArray& bytes)
{
    if (DecodePicture(bytes).isNull())
        return refused(QStringLiteral("文件不是可以显示的图片（JPEG、PNG、BMP或GIF）。"));
    Field* blob = dataSet.fieldByName(field);
    ensureEditing(dataSet);
    blob->setAsBytes(bytes);
    return done();
}

FileFieldResult ClearPicture(DataSet& dataSet, const QString& field)
{
    Field* blob = dataSet.fieldByName(field);
    // A field that is already null returns before ensureEditing, so clearing nothing does not
    // start an edit.
    if (blob->isNull())
        return done();
    ensureEditing(dataSet);
    blob->clear();
    return done();
}

// Sorts a text into a file, an address or nothing, testing in an order that matters: file URLs
// first, other schemes next, then mail addresses, and a file path for the rest. A blank value
// keeps the default target.
DocumentTarget DocumentFieldTarget(const QString& value, const QString& programDir)
{
    DocumentTarget t;
    const QString v = value.trimmed();
    if (v.isEmpty())
        return t;
    static const QRegularExpression scheme(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://"));
    if (v.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        // A local file, whatever its spelling: opened as a file, so that the checks of files hold.
        t.kind = DocumentTarget::File;
        t.target = QUrl(v).toLocalFile();
        t.workingFolder = QFileInfo(t.target).path();
        if (t.target.isEmpty())
            t.kind = DocumentTarget::None;
        return t;
    }
    // A path such as "C:\docs\a.doc" has no "://" and goes on to the path rules below.
    if (v.contains(scheme)) {
        t.kind = DocumentTarget::Address;
        t.target = v;
        return t;
    }
    const QString normal = QString(v).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = normal.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 && v.contains(QLatin1Char('@'))) {
        t.kind = DocumentTarget::Address;
        t.target = v.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) ? v : QStringLiteral("mailto:") + v;
        return t;
    }
    t.kind = DocumentTarget::File;
    // "C:\docs\a.doc" gives the folder "C:/docs" and the target "C:/docs/a.doc"; a bare "a.doc" is
    // looked for in programDir.
    t.workingFolder = slash < 0 ? programDir : normal.left(slash);
    t.target = QDir(t.workingFolder).filePath(normal.mid(slash + 1));
    return t;
}

// A null image writes nothing, so the result is then an empty array.
QByteArray EncodeCameraJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", CameraJpegQuality);
    return bytes;
}

} // namespace zel
