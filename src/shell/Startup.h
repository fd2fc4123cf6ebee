#pragma once
// The program entry: settings, single instance, icon, splash, data module and main window.

int RunProgram(int argc, char* argv[]);
