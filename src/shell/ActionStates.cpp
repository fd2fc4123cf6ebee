#include "shell/ActionStates.h"

namespace {

void enable(QList<ActionState>& states, std::initializer_list<const char*> names, bool enabled)
{
    for (const char* n : names)
        states.append({QString::fromLatin1(n), enabled, std::nullopt});
}

} // namespace

QList<ActionState> GridActionStates(const ActionStateInput& in)
{
    QList<ActionState> states;
    // 表格视图 is the action Action19 here.
    enable(states, {"preview",       "DataSetFirst1", "DataSetPrior1", "DataSetNext1", "DataSetLast1", "EditRecord",
                    "Find",          "OpenLnk",       "Group",         "Action19",     "TJ",           "Query",
                    "FilterandFind", "InsertDate",    "InsertTime",    "InsertFile",   "InsertSymbol", "Check",
                    "AppendData",    "InsertData",    "DatasetRefresh"},
           in.sessionActive);
    // The other commands that act on the table window alone go with them: without the window
    // they would have nothing to act on. (打印设置 prints the portal page too: it stays enabled.)
    enable(states,
           {"StatList", "Relation", "N37", "Print", "SetGrid", "SetGrid1", "SetGrid2", "SetGrid3", "SetGrid4",
            "SetGrid5"},
           in.sessionActive);
    enable(states, {"EditMode"}, in.sessionActive && in.mayEdit);
    return states;
}

QList<ActionState> SessionActionStates(const ActionStateInput& in)
{
    const bool s = in.sessionActive;
    const bool a = in.userLevel == 0;
    QList<ActionState> states;
    enable(states, {"lock", "ReLogin", "RePassword", "SystemSet", "LibName", "Publish", "History", "InfoView"}, s);
    enable(states,
           {"UserManage", "Dictonary", "Templet", "UpdateSystemDB", "log", "Online", "DBImport", "usys_DataTable"},
           s && a);
    enable(states, {"NewForm", "NewGrid", "NewExtApp"}, s && a);
    enable(states, {"Backupdb"}, s && !in.networkMode && !in.serverLibrary);
    enable(states, {"RenameNode", "deleteNode", "Order", "EditExtApp", "Dir"}, a);
    states.append({QStringLiteral("Relation"), std::nullopt, a});
    return states;
}

QList<ActionState> EditActionStates(const ActionStateInput& in)
{
    QList<ActionState> states;
    // InsertRecord goes with AddRecord: a user who may only browse has neither.
    enable(states,
           {"mnuMutlRecordAppend", "DeleteLine", "EmptyRecord", "AppendCopy", "InsertCopy", "AddRecord", "InsertRecord",
            "DelRecord", "Cancel", "CarryOn", "replace"},
           in.editMode);
    return states;
}
