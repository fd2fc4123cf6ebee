#pragma once
// The enabled state of the main window's commands, as a function of the session, the user level,
// the kind of library and the table window's edit mode. The main window applies the states to its
// actions by name (an action it does not have is skipped); they change only when it applies them.

#include <QList>
#include <QString>
#include <optional>

struct ActionStateInput {
    bool sessionActive = false; // SessionActive
    int userLevel = 3;          // 0 administrator
    bool networkMode = false;   // a server database
    bool serverLibrary = false; // the library is on a server (the connection's kind): no file to back up
    bool editMode = false;      // the check of the action EditMode
    // Whether the user may put the table window into edit mode: an administrator or a user who
    // may edit the application (AppEditable), and the application is neither read-only nor in
    // query mode.
    bool mayEdit = true;
};

struct ActionState {
    QString name;
    std::optional<bool> enabled;
    std::optional<bool> visible;
    bool operator==(const ActionState&) const = default;
};

// The table commands: enabled exactly while a session is active; EditMode only when the user may
// edit as well.
QList<ActionState> GridActionStates(const ActionStateInput& input);
// The session and administration commands.
QList<ActionState> SessionActionStates(const ActionStateInput& input);
// The record-editing commands, InsertRecord among them: enabled exactly in edit mode.
QList<ActionState> EditActionStates(const ActionStateInput& input);
