/*
 * Answers questions about fields from usys_dict, whose rows belong to an application title or,
 * without a TableName, to all applications. Most functions run one small query and return flags,
 * names or lines joined by CR LF. DictionaryFields instead reads the rows of a key at once and
 * answers from memory, falling back on the per-field functions when that read failed; both ways
 * share fieldRuleOf and gridTitleText. The session steers the results: external source mode,
 * Oracle mode, user level and group. The last functions format numbers, fit grid columns and turn
 * memo values into text.
 */
#include "library/directory/Dictionary.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/directory/OrgTree.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"
#include "platform/text/RtfText.h"

#include <QDate>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <vector>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::FieldType;
using zel::db::Params;
using zel::db::Query;

namespace zel {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The lines joined by CR LF.
QString lines(const QStringList& items)
{
    return items.join(CrLf);
}

// A field name of a statement, bracketed unless it is "*" or bracketed already.
QString fieldReference(const QString& name)
{
    const QString n = name.trimmed();
    // Bracketing "*" or a bracketed name again would make it the name of a column that does not
    // exist.
    if (n == QStringLiteral("*") || (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']'))))
        return n;
    return BracketName(n);
}

// A comma list of field names, each bracketed on its own.
QString fieldReferences(const QString& fields)
{
    QStringList refs;
    // Each name is bracketed by itself, since brackets around the whole list would make it a
    // single name.
    for (const QString& f : fields.split(QLatin1Char(',')))
        refs << fieldReference(f);
    return refs.join(QLatin1Char(','));
}

// The field names that pass the membership test of a field list.
QStringList membersOf(LibraryQuery& q, const QString& fieldList, bool starCounts)
{
    QStringList names;
    for (q.first(); !q.eof(); q.next()) {
        const QString f = q.trimmed(QStringLiteral("EField"));
        // The result follows the order of the dictionary rows, not that of the field list.
        if (FieldInFieldList(f, fieldList, starCounts))
            names << f;
    }
    return names;
}

