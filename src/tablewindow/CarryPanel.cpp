#include "tablewindow/CarryPanel.h"

#include "library/core/Settings.h"
#include "platform/db/DataSet.h"
#include "platform/text/IniFile.h"
#include "library/records/CarryFields.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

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
    auto* panel = new QWidget(w.Splitter1);
    panel->setObjectName(QStringLiteral("carryPanel"));
    panel->setMinimumWidth(160);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("携带数据项设置"), panel), 1);
    auto* close = new QToolButton(panel);
    close->setObjectName(QStringLiteral("SpeedButton7"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setAutoRaise(true);
    title->addWidget(close);
    layout->addLayout(title);
    auto* list = new QListWidget(panel);
    list->setObjectName(QStringLiteral("FieldListBox"));
    layout->addWidget(list, 1);
    auto* bottom = new QHBoxLayout;
    auto* carry = new QCheckBox(QStringLiteral("携带模式"), panel);
    carry->setObjectName(QStringLiteral("chkcarry"));
    auto* all = new QCheckBox(QStringLiteral("全部"), panel);
    all->setObjectName(QStringLiteral("CheckBox1"));
    all->setToolTip(QStringLiteral("全选"));
    bottom->addWidget(carry);
    bottom->addWidget(all);
    layout->addLayout(bottom);
    QObject::connect(close, &QToolButton::clicked, panel, &QWidget::hide);
    QObject::connect(all, &QCheckBox::toggled, list, [list, all](bool on) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        all->setToolTip(on ? QStringLiteral("全清") : QStringLiteral("全选"));
    });
    w.Splitter1->addWidget(panel);
    panel->hide();
    return panel;
}

void toggleCarry(TfrmDBGrid& w)
{
    // The menu item's check mark was toggled by the click itself.
    QWidget* panel = panelOf(w);
    if (!panel)
        panel = buildPanel(w);
    QListWidget* list = listOf(w);
    zel::db::DataSet* ds = w.DataSource1->dataSet();
    if (list->count() == 0 && ds && ds->isActive()) {
        const QStringList fields = CarryableFields(*ds);
        zel::text::IniFile ini(settings::viewFilePath());
        const QStringList ticked =
            CarriedFromSetting(ini.readString(w.context().openedTitle, QStringLiteral("CarryFieldList"), QString()), fields);
        for (const QString& name : fields) {
            auto* item = new QListWidgetItem(name, list);
            item->setCheckState(ticked.contains(name) ? Qt::Checked : Qt::Unchecked);
        }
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
    if (QAction* carry = w.item(QStringLiteral("mnucarr")))
        carry->toggle();
    toggleCarry(w);
}

void saveCarry(TfrmDBGrid& w)
{
    QListWidget* list = listOf(w);
    if (!list || list->count() == 0)
        return;
    zel::text::IniFile ini(settings::viewFilePath());
    ini.writeString(w.context().openedTitle, QStringLiteral("CarryFieldList"), CarrySetting(CarriedFields(w)));
}

} // namespace

bool CarryModeOn(TfrmDBGrid& w)
{
    auto* box = w.findChild<QCheckBox*>(QStringLiteral("chkcarry"));
    return box && box->isChecked();
}

QStringList CarriedFields(TfrmDBGrid& w)
{
    QStringList names;
    if (QListWidget* list = listOf(w))
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                names << list->item(i)->text();
    return names;
}

void InstallCarryPanel()
{
    GridCommands().insert(QStringLiteral("mnucarr"), toggleCarry);
    GridCommands().insert(QStringLiteral("mnuCarr1"), toggleCarryFromSettings);
    GridSeams().saveCarryFields = saveCarry;
}
