// Statement: a prepared statement's rows and the typed reading of its columns.

#include "platform/db/Connection.h"

#include "platform/db/ConnectionInternal.h"
#include "platform/db/JetTypes.h"
#include "platform/db/SqliteCursor.h"
#include "platform/db/StatementPool.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVarLengthArray>

#include <bit>

namespace zel::db {

using internal::withSource;

namespace {

// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss" or "hh:nn:ss" as stored by the library.
QVariant dateValue(const QString& text, FieldType type)
{
    // The trimmed length picks the format: 10 for a date, 19 for date and time, 8 or 5 for a time.
    // The field type matters only for a bare time.
    const QString s = text.trimmed();
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return d;
    } else if (s.size() == 19) {
        const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid())
            return dt;
    } else if (s.size() == 8 || s.size() == 5) {
        const QTime t = QTime::fromString(s, s.size() == 8 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
        // Outside a Time field a bare time is placed on 1899-12-30, day zero of Jet dates: "08:30"
        // in a DateTime field becomes 1899-12-30 08:30.
        if (t.isValid())
            return type == FieldType::Time ? QVariant(t) : QVariant(QDateTime(QDate(1899, 12, 30), t));
    }
    // What does not parse comes back as stored, blanks included: "2024-02-30" has the right length
    // but is no valid day, so the caller receives the text.
    return text;
}

} // namespace

// Both conn and pool may be null. Without a connection opening_ is 0; without a pool release()
// destroys the cursor instead of giving it back.
Statement::Statement(Connection* conn, std::unique_ptr<Cursor> cursor, const QString& source,
                     std::shared_ptr<StatementPool> pool)
    : conn_(conn), cursor_(std::move(cursor)), source_(source), pool_(std::move(pool)),
      opening_(conn ? conn->opening_ : 0)
{}

