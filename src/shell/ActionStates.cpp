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
    enable(states,
           {"preview", "DataSetFirst1", "DataSetPrior1", "DataSetNext1", "DataSetLast1", "EditRecord", "Find", "OpenLnk",
            "Group", "GridView", "TJ", "Query", "FilterandFind", "InsertDate", "InsertTime", "InsertFile", "InsertSymbol",
            "Check", "AppendData", "InsertData", "DatasetRefresh"},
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
    enable(states, {"UserManage", "Dictonary", "Templet", "UpdateSystemDB", "log", "Online", "DBImport", "usys_DataTable"},
           s && a);
    enable(states, {"NewForm", "NewGrid", "NewExtApp"}, s && a);
    enable(states, {"Backupdb"}, s && !in.networkMode);
    enable(states, {"RenameNode", "deleteNode", "Order", "EditExtApp", "Dir"}, a);
    states.append({QStringLiteral("Relation"), std::nullopt, a});
    return states;
}

QList<ActionState> EditActionStates(const ActionStateInput& in)
{
    QList<ActionState> states;
    enable(states,
           {"mnuMutlRecordAppend", "DeleteLine", "EmptyRecord", "AppendCopy", "InsertCopy", "AddRecord", "DelRecord",
            "Cancel", "CarryOn", "replace"},
           in.editMode);
    enable(states, {"InsertRecord"}, in.sessionActive);
    return states;
}
