#pragma once
// Excel 97-2003 (BIFF8) and Excel 5.0/95 (BIFF5) workbooks (.xls), read by our own reader of the
// compound file and its workbook stream (CompoundFile, XlsWorkbook), which checks every length
// and index against the file: each worksheet is a read-only table whose first row holds the
// captions (see SheetTable.h).

#include "platform/sources/ExternalTable.h"

#include <memory>

namespace zel::sources {

class XlsWorkbook;

class XlsSource : public ExternalSource {
public:
    // Reads the workbook's sheet list, shared strings and formats. Throws SourceError naming the
    // file when it is no readable workbook.
    explicit XlsSource(const QString& path);
    ~XlsSource() override;
    XlsSource(const XlsSource&) = delete;
    XlsSource& operator=(const XlsSource&) = delete;

    QString kindName() const override { return QStringLiteral("Excel"); }
    QStringList tableNames() const override { return sheets_; }
    std::shared_ptr<ExternalTable> table(const QString& name) override;

private:
    [[noreturn]] void fail(const QString& reason) const;

    QString path_;
    std::unique_ptr<XlsWorkbook> workbook_;
    QStringList sheets_;
};

} // namespace zel::sources