// bound_ travels with the cursor, which may still point into its bytes. Moving the smart pointers
// leaves other without cursor and pool, so its destructor gives nothing back; only the plain conn_
// has to be cleared by hand.
Statement::Statement(Statement&& other) noexcept
    : conn_(other.conn_), cursor_(std::move(other.cursor_)), source_(std::move(other.source_)),
      types_(std::move(other.types_)), pool_(std::move(other.pool_)), bound_(std::move(other.bound_)),
      opening_(other.opening_)
{
    other.conn_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Without this test a self-assignment would release the very cursor it is meant to keep.
    if (this != &other) {
        // Hands back the present cursor while its own pool_ and bound_ are still in place; the
        // assignments below overwrite them.
        release();
        conn_ = other.conn_;
        cursor_ = std::move(other.cursor_);
        source_ = std::move(other.source_);
        types_ = std::move(other.types_);
        pool_ = std::move(other.pool_);
        bound_ = std::move(other.bound_);
        opening_ = other.opening_;
        other.conn_ = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    release();
}

// Shared by the destructor and the move assignment. A second call finds no cursor and does nothing
// more. Afterwards step() returns false and the readers answer as for Null.
void Statement::release()
{
    // The cursor goes first: it may view the texts bound.
    if (cursor_ && pool_)
        pool_->give(std::move(cursor_));
    cursor_.reset();
    pool_.reset();
    bound_.clear();
}

// Keeps bytes alive for a cursor that binds by address. Later calls may move the QByteArray
// objects about, but their contents stay put on the heap, so earlier views hold until release()
// clears bound_.
QByteArrayView Statement::keep(QByteArray bytes)
{
    bound_.push_back(std::move(bytes));
    return QByteArrayView(bound_.back());
}

// Null when there is no cursor and also when the cursor belongs to another backend, so callers
// must be ready for null even on a live statement.
sqlite3_stmt* Statement::handle() const
{
    const auto* c = dynamic_cast<const SqliteCursor*>(cursor_.get());
    return c ? c->handle() : nullptr;
}

// Without a cursor the answer is false, the same as at the end of the rows.
bool Statement::step()
{
    if (!cursor_)
        return false;
    try {
        return cursor_->step();
    } catch (const DbError& e) {
        internal::rethrowWithSource(e, source_);
    }
}

int Statement::columnCount() const
{
    return cursor_ ? cursor_->columnCount() : 0;
}

QStringList Statement::plan() const
{
    return cursor_ ? cursor_->plan() : QStringList();
}

QString Statement::columnName(int i) const
{
    return cursor_ ? cursor_->columnName(i) : QString();
}

// The first call works out the types of all columns and keeps them, since value() asks for every
// cell it reads. A column without a declared type stays Unknown, and so does an index out of
// range.
FieldType Statement::fieldType(int i) const
{
    if (types_.empty() && cursor_) {
        const int n = cursor_->columnCount();
        types_.resize(n, FieldType::Unknown);
        for (int c = 0; c < n; ++c) {
            const QString decl = cursor_->columnSource(c).declaredType;
            if (!decl.isEmpty())
                types_[c] = describeDeclaredType(decl).type;
        }
    }
    return i >= 0 && i < int(types_.size()) ? types_[i] : FieldType::Unknown;
}

ColumnInfo Statement::columnInfo(int i) const
{
    ColumnInfo info;
    if (!cursor_ || i < 0 || i >= columnCount())
        return info;
    info.name = columnName(i);
    const ColumnSource source = cursor_->columnSource(i);
    info.table = source.table;
    info.sourceColumn = source.column;
    if (!source.declaredType.isEmpty()) {
        const DeclaredTypeInfo d = describeDeclaredType(source.declaredType);
        info.type = d.type;
        info.size = d.size;
        info.declaredType = d.jetName;
    }
    // Only a column that comes straight from a table can have traits; an expression keeps the
    // defaults.
    if (!source.table.isEmpty() && !source.column.isEmpty()) {
        const ColumnTraits traits = cursor_->columnTraits(i);
        info.notNull = traits.notNull;
        info.primaryKey = traits.primaryKey;
        info.autoIncrement = traits.autoIncrement;
        // SQLite declares such a key as a plain INTEGER, so the type found above is replaced by
        // the counter type.
        if (info.autoIncrement) {
            info.type = FieldType::AutoInc;
            info.declaredType = QStringLiteral("COUNTER");
        }
    }
    // The result depends on the row the cursor stands on: the same expression may be Integer on
    // one row and Float on the next, and a Null leaves the type unset.
    if (source.declaredType.isEmpty()) {
        // An expression: typed by the value of the current row.
        switch (storageClass(i)) {
        case StorageClass::Integer:
            info.type = FieldType::Integer;
            break;
        case StorageClass::Real:
            info.type = FieldType::Float;
            break;
        case StorageClass::Text:
            info.type = FieldType::String;
            info.size = 255;
            break;
        case StorageClass::Blob:
            info.type = FieldType::Blob;
            break;
        case StorageClass::Null:
            break;
        }
    }
    return info;
}

StorageClass Statement::storageClass(int i) const
{
    return cursor_ ? cursor_->storageClass(i) : StorageClass::Null;
}

qint64 Statement::int64(int i) const
{
    return cursor_ ? cursor_->int64(i) : 0;
}

double Statement::real(int i) const
{
    return cursor_ ? cursor_->real(i) : 0.0;
}

// A view into the cursor's memory, gone with the next step() or once the cursor is released. Copy
// it, or use text(), to keep the value.
QByteArrayView Statement::utf8(int i) const
{
    return cursor_ ? cursor_->bytes(i) : QByteArrayView();
}

QByteArrayView Statement::blob(int i) const
{
    return cursor_ ? cursor_->bytes(i) : QByteArrayView();
}

QString Statement::text(int i) const
{
    if (!cursor_)
        return {};
    switch (cursor_->storageClass(i)) {
    case StorageClass::Null:
        return {};
    case StorageClass::Integer:
        return QString::number(cursor_->int64(i));
    case StorageClass::Real:
        // Fifteen significant digits hide binary rounding: a stored 0.30000000000000004 reads as
        // "0.3". The text may therefore not give back the exact double; real() does.
        return QString::number(cursor_->real(i), 'g', 15);
    case StorageClass::Text:
    case StorageClass::Blob:
        break;
    }
    const QByteArrayView b = cursor_->bytes(i);
    // The "" keeps an empty text apart from Null: it gives an empty but non-null QString, while
    // the Null case above returns a null one.
    return QString::fromUtf8(b.data() ? b.data() : "", b.size());
}

// The general version for a cursor that does not override it: it reads the row through readRow,
// then packs it in the layout SqliteCursor writes directly. Up to 32 cells need no heap memory.
void Cursor::readRowPacked(PackedCells& out, int count) const
{
    QVarLengthArray<CellView, 32> cells(std::max(count, 0));
    readRow(cells.data(), count);
    for (const CellView& v : cells) {
        *out.types++ = static_cast<unsigned char>(v.cls);
        switch (v.cls) {
        case StorageClass::Integer:
            *out.words++ = v.i;
            break;
        case StorageClass::Real:
            *out.words++ = std::bit_cast<qint64>(v.r);
            break;
        case StorageClass::Text:
        case StorageClass::Blob:
            *out.words++ = out.append(v.bytes);
            break;
        case StorageClass::Null:
            *out.words++ = 0;
            break;
        }
    }
}

void Statement::readRowPacked(PackedCells& out, int count) const
{
    if (cursor_) {
        cursor_->readRowPacked(out, count);
    } else {
        // A row of Nulls is written and the pointers still advance, so a caller laying rows one
        // behind another keeps its positions.
        std::fill_n(out.types, count, static_cast<unsigned char>(StorageClass::Null));
        std::fill_n(out.words, count, 0);
        out.types += count;
        out.words += count;
    }
}

void Statement::readRow(CellView* cells, int count) const
{
    if (cursor_) {
        cursor_->readRow(cells, count);
    } else {
        for (int i = 0; i < count; ++i)
            cells[i] = CellView();
    }
}

// Ignores letter case and takes the leftmost match, so of two joined columns both called "id" the
// first is found. It compares names one by one; in a loop over many rows, find the index once and
// read by number.
int Statement::columnIndex(const QString& name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// An unknown name throws instead of giving a Null, so a misspelt field cannot pass for an empty
// one.
QVariant Statement::value(const QString& name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("字段 '%1' 不存在").arg(name));
    return value(i);
}

// The storage of the cell decides first and the declared type refines it, because SQLite lets a
// column hold values of differing storage from row to row.
QVariant Statement::value(int i) const
{
    const FieldType type = fieldType(i);
    switch (storageClass(i)) {
    case StorageClass::Null:
        return {};
    case StorageClass::Integer: {
        const qint64 v = int64(i);
        if (type == FieldType::Boolean)
            return v != 0;
        // SQLite may store a whole amount as an integer: a Currency cell holding 5 is returned as
        // 5.0, so that the column yields doubles throughout.
        if (type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD)
            return double(v);
        return v;
    }
    case StorageClass::Real: {
        const double v = real(i);
        if (type == FieldType::Boolean)
            return v != 0.0;
        return v;
    }
    case StorageClass::Text: {
        // The local variable hides the method of the same name, hence this->.
        const QString text = this->text(i);
        if (type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Time)
            return dateValue(text, type);
        return text;
    }
    case StorageClass::Blob:
        // A deep copy, because the view ends with the next step while the QVariant may live on.
        return QByteArray(blob(i).data(), blob(i).size());
    }
    return {};
}

} // namespace zel::db
