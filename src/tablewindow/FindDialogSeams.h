#pragma once
// The record search, find and replace, query and duplicate-check dialogs in the table window: its
// seams and menu commands. Each search and replace dialog is kept by its holder object so that its
// settings are there the next time.

// Fills the window's seams of the dialogs.
void InstallFindDialogs();
