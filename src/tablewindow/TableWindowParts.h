#pragma once
// The parts of the table window that are built on their own fill its seams (TableWindowSeams.h)
// and its command table here, once, before the first window opens.

void InstallTableWindowParts();
