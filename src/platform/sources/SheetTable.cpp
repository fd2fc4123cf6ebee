/*
 * Packs the cells of one worksheet into a compact store and serves them as a table with typed
 * columns. SheetBuilder turns the values it is given into 16-byte cells, and Data appends them to
 * chunks, closing the open row when a higher row number arrives. Closing puts the row in column
 * order and records it as a span that points into its chunk. finish closes the last row, takes out
 * the captions, derives the column types and moves the store into the table. The cursor then finds
 * a column by binary search, which relies on that order.
 */
#include "platform/sources/SheetTable.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <vector>

namespace zel::sources {

using zel::db::FieldType;

namespace {

// Chunks grow from 16 KB to 1 MB of cells, so a small sheet takes little.
constexpr qsizetype FirstChunkCells = qsizetype(1) << 10;
constexpr qsizetype ChunkCells = qsizetype(1) << 16;
// Twice this must stay below ChunkCells: an unordered row may reach 32768 cells before put
// compacts it, and the whole row has to fit in one chunk of 65536.
constexpr int MaxColumns = 16384;
constexpr qint64 SecondsPerDay = 86400;

// finish uses these values as bit positions in a quint8, so at most eight kinds fit.
enum class Kind : quint8 { Number, Date, DateTime, Boolean, Text, Shared };

struct SheetCell {
    qint32 column;
    Kind kind;
    union {
        double number;
        // Date: the Julian day; DateTime: seconds since Julian day 0; Boolean: 0 or 1; Text and
        // Shared: the index of the text.
        qint64 whole;
    };
};
static_assert(sizeof(SheetCell) == 16);

// The cells of one row, in column order, each column once.
struct RowSpan {
    // Points into a chunk of Cells. The chunks are separate heap arrays, so the pointer stays
    // valid when the vector of chunks grows or the Cells move into the table.
    const SheetCell* cells;
    qint32 count;
    qint32 sheetRow;
};

bool blankText(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

QString dateText(qint64 julianDay)
{
    return QDate::fromJulianDay(julianDay).toString(QStringLiteral("yyyy-MM-dd"));
}

QString dateTimeText(qint64 seconds)
{
    // Rounds down for negative seconds too, which keeps rest within 0 to 86399: -1 gives day -1
    // and rest 86399, that is 23:59:59. Plain division would give day 0 and rest -1.
    const qint64 day = seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
    const qint64 rest = seconds - day * SecondsPerDay;
    if (rest == 0)
        return dateText(day);
    return dateText(day) + u' '
        + QTime::fromMSecsSinceStartOfDay(int(rest * 1000)).toString(QStringLiteral("HH:mm:ss"));
}

// The cells and texts of a sheet, shared by the builder and the table it makes.
struct Cells {
    QString name;
    QStringList shared;
    QStringList texts;
    std::vector<std::unique_ptr<SheetCell[]>> chunks;
    std::vector<RowSpan> rows;

    // A cell's value as text, as a text column shows it.
    QString text(const SheetCell& c) const
    {
        switch (c.kind) {
        case Kind::Number:
            // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as 0.3, not
            // 0.30000000000000004.
            return QString::number(c.number, 'g', 15);
        case Kind::Date:
            return dateText(c.whole);
        case Kind::DateTime:
            return dateTimeText(c.whole);
        case Kind::Boolean:
            return c.whole ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case Kind::Text:
            return texts[c.whole];
        case Kind::Shared:
            return shared[c.whole];
        }
        return {};
    }
    bool blank(const SheetCell& c) const
    {
        return (c.kind == Kind::Text && blankText(texts[c.whole]))
            || (c.kind == Kind::Shared && blankText(shared[c.whole]));
    }
};

class SheetTable : public ExternalTable, public std::enable_shared_from_this<SheetTable> {
public:
    SheetTable(Cells cells, QList<ExternalColumn> columns, QString readOnlyReason)
        : cells_(std::move(cells)), columns_(std::move(columns)), readOnlyReason_(std::move(readOnlyReason))
    {}

    QString name() const override { return cells_.name; }
    QList<ExternalColumn> columns() const override { return columns_; }
    std::unique_ptr<RowCursor> rows() override;
    qint64 rowCountHint() const override { return qint64(cells_.rows.size()); }
    QString readOnlyReason() const override { return readOnlyReason_; }

private:
    friend class SheetCursor;
    Cells cells_;
    QList<ExternalColumn> columns_;
    QString readOnlyReason_;
};

class SheetCursor : public RowCursor {
public:
    explicit SheetCursor(std::shared_ptr<SheetTable> t) : t_(std::move(t)), scratch_(size_t(t_->columns_.size())) {}

    bool next() override { return ++row_ < qsizetype(t_->cells_.rows.size()); }
    // Ids count the kept data rows from 1. They are not sheet row numbers, as the caption row and
    // blank rows are left out.
    qint64 rowId() const override { return row_ + 1; }
    bool seek(qint64 id) override
    {
        const qsizetype rows = qsizetype(t_->cells_.rows.size());
        // An id out of range parks the cursor behind the last row, where cell gives null and next
        // returns false.
        row_ = id >= 1 && id <= rows ? qsizetype(id - 1) : rows;
        return row_ < rows;
    }
    Cell cell(int column) override
    {
        if (row_ < 0 || row_ >= qsizetype(t_->cells_.rows.size()) || column < 0 || column >= t_->columns_.size())
            return Cell::null();
        const RowSpan& r = t_->cells_.rows[size_t(row_)];
        const SheetCell* end = r.cells + r.count;
        const SheetCell* c = std::lower_bound(r.cells, end, column,
                                              [](const SheetCell& a, int col) { return a.column < col; });
        if (c == end || c->column != column)
            return Cell::null();
        QByteArray& scratch = scratch_[size_t(column)];
        switch (t_->columns_[column].type) {
        case FieldType::Float:
            // Reads the union without checking the kind: finish makes a column Float only if all
            // its cells are Numbers, and Boolean only if all are Booleans.
            return Cell::fromReal(c->number);
        case FieldType::Boolean:
            return Cell::fromInteger(c->whole ? -1 : 0);
        default:
            // Date and DateTime columns come here too and are delivered as text. Each column has
            // its own buffer, so reading another column leaves this text intact, while the next
            // text read from this column replaces it.
            scratch = t_->cells_.text(*c).toUtf8();
            return Cell::fromText(scratch);
        }
    }

private:
    std::shared_ptr<SheetTable> t_;
    qsizetype row_ = -1;
    std::vector<QByteArray> scratch_;
};

std::unique_ptr<RowCursor> SheetTable::rows()
{
    // The cursor shares ownership, so the table outlives it. This needs a table held by a
    // shared_ptr, as finish makes it.
    return std::make_unique<SheetCursor>(shared_from_this());
}

} // namespace

void refuseSheetArea(const QString& sheet, qint64 rows, qint64 columns)
{
    throw SourceError(QStringLiteral("工作表“%1”的数据区域太大（%2行×%3列）。").arg(sheet).arg(rows).arg(columns));
}

void refuseSheetAreaAtRow(const QString& sheet, qint64 row, qint64 columns)
{
    // The limit is given in units of ten thousand: 50,000,000 / 10000 = 5000.
    throw SourceError(
        QStringLiteral("工作表“%1”的数据区域太大：读到第%2行时，数据已占%3列，超过%4万个单元格，停止读取。")
            .arg(sheet)
            .arg(row)
            .arg(columns)
            .arg(MaxSheetCells / 10000));
}

struct SheetBuilder::Data {
    Cells cells;
    qsizetype used = 0;     // cells used in the last chunk
    qsizetype capacity = 0; // cells the last chunk holds
    // The row being read: its cells lie at the end of the last chunk.
    int row = 0;
    // Null until there is a chunk. The open row's cells end exactly at used, so closeRow and
    // compactRow can give cells back by just lowering used.
    SheetCell* first = nullptr;
    qsizetype count = 0;
    bool ordered = true;
    int width = 0; // the last column with a value, plus one
    int minimumWidth = 0;

