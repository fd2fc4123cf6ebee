#pragma once
// Record numbers of new records: the highest number of a table (by category or by the user's
// department), numbers of the day ("yyyymmdd" followed by a counter), the serial of the month,
// case numbers of the day, equipment numbers with a department prefix, and the department's
// initials and code that those prefixes are made of.
//
// Each routine reads today's date through the clock of Clock.h. Table and field names are
// written into the statements in brackets; values are bound.
//
// Two users adding records to one library at once must not get the same number. The routines
// above only read the stored rows, so they show the number a new record will probably get; the
// number is made sure of when the record is posted: the poster opens a write transaction
// (zel::db::Transaction, which holds the library's write lock until it ends), calls
// TakeNextNumber for the field, writes the row and commits. No other writer can store a row in
// between, so the number taken is still free when the row is written.

#include <QString>

#include <optional>

namespace zel::db {
class Connection;
}

namespace zel {

class HeldStatements;

// The highest number of a table, as the new-record rules increment it:
// "select max(<numberField>) from <table>", from 设备管理 for the tables 装备入库 and 装备台帐;
// with a condition field and value, only the rows where that field holds the value (and that
// meet the extra condition, when it is not blank); otherwise, when the department field (the
// application's department column) is not blank, only the rows of the user's department: the lowest entry of UserDeptChain (empty when the
// chain is longer than three), or CurrentUserGroup when the chain is empty.
// When no row has a number, a first number: NextEquipmentNumber of GetDeptInitials + "-" +
// GetDeptCode + "-" (GetDeptInitials + "-" without a department code), empty when the register
// cannot be read. A failing statement throws zel::db::DbError.
QString MaxAutoNumber(const QString& conditionField, const QString& table, const QString& numberField,
                      const QString& conditionValue, const QString& extraCondition, const QString& deptField);
QString MaxAutoNumber(zel::db::Connection& connection, const QString& conditionField, const QString& table,
                      const QString& numberField, const QString& conditionValue, const QString& extraCondition,
                      const QString& deptField);
// The same for a run of records: the statement is prepared once, in `held`.
QString MaxAutoNumber(zel::db::Connection& connection, const QString& conditionField, const QString& table,
                      const QString& numberField, const QString& conditionValue, const QString& extraCondition,
                      const QString& deptField, HeldStatements& held);

// The next number of today, "yyyymmdd" followed by three digits: IncrementCode of the highest
// stored number that starts with today's date, else the date followed by "001". A failing
// statement throws zel::db::DbError.
QString NextDatedNumber(const QString& field, const QString& table);
QString NextDatedNumber(zel::db::Connection& connection, const QString& field, const QString& table);

// The next number of today, "yyyymmdd" followed by six digits: IncrementCode of the highest
// stored number that starts with today's date, else (also on any error) the date followed by
// "010001".
QString NextDayNumber(const QString& field, const QString& table);
QString NextDayNumber(zel::db::Connection& connection, const QString& field, const QString& table);

// The next serial 序号 of this month, two digits at least ("01".."09", "10", "11", ... "100"):
// one more than the highest 序号 (read as a number, so "100" counts above "99") of the rows
// whose 填表日期 is in this month or later; "01" without such rows and on any error.
QString NextMonthlySerial(const QString& table);
QString NextMonthlySerial(zel::db::Connection& connection, const QString& table);

// The highest case number 案件编号 of today for the prefix (registered today, 登记日期, and
// starting with the prefix followed by today's month and day, "mmdd"), unchanged: the caller
// increments it. Without one (and on any error) the prefix, "mmdd" and "000": "LF0305000".
QString LastCaseNumber(const QString& prefix, const QString& table);
QString LastCaseNumber(zel::db::Connection& connection, const QString& prefix, const QString& table);

// The next equipment number with the prefix: IncrementCode of the highest 编号 (or, when the
// register has no 编号, 设备编号) of 设备管理 that starts with the prefix, else the prefix
// followed by "00001". Empty when the register cannot be read.
QString NextEquipmentNumber(const QString& prefix);
QString NextEquipmentNumber(zel::db::Connection& connection, const QString& prefix);

// The pinyin initials of the user's lowest department (the last entry of UserDeptChain when it
// has one to three entries), each Chinese character replaced by its PinyinInitial and other
// characters kept: "网络中心" gives "WLZX". Empty for a chain of any other length.
QString GetDeptInitials();

// The department code (usys_org.bmid, trimmed) of the user's lowest department; empty when the
// department has none or is not found. When usys_org has no bmid column yet, AssignDeptCodes
// numbers the departments first. A failing statement throws zel::db::DbError.
QString GetDeptCode();
QString GetDeptCode(zel::db::Connection& connection);

// How the number of a field is made, for TakeNextNumber.
struct NumberRule {
    enum class Kind {
        Highest,       // MaxAutoNumber incremented: "1" when the table has none, a first
                       // number from the equipment register taken as it is
        Dated,         // NextDatedNumber
        Daily,         // NextDayNumber
        MonthlySerial, // NextMonthlySerial (the field is 序号)
        Case,          // LastCaseNumber incremented (the field is 案件编号)
        Equipment,     // NextEquipmentNumber (table and field: the register's)
    };
    Kind kind = Kind::Highest;
    QString table;          // the table the record is posted to
    QString field;          // the numbered field
    QString conditionField; // Highest: as for MaxAutoNumber
    QString conditionValue;
    QString extraCondition;
    QString deptField;
    QString prefix; // Case and Equipment
    // The number must be free in the whole table (the field is also a unique field), not only
    // among the numbers of its own sequence (its category, department or month).
    bool wholeTable = false;
};

// The next number by the rule, from the stored rows; nothing is checked or reserved.
QString NextNumber(zel::db::Connection& connection, const NumberRule& rule);

// The highest number among the stored rows a number of the rule must be free among (empty when
// there are none), when the field is text in the library's text order: a number above it by
// compareJetText is free. Nothing for a monthly serial or a field stored otherwise.
std::optional<QString> HighestHeldNumber(zel::db::Connection& connection, const NumberRule& rule,
                                         HeldStatements* held = nullptr);

// Whether MaxAutoNumber, given the rule's table, field and conditions, reads exactly the stored rows
// a number of the rule must be free among: its highest is then HighestHeldNumber's.
bool HighestReadsHeldRows(const NumberRule& rule);

// The number a record is posted with, inside the write transaction that posts it: the proposed
// number (the one the new record shows) when no stored row of its sequence holds it, else the
// next number by the rule; a number that is held already is followed by the next one
// (IncrementCode) until a free one is found. Throws zel::db::DbError when the connection is not
// in a transaction or a statement fails.
QString TakeNextNumber(zel::db::Connection& connection, const NumberRule& rule, const QString& proposed = {});
// The same for a run of records: the statements that look for a held number are prepared once,
// in `held` (null: prepared each time).
QString TakeNextNumber(zel::db::Connection& connection, const NumberRule& rule, const QString& proposed,
                       HeldStatements* held);

} // namespace zel
