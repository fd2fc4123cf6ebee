/*
 * Backs the record forms for gift issues, case dispatch and retired people with small decision
 * functions and three writers. Control starts in the form: the decisions return a message, a
 * caption set or a panel state, and the form then calls a register function. Both register
 * functions build their rows as name and value pairs from the master's current record and hand
 * them to InsertRow. They rely on RecordRules for the post or the deletion, so the extra rows
 * share its transaction and are undone with it.
 */
#include "library/records/RecordFormRules.h"

#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/records/RecordRules.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/text/FieldText.h"

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;
using zel::db::FieldType;

namespace zel {

// ---- Gift issues ----

QString GiftBaseName(const QString& name)
{
    // "茶杯 (蓝)" is cut at index 3 to "茶杯 " and the loop then drops the blank, giving "茶杯". A name
    // that starts with the bracket gives an empty text.
    const qsizetype bracket = name.indexOf(QLatin1Char('('));
    QString base = bracket < 0 ? name : name.left(bracket);
    while (!base.isEmpty() && base.back().isSpace())
        base.chop(1);
    return base;
}

bool GiftIssueAllowed(Amount quantity, const std::optional<Amount>& stock)
{
    // With a stock of 5, a quantity of 5 passes, while 0 and 6 are refused.
    return stock && quantity.units() > 0 && quantity.units() <= stock->units();
}

QString GiftQuantityMessage(const std::optional<Amount>& stock)
{
    return QStringLiteral("出库数量应该是大于0，小于") + stock.value_or(Amount()).toString();
}

QString CheckGiftIssue(DataSet& row)
{
    Field* name = row.findField(QStringLiteral("礼品名称"));
    Field* quantity = row.findField(QStringLiteral("出库数量"));
    if (!name || !quantity)
        return {}; // a detail without the gift columns is no issue
    const QString base = GiftBaseName(name->asString());
    // The stock is looked up by the shortened name, so "茶杯 (蓝)" and "茶杯" draw on the same stock.
    const std::optional<Amount> stock = GiftStock(base);
    Amount wanted;
    try {
        // Floating fields are converted from their number, others from their text. Text that is no
        // number throws ConversionError, which becomes the ordinary refusal below.
        wanted = quantity->type() == FieldType::Float ? Amount::fromDouble(quantity->asFloat())
                                                      : Amount::fromText(quantity->asString());
    } catch (const ConversionError&) {
        return GiftQuantityMessage(stock);
    }
    if (!GiftIssueAllowed(wanted, stock))
        return GiftQuantityMessage(stock);
    // The name is written last, so a refused row keeps what was typed, and a name already in base
    // form is not set again.
    if (base != name->asString())
        name->setAsString(base);
    return {};
}

// ---- Case report and pass-on ----

CaseDispatch CaseDispatchFor(const QString& buttonCaption)
{
    // The caption must match exactly; one with an extra blank would be passed on instead of
    // reported.
    if (buttonCaption == QStringLiteral("案件上报"))
        return {QStringLiteral("确定提交该案件到维稳办吗?"), QStringLiteral("上报日期"),
                QStringLiteral("案件上报完成!"), false};
    return {QStringLiteral("确定下发该案件吗?"), QStringLiteral("下发日期"), QStringLiteral("案件下发完成!"), true};
}

// ---- Retired people ----

RetireeSubPanels RetireeSubPanelsFor(const QString& type)
{
    const bool death = type == QStringLiteral("死亡");
    // The order is change panel, death panel: "死亡" gives false, true; "新增" gives false, false;
    // another type, even an empty one, gives true, false.
    return {!death && type != QStringLiteral("新增"), death};
}

RetireePanelState RetireePanelFor(RetireeEntry entry)
{
    const QString type = entry == RetireeEntry::Death ? QStringLiteral("死亡")
        : entry == RetireeEntry::Change               ? QStringLiteral("变更信息")
                                                      : QStringLiteral("新增");
    const RetireeSubPanels panels = RetireeSubPanelsFor(type);
    // A new person's entry must be registered: no "取消".
    return {type, panels.changePanel, panels.deathPanel, entry != RetireeEntry::New};
}

QString RetireePanelCheck(const QString& type, bool changePanel, const QString& field, const QString& newValue)
{
    if (type.isEmpty())
        return QStringLiteral("异动类型不能为空!");
    // Field and new value are required only while the change panel is used, so a death passes with
    // both empty.
    if (changePanel && field.isEmpty())
        return QStringLiteral("变更字段不能为空!");
    if (changePanel && newValue.isEmpty())
        return QStringLiteral("变更后信息不能为空!");
    return {};
}

bool IsRunningRecordField(const QString& field)
{
    for (const char* name : {"活动情况", "困难补助", "住院探视", "走访慰问", "生日祝寿", "健康情况", "重点情况"})
        if (field == QString::fromUtf8(name))
            return true;
    return false;
}

QString AppendRunningRecord(const QString& oldText, const QString& entry)
{
    const QString added = entry.trimmed();
    return oldText.isEmpty() ? added : oldText + QStringLiteral("\r\n") + added;
}

QString ChangeFieldOfEntry(const QStringList& captionMap, const QStringList& fieldNames, const QString& entry)
{
    if (entry.isEmpty())
        return {};
    // All captions are tried before any field name. If field B has the caption "A", the entry "A"
    // means B even when a field named A comes earlier in the list.
    for (const QString& name : fieldNames) {
        QString caption;
        zel::text::CaptionFromValueList(captionMap, name, caption);
        if (caption.trimmed() == entry)
            return name;
    }
    for (const QString& name : fieldNames)
        if (name.compare(entry, Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

namespace {

QVariant valueOf(const DataSet& master, const char* name)
{
    const Field* f = master.findField(QString::fromUtf8(name));
    return f ? f->value() : QVariant();
}

} // namespace

RowValues RetireeChangeRow(const DataSet& master, const RetireeChange& change)
{
    RowValues row;
    // Columns the master lacks are left out of the row rather than written as null.
    for (const char* name : {"管理部门", "管理员", "姓名", "参保编号", "身份证号"})
        if (master.findField(QString::fromUtf8(name)))
            row.append({QString::fromUtf8(name), valueOf(master, name)});
    row.append({QStringLiteral("异动类型"), change.type});
    if (change.withField) {
        row.append({QStringLiteral("变更字段"), change.field});
        row.append({QStringLiteral("变更前信息"), change.before});
        row.append({QStringLiteral("变更后信息"), change.after});
    }
    row.append({QStringLiteral("异动时间"), change.date});
    return row;
}

RowValues DeathArchiveRow(const DataSet& master, const QStringList& archiveColumns, const QDateTime& died,
                          const QString& date)
{
    const QString diedName = QStringLiteral("死亡时间");
    const QString dateName = QStringLiteral("异动时间");
    RowValues row;
    for (const Field* f : master.fields()) {
        // The two dates are appended after the loop; copying them here as well would name a column
        // twice in the insert statement.
        if (f->isCalculated() || f->name().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
            || f->name() == diedName || f->name() == dateName)
            continue;
        for (const QString& column : archiveColumns)
            if (column.compare(f->name(), Qt::CaseInsensitive) == 0) {
                // The archive's spelling of the column is used, and the break keeps a field from
                // being added twice.
                row.append({column, f->value()});
                break;
            }
    }
    row.append({diedName, died});
    row.append({dateName, date});
    return row;
}

void InsertRow(zel::db::Connection& connection, const QString& table, const RowValues& values)
{
    QStringList names, marks;
    zel::db::Params params;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Parameters are named by position, so column names never have to serve as parameter
        // names: two values give the marks :v0,:v1. The list must hold at least one pair, or the
        // statement has no columns.
        const QString param = QStringLiteral("v%1").arg(i);
        names << BracketName(values[i].first);
        marks << QLatin1Char(':') + param;
        params.append({param, values[i].second});
    }
    connection.execute(QStringLiteral("insert into ") + BracketName(table) + QStringLiteral(" (")
                           + names.join(QLatin1Char(',')) + QStringLiteral(") values (") + marks.join(QLatin1Char(','))
                           + QLatin1Char(')'),
                       params);
}

bool RegisterRetireeChange(DataSet& master, RecordRules& rules, const QString& field, const QString& value,
                           const RetireeChange& change)
{
    Field* f = master.fieldByName(field); // throws for a field the record lacks
    // An edit or insert already open is continued, not restarted.
    if (master.state() == DataSet::State::Browse)
        master.edit();
    // RecordRules::afterEdit cancels the edit of a user without the update right, which shows here
    // as a return to Browse.
    if (master.state() == DataSet::State::Browse)
        return false; // the edit was refused (the user may not change records)
    try {
        f->setAsString(value);
    } catch (const DbError&) {
        master.cancel();
        throw;
    }
    zel::db::Connection& c = *master.connection();
    // The callback runs after the person's row is written but before the commit. If InsertRow
    // throws, the post is rolled back too, so neither write stands alone.
    const bool posted = rules.postWith(master, [&](DataSet& ds) {
        InsertRow(c, QStringLiteral("异动情况"), RetireeChangeRow(ds, change));
    });
    // After a rollback RecordRules reopens the record with the values it held before the post, so
    // the edit has to be cancelled here.
    if (!posted && master.state() != DataSet::State::Browse)
        master.cancel(); // the panel's value is not the user's typing: the record shows as stored
    return posted;
}

bool RegisterRetireeDeath(DataSet& master, RecordRules& rules, const RetireeChange& change, const QDateTime& died)
{
    zel::db::Connection& c = *master.connection();
    QStringList archive;
    for (const zel::db::ColumnInfo& column : c.columns(QStringLiteral("死亡人员")))
        archive << column.name;
    // An empty column list is taken as a missing table, and is found before the transaction
    // begins.
    if (archive.isEmpty())
        throw DbError(QStringLiteral("数据表【死亡人员】不存在"));
    const zel::db::Bookmark person = master.bookmark();
    bool deleted = false;
    try {
        zel::db::Transaction unit(c);
        // Both rows are read from the master's current record, so they must be written before the
        // deletion moves it off the person.
        InsertRow(c, QStringLiteral("异动情况"), RetireeChangeRow(master, change));
        InsertRow(c, QStringLiteral("死亡人员"), DeathArchiveRow(master, archive, died, change.date));
        // deleteRecords shows its own message and returns 0 on failure instead of throwing, so the
        // count has to be checked. Returning here leaves the outer transaction uncommitted.
        if (rules.deleteRecords(master, {person}) != 1)
            return false; // refused, with its message; the rows above are undone
        deleted = true;
        unit.commit();
    } catch (const DbError&) {
        // Once the deletion has succeeded the dataset no longer shows the person, so a failing
        // commit needs a fresh read. An error of that read is dropped so that the caller gets the
        // first one.
        if (deleted) {
            try {
                master.requery(); // the person is stored again: show it again
            } catch (const DbError&) {
            }
        }
        throw;
    }
    return true;
}

} // namespace zel
