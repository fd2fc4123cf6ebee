/*
 * Routes messages through a replaceable function pointer whose default writes caption and text to
 * standard error as UTF-8.
 */
#include "library/core/Messages.h"

#include <cstdio>

namespace zel {

namespace {

void printMessage(const QString& text, const QString& caption, MessageIcon)
{
    const QByteArray line = (caption + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace

ShowMessageFn ShowMessageHook = printMessage;
WaitNoticeHooks WaitNoticeHook;

// A hook set to null falls back to printMessage, so the call still works.
void ShowMessageBox(const QString& text, MessageIcon icon, const QString& caption)
{
    (ShowMessageHook ? ShowMessageHook : printMessage)(text, caption, icon);
}

} // namespace zel
