#pragma once
// The detail pages in the table window: its seams, and the window as the pages' host.

// Fills the detail-page seams of the table window.
void InstallDetailPages();
