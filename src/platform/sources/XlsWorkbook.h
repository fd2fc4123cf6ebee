#pragma once
// The workbook stream of an Excel 97-2003 (BIFF8) or Excel 5.0/95 (BIFF5) file: its worksheets
// and their cells. Every record is read within its own length, every string within its record
// and the CONTINUE records after it, and every index (shared string, sheet position) is checked,
// so a damaged stream gives SourceError with the reason (the caller names the file).

#include "platform/sources/ExternalTable.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace zel::sources {

class XlsWorkbook {
public:
    // Reads the workbook's globals: its worksheets, shared strings, cell formats and date
    // system. Throws SourceError; a workbook with a password gives the reason "有密码保护".
    explicit XlsWorkbook(QByteArray stream);

    // The worksheets in workbook order (chart and macro sheets are left out).
    QStringList sheetNames() const { return names_; }

    // Told a cell's row and column (from 0) and its value.
    using CellSink = std::function<void(int row, int column, const QVariant& value)>;

    // The cells of a worksheet that hold a value, in the order of its records (Excel writes them
    // row by row). Numbers are doubles, numbers with a date format QDate or QDateTime, texts
    // QString, Booleans bool; errors, empty texts and blank cells are left out. Formulas give
    // their last results. Throws SourceError.
    void readCells(int sheet, const CellSink& cell) const;

    // A worksheet as a table (see SheetTable.h). Cells that other programs wrote out of row order
    // are put in order first. Throws SourceError.
    std::shared_ptr<ExternalTable> sheetTable(int sheet, const QString& readOnlyReason) const;

private:
    QString byteText(QByteArrayView bytes) const;

    QByteArray stream_;
    bool biff8_ = true;
    int codePage_ = 1252;
    bool date1904_ = false;
    QStringList names_;
    std::vector<quint32> offsets_; // where each worksheet's records begin
    QStringList strings_;          // the shared strings
    std::vector<bool> dateXf_;     // by cell format: a date format
};

} // namespace zel::sources
