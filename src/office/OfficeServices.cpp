#include "office/OfficeServices.h"

#include "platform/ui/StandInWindow.h"

namespace {

// The windows are not built yet: each opener shows the stand-in of its window, named as the
// window's instance; a modal one returns Cancel.
int showModal(const QString& name, const QString& caption)
{
    zel::ui::execStandIn(name, caption);
    return ModalResultCancel;
}

} // namespace

void ShowReminders()
{
    showModal(QStringLiteral("frmEvent"), QStringLiteral("系统提醒"));
}

void ShowMessages(quint8 mode)
{
    zel::ui::showStandIn(QStringLiteral("frmMessage"),
                         mode == 0 ? QStringLiteral("最新消息") : QStringLiteral("系统信息"));
}

void ShowMessageComposer()
{
    showModal(QStringLiteral("frmpubInform"), QStringLiteral("消息发送"));
}

void ShowOnlineUsers()
{
    showModal(QStringLiteral("frmOnline"), QStringLiteral("在线用户"));
}

void ShowOperationLog()
{
    showModal(QStringLiteral("frmLog"), QStringLiteral("系统操作日志"));
}

void ShowUserManager()
{
    showModal(QStringLiteral("frmUserManger"), QStringLiteral("用户管理"));
}

void ShowOrgUsers()
{
    showModal(QStringLiteral("frmORG_USER"), QStringLiteral("组织机构及用户管理"));
}

int ShowModuleOrder(int appId)
{
    Q_UNUSED(appId);
    return showModal(QStringLiteral("frmOrder"), QStringLiteral("调整顺序"));
}

int EditToolEntry(QString& title, QString& fileName)
{
    Q_UNUSED(fileName);
    return showModal(QStringLiteral("frmToolAdd"), title.isEmpty() ? QStringLiteral("添加应用程序或网络资源")
                                                                     : QStringLiteral("修改应用程序或网络资源"));
}

void ShowDailyTip()
{
    showModal(QStringLiteral("frmEveryday"), QStringLiteral("每日一帖"));
}

void ShowPhoneLookup()
{
    showModal(QStringLiteral("frmMod"), QStringLiteral("手机号码归属地V2.0"));
}

void ShowWeekPlan()
{
    showModal(QStringLiteral("frmWorkPlan"), QStringLiteral("一周工作安排管理"));
}

void ShowPostcodeLookup()
{
    showModal(QStringLiteral("frmPostcode"), QStringLiteral("邮政编码区号查询系统"));
}

void ShowIdCardCheck()
{
    showModal(QStringLiteral("frmIDCard"), QStringLiteral("身份证信息验证查询系统"));
}

void ShowWorkloadStatistics()
{
    showModal(QStringLiteral("frmHourTJ"), QStringLiteral("工作量统计"));
}

void ShowDispatchQuery()
{
    showModal(QStringLiteral("frmHour"), QStringLiteral("服务派工单查询"));
}
