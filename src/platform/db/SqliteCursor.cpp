// The SQLite cursor: binding, stepping and viewing the cells of one prepared statement.

#include "platform/db/SqliteCursor.h"

#include "platform/db/ConnectionInternal.h"

#include <bit>
#include <sqlite3.h>

namespace zel::db {

namespace {

// Virtual-machine steps above which a run counts as a large sort (see StatementPool).
constexpr int BigSortSteps = 100000;

// The integer, real, text and blob codes map one to one. SQLite's only other type code is its
// Null, so the default branch stands for that.
StorageClass storageOf(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return StorageClass::Integer;
    case SQLITE_FLOAT:
        return StorageClass::Real;
    case SQLITE_TEXT:
        return StorageClass::Text;
    case SQLITE_BLOB:
        return StorageClass::Blob;
    default:
        return StorageClass::Null;
    }
}

} // namespace

// The cursor owns stmt_, so the handle is finalised exactly once, here. SqliteBackend::close uses
// sqlite3_close_v2, which leaves the connection in being until its last statement is finalised, so
// a cursor may be destroyed after its backend has closed.
SqliteCursor::~SqliteCursor()
{
    sqlite3_finalize(stmt_);
}

// Turns a failed bind into a DbError. SQLite keeps the message on the connection, not the
// statement, so this has to run straight after the call it judges, before another call replaces
// the text.
void SqliteCursor::check(int rc)
{
    if (rc != SQLITE_OK)
        throw DbError(internal::dbMessage(sqlite3_db_handle(stmt_)));
}

int SqliteCursor::parameterCount() const
{
    return sqlite3_bind_parameter_count(stmt_);
}

// Slots count from 1, as in SQLite. Slot 0, a slot beyond parameterCount(), or a bind on a
// statement that has been stepped and not reset is refused by SQLite and thrown by check.
void SqliteCursor::bindNull(int slot)
{
    check(sqlite3_bind_null(stmt_, slot));
}

void SqliteCursor::bindInt(int slot, qint64 value)
{
    check(sqlite3_bind_int64(stmt_, slot, value));
}

void SqliteCursor::bindReal(int slot, double value)
{
    check(sqlite3_bind_double(stmt_, slot, value));
}

// SQLITE_STATIC makes SQLite keep the pointer and take no copy. The caller's bytes must stay in
// place and unchanged until the slot is bound again, the bindings are cleared or the statement is
// finalised; Statement::keep holds bytes for that long.
void SqliteCursor::bindText(int slot, QByteArrayView utf8)
{
    // An empty view may have no data: bind a real empty text, not Null.
    check(sqlite3_bind_text64(stmt_, slot, utf8.data() ? utf8.data() : "", sqlite3_uint64(utf8.size()), SQLITE_STATIC,
                              SQLITE_UTF8));
}

// The same terms as bindText: the bytes are not copied and must outlive the binding. A null
// pointer would bind Null, so an empty view is given the address of "" and becomes a blob of
// length 0.
void SqliteCursor::bindBlob(int slot, QByteArrayView bytes)
{
    check(sqlite3_bind_blob64(stmt_, slot, bytes.data() ? bytes.data() : "", sqlite3_uint64(bytes.size()),
                              SQLITE_STATIC));
}

// Sets every parameter to Null and so lets go of the texts and blobs bound by address. reset()
// does not do this: a statement that is only reset runs again with its old values.
void SqliteCursor::clearBindings()
{
    sqlite3_clear_bindings(stmt_);
}

// True means a row is ready to read, false that the run is complete. Views handed out for the
// previous row are dead once this is called.
bool SqliteCursor::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // SQLite's change count belongs to the connection and survives later reads. Without this
        // test a SELECT run after an UPDATE of 7 rows would report 7 changed rows as its own.
        if (!sqlite3_stmt_readonly(stmt_))
            changes_ = sqlite3_changes64(sqlite3_db_handle(stmt_));
        return false;
    }
    // The message is copied out while the failed step is still the connection's latest call. The
    // reset then ends the broken run, so that the statement holds no lock and can be bound and run
    // again.
    const QString message = internal::dbMessage(sqlite3_db_handle(stmt_));
    sqlite3_reset(stmt_);
    throw DbError(message);
}

// Ends the run and its hold on the database but leaves the bindings. The result code is ignored
// because sqlite3_reset only repeats the error of the last step, which step() has thrown already.
void SqliteCursor::reset()
{
    sqlite3_reset(stmt_);
    changes_ = 0;
}

int SqliteCursor::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

