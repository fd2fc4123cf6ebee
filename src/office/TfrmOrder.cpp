/*
 * Fills an order list with siblings, runs it modally and, only after OK, passes the resulting keys
 * to the service that stores them; a cancelled dialog stores nothing.
 */
#include "office/TfrmOrder.h"

#include "office/ModuleOrder.h"
#include "office/OfficeServices.h"
#include "office/OrgAdmin.h"

using namespace zel;

TfrmOrder::TfrmOrder(int appId, QWidget* parent) : OrderListDialog("frmOrder", parent)
{
    for (const ModuleEntry& entry : SiblingModules(appId))
        addLine(entry.title, entry.id);
}

TfrmOrder1::TfrmOrder1(const QString& departmentKey, QWidget* parent) : OrderListDialog("frmOrder1", parent)
{
    // Without a department key the list stays empty; OrgSiblings is not asked.
    if (!departmentKey.isEmpty())
        for (const OrgSibling& sibling : OrgSiblings(departmentKey))
            addLine(sibling.name, sibling.key);
}

int ShowModuleOrder(int appId)
{
    TfrmOrder dialog(appId);
    if (dialog.exec() != QDialog::Accepted)
        return ModalResultCancel;
    // The keys come back as variants and are converted to the type they had in addLine before they
    // are saved.
    QList<int> ids;
    for (const QVariant& v : dialog.values())
        ids << v.toInt();
    SaveModuleOrder(ids);
    return ModalResultOk;
}

int ShowOrgOrder(const QString& departmentKey)
{
    TfrmOrder1 dialog(departmentKey);
    if (dialog.exec() != QDialog::Accepted)
        return ModalResultCancel;
    QStringList keys;
    for (const QVariant& v : dialog.values())
        keys << v.toString();
    SaveOrgOrder(keys);
    return ModalResultOk;
}
