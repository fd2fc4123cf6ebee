/*
 * Opens an .xls file as a source by taking the workbook stream out of its compound file and
 * handing it to XlsWorkbook. The constructor reads the whole file and the sheet list, while cells
 * are parsed anew whenever a table is asked for. Errors from the lower layers carry only a reason,
 * and fail() wraps them with the path.
 */
#include "platform/sources/XlsSource.h"

#include "platform/sources/CompoundFile.h"
#include "platform/sources/XlsWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zel::sources {

namespace {

// The workbook stream of the file's bytes; throws SourceError with the reason.
QByteArray workbookStream(QByteArrayView bytes)
{
    if (!CompoundFile::hasSignature(bytes)) {
        // Excel 2.x to 4.0 wrote the records straight into the file.
        const bool old = bytes.size() >= 2 && uchar(bytes[0]) == 0x09 && uchar(bytes[1]) <= 0x04;
        throw SourceError(old ? QStringLiteral("工作簿的版本太旧（只能读取Excel 5.0及以后的版本）")
                              : QStringLiteral("不是Excel 97-2003工作簿"));
    }
    const CompoundFile file(bytes);
    // Excel 97 and later name the stream "Workbook", Excel 5.0/95 name it "Book". A file holding
    // both is read from the newer one.
    if (std::optional<QByteArray> stream = file.stream(u"Workbook"))
        return *stream;
    if (std::optional<QByteArray> stream = file.stream(u"Book"))
        return *stream;
    throw SourceError(QStringLiteral("文件中没有工作簿"));
}

} // namespace

XlsSource::XlsSource(const QString& path) : path_(path)
{
    if (!QFileInfo(path).isFile())
        throw SourceError(QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("文件打不开（%1）").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("文件读不出（%1）").arg(file.errorString()));
    try {
        workbook_ = std::make_unique<XlsWorkbook>(workbookStream(bytes));
    } catch (const SourceError& e) {
        fail(e.message());
    }
    sheets_ = workbook_->sheetNames();
}

// Defined here, where XlsWorkbook is a complete type, because the unique_ptr has to delete it.
XlsSource::~XlsSource() = default;

void XlsSource::fail(const QString& reason) const
{
    throw SourceError(QStringLiteral("Excel文件“%1”不能读取：%2。").arg(QDir::toNativeSeparators(path_), reason));
}

std::shared_ptr<ExternalTable> XlsSource::table(const QString& name)
{
    qsizetype index = -1;
    // The condition on index stops the loop at the first match. Positions in sheets_ are those of
    // the workbook, whose list was copied unchanged.
    for (qsizetype i = 0; i < sheets_.size() && index < 0; ++i) {
        if (sheets_[i].compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    }
    if (index < 0)
        throw SourceError(QStringLiteral("Excel文件“%1”中没有工作表“%2”。").arg(QDir::toNativeSeparators(path_), name));
    try {
        return workbook_->sheetTable(int(index), QStringLiteral("Excel工作簿只能读取"));
    } catch (const SourceError& e) {
        fail(e.message());
    }
}

} // namespace zel::sources
