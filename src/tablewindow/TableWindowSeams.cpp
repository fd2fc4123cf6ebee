/*
 * Holds the seam table and the command table, each created on first use and shared by reference.
 */
#include "tablewindow/TableWindowSeams.h"

using namespace zel;

TableWindowSeams& GridSeams()
{
    static TableWindowSeams seams;
    return seams;
}

QHash<QString, std::function<void(TfrmDBGrid&)>>& GridCommands()
{
    static QHash<QString, std::function<void(TfrmDBGrid&)>> commands;
    return commands;
}
