/*
 * Reads one Jet SQL statement by recursive descent and writes SQLite or PostgreSQL SQL in the same
 * pass, without a syntax tree in between. translate builds a Parser, which tokenizes the text at
 * once; statement chooses a routine by the first word, and the routines consume tokens through one
 * shared index and return finished SQL. Expressions travel as Expr, the SQL with flags that tell
 * the enclosing operator how to convert or compare it. Facts about the last SELECT are left in
 * members, which a nested SELECT overwrites. Comparisons that depend on a parameter being Boolean
 * stay open as numbered markers, which sqlWithBoolParams replaces with one of two forms.
 */
#include "platform/db/JetTranslator.h"

#include "platform/db/DbTypes.h"
#include "platform/db/JetTokenizer.h"
#include "platform/db/ParseLimits.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zel::db {

namespace {

// Words that end an expression or a name list; never read as a name or an alias.
const QSet<QString>& reservedWords()
{
    // The entries are in lower case because isReserved lowers the word before it looks. A clause
    // word missing here can be swallowed as an alias: without "inner", "FROM a INNER JOIN b" would
    // read INNER as the alias of a. Left and Right stand here although they are functions too;
    // primary lets them through when "(" follows.
    static const QSet<QString> words = {
        QStringLiteral("select"),      QStringLiteral("from"),   QStringLiteral("where"),  QStringLiteral("group"),
        QStringLiteral("order"),       QStringLiteral("by"),     QStringLiteral("having"), QStringLiteral("union"),
        QStringLiteral("into"),        QStringLiteral("as"),     QStringLiteral("on"),     QStringLiteral("join"),
        QStringLiteral("inner"),       QStringLiteral("left"),   QStringLiteral("right"),  QStringLiteral("full"),
        QStringLiteral("outer"),       QStringLiteral("cross"),  QStringLiteral("and"),    QStringLiteral("or"),
        QStringLiteral("not"),         QStringLiteral("like"),   QStringLiteral("in"),     QStringLiteral("is"),
        QStringLiteral("between"),     QStringLiteral("set"),    QStringLiteral("values"), QStringLiteral("distinct"),
        QStringLiteral("distinctrow"), QStringLiteral("top"),    QStringLiteral("asc"),    QStringLiteral("desc"),
        QStringLiteral("exists"),      QStringLiteral("mod"),    QStringLiteral("xor"),    QStringLiteral("insert"),
        QStringLiteral("update"),      QStringLiteral("delete"), QStringLiteral("create"), QStringLiteral("alter"),
        QStringLiteral("drop"),        QStringLiteral("table"),  QStringLiteral("null"),
    };
    return words;
}

// Jet function name (lower case) -> SQLite function.
const QHash<QString, QString>& functionMap()
{
    // Every value has to begin with "jet_", because pgFunction cuts off the first four characters
    // to make the server's name, as in jet_left to zel.left. Keys are in lower case and without a
    // final "$", as functionCall looks them up.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        const char* same[] = {
            "year",     "month",      "day",        "hour",  "minute", "second", "weekday", "datediff", "dateadd",
            "datepart", "dateserial", "timeserial", "cdate", "cstr",   "cint",   "clng",    "cdbl",     "ccur",
            "cbool",    "val",        "str",        "nz",    "len",    "left",   "right",   "mid",      "instr",
            "trim",     "ltrim",      "rtrim",      "ucase", "lcase",  "space",  "string",  "replace",  "format",
            "abs",      "int",        "fix",        "round", "sgn",    "sqr",    "dtoc",    "ctod",
        };
        for (const char* f : same)
            m.insert(QLatin1String(f), QStringLiteral("jet_") + QLatin1String(f));
        m.insert(QStringLiteral("now"), QStringLiteral("jet_now"));
        m.insert(QStringLiteral("getdate"), QStringLiteral("jet_now"));
        m.insert(QStringLiteral("date"), QStringLiteral("jet_date"));
        m.insert(QStringLiteral("time"), QStringLiteral("jet_time"));
        m.insert(QStringLiteral("cvdate"), QStringLiteral("jet_cdate"));
        m.insert(QStringLiteral("substring"), QStringLiteral("jet_mid"));
        return m;
    }();
    return map;
}

// The server's type of a library column: Yes/No kept as -1/0 in smallint, dates as timestamp.
QString pgColumnType(const JetColumnType& t)
{
    switch (t.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        // A length gives "varchar(50)"; a size of 0 means that none applies and gives "text".
        return t.size > 0 ? QStringLiteral("varchar(%1)").arg(t.size) : QStringLiteral("text");
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return QStringLiteral("text");
    case FieldType::Boolean:
    case FieldType::SmallInt:
    case FieldType::Word:
        return QStringLiteral("smallint");
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QStringLiteral("integer");
    case FieldType::LargeInt:
        return QStringLiteral("bigint");
    case FieldType::Float:
        return QStringLiteral("double precision");
    case FieldType::Currency:
        return QStringLiteral("numeric(19,4)");
    case FieldType::BCD:
        // Precision and scale are copied from the declared type, from the bracket on:
        // "DECIMAL(10,2)" becomes "numeric(10,2)". Without a bracket the column is a numeric with
        // no limit.
        if (t.declared.startsWith(QLatin1String("DECIMAL("), Qt::CaseInsensitive)
            || t.declared.startsWith(QLatin1String("NUMERIC("), Qt::CaseInsensitive))
            return QStringLiteral("numeric") + t.declared.mid(t.declared.indexOf(u'('));
        return QStringLiteral("numeric");
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return QStringLiteral("timestamp(0)");
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        return QStringLiteral("bytea");
    case FieldType::Unknown:
        break;
    }
    return QStringLiteral("text");
}

// The server keeps a column's Jet type in the column's comment, for the types its own does not
// tell (Yes/No in a smallint, TIME and DATE in a timestamp, IMAGE in a bytea): the type as the
// file declares it, without the affinity word. An autonumber reads as the file's INTEGER.
QString pgJetTypeComment(const QString& table, const QString& column, const JetColumnType& t)
{
    const QString jetName = t.autoIncrement ? QStringLiteral("INTEGER") : describeDeclaredType(t.declared).jetName;
    // The arguments go in with one call, which replaces the placeholders in a single pass. In a
    // chain of arg calls, a "%1" inside a table name would be taken for a placeholder.
    return QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
        .arg(JetTranslator::quoteName(table), JetTranslator::quoteName(column), JetTranslator::quoteText(jetName));
}

// A translated expression with what the rewriting of its parent needs to know.
struct Expr {
    QString sql;
    bool name = false;    // a plain column reference
    bool star = false;    // "*" or "t.*"
    bool number = false;  // a numeric literal
    bool text = false;    // a text literal (also a date literal)
    QString textValue;    // the text literal's value
    int boolean = 0;      // 1 for true, -1 for false (the literal), 0 otherwise
    int param = -1;       // a parameter: its index
    bool cond = false;    // a truth value (on PostgreSQL a boolean, not a number)
    // A date literal has text set but not this flag, so textCompare does not take it for a text.
    bool textual = false; // PostgreSQL: a text already (a text literal, a concatenation)
    // Such a column may hold texts, so mayBeText counts it as one and it can be compared or sorted
    // by its key.
    bool untyped = false; // PostgreSQL: a column whose type no catalog told
    bool rowid = false;   // the row key, "rowid"
};

QString collated(const Expr& e);

// Holds the state of one translation. The read position p_ only moves forward: choices are made by
// looking ahead with peek, not by going back. source_ is a reference, so the text must outlive the
// parser.
class Parser {
public:
    // Members are initialised in the order of their declaration, so pg_ has to stay declared
    // before catalog_, which reads it. The catalog is dropped for SQLite, so a test of catalog_
    // alone implies PostgreSQL. Tokenizing happens here, and its DbError therefore leaves the
    // constructor.
    Parser(const QString& source, SqlTarget target, const JetCatalog* catalog)
        : source_(source), tokens_(JetTokenizer::tokenize(source)), pg_(target == SqlTarget::PostgreSQL),
          catalog_(pg_ ? catalog : nullptr)
    {}

    JetTranslation statement();

private:
    const QString& source_;
    QList<JetToken> tokens_;
    const bool pg_; // PostgreSQL output
    const JetCatalog* catalog_;
    // PostgreSQL with a catalog: the tables each SELECT reads (alias in lower case, stored
    // name), innermost last, so that columns are found in their tables.
    QList<QList<QPair<QString, QString>>> scopes_;
    bool coreDistinct_ = false; // the last SELECT read was DISTINCT
    // PostgreSQL: the last SELECT read rows of one library table as they are (no join, grouping
    // or aggregate), so that without an ORDER BY it gives them in the file's order, by row key.
    bool coreKeyOrder_ = false;
    int fromTables_ = 0;        // library tables of the FROM list being read
    bool fromPlain_ = true;     // that FROM list has no join and no subquery
    // selectCore compares this with its value before the select list to learn whether an aggregate
    // was read. One inside a subquery counts as well, which costs no more than the implied order
    // by row key.
    int aggregates_ = 0;        // aggregate calls read so far
    QStringList selectAliases_; // PostgreSQL: the aliases of the last select list, lower case
    int p_ = 0;
    // Counts through the whole statement, so the names zel_q1, zel_q2 and so on do not repeat in
    // it.
    int subqueries_ = 0; // PostgreSQL: names the subqueries of FROM, which need a name there
    QStringList params_;
    QList<JetBoolComparison> boolComparisons_;

    const JetToken& peek(int k = 0) const
    {
        // A look beyond the end gives the last token, which tokenize makes an End, so callers may
        // look ahead without checking the length.
        const int i = qMin(p_ + k, int(tokens_.size()) - 1);
        return tokens_[i];
    }
    // Stays on the End token instead of passing it. The reference remains valid after p_ moves,
    // since the token list does not change once it is built.
    const JetToken& next() { return tokens_[p_ < tokens_.size() - 1 ? p_++ : p_]; }
    bool atEnd() const { return peek().kind == JetToken::End; }

    bool acceptWord(QStringView kw)
    {
        if (peek().isWord(kw)) {
            ++p_;
            return true;
        }
        return false;
    }
    bool acceptOp(QStringView op)
    {
        if (peek().isOp(op)) {
            ++p_;
            return true;
        }
        return false;
    }
    void expectWord(QStringView kw)
    {
        if (!acceptWord(kw))
            error(QStringLiteral("expected %1").arg(kw.toString().toUpper()));
    }
    void expectOp(QStringView op)
    {
        if (!acceptOp(op))
            error(QStringLiteral("expected '%1'").arg(op.toString()));
    }

    [[noreturn]] void error(const QString& what) const
    {
        // Quotes up to 20 characters of the source from the current token on. A routine that has
        // already consumed the wrong token gets the text behind it in the message, so check with
        // peek first where that matters.
        const JetToken& t = peek();
        QString near = t.kind == JetToken::End ? QStringLiteral("end of statement")
                                               : QStringLiteral("'%1'").arg(source_.mid(t.pos, 20).simplified());
        throw DbError(QStringLiteral("Syntax error: %1 near %2").arg(what, near));
    }

    static bool isReserved(const JetToken& t)
    {
        return t.kind == JetToken::Word && reservedWords().contains(t.text.toLower());
    }

    // The index of a parameter, one per distinct name (case-insensitive).
    int param(const QString& name)
    {
        // The order of params_ is the order of first use, and the placeholder number is the index
        // plus one. ":a" and ":A" share an entry, so a value is bound once however often its name
        // appears.
        const QString key = name.toLower();
        int i = params_.indexOf(key);
        if (i < 0) {
            params_.append(key);
            i = params_.size() - 1;
        }
        return i;
    }

