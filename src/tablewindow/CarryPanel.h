#pragma once
// The carry-mode panel of the table window ("携带数据项设置"): the fields a new record takes over
// from the current one, kept per application in the view settings (key CarryFieldList).

class TfrmDBGrid;
#include <QStringList>

// Fills the carry-mode commands and the saving of the ticked fields.
void InstallCarryPanel();
// Whether carry mode (the panel's "携带模式") is on, and the ticked fields.
bool CarryModeOn(TfrmDBGrid& window);
QStringList CarriedFields(TfrmDBGrid& window);
