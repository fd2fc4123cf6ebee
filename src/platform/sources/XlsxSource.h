#pragma once
// Excel 2007 workbooks (.xlsx) read with libzip and QXmlStreamReader: each sheet is a read-only
// table whose first row holds the captions (see SheetTable.h). Shared strings, inline strings,
// Booleans, and numbers with a date format (as dates) are understood; formulas give their
// cached values. A sheet's XML is read as a stream while the archive inflates it, with progress
// (readTable); the sheet read last is kept until another is read.
//
// A small sheet reader of this folder's own; the office layer has a fuller xlsx engine, and the
// two are to become one.

#include "platform/sources/ExternalTable.h"

#include <QHash>

#include <memory>

class QIODevice;
class QXmlStreamReader;
struct zip;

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
    std::unique_ptr<QIODevice> openPart(const QString& name) const;
    // Fails when the part could not be read whole or its XML is damaged.
    void checkPart(const QXmlStreamReader& xml, const QIODevice& part, const QString& name,
                   const QString& damaged) const;
    [[noreturn]] void fail(const QString& what) const;

    struct Discard {
        void operator()(struct zip* archive) const;
    };

    QString path_;
    std::unique_ptr<struct zip, Discard> zip_; // freed however the constructor ends
    QStringList sheets_;
    QStringList sheetParts_; // the part of each sheet ("xl/worksheets/sheet1.xml")
    QStringList sharedStrings_;
    QList<bool> dateStyles_; // by cell style index
    bool date1904_ = false;
    std::shared_ptr<ExternalTable> last_;
    qsizetype lastIndex_ = -1;
};

} // namespace zel::sources
