/*
 * Turns a window's title, user rights and record state into lists of property changes for named
 * menu items and buttons. Nothing here touches a widget: the functions return ItemChanges, or
 * RecordEditRights for the grid, and the caller applies them. An item may occur more than once in
 * a list, so entries must be applied in order for the last one to win. RightsItems also runs
 * TitleEditItems and appends its result, while the other functions build their results
 * independently. The only shared state is the constant list of edit button names.
 */
#include "tablewindow/ItemRules.h"

using namespace zel;

namespace {

void set(ItemChanges& out, const QString& item, ItemProperty p, const QVariant& v)
{
    out.append({item, p, v});
}

void visible(ItemChanges& out, std::initializer_list<const char*> items, bool on)
{
    for (const char* item : items)
        set(out, QString::fromLatin1(item), ItemProperty::Visible, on);
}

void enabled(ItemChanges& out, std::initializer_list<const char*> items, bool on)
{
    for (const char* item : items)
        set(out, QString::fromLatin1(item), ItemProperty::Enabled, on);
}

// Exact, case-sensitive match. The titles are Chinese literals and need fromUtf8; the ASCII item
// names above get by with fromLatin1.
bool oneOf(const QString& caption, std::initializer_list<const char*> titles)
{
    for (const char* t : titles)
        if (caption == QString::fromUtf8(t))
            return true;
    return false;
}

// The application takes no new records and loses none (its update mode, and the attendance
// sheet for an administrator).
bool readOnlyApplication(const RightsInput& in)
{
    return in.updateMode || (in.administrator && in.title == QStringLiteral("考勤登记表"));
}

} // namespace

const QStringList& EditButtonNames()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList names{QStringLiteral("btnAdd"),  QStringLiteral("btnDel"),    QStringLiteral("btnModi"),
                                   QStringLiteral("btnSave"), QStringLiteral("btnCancel"), QStringLiteral("btnEdit")};
    return names;
}

ItemChanges TitleKeyedItems(const QString& caption)
{
    ItemChanges out;
    if (caption == QStringLiteral("退休在册人员"))
        visible(out, {"sysmnuEdit"}, false);
    visible(out, {"SBTJ"}, caption == QStringLiteral("设备管理"));
    const bool scrap = caption == QStringLiteral("设备报废");
    visible(out, {"bfbatch"}, scrap);
    // May be overruled further down: for 设备借出 this adds mnudata visible = true, and the branch for
    // that title later adds false. Moving this line below that branch would show the menu again.
    visible(out, {"mnudata"}, !scrap);
    if (caption == QStringLiteral("装备出库")) {
        set(out, QStringLiteral("mnudata"), ItemProperty::Caption, QStringLiteral("装备出库"));
        set(out, QStringLiteral("btnZBCRK"), ItemProperty::Caption, QStringLiteral("出库"));
        visible(out, {"btnZBCRK"}, true);
        set(out, QStringLiteral("btnZBCRK"), ItemProperty::Hint, QStringLiteral("装备批量出库"));
        visible(out, {"RKXLS"}, false);
    }
    if (caption == QStringLiteral("装备入库")) {
        set(out, QStringLiteral("mnudata"), ItemProperty::Caption, QStringLiteral("批量入库"));
        set(out, QStringLiteral("btnZBCRK"), ItemProperty::Caption, QStringLiteral("入库"));
        visible(out, {"btnZBCRK"}, true);
        set(out, QStringLiteral("btnZBCRK"), ItemProperty::Hint, QStringLiteral("装备批量入库"));
        visible(out, {"CKXLS"}, false);
    }
    if (caption == QStringLiteral("设备借出")) {
        visible(out, {"mnudata"}, false);
        visible(out, {"jcbatch", "jcbtn"}, true);
    }
    visible(out, {"ghbatch", "ghbtn"}, caption == QStringLiteral("设备归还"));
    return out;
}

ItemChanges TitleKeyedButtons(const QString& caption)
{
    ItemChanges out;
    visible(out, {"btndfcalc"}, caption == QStringLiteral("党费登记"));
    visible(out, {"btnxj"}, caption == QStringLiteral("请假登记"));
    visible(out, {"btngh"}, oneOf(caption, {"密件借出", "密件归还"}));
    visible(out, {"btnTM"}, oneOf(caption, {"固定资产", "资产登记", "计算机类资产"}));
    visible(out, {"btnMobile"}, oneOf(caption, {"邮政编码", "邮编大全"}));
    // Unlike the buttons above, btnpwd gets no entry for other titles, so its state is left as it
    // was.
    if (caption == QStringLiteral("装备交接清单"))
        visible(out, {"btnpwd"}, true);
    return out;
}

