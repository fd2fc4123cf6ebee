/*
 * Turns mode text, rights and form state into button flags, and walks the questions of closing as
 * a state machine. start() picks the first step, answer() takes the user's reply, and the other
 * public calls report finished work. A call that doesn't fit the current step leaves it unchanged.
 */
#include "recordform/core/FormRules.h"

namespace zel::form {

FormMode FormModeFromText(const QString& mode)
{
    if (mode == QLatin1String("add"))
        return FormMode::Add;
    if (mode == QLatin1String("edit"))
        return FormMode::Edit;
    if (mode == QLatin1String("display"))
        return FormMode::Display;
    // Any other text, even "Add", opens standalone, since the comparison is case-sensitive.
    return FormMode::Standalone;
}

FormButtons DecideFormButtons(const ButtonInput& in)
{
    FormButtons b;
    if (in.userLevel != 0) {
        b.add = in.rights.add;
        b.remove = in.rights.remove;
        b.modify = in.rights.update;
        b.save = b.cancel = in.rights.add || in.rights.update;
        b.print = in.rights.print;
    }
    // Runs after the rights, so query mode takes these buttons from an administrator too; print
    // keeps its value.
    if (in.queryMode) {
        b.add = b.remove = b.modify = b.save = b.cancel = false;
        b.editMenus = false;
        b.fileCommands = false;
        b.fullNavigator = false;
    }
    if (in.updateMode)
        b.add = b.remove = false;
    if (in.mode == FormMode::Display) {
        b.confirmEnabled = false;
        b.toolBarRight = !in.coolBarVisible;
    }
    return b;
}

CloseStep ClosingMachine::start()
{
    step_ = facts_.editing ? CloseStep::AskSaveRecord : afterRecord();
    return step_;
}

CloseStep ClosingMachine::afterRecord()
{
    // A changed layout replaces the plain confirmation: Yes (once saved) or No to its question
    // already closes the form.
    if (facts_.layoutChanged)
        return CloseStep::AskSaveLayout;
    if (facts_.confirmClose && !facts_.closingForRelogin)
        return CloseStep::AskConfirm;
    return CloseStep::Close;
}

CloseStep ClosingMachine::answer(Answer a)
{
    switch (step_) {
    case CloseStep::AskSaveRecord:
        step_ = a == Answer::Yes ? CloseStep::PostRecord
            : a == Answer::No    ? CloseStep::CancelRecord
                                 : CloseStep::KeepOpen;
        break;
    case CloseStep::AskSaveLayout:
        step_ = a == Answer::Yes ? CloseStep::SaveLayout : a == Answer::No ? CloseStep::Close : CloseStep::KeepOpen;
        break;
    case CloseStep::AskConfirm:
        step_ = a == Answer::Yes ? CloseStep::Close : CloseStep::KeepOpen;
        break;
    default:
        break;
    }
    return step_;
}

CloseStep ClosingMachine::postDone(bool posted)
{
    // Editing with a changed layout runs AskSaveRecord, Yes, PostRecord, postDone(true),
    // AskSaveLayout; a failed post ends in KeepOpen instead.
    if (step_ == CloseStep::PostRecord)
        step_ = posted ? afterRecord() : CloseStep::KeepOpen;
    return step_;
}

CloseStep ClosingMachine::recordCancelled()
{
    if (step_ == CloseStep::CancelRecord)
        step_ = afterRecord();
    return step_;
}

CloseStep ClosingMachine::layoutSaved(bool saved)
{
    if (step_ == CloseStep::SaveLayout)
        step_ = saved ? CloseStep::Close : CloseStep::KeepOpen;
    return step_;
}

} // namespace zel::form
