#pragma once
// The rules of the customer applications that their record forms run: the gift issue checked
// against the stock, the case report and pass-on, and the change and death register of retired
// people. The decisions are pure functions; the writes put every value into the library bound and
// keep what belongs together in one transaction. None shows a message: the form shows what they
// return or throw.

#include "library/records/CustomerRules.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace zel::db {
class Connection;
class DataSet;
} // namespace zel::db

namespace zel {

class RecordRules;

// ---- Gift issues (礼品领用登记) ----

// The gift's name as the stock lists it: the text before the first "(", without trailing blanks.
QString GiftBaseName(const QString& name);
// Whether the quantity may be issued: more than 0 and not more than the stock (none: the gift has
// no stock row, nothing may be issued).
bool GiftIssueAllowed(Amount quantity, const std::optional<Amount>& stock);
// "出库数量应该是大于0，小于" + the stock (0 without a stock row).
QString GiftQuantityMessage(const std::optional<Amount>& stock);
// The rule on a detail row that is about to be written: the stock (GiftStock) is read now; an issue it allows
// gets the base name into 礼品名称 and an empty text back, any other the message. A quantity that
// is no number is refused like 0.
QString CheckGiftIssue(zel::db::DataSet& row);

// ---- Case report and pass-on (信息上报, 信息分类) ----

struct CaseDispatch {
    QString question;     // asked before the date is set
    QString dateField;    // the column that gets the current date and time
    QString confirmation; // shown once it is saved
    bool saveFirst;       // the current record is saved before the question
};
// "案件上报" reports the case; any other caption ("案件下发") passes it on.
CaseDispatch CaseDispatchFor(const QString& buttonCaption);

// ---- Retired people: the change and death panel (退休在册人员) ----

// How the panel was opened: the "死亡" button, an edit of the record, a new record saved.
enum class RetireeEntry { Death, Change, New };

struct RetireePanelState {
    QString type;       // the type shown (the combo box is locked)
    bool changePanel;   // 变更字段 / 变更前 / 变更后
    bool deathPanel;    // 死亡时间
    bool cancelEnabled; // "取消"
};
RetireePanelState RetireePanelFor(RetireeEntry entry);

// The sub-panels for a type: the change panel unless "新增" or "死亡", the death panel for "死亡".
struct RetireeSubPanels {
    bool changePanel;
    bool deathPanel;
};
RetireeSubPanels RetireeSubPanelsFor(const QString& type);

// The checks of a panel save, in order; the message of the first that fails, else empty.
QString RetireePanelCheck(const QString& type, bool changePanel, const QString& field, const QString& newValue);

// The running-record fields, which collect entries instead of taking a new value.
bool IsRunningRecordField(const QString& field);
// The entry trimmed; alone when the field is empty, else after the old text and CR LF.
QString AppendRunningRecord(const QString& oldText, const QString& entry);

// The field an entry of the change-field list stands for: the list shows the dictionary's
// captions ("field=caption" lines of the caption map) of the ordinary fields and the names of
// memo fields. The first field in `fieldNames` whose caption is the entry, else the field named
// so, else empty.
QString ChangeFieldOfEntry(const QStringList& captionMap, const QStringList& fieldNames, const QString& entry);

// What a change row records besides the person.
struct RetireeChange {
    QString type;   // 异动类型
    bool withField; // 变更字段, 变更前信息 and 变更后信息 are written
    QString field;  // the change field (its caption as listed)
    QString before; // trimmed
    QString after;  // trimmed
    QString date;   // 异动时间: the day in the system's short date form
};

using RowValues = QList<QPair<QString, QVariant>>;

// The 异动情况 row: 管理部门, 管理员, 姓名, 参保编号 and 身份证号 of the master's current record
// (those it has), then the change.
RowValues RetireeChangeRow(const zel::db::DataSet& master, const RetireeChange& change);
// The 死亡人员 row: every column of the master's current record that the archive also has, except
// ID (any case), then 死亡时间 and 异动时间.
RowValues DeathArchiveRow(const zel::db::DataSet& master, const QStringList& archiveColumns, const QDateTime& died,
                          const QString& date);
// Appends one row with the values bound. A failing statement throws zel::db::DbError.
void InsertRow(zel::db::Connection& connection, const QString& table, const RowValues& values);

// A change of a field of the person: the master's field takes the value (converted to the field's
// type) and the change row is written with it, in one transaction. A value the field cannot take
// throws zel::db::DbError before anything is written (the master's edit is cancelled); false when
// the edit or the post was refused or failed (a failure's message was shown, nothing is written,
// the record is as stored).
bool RegisterRetireeChange(zel::db::DataSet& master, RecordRules& rules, const QString& field, const QString& value,
                           const RetireeChange& change);

// A death: the change row, the archive row in 死亡人员 and the deletion of the person, in one
// transaction, the deletion without a question. A failing write throws zel::db::DbError after
// everything is undone (the person is still shown); false when the deletion was refused (its
// message was shown).
bool RegisterRetireeDeath(zel::db::DataSet& master, RecordRules& rules, const RetireeChange& change,
                          const QDateTime& died);

} // namespace zel
