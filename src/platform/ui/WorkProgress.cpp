/*
 * Turns a piece of work's done/total reports into steps of a cancellable modal dialog, handing the
 * user's cancel back to the work as false.
 */
#include "platform/ui/WorkProgress.h"

#include <QCoreApplication>

#include <algorithm>

namespace zel::ui {

WorkProgress::WorkProgress(QWidget* parent, const QString& label)
    : dialog_(label, QStringLiteral("取消"), 0, 1000, parent)
{
    dialog_.setWindowTitle(QStringLiteral("系统提示"));
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(300);
    dialog_.setAutoReset(false);
}

WorkProgress::~WorkProgress()
{
    dialog_.reset();
}

std::function<bool(qint64, qint64)> WorkProgress::callback()
{
    // In thousandths of the whole.
    return [this](qint64 done, qint64 total) {
        // Clamping keeps an overrun at 1000: 250 of 2000 gives 125, 2100 of 2000 gives 1000.
        dialog_.setValue(total > 0 ? int(std::clamp<qint64>(done, 0, total) * 1000 / total) : 0);
        QCoreApplication::processEvents();
        return !dialog_.wasCanceled();
    };
}

} // namespace zel::ui
