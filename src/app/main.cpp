/*
 * Hands the command line to RunProgram and exits with its result.
 */
#include "shell/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    return RunProgram(argc, argv);
}
