/*
 * Checks what the dictionary editor shows and accepts, and brings the usys_dict rows of an
 * application in line with the columns of its physical table. The checks are pure text functions
 * that need no connection. The writer goes from title to registry row, from there to table and
 * field list, then compares the table's columns with the rows already stored, matching names in
 * lower case. Its deletes, updates and inserts share one transaction that is committed at the very
 * end, so an exception on the way leaves nothing half written.
 */
#include "definition/DictionaryRules.h"

#include "definition/TableManager.h"
#include "library/core/Messages.h"
#include "library/directory/Dictionary.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldValues.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

using zel::db::ColumnInfo;
using zel::db::Connection;

bool ShownInDictTree(const QString& title, const QString& flag)
{
    if (title == QStringLiteral("信息统计"))
        return false;
    // The flag is trimmed but the title is not: flag " 1 " with title "库存统计" is hidden, while the
    // same title with flag "0" is shown.
    return !(flag.trimmed() == QStringLiteral("1") && title.endsWith(QStringLiteral("统计")));
}

namespace {

bool holdsOperator(const QString& text)
{
    // The minus stands first in the brackets so that it is a literal and not a range. One operator
    // anywhere is enough and nothing is evaluated, so "-5" matches as well as "2*3".
    static const QRegularExpression operators(QStringLiteral("[-+*/]"));
    return text.contains(operators);
}

bool isWholeNumber(const QString& text)
{
    // The whole text must convert: "12" passes, while "12.5" and a blank text fail.
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

bool isNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

QString DictDefaultValueError(const QString& type, const QString& text)
{
    // Tested untrimmed, so a text of blanks only goes on to the check of its type.
    if (text.isEmpty())
        return {};
    const QString t = type.trimmed();
    if (t == QStringLiteral("日期") || t == QStringLiteral("日期时间")) {
        // The two keywords are recognised before parsing, since they are words and not dates.
        const QString upper = text.trimmed().toUpper();
        if (upper == QStringLiteral("DATETIME") || upper == QStringLiteral("DATE"))
            return {};
        const auto parsed = zel::db::parseDateTimeText(text.trimmed());
        // Only a pure date passes. A text that parses to both a date and a time is refused, as is
        // a time alone.
        if (parsed && parsed->date.isValid() && !parsed->time.isValid())
            return {};
        return QStringLiteral("日期格式无效,不能作为默认值!要定义该字段为当前日期+时间，输入DATETIME");
    }
    if (t == QStringLiteral("时间")) {
        const auto parsed = zel::db::parseDateTimeText(text.trimmed());
        // The mirror of the date rule: a time passes only without a date beside it.
        if (parsed && parsed->time.isValid() && !parsed->date.isValid())
            return {};
        return QStringLiteral("时间格式无效,不能作为默认值!");
    }
    if (t == QStringLiteral("货币")) {
        if (holdsOperator(text) || isNumber(text))
            return {};
        return QStringLiteral("货币值无效,不能作为默认值!");
    }
    if (t == QStringLiteral("整数") || t == QStringLiteral("浮点") || t == QStringLiteral("自动")) {
        // An expression is let through before the number tests, which would refuse it: "2*3"
        // converts to neither a whole number nor a fraction.
        if (holdsOperator(text))
            return {};
        // A floating-point field takes a fraction too.
        if (t == QStringLiteral("浮点") ? isNumber(text) : isWholeNumber(text))
            return {};
        return QStringLiteral("输入值无效，不能作为默认值!");
    }
    // Types without a rule above take any text.
    return {};
}

bool DictRangeInOrder(const QString& minimum, const QString& maximum)
{
    bool minOk = false, maxOk = false;
    const double lo = minimum.trimmed().toDouble(&minOk);
    const double hi = maximum.trimmed().toDouble(&maxOk);
    // Equal bounds are in order. "5" and "3" give false, but "" and "3" give true because only two
    // readable numbers can contradict each other.
    return !minOk || !maxOk || hi >= lo;
}

QString DictTableOfTitle(Connection& c, const QString& title)
{
    zel::db::Statement st = c.prepare(QStringLiteral("select FirstTable from usys_system where AppTitle=:t"),
                                      {{QStringLiteral("t"), title}});
    // Several registry rows may carry the same title; those whose table is blank after trimming
    // are passed over.
    while (st.step()) {
        const QString table = st.value(0).toString().trimmed();
        if (!table.isEmpty())
            return table;
    }
    return {};
}

DictWriteCount WriteModuleDict(Connection& c, const QString& title, DictWrite mode)
{
    DictWriteCount count;
    QString table, fieldList;
    {
        zel::db::Statement st = c.prepare(QStringLiteral("select FirstFieldList,FirstTable from usys_system "
                                                         "where AppTitle=:t and FirstTable<>:empty"),
                                          {{QStringLiteral("t"), title}, {QStringLiteral("empty"), QString()}});
        // Only the first matching row counts, so its field list and table belong together.
        if (!st.step())
            return count;
        fieldList = st.value(0).toString().trimmed();
        table = st.value(1).toString().trimmed();
    }
    if (table.isEmpty())
        return count;
    // A list naming "*" selects every column, as an empty one does.
    bool every = fieldList.isEmpty();
    // One "*" among the items is enough: "a, *" takes every column, just as an empty list does.
    for (const QString& item : fieldList.split(QLatin1Char(',')))
        every = every || item.trimmed() == QStringLiteral("*");
    QList<ColumnInfo> columns;
    for (const ColumnInfo& col : c.columns(table))
        if (every || FieldInFieldList(col.name, fieldList, false))
            columns << col;

    zel::db::Transaction work(c);
    // The rows kept, by field name; field names compare as the database compares column names.
    QHash<QString, qint64> rows;
    QSet<QString> present;
    // Filled from all columns of the table, not from the filtered list. A regeneration therefore
    // keeps the row of a column that merely fell out of the field list and removes only rows whose
    // column is gone from the table.
    for (const ColumnInfo& col : c.columns(table))
        present.insert(col.name.toLower());
    {
        zel::db::Statement st = c.prepare(QStringLiteral("select id,EField from usys_dict where TableName=:t"),
                                          {{QStringLiteral("t"), title}});
        // Ids are collected first and deleted after the reading ends, so the table is not changed
        // under the open query.
        QList<qint64> gone;
        while (st.step()) {
            const QString field = st.value(1).toString().trimmed().toLower();
            if (mode == DictWrite::Regenerate && !present.contains(field))
                gone << st.value(0).toLongLong();
            else
                rows.insert(field, st.value(0).toLongLong());
        }
        // Assigning an empty statement lets go of the query before the deletes touch the same
        // table.
        st = zel::db::Statement();
        for (qint64 id : gone)
            c.execute(QStringLiteral("delete from usys_dict where id=:id"), {{QStringLiteral("id"), id}});
        count.removed = int(gone.size());
    }

    // Flags that an older dictionary may lack are written where it has them.
    QSet<QString> dictColumns;
    for (const ColumnInfo& col : c.columns(QStringLiteral("usys_dict")))
        dictColumns.insert(col.name.toLower());
    // Names and values pair up by position, so an entry added to one list needs its partner at the
    // same place in the other. The parameter :f appears twice, which makes the caption start out
    // equal to the field name.
    QStringList names{QStringLiteral("TableName"), QStringLiteral("EField"),    QStringLiteral("CField"),
                      QStringLiteral("Type"),      QStringLiteral("FieldSize"), QStringLiteral("IsDefine"),
                      QStringLiteral("MaxValue"),  QStringLiteral("MinValue")};
    QStringList values{QStringLiteral(":t"),    QStringLiteral(":f"), QStringLiteral(":f"), QStringLiteral(":type"),
                       QStringLiteral(":size"), QStringLiteral("1"),  QStringLiteral("0"),  QStringLiteral("0")};
    for (const char* flag : {"IsNull", "AutoAdd", "IsUnique", "ChooseInput", "Radio", "DocFile", "Event", "ReadOnly",
                             "CountFlag", "fvtSum", "fvtAvg", "fvtCount", "ChooseGrid"}) {
        const QString name = QString::fromLatin1(flag);
        if (dictColumns.contains(name.toLower())) {
            names << name;
            values << QStringLiteral("0");
        }
    }
    const QString insert = QStringLiteral("insert into usys_dict (") + names.join(QLatin1Char(','))
        + QStringLiteral(") values (") + values.join(QLatin1Char(',')) + QLatin1Char(')');

    for (const ColumnInfo& col : columns) {
        QString type;
        FieldTypeName(col.type, type);
        const auto kept = rows.constFind(col.name.toLower());
        if (kept != rows.constEnd()) {
            // Creating leaves an existing row as it is and counts it nowhere, so running it again
            // adds only what is missing.
            if (mode == DictWrite::Create)
                continue;
            // A column that reports size 0 gets its type rewritten, while the size already stored
            // stays.
            if (col.size != 0)
                c.execute(QStringLiteral("update usys_dict set Type=:type,FieldSize=:size where id=:id"),
                          {{QStringLiteral("type"), type},
                           {QStringLiteral("size"), col.size},
                           {QStringLiteral("id"), kept.value()}});
            else
                c.execute(QStringLiteral("update usys_dict set Type=:type where id=:id"),
                          {{QStringLiteral("type"), type}, {QStringLiteral("id"), kept.value()}});
            ++count.updated;
            continue;
        }
        // Creating stores any size other than 0. Regenerating stores it for texts only: a text
        // column of size 20 gets 20, a numeric column of size 8 gets null.
        const bool sized = col.size != 0 && (mode == DictWrite::Create || type == QStringLiteral("字符"));
        c.execute(insert,
                  {{QStringLiteral("t"), title},
                   {QStringLiteral("f"), col.name},
                   {QStringLiteral("type"), type},
                   {QStringLiteral("size"), sized ? QVariant(col.size) : QVariant()}});
        ++count.added;
    }
    work.commit();
    return count;
}

bool CreateDictFile(const QString& path)
{
    try {
        // The connection is local, made just to create the file, and ends with this block.
        Connection file;
        file.openFile(path, true);
        return true;
    } catch (const zel::db::DbError& e) {
        zel::ShowMessageBox(e.message(), zel::MessageIcon::Error);
        return false;
    }
}
