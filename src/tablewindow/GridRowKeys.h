#pragma once
// The row keys of the table window's grids, the main grid and every detail grid alike: Down on
// the last row and Insert append a record, Ctrl+Delete deletes the current one (the dataset's
// delete asks first). They act only while the grid takes edits and the user may add or delete
// the window's records (GridRecordRights); otherwise the keys do what they do in any grid.

#include "library/directory/Rights.h"

class TfrmDBGrid;

// What the user may do with the records of the window's grids: GridRecordRights of the window's
// rights and modes.
zel::RecordEditRights WindowRecordRights(const TfrmDBGrid& window);

// Gives every grid of the table window its row keys (through the gridAttached seam).
void InstallGridRowKeys();
