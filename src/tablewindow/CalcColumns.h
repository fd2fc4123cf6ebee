#pragma once
// Calculated columns of the table window: the fields CalcField<n> whose text is an expression
// over the current record (or the record number for "序号"), and the computed defaults of the
// dictionary. Each expression is read from the view settings and parsed once when its field is
// created; the field's text evaluates it over the record the grid asks for.

#include <QString>

class TfrmDBGrid;
namespace zel::db {
class Field;
}

void InstallCalcColumns();

// The text of a calculated or computed-default field for the current (or painted) record.
QString CalcFieldGetText(TfrmDBGrid& window, zel::db::Field& field);

// Creates (or takes back into use) the calculated field n of the window's dataset, which is
// closed; false when it could not be made.
bool CreateCalcField(TfrmDBGrid& window, int n);
// Releases the calculated fields CalcField0 .. CalcField10 of the window's dataset: they show
// nothing until created again (a dataset keeps its calculated fields as long as it lives).
void FreeCalcFields(TfrmDBGrid& window);
// Creates the calculated fields of the view settings again around a reopen of the dataset.
void RebuildCalcFields(TfrmDBGrid& window);
