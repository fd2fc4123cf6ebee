#pragma once
// The one interface of every external data source (dBase and Paradox folders, Excel workbooks,
// Access files, CSV files, ODBC data sources): its table names, and for each table the columns
// with their types, the rows, and, where the format can be written, row changes. Opening a
// source, the table tree, the import and the virtual table that shows a table in a dataset all
// go through it.
//
// Values follow the library's conventions: dates are texts "yyyy-MM-dd" (with " hh:mm:ss" when
// there is a time), Booleans are -1 and 0, texts are UTF-8 inside a Cell and QString in a
// QVariant.

#include "platform/db/DbTypes.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>

namespace zel::sources {

// A source or a table that cannot be opened, read or changed; the message says why, in words
// for the user.
class SourceError : public zel::db::DbError {
public:
    using DbError::DbError;
};

// The reading of a table that the user cancelled through its progress.
class ReadCancelled : public SourceError {
public:
    ReadCancelled() : SourceError(QStringLiteral("读取已取消。")) {}
};

// Told how far reading a table has come (done of total, in any unit; total -1 when unknown);
// false cancels the reading.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

struct ExternalColumn {
    QString name;
    zel::db::FieldType type = zel::db::FieldType::String;
    int size = 0;     // characters of a text, digits of a number (0: no meaning)
    int decimals = 0; // decimals of a number
    // The Jet type that holds this column's values in a library table: "VARCHAR(n)", "MEMO",
    // "INTEGER", "DOUBLE", "CURRENCY", "BIT", "DATETIME", "IMAGE".
    QString jetType() const;
};

// One value of the current row, without a QVariant: text as UTF-8 and bytes stay valid until
// the cursor moves.
struct Cell {
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView bytes;

    static Cell null() { return {}; }
    static Cell fromInteger(qint64 v) { return {Kind::Integer, v, 0, {}}; }
    static Cell fromReal(double v) { return {Kind::Real, 0, v, {}}; }
    static Cell fromText(QByteArrayView utf8) { return {Kind::Text, 0, 0, utf8}; }
    static Cell fromBlob(QByteArrayView bytes) { return {Kind::Blob, 0, 0, bytes}; }
    bool isNull() const { return kind == Kind::Null; }
    // qint64, double, QString, QByteArray, or an invalid QVariant for Null.
    QVariant toVariant() const;
};

// A forward cursor over the rows of a table, placed before the first row.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    // Moves to the next row; false after the last. Throws SourceError on a malformed row.
    virtual bool next() = 0;
    // The id of the current row, stable while the table is open; the row changes take it.
    virtual qint64 rowId() const = 0;
    virtual Cell cell(int column) = 0;
    // Places the cursor on the row with the id; false (the cursor at its end) when there is
    // none. The default reads forward from where the cursor is.
    virtual bool seek(qint64 rowId);

    QVariant value(int column) { return cell(column).toVariant(); }
    QVariantList values(int columnCount);
};

class ExternalTable {
public:
    virtual ~ExternalTable() = default;
    virtual QString name() const = 0;
    virtual QList<ExternalColumn> columns() const = 0;
    // A new cursor before the first row. Throws SourceError.
    virtual std::unique_ptr<RowCursor> rows() = 0;
    // The number of rows, or -1 when it is known only by reading them.
    virtual qint64 rowCountHint() const { return -1; }

    // Why the table cannot be changed; empty when it can.
    virtual QString readOnlyReason() const;
    bool isEditable() const { return readOnlyReason().isEmpty(); }
    // Row changes, with one value per column (an invalid QVariant for Null). A read-only table
    // throws SourceError and changes nothing; so does a value the format cannot hold.
    virtual qint64 insertRow(const QVariantList& values);
    virtual void updateRow(qint64 rowId, const QVariantList& values);
    virtual void removeRow(qint64 rowId);

    // Every row's values, read at once (for small tables and tests).
    QList<QVariantList> readAll();

protected:
    [[noreturn]] void refuseChange() const;
};

class ExternalSource {
public:
    virtual ~ExternalSource() = default;
    // What the source is, for messages: "dBase", "Paradox", "Excel", "Access", "CSV", "ODBC".
    virtual QString kindName() const = 0;
    virtual QStringList tableNames() const = 0;
    // Opens a table by name (letter case ignored). Throws SourceError.
    virtual std::shared_ptr<ExternalTable> table(const QString& name) = 0;
    // table() telling progress how far it has come, for the sources that read a whole table when
    // they open it (the workbooks); a cancel throws ReadCancelled.
    std::shared_ptr<ExternalTable> readTable(const QString& name, const ReadProgress& progress);

protected:
    // Tells readTable's progress how far the reading has come; throws ReadCancelled once the user
    // cancelled.
    void reportProgress(qint64 done, qint64 total) const;

private:
    ReadProgress progress_;
};

// Opens a file as a source, chosen by its extension: ".dbf" (the dBase tables of its folder),
// ".db" (the Paradox tables of its folder), ".xls", ".xlsx", ".mdb"/".accdb", ".csv". Throws
// SourceError for a file that cannot be opened or an extension that names no source.
std::unique_ptr<ExternalSource> openSourceFile(const QString& path);

// The name under which openSourceFile's source lists the table of this file: the file name
// without folder and extension for ".dbf", ".db" and ".csv"; empty for workbooks and databases,
// which hold several tables.
QString tableNameOfFile(const QString& path);

// The user's message of what a reader threw: a SourceError's (any DbError's) own message; for
// anything else (memory that ran out, a library's own exception) one that names the file.
QString readErrorText(const std::exception& error, const QString& file);

// Column names that SQL can use: an empty name becomes "F" and its position (from 1), and a
// repeated name gets the position appended, as the Jet text and Excel drivers name them.
QStringList uniqueColumnNames(const QStringList& names);

} // namespace zel::sources