// Trims an item and takes off one pair of double quotes or brackets, then trims again: " [ Qty ] "
// gives "Qty". The size test keeps a lone quote from serving as both ends of a pair.
QString stripItem(QString item)
{
    item = item.trimmed();
    if (item.size() >= 2
        && ((item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
            || (item.startsWith(QLatin1Char('[')) && item.endsWith(QLatin1Char(']')))))
        item = item.mid(1, item.size() - 2).trimmed();
    return item;
}

// The condition part of a "where ..." text.
QString withoutWhere(const QString& condition)
{
    // Blanks must follow the word, so a condition that begins with a column named "whereabouts" is
    // left whole.
    static const QRegularExpression where(QStringLiteral("^\\s*where\\s+"), QRegularExpression::CaseInsensitiveOption);
    QString c = condition;
    c.remove(where);
    return c.trimmed();
}

// Tells a date from an expression with "-" or "/". The pattern takes "2024-1-5" and "2024/01/05
// 8:30"; QDate then refuses days that do not exist, such as "2024-02-30". The time part is checked
// for its shape only, not for its range.
bool readsAsDate(const QString& text)
{
    static const QRegularExpression date(
        QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(\\s+\\d{1,2}:\\d{1,2}(:\\d{1,2})?)?$"));
    const QRegularExpressionMatch m = date.match(text);
    return m.hasMatch() && QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid();
}

// Finds any of the four arithmetic signs; a sign in front of a number counts too, which is why
// IsComputedDefault tests further.
bool hasOperator(const QString& text)
{
    for (QChar c : text)
        if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/'))
            return true;
    return false;
}

// "Select EField,defaultValue from usys_dict" over the key's and the public rows with a default.
std::unique_ptr<LibraryQuery> defaultsQuery(const QString& key)
{
    // Oracle treats an empty string as null, and a comparison with null is never true, so an empty
    // parameter there would return no rows at all. A single quote character stands in for it.
    const QString empty = session().OracleMode ? QStringLiteral("'") : QString();
    return std::make_unique<LibraryQuery>(QStringLiteral("Select EField,defaultValue from  usys_dict "
                                                         "where ((TableName is null) or(TableName=:Tablestr)) "
                                                         "and defaultValue<>:Default"),
                                          Params{{QStringLiteral("Tablestr"), key},
                                                 {QStringLiteral("Default"), empty}});
}

// The statistics-field condition of an application.
QString countFlagCondition(Params& params, const QString& title)
{
    // The parameters are added along with the condition that names them: Title in both dialects,
    // HostCountFlag only outside Oracle. Callers must pass on the same Params. In Oracle mode abs
    // accepts a true value stored as 1 or as -1.
    params << qMakePair(QStringLiteral("Title"), QVariant(title));
    if (session().OracleMode)
        return QStringLiteral("where TableName=:Title and abs(CountFlag)=1");
    params << qMakePair(QStringLiteral("HostCountFlag"), QVariant(true));
    return QStringLiteral("where TableName=:Title and CountFlag=:HostCountFlag");
}

// Appends the rows' texts to a text, CR LF between rows (none before the first).
void appendLines(QString& text, const QStringList& items)
{
    text += lines(items);
}

} // namespace

bool FieldInFieldList(const QString& field, const QString& fieldList, bool starCounts)
{
    const QString f = stripItem(field);
    if (f.isEmpty() || !fieldList.contains(f, Qt::CaseInsensitive))
        return false;
    // Items are compared whole and without regard to case, so "qty" matches the item "[Qty]" but
    // not the item "QtyTotal".
    for (const QString& item : fieldList.split(QLatin1Char(',')))
        if (stripItem(item).compare(f, Qt::CaseInsensitive) == 0)
            return true;
    return starCounts && fieldList.contains(QLatin1Char('*'));
}

// Reduces a stored lookup text, which may be a whole select statement, to its "where ..." part for
// the current user. The steps work on the text left by the step before, so each position is
// searched anew after a cut.
void UserWhereClause(const QString& condition, QString& text)
{
    QString c = condition.trimmed();
    if (c.isEmpty()) {
        text.clear();
        return;
    }
    // For levels 0 and 1 a text that mentions DEPTID anywhere is dropped entirely, with its other
    // terms, so these users see the values of all departments.
    if ((session().UserLevel == 0 || session().UserLevel == 1)
        && c.contains(QStringLiteral("DEPTID"), Qt::CaseInsensitive)) {
        text.clear();
        return;
    }
    const qsizetype where = c.indexOf(QStringLiteral("where "), 0, Qt::CaseInsensitive);
    // Cuts what stands before the condition: "select A from T where B=1" becomes "where B=1". A
    // text without the word passes on as it is.
    if (where > 0)
        c = c.mid(where);
    const qsizetype orderBy = c.indexOf(QStringLiteral("Order by"), 0, Qt::CaseInsensitive);
    // The character before "Order by" goes too: in "where A=1 order by B" the words start at 10,
    // and cutting to 9 leaves "where A=1". qMax covers a text that begins with them, which would
    // give -1.
    if (orderBy >= 0)
        c.truncate(qMax<qsizetype>(0, orderBy - 1));
    const qsizetype dept = c.indexOf(QStringLiteral("deptid"), 0, Qt::CaseInsensitive);
    // Only the first occurrence is replaced, with the user's group as a quoted text: for the group
    // Sales, "where D=DEPTID" becomes "where D='Sales'".
    if (dept >= 0)
        c.replace(dept, 6, QuotedStr(session().CurrentUserGroup));
    text = c;
}

// Builds the value list of a lookup field from its source table, one entry per line. Returns true
// only when text holds a complete list; after false for a failed query text is empty. The
// condition may come with or without its "where".
bool LookupValueList(const QString& fields, const QString& table, const QString& condition, const LookupApp& app,
                     bool moreChoices, QString& text)
{
    text.clear();
    QString deptCondition;
    // Level 0 gets no department filter; for other users the filter is part of every statement
    // tried below.
    if (session().UserLevel != 0) {
        try {
            BuildDeptFilter(app.title, table, deptCondition);
        } catch (const DbError&) {
            // Without its department filter the list would show other departments' values: no
            // list, so that the caller offers none.
            return false;
        }
    }

    QString extra = condition;
    const qsizetype appId = extra.indexOf(QStringLiteral(":HOSTAPPID"), 0, Qt::CaseInsensitive);
    // 10 is the length of ":HOSTAPPID". The id goes into the text itself, so the statement needs
    // no parameter for it.
    if (appId >= 0)
        extra.replace(appId, 10, app.idText);
    // The "where" must go, because the statement below writes its own in front of the joined
    // conditions.
    extra = withoutWhere(extra);

    const QString select = QStringLiteral("Select ") + fieldReferences(fields) + QStringLiteral(" from ") + table;
    auto statement = [&](bool withExtra) {
        QStringList conditions;
        if (!deptCondition.isEmpty())
            conditions << deptCondition; // in parentheses already
        // The parentheses keep an "or" inside the stored condition from reaching past the
        // department filter: (D='A') and (X=1 or Y=2).
        if (withExtra && !extra.isEmpty())
            conditions << QLatin1Char('(') + extra + QLatin1Char(')');
        if (conditions.isEmpty())
            return select;
        return select + CrLf + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    };

    std::unique_ptr<Query> q;
    // The second try leaves out the stored condition but keeps the department filter. Without a
    // stored condition both statements would be equal, so the loop ends after the first.
    for (bool withExtra : {true, false}) {
        if (!withExtra && extra.isEmpty())
            break;
        try {
            q = std::make_unique<Query>(&LibraryConnection());
            q->setSql(statement(withExtra));
            q->open();
            break;
        } catch (const DbError&) {
            // A stored condition that does not fit the source is dropped and the plain statement
            // tried; when that fails too there is no list and the flag stays unchanged.
            q.reset();
        }
    }
    if (!q)
        return false;

    const int limit = 100;
    // The comma test alone is not enough and neither is the column count: "*" may return many
    // columns but gives a list of single values.
    const bool twoColumns = fields.contains(QLatin1Char(',')) && q->fieldCount() >= 2;
    QStringList entries;
    if (moreChoices)
        entries << QStringLiteral("更多选择...");
    std::vector<std::pair<QString, QString>> values;
    QSet<QString> seen;
    // The limit counts the "更多选择..." entry as well, so with it at most 99 values are read,
    // otherwise 100.
    for (q->first(); !q->eof() && entries.size() + qsizetype(values.size()) < limit; q->next()) {
        // Duplicates are judged by the first column alone, trimmed and ignoring case. The first
        // row of a value wins and brings its second column.
        const QString first = q->field(0)->asString().trimmed();
        if (seen.contains(first.toLower()))
            continue;
        seen.insert(first.toLower());
        values.emplace_back(first, twoColumns ? q->field(1)->asString().trimmed() : QString());
    }
    // Entries of one list are padded alike: to the column size, or the widest value.
    int width = twoColumns ? q->field(0)->size() : 0;
    // Widths count GBK bytes, where a Chinese character takes two: with a column size of 3, the
    // value "销售" raises the width to 4.
    if (twoColumns)
        for (const auto& v : values)
            width = qMax(width, int(zel::text::Gbk::byteLength(v.first)));
    for (const auto& v : values)
        entries << (twoColumns ? PadRightSpaces(v.first, width) + QLatin1Char('|') + v.second : v.first);
    // Only a whole list is given: a list cut short by an error is never offered.
    text = lines(entries);
    return true;
}

namespace {

// The current row of a dictionary query as the field rules read it.
DictionaryFields::Row ruleRowOf(const LibraryQuery& q)
{
    DictionaryFields::Row r;
    const zel::db::Field* isDefine = q.fieldByName(QStringLiteral("isDefine"));
    // A null isDefine differs from 0: null means that the field has no input rule, while 0 means
    // that its values come from a table. Both give kind 0, so readers must check defined first.
    r.defined = !isDefine->isNull();
    r.kind = r.defined ? isDefine->asInteger() : 0;
    r.range = q.text(QStringLiteral("Range"));
    r.fromTable = q.trimmed(QStringLiteral("FromTable"));
    r.fromFields = q.trimmed(QStringLiteral("FromFieldName"));
    r.fromTableSql = q.text(QStringLiteral("FromTableSQL"));
    r.maxValue = q.fieldByName(QStringLiteral("MaxValue"))->asFloat();
    r.minValue = q.fieldByName(QStringLiteral("MinValue"))->asFloat();
    r.chooseInput = q.flag(QStringLiteral("chooseInput"));
    r.radio = q.flag(QStringLiteral("radio"));
    r.readOnly = q.flag(QStringLiteral("readonly"));
    r.chooseGrid = q.flag(QStringLiteral("choosegrid"));
    return r;
}

// GetFieldRule's result from the field's row (null: the dictionary has none).
FieldRuleResult fieldRuleOf(const DictionaryFields::Row* row, const LookupApp& app)
{
    FieldRuleResult out;
    if (!row)
        return out;
    // Prepared even for a field without a defined rule, so a caller can use the condition whatever
    // the kind. The lookup below gets this reduced text, not the stored one.
    UserWhereClause(row->fromTableSql.trimmed().isEmpty() ? QString() : row->fromTableSql, out.condition);
    out.chooseGrid = row->chooseGrid;
    if (row->defined) {
        // Kind 1 offers the lines stored in Range, kind 2 sets number limits, kind 0 reads a
        // table.
        if (row->kind == 1) {
            out.text = row->range;
        } else if (row->kind == 2) {
            // Limits count only when they span a range; a row with 0 and 0 leaves the rule's
            // limits as they were.
            if (row->minValue < row->maxValue) {
                out.rule.MaxValue = row->maxValue;
                out.rule.MinValue = row->minValue;
            }
        } else if (row->kind == 0) {
            // chooseGrid is also handed on as moreChoices, so the list of such a field starts with
            // the entry for more choices.
            if (!row->fromTable.isEmpty())
                out.listOpened = LookupValueList(row->fromFields, row->fromTable, out.condition, app, out.chooseGrid,
                                                 out.text);
        }
        out.rule.ChooseInput = row->chooseInput;
        // Radio buttons need a list to choose from, so number ranges never take the flag.
        if (row->kind == 0 || row->kind == 1)
            out.rule.Radio = row->radio;
    }
    // Applies to undefined rows too: a field can be read-only without having an input rule.
    out.readOnly = row->readOnly;
    return out;
}

// A grid title: the row's grid title, else its caption, else the field's name (trimmed); a title
// ending in "KZM" ends in "扩展名" instead.
QString gridTitleText(const QString& gridTitle, const QString& caption, const QString& field)
{
    QString t = gridTitle.isEmpty() ? caption : gridTitle;
    if (t.isEmpty())
        t = field.trimmed();
    const QString kzm = QStringLiteral("KZM");
    const qsizetype at = t.indexOf(kzm);
    // Only a title that ends in the three letters changes: in "DocKZM" they stand at 3, and 6 - 3
    // = 3, so it becomes "Doc扩展名".
    if (at >= 0 && at == t.size() - kzm.size())
        t.replace(at, kzm.size(), QStringLiteral("扩展名"));
    return t;
}

} // namespace

// Reads the rule of one field with a query of its own. DictionaryFields::fieldRule gives the same
// kind of result from rows already read and comes here when it has none.
FieldRuleResult GetFieldRule(const QString& key, const QString& field, const LookupApp& app)
{
    if (session().ExternalSourceMode)
        return {};
    try {
        // An empty key reads the public attributes of the field (rows without a table name).
        const QString select = QStringLiteral("Select isDefine,FromTable,FromFieldName,Range,chooseInput,MaxValue,"
                                              "MinValue,radio,readonly,choosegrid,FromTableSQL from  usys_dict ");
        // The statement for an empty key does not name Tablestr, so that parameter is left out of
        // its list as well.
        LibraryQuery q(key.isEmpty() ? select
                               + QStringLiteral("where (TableName is null or TableName='') and "
                                                "EField=:HostFieldName")
                                     : select + QStringLiteral("where TableName=:Tablestr and EField=:HostFieldName"),
                       key.isEmpty() ? zel::db::Params{{QStringLiteral("HostFieldName"), field}}
                                     : zel::db::Params{{QStringLiteral("Tablestr"), key},
                                                       {QStringLiteral("HostFieldName"), field}});
        if (q.isEmpty())
            return {};
        const DictionaryFields::Row row = ruleRowOf(q);
        return fieldRuleOf(&row, app);
    } catch (const DbError&) {
        // The rule only helps input: a dictionary that cannot be read leaves the field without
        // value help, and the record can still be entered.
        return {};
    }
}

// Gathers the rule lists for a record window. Unlike GetFieldRule it lets database errors through,
// so a caller never gets lists that are silently incomplete.
FieldRuleLists ReadFieldRuleLists(const QString& key, const QString& fieldList)
{
    QString captions, required, unique, autoAdd, defaults;
    GetRequiredFields(key, fieldList, captions, required);
    GetUniqueFields(key, fieldList, unique);
    GetAutoAddFields(key, fieldList, autoAdd);
    // The rows are read once and kept in the result, so that WriteComputedDefaults can later work
    // from them without another query.
    DefaultRows defaultRows = ReadDefaultRows(key);
    GetDefaultValues(defaultRows, fieldList, defaults);
    const QString crLf = QStringLiteral("\r\n");
    FieldRuleLists lists;
    // Dropping empty parts keeps names and captions in step, because GetRequiredFields puts the
    // field name in place of a blank caption.
    lists.requiredNames = required.split(crLf, Qt::SkipEmptyParts);
    lists.requiredCaptions = captions.split(crLf, Qt::SkipEmptyParts);
    lists.unique = unique.split(crLf, Qt::SkipEmptyParts);
    lists.autoAdd = autoAdd.split(crLf, Qt::SkipEmptyParts);
    // Names and values alternate: an empty default keeps its line.
    lists.defaults = defaults.split(crLf);
    // Splitting an empty text gives one empty string; it is removed so that no defaults means an
    // empty list.
    if (!lists.defaults.isEmpty() && lists.defaults.last().isEmpty())
        lists.defaults.removeLast();
    lists.defaultRows = std::move(defaultRows);
    return lists;
}

// Reads the key's rows in one query for the methods below. A failure does not reach the caller:
// the object then stays incomplete and its methods ask the dictionary field by field.
DictionaryFields::DictionaryFields(const QString& key) : key_(key)
{
    if (session().ExternalSourceMode)
        return;
    try {
        const QString sql = key.isEmpty()
            ? QStringLiteral("Select * from usys_dict where TableName is null or TableName=''")
            : QStringLiteral("Select * from usys_dict where TableName=:Tablestr");
        LibraryQuery q(sql, key.isEmpty() ? Params{} : Params{{QStringLiteral("Tablestr"), key}});
        // These columns are looked up once; the pointers stay the same while the loop moves
        // through the rows, and null marks a column this dictionary lacks.
        zel::db::Field* choose = q.findField(QStringLiteral("chooseWindow"));
        zel::db::Field* doc = q.findField(QStringLiteral("DocFile"));
        zel::db::Field* gridTitle = q.findField(QStringLiteral("GridTitleCaption"));
        zel::db::Field* caption = q.findField(QStringLiteral("CField"));
        // A dictionary without the columns of the rules or of the titles has them read as
        // before, field by field.
        rules_ = true;
        for (const char* column : {"isDefine", "Range", "FromTable", "FromFieldName", "FromTableSQL", "MaxValue",
                                   "MinValue", "chooseInput", "radio", "readonly", "choosegrid"})
            rules_ = rules_ && q.findField(QLatin1String(column));
        titles_ = gridTitle && caption;
        for (q.first(); !q.eof(); q.next()) {
            const QString name = NameKey(q.text(QStringLiteral("EField")));
            // Must be asked before the next line, since operator[] inserts the missing entry.
            const bool first = !fields_.contains(name);
            Flags& f = fields_[name];
            // Where a field has several rows, one row with the flag is enough, whereas the rule
            // and the titles come from the first row only.
            f.chooseWindow = f.chooseWindow || (choose && choose->asBoolean());
            f.docFile = f.docFile || (doc && doc->asBoolean());
            if (first && rules_)
                f.row = ruleRowOf(q);
            // Comes after the rule, because that assignment replaces the whole row and would wipe
            // out the titles.
            if (first && titles_) {
                f.row.gridTitle = gridTitle->asString().trimmed();
                f.row.caption = caption->asString().trimmed();
            }
        }
        // Set last, so that a read broken off by an error never counts as complete.
        complete_ = true;
    } catch (const DbError&) {
        // Drops the rows read before the error, since a part of the dictionary would pass for the
        // whole.
        fields_.clear();
        rules_ = titles_ = false;
    }
}

bool DictionaryFields::has(const QString& field) const
{
    // When the read failed, a field is taken to be present, so that callers still ask for it; with
    // an external source there is no dictionary and the answer is false.
    return !complete_ ? !session().ExternalSourceMode : fields_.contains(NameKey(field));
}

bool DictionaryFields::chooseWindow(const QString& field) const
{
    // Without the rows in memory the question goes to the database, one query per call.
    if (!complete_)
        return FieldChooseWindow(key_, field);
    return fields_.value(NameKey(field)).chooseWindow;
}

bool DictionaryFields::docFile(const QString& field) const
{
    if (!complete_)
        return FieldIsDocFile(key_, field);
    return fields_.value(NameKey(field)).docFile;
}

FieldRuleResult DictionaryFields::fieldRule(const QString& field, const LookupApp& app) const
{
    // Needs the rule columns as well as the rows: if just one of them is missing, rules_ is false
    // and every field takes the slower way.
    if (!complete_ || !rules_)
        return GetFieldRule(key_, field, app);
    const auto it = fields_.constFind(NameKey(field));
    return fieldRuleOf(it == fields_.constEnd() ? nullptr : &it->row, app);
}

QString DictionaryFields::gridTitle(const QString& field) const
{
    if (!complete_ || !titles_) {
        QString title;
        GridTitleOfField(key_, field, title);
        return title;
    }
    const auto it = fields_.constFind(NameKey(field));
    // A field the dictionary does not know still gets a title, its own name.
    return it == fields_.constEnd() ? gridTitleText(QString(), QString(), field)
                                    : gridTitleText(it->row.gridTitle, it->row.caption, field);
}

bool FieldChooseWindow(const QString& key, const QString& field)
{
    try {
        LibraryQuery q(QStringLiteral(
                           "Select chooseWindow from  usys_dict where TableName=:Tablestr and EField=:HostFieldName"),
                       {{QStringLiteral("Tablestr"), key}, {QStringLiteral("HostFieldName"), field}});
        return !q.isEmpty() && q.flag(QStringLiteral("chooseWindow"));
    } catch (const DbError&) {
        return false; // no choice window: the field is typed into as usual
    }
}

void GetFieldRange(const QString& key, const QString& field, QString& text)
{
    LibraryQuery q(QStringLiteral("Select Range from  usys_dict where TableName=:Tablestr and EField=:HostFieldName"),
                   {{QStringLiteral("Tablestr"), key}, {QStringLiteral("HostFieldName"), field}});
    // Takes the first row only and replaces the text; GetFieldRangeText adds the ranges of all
    // rows instead. Errors reach the caller.
    text = q.isEmpty() ? QString() : q.trimmed(QStringLiteral("Range"));
}

bool FieldIsDocFile(const QString& key, const QString& field)
{
    try {
        LibraryQuery q(QStringLiteral("Select DocFile from  usys_dict where TableName=:Tablestr and EField=:FieldName"),
                       {{QStringLiteral("Tablestr"), key}, {QStringLiteral("FieldName"), field}});
        return !q.isEmpty() && q.flag(QStringLiteral("DocFile"));
    } catch (const DbError&) {
        return false; // shown as a plain field, its value kept as it is
    }
}

void GetRequiredFields(const QString& key, const QString& fieldList, QString& captions, QString& names)
{
    // Cleared before the query, so that an error leaves no old names behind; captions is replaced
    // only once the rows are read.
    names.clear();
    LibraryQuery q(QStringLiteral("Select EField,CField from  usys_dict "
                                  "where ((TableName is null) or (TableName=:Tablestr)) and isNull<>0"),
                   {{QStringLiteral("Tablestr"), key}});
    QStringList n;
    QStringList c;
    for (q.first(); !q.eof(); q.next()) {
        const QString f = q.trimmed(QStringLiteral("EField"));
        // Rows without a TableName apply to all applications, so they are held against this
        // window's field list; those for fields it does not have drop out.
        if (!FieldInFieldList(f, fieldList))
            continue;
        const QString caption = q.trimmed(QStringLiteral("CField"));
        n << f;
        // The field name replaces a blank caption, so both texts have the same number of lines and
        // line n of one belongs to line n of the other.
        c << (caption.isEmpty() ? f : caption);
    }
    names = lines(n);
    captions = lines(c);
}

void GetUniqueFields(const QString& key, const QString& fieldList, QString& names)
{
    LibraryQuery q(QStringLiteral("Select EField from  usys_dict where ((TableName is null) or (TableName=:Tablestr)) "
                                  "and ISUnique")
                       + BoolTrueTest(),
                   {{QStringLiteral("Tablestr"), key}});
    // A "*" in the field list does not count here: a unique field must be named in the list.
    names = lines(membersOf(q, fieldList, false));
}

void GetAutoAddFields(const QString& key, const QString& fieldList, QString& names)
{
    // The text ends in a bare expression that BoolTrueTest completes to a comparison; in Oracle
    // mode abs makes a stored -1 count as true.
    const QString test = (session().OracleMode ? QStringLiteral(" and abs(AutoAdd)") : QStringLiteral(" and AutoAdd"))
        + BoolTrueTest();
    LibraryQuery q(QStringLiteral("Select EField from  usys_dict where ((TableName is null) or (TableName=:Tablestr))")
                       + test,
                   {{QStringLiteral("Tablestr"), key}});
    names = lines(membersOf(q, fieldList, true));
}

// Decides whether a default is an expression to work out or a value to copy. "Price*Qty" is
// computed; "-5" and "2024-01-05" contain a sign but read as a number and a date, so they are not.
// Any other text with a sign counts as computed, "A-01" included.
bool IsComputedDefault(const QString& defaultValue)
{
    const QString d = defaultValue.trimmed();
    if (!hasOperator(d))
        return false;
    bool number = false;
    d.toDouble(&number);
    return !number && !readsAsDate(d);
}

DefaultRows ReadDefaultRows(const QString& key)
{
    auto q = defaultsQuery(key);
    DefaultRows rows;
    // The default keeps its blanks here, because GetDefaultValues compares the raw text with its
    // macro words.
    for (q->first(); !q->eof(); q->next())
        rows.append({q->trimmed(QStringLiteral("EField")), q->text(QStringLiteral("defaultValue"))});
    return rows;
}

void GetDefaultValues(const QString& key, const QString& fieldList, QString& text)
{
    GetDefaultValues(ReadDefaultRows(key), fieldList, text);
}

void GetDefaultValues(const DefaultRows& rows, const QString& fieldList, QString& text)
{
    QStringList out;
    for (const auto& [f, raw] : rows) {
        // Expressions are left to WriteComputedDefaults; copied into a record, they would appear
        // there as text.
        if (IsComputedDefault(raw) || !FieldInFieldList(f, fieldList))
            continue;
        QString value = raw.trimmed();
        // The word must be the whole stored text. With a blank beside it, as in "USERID ", it is
        // no macro and is copied as plain text after trimming.
        if (raw.compare(QStringLiteral("USERID"), Qt::CaseInsensitive) == 0)
            value = session().CurrentUserName;
        else if (raw.compare(QStringLiteral("DEPTID"), Qt::CaseInsensitive) == 0)
            value = session().CurrentUserGroup;
        // Two lines per field, name then value: the fields A=1 and B=2 give the lines A, 1, B, 2.
        // A reader must step by two.
        out << f << value;
    }
    text = lines(out);
}

// Reads the rows itself and passes them on; for a caller that does not hold the rows of
// ReadFieldRuleLists.
void WriteComputedDefaults(const QString& key, QStringList& list)
{
    DefaultRows rows;
    try {
        rows = ReadDefaultRows(key);
    } catch (const DbError&) {
        // Without the dictionary no computed default is written; records are made without them.
        return;
    }
    WriteComputedDefaults(key, rows, list);
}

void WriteComputedDefaults(const QString& key, const DefaultRows& rows, QStringList& list)
{
    std::optional<zel::text::IniFile> ini;
    for (const auto& [f, raw] : rows) {
        const QString d = raw.trimmed();
        // "序号" contains no arithmetic sign, so it must be named beside the test for expressions.
        if (!IsComputedDefault(d) && d != QStringLiteral("序号"))
            continue;
        // The settings file is opened at the first computed default only; an application without
        // any does not touch it.
        if (!ini)
            ini.emplace(settings::viewFilePath());
        // The list names only fields whose default the settings file holds: the window computes
        // a listed field from its setting.
        if (ini->writeString(key, f, f + QLatin1Char(':') + d))
            list << f;
    }
}

bool AppHasDictionary(const QString& key)
{
    LibraryQuery q(QStringLiteral("Select EField from  usys_dict where TableName=:Tablestr"),
                   {{QStringLiteral("Tablestr"), key}});
    return !q.isEmpty();
}

bool DictHasField(const QString& title, const QString& field)
{
    LibraryQuery q(QStringLiteral("Select EField from  usys_dict where TableName=:AppTitle and EField =:FieldName"),
                   {{QStringLiteral("AppTitle"), title}, {QStringLiteral("FieldName"), field}});
    return !q.isEmpty();
}

// Gives the caption for a field name, and the name itself when there is no caption. Database
// errors are swallowed here, so callers must set caption to something presentable beforehand.
void CaptionOfField(const QString& title, const QString& field, QString& caption)
{
    if (session().ExternalSourceMode) {
        caption = field;
        return;
    }
    try {
        LibraryQuery q(QStringLiteral(
                           "select CField from  usys_dict  where eField=:HostFieldName and TableName =:HostApptitle"),
                       {{QStringLiteral("HostFieldName"), field}, {QStringLiteral("HostApptitle"), title}});
        const QString c = q.isEmpty() ? QString() : q.text(QStringLiteral("CField"));
        // The blank test works on a trimmed copy, while the caption is returned as stored.
        caption = c.trimmed().isEmpty() ? field : c;
    } catch (const DbError&) {
        // The caller's caption stays (it holds the field name or the caption shown before).
    }
}

// The way back from CaptionOfField. A caption without a row is taken for a field name, so a field
// shown under its own name is found again.
void FieldOfCaption(const QString& title, const QString& caption, QString& field)
{
    if (session().ExternalSourceMode) {
        field = caption;
        return;
    }
    try {
        LibraryQuery q(QStringLiteral(
                           "select EField from  usys_dict  where CField=:HostFieldName and TableName =:HostApptitle"),
                       {{QStringLiteral("HostFieldName"), caption}, {QStringLiteral("HostApptitle"), title}});
        const QString f = q.isEmpty() ? QString() : q.text(QStringLiteral("EField"));
        field = f.trimmed().isEmpty() ? caption : f;
    } catch (const DbError&) {
        // The caller's field stays.
    }
}

void GridTitleOfField(const QString& title, const QString& field, QString& gridTitle)
{
    LibraryQuery q(QStringLiteral("select GridTitleCaption,CField from  usys_dict  "
                                  "where eField=:HostFieldName and TableName =:HostApptitle"),
                   {{QStringLiteral("HostFieldName"), field}, {QStringLiteral("HostApptitle"), title}});
    // Runs through the same rules as DictionaryFields::gridTitle, so a grid shows the same title
    // whichever way it is read.
    gridTitle = q.isEmpty()
        ? gridTitleText(QString(), QString(), field)
        : gridTitleText(q.trimmed(QStringLiteral("GridTitleCaption")), q.trimmed(QStringLiteral("CField")), field);
}

QStringList FieldCaptionMap(const QString& title)
{
    LibraryQuery q(QStringLiteral("select CField,EField from  usys_dict  where  TableName =:HostApptitle"),
                   {{QStringLiteral("HostApptitle"), title}});
    QStringList map;
    for (q.first(); !q.eof(); q.next()) {
        const QString f = q.trimmed(QStringLiteral("EField"));
        const QString c = q.trimmed(QStringLiteral("CField"));
        // Only pairs that differ are listed, as in "Qty=数量", so a field missing from the map is
        // shown under its own name. A blank caption differs too and gives "Qty=".
        if (f != c)
            map << f + QLatin1Char('=') + c;
    }
    return map;
}

// Gives the raw parts of a table lookup. IsDefine=0 picks only fields whose values come from a
// table; rows of other kinds, and those where it is null, count as not found and empty all three
// texts.
void GetFieldLookupSource(QString& table, QString& fields, QString& condition, const QString& key, const QString& field)
{
    LibraryQuery q(QStringLiteral("select * from usys_dict  where TableName =:appName and EField =:FieldName "
                                  "and IsDefine=:hostIsDefine"),
                   {{QStringLiteral("appName"), key},
                    {QStringLiteral("FieldName"), field},
                    {QStringLiteral("hostIsDefine"), 0}});
    const bool found = !q.isEmpty();
    table = found ? q.text(QStringLiteral("FromTable")) : QString();
    fields = found ? q.trimmed(QStringLiteral("FromFieldName")) : QString();
    condition = found ? q.trimmed(QStringLiteral("FromTableSQL")) : QString();
}

void OpenLookupQuery(zel::db::Query*& query, const QString& table, const QString& field, const QVariant& value)
{
    // A null pointer is filled with a new query that stays with the caller; nothing here deletes
    // it. Passing the same pointer again reuses the query for the next lookup.
    if (!query)
        query = new Query(&LibraryConnection());
    // Table and field become part of the statement, as SQL takes no parameters for names; the
    // value alone is bound.
    query->setSql(QStringLiteral("select * from ") + table + QStringLiteral("  where ") + fieldReference(field)
                  + QStringLiteral("=:FieldValue"));
    query->setParam(QStringLiteral("FieldValue"), value);
    query->open();
}

// True when no row of the table holds the value. The row being edited counts like any other, so a
// caller should ask only about a value that is new or has changed.
bool ValueIsUnique(const QString& table, const QString& field, const QVariant& value)
{
    zel::db::Statement st = LibraryConnection().prepare(QStringLiteral("Select * from ") + table
                                                            + QStringLiteral(" where ") + fieldReference(field)
                                                            + QStringLiteral("=:Hostvalue"),
                                                        {{QStringLiteral("Hostvalue"), value}});
    // The first step already tells whether a row matches; the others are not fetched.
    return !st.step();
}

// Makes dictionary rows for the text columns of a table. Rows already there are not looked for;
// AppHasDictionary tells beforehand whether the table has any.
void CreateDictRowsForTable(const QString& table)
{
    Connection& c = LibraryConnection();
    const QList<zel::db::ColumnInfo> columns = c.columns(table);
    zel::db::Transaction work(c);
    for (const zel::db::ColumnInfo& col : columns) {
        if (col.type != FieldType::String && col.type != FieldType::FixedChar && col.type != FieldType::WideString)
            continue;
        // IsDefine 1 makes each field one with a list in Range, which is still unset. CField is
        // not set either, so CaptionOfField shows the field name until a caption is entered.
        c.execute(QStringLiteral("insert into usys_dict (TableName,EField,IsDefine,IsNull,AutoAdd,isUnique,readonly,"
                                 "DocFile,ChooseInput,Radio,CountFlag) values (:TableName,:EField,1,:Off,:Off,"
                                 ":Off,:Off,:Off,:Off,:Off,:Off)"),
                  {{QStringLiteral("TableName"), table},
                   {QStringLiteral("EField"), col.name},
                   {QStringLiteral("Off"), false}});
    }
    // The rows are committed together after the last insert, not one by one.
    work.commit();
}

bool AppHasValueLists(const QString& title)
{
    LibraryQuery q(QStringLiteral("Select range from  usys_dict where TableName=:Title"),
                   {{QStringLiteral("Title"), title}});
    // Blank ranges are sorted out here after trimming rather than in the statement; the first
    // range with text settles the answer.
    for (q.first(); !q.eof(); q.next())
        if (!q.trimmed(QStringLiteral("range")).isEmpty())
            return true;
    return false;
}

bool AppHasLookupFields(const QString& title)
{
    // Rows whose FromTable is null drop out as well, because in SQL a comparison with null is
    // never true.
    LibraryQuery q(QStringLiteral(
                       "Select FromTable,EField from  usys_dict where TableName=:Title and FromTable<>:HostFromTable"),
                   {{QStringLiteral("Title"), title}, {QStringLiteral("HostFromTable"), QString()}});
    return !q.isEmpty();
}

bool AppHasCountFields(const QString& title)
{
    try {
        Params params;
        const QString where = countFlagCondition(params, title);
        // The condition and its parameters come from the same helper as in GetCountFields, so the
        // navigator's answer agrees with the fields listed later.
        return LibraryConnection().scalar(QStringLiteral("Select count(*) from  usys_dict ") + where, params).toInt()
            > 0;
    } catch (const DbError&) {
        return false; // the navigator then offers no statistics entry for the application
    }
}

// Sets each flag as soon as its count is read, in the order sums, averages, counts. After an error
// the remaining ones keep what the caller put in, so they should be set beforehand.
void GetSummaryFlags(const QString& title, bool& sums, bool& averages, bool& counts)
{
    const QString count = QStringLiteral("Select count(*) from  usys_dict ");
    try {
        Connection& c = LibraryConnection();
        if (session().OracleMode)
            sums = c.scalar(count + QStringLiteral("where TableName=:Title and abs(fvtSum)=1"),
                            {{QStringLiteral("Title"), title}})
                       .toInt()
                > 0;
        else
            sums = c.scalar(count + QStringLiteral("where TableName=:Title and fvtSum=:HostCountFlag"),
                            {{QStringLiteral("Title"), title}, {QStringLiteral("HostCountFlag"), true}})
                       .toInt()
                > 0;
        // fvtAvg and fvtCount are compared with the number 0, so any other value counts as set and
        // both dialects share one statement; fvtSum is compared with true and needs two.
        averages = c.scalar(count + QStringLiteral("where TableName=:Title and fvtAvg<>:HostCountFlag"),
                            {{QStringLiteral("Title"), title}, {QStringLiteral("HostCountFlag"), 0}})
                       .toInt()
            > 0;
        counts = c.scalar(count + QStringLiteral("where TableName=:Title and fvtCount<>:HostCountFlag"),
                          {{QStringLiteral("Title"), title}, {QStringLiteral("HostCountFlag"), 0}})
                     .toInt()
            > 0;
    } catch (const DbError&) {
        // The grid then lacks the footers whose flag was not read; flags set so far keep their
        // values.
    }
}

// Names the fields behind the flags of GetSummaryFlags. One field may enter several lists, and
// names are added to what the lists already hold.
void GetSummaryFields(const QString& title, QStringList& sums, QStringList& averages, QStringList& counts)
{
    try {
        LibraryQuery q(QStringLiteral("Select fvtsum,fvtavg,fvtcount,Efield from  usys_dict where TableName=:Title "),
                       {{QStringLiteral("Title"), title}});
        for (q.first(); !q.eof(); q.next()) {
            const QString f = q.trimmed(QStringLiteral("Efield"));
            if (q.flag(QStringLiteral("fvtsum")))
                sums << f;
            if (q.flag(QStringLiteral("fvtavg")))
                averages << f;
            if (q.flag(QStringLiteral("fvtcount")))
                counts << f;
        }
    } catch (const DbError&) {
        // The rows are read when the query opens, so a failure adds nothing: the grid is shown
        // without footers rather than with some of them.
    }
}

void GetCountFields(const QString& title, QString& captions, QString& names)
{
    // Leaves both texts as they are, since an external source has no dictionary rows to ask.
    if (session().ExternalSourceMode)
        return;
    Params params;
    const QString where = countFlagCondition(params, title);
    LibraryQuery q(QStringLiteral("Select EField,CField from  usys_dict ") + where, params);
    QStringList n;
    QStringList c;
    for (q.first(); !q.eof(); q.next()) {
        // Names and captions are taken as stored, and a blank caption stays as an empty line, so
        // the two texts match line by line.
        n << q.text(QStringLiteral("EField"));
        c << q.text(QStringLiteral("CField"));
    }
    // Nothing is put between the old text and the first new line, so a caller passes an empty text
    // or one that ends in CR LF.
    appendLines(names, n);
    appendLines(captions, c);
}

void GetDateCountFields(const QString& title, QString& names)
{
    Params params{{QStringLiteral("Title"), title}};
    QString where;
    // Outside Oracle mode a Range ending in "以上" also qualifies a field. The parentheses there
    // keep that "or" within the flagged rows of this title.
    if (session().OracleMode) {
        where = QStringLiteral(
            "where TableName=:Title and abs(CountFlag)=1 and type=:DateStr and Range  not like :HostRange");
    } else {
        where = QStringLiteral("where TableName=:Title and CountFlag=:HostCountFlag and (type=:DateStr or Range like  "
                               "'%以上') and Range  not like :HostRange");
        params << qMakePair(QStringLiteral("HostCountFlag"), QVariant(true));
    }
    params << qMakePair(QStringLiteral("DateStr"), QVariant(QStringLiteral("日期时间")))
           << qMakePair(QStringLiteral("HostRange"), QVariant(QString()));
    LibraryQuery q(QStringLiteral("Select EField from  usys_dict ") + where, params);
    QStringList n;
    for (q.first(); !q.eof(); q.next())
        n << q.text(QStringLiteral("EField"));
    appendLines(names, n);
}

void GetFieldRangeText(const QString& title, const QString& field, QString& text)
{
    LibraryQuery q(QStringLiteral("Select Range from  usys_dict where TableName=:Title and EField=:Field"),
                   {{QStringLiteral("Title"), title}, {QStringLiteral("Field"), field}});
    // All rows of the field are taken, one line each, and a blank range keeps its empty line.
    QStringList ranges;
    for (q.first(); !q.eof(); q.next())
        ranges << q.trimmed(QStringLiteral("Range"));
    appendLines(text, ranges);
}

// Joins the dictionary to the registry by title, so a reminder counts only if its application
// still has a registry row, and then only if the user may open it. The first such row is enough.
bool HasPermittedReminders()
{
    try {
        LibraryQuery q(
            QStringLiteral("select event,eventname,intervalday,EField,CField,t2.FirstTable,t2.sFilter,t2.Apptitle "
                           "from usys_dict t1,usys_system t2 where t2.Apptitle=t1.TableName and Event")
            + BoolTrueTest());
        for (q.first(); !q.eof(); q.next())
            if (session().PermittedModules.contains(q.trimmed(QStringLiteral("Apptitle")), Qt::CaseInsensitive))
                return true;
    } catch (const DbError&) {
        // Reminders are then not offered; they change no data, so nothing is lost.
    }
    return false;
}

// Turns a sample format and a number of decimals into a mask: "123,456,789" with "2" gives
// "###,###,###.00", and a blank format with "2" gives "#.00". A digit text of blanks or "0" adds
// no decimals.
QString DisplayFormatMask(const QString& displayFormat, const QString& digit)
{
    QString decimals;
    const QString d = digit.trimmed();
    if (!d.isEmpty()) {
        bool ok = false;
        const int count = d.toInt(&ok);
        // Checked before the format is looked at, so a digit text such as "x" or "-1" throws
        // whatever the format is.
        if (!ok || count < 0)
            throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(digit));
        if (count > 0)
            decimals = QLatin1Char('.') + QString(count, QLatin1Char('0'));
    }
    const QString f = displayFormat.trimmed();
    if (f.isEmpty())
        return QLatin1Char('#') + decimals;
    const QString thousands = QStringLiteral("###,###,###");
    const QString lakh = QStringLiteral("##,##,##,###");
    if (f == QStringLiteral("123,456,789"))
        return thousands + decimals;
    if (f == QStringLiteral("$123,456,789"))
        return QLatin1Char('$') + thousands + decimals;
    if (f == QStringLiteral("123,456,789$"))
        return thousands + decimals + QLatin1Char('$');
    if (f == QStringLiteral("$12,34,56,789"))
        return QLatin1Char('$') + lakh;
    if (f == QStringLiteral("12,34,56,789$"))
        return lakh + decimals + QLatin1Char('$');
    if (f == QStringLiteral("￥123,456,789"))
        return QStringLiteral("￥") + thousands;
    if (f == QStringLiteral("123,456,789￥"))
        return thousands + decimals + QStringLiteral("￥");
    if (f == QStringLiteral("￥12,34,56,789"))
        return QStringLiteral("￥") + lakh;
    if (f == QStringLiteral("12,34,56,789￥"))
        return lakh + decimals + QStringLiteral("￥");
    // Any other text is taken as a finished mask and the decimals are ignored: "0.000" with "2"
    // stays "0.000".
    return f;
}

