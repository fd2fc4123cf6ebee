#pragma once
// The table window's find and filter bars, its query panel and the commands that open the find,
// replace, query and duplicate-check dialogs. The rules are library/query/FindRules.h.

#include <QString>

class TfrmDBGrid;

// Fills the window's seams and commands of the bars and dialogs.
void InstallFindBars();

// The window's find-next on its dataset with the comparison of the filter bar (its index in
// combComp); true when a record was found, the dataset left on it.
bool FindNextMatch(TfrmDBGrid& window, int comparison);
