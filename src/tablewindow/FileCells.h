#pragma once
// Picture, attachment and document cells of the table window's grids: pictures drawn in their
// cells, attachment cells with their text, document fields as links; a click on a picture opens
// the viewer, on an attachment its menu; a double click opens a file, a web or mail address, or
// fills the find bar; the attachment and picture commands of the window's menus.

class TfrmDBGrid;
namespace zel::ui {
class DataGrid;
}

// Attaches the cell drawing and the click handlers to a grid of the window.
void AttachFileCells(TfrmDBGrid& window, zel::ui::DataGrid& grid);

// Fills the grid seam and the commands of the attachment and picture menu items.
void InstallFileCells();
