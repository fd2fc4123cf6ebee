#pragma once
// Drives the modal dialogs that the code under test opens: the callback runs on the next modal
// dialog as soon as it is shown, inside that dialog's event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace testsupport {

// Runs f on the next modal dialog as soon as it is shown.
inline void onModal(std::function<void(QWidget*)> f)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [f, poll] {
        if (QWidget* w = QApplication::activeModalWidget())
            f(w);
        else
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace testsupport