// The column must already be checked against the column count; the callers do so first. The
// reference points into meta_ and lasts until the vector is filled again. metaPreparation_ starts
// at -1, a value the counter never has, so the first call finds 0 against -1 and sets up the
// entries.
SqliteCursor::ColumnMeta& SqliteCursor::meta(int column) const
{
    // A change of the schema prepares the statement again (its columns may differ): what was
    // kept of them is asked anew.
    const int preparation = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0);
    const int count = sqlite3_column_count(stmt_);
    if (preparation != metaPreparation_ || int(meta_.size()) != count) {
        meta_.assign(std::size_t(count), ColumnMeta());
        metaPreparation_ = preparation;
    }
    return meta_[std::size_t(column)];
}

QString SqliteCursor::columnName(int column) const
{
    if (column < 0 || column >= sqlite3_column_count(stmt_))
        return QString();
    ColumnMeta& m = meta(column);
    // A flag, not an empty name, marks the answer as known: a column may truly have no name and
    // would otherwise be asked for each time.
    if (!m.named) {
        const char* name = sqlite3_column_name(stmt_, column);
        m.name = name ? QString::fromUtf8(name) : QString();
        m.named = true;
    }
    return m.name;
}

// The table and column are those the value comes from, whatever alias the query gives it: for
// "SELECT a AS b" columnName says b and the source says a. An expression has none of the three,
// and its fields stay empty; Statement::columnInfo relies on that.
ColumnSource SqliteCursor::columnSource(int column) const
{
    if (column < 0 || column >= sqlite3_column_count(stmt_))
        return ColumnSource();
    ColumnMeta& m = meta(column);
    if (!m.sourced) {
        ColumnSource& s = m.source;
        if (const char* t = sqlite3_column_table_name(stmt_, column))
            s.table = QString::fromUtf8(t);
        if (const char* c = sqlite3_column_origin_name(stmt_, column))
            s.column = QString::fromUtf8(c);
        if (const char* d = sqlite3_column_decltype(stmt_, column))
            s.declaredType = QString::fromUtf8(d);
        m.sourced = true;
    }
    return m.source;
}

ColumnTraits SqliteCursor::columnTraits(int column) const
{
    if (column < 0 || column >= sqlite3_column_count(stmt_))
        return ColumnTraits();
    ColumnMeta& m = meta(column);
    if (m.traced)
        return m.traits;
    // Marked before the lookup, so an expression or a failed lookup also counts as asked and keeps
    // the default traits until meta() starts afresh.
    m.traced = true;
    const char* table = sqlite3_column_table_name(stmt_, column);
    const char* origin = sqlite3_column_origin_name(stmt_, column);
    if (!table || !origin)
        return m.traits;
    int notNull = 0, primaryKey = 0, autoinc = 0;
    // The database name is passed along so that a table of the same name in a temporary or
    // attached database is not taken instead. The two null pointers decline the declared type and
    // the collation.
    if (sqlite3_table_column_metadata(sqlite3_db_handle(stmt_), sqlite3_column_database_name(stmt_, column), table,
                                      origin, nullptr, nullptr, &notNull, &primaryKey, &autoinc)
        == SQLITE_OK) {
        m.traits.notNull = notNull != 0;
        m.traits.primaryKey = primaryKey != 0;
        m.traits.autoIncrement = autoinc != 0;
    }
    return m.traits;
}

// To be asked before a read that converts the cell, such as bytes() on a number: after a
// conversion SQLite no longer defines the type it reports.
StorageClass SqliteCursor::storageClass(int column) const
{
    return storageOf(sqlite3_column_type(stmt_, column));
}

// SQLite converts where the cell is no integer: the text "12abc" reads as 12 and Null as 0, so
// only storageClass can tell a Null from a stored 0.
qint64 SqliteCursor::int64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

double SqliteCursor::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

