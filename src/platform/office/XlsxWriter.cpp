/*
 * Turns calls that add sheets and cells into an xlsx file by way of libxlsxwriter. The constructor
 * checks the target, reserves a temporary file beside it and opens the library's workbook on that
 * file; close() writes the workbook out and renames the file over the target. The cell methods
 * write to the sheet added last, make a default one when there is none, and pass the library's
 * result to check(), which turns an error into an exception. Text columns must be set after their
 * sheet is added, because addSheet() forgets the earlier ones.
 */
#include "platform/office/XlsxWriter.h"

#include "platform/office/OfficeError.h"
#include "platform/sys/FileMode.h"
#include "platform/sys/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace zel::office {

namespace {

constexpr int MaxCellText = 32767;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

XlsxWriter::XlsxWriter(const QString& path) : path_(QFileInfo(path).absoluteFilePath())
{
    const QFileInfo target(path_);
    if (!target.absoluteDir().exists())
        throw OfficeError(QStringLiteral("文件“%1”不能写入：文件夹不存在。").arg(shown(path_)));
    // An existing target must be a writable regular file, so a folder of that name is refused
    // here, before any work is done.
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        throw OfficeError(QStringLiteral("文件“%1”不能写入：文件被占用或只读。").arg(shown(path_)));
    {
        // For "a.xlsx" the template is ".a.xlsx.XXXXXX", whose X's Qt replaces to get an unused
        // name. Being in the target's own folder keeps the later rename within one file system.
        QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
        // The file must outlive this object, which serves only to claim the name; removing it is
        // left to the error paths and the destructor.
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw OfficeError(QStringLiteral("文件“%1”不能写入：%2").arg(shown(path_), reserve.errorString()));
        tempPath_ = reserve.fileName();
    }
    // The library takes the folder as a plain char pointer, so the encoded bytes are held in a
    // member; a temporary would be gone before workbook_new_opt() reads them.
    tempDir_ = QFile::encodeName(zel::sys::programTempDir());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tempDir_.data();
    workbook_ = workbook_new_opt(QFile::encodeName(tempPath_).constData(), &options);
    if (!workbook_) {
        // The destructor does not run when a constructor throws, so the reserved file is removed
        // here.
        QFile::remove(tempPath_);
        throw OfficeError(QStringLiteral("文件“%1”不能写入：内存不足。").arg(shown(path_)));
    }
    text_ = workbook_add_format(workbook_);
    format_set_num_format(text_, "@");
    date_ = workbook_add_format(workbook_);
    format_set_num_format(date_, "yyyy-mm-dd");
    dateTime_ = workbook_add_format(workbook_);
    format_set_num_format(dateTime_, "yyyy-mm-dd hh:mm:ss");
}

XlsxWriter::~XlsxWriter()
{
    // close() sets workbook_ to null, so a finished file is not touched here.
    if (workbook_) {
        // libxlsxwriter frees a workbook only by writing it; the unfinished file is removed.
        workbook_close(workbook_);
        QFile::remove(tempPath_);
    }
}

void XlsxWriter::addSheet(const QString& name)
{
    QString clean = name.trimmed();
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        clean.replace(c, QLatin1Char('_'));
    clean.remove(QChar(u'\''));
    // A name that was empty, or held nothing but spaces and apostrophes, becomes "Sheet1" for the
    // first sheet, "Sheet2" for the second.
    if (clean.isEmpty())
        clean = QStringLiteral("Sheet%1").arg(sheetNames_.size() + 1);
    clean = clean.left(31);
    QString unique = clean;
    // A second "Data" becomes "Data(2)", a third "Data(3)". A name of 31 characters loses its last
    // three to "(2)", so the result stays within the limit.
    for (int n = 2; sheetNames_.contains(unique, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        unique = clean.left(31 - suffix.size()) + suffix;
    }
    sheet_ = workbook_add_worksheet(workbook_, unique.toUtf8().constData());
    if (!sheet_)
        throw OfficeError(QStringLiteral("工作表名“%1”不能使用。").arg(name));
    sheetNames_ << unique;
    textColumns_.clear();
}

void XlsxWriter::setTextColumn(int column)
{
    if (!sheet_)
        addSheet(QString());
    // This call also sets the column back to the default width, so setColumnWidth() has to come
    // after it.
    worksheet_set_column(sheet_, lxw_col_t(column), lxw_col_t(column), LXW_DEF_COL_WIDTH, text_);
    if (column >= int(textColumns_.size()))
        textColumns_.resize(size_t(column) + 1, false);
    textColumns_[size_t(column)] = true;
}

void XlsxWriter::setColumnWidth(int column, double width)
{
    if (!sheet_)
        addSheet(QString());
    // The library replaces a column's format together with its width, so a text column's format is
    // passed again.
    worksheet_set_column(sheet_, lxw_col_t(column), lxw_col_t(column), width, isTextColumn(column) ? text_ : nullptr);
}

void XlsxWriter::check(int error, int row, int column)
{
    if (error == LXW_NO_ERROR)
        return;
    throw OfficeError(QStringLiteral("文件“%1”的第 %2 行第 %3 列不能写入：%4")
                          .arg(shown(path_))
                          .arg(row + 1)
                          .arg(column + 1)
                          .arg(QString::fromUtf8(lxw_strerror(lxw_error(error)))));
}

void XlsxWriter::writeText(int row, int column, const QString& text)
{
    if (!sheet_)
        addSheet(QString());
    lxw_format* format = isTextColumn(column) ? text_ : nullptr;
    // An empty text leaves no cell behind, except in a text column, where a blank cell carries the
    // format.
    if (text.isEmpty()) {
        if (format)
            check(worksheet_write_blank(sheet_, lxw_row_t(row), lxw_col_t(column), format), row, column);
        return;
    }
    QString value = text;
    if (value.size() > MaxCellText) {
        value.truncate(MaxCellText);
        warnings_ << QStringLiteral("第 %1 行第 %2 列的内容超过单元格能容纳的 %3 个字符，已截断。")
                         .arg(row + 1)
                         .arg(column + 1)
                         .arg(MaxCellText);
    }
    QStringEncoder encoder(QStringEncoder::Utf8);
    // requiredSpace() gives an upper bound in bytes; the extra one is for the closing zero. The
    // buffer only grows, and the zero cuts off what a longer earlier text left in it.
    const qsizetype room = encoder.requiredSpace(value.size()) + 1;
    if (utf8_.size() < room)
        utf8_.resize(room);
    char* end = encoder.appendToBuffer(utf8_.data(), value);
    *end = '\0';
    check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(column), utf8_.constData(), format), row, column);
}

