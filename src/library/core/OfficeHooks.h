#pragma once
// The desktop's part in the office output. The library has no widgets: a written document is
// shown by the program the desktop opens it with, a question is asked by a message box, a
// document is printed by whatever the shell can print with. The shell points these hooks at
// QDesktopServices, its question box and its printing; tests record instead.

#include "library/core/Messages.h"

#include <QString>
#include <functional>

namespace zel {

// Opens the file with the desktop's program; false when nothing could open it.
using OpenDocumentFn = std::function<bool(const QString& file)>;
// Never empty; until the shell sets it, no document opens (the default reports on stderr).
extern OpenDocumentFn OpenDocumentHook;

// A Yes/No question with the icon given; true for Yes.
using AskYesNoFn = std::function<bool(const QString& text, const QString& caption, MessageIcon icon)>;
// Never empty; until the shell sets it, every question is answered No.
extern AskYesNoFn AskYesNoHook;

// Prints the document directly; false when it could not be printed. Empty while the program
// has no way to print a document.
using PrintDocumentFn = std::function<bool(const QString& file)>;
extern PrintDocumentFn PrintDocumentHook;

// Shows a written document. When nothing opens it, the message says where the file is.
bool OpenDocument(const QString& file);
// A question with the question icon.
bool AskYesNo(const QString& text, const QString& caption = QStringLiteral("系统提示"));
// A question with another icon (the information icon of "文件已生成!打开吗？", for one).
bool AskYesNo(const QString& text, MessageIcon icon, const QString& caption = QStringLiteral("系统提示"));

// A new file "<name><suffix>" (the name made safe) in a fresh folder of its own inside the
// documents folder (zel::sys::documentsDir, which outlives the program): what "a new, unsaved
// document" becomes here. Throws zel::office::OfficeError when the folder cannot be made.
QString NewOutputFile(const QString& name, const QString& suffix);
// A fresh folder inside the documents folder; throws zel::office::OfficeError.
QString NewOutputFolder();
// A document the user keeps (one filled from a template): "<name><suffix>" (the name made safe)
// in zel::sys::savedDocumentsDir under a name no file has yet, or a new output file when that
// folder cannot be made. Throws zel::office::OfficeError when neither can.
QString NewSavedDocument(const QString& name, const QString& suffix);

} // namespace zel
