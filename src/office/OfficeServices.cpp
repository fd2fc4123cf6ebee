#include "office/OfficeServices.h"

#include "platform/ui/StandInWindow.h"

using namespace zel;

namespace {

// The windows that are not built yet: each opener shows the stand-in of its window, named as the
// window's instance; a modal one returns Cancel.
int showModal(const QString& name, const QString& caption)
{
    zel::ui::execStandIn(name, caption);
    return ModalResultCancel;
}

} // namespace

void ShowWeekPlan()
{
    showModal(QStringLiteral("frmWorkPlan"), QStringLiteral("一周工作安排管理"));
}