void XlsxWriter::writeNumber(int row, int column, double number)
{
    if (!sheet_)
        addSheet(QString());
    check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(column), number, nullptr), row, column);
}

void XlsxWriter::writeDateTime(int row, int column, const QDateTime& value, bool withTime)
{
    if (!sheet_)
        addSheet(QString());
    // Zeroed first, so that a date without time goes out as midnight.
    lxw_datetime dt{};
    dt.year = value.date().year();
    dt.month = value.date().month();
    dt.day = value.date().day();
    if (withTime) {
        dt.hour = value.time().hour();
        dt.min = value.time().minute();
        dt.sec = value.time().second();
    }
    check(worksheet_write_datetime(sheet_, lxw_row_t(row), lxw_col_t(column), &dt, withTime ? dateTime_ : date_), row,
          column);
}

void XlsxWriter::close()
{
    // Makes a second call do nothing.
    if (!workbook_)
        return;
    if (sheetNames_.isEmpty())
        addSheet(QString());
    const lxw_error error = workbook_close(workbook_);
    // workbook_close() frees the workbook even when it fails. Clearing the pointer before the
    // error check keeps the destructor from closing it again.
    workbook_ = nullptr;
    if (error != LXW_NO_ERROR) {
        QFile::remove(tempPath_);
        throw OfficeError(
            QStringLiteral("文件“%1”写入失败：%2").arg(shown(path_), QString::fromUtf8(lxw_strerror(error))));
    }
    if (std::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(path_).constData()) != 0) {
        // The reason is read before the file is removed, since that call may change errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tempPath_);
        throw OfficeError(QStringLiteral("文件“%1”写入失败：%2").arg(shown(path_), why));
    }
    // The reserved temporary file was private to its owner; the workbook gets what a new file of
    // the user's gets under the umask.
    QFile::setPermissions(path_, zel::sys::permissionsUnderUmask());
}

} // namespace zel::office
