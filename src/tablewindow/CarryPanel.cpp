/*
 * Runs the panel in which the user ticks the fields a new record takes over. The panel is built at
 * its first use and filled from the view settings once an active dataset is there. After that its
 * widgets hold the state: CarryModeOn and CarriedFields read them by object name, and saveCarry
 * writes the ticks back under the key they came from.
 */
#include "tablewindow/CarryPanel.h"

#include "dataview/CarryPanelWidgets.h"
#include "library/core/Settings.h"
#include "library/records/CarryFields.h"
#include "platform/db/DataSet.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QSplitter>

using namespace zel;

namespace {

QWidget* panelOf(TfrmDBGrid& w)
{
    return w.findChild<QWidget*>(QStringLiteral("carryPanel"));
}

QListWidget* listOf(TfrmDBGrid& w)
{
    return w.findChild<QListWidget*>(QStringLiteral("FieldListBox"));
}

QWidget* buildPanel(TfrmDBGrid& w)
{
    const CarryPanelWidgets p = BuildCarryPanel(w.Splitter1);
    w.Splitter1->addWidget(p.carryPanel);
    return p.carryPanel;
}

void toggleCarry(TfrmDBGrid& w)
{
    // The menu item's check mark was toggled by the click itself.
    QWidget* panel = panelOf(w);
    if (!panel)
        panel = buildPanel(w);
    QListWidget* list = listOf(w);
    zel::db::DataSet* ds = w.DataSource1->dataSet();
    // Only an empty list is filled, so ticks changed by the user survive hiding and showing the
    // panel. Without an active dataset it stays empty and the next toggle tries again.
    if (list->count() == 0 && ds && ds->isActive()) {
        const QStringList fields = CarryableFields(*ds);
        zel::text::IniFile ini(settings::viewFilePath());
        const QStringList ticked = CarriedFromSetting(ini.readString(w.context().openedTitle,
                                                                     QStringLiteral("CarryFieldList"), QString()),
                                                      fields);
        FillCarryList(*list, fields, ticked);
        panel->findChild<QCheckBox*>(QStringLiteral("chkcarry"))->setChecked(true);
    }
    panel->setVisible(!panel->isVisible());
    if (QAction* carry = w.item(QStringLiteral("mnucarr")))
        if (QAction* settings = w.item(QStringLiteral("mnuCarr1")))
            settings->setChecked(carry->isChecked());
}

// The settings menu's item stands for 携带模式 of the Edit menu: its click toggles that one.
void toggleCarryFromSettings(TfrmDBGrid& w)
{
    // QAction::toggle() changes the check mark without emitting triggered(), so toggleCarry is
    // called directly below.
    if (QAction* carry = w.item(QStringLiteral("mnucarr")))
        carry->toggle();
    toggleCarry(w);
}

void saveCarry(TfrmDBGrid& w)
{
    QListWidget* list = listOf(w);
    // An empty list means the setting was never loaded; writing now would wipe the stored fields.
    if (!list || list->count() == 0)
        return;
    zel::text::IniFile ini(settings::viewFilePath());
    ini.writeString(w.context().openedTitle, QStringLiteral("CarryFieldList"), CarrySetting(CarriedFields(w)));
}

} // namespace

bool CarryModeOn(TfrmDBGrid& w)
{
    auto* box = w.findChild<QCheckBox*>(QStringLiteral("chkcarry"));
    // A panel that was never built counts as carry mode off.
    return box && box->isChecked();
}

QStringList CarriedFields(TfrmDBGrid& w)
{
    QListWidget* list = listOf(w);
    return list ? TickedCarryEntries(*list) : QStringList();
}

void InstallCarryPanel()
{
    GridCommands().insert(QStringLiteral("mnucarr"), toggleCarry);
    GridCommands().insert(QStringLiteral("mnuCarr1"), toggleCarryFromSettings);
    GridSeams().saveCarryFields = saveCarry;
}