    // A name token: a word (not reserved), a [name] or, where allowDQuote, a "name".
    bool isNameToken(const JetToken& t, bool allowDQuote) const
    {
        // In an expression "..." is a text, so double quotes are accepted as a name only where the
        // caller says that a name is expected.
        return (t.kind == JetToken::Word && !isReserved(t)) || t.kind == JetToken::Bracket
            || (allowDQuote && t.kind == JetToken::DQuote);
    }
    QString nameToken(bool allowDQuote, const char* what)
    {
        if (!isNameToken(peek(), allowDQuote))
            error(QStringLiteral("expected %1").arg(QLatin1String(what)));
        return next().text;
    }
    // A table name, optionally qualified ("owner.table" keeps the table part).
    QString tableName()
    {
        QString name = nameToken(true, "a table name");
        // Keeps the last part: "dbo.orders" ends as orders.
        while (peek().isOp(u".") && isNameToken(peek(1), true)) {
            ++p_;
            name = next().text;
        }
        return name;
    }
    QString optionalAlias()
    {
        // The result is already quoted, and callers append it as it is. Without AS a reserved word
        // is not taken, which leaves a following FROM or WHERE to the caller.
        if (acceptWord(u"as"))
            return JetTranslator::quoteName(nameToken(true, "an alias"));
        if (isNameToken(peek(), false))
            return JetTranslator::quoteName(next().text);
        return {};
    }

    // Where PostgreSQL output differs. On SQLite each of these gives the expression as it is.
    // A value: a truth value becomes -1/0 (Null stays Null), as Jet gives it.
    QString val(const Expr& e) const { return pg_ && e.cond ? QStringLiteral("(-((%1)::int))").arg(e.sql) : e.sql; }
    // A condition: a number is true when it is not 0.
    QString cond(const Expr& e) const { return pg_ && !e.cond ? QStringLiteral("(%1 <> 0)").arg(e.sql) : e.sql; }
    // A text argument: other values as Jet writes them (zel.cstr), text literals as they are.
    QString textArg(const Expr& e) const
    {
        // A column of unknown type goes through zel.cstr too, since just the textual flag lets a
        // value pass unchanged.
        return pg_ && !e.textual ? QStringLiteral("zel.cstr(%1)").arg(val(e)) : e.sql;
    }
    // SQLite gets the order of texts through COLLATE JET. PostgreSQL gets it through zel.jet_key,
    // which the callers apply themselves where a text is involved.
    QString coll(const Expr& e) const { return pg_ ? val(e) : collated(e); }
    // On SQLite the flag changes nothing, as val and cond test pg_ first.
    Expr condExpr(QString sql) const
    {
        Expr e;
        e.sql = std::move(sql);
        e.cond = true;
        return e;
    }
    // A binary operator that calls a Jet function: jet_<name> on SQLite, zel.<name> on the server.
    Expr op(const char* name, const Expr& a, const Expr& b) const
    {
        const QString fn = (pg_ ? QStringLiteral("zel.") : QStringLiteral("jet_")) + QLatin1String(name);
        Expr e;
        e.sql = fn + u'(' + val(a) + QStringLiteral(", ") + val(b) + u')';
        return e;
    }
    QString subqueryAlias() { return pg_ ? QStringLiteral(" AS \"zel_q%1\"").arg(++subqueries_) : QString(); }

    // The library's text order on the server. A value that may be a text compares by its key;
    // zel.jet_key leaves other values as they are.
    static bool mayBeText(const Expr& e) { return e.textual || e.untyped; }
    static bool isText(const Expr& e) { return e.textual; }
    QString key(const Expr& e) const { return QStringLiteral("zel.jet_key(") + val(e) + u')'; }
    // Whether a comparison of a and b follows Jet's text rule: one is a text and the other
    // may be one, or both are columns of unknown type.
    bool textCompare(const Expr& a, const Expr& b) const
    {
        if (!pg_)
            return false;
        // A text column against :p or against 'x' compares by key, and so do two columns of
        // unknown type. A text column against the number 5 does not, nor does a column of unknown
        // type against :p, where nothing shows that a text is meant.
        return (isText(a) && (mayBeText(b) || b.param >= 0)) || (isText(b) && (mayBeText(a) || a.param >= 0))
            || (a.untyped && b.untyped);
    }
    QString keyOrParam(const Expr& e) const
    {
        // A bare $1 has no type of its own; the cast makes it a text before zel.jet_key sees it.
        return e.param >= 0 ? QStringLiteral("zel.jet_key(%1::text)").arg(e.sql) : key(e);
    }
    // Names as the catalog stores them.
    QString storedTable(const QString& written) const
    {
        // A name the catalog does not know goes out as written.
        if (catalog_) {
            const QString stored = catalog_->tableName(written);
            if (!stored.isEmpty())
                return stored;
        }
        return written;
    }
    QString tableSql(const QString& written) const { return JetTranslator::quoteName(storedTable(written)); }
    // The flags of e are changed only when the catalog knows the column. A caller therefore sets
    // its assumption first, as CREATE INDEX does with untyped.
    QString storedColumn(const QString& table, const QString& written, Expr* e = nullptr) const
    {
        if (catalog_) {
            bool text = false;
            const QString stored = catalog_->columnName(storedTable(table), written, &text);
            if (!stored.isEmpty()) {
                if (e) {
                    e->textual = text;
                    e->untyped = false;
                }
                return stored;
            }
        }
        return written;
    }
    void pushScope();

    QString likeExpr(const Expr& subject, const Expr& pattern, bool negated);
    static void pgColumnChanges(JetTranslation& t);
    Expr pgFunction(const QString& lower, const QList<Expr>& args);

    // Statements.
    JetTranslation selectStatement();
    QString select(bool topLevel, QString* intoTable);
    QString selectCore(bool topLevel, QString* intoTable, QString* limit);
    QString fromList();
    QString fromItem();
    QString tablePrimary();
    JetTranslation insertStatement();
    JetTranslation updateStatement();
    JetTranslation deleteStatement();
    JetTranslation createStatement();
    JetTranslation alterStatement();
    JetTranslation dropStatement();

    // What one column declaration yields: definition goes into the SQL as it is, while type and
    // the flags let CREATE and ALTER decide on key clauses, type comments and rebuilds.
    struct ColumnDef {
        QString name;
        QString definition; // after the name
        JetColumnType type;
        bool notNull = false;
        bool hasDefault = false;
        bool primaryKey = false;
    };
    ColumnDef columnDef();
    QString tableConstraint();
    QString nameList(const QString& table = {});

    // Expressions.
    Expr expr()
    {
        const Nesting n(this);
        return orExpr();
    }

    // Guards the recursion of nested parentheses, NOTs and signs: a clear error, not a crash.
    int depth_ = 0;
    // Counts binary operators: SQLite refuses expressions deeper than 1000 levels anyway, and
    // a long chain would cost quadratic time to build.
    int operators_ = 0;
    // The count runs over the whole statement and is not reset between expressions, so the 2001st
    // operator fails even when the operators are spread over several clauses.
    void countOperator()
    {
        if (++operators_ > 2000)
            error(QStringLiteral("the statement is too complex"));
    }
    // Counts a level for as long as the object lives, so every return path gives it back. When the
    // constructor throws, the destructor does not run and depth_ stays raised, which does no harm
    // because the error ends the parse.
    struct Nesting {
        explicit Nesting(Parser* p) : parser(p)
        {
            if (++parser->depth_ > internal::MaxNestingDepth)
                parser->error(QStringLiteral("the statement is nested too deeply"));
        }
        ~Nesting() { --parser->depth_; }
        Parser* parser;
    };
    Expr orExpr();
    Expr andExpr();
    Expr notExpr();
    Expr compareExpr();
    Expr concatExpr();
    Expr addExpr();
    Expr modExpr();
    Expr idivExpr();
    Expr mulExpr();
    Expr unaryExpr();
    Expr powExpr();
    Expr primary();
    Expr nameExpr(const QString& first);
    Expr functionCall(const QString& name);
    QString exprList();
    QString literalValue();
};

// The flags start cleared: the result of an operator is no longer a column, a literal or a
// parameter, even when its operands were.
Expr plainExpr(QString sql)
{
    Expr e;
    e.sql = std::move(sql);
    return e;
}

// An operand that is not a column (whose own collation applies) nor a number, with the
// library's text collation.
QString collated(const Expr& e)
{
    // A text column is declared with COLLATE JET, so its bare name already compares by it, and a
    // number needs no collation. Other operands get the suffix, for example ?1 COLLATE JET.
    if (e.name || e.number || e.star)
        return e.sql;
    return e.sql + QStringLiteral(" COLLATE JET");
}

// Joins the operands' SQL without val, which is enough for SQLite, where truth values are numbers
// already.
Expr call(const QString& fn, const Expr& a, const Expr& b)
{
    return plainExpr(fn + u'(' + a.sql + QStringLiteral(", ") + b.sql + u')');
}

// Translates exactly one statement. Closing semicolons are skipped, and further text after them is
// an error, so a second statement cannot slip through unread. An empty text meets the End token
// and is reported as an unknown statement.
JetTranslation Parser::statement()
{
    JetTranslation t;
    const JetToken& first = peek();
    if (first.isWord(u"select") || first.isOp(u"("))
        t = selectStatement();
    else if (first.isWord(u"insert"))
        t = insertStatement();
    else if (first.isWord(u"update"))
        t = updateStatement();
    else if (first.isWord(u"delete"))
        t = deleteStatement();
    else if (first.isWord(u"create"))
        t = createStatement();
    else if (first.isWord(u"alter"))
        t = alterStatement();
    else if (first.isWord(u"drop"))
        t = dropStatement();
    else
        error(QStringLiteral("unknown statement"));
    while (acceptOp(u";")) {
    }
    if (!atEnd())
        error(QStringLiteral("unexpected text after the statement"));
    // Copied after the parse, when every parameter has received its index.
    t.params = params_;
    // A change that SQLite makes by rebuilding the table becomes ALTER TABLE statements on the
    // server.
    if (pg_ && t.kind == JetTranslation::Kind::Rebuild)
        pgColumnChanges(t);
    if (!boolComparisons_.isEmpty()) {
        t.boolComparisons = boolComparisons_;
        // The SQL with its markers is kept as the template before sql is overwritten.
        // sqlWithBoolParams reads the comparisons and the template, so both have to be set before
        // the call; the empty list picks the plain form of each comparison.
        t.boolTemplate = QString::fromUtf8(t.sql);
        t.sql = t.sqlWithBoolParams({});
    }
    return t;
}

// ---- SELECT ----

JetTranslation Parser::selectStatement()
{
    // For SELECT INTO the SQL is the query alone and the target goes into table. Just a query
    // without INTO is marked as returning rows.
    JetTranslation t;
    QString into;
    const QString sql = select(true, &into);
    if (!into.isEmpty()) {
        t.kind = JetTranslation::Kind::SelectInto;
        t.table = into;
    } else {
        t.returnsRows = true;
    }
    t.sql = sql.toUtf8();
    return t;
}