ItemChanges RightsItems(const RightsInput& in)
{
    ItemChanges out;
    // Administrators and external sources skip the rights entirely and get no entries from this
    // block.
    if (!in.administrator && !in.externalSource) {
        const TAppRights& r = in.rights;
        visible(out, {"btnAdd"}, r.Add);
        visible(out, {"btnDel"}, r.Delete);
        // Adding a record also needs save and cancel, so either right is enough to show this
        // group.
        visible(out, {"btnModi", "btnSave", "btnCancel", "btnEdit"}, r.Add || r.Update);
        visible(out, {"btnPrint"}, r.Print);
        enabled(out, {"printview", "mnuPreview", "MenuItem7"}, r.Print);
        enabled(out, {"mnuEdit", "mnuRep"}, r.Update);
        enabled(out, {"mnuDel", "mnuMutlDelete", "dele", "mnuEmpty", "DeleteAll"}, r.Delete);
        enabled(out, {"mnuIns"}, r.Add);
        enabled(out, {"mnudup"}, r.Update && r.Add);
        enabled(out, {"mnuMul"}, r.Update && r.Delete && r.Add);
        enabled(out, {"mnuExport", "DataExport", "btnData2", "MenuItem6"}, r.Export);
        // Disabled whatever the rights say, even for a user who holds them all.
        enabled(out, {"mnudata", "btnData1"}, false);
    }
    // Tested before queryMode: when both hold, only this branch adds its entries.
    if (readOnlyApplication(in)) {
        visible(out, {"btnAdd", "btnEdit", "btnDel"}, false);
        enabled(out, {"mnuEmpty", "DeleteAll", "mnuDel", "mnuIns", "mnudup", "mnuMul", "mnuAdd"}, false);
        visible(out, {"mnucarr", "mnuRep"}, false);
    } else if (in.queryMode) {
        for (const QString& b : EditButtonNames())
            set(out, b, ItemProperty::Visible, false);
        enabled(out,
                {"mnuEmpty", "DeleteAll", "mnudata", "btnData1", "mnuEdit", "mnuDel", "mnuIns", "mnudup", "mnuMul",
                 "EditMode", "mnuAdd", "InsertOLEFile", "DeleteOLEFile"},
                false);
        set(out, QStringLiteral("DBGrid1"), ItemProperty::ReadOnly, true);
        visible(out, {"mnudbCombobox", "mnudbComboboxLine", "mnucarr", "mnuRep"}, false);
    } else {
        enabled(out, {"Code"}, in.hasLookupFields);
        enabled(out, {"Code1"}, in.hasValueLists);
    }
    // TitleEditItems needs the state of mnuEmpty as the entries so far leave it, not as it came
    // in. The loop lets the last entry win; with none, the incoming emptyEnabled stands. Example:
    // an administrator in query mode on 死亡人员 gets mnuEmpty = false above, so rest.emptyEnabled is
    // false and the title rule appends true, which ends up in force.
    RightsInput rest = in;
    for (const ItemChange& c : out)
        if (c.item == QStringLiteral("mnuEmpty") && c.property == ItemProperty::Enabled)
            rest.emptyEnabled = c.value.toBool();
    out += TitleEditItems(rest);
    return out;
}

ItemChanges TitleEditItems(const RightsInput& in)
{
    ItemChanges out;
    // Holds for administrators too, and being appended last it overrides button visibility granted
    // by the rights.
    if (in.title == QStringLiteral("退休在册人员"))
        for (const QString& b : EditButtonNames())
            set(out, b, ItemProperty::Visible, false);
    if (!in.emptyEnabled && in.administrator && oneOf(in.title, {"死亡人员", "异动情况"}))
        enabled(out, {"mnuEmpty"}, true);
    return out;
}

RecordEditRights GridRecordRights(const RightsInput& in)
{
    RecordEditRights out;
    if (!in.administrator && !in.externalSource) {
        out.add = in.rights.Add;
        out.update = in.rights.Update;
        out.remove = in.rights.Delete;
    }
    // Update is kept: rights of add and update without delete give {false, true, false} in update
    // mode.
    if (readOnlyApplication(in))
        out.add = out.remove = false;
    // Comes last so that query mode also clears the update right left above, for administrators as
    // well.
    if (in.queryMode)
        out = {false, false, false};
    return out;
}

ItemChanges RecordItems(const RecordInput& in)
{
    ItemChanges out;
    enabled(out, {"btnDel", "btnModi", "btnPrint"}, in.hasRecords);
    enabled(out, {"btnSave", "btnCancel"}, in.editing);
    // Without a fieldEmpty callback a field counts as empty. The callers test it last, so the
    // callback runs only when there is a record and no edit is in progress.
    auto empty = [&in](const char* field) { return !in.fieldEmpty || in.fieldEmpty(QString::fromUtf8(field)); };
    // Enabled only while the field is still empty: a record with 销假时间 filled in disables btnxj.
    // btngh follows the same rule with 归还时间.
    if (in.caption == QStringLiteral("请假登记"))
        enabled(out, {"btnxj"}, !in.editing && in.hasRecords && empty("销假时间"));
    if (oneOf(in.caption, {"密件借出", "密件归还"}))
        enabled(out, {"btngh"}, !in.editing && in.hasRecords && empty("归还时间"));
    if (in.caption == QStringLiteral("拟入党信息表"))
        enabled(out, {"btnFz"}, in.hasRecords);
    visible(out, {"mnuAge"}, oneOf(in.caption, {"退休在册人员", "二线离休干部"}));
    return out;
}
