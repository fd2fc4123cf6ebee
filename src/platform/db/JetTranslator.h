#pragma once
// Translates one Jet SQL statement into SQL that runs on SQLite with the jet_* functions.
//
// Expressions are parsed with Jet's operator precedence (^, unary -, * /, \, Mod, + -, &,
// comparisons, Not, And, Or) and rewritten: "+" becomes jet_add (text operands concatenate),
// "&" jet_concat, "/" jet_div, "\" jet_idiv, Mod jet_mod, "^" pow; Jet functions become their
// jet_* functions; true/false are -1/0 and "x = true" matches any non-zero x; #date# literals
// become 'yyyy-mm-dd[ hh:nn:ss]' texts; [names] and plain names become quoted identifiers;
// double-quoted texts are string literals in value positions and names after FROM, INTO,
// UPDATE and TABLE. Parameters ":Name" become numbered placeholders, one per distinct name
// (case-insensitive).
//
// Statements: SELECT (TOP n, DISTINCT/DISTINCTROW, INTO t, comma and JOIN forms, UNION),
// INSERT, UPDATE, DELETE [*] FROM, CREATE TABLE / INDEX / VIEW, ALTER TABLE ADD / ALTER / DROP
// [COLUMN], DROP TABLE / INDEX / VIEW.

#include "platform/db/JetTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zel::db {

// A column change that SQLite cannot make in place: the connection rebuilds the table.
struct JetColumnChange {
    enum Op { Add, Alter, Drop };
    Op op = Add;
    QString column;
    QString definition; // Add/Alter: the column definition after the name, in SQLite SQL
    JetColumnType type; // Add/Alter: the new type
};

// A comparison of a column with a parameter, "c = :p" or "c <> :p". Bound to a Boolean value,
// the parameter is compared by truth, so that True matches any non-zero value.
struct JetBoolComparison {
    int param = 0; // index in JetTranslation::params
    QString plain; // "(c = ?n)"
    QString truth; // "((c <> 0) = (?n <> 0))"
};

struct JetTranslation {
    enum class Kind {
        Statement,  // sql is one SQLite statement
        Script,     // script holds statements run in order, all or none
        SelectInto, // sql is the SELECT whose rows go into the new table `table`
        Rebuild,    // `table` is rebuilt with `changes`
    };
    Kind kind = Kind::Statement;
    QByteArray sql;           // UTF-8
    QList<QByteArray> script; // UTF-8
    QStringList params;       // parameter names in lower case; the i-th one is ?(i+1)
    QString table;
    QList<JetColumnChange> changes;
    bool returnsRows = false;

    // Comparisons that read a Boolean parameter by truth, and the SQL with a marker for each.
    QList<JetBoolComparison> boolComparisons;
    QString boolTemplate;
    // The SQL for parameters of which those marked in boolParams hold Boolean values.
    QByteArray sqlWithBoolParams(const QList<bool>& boolParams) const;
};

// The server a translation is for. SQLite: the file library, with the jet_* functions and the
// JET collation. PostgreSQL: a server library, with the functions of the schema "zel", $n
// placeholders, #date# literals as timestamps, Yes/No kept as -1/0 in smallint, text
// text in the library's order through zel.jet_key (ORDER BY, comparisons, Min/Max), rowid as
// the key column zel_rowid, and every INSERT returning the keys it made.
enum class SqlTarget { SQLite, PostgreSQL };

// The server library's schema as the translator asks it: names as stored for names written in
// any letter case, and which columns hold texts. The connection keeps one with a cache.
class JetCatalog {
public:
    virtual ~JetCatalog() = default;
    // The table's (or view's) name as stored; empty when there is none of that name.
    virtual QString tableName(QStringView written) const = 0;
    // The column's name as stored in the table (a stored table name); empty when the table has
    // no such column. *text tells whether it holds texts.
    virtual QString columnName(QStringView table, QStringView written, bool* text) const = 0;
};

class JetTranslator {
public:
    // Throws DbError with the reason and the statement when the text is not a statement of
    // the dialect.
    // On PostgreSQL, names are quoted as the catalog stores them and texts are told from other
    // values by it; without one, names are quoted as written and a column of unknown type is
    // read through zel.jet_key, which leaves other values as they are.
    static JetTranslation translate(const QString& jetSql, SqlTarget target = SqlTarget::SQLite,
                                    const JetCatalog* catalog = nullptr);

    static constexpr char16_t Marker = 0xFFFF; // around the number of a Boolean comparison

    // SQL quoting helpers.
    static QString quoteName(const QString& name);
    static QString quoteText(const QString& text);
};

} // namespace zel::db
