#pragma once
// Handlers of the table window run through RunGuarded: what they throw never leaves the handler.
// A silent refusal (zel::db::Abort) ends it quietly; any other error is shown as the
// application's error report.

#include <QString>
#include <functional>

// "错误如下：" and the message, caption "错误提示".
void ReportGridError(const QString& message);

void RunGuarded(const std::function<void()>& handler);
