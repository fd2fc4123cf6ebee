/*
 * Both reports end in ShowMessageBox; RunGuarded chooses between them by the type of exception it
 * caught.
 */
#include "library/core/SlotGuard.h"

#include "library/core/Messages.h"

namespace zel {

void ShowApplicationError(const QString& message)
{
    ShowMessageBox(QStringLiteral("错误如下：\n\n") + message, MessageIcon::Error, QStringLiteral("错误提示"));
}

void ShowUserNotice(const QString& message)
{
    ShowMessageBox(message, MessageIcon::Warning);
}

} // namespace zel
