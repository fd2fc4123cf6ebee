#pragma once
// Drives the modal dialogs that the code under test opens: the callback runs on the next modal
// dialog as soon as it is shown, inside that dialog's event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

// Looks for a modal dialog after delayMs; each retry gets its own copy of f, so nothing refers
// to itself and nothing outlives the last retry.
inline void pollModal(std::function<void(QWidget*)> f, int delayMs)
{
    QTimer::singleShot(delayMs, qApp, [f = std::move(f)] {
        if (QWidget* w = QApplication::activeModalWidget())
            f(w);
        else
            pollModal(f, 10);
    });
}

// Runs f on the next modal dialog as soon as it is shown.
inline void onModal(std::function<void(QWidget*)> f)
{
    pollModal(std::move(f), 0);
}

} // namespace testsupport
