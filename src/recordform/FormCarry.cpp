/*
 * Starts new records for the form's dataset, empty or filled from the current record, and keeps
 * the panel where the user ticks the fields to carry. Two check marks steer it: the panel's box
 * stands for carry mode, the menu item for copy mode, and both are read each time a record is
 * started. The panel is built late, so its pointers are tested for null wherever a command can
 * come before it. Filling the record itself is left to the form's rules object.
 */
#include "recordform/FormCarry.h"

#include "dataview/CarryPanelWidgets.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/records/CarryFields.h"
#include "library/records/RecordRules.h"
#include "platform/db/DataSet.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

using namespace zel;

FormCarry::FormCarry(TfrmMdiChildNew& form) : QObject(&form), form_(form) {}

void FormCarry::install()
{
    // Without caller modes nothing is made: the menu pointers stay null and the show event is not
    // watched.
    if (!form_.Config.callerModes)
        return;
    QMenuBar* bar = form_.MainArea->menuBar();
    mnuEdit = new QMenu(QStringLiteral("编辑"), bar);
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    // After "文件" when it is there. The menu bar's own menus are looked through, not every
    // object of the form (its controls included).
    const QList<QAction*> menus = bar->actions();
    qsizetype file = -1;
    for (qsizetype i = 0; i < menus.size() && file < 0; ++i)
        if (const QMenu* menu = menus[i]->menu(); menu && menu->objectName() == QLatin1String("FileMenu"))
            file = i;
    // A null position appends the menu at the end, which also serves when FileMenu is last or
    // absent. With FileMenu at index 0 of 3 menus, the new one goes in front of index 1.
    bar->insertMenu(file >= 0 && file + 1 < menus.size() ? menus[file + 1] : nullptr, mnuEdit);

    add1 = mnuEdit->addAction(QStringLiteral("添加"));
    add1->setObjectName(QStringLiteral("add1"));
    add1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(add1, &QAction::triggered, this, Guarded([this] { addClick(); }));
    insert1 = mnuEdit->addAction(QStringLiteral("插入"));
    insert1->setObjectName(QStringLiteral("insert1"));
    insert1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(insert1, &QAction::triggered, this, Guarded([this] { insertClick(); }));
    mnucarr = mnuEdit->addAction(QStringLiteral("携带模式"));
    mnucarr->setObjectName(QStringLiteral("mnucarr"));
    mnucarr->setCheckable(true);
    mnucarr->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    // Both names point to one action, so a change of the check mark through either is seen through
    // the other.
    mnuCarry = mnucarr;
    connect(mnucarr, &QAction::triggered, this, Guarded([this] { carryToggled(); }));
    mnuEdit->addSeparator();
    // In query mode the records are only looked at.
    mnuEdit->menuAction()->setVisible(!form_.context().queryMode);
    form_.installEventFilter(this);
}

bool FormCarry::makePanel()
{
    if (carryPanel)
        return false;
    auto* dock = new QDockWidget(form_.MainArea);
    dock->setObjectName(QStringLiteral("carryPanel"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget as title bar takes the dock's own title bar away.
    dock->setTitleBarWidget(new QWidget(dock));
    const CarryPanelWidgets p = BuildCarryPanel(dock);
    p.carryPanel->setObjectName(QStringLiteral("carryPanelBody"));
    p.carryPanel->show();
    p.carryPanel->setFixedWidth(160);
    dock->setWidget(p.carryPanel);
    form_.MainArea->addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();
    carryPanel = dock;
    SpeedButton7 = p.SpeedButton7;
    FieldListBox = p.FieldListBox;
    chkcarry = p.chkcarry;
    CheckBox1 = p.CheckBox1;
    // The close button hides the whole docked panel.
    disconnect(SpeedButton7, nullptr, p.carryPanel, nullptr);
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });
    return true;
}

bool FormCarry::eventFilter(QObject* watched, QEvent* event)
{
    // The first activation: 工程日志 is entered in carry mode from the start.
    if (watched == &form_ && event->type() == QEvent::Show && !activated_) {
        // Set before the call, so later show events, for instance after the window was hidden, do
        // not toggle the mode again.
        activated_ = true;
        if (form_.AppCaption == QStringLiteral("工程日志"))
            RunGuarded([this] { mnucarrClick(); });
    }
    return QObject::eventFilter(watched, event);
}