    void put(int sheetRow, const SheetCell& cell)
    {
        // A closed row cannot be reopened, so a lower row number is refused; the same number again
        // continues the open row.
        if (cell.column < 0 || cell.column >= MaxColumns || sheetRow < row)
            throw SourceError(QStringLiteral("工作表“%1”的单元格位置不对。").arg(cells.name));
        if (sheetRow != row)
            openRow(sheetRow);
        width = std::max(width, cell.column + 1);
        // The area counts from A1, gaps included: with 1000 columns, row 50000 is still accepted
        // and row 50001 is refused. The 64-bit product cannot overflow.
        if (qint64(sheetRow) * width > MaxSheetCells)
            refuseSheetAreaAtRow(cells.name, sheetRow, width);
        // An equal column counts as out of order too, so that compactRow drops the earlier value.
        // Ordered rows have strictly rising columns and so never exceed 16384 cells.
        if (count > 0 && cell.column <= first[count - 1].column)
            ordered = false;
        // A row holds each column once: one that repeats columns is made whole again before it
        // could outgrow a chunk.
        if (!ordered && count >= 2 * MaxColumns)
            compactRow();
        if (used == capacity)
            moveRowToNewChunk();
        first[count++] = cell;
        ++used;
    }

    void openRow(int sheetRow)
    {
        closeRow();
        row = sheetRow;
        // If the last chunk is full this is its end; put then finds used equal to capacity and
        // starts a new chunk before writing.
        first = cells.chunks.empty() ? nullptr : cells.chunks.back().get() + used;
        count = 0;
        ordered = true;
    }

