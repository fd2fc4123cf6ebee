#pragma once
// The carry-mode panel of both data windows ("携带数据项设置"): a title with its close button
// (SpeedButton7), the check list of the fields a new record can take over (FieldListBox), and
// "携带模式" (chkcarry) and "全部" (CheckBox1) at the bottom. The windows fill the list and keep the
// ticked fields in the view settings ("CarryFieldList", see library/records/CarryFields).

#include <QStringList>

class QCheckBox;
class QListWidget;
class QToolButton;
class QWidget;

namespace zel {

struct CarryPanelWidgets {
    QWidget* carryPanel = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QListWidget* FieldListBox = nullptr;
    QCheckBox* chkcarry = nullptr;
    QCheckBox* CheckBox1 = nullptr;
};

// A hidden panel, at least 160 px wide, on the parent. SpeedButton7 hides it; CheckBox1 ticks or
// clears every entry and its hint becomes "全清" while ticked, else "全选".
CarryPanelWidgets BuildCarryPanel(QWidget* parent);
// One entry per field, ticked when it is among the ticked names.
void FillCarryList(QListWidget& list, const QStringList& fields, const QStringList& ticked);
// The ticked entries, in list order.
QStringList TickedCarryEntries(const QListWidget& list);

} // namespace zel
