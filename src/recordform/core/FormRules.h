#pragma once
// The record form's decisions that need no window: which buttons a user sees in each mode, and
// what closing the form does with the record being entered and the changed layout.

#include <QString>

namespace zel::form {

// How the form was opened.
enum class FormMode {
    Standalone, // "": on its own query
    Add,        // "add": on the table window's dataset, a new record
    Edit,       // "edit": on the table window's dataset, its record in edit state
    Display,    // "display": on the table window's dataset, browsing only
};
FormMode FormModeFromText(const QString& mode);

// The user's rights on the application (usys_displist).
struct FormRights {
    bool add = false;
    bool remove = false;
    bool update = false;
    bool print = false;
};

struct ButtonInput {
    int userLevel = 0; // 0 administrator: every right
    FormRights rights;
    bool queryMode = false;  // the application is shown for querying only
    bool updateMode = false; // the application is read-only: no adding or deleting
    FormMode mode = FormMode::Standalone;
    bool coolBarVisible = true;
};

struct FormButtons {
    bool add = true;            // btnAdd
    bool remove = true;         // btnDel
    bool modify = true;         // btnModi
    bool save = true;           // btnSave
    bool cancel = true;         // btnCan
    bool print = true;          // btnPrint
    bool confirmEnabled = true; // btns1, btns2: the confirm buttons, off while displaying
    bool fullNavigator = true;  // DBNavigator2 with its edit buttons (only moves in query mode)
    bool fileCommands = true;   // InsertOLEFile, DeleteOLEFile
    bool editMenus = true;      // mnuEdit, menuEdit1, mnucarr, DetailEdit; detail grids writable
    bool toolBarRight = false;  // the right tool bar replaces a hidden top one while displaying
};

FormButtons DecideFormButtons(const ButtonInput& input);

// ---- Closing ----

enum class Answer { Yes, No, Cancel };

// What closing must do next; the window carries it out and reports back.
enum class CloseStep {
    AskSaveRecord, // "正在编辑当前的数据记录，要保存退出吗?" Yes/No/Cancel
    PostRecord,    // then postDone()
    CancelRecord,  // cancel the edit (btnCan)
    AskSaveLayout, // "保存定义的屏幕吗?" Yes/No/Cancel
    SaveLayout,    // SaveFormLayout, then layoutSaved()
    AskConfirm,    // "是否确定关闭窗体?" Yes/No
    KeepOpen,      // the close is refused: the window stays as it is
    Close,
};

struct CloseFacts {
    bool editing = false;           // the record is being inserted or edited
    bool layoutChanged = false;     // LayoutChanged
    bool confirmClose = false;      // [Control] CloseDataWindow
    bool closingForRelogin = false; // every window closes for a new login
};

class ClosingMachine {
public:
    explicit ClosingMachine(const CloseFacts& facts) : facts_(facts) {}

    CloseStep next() const { return step_; }
    // Call once, before the first next(): the first step from the facts.
    CloseStep start();
    // The answer to the question of the current step.
    CloseStep answer(Answer a);
    // The record was posted (true), or the post was refused or failed and the record is still
    // being entered (false): the window stays open with it.
    CloseStep postDone(bool posted);
    // The record's edit was cancelled.
    CloseStep recordCancelled();
    // The layout was written (true) or could not be (false: the window stays open).
    CloseStep layoutSaved(bool saved);

private:
    CloseStep afterRecord();
    CloseFacts facts_;
    CloseStep step_ = CloseStep::Close;
};

} // namespace zel::form