    void closeRow()
    {
        if (count == 0)
            return;
        if (!ordered)
            compactRow();
        // A row without any value (blank texts only) is no record; the caption row always counts.
        const bool blank = row != 1
            && std::all_of(first, first + count, [this](const SheetCell& c) { return cells.blank(c); });
        // The next row overwrites these cells. The row's own texts stay in the list, with no cell
        // referring to them.
        if (blank)
            used -= count;
        else
            cells.rows.push_back({first, qint32(count), row});
        count = 0;
    }

    // Sorts the row by column, each column keeping its last value.
    void compactRow()
    {
        // The sort must be stable, so that equal columns stay in order of arrival and the later
        // one wins below. Columns 3, 1, 3 become 1, 3, 3, then 1, 3, and used drops by one.
        std::stable_sort(first, first + count,
                         [](const SheetCell& a, const SheetCell& b) { return a.column < b.column; });
        qsizetype out = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (out > 0 && first[out - 1].column == first[i].column)
                first[out - 1] = first[i];
            else
                first[out++] = first[i];
        }
        used -= count - out;
        count = out;
        ordered = true;
    }

    // A span needs its row in one piece, so the open row is copied along, while closed rows keep
    // pointing into the old chunk. A full chunk of 1024 whose open row has 300 cells is followed
    // by one of 2048 with used at 300.
    void moveRowToNewChunk()
    {
        // Room for the row (at most 2 × MaxColumns cells) and more.
        capacity = std::clamp(capacity * 2, FirstChunkCells, ChunkCells);
        if (capacity <= count)
            capacity = ChunkCells;
        auto chunk = std::make_unique_for_overwrite<SheetCell[]>(size_t(capacity));
        std::copy(first, first + count, chunk.get());
        first = chunk.get();
        used = count;
        cells.chunks.push_back(std::move(chunk));
    }
};

SheetBuilder::SheetBuilder(const QString& name, const QStringList& sharedTexts) : d_(std::make_unique<Data>())
{
    d_->cells.name = name;
    d_->cells.shared = sharedTexts;
}

SheetBuilder::~SheetBuilder() = default;

void SheetBuilder::add(int row, int column, const QVariant& value)
{
    SheetCell c;
    c.column = column;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return;
    case QMetaType::Bool:
        c.kind = Kind::Boolean;
        c.whole = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        c.kind = Kind::Number;
        c.number = value.toDouble();
        break;
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        if (!date.isValid())
            return;
        c.kind = Kind::Date;
        c.whole = date.toJulianDay();
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return;
        c.kind = Kind::DateTime;
        c.whole = dt.date().toJulianDay() * SecondsPerDay + dt.time().msecsSinceStartOfDay() / 1000;
        break;
    }
    default: {
        QString text = value.toString();
        // Nothing is stored, so an earlier value of the same cell stays.
        if (text.isEmpty())
            return;
        c.kind = Kind::Text;
        // The index the text gets once appended. put runs first, so a refused cell leaves no text
        // behind; it may close the previous row, but does not read the new text.
        c.whole = d_->cells.texts.size();
        d_->put(row, c);
        d_->cells.texts.append(std::move(text));
        return;
    }
    }
    d_->put(row, c);
}