void ApplyDisplayFormats(zel::db::DataSet* dataSet, const QString& key)
{
    if (!dataSet)
        return;
    QList<zel::db::Field*> numbers;
    for (zel::db::Field* field : dataSet->fields()) {
        // Calculated fields keep the display format they already have.
        if (field->isCalculated())
            continue;
        switch (field->type()) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD:
            numbers << field;
            break;
        default:
            break;
        }
    }
    // Without number fields the dictionary is not queried.
    if (numbers.isEmpty())
        return;
    // The key's rows are read at once, whatever the number of fields: a field's format is its
    // first row's (names compare as the dictionary compares them).
    struct Format {
        QString format;
        QString digit;
    };
    QHash<QString, Format> formats;
    {
        LibraryQuery q(QStringLiteral("Select EField,displayformat,digit from usys_dict where TableName=:HostTable"),
                       {{QStringLiteral("HostTable"), key}});
        for (q.first(); !q.eof(); q.next()) {
            const QString name = NameKey(q.text(QStringLiteral("EField")));
            // Keeps the first row of a name; a later one must not replace it.
            if (!formats.contains(name))
                formats.insert(name, {q.text(QStringLiteral("displayformat")), q.text(QStringLiteral("digit"))});
        }
    }
    for (zel::db::Field* field : std::as_const(numbers)) {
        // The field name goes through the same NameKey as the dictionary's names, otherwise
        // differences in spelling would miss the row.
        const auto it = formats.constFind(NameKey(field->name().trimmed()));
        const bool found = it != formats.constEnd();
        const QString format = found ? it->format : QString();
        const QString digit = found ? it->digit : QString();
        // Money keeps its cents unless the dictionary gives a format or a number of decimals.
        if (field->type() == FieldType::Currency && format.trimmed().isEmpty() && digit.trimmed().isEmpty())
            field->setDisplayFormat(QStringLiteral("#0.00"));
        else
            field->setDisplayFormat(found ? DisplayFormatMask(format, digit) : QStringLiteral("#"));
    }
}

