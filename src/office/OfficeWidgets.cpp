/*
 * Builds the small widgets that the office windows share, and wraps the guarded call and the
 * Yes/No question. The builders give each widget an object name and a parent, and Qt deletes a
 * child widget together with its parent.
 */
#include "office/OfficeWidgets.h"

#include "library/core/SlotGuard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace zel;

namespace officeui {

QPushButton* button(const QString& text, const char* name, QWidget* parent, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    // Inside a QDialog push buttons are auto-default, so Enter could press one of them
    // unintentionally; this turns that off.
    b->setAutoDefault(false);
    return b;
}

QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

zel::ui::GridColumn gridColumn(const QString& field, const QString& title, int width)
{
    zel::ui::GridColumn column;
    column.fieldName = field;
    column.title = title;
    column.width = width;
    return column;
}

void RunCommand(const std::function<void()>& command)
{
    RunGuarded(command);
}

QFrame* titlePanel(const QString& heading, const char* name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    // A plain child widget leaves its background unpainted, so the Window colour set below would
    // not show without this.
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, QColor(0x2f, 0x5d, 0x9a));
    // The heading label is a child of the panel and inherits this text colour.
    p.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(p);
    auto* title = new QLabel(heading, panel);
    title->setObjectName(QStringLiteral("TitleLabel"));
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title->setFont(f);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(title);
    layout->addStretch(1);
    return panel;
}

bool askYesNo(const QString& text, const QString& caption, QWidget* parent)
{
    // No is the default button and also answers Escape, so only an explicit Yes gives true.
    return QMessageBox::question(parent ? parent : QApplication::activeWindow(), caption, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace officeui
