#pragma once
// Excel 2007 workbooks (.xlsx) read with libzip and QXmlStreamReader: each sheet is a read-only
// table whose first row holds the captions (see sheetTable). Shared strings, inline strings,
// Booleans, and numbers with a date format (as dates) are understood; formulas give their
// cached values.
//
// A small sheet reader of this folder's own; the office layer has a fuller xlsx engine, and the
// two are to become one.

#include "platform/sources/ExternalTable.h"

#include <QHash>

namespace zel::sources {

class XlsxSource : public ExternalSource {
public:
    // Reads the workbook's sheet list, shared strings and styles. Throws SourceError.
    explicit XlsxSource(const QString& path);
    ~XlsxSource() override;
    XlsxSource(const XlsxSource&) = delete;
    XlsxSource& operator=(const XlsxSource&) = delete;

    QString kindName() const override { return QStringLiteral("Excel"); }
    QStringList tableNames() const override { return sheets_; }
    std::shared_ptr<ExternalTable> table(const QString& name) override;

private:
    QByteArray entry(const QString& name) const;
    [[noreturn]] void fail(const QString& what) const;

    QString path_;
    void* zip_ = nullptr;
    QStringList sheets_;
    QStringList sheetParts_;     // the part of each sheet ("xl/worksheets/sheet1.xml")
    QStringList sharedStrings_;
    QList<bool> dateStyles_;     // by cell style index
    bool date1904_ = false;
};

} // namespace zel::sources