// The view points into SQLite's own memory and ends with the next step, reset or finalise. A
// number is converted to its text first. Null and a blob of length 0 both give an empty view.
QByteArrayView SqliteCursor::bytes(int column) const
{
    // The text or blob pointer first, its size after: the order SQLite asks for.
    const auto* p = static_cast<const char*>(sqlite3_column_type(stmt_, column) == SQLITE_BLOB
                                                 ? sqlite3_column_blob(stmt_, column)
                                                 : static_cast<const void*>(sqlite3_column_text(stmt_, column)));
    return p ? QByteArrayView(p, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

// Fills cells[0] to cells[count - 1] from the current row. Texts and blobs are views with the same
// short life as those of bytes().
void SqliteCursor::readRow(CellView* cells, int count) const
{
    for (int col = 0; col < count; ++col) {
        // One call per cell: the value object answers the rest.
        sqlite3_value* v = sqlite3_column_value(stmt_, col);
        CellView& cell = cells[col];
        // Wipes what the previous row left in the cell, so a Null needs no case of its own below.
        cell = CellView();
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            cell.cls = StorageClass::Integer;
            cell.i = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            cell.cls = StorageClass::Real;
            cell.r = sqlite3_value_double(v);
            break;
        case SQLITE_TEXT: {
            cell.cls = StorageClass::Text;
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            cell.bytes = p ? QByteArrayView(p, sqlite3_value_bytes(v)) : QByteArrayView();
            break;
        }
        case SQLITE_BLOB: {
            cell.cls = StorageClass::Blob;
            const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
            cell.bytes = p ? QByteArrayView(p, sqlite3_value_bytes(v)) : QByteArrayView();
            break;
        }
        default:
            break;
        }
    }
}

// Writes one type byte and one 64-bit word per cell. Numbers sit in the word itself; for a text or
// blob the bytes go to out.append and the word holds what it returns.
void SqliteCursor::readRowPacked(PackedCells& out, int count) const
{
    unsigned char* types = out.types;
    qint64* words = out.words;
    for (int col = 0; col < count; ++col) {
        sqlite3_value* v = sqlite3_column_value(stmt_, col);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            types[col] = static_cast<unsigned char>(StorageClass::Integer);
            words[col] = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            types[col] = static_cast<unsigned char>(StorageClass::Real);
            // The bit pattern is stored, not a converted number, so no digit is lost: 1.0 becomes
            // 0x3FF0000000000000, and a reader must cast the bits back.
            words[col] = std::bit_cast<qint64>(sqlite3_value_double(v));
            break;
        case SQLITE_TEXT: {
            types[col] = static_cast<unsigned char>(StorageClass::Text);
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            words[col] = out.append(p ? QByteArrayView(p, sqlite3_value_bytes(v)) : QByteArrayView());
            break;
        }
        case SQLITE_BLOB: {
            types[col] = static_cast<unsigned char>(StorageClass::Blob);
            const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
            words[col] = out.append(p ? QByteArrayView(p, sqlite3_value_bytes(v)) : QByteArrayView());
            break;
        }
        default:
            types[col] = static_cast<unsigned char>(StorageClass::Null);
            words[col] = 0;
            break;
        }
    }
    // Both pointers move on by a whole row, so the next call writes right behind this one: after
    // two rows of 3 columns they stand 6 entries on.
    out.types = types + count;
    out.words = words + count;
}

QByteArray SqliteCursor::sql() const
{
    const char* s = sqlite3_sql(stmt_);
    return s ? QByteArray(s) : QByteArray();
}

// False only for a run that both sorted and took more than BigSortSteps steps: one sort in 250000
// steps gives false, 250000 steps without a sort give true. Ask once per run, as a second call
// finds both counters at 0 and answers true.
bool SqliteCursor::worthKeeping() const
{
    // The counters are cleared on reading: they describe the last run alone.
    const int sorts = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_SORT, 1);
    const int steps = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_VM_STEP, 1);
    return sorts == 0 || steps <= BigSortSteps;
}

// Prepares the statement's text a second time under "explain query plan", so stmt_ keeps its place
// and its bindings.
QStringList SqliteCursor::plan() const
{
    // The plan stays while the statement is not prepared again.
    const int preparation = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (preparation == planPreparation_)
        return plan_;
    QStringList lines;
    const char* sql = sqlite3_sql(stmt_);
    if (!sql)
        return lines;
    const QByteArray text = QByteArrayLiteral("explain query plan ") + sql;
    sqlite3_stmt* plan = nullptr;
    if (sqlite3_prepare_v2(sqlite3_db_handle(stmt_), text.constData(), int(text.size()), &plan, nullptr) == SQLITE_OK) {
        int rc = SQLITE_ROW;
        // Column 3 of each plan row is the readable detail; the columns before it are numbers that
        // link the rows into a tree.
        while ((rc = sqlite3_step(plan)) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
        // Only a plan read to its end is kept. After an error the lines got so far are returned,
        // and the next call tries again.
        if (rc == SQLITE_DONE) {
            plan_ = lines;
            planPreparation_ = preparation;
        }
    }
    sqlite3_finalize(plan);
    return lines;
}

} // namespace zel::db