// toggle() changes the check mark without sending triggered, so the work tied to that signal has
// to be called here by hand.
void FormCarry::mnucarrClick()
{
    if (!mnucarr)
        return;
    mnucarr->toggle();
    carryToggled();
}

void FormCarry::carryToggled()
{
    // The check mark was toggled by the click.
    makePanel();
    // The list is filled once. If there was no dataset yet it stays empty, and the next toggle
    // tries again.
    if (FieldListBox->count() == 0) {
        if (zel::db::DataSet* ds = form_.dataSet()) {
            // The rows have to exist before the saved ticks are loaded, because LoadCarryFields
            // matches the setting against them.
            FillCarryList(*FieldListBox, CarryableFields(*ds), {});
            LoadCarryFields();
        }
        chkcarry->setChecked(true);
    }
    // The panel flips on its own hidden state, not on the check mark. isHidden() tells whether it
    // was hidden explicitly, which holds even while the window itself is not on screen.
    carryPanel->setVisible(carryPanel->isHidden());
}

void FormCarry::SpeedButton7Click()
{
    if (carryPanel)
        carryPanel->hide();
}

void FormCarry::LoadCarryFields()
{
    if (!FieldListBox)
        return;
    QStringList entries;
    for (int i = 0; i < FieldListBox->count(); ++i)
        entries << FieldListBox->item(i)->text();
    const zel::text::IniFile view(settings::viewFilePath());
    const QStringList ticked = CarriedFromSetting(
        view.readString(form_.AppCaption, QString::fromLatin1(settings::CarryFieldListKey), QString()), entries);
    // The index is used as the row without a test, so the names in ticked must come from entries.
    for (const QString& name : ticked)
        FieldListBox->item(int(entries.indexOf(name)))->setCheckState(Qt::Checked);
}

void FormCarry::SaveCarryFields()
{
    // An unfilled list has no ticks to tell of; writing it would wipe the fields saved earlier.
    if (!FieldListBox || FieldListBox->count() == 0)
        return;
    zel::text::IniFile view(settings::viewFilePath());
    view.writeString(form_.AppCaption, QLatin1String(settings::CarryFieldListKey),
                     CarrySetting(TickedCarryEntries(*FieldListBox)));
}

void FormCarry::addClick()
{
    startNewRecord(false);
}

void FormCarry::insertClick()
{
    startNewRecord(true);
}

void FormCarry::startNewRecord(bool insert)
{
    zel::db::DataSet* ds = form_.dataSet();
    if (!ds || !ds->isActive())
        return;
    // The grid is opened for input only after the dataset proved to be open, and before the new
    // record appears in it.
    form_.setGridReadOnly(false);
    // Before the panel is made there is no box to ask, which counts as carry mode off.
    const bool carry = chkcarry && chkcarry->isChecked();
    const bool copy = mnucarr && mnucarr->isChecked();
    switch (DecideNewRecordStart(carry, copy, insert)) {
    case NewRecordStart::Carry:
        // Carry mode passes false for either command, so "插入" does not reach the rules as an
        // insert here.
        CarryNewRecord(false);
        break;
    case NewRecordStart::CopyAppend:
        CopyCurrentRecord(false);
        break;
    case NewRecordStart::CopyInsert:
        CopyCurrentRecord(true);
        break;
    case NewRecordStart::Append:
        ds->append();
        break;
    case NewRecordStart::Insert:
        ds->insert();
        break;
    }
}

bool FormCarry::CarryNewRecord(bool insert)
{
    zel::db::DataSet* ds = form_.dataSet();
    if (!ds || !form_.Rules)
        return false;
    // Without a panel the list of carried fields is empty, and the rules still start the record.
    return form_.Rules->carryNewRecord(*ds, FieldListBox ? TickedCarryEntries(*FieldListBox) : QStringList(), insert);
}

bool FormCarry::CopyCurrentRecord(bool insert)
{
    zel::db::DataSet* ds = form_.dataSet();
    if (!ds || !form_.Rules)
        return false;
    return form_.Rules->copyCurrentRecord(*ds, insert);
}
