/*
 * Builds the carry panel and moves ticks between its list and plain string lists. BuildCarryPanel
 * creates the widgets, wires the close button and the tick-all box, and returns pointers to them;
 * a window then calls FillCarryList to show the choice and TickedCarryEntries to collect it. The
 * widgets belong to Qt's parent chain, so the returned struct owns nothing and its pointers last
 * only as long as the panel.
 */
#include "dataview/CarryPanelWidgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

CarryPanelWidgets BuildCarryPanel(QWidget* parent)
{
    CarryPanelWidgets p;
    auto* panel = new QWidget(parent);
    p.carryPanel = panel;
    panel->setObjectName(QStringLiteral("carryPanel"));
    panel->setMinimumWidth(160);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("携带数据项设置"), panel), 1);
    p.SpeedButton7 = new QToolButton(panel);
    p.SpeedButton7->setObjectName(QStringLiteral("SpeedButton7"));
    p.SpeedButton7->setText(QStringLiteral("×"));
    p.SpeedButton7->setToolTip(QStringLiteral("关闭"));
    p.SpeedButton7->setAutoRaise(true);
    title->addWidget(p.SpeedButton7);
    layout->addLayout(title);
    p.FieldListBox = new QListWidget(panel);
    p.FieldListBox->setObjectName(QStringLiteral("FieldListBox"));
    layout->addWidget(p.FieldListBox, 1);
    auto* bottom = new QHBoxLayout;
    p.chkcarry = new QCheckBox(QStringLiteral("携带模式"), panel);
    p.chkcarry->setObjectName(QStringLiteral("chkcarry"));
    p.CheckBox1 = new QCheckBox(QStringLiteral("全部"), panel);
    p.CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    p.CheckBox1->setToolTip(QStringLiteral("全选"));
    bottom->addWidget(p.chkcarry);
    bottom->addWidget(p.CheckBox1);
    layout->addLayout(bottom);
    QObject::connect(p.SpeedButton7, &QToolButton::clicked, panel, &QWidget::hide);
    // Plain pointers are captured, since p is a local and is gone when the signal fires.
    QListWidget* list = p.FieldListBox;
    QCheckBox* all = p.CheckBox1;
    // This works one way only: ticking entries by hand does not change the box. The list is the
    // connection's context, so the handler ends with it.
    QObject::connect(all, &QCheckBox::toggled, list, [list, all](bool on) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        all->setToolTip(on ? QStringLiteral("全清") : QStringLiteral("全选"));
    });
    // The panel starts hidden; showing it is left to the window.
    panel->hide();
    return p;
}

// Entries are appended, so filling a list twice would double them. Names are compared with their
// case.
void FillCarryList(QListWidget& list, const QStringList& fields, const QStringList& ticked)
{
    for (const QString& name : fields) {
        auto* item = new QListWidgetItem(name, &list);
        // An item shows a tick box only once its check state has been set, so unticked entries
        // need the call too.
        item->setCheckState(ticked.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList TickedCarryEntries(const QListWidget& list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked)
            names << list.item(i)->text();
    return names;
}

} // namespace zel
