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

} // namespace zel
