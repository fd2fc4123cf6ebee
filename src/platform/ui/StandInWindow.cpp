/*
 * Builds a small placeholder dialog and opens it in one of two ways, modal or modeless. The button
 * and the optional timer both close it through reject, so neither way can report acceptance.
 */
#include "platform/ui/StandInWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zel::ui {

// Read in the constructor, so a change affects windows made afterwards.
int standInCloseMs = 0;

StandInWindow::StandInWindow(const QString& name, const QString& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);

    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("Caption"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    note = new QLabel(QStringLiteral("此窗口尚未实现。"), this);
    note->setObjectName(QStringLiteral("Note"));
    note->setAlignment(Qt::AlignCenter);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    // As the default button it also answers the Enter key.
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addSpacing(6);
    layout->addWidget(closeButton, 0, Qt::AlignCenter);
    setMinimumWidth(300);

    // The window is the timer's context object, so a window destroyed earlier is not called.
    if (standInCloseMs > 0)
        QTimer::singleShot(standInCloseMs, this, &QDialog::reject);
}

int execStandIn(const QString& name, const QString& caption)
{
    StandInWindow window(name, caption);
    window.exec();
    return QDialog::Rejected;
}

StandInWindow* showStandIn(const QString& name, const QString& caption)
{
    // Nobody else owns this window; the returned pointer is dangling once the window has closed.
    auto* window = new StandInWindow(name, caption);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

} // namespace zel::ui
