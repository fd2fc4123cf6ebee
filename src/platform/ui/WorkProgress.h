#pragma once
// The progress of a long piece of work (an import, the reading of a large sheet) in a modal
// dialog with 取消 and the caption "系统提示", shown once the work lasts longer than a moment.

#include <QProgressDialog>

#include <functional>

namespace zel::ui {

class WorkProgress {
public:
    WorkProgress(QWidget* parent, const QString& label);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // The work's progress callback (done of total; total 0 or less when unknown): it keeps the
    // window answering and gives false once the user cancelled.
    std::function<bool(qint64 done, qint64 total)> callback();

private:
    QProgressDialog dialog_;
};

} // namespace zel::ui
