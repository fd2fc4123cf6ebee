#pragma once
// Excel 97-2003 workbooks (.xls, BIFF) read through FreeXL: each sheet is a read-only table whose
// first row holds the captions (see SheetTable.h).

#include "platform/sources/ExternalTable.h"

namespace zel::sources {

class XlsSource : public ExternalSource {
public:
    // Throws SourceError for a file that FreeXL cannot read.
    explicit XlsSource(const QString& path);
    ~XlsSource() override;
    XlsSource(const XlsSource&) = delete;
    XlsSource& operator=(const XlsSource&) = delete;

    QString kindName() const override { return QStringLiteral("Excel"); }
    QStringList tableNames() const override { return sheets_; }
    std::shared_ptr<ExternalTable> table(const QString& name) override;

private:
    [[noreturn]] void fail(int code) const;

    QString path_;
    const void* handle_ = nullptr;
    QStringList sheets_;
};

} // namespace zel::sources