// Reads one or more SELECTs joined by UNION and then the ORDER BY for the whole. A TOP comes back
// from selectCore as a separate LIMIT text, because LIMIT must stand behind ORDER BY: "TOP 5 ...
// ORDER BY x" becomes "... ORDER BY x LIMIT 5".
QString Parser::select(bool topLevel, QString* intoTable)
{
    const Nesting n(this);
    // A select in parentheses at the start: "(select ...) union ...".
    QList<QPair<QString, QString>> cores; // core sql, its own limit
    QStringList ops;
    bool distinct = false;
    // The scope pushed next lasts until the resize at the end. A nested query thus finds the
    // tables of the queries around it, while these do not see the nested one's tables afterwards.
    const qsizetype scopes = scopes_.size();
    pushScope();
    for (;;) {
        QString limit;
        QString core;
        if (peek().isOp(u"(") && peek(1).isWord(u"select")) {
            ++p_;
            core = select(false, nullptr);
            expectOp(u")");
            // SQLite takes no parentheses around a member of a UNION, so the inner query becomes a
            // subquery in FROM, with its ORDER BY and LIMIT inside.
            core = QStringLiteral("SELECT * FROM (") + core + u')' + subqueryAlias();
        } else {
            // INTO can stand only in the first SELECT of the outermost query, which is what the
            // first argument lets through.
            core = selectCore(topLevel && cores.isEmpty(), intoTable, &limit);
            distinct = distinct || coreDistinct_;
        }
        cores.append({core, limit});
        if (acceptWord(u"union")) {
            ops.append(acceptWord(u"all") ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION "));
            continue;
        }
        break;
    }
    QString sql;
    if (cores.size() == 1) {
        sql = cores[0].first;
    } else {
        // ops[i - 1] stands between cores i - 1 and i, so there is one operator fewer than there
        // are cores. A core with a LIMIT is wrapped in a subquery, because a bare LIMIT in front
        // of UNION is a syntax error and at the end would cut the whole result.
        for (int i = 0; i < cores.size(); ++i) {
            if (i > 0)
                sql += ops[i - 1];
            if (cores[i].second.isEmpty())
                sql += cores[i].first;
            else
                sql += QStringLiteral("SELECT * FROM (") + cores[i].first + cores[i].second + u')' + subqueryAlias();
        }
    }
    const bool keyOrder = cores.size() == 1 && coreKeyOrder_;
    if (acceptWord(u"order")) {
        expectWord(u"by");
        sql += QStringLiteral(" ORDER BY ");
        for (;;) {
            const Expr e = expr();
            const bool asc = acceptWord(u"asc");
            const bool desc = !asc && acceptWord(u"desc");
            // Texts by their keys; not where the server orders only by the select list
            // (DISTINCT, UNION) nor by a name the select list gives. Null first as on the file
            // (the row key is never Null, and its index serves the order as it is).
            const bool alias = e.name && !e.sql.contains(u'.')
                && selectAliases_.contains(e.sql.mid(1, e.sql.size() - 2).toLower());
            if (pg_ && mayBeText(e) && cores.size() == 1 && !distinct && !alias)
                sql += key(e);
            else
                sql += coll(e);
            sql += asc ? QStringLiteral(" ASC") : desc ? QStringLiteral(" DESC") : QString();
            // PostgreSQL by default puts Null last in ascending and first in descending order, so
            // the opposite is spelled out.
            if (pg_ && !e.rowid)
                sql += desc ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
            if (!acceptOp(u","))
                break;
            sql += QStringLiteral(", ");
        }
    } else if (keyOrder && topLevel) {
        // The file gives a table's rows in the order of their row keys.
        sql += QStringLiteral(" ORDER BY zel_rowid");
    }
    // A lone SELECT gets its limit here, after the ORDER BY, so that TOP takes the first rows of
    // the sorted result.
    if (cores.size() == 1)
        sql += cores[0].second;
    scopes_.resize(scopes);
    return sql;
}

// Reads one SELECT from its first word to HAVING and leaves ORDER BY and UNION to select. Besides
// the SQL it hands back the LIMIT through limit, the target of INTO through intoTable, and its
// findings in coreDistinct_, coreKeyOrder_ and selectAliases_. These members are set at the very
// end, because subqueries in the clauses write to them too.
QString Parser::selectCore(bool topLevel, QString* intoTable, QString* limit)
{
    expectWord(u"select");
    QString sql = QStringLiteral("SELECT ");
    coreDistinct_ = false;
    coreKeyOrder_ = false;
    const int aggregatesBefore = aggregates_;
    QStringList aliases;
    if (acceptWord(u"distinct") || acceptWord(u"distinctrow")) {
        sql += QStringLiteral("DISTINCT ");
        coreDistinct_ = true;
    } else {
        acceptWord(u"all");
    }
    if (acceptWord(u"top")) {
        if (peek().kind != JetToken::Number)
            error(QStringLiteral("expected a number after TOP"));
        const QString n = next().text;
        bool ok = false;
        n.toLongLong(&ok);
        // toLongLong refuses "1.5" and "1e3", which the tokenizer passes as numbers; the accepted
        // text then goes into LIMIT unchanged.
        if (!ok)
            error(QStringLiteral("TOP needs a whole number"));
        if (peek().isWord(u"percent"))
            error(QStringLiteral("TOP n PERCENT is not supported"));
        *limit = QStringLiteral(" LIMIT ") + n;
    }
    // Computed columns without an alias are named as Jet names them. The number advances just for
    // those: "SELECT a+1, b, c*2" gives Expr1000, b and Expr1001.
    int exprNumber = 1000;
    for (;;) {
        Expr e;
        if (acceptOp(u"*")) {
            e.sql = QStringLiteral("*");
            e.star = true;
        } else {
            e = expr();
        }
        // A comparison in the select list leaves as -1 or 0 on the server, not as a boolean.
        sql += val(e);
        const QString alias = e.star ? QString() : optionalAlias();
        if (!alias.isEmpty()) {
            sql += QStringLiteral(" AS ") + alias;
            // The alias arrives quoted. Its outer quotes are cut off and it is lowered, the form
            // in which select looks up the names of ORDER BY.
            aliases.append(alias.mid(1, alias.size() - 2).toLower());
        } else if (e.rowid && pg_)
            sql += QStringLiteral(" AS \"rowid\"");
        else if (!e.name && !e.star)
            sql += QStringLiteral(" AS \"Expr%1\"").arg(exprNumber++);
        if (!acceptOp(u","))
            break;
        sql += QStringLiteral(", ");
    }
    const bool distinctHere = coreDistinct_;
    if (acceptWord(u"into")) {
        // The target is handed to the caller and left out of the SQL. Inner queries pass no
        // intoTable, so INTO fails there.
        if (!topLevel || !intoTable)
            error(QStringLiteral("INTO is allowed only in the outer SELECT"));
        *intoTable = tableName();
        if (peek().isWord(u"in"))
            error(QStringLiteral("INTO another database is not supported"));
    }
    bool keyOrder = false;
    if (acceptWord(u"from")) {
        // fromList and what it calls update both values, so they start afresh for this FROM.
        fromTables_ = 0;
        fromPlain_ = true;
        sql += QStringLiteral(" FROM ") + fromList();
        // A DISTINCT or an aggregate produces rows that no longer stand for one row of the table,
        // so there is no row key to sort them by.
        keyOrder = pg_ && fromPlain_ && fromTables_ == 1 && !distinctHere && aggregates_ == aggregatesBefore;
    }
    if (acceptWord(u"where"))
        sql += QStringLiteral(" WHERE ") + cond(expr());
    if (peek().isWord(u"group") || peek().isWord(u"having"))
        keyOrder = false;
    if (acceptWord(u"group")) {
        expectWord(u"by");
        sql += QStringLiteral(" GROUP BY ");
        for (;;) {
            sql += coll(expr());
            if (!acceptOp(u","))
                break;
            sql += QStringLiteral(", ");
        }
    }
    if (acceptWord(u"having"))
        sql += QStringLiteral(" HAVING ") + cond(expr());
    coreDistinct_ = distinctHere; // subqueries of the clauses read their own
    coreKeyOrder_ = keyOrder;
    selectAliases_ = aliases;
    return sql;
}

// Several tables separated by commas form a product without one row key, so the list no longer
// counts as plain.
QString Parser::fromList()
{
    QString sql = fromItem();
    while (acceptOp(u",")) {
        fromPlain_ = false;
        sql += QStringLiteral(", ") + fromItem();
    }
    return sql;
}

QString Parser::fromItem()
{
    QString sql = tablePrimary();
    for (;;) {
        QString join;
        if (acceptWord(u"inner"))
            join = QStringLiteral(" INNER JOIN ");
        else if (acceptWord(u"left")) {
            acceptWord(u"outer");
            join = QStringLiteral(" LEFT JOIN ");
        } else if (acceptWord(u"right")) {
            acceptWord(u"outer");
            join = QStringLiteral(" RIGHT JOIN ");
        } else if (acceptWord(u"full")) {
            acceptWord(u"outer");
            join = QStringLiteral(" FULL JOIN ");
        } else if (acceptWord(u"cross")) {
            join = QStringLiteral(" CROSS JOIN ");
        } else if (peek().isWord(u"join")) {
            // JOIN is just peeked at here and left for the expectWord below, which the other kinds
            // of join need as well.
            join = QStringLiteral(" JOIN ");
        } else {
            break;
        }
        expectWord(u"join");
        fromPlain_ = false;
        sql += join + tablePrimary();
        // ON is optional because CROSS JOIN has none. The condition goes through cond, so a bare
        // number column is tested against 0 on the server.
        if (acceptWord(u"on"))
            sql += QStringLiteral(" ON ") + cond(expr());
    }
    return sql;
}

// Reads one operand of a join: a table, a subquery, or a whole join in parentheses. Jet nests its
// joins that way, as in "(a INNER JOIN b ON ...) INNER JOIN c ON ...", so the parentheses are kept
// in the output.
QString Parser::tablePrimary()
{
    // Nested joins recurse through fromItem without passing expr, so this level needs its own
    // guard.
    const Nesting n(this);
    QString sql;
    if (acceptOp(u"(")) {
        if (peek().isWord(u"select")) {
            sql = u'(' + select(false, nullptr) + u')';
            // Set after the inner select, which resets the flag to true for its own FROM list.
            fromPlain_ = false;
            // PostgreSQL wants a name for a subquery of FROM.
            if (pg_ && !peek(1).isWord(u"as") && !isNameToken(peek(1), false)) {
                // The closing parenthesis has not been consumed yet, which is why the test above
                // looks for an alias one token further. With an alias of its own, the subquery
                // takes the common path below.
                expectOp(u")");
                return sql + subqueryAlias();
            }
        } else {
            sql = u'(' + fromItem() + u')';
            fromPlain_ = false;
        }
        expectOp(u")");
    } else {
        const QString table = tableName();
        sql = tableSql(table);
        bool text = false;
        // A table counts toward the implied order when the catalog finds zel_rowid in it. For a
        // name without that column, ORDER BY zel_rowid would fail on the server.
        if (pg_ && catalog_ && !catalog_->columnName(storedTable(table), u"zel_rowid", &text).isEmpty())
            ++fromTables_;
        else
            fromPlain_ = false;
        if (peek().isWord(u"in"))
            error(QStringLiteral("tables of another database are not supported"));
    }
    const QString alias = optionalAlias();
    if (!alias.isEmpty())
        sql += QStringLiteral(" AS ") + alias;
    return sql;
}

// ---- INSERT, UPDATE, DELETE ----

QString Parser::nameList(const QString& table)
{
    // With a table the names are replaced by the catalog's spelling. The constraints of CREATE
    // TABLE pass none, as their table does not exist yet, and keep the names as written. A
    // qualifier before a column is dropped.
    expectOp(u"(");
    QString sql = QStringLiteral("(");
    for (;;) {
        QString name = nameToken(true, "a column name");
        while (peek().isOp(u".") && isNameToken(peek(1), true)) {
            ++p_;
            name = next().text;
        }
        sql += JetTranslator::quoteName(table.isEmpty() ? name : storedColumn(table, name));
        if (!acceptOp(u","))
            break;
        sql += QStringLiteral(", ");
    }
    expectOp(u")");
    return sql + u')';
}

JetTranslation Parser::insertStatement()
{
    expectWord(u"insert");
    expectWord(u"into");
    const QString table = tableName();
    QString sql = QStringLiteral("INSERT INTO ") + tableSql(table);
    // "INSERT INTO t (SELECT ...)" has a query in the parentheses, not a column list; the second
    // token tells them apart.
    if (peek().isOp(u"(") && !peek(1).isWord(u"select"))
        sql += u' ' + nameList(table);
    if (acceptWord(u"values")) {
        sql += QStringLiteral(" VALUES ");
        for (;;) {
            expectOp(u"(");
            sql += u'(' + exprList() + u')';
            expectOp(u")");
            if (!acceptOp(u","))
                break;
            sql += QStringLiteral(", ");
        }
    } else if (peek().isWord(u"select") || peek().isOp(u"(")) {
        // Passes false, so an INTO in the query is refused and no implied ORDER BY is added.
        sql += u' ' + select(false, nullptr);
    } else {
        error(QStringLiteral("expected VALUES or SELECT"));
    }
    if (pg_) // the keys of the new rows, as the cursor takes them
        sql += QStringLiteral(" RETURNING zel_rowid");
    JetTranslation t;
    t.sql = sql.toUtf8();
    return t;
}

JetTranslation Parser::updateStatement()
{
    expectWord(u"update");
    const QString table = tableName();
    QString sql = QStringLiteral("UPDATE ") + tableSql(table);
    QString alias;
    if (acceptWord(u"as")) {
        alias = nameToken(true, "an alias");
        sql += QStringLiteral(" AS ") + JetTranslator::quoteName(alias);
    }
    // Has to stand before SET and WHERE are read, because nameExpr looks up their columns in it.
    // Without an alias the second entry has an empty name, which no qualifier matches.
    if (catalog_)
        scopes_.append({{table.toLower(), storedTable(table)}, {alias.toLower(), storedTable(table)}});
    if (!peek().isWord(u"set"))
        error(QStringLiteral("expected SET (an UPDATE of joined tables is not supported)"));
    expectWord(u"set");
    sql += QStringLiteral(" SET ");
    for (;;) {
        // The target column loses its qualifier: "SET t.price = 1" becomes SET "price" = 1, as
        // neither database takes a table name there.
        QString column = nameToken(false, "a column name");
        while (peek().isOp(u".") && isNameToken(peek(1), false)) {
            ++p_;
            column = next().text;
        }
        expectOp(u"=");
        // A truth value is stored as -1 or 0, so "flag = (a > b)" fits the smallint that holds a
        // Yes/No column on the server.
        sql += JetTranslator::quoteName(storedColumn(table, column)) + QStringLiteral(" = ") + val(expr());
        if (!acceptOp(u","))
            break;
        sql += QStringLiteral(", ");
    }
    if (acceptWord(u"where"))
        sql += QStringLiteral(" WHERE ") + cond(expr());
    JetTranslation t;
    t.sql = sql.toUtf8();
    return t;
}

JetTranslation Parser::deleteStatement()
{
    expectWord(u"delete");
    // "DELETE * FROM t", "DELETE t.* FROM t", "DELETE FROM t"
    if (!acceptOp(u"*") && !peek().isWord(u"from")) {
        // In "DELETE t.* FROM t" the name before the star is read and dropped; the table is taken
        // from FROM.
        nameToken(true, "FROM");
        expectOp(u".");
        expectOp(u"*");
    }
    expectWord(u"from");
    const QString table = tableName();
    QString sql = QStringLiteral("DELETE FROM ") + tableSql(table);
    if (catalog_)
        scopes_.append({{table.toLower(), storedTable(table)}});
    // After the table name comes WHERE, a semicolon or the end. A join or an alias is reported
    // here.
    if (!peek().isWord(u"where") && !atEnd() && !peek().isOp(u";"))
        error(QStringLiteral("expected WHERE (a DELETE of joined tables is not supported)"));
    if (acceptWord(u"where"))
        sql += QStringLiteral(" WHERE ") + cond(expr());
    JetTranslation t;
    t.sql = sql.toUtf8();
    return t;
}

// ---- DDL ----

QString Parser::literalValue()
{
    // Reads the constant of a DEFAULT clause and returns it ready for the SQL. A minus must be
    // followed by a number and a plus is dropped; texts and dates are quoted again, and True and
    // False become -1 and 0.
    bool negative = false;
    if (acceptOp(u"-"))
        negative = true;
    else
        acceptOp(u"+");
    const JetToken& t = peek();
    if (t.kind == JetToken::Number) {
        ++p_;
        return (negative ? QStringLiteral("-") : QString()) + t.text;
    }
    if (negative)
        error(QStringLiteral("expected a number"));
    if (t.kind == JetToken::SQuote || t.kind == JetToken::DQuote || t.kind == JetToken::Date) {
        ++p_;
        return JetTranslator::quoteText(t.text);
    }
    if (t.isWord(u"true")) {
        ++p_;
        return QStringLiteral("-1");
    }
    if (t.isWord(u"false")) {
        ++p_;
        return QStringLiteral("0");
    }
    if (t.isWord(u"null")) {
        ++p_;
        return QStringLiteral("NULL");
    }
    error(QStringLiteral("expected a constant default value"));
}

// Reads a column's name, type and attributes as one unit, shared by CREATE TABLE and by ALTER
// TABLE's ADD and ALTER. The attributes are collected first, in whatever order they are written,
// and the definition is put together at the end in a fixed order.
Parser::ColumnDef Parser::columnDef()
{
    ColumnDef c;
    c.name = nameToken(true, "a column name");
    QString typeName;
    QList<int> args;
    bool identity = false;
    // PRIMARY, CONSTRAINT, DEFAULT and UNIQUE are not in the reserved words, so they are excluded
    // by name here. Otherwise "id PRIMARY KEY" would take PRIMARY for the type instead of
    // reporting a missing one.
    if (isNameToken(peek(), false) && !peek().isWord(u"not") && !peek().isWord(u"primary")
        && !peek().isWord(u"constraint") && !peek().isWord(u"default") && !peek().isWord(u"unique")) {
        typeName = next().text;
        // Two-word type names.
        if ((typeName.compare(u"double", Qt::CaseInsensitive) == 0 && acceptWord(u"precision"))) {
        } else if ((typeName.compare(u"char", Qt::CaseInsensitive) == 0
                    || typeName.compare(u"character", Qt::CaseInsensitive) == 0)
                   && acceptWord(u"varying")) {
            typeName = QStringLiteral("varchar");
        }
    }
    if (typeName.isEmpty())
        error(QStringLiteral("expected a column type"));
    // Reads an optional list such as (10, 2) and leaves out untouched when there is none. "max" is
    // stored as 0, which the test for varchar(max) below looks for.
    auto readArgs = [&](QList<int>& out) {
        if (!acceptOp(u"("))
            return;
        for (;;) {
            if (peek().kind == JetToken::Word && peek().isWord(u"max")) {
                ++p_;
                out.append(0);
            } else {
                if (peek().kind != JetToken::Number)
                    error(QStringLiteral("expected a number"));
                bool ok = false;
                const int v = next().text.toInt(&ok);
                if (!ok || v < 0)
                    error(QStringLiteral("invalid type size"));
                out.append(v);
            }
            if (!acceptOp(u","))
                break;
        }
        expectOp(u")");
    };
    readArgs(args);
    const bool typeIsIdentity = typeName.compare(u"identity", Qt::CaseInsensitive) == 0
        || typeName.compare(u"counter", Qt::CaseInsensitive) == 0
        || typeName.compare(u"autoincrement", Qt::CaseInsensitive) == 0
        || typeName.compare(u"autoinc", Qt::CaseInsensitive) == 0;
    if (typeIsIdentity) {
        identity = true;
    } else if (acceptWord(u"identity")) {
        // The two numbers of IDENTITY(1,1) are read to move past them and are not used.
        QList<int> seed;
        readArgs(seed);
        identity = true;
    }
    if (identity) {
        // The written type gives way: "id integer identity" is treated as a counter.
        c.type = jetColumnType(QStringLiteral("counter"), {});
    } else {
        // "varchar(max)" is a memo.
        if (args.size() == 1 && args[0] == 0 && typeName.compare(u"varchar", Qt::CaseInsensitive) == 0)
            c.type = jetColumnType(QStringLiteral("memo"), {});
        else
            c.type = jetColumnType(typeName, args);
    }
    QString defaultValue;
    bool unique = false;
    for (;;) {
        if (acceptWord(u"null"))
            continue;
        if (acceptWord(u"not")) {
            expectWord(u"null");
            c.notNull = true;
            continue;
        }
        if (acceptWord(u"constraint")) {
            // The name is dropped, and the constraint it introduces is read by the next turn of
            // the loop.
            nameToken(true, "a constraint name");
            continue;
        }
        if (acceptWord(u"primary")) {
            expectWord(u"key");
            c.primaryKey = true;
            continue;
        }
        if (acceptWord(u"unique")) {
            unique = true;
            continue;
        }
        if (acceptWord(u"default")) {
            defaultValue = literalValue();
            c.hasDefault = true;
            continue;
        }
        if (acceptWord(u"with")) { // Jet: WITH COMPRESSION / WITH COMP
            if (!acceptWord(u"compression") && !acceptWord(u"comp"))
                error(QStringLiteral("expected COMPRESSION"));
            continue;
        }
        break;
    }
    // The definition is complete with its key, so NOT NULL, DEFAULT and UNIQUE are not added to
    // it. SQLite allows AUTOINCREMENT on nothing but an INTEGER PRIMARY KEY. On the server, BY
    // DEFAULT lets an INSERT supply the number itself.
    if (c.type.autoIncrement) {
        c.definition = pg_ ? QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                           : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        c.primaryKey = true;
        c.notNull = false;
        return c;
    }
    if (pg_) {
        c.definition = pgColumnType(c.type);
    } else {
        c.definition = c.type.declared;
        // Gives the column Jet's text rules for comparing and sorting, which is why collated can
        // leave a plain column name bare.
        if (c.type.text)
            c.definition += QStringLiteral(" COLLATE JET");
    }
    if (c.notNull)
        c.definition += QStringLiteral(" NOT NULL");
    if (c.hasDefault)
        c.definition += QStringLiteral(" DEFAULT ") + defaultValue;
    // A primary key is unique already, so UNIQUE is written only without one.
    if (c.primaryKey)
        c.definition += QStringLiteral(" PRIMARY KEY");
    else if (unique)
        c.definition += QStringLiteral(" UNIQUE");
    return c;
}

// Reads a constraint on the whole table, with or without a name. createStatement searches the
// returned text for "PRIMARY KEY", so that spelling must stay.
QString Parser::tableConstraint()
{
    QString sql;
    if (acceptWord(u"constraint"))
        sql = QStringLiteral("CONSTRAINT ") + JetTranslator::quoteName(nameToken(true, "a constraint name")) + u' ';
    if (acceptWord(u"primary")) {
        expectWord(u"key");
        return sql + QStringLiteral("PRIMARY KEY ") + nameList();
    }
    if (acceptWord(u"unique"))
        return sql + QStringLiteral("UNIQUE ") + nameList();
    error(QStringLiteral("expected PRIMARY KEY or UNIQUE"));
}

// Covers CREATE TABLE, INDEX and VIEW. A table for the server leaves as a Script with its type
// comments; everything else is a single statement in sql.
JetTranslation Parser::createStatement()
{
    expectWord(u"create");
    JetTranslation t;
    if (acceptWord(u"table")) {
        const QString table = tableName();
        QString sql = QStringLiteral("CREATE TABLE ") + JetTranslator::quoteName(table) + QStringLiteral(" (");
        expectOp(u"(");
        bool haveAuto = false;
        // Also decides the clause of zel_rowid on the server. PostgreSQL allows one primary key
        // per table, so the row key becomes UNIQUE when the table declares its own, and PRIMARY
        // KEY otherwise.
        bool havePrimary = false;
        QStringList parts;
        QStringList constraints;
        QStringList comments; // the server's: each column's Jet type
        for (;;) {
            if (peek().isWord(u"constraint") || peek().isWord(u"primary") || peek().isWord(u"unique")) {
                constraints.append(tableConstraint());
                havePrimary = havePrimary || constraints.last().contains(QLatin1String("PRIMARY KEY"));
            } else {
                ColumnDef c = columnDef();
                if (c.type.autoIncrement) {
                    if (haveAuto)
                        error(QStringLiteral("a table has at most one auto-number column"));
                    haveAuto = true;
                }
                if (c.primaryKey && havePrimary && !c.type.autoIncrement)
                    error(QStringLiteral("a table has at most one primary key"));
                havePrimary = havePrimary || c.primaryKey;
                parts.append(JetTranslator::quoteName(c.name) + u' ' + c.definition);
                if (pg_)
                    comments.append(pgJetTypeComment(table, c.name, c.type));
            }
            if (!acceptOp(u","))
                break;
            // Tolerate a trailing comma before ")".
            if (peek().isOp(u")"))
                break;
        }
        expectOp(u")");
        if (haveAuto && !constraints.filter(QLatin1String("PRIMARY KEY")).isEmpty())
            error(QStringLiteral("an auto-number column is the primary key"));
        // Constraints go behind the columns wherever they were written, because SQLite expects
        // table constraints after the last column.
        parts += constraints;
        // The row key of every library table on the server.
        if (pg_)
            parts.append(QStringLiteral("\"zel_rowid\" bigint GENERATED BY DEFAULT AS IDENTITY ")
                         + (havePrimary ? QStringLiteral("UNIQUE") : QStringLiteral("PRIMARY KEY")));
        sql += parts.join(QStringLiteral(", ")) + u')';
        if (pg_) {
            // The table and the Jet types of its columns in one round trip.
            t.kind = JetTranslation::Kind::Script;
            t.script.append((QStringList{sql} + comments).join(QStringLiteral("; ")).toUtf8());
            return t;
        }
        t.sql = sql.toUtf8();
        return t;
    }
    if (peek().isWord(u"unique") || peek().isWord(u"index")) {
        const bool unique = acceptWord(u"unique");
        expectWord(u"index");
        const QString index = nameToken(true, "an index name");
        expectWord(u"on");
        const QString table = tableName();
        expectOp(u"(");
        QStringList cols;
        for (;;) {
            const QString written = nameToken(true, "a column name");
            Expr e;
            // The assumption until the catalog says otherwise: a column it does not know is
            // indexed by its key, just as ORDER BY sorts such a column by its key.
            e.untyped = true;
            QString col = JetTranslator::quoteName(pg_ ? storedColumn(table, written, &e) : written);
            // On the server a text column is indexed by its key, which serves Jet's "=" and
            // ORDER BY; Null first as the translated ORDER BY asks.
            if (pg_ && mayBeText(e))
                col = QStringLiteral("zel.jet_key(") + col + u')';
            const bool asc = acceptWord(u"asc");
            const bool desc = !asc && acceptWord(u"desc");
            if (asc || desc)
                col += asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
            // The same placing of Null as select writes into ORDER BY; with another one the server
            // could not use the index for that sort.
            if (pg_)
                col += desc ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
            cols.append(col);
            if (!acceptOp(u","))
                break;
        }
        expectOp(u")");
        bool primary = false;
        if (acceptWord(u"with")) {
            for (;;) {
                // An index declared as PRIMARY is created as a unique index, since the table
                // itself is not changed here.
                if (acceptWord(u"primary"))
                    primary = true;
                else if (acceptWord(u"disallow") || acceptWord(u"ignore"))
                    expectWord(u"null");
                else
                    error(QStringLiteral("expected PRIMARY, DISALLOW NULL or IGNORE NULL"));
                if (!acceptWord(u"and"))
                    break;
            }
        }
        t.sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                    .arg(unique || primary ? QStringLiteral("UNIQUE ") : QString(), JetTranslator::quoteName(index),
                         pg_ ? tableSql(table) : JetTranslator::quoteName(table), cols.join(QStringLiteral(", ")))
                    .toUtf8();
        return t;
    }
    if (acceptWord(u"view")) {
        const QString view = tableName();
        expectWord(u"as");
        // The inner form of select refuses INTO and adds no implied ORDER BY, so the view has an
        // order only when its text asks for one.
        t.sql = (QStringLiteral("CREATE VIEW ") + JetTranslator::quoteName(view) + QStringLiteral(" AS ")
                 + select(false, nullptr))
                    .toUtf8();
        return t;
    }
    error(QStringLiteral("expected TABLE, INDEX or VIEW"));
}

// Ends in one of three kinds. Statement carries a single ALTER TABLE, Script carries several
// commands, and Rebuild carries the list of changes for what SQLite cannot do in place. For the
// server, statement turns a Rebuild into a Script.
JetTranslation Parser::alterStatement()
{
    expectWord(u"alter");
    expectWord(u"table");
    const QString table = tableName();
    JetTranslation t;
    t.table = table;
    if (acceptWord(u"add")) {
        if (peek().isWord(u"constraint") || peek().isWord(u"primary"))
            error(QStringLiteral("adding a constraint is not supported"));
        // One flag for the whole list: a single column that cannot be added in place sends the
        // other columns through the rebuild as well.
        bool rebuild = false;
        for (;;) {
            acceptWord(u"column");
            ColumnDef c = columnDef();
            JetColumnChange change;
            change.op = JetColumnChange::Add;
            change.column = c.name;
            change.definition = c.definition;
            change.type = c.type;
            // SQLite adds neither a key column nor a required column without a default in place.
            if (c.primaryKey || (c.notNull && !c.hasDefault))
                rebuild = true;
            t.changes.append(change);
            if (!acceptOp(u","))
                break;
            // Allows both "ADD a int, b int" and "ADD a int, ADD b int".
            acceptWord(u"add");
        }
        // The server adds any column in place.
        if (rebuild && !pg_) {
            t.kind = JetTranslation::Kind::Rebuild;
            return t;
        }
        t.kind = JetTranslation::Kind::Script;
        QStringList pgScript; // the server's: the columns and their Jet types, in one round trip
        // SQLite adds one column per ALTER TABLE, so each column gets a command of its own.
        for (const JetColumnChange& c : std::as_const(t.changes)) {
            const QString add = QStringLiteral("ALTER TABLE ") + tableSql(table) + QStringLiteral(" ADD COLUMN ")
                + JetTranslator::quoteName(c.column) + u' ' + c.definition;
            if (pg_)
                pgScript << add << pgJetTypeComment(storedTable(table), c.column, c.type);
            else
                t.script.append(add.toUtf8());
        }
        // The changes now live in the script, so the list is emptied and the work is described
        // once.
        t.changes.clear();
        if (pg_) {
            t.script.append(pgScript.join(QStringLiteral("; ")).toUtf8());
            return t;
        }
        // A single command leaves as a plain statement in sql, and the script is left empty.
        if (t.script.size() == 1) {
            t.kind = JetTranslation::Kind::Statement;
            t.sql = t.script.takeFirst();
        }
        return t;
    }
    if (acceptWord(u"alter")) {
        acceptWord(u"column");
        // The column is stated anew in full, type and attributes, and not as a difference from its
        // present form.
        ColumnDef c = columnDef();
        JetColumnChange change;
        change.op = JetColumnChange::Alter;
        change.column = c.name;
        change.definition = c.definition;
        change.type = c.type;
        t.changes.append(change);
        t.kind = JetTranslation::Kind::Rebuild;
        return t;
    }
    if (acceptWord(u"drop")) {
        if (peek().isWord(u"constraint"))
            error(QStringLiteral("dropping a constraint is not supported"));
        acceptWord(u"column");
        for (;;) {
            JetColumnChange change;
            change.op = JetColumnChange::Drop;
            change.column = nameToken(true, "a column name");
            t.changes.append(change);
            if (!acceptOp(u","))
                break;
            acceptWord(u"column");
        }
        if (pg_) {
            // The server drops columns in place.
            t.kind = JetTranslation::Kind::Script;
            for (const JetColumnChange& c : std::as_const(t.changes))
                t.script.append((QStringLiteral("ALTER TABLE ") + tableSql(table) + QStringLiteral(" DROP COLUMN ")
                                 + JetTranslator::quoteName(storedColumn(table, c.column)))
                                    .toUtf8());
            // Emptied for the same reason as with ADD: the script already holds the commands.
            t.changes.clear();
            return t;
        }
        t.kind = JetTranslation::Kind::Rebuild;
        return t;
    }
    error(QStringLiteral("expected ADD, ALTER or DROP"));
}

JetTranslation Parser::dropStatement()
{
    expectWord(u"drop");
    JetTranslation t;
    if (acceptWord(u"table")) {
        t.sql = (QStringLiteral("DROP TABLE ") + tableSql(tableName())).toUtf8();
    } else if (acceptWord(u"view")) {
        t.sql = (QStringLiteral("DROP VIEW ") + tableSql(tableName())).toUtf8();
    } else if (acceptWord(u"index")) {
        const QString index = nameToken(true, "an index name");
        // "DROP INDEX i ON t" names the table, which is read and dropped, since neither SQLite nor
        // PostgreSQL takes one in this statement.
        if (acceptWord(u"on"))
            tableName();
        t.sql = (QStringLiteral("DROP INDEX ") + JetTranslator::quoteName(index)).toUtf8();
    } else {
        error(QStringLiteral("expected TABLE, INDEX or VIEW"));
    }
    return t;
}

// ---- Expressions ----

QString Parser::exprList()
{
    // At least one expression is required, so "VALUES ()" is an error. Each item passes through
    // val, which turns truth values into -1 or 0 on the server.
    QString sql = val(expr());
    while (acceptOp(u","))
        sql += QStringLiteral(", ") + val(expr());
    return sql;
}

// The loosest level of the expression grammar. Each routine reads its operands from the next
// tighter one: OR and XOR, AND, NOT, comparisons, "&", "+" and "-", Mod, "\", "*" and "/", sign,
// "^", and last the single values. To move an operator to another rank, change which routine reads
// its operands.
Expr Parser::orExpr()
{
    Expr e = andExpr();
    while (peek().isWord(u"or") || peek().isWord(u"xor")) {
        countOperator();
        const bool isXor = next().isWord(u"xor");
        const Expr r = andExpr();
        // XOR compares the two truths. On SQLite both sides are first reduced by "<> 0", so 2 XOR
        // 5 is 1 <> 1 and thus false, while comparing 2 with 5 directly would give true.
        if (pg_)
            e = isXor ? condExpr(QStringLiteral("(%1 <> %2)").arg(cond(e), cond(r)))
                      : condExpr(u'(' + cond(e) + QStringLiteral(" OR ") + cond(r) + u')');
        else
            e = isXor ? plainExpr(QStringLiteral("((%1) <> 0) <> ((%2) <> 0)").arg(e.sql, r.sql))
                      : plainExpr(u'(' + e.sql + QStringLiteral(" OR ") + r.sql + u')');
    }
    return e;
}

Expr Parser::andExpr()
{
    Expr e = notExpr();
    while (acceptWord(u"and")) {
        countOperator();
        const Expr r = notExpr();
        // The parentheses fix the grouping as it was parsed, so the result can be placed inside
        // another expression without regard to the target's precedence.
        e = condExpr(u'(' + cond(e) + QStringLiteral(" AND ") + cond(r) + u')');
    }
    return e;
}

Expr Parser::notExpr()
{
    // A row of NOTs recurses here without passing expr, so it is counted separately.
    const Nesting n(this);
    if (acceptWord(u"not"))
        return condExpr(QStringLiteral("(NOT ") + cond(notExpr()) + u')');
    return compareExpr();
}

// Reads comparisons, LIKE, BETWEEN, IN and IS NULL. Being a loop, it groups a chain from the left:
// "a = b = c" compares the result of a = b with c. Each branch decides anew whether the texts
// compare by key, by collation or as they are.
Expr Parser::compareExpr()
{
    Expr e = concatExpr();
    for (;;) {
        const JetToken& t = peek();
        if (t.kind == JetToken::Op
            && (t.text == u"=" || t.text == u"<>" || t.text == u"!=" || t.text == u"<" || t.text == u">"
                || t.text == u"<=" || t.text == u">=")) {
            QString op = next().text;
            countOperator();
            if (op == u"!=")
                op = QStringLiteral("<>");
            const Expr r = concatExpr();
            // "x = true" is true for any non-zero x, as a Boolean column may hold 1 as well as -1.
            const Expr* lit = e.boolean ? &e : (r.boolean ? &r : nullptr);
            if (lit && (op == u"=" || op == u"<>") && !(e.boolean && r.boolean)) {
                const Expr& other = e.boolean ? r : e;
                // True when the wanted test is "<> 0". "= True" and "<> False" give "<> 0", while
                // "<> True" and "= False" give "= 0". A Null column stays Null in all four.
                const bool wantTrue = (lit->boolean == 1) == (op == u"=");
                e = condExpr(u'(' + val(other) + (wantTrue ? QStringLiteral(" <> 0)") : QStringLiteral(" = 0)")));
            } else if ((op == u"=" || op == u"<>") && ((e.name && r.param >= 0) || (r.name && e.param >= 0))
                       && !source_.contains(QChar(JetTranslator::Marker))) {
                // A column against a parameter: read by truth when the parameter is Boolean.
                const Expr& column = e.name ? e : r;
                const Expr& parameter = e.name ? r : e;
                // The type of a parameter is not known during translation, so both readings are
                // prepared. On SQLite, active = :p gives the plain form ("active" = ?1) and the
                // truth form (("active" <> 0) = (?1 <> 0)), under which a stored 1 equals a bound
                // -1.
                JetBoolComparison c;
                c.param = parameter.param;
                c.plain = textCompare(e, r) ? u'(' + keyOrParam(e) + u' ' + op + u' ' + keyOrParam(r) + u')'
                                            : u'(' + e.sql + u' ' + op + u' ' + r.sql + u')';
                c.truth = QStringLiteral("((%1 <> 0) %2 (%3 <> 0))").arg(column.sql, op, parameter.sql);
                const QChar marker(JetTranslator::Marker);
                // The SQL gets the index of the comparison between two markers. The size is read
                // before the append, so it is the position c is about to take. A source that
                // itself contains the marker character is kept out of this branch, as its text
                // could be mistaken for a marker.
                e = condExpr(marker + QString::number(boolComparisons_.size()) + marker);
                boolComparisons_.append(c);
            } else if (textCompare(e, r)) {
                // Jet's rule on texts: letter case and trailing blanks ignored, GBK order.
                e = condExpr(u'(' + keyOrParam(e) + u' ' + op + u' ' + keyOrParam(r) + u')');
            } else {
                // Text compares in the library's order also where no column gives the collation.
                const bool noColumn = !e.name && !r.name;
                // In SQLite a COLLATE on one operand governs the whole comparison, so one side is
                // enough: the left one, or the right one when the left is a number. 'abc' =
                // jet_left("a", 3) thus becomes 'abc' COLLATE JET = jet_left("a", 3).
                const QString left = noColumn && !e.number ? coll(e) : val(e);
                const QString right = noColumn && e.number ? coll(r) : val(r);
                e = condExpr(u'(' + left + u' ' + op + u' ' + right + u')');
            }
            continue;
        }
        // NOT is consumed only when the next word shows that it belongs to this operator.
        const bool negated = t.isWord(u"not")
            && (peek(1).isWord(u"like") || peek(1).isWord(u"in") || peek(1).isWord(u"between"));
        if (negated)
            ++p_;
        if (peek().isWord(u"like") || peek().isWord(u"between") || peek().isWord(u"in") || peek().isWord(u"is"))
            countOperator();
        const QString notText = negated ? QStringLiteral("NOT ") : QString();
        if (acceptWord(u"like")) {
            const Expr pattern = concatExpr();
            if (pg_) {
                e = condExpr(likeExpr(e, pattern, negated));
                continue;
            }
            static const QString jetWildcards = QStringLiteral("*?#[");
            // SQLite's own LIKE serves a literal that has no Jet wildcard, such as 'ab%'. 'ab*'
            // goes to jet_like, and so does a pattern from a column or a parameter, whose content
            // is unknown here.
            bool nativeLike = pattern.text;
            if (nativeLike) {
                for (QChar c : pattern.textValue)
                    if (jetWildcards.contains(c))
                        nativeLike = false;
            }
            if (nativeLike)
                e = condExpr(u'(' + e.sql + u' ' + notText + QStringLiteral("LIKE ") + pattern.sql + u')');
            else
                e = condExpr(u'(' + notText + QStringLiteral("jet_like(") + e.sql + QStringLiteral(", ") + pattern.sql
                             + QStringLiteral("))"));
            continue;
        }
        if (acceptWord(u"between")) {
            // Both bounds are read below the level of AND, so the AND between them is left for
            // expectWord and is not taken as a logical operator.
            const Expr lo = concatExpr();
            expectWord(u"and");
            const Expr hi = concatExpr();
            // One text bound is enough to compare all three values by key, since mixing keys with
            // plain values would break the order.
            if (textCompare(e, lo) || textCompare(e, hi)) {
                e = condExpr(u'(' + keyOrParam(e) + u' ' + notText + QStringLiteral("BETWEEN ") + keyOrParam(lo)
                             + QStringLiteral(" AND ") + keyOrParam(hi) + u')');
                continue;
            }
            e = condExpr(u'(' + coll(e) + u' ' + notText + QStringLiteral("BETWEEN ") + val(lo)
                         + QStringLiteral(" AND ") + val(hi) + u')');
            continue;
        }
        if (acceptWord(u"in")) {
            expectOp(u"(");
            QString list;
            // The alias "zel_in"(v) gives the subquery's column a known name, whatever expression
            // it comes from, so that the outer SELECT can apply zel.jet_key to it.
            if (pg_ && peek().isWord(u"select") && mayBeText(e)) {
                // The subquery's one column by its key.
                list = QStringLiteral("SELECT zel.jet_key(\"zel_in\".v) FROM (") + select(false, nullptr)
                    + QStringLiteral(") AS \"zel_in\"(v)");
                expectOp(u")");
                e = condExpr(u'(' + key(e) + u' ' + notText + QStringLiteral("IN (") + list + QStringLiteral("))"));
                continue;
            }
            if (pg_ && !peek().isWord(u"select")) {
                // The items are collected before SQL is written, because one text among them can
                // switch the whole list to keys. For a column of unknown type, "x IN (1, 'a')"
                // compares x, 1 and 'a' by key, while "x IN (1, 2)" leaves them as they are.
                QList<Expr> items;
                bool text = isText(e);
                do {
                    items.append(expr());
                    text = text || (isText(items.last()) && mayBeText(e));
                } while (acceptOp(u","));
                expectOp(u")");
                QStringList parts;
                for (const Expr& i : std::as_const(items))
                    parts.append(text ? keyOrParam(i) : val(i));
                e = condExpr(u'(' + (text ? keyOrParam(e) : val(e)) + u' ' + notText + QStringLiteral("IN (")
                             + parts.join(QStringLiteral(", ")) + QStringLiteral("))"));
                continue;
            }
            if (peek().isWord(u"select"))
                list = select(false, nullptr);
            else
                list = exprList();
            expectOp(u")");
            e = condExpr(u'(' + coll(e) + u' ' + notText + QStringLiteral("IN (") + list + QStringLiteral("))"));
            continue;
        }
        if (negated)
            error(QStringLiteral("expected LIKE, IN or BETWEEN"));
        if (acceptWord(u"is")) {
            const bool isNot = acceptWord(u"not");
            expectWord(u"null");
            e = condExpr(u'(' + e.sql + (isNot ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)")));
            continue;
        }
        return e;
    }
}

Expr Parser::concatExpr()
{
    Expr e = addExpr();
    // The comma expression counts the operator once "&" has been consumed and then yields true, so
    // the loop goes on.
    while (acceptOp(u"&") && (countOperator(), true)) {
        if (pg_) {
            e = plainExpr(QStringLiteral("zel.concat(%1, %2)").arg(textArg(e), textArg(addExpr())));
            // Marks the result as a text, so in "a & b & c" the first pair is not converted again.
            e.textual = true;
        } else {
            e = call(QStringLiteral("jet_concat"), e, addExpr());
        }
    }
    return e;
}

Expr Parser::addExpr()
{
    Expr e = modExpr();
    for (;;) {
        if (peek().isOp(u"+") || peek().isOp(u"-"))
            countOperator();
        if (acceptOp(u"+")) {
            const Expr r = modExpr();
            // With two numeric literals the meaning is certain. Otherwise "+" may join texts,
            // which the function settles when it runs. The sum is no literal itself, so on SQLite
            // "1 + 2 + 3" becomes jet_add((1 + 2), 3).
            if (e.number && r.number)
                e = plainExpr(u'(' + e.sql + QStringLiteral(" + ") + r.sql + u')');
            else if (pg_ && (e.textual || r.textual)) { // a text: the texts concatenate
                // "||" gives Null when one side is Null, as Jet's "+" does, which sets it apart
                // from "&".
                e = plainExpr(QStringLiteral("(%1 || %2)").arg(textArg(e), textArg(r)));
                e.textual = true;
            } else
                e = op("add", e, r);
        } else if (acceptOp(u"-")) {
            const Expr r = modExpr();
            // Subtraction has no meaning for texts, so the database's own operator serves.
            e = plainExpr(u'(' + val(e) + QStringLiteral(" - ") + val(r) + u')');
        } else {
            return e;
        }
    }
}

Expr Parser::modExpr()
{
    // Mod binds more loosely than "\", "*" and "/": "10 Mod 3 * 2" becomes jet_mod(10, (3 * 2)),
    // which is 4.
    Expr e = idivExpr();
    while (acceptWord(u"mod") && (countOperator(), true))
        e = op("mod", e, idivExpr());
    return e;
}

Expr Parser::idivExpr()
{
    Expr e = mulExpr();
    while (acceptOp(u"\\") && (countOperator(), true))
        e = op("idiv", e, mulExpr());
    return e;
}

Expr Parser::mulExpr()
{
    Expr e = unaryExpr();
    for (;;) {
        if (peek().isOp(u"*") || peek().isOp(u"/"))
            countOperator();
        if (acceptOp(u"*"))
            e = plainExpr(u'(' + val(e) + QStringLiteral(" * ") + val(unaryExpr()) + u')');
        else if (acceptOp(u"/"))
            e = op("div", e, unaryExpr());
        else
            return e;
    }
}

Expr Parser::unaryExpr()
{
    // Signs in a row recurse here without passing expr.
    const Nesting n(this);
    if (acceptOp(u"-")) {
        const Expr r = unaryExpr();
        Expr e = plainExpr(QStringLiteral("(- ") + val(r) + u')');
        // A signed literal remains a literal, so "-5 + 3" is still written as a plain addition.
        e.number = r.number;
        return e;
    }
    if (acceptOp(u"+"))
        return unaryExpr();
    return powExpr();
}

Expr Parser::powExpr()
{
    // "^" binds tighter than a sign in front, so "-2 ^ 2" is -(2 ^ 2), or -4. A chain groups from
    // the left: "2 ^ 3 ^ 2" is pow(pow(2, 3), 2), or 64. A minus right after "^" is read here,
    // because primary takes no sign.
    Expr e = primary();
    while (acceptOp(u"^")) {
        countOperator();
        Expr r;
        if (acceptOp(u"-"))
            r = plainExpr(QStringLiteral("(- ") + val(primary()) + u')');
        else
            r = primary();
        e = plainExpr(QStringLiteral("pow(") + val(e) + QStringLiteral(", ") + val(r) + u')');
    }
    return e;
}

Expr Parser::primary()
{
    const JetToken t = peek();
    switch (t.kind) {
    case JetToken::Number: {
        ++p_;
        Expr e = plainExpr(t.text);
        e.number = true;
        return e;
    }
    case JetToken::SQuote:
    case JetToken::DQuote:
    case JetToken::Date: {
        ++p_;
        // The server gets a typed timestamp. It is flagged as a text literal but not as textual,
        // so "&" converts it through zel.cstr first.
        if (pg_ && t.kind == JetToken::Date) {
            // A bare time is that time on day 0 of Jet's dates.
            const QString stamp = t.text.contains(u'-') ? t.text : QStringLiteral("1899-12-30 ") + t.text;
            Expr e = plainExpr(QStringLiteral("TIMESTAMP ") + JetTranslator::quoteText(stamp));
            e.text = true;
            e.textValue = t.text;
            return e;
        }
        Expr e = plainExpr(JetTranslator::quoteText(t.text));
        e.text = true;
        e.textual = t.kind != JetToken::Date;
        e.textValue = t.text;
        return e;
    }
    case JetToken::Param: {
        ++p_;
        Expr e;
        e.param = param(t.text);
        // Numbered placeholders let a parameter stand in several places and be bound once. The
        // index counts from 0 and the placeholder from 1.
        e.sql = (pg_ ? QStringLiteral("$%1") : QStringLiteral("?%1")).arg(e.param + 1);
        return e;
    }
    case JetToken::Bracket:
        ++p_;
        return nameExpr(t.text);
    case JetToken::Op:
        if (t.text == u"(") {
            ++p_;
            if (peek().isWord(u"select")) {
                Expr e = plainExpr(u'(' + select(false, nullptr) + u')');
                expectOp(u")");
                return e;
            }
            Expr e = expr();
            // The comma tells a row value from an expression in parentheses. Its parts are joined
            // as they are, and the result carries no flags.
            if (peek().isOp(u",")) { // a row value, as in "(a, b) IN (...)"
                QString sql = e.sql;
                while (acceptOp(u","))
                    sql += QStringLiteral(", ") + expr().sql;
                expectOp(u")");
                return plainExpr(u'(' + sql + u')');
            }
            expectOp(u")");
            // Parentheses keep the flags, so "(:p)" is still a parameter and "(5)" a number. Only
            // name is cleared, so on SQLite "(x)" is no longer taken for a bare column and gets an
            // explicit collation where one is added.
            Expr r = e;
            r.sql = u'(' + e.sql + u')';
            r.name = false;
            return r;
        }
        error(QStringLiteral("expected a value"));
    case JetToken::Word: {
        const QString lower = t.text.toLower();
        if (lower == u"null") {
            ++p_;
            return plainExpr(QStringLiteral("NULL"));
        }
        if (lower == u"true" || lower == u"false") {
            ++p_;
            // True and False are written as -1 and 0 and remember which literal they were, so that
            // compareExpr can turn "x = True" into a test for non-zero.
            Expr e = plainExpr(lower == u"true" ? QStringLiteral("-1") : QStringLiteral("0"));
            e.number = true;
            e.boolean = lower == u"true" ? 1 : -1;
            return e;
        }
        if (lower == u"not") {
            ++p_;
            // Reached when NOT follows an operator, as in "a = NOT b", where notExpr was not the
            // entry point. What follows is read as a whole condition.
            return condExpr(QStringLiteral("(NOT ") + cond(notExpr()) + u')');
        }
        if (lower == u"exists") {
            ++p_;
            expectOp(u"(");
            Expr e = condExpr(QStringLiteral("EXISTS (") + select(false, nullptr) + u')');
            expectOp(u")");
            return e;
        }
        // A word with "(" behind it is a function call. Reserved words are refused unless the
        // function map has them, so "IN (" is not mistaken for a function while "Left(" works.
        if (peek(1).isOp(u"(")) {
            if (isReserved(t) && !functionMap().contains(lower)) // Left and Right are functions too
                error(QStringLiteral("expected a value"));
            ++p_;
            return functionCall(t.text);
        }
        // Jet allows Now without parentheses. With a dot behind it, the word is a table name
        // instead.
        if (lower == u"now" && !peek(1).isOp(u".")) {
            ++p_;
            return plainExpr(pg_ ? QStringLiteral("zel.now()") : QStringLiteral("jet_now()"));
        }
        if (isReserved(t))
            error(QStringLiteral("expected a value"));
        ++p_;
        return nameExpr(t.text);
    }
    case JetToken::End:
        error(QStringLiteral("expected a value"));
    }
    error(QStringLiteral("expected a value"));
}

// Reads the rest of a qualified name, where Jet's "!" separates like a dot, and quotes each part:
// "t!a" becomes "t"."a". On the server the column is looked up in the catalog, which gives its
// stored spelling and tells whether it is a text.
Expr Parser::nameExpr(const QString& first)
{
    QStringList parts{first};
    Expr e;
    e.name = true;
    while (peek().isOp(u".") || peek().isOp(u"!")) {
        ++p_;
        if (acceptOp(u"*")) {
            e.star = true;
            e.name = false;
            break;
        }
        if (!isNameToken(peek(), true))
            error(QStringLiteral("expected a column name"));
        parts.append(next().text);
    }
    if (pg_ && !e.star) {
        e.untyped = true;
        QString& column = parts.last();
        // The file's rowid is the column zel_rowid on the server. selectCore names it "rowid"
        // again in the result when the query gives no alias.
        if (column.compare(u"rowid", Qt::CaseInsensitive) == 0) {
            column = QStringLiteral("zel_rowid");
            e.untyped = false;
            e.rowid = true;
        } else if (catalog_) {
            // The column in the tables the statement reads, innermost first.
            const QString qualifier = parts.size() > 1 ? parts[parts.size() - 2].toLower() : QString();
            bool found = false;
            // Inner scopes come before outer ones, so a column of a subquery's own table hides one
            // of the same name outside, as SQL resolves names. Within a scope the first table that
            // has the column wins. A column found nowhere stays as written and untyped.
            for (qsizetype i = scopes_.size() - 1; i >= 0 && !found; --i) {
                for (const auto& [alias, table] : std::as_const(scopes_[i])) {
                    if (!qualifier.isEmpty() && alias != qualifier)
                        continue;
                    bool text = false;
                    const QString stored = catalog_->columnName(table, column, &text);
                    if (stored.isEmpty())
                        continue;
                    column = stored;
                    e.textual = text;
                    e.untyped = false;
                    found = true;
                    break;
                }
            }
        }
        if (parts.size() > 1 && catalog_) {
            QString& qualifier = parts[parts.size() - 2];
            // A qualifier that is a table name takes the catalog's spelling. One the catalog does
            // not know, such as an alias, stays as written.
            const QString stored = catalog_->tableName(qualifier);
            if (!stored.isEmpty())
                qualifier = stored;
        }
    }
    QStringList quoted;
    for (const QString& part : std::as_const(parts))
        quoted.append(JetTranslator::quoteName(part));
    e.sql = quoted.join(u'.') + (e.star ? QStringLiteral(".*") : QString());
    return e;
}

// Reads ahead to the FROM clause of the SELECT at p_ and notes the tables it reads with their
// aliases, so that names of the select list already find their columns.
void Parser::pushScope()
{
    if (!catalog_)
        return;
    QList<QPair<QString, QString>> scope;
    int depth = 0;
    // Works on its own index, so p_ stays at the start and the real parse reads the same tokens
    // again.
    int i = p_;
    auto at = [&](int k) -> const JetToken& { return tokens_[qMin(k, int(tokens_.size()) - 1)]; };
    // The FROM of this SELECT (at its own depth).
    for (; at(i).kind != JetToken::End; ++i) {
        const JetToken& t = at(i);
        if (t.isOp(u"("))
            ++depth;
        else if (t.isOp(u")") && --depth < 0)
            break;
        else if (depth == 0 && (t.isWord(u"from") || t.isWord(u"union")))
            break;
    }
    if (depth < 0 || !at(i).isWord(u"from")) {
        scopes_.append(scope);
        return;
    }
    // Tells a table name from other names: it is set at the start and after a comma, JOIN or "(",
    // and cleared once a table or subquery has been read. Columns in ON conditions are therefore
    // not recorded as tables.
    bool expectTable = true;
    for (++i; at(i).kind != JetToken::End; ++i) {
        const JetToken& t = at(i);
        if (t.isOp(u"(")) {
            if (at(i + 1).isWord(u"select")) { // a subquery: its own scope later
                // Skips to the parenthesis that closes the subquery; the continue below then steps
                // past it. The depth of the outer loop is not touched, as the pair has been passed
                // as a whole.
                int d = 0;
                for (; at(i).kind != JetToken::End; ++i) {
                    if (at(i).isOp(u"("))
                        ++d;
                    else if (at(i).isOp(u")") && --d == 0)
                        break;
                }
                expectTable = false;
                continue;
            }
            ++depth;
            expectTable = true;
        } else if (t.isOp(u")")) {
            // A closing parenthesis without an opening one belongs to the query around this
            // SELECT, so its FROM list ends here.
            if (--depth < 0)
                break;
        } else if (t.isOp(u",") || t.isWord(u"join")) {
            expectTable = true;
        } else if (depth == 0
                   && (t.isWord(u"where") || t.isWord(u"group") || t.isWord(u"order") || t.isWord(u"having")
                       || t.isWord(u"union") || t.isOp(u";"))) {
            break;
        } else if (expectTable && isNameToken(t, true)) {
            QString table = t.text;
            while (at(i + 1).isOp(u".") && isNameToken(at(i + 2), true)) {
                i += 2;
                table = at(i).text;
            }
            QString alias = table;
            if (at(i + 1).isWord(u"as") && isNameToken(at(i + 2), true))
                alias = at(i += 2).text;
            else if (isNameToken(at(i + 1), false))
                alias = at(++i).text;
            const QString stored = storedTable(table);
            scope.append({alias.toLower(), stored});
            // With "FROM Orders AS o", both o and orders lead to the stored table, so nameExpr can
            // match a column qualified by one or the other.
            if (alias != table)
                scope.append({table.toLower(), stored});
            expectTable = false;
        }
    }
    scopes_.append(scope);
}

// Reads the arguments and then chooses the form of the call. On the server ordinary calls go to
// pgFunction, while those with "*" or DISTINCT, such as Count(*), continue to the shared code at
// the end.
Expr Parser::functionCall(const QString& name)
{
    expectOp(u"(");
    QString lower = name.toLower();
    if (lower.endsWith(u'$')) // Left$, Mid$, ...
        lower.chop(1);
    QList<Expr> args;
    bool distinct = false;
    bool star = false;
    if (!peek().isOp(u")")) {
        if (acceptOp(u"*")) {
            star = true;
        } else {
            distinct = acceptWord(u"distinct");
            for (;;) {
                args.append(expr());
                if (!acceptOp(u","))
                    break;
            }
        }
    }
    expectOp(u")");
    static const QSet<QString> aggregateNames = {QStringLiteral("count"),  QStringLiteral("sum"),
                                                 QStringLiteral("avg"),    QStringLiteral("min"),
                                                 QStringLiteral("max"),    QStringLiteral("first"),
                                                 QStringLiteral("last"),   QStringLiteral("stdev"),
                                                 QStringLiteral("stdevp"), QStringLiteral("var"),
                                                 QStringLiteral("varp")};
    // Has to come before the branch for the server, because selectCore needs the count there.
    if (aggregateNames.contains(lower))
        ++aggregates_;
    if (pg_ && !star && !distinct)
        return pgFunction(lower, args);
    auto joined = [&]() {
        QStringList parts;
        for (const Expr& a : args)
            parts.append(val(a));
        return parts.join(QStringLiteral(", "));
    };
    if (lower == u"iif") {
        if (args.size() != 3)
            error(QStringLiteral("IIf takes three arguments"));
        return plainExpr(
            QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(args[0].sql, args[1].sql, args[2].sql));
    }
    // SQLite gives 1 for IS NULL; the minus turns it into Jet's True, -1.
    if (lower == u"isnull" && args.size() == 1)
        return plainExpr(QStringLiteral("(-(%1 IS NULL))").arg(args[0].sql));
    if (lower == u"isnull" && args.size() == 2) // SQL Server's IsNull(x, y)
        return plainExpr(QStringLiteral("jet_nz(%1)").arg(joined()));
    const auto it = functionMap().constFind(lower);
    if (it != functionMap().constEnd()) {
        // "*" and DISTINCT make sense for aggregates but not for a scalar function such as Len.
        if (star || distinct)
            error(QStringLiteral("invalid argument"));
        return plainExpr(*it + u'(' + joined() + u')');
    }
    // Aggregates and SQLite's own functions keep their names.
    QString sql = name + u'(';
    if (star)
        sql += u'*';
    else {
        if (distinct)
            sql += QStringLiteral("DISTINCT ");
        sql += joined();
    }
    return plainExpr(sql + u')');
}

// ---- PostgreSQL ----

// A Jet LIKE pattern as PostgreSQL writes it: an ILIKE pattern when it has only runs and single
// characters, else an anchored regular expression for ~* ("#" a digit, "[...]" a set). False
// for a pattern that is no pattern ("[" without "]"): zel.like reports that when it runs.
bool pgLikePattern(const QString& jet, QString* out, bool* regex)
{
    // "#" and "[...]" have no counterpart in LIKE, so one of them in the pattern calls for a
    // regular expression. "a*b?" stays simple and becomes a%b_.
    bool simple = true;
    for (QChar c : jet)
        if (c == u'#' || c == u'[')
            simple = false;
    *regex = !simple;
    out->clear();
    if (simple) {
        for (QChar c : jet) {
            if (c == u'*' || c == u'%')
                *out += u'%';
            else if (c == u'?' || c == u'_')
                *out += u'_';
            else if (c == u'\\')
                *out += QStringLiteral("\\\\");
            else
                *out += c;
        }
        return true;
    }
    // Characters with a meaning in a regular expression get a backslash. "A#[!x]*" becomes
    // ^A[0-9][^x].*$, anchored at both ends because LIKE matches the whole text.
    static const QString special = QStringLiteral("\\.+()|{}^$]");
    // Inside a set, just these need a backslash. The hyphen is left alone so that ranges like
    // [a-z] keep working.
    static const QString setSpecial = QStringLiteral("\\][^");
    *out = u'^';
    for (qsizetype i = 0; i < jet.size(); ++i) {
        const QChar c = jet.at(i);
        if (c == u'*' || c == u'%') {
            *out += QStringLiteral(".*");
        } else if (c == u'?' || c == u'_') {
            *out += u'.';
        } else if (c == u'#') {
            *out += QStringLiteral("[0-9]");
        } else if (c == u'[') {
            const qsizetype close = jet.indexOf(u']', i + 1);
            if (close < 0)
                return false;
            QString body = jet.mid(i + 1, close - i - 1);
            i = close;
            // An empty set "[]" adds nothing to the expression.
            if (body.isEmpty())
                continue;
            QString set = QStringLiteral("[");
            // Jet negates a set with "!" in first place, a regular expression with "^". A later
            // "!" is an ordinary character of the set.
            if (body.startsWith(u'!')) {
                set += u'^';
                body.remove(0, 1);
            }
            for (QChar b : std::as_const(body)) {
                if (setSpecial.contains(b))
                    set += u'\\';
                set += b;
            }
            *out += set + u']';
        } else {
            if (special.contains(c))
                *out += u'\\';
            *out += c;
        }
    }
    *out += u'$';
    return true;
}

// The server changes columns in place: the changes become ALTER TABLE statements, a column's new
// type with its Jet type, all sent in one round trip.
void Parser::pgColumnChanges(JetTranslation& t)
{
    const QString table = QStringLiteral("ALTER TABLE ") + JetTranslator::quoteName(t.table);
    QStringList script;
    for (const JetColumnChange& c : std::as_const(t.changes)) {
        const QString column = JetTranslator::quoteName(c.column);
        switch (c.op) {
        case JetColumnChange::Add:
            script << table + QStringLiteral(" ADD COLUMN ") + column + u' ' + c.definition
                   << pgJetTypeComment(t.table, c.column, c.type);
            break;
        case JetColumnChange::Alter: {
            // ALTER COLUMN takes the bare type and sets NOT NULL by a command of its own, so the
            // type is computed again and the requirement is read from the definition. USING casts
            // the stored values, which PostgreSQL demands where it has no implicit conversion, as
            // from text to integer.
            const QString type = pgColumnType(c.type);
            script << table + QStringLiteral(" ALTER COLUMN %1 TYPE %2 USING %1::%2").arg(column, type)
                   << table + QStringLiteral(" ALTER COLUMN ") + column
                    + (c.definition.contains(QLatin1String("NOT NULL")) ? QStringLiteral(" SET NOT NULL")
                                                                        : QStringLiteral(" DROP NOT NULL"))
                   << pgJetTypeComment(t.table, c.column, c.type);
            break;
        }
        case JetColumnChange::Drop:
            script << table + QStringLiteral(" DROP COLUMN ") + column;
            break;
        }
    }
    t.changes.clear();
    t.kind = JetTranslation::Kind::Script;
    t.script.append(script.join(QStringLiteral("; ")).toUtf8());
}

QString Parser::likeExpr(const Expr& subject, const Expr& pattern, bool negated)
{
    const QString s = textArg(subject);
    QString converted;
    bool regex = false;
    // Only a text literal can be converted now. A pattern from a column or a parameter goes to
    // zel.like, which reads it when the query runs.
    if (pattern.textual && pattern.text && pgLikePattern(pattern.textValue, &converted, &regex)) {
        // A pattern without letters that have a case (digits, Chinese) matches the same either
        // way, and LIKE spares the server lowering every value first: several times faster.
        const bool caseless = !converted.contains(u'_')
            && std::none_of(converted.begin(), converted.end(), [](QChar c) { return c.toLower() != c.toUpper(); });
        // '2018*' becomes LIKE '2018%', 'abc*' becomes ILIKE 'abc%', and 'a#' becomes ~*
        // '^a[0-9]$'.
        const QString op = regex ? (negated ? QStringLiteral(" !~* ") : QStringLiteral(" ~* "))
            : caseless           ? (negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
                                 : (negated ? QStringLiteral(" NOT ILIKE ") : QStringLiteral(" ILIKE "));
        return u'(' + s + op + JetTranslator::quoteText(converted) + u')';
    }
    return QStringLiteral("(%1zel.like(%2, %3))")
        .arg(negated ? QStringLiteral("NOT ") : QString(), s, textArg(pattern));
}

// A Jet function on the server: IIf as CASE, IsNull as IS NULL, the Jet functions in the schema
// "zel" with their text arguments as texts; aggregates and other functions keep their names.
Expr Parser::pgFunction(const QString& lower, const QList<Expr>& args)
{
    // Writes the arguments in order, those at the given positions as texts and the others as plain
    // values.
    auto list = [&](const QList<int>& textPositions) {
        QStringList parts;
        for (int i = 0; i < args.size(); ++i)
            parts.append(textPositions.contains(i) ? textArg(args[i]) : val(args[i]));
        return parts.join(QStringLiteral(", "));
    };
    if (lower == u"iif") {
        if (args.size() != 3)
            error(QStringLiteral("IIf takes three arguments"));
        // The first argument becomes a condition, since PostgreSQL's WHEN takes no number. The
        // other two become values, so that a comparison in one branch and a number in the other
        // have the same type.
        return plainExpr(
            QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(cond(args[0]), val(args[1]), val(args[2])));
    }
    // Returned as a condition, so WHERE can use it directly and val turns it into -1 or 0 where a
    // number is needed.
    if (lower == u"isnull" && args.size() == 1)
        return condExpr(QStringLiteral("(%1 IS NULL)").arg(val(args[0])));
    if (lower == u"isnull" && args.size() == 2)
        return plainExpr(QStringLiteral("zel.nz(%1)").arg(list({})));
    // For an argument not known to be a text, the server's own min or max is called further down.
    if ((lower == u"min" || lower == u"max") && args.size() == 1 && isText(args[0])) {
        // The least or greatest text in the library's order.
        Expr e = plainExpr(QStringLiteral("zel.jet_%1(%2)").arg(lower, val(args[0])));
        e.textual = true;
        return e;
    }
    const auto it = functionMap().constFind(lower);
    // The name goes out in lower case, unlike on SQLite, where it is kept as written.
    if (it == functionMap().constEnd())
        return plainExpr(lower + u'(' + list({}) + u')');
    const QString fn = QStringLiteral("zel.") + it->mid(4); // jet_left -> zel.left
    static const QHash<QString, QList<int>> textPositions = {
        {QStringLiteral("zel.left"), {0}},    {QStringLiteral("zel.right"), {0}},
        {QStringLiteral("zel.mid"), {0}},     {QStringLiteral("zel.len"), {0}},
        {QStringLiteral("zel.trim"), {0}},    {QStringLiteral("zel.ltrim"), {0}},
        {QStringLiteral("zel.rtrim"), {0}},   {QStringLiteral("zel.ucase"), {0}},
        {QStringLiteral("zel.lcase"), {0}},   {QStringLiteral("zel.replace"), {0, 1, 2}},
        {QStringLiteral("zel.val"), {0}},     {QStringLiteral("zel.datediff"), {0}},
        {QStringLiteral("zel.dateadd"), {0}}, {QStringLiteral("zel.datepart"), {0}},
    };
    // A function that is not listed gives an empty list, so its arguments pass as plain values.
    QList<int> texts = textPositions.value(fn);
    // InStr has an optional start in front: in InStr(2, a, b) the texts are arguments 1 and 2, in
    // InStr(a, b) they are 0 and 1.
    if (fn == u"zel.instr")
        texts = args.size() == 3 ? QList<int>{1, 2} : QList<int>{0, 1};
    static const QSet<QString> textResults = {
        QStringLiteral("zel.left"),   QStringLiteral("zel.right"),   QStringLiteral("zel.mid"),
        QStringLiteral("zel.trim"),   QStringLiteral("zel.ltrim"),   QStringLiteral("zel.rtrim"),
        QStringLiteral("zel.ucase"),  QStringLiteral("zel.lcase"),   QStringLiteral("zel.space"),
        QStringLiteral("zel.string"), QStringLiteral("zel.replace"), QStringLiteral("zel.cstr"),
        QStringLiteral("zel.str"),    QStringLiteral("zel.dtoc"),
    };
    Expr e = plainExpr(fn + u'(' + list(texts) + u')');
    // Lets the caller compare the result by its key and join it with "&" without converting it
    // again. A new function that returns a text belongs in the set above.
    e.textual = textResults.contains(fn);
    return e;
}

} // namespace

// Fills the template for the given parameter types. The list is indexed like params; a parameter
// beyond its end counts as not Boolean, so an empty list gives the plain form throughout.
QByteArray JetTranslation::sqlWithBoolParams(const QList<bool>& boolParams) const
{
    if (boolComparisons.isEmpty())
        return sql;
    QString out;
    out.reserve(boolTemplate.size() + 32);
    const QChar marker(JetTranslator::Marker);
    int i = 0;
    while (i < boolTemplate.size()) {
        const int start = boolTemplate.indexOf(marker, i);
        if (start < 0) {
            out += QStringView(boolTemplate).mid(i);
            break;
        }
        // compareExpr writes markers in pairs with the index between them, so the second one is
        // there when the first is found. The text before the pair is copied, the chosen form takes
        // its place, and the scan goes on behind it.
        const int end = boolTemplate.indexOf(marker, start + 1);
        out += QStringView(boolTemplate).mid(i, start - i);
        const int k = QStringView(boolTemplate).mid(start + 1, end - start - 1).toInt();
        const JetBoolComparison& c = boolComparisons[k];
        const bool isBool = c.param < boolParams.size() && boolParams[c.param];
        out += isBool ? c.truth : c.plain;
        i = end + 1;
    }
    return out.toUtf8();
}

QString JetTranslator::quoteName(const QString& name)
{
    // Quoting lets reserved words, blanks and Chinese characters stand as names. It also makes
    // PostgreSQL match letter case exactly, which is why the parser asks the catalog for the
    // stored spelling first.
    QString n = name;
    n.replace(u'"', QLatin1String("\"\""));
    return u'"' + n + u'"';
}

QString JetTranslator::quoteText(const QString& text)
{
    // Doubles each single quote, so that a text such as O'Neil stays one literal.
    QString t = text;
    t.replace(u'\'', QLatin1String("''"));
    return u'\'' + t + u'\'';
}

JetTranslation JetTranslator::translate(const QString& jetSql, SqlTarget target, const JetCatalog* catalog)
{
    // The parser is built inside the try because tokenizing in its constructor can already throw.
    // The error is passed on with the full statement added on a new line, so the message shows
    // what was being translated.
    try {
        Parser parser(jetSql, target, catalog);
        return parser.statement();
    } catch (const DbError& e) {
        throw DbError(e.message() + QStringLiteral("\n") + jetSql);
    }
}

} // namespace zel::db
