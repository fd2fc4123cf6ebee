#include "platform/sources/XlsSource.h"

#include "platform/sources/SheetTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <freexl.h>

namespace zel::sources {

namespace {

QString freexlReason(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在或打不开");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("不是Excel 97-2003工作簿");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
        return QStringLiteral("文件不完整（可能被截断）");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("文件中没有工作簿");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("文字的代码页不能识别");
    default:
        return QStringLiteral("文件已损坏（错误%1）").arg(code);
    }
}

// FreeXL's "yyyy-MM-dd" (an invalid date for anything else), without the general date parser.
QDate isoDate(const char* text)
{
    if (!text)
        return {};
    int parts[3] = {0, 0, 0};
    int part = 0, digits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9' && digits < 4) {
            parts[part] = parts[part] * 10 + (*p - '0');
            ++digits;
        } else if (*p == '-' && part < 2 && digits > 0) {
            ++part;
            digits = 0;
        } else {
            return {};
        }
    }
    return part == 2 && digits > 0 ? QDate(parts[0], parts[1], parts[2]) : QDate();
}

} // namespace

XlsSource::XlsSource(const QString& path) : path_(path)
{
    if (!QFileInfo(path).isFile())
        throw SourceError(QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    const void* handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        fail(rc);
    }
    handle_ = handle;
    unsigned int count = 0;
    int info = freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count);
    unsigned int password = 0;
    if (info == FREEXL_OK && freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
        && password == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(handle_);
        handle_ = nullptr;
        throw SourceError(QStringLiteral("Excel文件“%1”有密码保护，不能读取。").arg(QDir::toNativeSeparators(path)));
    }
    for (unsigned int i = 0; info == FREEXL_OK && i < count; ++i) {
        const char* name = nullptr;
        info = freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name);
        if (info == FREEXL_OK)
            sheets_.append(name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(i + 1));
    }
    if (info != FREEXL_OK) {
        freexl_close(handle_);
        handle_ = nullptr;
        fail(info);
    }
}

XlsSource::~XlsSource()
{
    if (handle_)
        freexl_close(handle_);
}

void XlsSource::fail(int code) const
{
    throw SourceError(QStringLiteral("Excel文件“%1”不能读取：%2。").arg(QDir::toNativeSeparators(path_), freexlReason(code)));
}

std::shared_ptr<ExternalTable> XlsSource::table(const QString& name)
{
    const qsizetype index = [&] {
        for (qsizetype i = 0; i < sheets_.size(); ++i) {
            if (sheets_[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return qsizetype(-1);
    }();
    if (index < 0)
        throw SourceError(QStringLiteral("Excel文件“%1”中没有工作表“%2”。").arg(QDir::toNativeSeparators(path_), name));
    int rc = freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(handle_, &rows, &columns);
    if (rc != FREEXL_OK)
        fail(rc);
    if (qint64(rows) * qint64(columns) > MaxSheetCells)
        refuseSheetArea(sheets_[index], rows, columns);
    SheetBuilder builder(sheets_[index]);
    builder.setMinimumWidth(columns);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            rc = freexl_get_cell_value(handle_, r, c, &cell);
            if (rc != FREEXL_OK)
                fail(rc);
            QVariant value;
            switch (cell.type) {
            case FREEXL_CELL_INT:
                value = double(cell.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                value = cell.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                value = QString::fromUtf8(cell.value.text_value);
                break;
            case FREEXL_CELL_DATE:
                value = isoDate(cell.value.text_value);
                break;
            case FREEXL_CELL_DATETIME: {
                const QDateTime dt = QDateTime::fromString(QString::fromLatin1(cell.value.text_value),
                                                           QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                value = dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
                break;
            }
            case FREEXL_CELL_TIME:
                value = QString::fromLatin1(cell.value.text_value);
                break;
            default:
                continue;
            }
            builder.add(int(r) + 1, c, value);
        }
    }
    return builder.finish(QStringLiteral("Excel工作簿只能读取"));
}

} // namespace zel::sources
