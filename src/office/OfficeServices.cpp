#include "office/OfficeServices.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

int OfficeStandInCloseMs = 1500;

namespace {

// A small window with the caption of the window it stands in for and that window's class name.
std::unique_ptr<QDialog> standIn(const QString& className, const QString& caption)
{
    auto window = std::make_unique<QDialog>();
    window->setObjectName(className.mid(1)); // "TfrmLog" -> "frmLog", as the window's instance
    window->setWindowTitle(caption);
    auto* name = new QLabel(className, window.get());
    name->setObjectName(QStringLiteral("ClassName"));
    name->setAlignment(Qt::AlignCenter);
    auto* close = new QPushButton(QStringLiteral("关闭"), window.get());
    close->setObjectName(QStringLiteral("btnClose"));
    QObject::connect(close, &QPushButton::clicked, window.get(), &QDialog::reject);
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(name);
    layout->addWidget(close, 0, Qt::AlignCenter);
    window->resize(260, 120);
    QTimer::singleShot(OfficeStandInCloseMs, window.get(), &QDialog::reject);
    return window;
}

// Shows a stand-in modally; its result is always Cancel.
int showModal(const QString& className, const QString& caption)
{
    standIn(className, caption)->exec();
    return ModalResultCancel;
}

} // namespace

void ShowReminders()
{
    showModal(QStringLiteral("TfrmEvent"), QStringLiteral("系统提醒"));
}

void ShowMessages(quint8 mode)
{
    std::unique_ptr<QDialog> window = standIn(QStringLiteral("TfrmMessage"), QStringLiteral("系统信息"));
    if (mode == 0)
        window->setWindowTitle(QStringLiteral("最新消息"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window.release()->show();
}

void ShowMessageComposer()
{
    showModal(QStringLiteral("TfrmpubInform"), QStringLiteral("消息发送"));
}

void ShowOnlineUsers()
{
    showModal(QStringLiteral("TfrmOnline"), QStringLiteral("在线用户"));
}

void ShowOperationLog()
{
    showModal(QStringLiteral("TfrmLog"), QStringLiteral("系统操作日志"));
}

void ShowUserManager()
{
    showModal(QStringLiteral("TfrmUserManger"), QStringLiteral("用户管理"));
}

void ShowOrgUsers()
{
    showModal(QStringLiteral("TfrmORG_USER"), QStringLiteral("组织机构及用户管理"));
}

int ShowModuleOrder(int appId)
{
    Q_UNUSED(appId);
    return showModal(QStringLiteral("TfrmOrder"), QStringLiteral("调整顺序"));
}

int EditToolEntry(QString& title, QString& fileName)
{
    Q_UNUSED(fileName);
    return showModal(QStringLiteral("TfrmToolAdd"), title.isEmpty() ? QStringLiteral("添加应用程序或网络资源")
                                                                     : QStringLiteral("修改应用程序或网络资源"));
}

void ShowDailyTip()
{
    showModal(QStringLiteral("TfrmEveryday"), QStringLiteral("每日一帖"));
}

void ShowPhoneLookup()
{
    showModal(QStringLiteral("TfrmMod"), QStringLiteral("手机号码归属地V2.0"));
}

void ShowWeekPlan()
{
    showModal(QStringLiteral("TfrmWorkPlan"), QStringLiteral("一周工作安排管理"));
}

void ShowPostcodeLookup()
{
    showModal(QStringLiteral("TfrmPostcode"), QStringLiteral("邮政编码区号查询系统"));
}

void ShowIdCardCheck()
{
    showModal(QStringLiteral("TfrmIDCard"), QStringLiteral("身份证信息验证查询系统"));
}

void ShowWorkloadStatistics()
{
    showModal(QStringLiteral("TfrmHourTJ"), QStringLiteral("工作量统计"));
}

void ShowDispatchQuery()
{
    showModal(QStringLiteral("TfrmHour"), QStringLiteral("服务派工单查询"));
}
