#pragma once
// The file cells in the table window: every grid of the window draws its picture, attachment and
// document cells (dataview/FileCells.h); a double click opens a file, a web or mail address, or
// fills the find bar; the attachment and picture commands of the window's menus act on the field
// last clicked.

class TfrmDBGrid;
namespace zel::ui {
class DataGrid;
}

// Attaches the cell drawing and the click handlers to a grid of the window.
void AttachFileCells(TfrmDBGrid& window, zel::ui::DataGrid& grid);

// Fills the grid seam and the commands of the attachment and picture menu items.
void InstallFileCells();
