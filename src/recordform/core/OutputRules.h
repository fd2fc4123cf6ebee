#pragma once
// Rules of the record form's outputs that need no window: which grid a template's detail table
// "@GRIDn" comes from, where the training records of a cadre's form go in its template's table,
// and the printer orientation kept per application.

#include <QString>

namespace zel::form {

// The grid of detail table n (1..8) of a Word template.
struct DetailGridChoice {
    enum class Source { None, Embedded1, Embedded2, Tab };
    Source source = Source::None;
    int tab = 0; // the detail tab (1-based) for Source::Tab
};
// "@GRID1" and "@GRID2" take the grid embedded in the layout while it is shown, else the grid of
// detail tab 1 or 2; "@GRID3".."@GRID8" (and every table of the WPS output) the grid of detail
// tab n. None when the form has no such tab.
DetailGridChoice ChooseDetailGrid(int n, bool embedded1Shown, bool embedded2Shown, int tabCount, bool wps);

// Where the training records of "干部基本信息" go in the template's first table (0-based rows and
// columns). The template's table holds nine training rows from row 6 on and the total in row 16;
// more records push the total down by the rows added, so every count follows one rule.
struct TrainingTablePlan {
    int templateRow = 6; // the row copied for the records beyond nine
    int copies = 0;      // how many copies are added after it
    int firstRow = 6;    // the row of the first record
    int totalRow = 16;   // the row of the total of the days
    int totalColumn = 2;
};
TrainingTablePlan PlanTrainingTable(int records);

// The orientation stored for an application ("poPortrait" or "poLandscape") and its reading:
// anything but "poPortrait" is landscape.
QString OrientationText(bool landscape);
bool IsLandscapeText(const QString& text);

} // namespace zel::form