void FitGridColumns(QList<int>& widths, int gridWidth)
{
    // A 64-bit sum, so that many wide columns cannot overflow it.
    qint64 sum = 0;
    for (int w : widths)
        sum += w;
    // A sum of 0 would make the division below fail to give a usable factor.
    if (widths.isEmpty() || sum == 0)
        return;
    // 40 pixels of the grid are kept free. Widths 100 and 200 in a grid of 640 give (640 - 40) /
    // 300 = 2.
    const double factor = double(gridWidth - 40) / double(sum);
    // Adding 0.9 before rounding mostly widens a column by a pixel: 200.9 becomes 201 and 400.9
    // becomes 401.
    for (int& w : widths)
        w = qRound(w * factor + 0.9);
    // Only when the columns were stretched does the last one take 30 more: 401 becomes 431, and
    // 201 + 431 = 632 still fits into 640.
    if (factor > 1)
        widths.last() += 30;
}

int TextWidthForFont(const QString& text, const QFont& font)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

void DoubleQuotes(const QString& text, QString& result)
{
    // Copying first and then working on the copy allows text and result to be the same variable.
    // "O'Neil" becomes "O''Neil", ready to stand between single quotes in a statement.
    result = text;
    result.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// Gives the plain text of a memo field, whether it is stored as bytes or as a string and with or
// without RTF. A missing dataset or a null value leaves the text empty.
void MemoFieldText(const QString& fieldName, zel::db::DataSet* dataSet, QString& text)
{
    text.clear();
    if (!dataSet)
        return;
    const QVariant value = dataSet->fieldByName(fieldName)->value();
    if (value.isNull())
        return;
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        // Bytes that are not RTF are read as GBK text.
        text = zel::text::isRtf(bytes) ? zel::text::rtfToPlainText(bytes) : zel::text::Gbk::decode(bytes);
        return;
    }
    const QString s = value.toString();
    // The encoded copy serves the RTF test and conversion. Plain text is returned from the string
    // itself, so characters that GBK lacks are not lost on the way.
    const QByteArray bytes = zel::text::Gbk::encode(s);
    text = zel::text::isRtf(bytes) ? zel::text::rtfToPlainText(bytes) : s;
}

} // namespace zel
