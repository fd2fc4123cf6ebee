/*
 * Hooks the locate, replace, query and duplicate-check dialogs into the table window by filling
 * its seams and adding menu commands. The locate and replace dialogs are made on first use and
 * remembered as a property of a query object of the window, so they reopen with the settings last
 * entered. Each opening hands them the window's current dataset before they run modally.
 */
#include "tablewindow/FindDialogSeams.h"

#include "dataview/TfrmCheck.h"
#include "dataview/TfrmLocate.h"
#include "dataview/TfrmQuery.h"
#include "dataview/TfrmReplace.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QFrame>
#include <QScrollArea>

using zel::db::DataSet;

using namespace zel;

namespace {

// The dialog has no parent, so the holder's destroyed signal is what frees it. The property key is
// the class name, which lets one holder keep one dialog of each class.
template <typename D>
D* keptDialog(QObject* holder, DataSet* target, const QString& title)
{
    auto* dialog = new D(target, title);
    QObject::connect(holder, &QObject::destroyed, dialog, &QObject::deleteLater);
    holder->setProperty(D::staticMetaObject.className(), QVariant::fromValue(static_cast<QObject*>(dialog)));
    return dialog;
}

template <typename D>
D* heldDialog(QObject* holder)
{
    return qobject_cast<D*>(holder->property(D::staticMetaObject.className()).template value<QObject*>());
}

template <typename D>
void showKept(QObject* holder, DataSet* target, const QString& title)
{
    D* dialog = heldDialog<D>(holder);
    if (!dialog)
        dialog = keptDialog<D>(holder, target, title);
    // Set on each opening, since the grid may show another dataset than when the dialog was made.
    dialog->TargetDataSet = target;
    dialog->exec();
}

} // namespace

void InstallFindDialogs()
{
    TableWindowSeams& seams = GridSeams();
    seams.showLocateDialog = [](TfrmDBGrid& w) {
        showKept<TfrmLocate>(w.QueryLocate, w.DataSource1->dataSet(), w.context().title);
    };
    seams.showReplaceDialog = [](TfrmDBGrid& w) {
        showKept<TfrmReplace>(w.QueryTmp, w.DataSource1->dataSet(), w.context().title);
    };
    seams.showQueryDialog = [](TfrmDBGrid& w) {
        return ShowQueryDialog(w.ADOTable1, w.context().openedTable, w.DataSource1->dataSet(), w.ADOQuery1,
                               w.context().gridRowFilter, w.context().title);
    };
    seams.showDuplicateCheck = ShowDuplicateCheck;
    GridCommands().insert(QStringLiteral("mnuRep"), [](TfrmDBGrid& w) { w.ShowReplaceDialog(); });
    auto locate = [](TfrmDBGrid& w) {
        w.QueryScrollBox->hide();
        w.FindPanel->hide();
        w.FindPanel1->hide();
        w.ShowLocateDialog();
    };
    GridCommands().insert(QStringLiteral("mnuFind1"), locate);
    GridCommands().insert(QStringLiteral("N64"), locate);
}
