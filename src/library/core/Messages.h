#pragma once
// Message boxes of the shared routines. The library has no widgets: the shell points
// ShowMessageHook at its message-box routine; until it does, messages go to standard error.

#include <QString>

namespace zel {

enum class MessageIcon { Error, Warning, Information, Question };

using ShowMessageFn = void (*)(const QString& text, const QString& caption, MessageIcon icon);

// The routine that shows a message; never null after start-up (the default prints to stderr).
extern ShowMessageFn ShowMessageHook;

// Shows a message through the hook, with the system's usual caption unless another is given.
void ShowMessageBox(const QString& text, MessageIcon icon, const QString& caption = QStringLiteral("系统提示"));

// A wait that the user may stop (a save waiting for another computer's write lock): the shell
// shows a notice with a stop button. Until it sets the hooks nothing shows and the wait goes on.
struct WaitNoticeHooks {
    void (*show)(const QString& text) = nullptr;
    // Lets the notice take the user's clicks; false once the user stopped the wait.
    bool (*keepWaiting)() = nullptr;
    void (*hide)() = nullptr;
};
extern WaitNoticeHooks WaitNoticeHook;

} // namespace zel
