#pragma once
// A worksheet (xls, xlsx) read into memory. Only the cells that hold a value are kept, 16 bytes
// each (a text by its index into the workbook's shared strings or the sheet's own), so a sheet
// costs what its cells hold, however far apart they lie.
//
// The first sheet row holds the captions, the rest the rows (rows without any value left out).
// Column types follow the cells: numbers give a Double column, dates a date column, Booleans a
// Boolean column, anything else or a mix a text column (numbers and dates written as text). A
// sheet without cells has the one column "F1".

#include "platform/sources/ExternalTable.h"

#include <QStringList>
#include <memory>

namespace zel::sources {

// The largest area a sheet may cover, from A1 to its last row and column with a value. A sheet
// that claims more is refused while it is read, before its cells take memory.
constexpr qint64 MaxSheetCells = 50'000'000;

// The refusal of a sheet whose declared area (rows by columns) is larger than MaxSheetCells.
[[noreturn]] void refuseSheetArea(const QString& sheet, qint64 rows, qint64 columns);
// The refusal of a sheet whose cells, read up to `row`, already span more than MaxSheetCells
// with `columns` columns: the message names the row where reading stopped.
[[noreturn]] void refuseSheetAreaAtRow(const QString& sheet, qint64 row, qint64 columns);

// Gathers a sheet's cells as a reader meets them, and makes the table.
class SheetBuilder {
public:
    // sharedTexts: the workbook's shared strings, which addSharedText refers to.
    explicit SheetBuilder(const QString& name, const QStringList& sharedTexts = {});
    ~SheetBuilder();
    SheetBuilder(const SheetBuilder&) = delete;
    SheetBuilder& operator=(const SheetBuilder&) = delete;

    // A cell's value: a number, QDate, QDateTime, bool or QString; an invalid value or an empty
    // text is no value. Rows (from 1) come in increasing order, columns (from 0, below 16384) in
    // any order, the last value of a cell counting. Throws SourceError when the area grows past
    // MaxSheetCells.
    void add(int row, int column, const QVariant& value);
    // A text cell given by its index into the shared strings (checked by the reader).
    void addSharedText(int row, int column, int index);
    // The table has at least this many columns (the declared width of a sheet).
    void setMinimumWidth(int columns);

    // The table of the cells added; the builder is empty afterwards.
    std::shared_ptr<ExternalTable> finish(const QString& readOnlyReason);

    struct Data;

private:
    std::unique_ptr<Data> d_;
};

} // namespace zel::sources
