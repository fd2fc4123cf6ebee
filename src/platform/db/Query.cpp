/*
 * Turns Jet SQL text and its named parameters into the command a dataset runs, and decides from
 * the text alone whether the records can be edited. command() asks analyze(), which either
 * rewrites the statement to fetch the rowid of its one table or gives the reason it stays
 * read-only. Parameters are kept as they were set and converted when a command is built, so a
 * later setParam() does not reach a command built before it.
 */
#include "platform/db/Query.h"

#include "platform/db/FieldValues.h"
#include "platform/db/JetTokenizer.h"

namespace zel::db {

namespace {

// Reduces a name to the form it is stored under: " :Id " becomes "Id". Only one colon is removed,
// and case is left for the callers to ignore.
QString paramName(const QString& name)
{
    QString n = name.trimmed();
    if (n.startsWith(u':'))
        n.remove(0, 1);
    return n;
}

bool isOneOf(const JetToken& t, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* w : words)
        if (t.isWord(QStringView(w)))
            return true;
    return false;
}

} // namespace

Query::Query(Connection* connection, QObject* parent) : DataSet(connection, parent) {}

void Query::setSql(const QString& sql)
{
    if (sql == sql_)
        return;
    // The open records belong to the old text, so they are closed before it changes. The
    // parameters stay.
    close();
    sql_ = sql;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    const QString n = paramName(name);
    for (auto& p : params_) {
        // Names match whatever their case, so ":ID" replaces the value set as "Id", and the entry
        // keeps its first spelling.
        if (p.first.compare(n, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    params_.append({n, value});
}

QVariant Query::param(const QString& name) const
{
    const QString n = paramName(name);
    for (const auto& p : params_)
        if (p.first.compare(n, Qt::CaseInsensitive) == 0)
            return p.second;
    // A name that was never set gives an invalid QVariant, not an error.
    return {};
}

Params Query::boundParams() const
{
    Params out;
    for (const auto& [name, value] : params_) {
        QVariant v = value;
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            // Jet's True is -1, so binding 1 would not match a stored Boolean.
            v = QVariant(qint64(value.toBool() ? -1 : 0));
            break;
        case QMetaType::QDate:
            v = toStored(FieldType::Date, value, name);
            break;
        case QMetaType::QDateTime:
            v = toStored(FieldType::DateTime, value, name);
            break;
        case QMetaType::QTime:
            v = toStored(FieldType::Time, value, name);
            break;
        default:
            break;
        }
        out.append({name, v});
    }
    return out;
}

namespace {

// What analyze() finds, read from the statement's text.
Query::Shape analyzeText(const QString& sql)
{
    using Shape = Query::Shape;
    Shape shape;
    QList<JetToken> t;
    try {
        t = JetTokenizer::tokenize(sql);
    } catch (const DbError&) {
        shape.readOnlyReason = QStringLiteral("语句无法解析");
        return shape;
    }
    auto readOnly = [&](const QString& why) {
        shape.readOnlyReason = why;
        return shape;
    };
    if (t.isEmpty() || !t[0].isWord(u"select"))
        return readOnly(QStringLiteral("不是 SELECT 查询"));

    qsizetype i = 1;
    if (i < t.size() && t[i].isWord(u"top")) {
        // TOP and its count are two tokens and PERCENT a third: after "top 10 percent a" the scan
        // goes on at "a".
        i += 2;
        if (i < t.size() && t[i].isWord(u"percent"))
            ++i;
    }
    if (i < t.size() && isOneOf(t[i], {u"distinct", u"distinctrow"}))
        return readOnly(QStringLiteral("查询使用了 DISTINCT"));

    // Looks for the statement's own FROM: one inside parentheses belongs to a subquery in the
    // column list. An aggregate counts at any depth, but only with a parenthesis after it, so a
    // column named Count does no harm.
    int depth = 0;
    qsizetype from = -1;
    for (; i < t.size() && t[i].kind != JetToken::End; ++i) {
        const JetToken& k = t[i];
        if (k.isOp(u"("))
            ++depth;
        else if (k.isOp(u")"))
            --depth;
        else if (k.kind == JetToken::Word && i + 1 < t.size() && t[i + 1].isOp(u"(")
                 && isOneOf(k,
                            {u"count", u"sum", u"avg", u"min", u"max", u"first", u"last", u"stdev", u"stdevp", u"var",
                             u"varp"}))
            return readOnly(QStringLiteral("查询使用了统计函数"));
        else if (depth == 0 && k.isWord(u"into"))
            return readOnly(QStringLiteral("查询生成新表"));
        else if (depth == 0 && k.isWord(u"from")) {
            from = i;
            break;
        }
    }
    if (from < 0)
        return readOnly(QStringLiteral("查询没有 FROM"));

    // One table, an optional alias, then nothing but WHERE and ORDER BY.
    qsizetype j = from + 1;
    if (j >= t.size()
        || (t[j].kind != JetToken::Word && t[j].kind != JetToken::Bracket && t[j].kind != JetToken::DQuote))
        return readOnly(QStringLiteral("查询不是从单个表读取"));
    const QString table = t[j].text;
    ++j;
    QString alias;
    if (j < t.size() && t[j].isWord(u"as"))
        ++j;
    // A bare word is an alias unless it begins a clause or a join; a quoted name is taken as an
    // alias whatever it says.
    if (j < t.size()
        && (t[j].kind == JetToken::Bracket || t[j].kind == JetToken::DQuote
            || (t[j].kind == JetToken::Word
                && !isOneOf(t[j],
                            {u"where", u"order", u"group", u"having", u"union", u"join", u"inner", u"left", u"right",
                             u"full", u"cross", u"outer"})))) {
        alias = t[j].text;
        ++j;
    }
    depth = 0;
    // The first token after the table decides: a comma, for one, means a second table. Later
    // keywords count only outside parentheses, so a GROUP BY in a subquery of the WHERE leaves the
    // query editable.
    for (qsizetype k = j; k < t.size() && t[k].kind != JetToken::End; ++k) {
        const JetToken& x = t[k];
        if (x.isOp(u"("))
            ++depth;
        else if (x.isOp(u")"))
            --depth;
        else if (k == j && !(x.isWord(u"where") || x.isWord(u"order") || x.isOp(u";")))
            return readOnly(QStringLiteral("查询不是从单个表读取"));
        else if (depth == 0 && isOneOf(x, {u"group", u"having", u"union", u"join"}))
            return readOnly(QStringLiteral("查询不是从单个表读取"));
    }
    // The name is written back between square brackets, which a closing bracket inside it would
    // end early.
    if (table.contains(u']') || alias.contains(u']'))
        return readOnly(QStringLiteral("表名无法引用"));

    shape.table = table;
    const QString qualifier = u'[' + (alias.isEmpty() ? table : alias) + u']';
    // "select a from t where b = 1" becomes "select a, [t].rowid from t where b = 1". An alias
    // takes the place of the table name, since it is the name the rest of the statement knows the
    // table by.
    const int at = t[from].pos;
    shape.sqlWithRowid = sql.left(at).trimmed() + QStringLiteral(", ") + qualifier + QStringLiteral(".rowid ")
        + sql.mid(at);
    return shape;
}

} // namespace

Query::Shape Query::analyze(const QString& sql)
{
    // Every opening asks; the statements of a window are few and come back, each read once per
    // thread.
    thread_local QHash<QString, Shape> known;
    if (const auto it = known.constFind(sql); it != known.cend())
        return *it;
    const Shape shape = analyzeText(sql);
    // Once full, the cache takes no more entries: further statements are analyzed afresh at each
    // call.
    if (known.size() < 1024)
        known.insert(sql, shape);
    return shape;
}

DataSet::Command Query::command() const
{
    if (sql_.trimmed().isEmpty())
        throw DbError(QStringLiteral("查询没有 SQL 语句"));
    const Shape shape = analyze(sql_);
    Command c;
    c.params = boundParams();
    // An empty table name is how analyze() says read-only; the text then runs unchanged.
    if (shape.table.isEmpty()) {
        c.sql = sql_;
        c.readOnlyReason = shape.readOnlyReason;
        return c;
    }
    c.sql = shape.sqlWithRowid;
    c.table = shape.table;
    c.rowidColumn = true;
    return c;
}

// Runs the text as written, without the rowid column command() adds, so the records can be read
// but not posted.
DataSet::Command Query::fallbackCommand() const
{
    Command c;
    c.sql = sql_;
    c.params = boundParams();
    c.readOnlyReason = QStringLiteral("查询的表没有行号");
    return c;
}

} // namespace zel::db
