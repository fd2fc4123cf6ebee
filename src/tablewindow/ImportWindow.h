#pragma once
// The table window's import: the file chooser, the table chooser of Access and library files
// (TfrmAccessTable), the Excel preview (TfrmDatatimport), the question, the progress with its
// cancel button and the summary. The rows are moved by ImportRows (ImportRows.h).

#include <QString>
#include <QStringList>
#include <functional>

class TfrmDBGrid;
namespace zel::sources {
class ExternalSource;
}

// Fills the import seam and the import commands of the window.
void InstallImport();

// Imports the file into the window's dataset (the file chooser already answered). stockIn runs
// the stock-in twin.
void ImportFileIntoWindow(TfrmDBGrid& window, const QString& file, bool append, bool stockIn);

// The file chooser of the import; tests replace it. Returns the file or empty.
extern std::function<QString(TfrmDBGrid&)> ChooseImportFileHook;
// The table choosers; tests replace them. They return the table (empty: cancelled) and set
// the window's import mode and key (its context's importMode and importKey).
using ChooseSourceTableFn =
    std::function<QString(TfrmDBGrid&, zel::sources::ExternalSource& source, const QString& file)>;
extern ChooseSourceTableFn ChooseAccessTableHook;
extern ChooseSourceTableFn PreviewExcelImportHook;
