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

void ShowPhoneLookup()
{
    showModal(QStringLiteral("frmMod"), QStringLiteral("手机号码归属地V2.0"));
}

void ShowPostcodeLookup()
{
    showModal(QStringLiteral("frmPostcode"), QStringLiteral("邮政编码区号查询系统"));
}

void ShowIdCardCheck()
{
    showModal(QStringLiteral("frmIDCard"), QStringLiteral("身份证信息验证查询系统"));
}
