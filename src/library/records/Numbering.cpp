/*
 * Builds the next free number for a record from the numbers already stored. Each generator reads a
 * maximum from the database and either raises it or falls back to a first number when nothing is
 * found. NextNumber picks the generator by the kind of the rule, and TakeNextNumber adds a check
 * against the stored rows and counts on until a number is free, which is why it insists on an open
 * transaction. The department parts of a number come from the session's department chain.
 * Statement texts are kept per thread, and some lookups can run through held statements that the
 * caller passes in.
 */
#include "library/records/Numbering.h"

#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/directory/OrgTree.h"
#include "library/records/RecordRulesStatements.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkCodec.h"

#include <array>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Params;

namespace zel {

namespace {

// The parameter name written into the condition texts and bound in their Params; both must use
// this one constant or the value is not bound.
const QString HostField = QStringLiteral("Hostfield");

// A where clause with its bound values.
struct Condition {
    // A text that is not empty must begin with exactly " where ", because numberTaken cuts that
    // many characters off to join the rest with "and".
    QString text; // empty, or " where ..."
    Params params;
};

// A LIKE pattern for the texts that start with the prefix: the prefix's wildcard characters
// stand for themselves.
QString startsWithPattern(const QString& prefix)
{
    // Each wildcard is wrapped in brackets, so "A_1" becomes "A[_]1%" and does not match "AB1". An
    // opening bracket needs this too, since it would start a character class.
    QString pattern;
    for (const QChar c : prefix) {
        if (QStringLiteral("*%?_#[").contains(c))
            pattern += QLatin1Char('[') + c + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern + QLatin1Char('%');
}

// The first value of a statement, run through the held statements when there are any.
QVariant scalarOf(Connection& c, HeldStatements* held, const QString& sql, const Params& params)
{
    return held ? held->scalar(c, sql, params) : c.scalar(sql, params);
}

// Whether a statement gives a row.
bool rowExists(Connection& c, HeldStatements* held, const QString& sql, const Params& params)
{
    return held ? held->exists(c, sql, params) : c.scalar(sql, params).isValid();
}

// A maximum over no rows is null and comes back as an empty string, so callers read an empty
// result as "nothing stored yet".
QString maximumText(Connection& c, const QString& sql, const Params& params, HeldStatements* held = nullptr)
{
    const QVariant v = scalarOf(c, held, sql, params);
    return v.isNull() ? QString() : v.toString();
}

// The last entry of the chain when it has one to three entries.
QString lowestDepartment()
{
    const qsizetype n = session().UserDeptChain.size();
    return n >= 1 && n <= 3 ? session().UserDeptChain.at(n - 1) : QString();
}

// The tables whose numbers are counted in the equipment register.
QString numberedTable(const QString& table)
{
    if (table == QStringLiteral("装备入库") || table == QStringLiteral("装备台帐"))
        return QStringLiteral("设备管理");
    return table;
}

// A statement text kept with what it was made of: a run of records (the same rule each time)
// builds it once.
template <size_t N>
struct TextMemo {
    // One slot only: another key rebuilds the text and replaces it. The key must hold everything
    // the build function puts into the text, otherwise a stale statement is returned. Bound values
    // do not belong in it, as they change from record to record while the text stays the same.
    std::array<QString, N> key;
    QString text;
    bool filled = false;

    template <typename Build>
    const QString& get(const std::array<QString, N>& k, Build build)
    {
        if (!filled || k != key) {
            // The key is stored after the build, so a build that throws leaves the old text with
            // its old key.
            text = build();
            key = k;
            filled = true;
        }
        return text;
    }
};

// The rows whose numbers MaxAutoNumber compares: by category, else by department.
Condition highestCondition(const QString& conditionField, const QString& conditionValue, const QString& extraCondition,
                           const QString& deptField)
{
    Condition c;
    // The category is used only when both its field and its value are given. Otherwise the
    // department field decides, and without that either the condition stays empty and the whole
    // table is compared. The extra condition counts only together with a category.
    if (!conditionField.isEmpty() && !conditionValue.isEmpty()) {
        static thread_local TextMemo<2> memo;
        c.text = memo.get({conditionField, extraCondition}, [&] {
            QString text = QStringLiteral(" where ") + BracketName(conditionField) + QStringLiteral("=:") + HostField;
            // The parentheses keep an "or" inside the extra condition from widening the category
            // comparison.
            if (!extraCondition.trimmed().isEmpty())
                text += QStringLiteral(" and (") + extraCondition + QLatin1Char(')');
            return text;
        });
        c.params = {{HostField, conditionValue}};
    } else if (!deptField.trimmed().isEmpty()) {
        static thread_local TextMemo<1> memo;
        // Without a chain the user's group stands in for the department.
        const QString dept = session().UserDeptChain.isEmpty() ? session().CurrentUserGroup : lowestDepartment();
        c.text = memo.get({deptField}, [&] {
            return QStringLiteral(" where ") + BracketName(deptField.trimmed()) + QStringLiteral("=:") + HostField;
        });
        c.params = {{HostField, dept}};
    }
    return c;
}

// MaxAutoNumber; `first` tells whether the number is a first number from the register.
QString highestNumber(Connection& c, const QString& conditionField, const QString& table, const QString& numberField,
                      const QString& conditionValue, const QString& extraCondition, const QString& deptField,
                      bool* first, HeldStatements* held = nullptr)
{
    // The text of the condition is part of the memo key below, so a rule with another category
    // field or extra condition gets its own statement, while another value only changes the
    // parameters.
    const Condition where = highestCondition(conditionField, conditionValue, extraCondition, deptField);
    static thread_local TextMemo<3> memo;
    const QString& sql = memo.get({numberField, table, where.text}, [&] {
        return QStringLiteral("select max(") + BracketName(numberField) + QStringLiteral(") from ")
            + BracketName(numberedTable(table)) + where.text;
    });
    const QString highest = maximumText(c, sql, where.params, held);
    // Set before the fallback below, whose result is already a next number: NextNumber must not
    // raise it again.
    if (first)
        *first = highest.isEmpty();
    if (!highest.isEmpty())
        return highest;
    // No row matched, so the number is built from the department: initials "AB" and code "012"
    // give the prefix "AB-012-", and without a code it is "AB-". NextEquipmentNumber then
    // continues that prefix in the register or starts it at 00001. These lookups do not use the
    // held statements.
    const QString code = GetDeptCode(c);
    const QString prefix = code.isEmpty() ? GetDeptInitials() + QLatin1Char('-')
                                          : GetDeptInitials() + QLatin1Char('-') + code + QLatin1Char('-');
    return NextEquipmentNumber(c, prefix);
}

QString todayDigits()
{
    return CurrentDate().toString(QStringLiteral("yyyyMMdd"));
}

// The day is the start of the number, so the pattern alone limits the search to today. The maximum
// is one of texts, which finds the latest serial as long as the serials have the same length.
QString highestOfToday(Connection& c, const QString& field, const QString& table, const QString& day)
{
    return maximumText(c,
                       QStringLiteral("select max(") + BracketName(field) + QStringLiteral(") from ")
                           + BracketName(table) + QStringLiteral(" where ") + BracketName(field)
                           + QStringLiteral(" like :pattern"),
                       {{QStringLiteral("pattern"), startsWithPattern(day)}});
}

QDate firstOfMonth()
{
    const QDate today = CurrentDate();
    return QDate(today.year(), today.month(), 1);
}

// Two digits at least: 4 gives "04", 12 gives "12".
QString serialText(qint64 n)
{
    return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
}

// The rows a number of the rule (not a monthly serial) must be free among.
Condition heldCondition(const NumberRule& rule)
{
    // An empty condition makes numberTaken look through the whole table of the rule, which is the
    // stricter check.
    if (HighestReadsHeldRows(rule))
        return highestCondition(rule.conditionField, rule.conditionValue, rule.extraCondition, rule.deptField);
    return {};
}

// Whether a stored row of the rule's sequence holds the number.
bool numberTaken(Connection& c, const NumberRule& rule, const QString& number, HeldStatements* held)
{
    Params params;
    // Monthly serials are compared as numbers, so "4" and "04" count as the same serial. Without
    // wholeTable only rows dated from the first of this month on are searched.
    if (rule.kind == NumberRule::Kind::MonthlySerial) {
        bool ok = false;
        const qint64 n = number.trimmed().toLongLong(&ok);
        if (!ok)
            return true; // not a serial: never stored
        static thread_local TextMemo<3> memo;
        const QString& sql = memo.get({rule.table, rule.field, rule.wholeTable ? QStringLiteral("1") : QString()}, [&] {
            QString text = QStringLiteral("select 1 from ") + BracketName(rule.table) + QStringLiteral(" where Val(")
                + BracketName(rule.field) + QStringLiteral(")=:n");
            if (!rule.wholeTable)
                text += QStringLiteral(" and 填表日期 >=:hostdate");
            return text;
        });
        params = {{QStringLiteral("n"), n}};
        if (!rule.wholeTable)
            params.append({QStringLiteral("hostdate"), firstOfMonth()});
        return rowExists(c, held, sql, params);
    }
    params = {{QStringLiteral("number"), number}};
    // The number has to be free only within the rows its maximum was read from; two categories may
    // therefore hold the same number when the rule allows it.
    const Condition sequence = heldCondition(rule);
    static thread_local TextMemo<3> memo;
    const QString& sql = memo.get({rule.table, rule.field, sequence.text}, [&] {
        QString text = QStringLiteral("select 1 from ") + BracketName(rule.table) + QStringLiteral(" where ")
            + BracketName(rule.field) + QStringLiteral("=:number");
        // Drops the leading " where " and joins what remains, so " where X" becomes " and (X)".
        if (!sequence.text.isEmpty())
            text += QStringLiteral(" and (") + sequence.text.mid(QStringLiteral(" where ").size()) + QLatin1Char(')');
        return text;
    });
    // The sequence's values follow the number, in the order their placeholders stand in the text.
    params += sequence.params;
    return rowExists(c, held, sql, params);
}

} // namespace

// True when the highest number is read from the very table the record is stored in. It is false
// for 装备入库 and 装备台帐, whose maximum comes from 设备管理, and for rules that must be unique in the whole
// table; heldCondition then sets no limit.
bool HighestReadsHeldRows(const NumberRule& rule)
{
    return rule.kind == NumberRule::Kind::Highest && !rule.wholeTable && numberedTable(rule.table) == rule.table;
}

// No value at all means that the maximum was not read, because the rule is a monthly serial or the
// column is not a Jet text column. An empty string means that it was read and nothing was found.
// Database errors reach the caller.
std::optional<QString> HighestHeldNumber(Connection& connection, const NumberRule& rule, HeldStatements* held)
{
    if (rule.kind == NumberRule::Kind::MonthlySerial || !connection.isJetTextColumn(rule.table, rule.field))
        return std::nullopt;
    const Condition sequence = heldCondition(rule);
    const QVariant v = scalarOf(connection, held,
                                QStringLiteral("select max(") + BracketName(rule.field) + QStringLiteral(") from ")
                                    + BracketName(rule.table) + sequence.text,
                                sequence.params);
    return v.isNull() ? QString() : v.toString();
}

QString MaxAutoNumber(const QString& conditionField, const QString& table, const QString& numberField,
                      const QString& conditionValue, const QString& extraCondition, const QString& deptField)
{
    return MaxAutoNumber(LibraryConnection(), conditionField, table, numberField, conditionValue, extraCondition,
                         deptField);
}

QString MaxAutoNumber(Connection& connection, const QString& conditionField, const QString& table,
                      const QString& numberField, const QString& conditionValue, const QString& extraCondition,
                      const QString& deptField)
{
    return highestNumber(connection, conditionField, table, numberField, conditionValue, extraCondition, deptField,
                         nullptr);
}

QString MaxAutoNumber(Connection& connection, const QString& conditionField, const QString& table,
                      const QString& numberField, const QString& conditionValue, const QString& extraCondition,
                      const QString& deptField, HeldStatements& held)
{
    return highestNumber(connection, conditionField, table, numberField, conditionValue, extraCondition, deptField,
                         nullptr, &held);
}

QString NextDatedNumber(const QString& field, const QString& table)
{
    return NextDatedNumber(LibraryConnection(), field, table);
}

// Three serial digits follow the eight of the day, so the first number ends in 001. Unlike in
// NextDayNumber, a failing query is passed on to the caller.
QString NextDatedNumber(Connection& connection, const QString& field, const QString& table)
{
    const QString day = todayDigits();
    const QString highest = highestOfToday(connection, field, table, day);
    return highest.isEmpty() ? day + QStringLiteral("001") : IncrementCode(highest);
}

QString NextDayNumber(const QString& field, const QString& table)
{
    return NextDayNumber(LibraryConnection(), field, table);
}

// The first number of the day ends in 010001, six digits where NextDatedNumber has three. A
// failing query gives that same first number.
QString NextDayNumber(Connection& connection, const QString& field, const QString& table)
{
    const QString day = todayDigits();
    try {
        const QString highest = highestOfToday(connection, field, table, day);
        if (!highest.isEmpty())
            return IncrementCode(highest);
    } catch (const DbError&) {
        // The table or field is missing: the first number of the day.
    }
    return day + QStringLiteral("010001");
}

QString NextMonthlySerial(const QString& table)
{
    try {
        return NextMonthlySerial(LibraryConnection(), table);
    } catch (const DbError&) {
        return QStringLiteral("01"); // no library open
    }
}

// The highest serial among the rows dated from the first of this month on, plus one: 3 gives "04"
// and 99 gives "100". A month without rows starts again at "01".
QString NextMonthlySerial(Connection& connection, const QString& table)
{
    try {
        // Read as numbers: the text maximum would put "99" above "100".
        const QVariant highest = connection.scalar(QStringLiteral("select max(Val(序号)) as val from ")
                                                       + BracketName(table)
                                                       + QStringLiteral(" where 填表日期 >=:hostdate"),
                                                   {{QStringLiteral("hostdate"), firstOfMonth()}});
        if (!highest.isNull())
            return serialText(highest.toLongLong() + 1);
    } catch (const DbError&) {
        // The table or a column is missing: the first serial.
    }
    return QStringLiteral("01");
}

QString LastCaseNumber(const QString& prefix, const QString& table)
{
    try {
        return LastCaseNumber(LibraryConnection(), prefix, table);
    } catch (const DbError&) {
        return prefix + CurrentDate().toString(QStringLiteral("MMdd")) + QStringLiteral("000");
    }
}

// Returns the last number in use, not the next one; NextNumber raises it. With the prefix "A" on 7
// March the start is "A0307", and "A0307000" is returned when no case is stored for the day.
QString LastCaseNumber(Connection& connection, const QString& prefix, const QString& table)
{
    // Read once, so that the number's start and the 登记日期 condition cannot fall on different days
    // around midnight. The date condition is needed because month and day carry no year: the
    // pattern alone would also match the same day of earlier years.
    const QDate today = CurrentDate();
    const QString start = prefix + today.toString(QStringLiteral("MMdd"));
    try {
        const QString highest = maximumText(
            connection,
            QStringLiteral("select max(案件编号) as val from ") + BracketName(table)
                + QStringLiteral(" where 登记日期 =:hostdate and 案件编号 like :pattern"),
            {{QStringLiteral("hostdate"), today}, {QStringLiteral("pattern"), startsWithPattern(start)}});
        if (!highest.isEmpty())
            return highest;
    } catch (const DbError&) {
        // The table or a column is missing: the number before the first of the day.
    }
    return start + QStringLiteral("000");
}

QString NextEquipmentNumber(const QString& prefix)
{
    try {
        return NextEquipmentNumber(LibraryConnection(), prefix);
    } catch (const DbError&) {
        return {}; // no library open
    }
}

QString NextEquipmentNumber(Connection& connection, const QString& prefix)
{
    // The second column is tried only when the query on the first one fails. A first column that
    // exists but holds no number with the prefix already settles the result as the prefix plus
    // "00001". An empty string comes back when both queries fail.
    for (const QString& column : {QStringLiteral("编号"), QStringLiteral("设备编号")}) {
        try {
            const QString highest = maximumText(connection,
                                                QStringLiteral("select max(") + column
                                                    + QStringLiteral(") from 设备管理 where ") + column
                                                    + QStringLiteral(" like :pattern"),
                                                {{QStringLiteral("pattern"), startsWithPattern(prefix)}});
            return highest.isEmpty() ? prefix + QStringLiteral("00001") : IncrementCode(highest);
        } catch (const DbError&) {
            // No such column (or no register): the other name, then nothing.
        }
    }
    return {};
}

QString GetDeptInitials()
{
    QString initials;
    // Characters that take two bytes in GBK are replaced by their pinyin initial; the others, such
    // as Latin letters and digits, are kept as they are.
    for (const QChar c : lowestDepartment())
        initials += zel::text::Gbk::byteLength(QString(c)) == 2 ? PinyinInitial(QString(c)) : QString(c);
    return initials;
}

QString GetDeptCode()
{
    return GetDeptCode(LibraryConnection());
}

QString GetDeptCode(Connection& connection)
{
    const QString sql = QStringLiteral("select bmid from usys_org where name =:name");
    const Params params{{QStringLiteral("name"), lowestDepartment()}};
    QVariant code;
    try {
        code = connection.scalar(sql, params);
    } catch (const DbError&) {
        // AssignDeptCodes is not told which connection to work on, so it is tried only when this
        // is the open library's own; for another connection the error goes on to the caller. A
        // second failure after it is not caught.
        if (&connection != OpenLibraryConnection())
            throw;
        AssignDeptCodes(); // the departments have no codes yet
        code = connection.scalar(sql, params);
    }
    return code.isNull() ? QString() : code.toString().trimmed();
}

// Only computes a number and reserves nothing: two calls with no row stored in between give the
// same result. TakeNextNumber is the one that checks it against the stored rows.
QString NextNumber(Connection& connection, const NumberRule& rule)
{
    switch (rule.kind) {
    case NumberRule::Kind::Highest: {
        bool first = false;
        const QString highest = highestNumber(connection, rule.conditionField, rule.table, rule.field,
                                              rule.conditionValue, rule.extraCondition, rule.deptField, &first);
        // Happens when the table has no number yet and NextEquipmentNumber could read neither
        // column of the register.
        if (highest.isEmpty())
            return QStringLiteral("1");
        // A first number is already the next one to use, while a maximum read from the table is in
        // use and has to be raised.
        return first ? highest : IncrementCode(highest);
    }
    case NumberRule::Kind::Dated:
        return NextDatedNumber(connection, rule.field, rule.table);
    case NumberRule::Kind::Daily:
        return NextDayNumber(connection, rule.field, rule.table);
    case NumberRule::Kind::MonthlySerial:
        return NextMonthlySerial(connection, rule.table);
    case NumberRule::Kind::Case:
        // LastCaseNumber gives the last number or the one ending in 000, so raising it is right in
        // both cases.
        return IncrementCode(LastCaseNumber(connection, rule.prefix, rule.table));
    case NumberRule::Kind::Equipment:
        return NextEquipmentNumber(connection, rule.prefix);
    }
    return {};
}

QString TakeNextNumber(Connection& connection, const NumberRule& rule, const QString& proposed)
{
    return TakeNextNumber(connection, rule, proposed, nullptr);
}

// Returns the proposed number when it is still free, else the first free one counted up from
// NextNumber. The caller has to store the record in the same transaction, since the check holds
// nothing by itself. Throws DbError when no transaction is open or no free number is found.
QString TakeNextNumber(Connection& connection, const NumberRule& rule, const QString& proposed, HeldStatements* held)
{
    if (!connection.inTransaction())
        throw DbError(QStringLiteral("自动编号必须在保存记录的事务中取得"));
    if (!proposed.isEmpty() && !numberTaken(connection, rule, proposed, held))
        return proposed;
    // With "9" and "10" stored, the text maximum is "9"; raising it gives "10", which is taken,
    // and the loop goes on to "11".
    QString number = NextNumber(connection, rule);
    // The sequence may hold numbers above the highest one (texts compare letter by letter, so
    // "9" is above "10"), and a proposed number may have been taken meanwhile: count on to the
    // first free one.
    constexpr int MaxTries = 10000;
    // The limit ends the search in a table where every candidate is taken. An empty number leaves
    // the loop early and ends in the same error, so an empty number is never returned.
    for (int i = 0; i < MaxTries; ++i) {
        if (number.isEmpty())
            break;
        if (!numberTaken(connection, rule, number, held))
            return number;
        number = IncrementCode(number);
    }
    throw DbError(QStringLiteral("找不到可用的自动编号: %1.%2").arg(rule.table, rule.field));
}

} // namespace zel