void SheetBuilder::addSharedText(int row, int column, int index)
{
    // Only the index is stored, so a string used by many cells is held once.
    if (d_->cells.shared[index].isEmpty())
        return;
    SheetCell c;
    c.column = column;
    c.kind = Kind::Shared;
    c.whole = index;
    d_->put(row, c);
}

void SheetBuilder::setMinimumWidth(int columns)
{
    d_->minimumWidth = std::clamp(columns, 0, MaxColumns);
}

std::shared_ptr<ExternalTable> SheetBuilder::finish(const QString& readOnlyReason)
{
    Data& d = *d_;
    d.closeRow();
    Cells& cells = d.cells;
    const int width = std::max(d.width, d.minimumWidth);
    if (width == 0) {
        ExternalColumn c;
        c.name = QStringLiteral("F1");
        c.size = 255;
        cells.rows.clear();
        return std::make_shared<SheetTable>(std::move(cells), QList<ExternalColumn>{c}, readOnlyReason);
    }
    QStringList captions(width);
    if (!cells.rows.empty() && cells.rows.front().sheetRow == 1) {
        const RowSpan& head = cells.rows.front();
        for (qint32 i = 0; i < head.count; ++i)
            captions[head.cells[i].column] = cells.text(head.cells[i]);
        // The captions must go before the kinds are gathered, or their text would turn a number
        // column into a text column.
        cells.rows.erase(cells.rows.begin());
    }
    const QStringList names = uniqueColumnNames(captions);

    // The kinds of value each column holds, then the type that takes them all.
    std::vector<quint8> kinds(size_t(width), 0);
    for (const RowSpan& r : cells.rows)
        for (qint32 i = 0; i < r.count; ++i)
            kinds[size_t(r.cells[i].column)] |= quint8(1u << unsigned(r.cells[i].kind));
    constexpr quint8 Numbers = 1u << unsigned(Kind::Number);
    constexpr quint8 Dates = 1u << unsigned(Kind::Date);
    constexpr quint8 Times = 1u << unsigned(Kind::DateTime);
    constexpr quint8 Booleans = 1u << unsigned(Kind::Boolean);
    QList<ExternalColumn> columns(width);
    std::vector<qsizetype> longest(size_t(width), -1); // -1: no text column
    for (int c = 0; c < width; ++c) {
        ExternalColumn& col = columns[c];
        col.name = names[c];
        // Number is bit 1, Date 2, DateTime 4. Dates mixed with date-times give 6, a DateTime
        // column; numbers mixed with dates give 3, a text column. A blank text in a kept row
        // counts as text as well.
        const quint8 k = kinds[size_t(c)];
        if (k == Numbers)
            col.type = FieldType::Float;
        else if (k != 0 && (k & ~(Dates | Times)) == 0)
            col.type = (k & Times) ? FieldType::DateTime : FieldType::Date;
        else if (k == Booleans)
            col.type = FieldType::Boolean;
        else
            longest[size_t(c)] = 0; // texts, a mix, or nothing: every value as text
    }
    for (const RowSpan& r : cells.rows)
        for (qint32 i = 0; i < r.count; ++i) {
            qsizetype& n = longest[size_t(r.cells[i].column)];
            // Measures the written form, so the number 12.5 in a mixed column counts as 4.
            if (n >= 0)
                n = std::max(n, cells.text(r.cells[i]).size());
        }
    for (int c = 0; c < width; ++c) {
        const qsizetype n = longest[size_t(c)];
        if (n < 0)
            continue;
        columns[c].type = n > 255 ? FieldType::Memo : FieldType::String;
        // A column without values still gets size 1, and a Memo column reports 255.
        columns[c].size = int(std::clamp<qsizetype>(n, 1, 255));
    }
    auto table = std::make_shared<SheetTable>(std::move(cells), std::move(columns), readOnlyReason);
    // The old Data still points into chunks the table now owns. The new one has no name or shared
    // strings, so a builder serves one sheet.
    d_ = std::make_unique<Data>();
    return table;
}

} // namespace zel::sources
