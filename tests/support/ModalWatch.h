#pragma once
// Records the modal windows that code under test shows: each distinct one once, in the order
// they appear, as the caller's reader of a window puts it into texts.

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

using WindowTexts = std::function<QStringList(const QWidget*)>;

// The windows modal while f runs, read by texts; f's result goes to *result.
inline QList<QStringList> modalWindowsWhile(const std::function<int()>& f, int* result, const WindowTexts& texts)
{
    QList<QStringList> windows;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget(); w && !windows.contains(texts(w)))
            windows << texts(w);
    });
    watch.start(5);
    *result = f();
    return windows;
}

// An opener returning 0 from a call that returns nothing.
template <typename F>
std::function<int()> noResult(F f)
{
    return [f] {
        f();
        return 0;
    };
}

} // namespace testsupport
