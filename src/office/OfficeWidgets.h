#pragma once
// Small pieces the office windows share: named buttons and labels, the title panel at the top of
// a window, the Yes/No question.

#include "platform/ui/DataGrid.h"

#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace officeui {

QPushButton* button(const QString& text, const char* name, QWidget* parent, const QString& hint = QString());
QLabel* label(const QString& text, const char* name, QWidget* parent);

// A grid column showing a field under a title, with a width in pixels.
zel::ui::GridColumn gridColumn(const QString& field, const QString& title, int width);

// Runs a command guarded (Guarded): what it throws is reported. The guard that the record
// navigator and zel::ui::followDataSet take.
void RunCommand(const std::function<void()>& command);

// A coloured panel across the top of a window with a heading.
QFrame* titlePanel(const QString& heading, const char* name, QWidget* parent);

// Asks a question with Yes and No; true for Yes.
bool askYesNo(const QString& text, const QString& caption = QStringLiteral("系统提示"), QWidget* parent = nullptr);

} // namespace officeui
