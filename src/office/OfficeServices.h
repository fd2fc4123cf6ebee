#pragma once
// Openers of the user, messaging and office windows, as the shell and the table window call them.
// Each creates its window without an owner, shows it modally and frees it when it closes, unless
// said otherwise. Openers that return a modal result give 1 after OK and 2 after Cancel.
//
// Openers let database errors (zel::db::DbError) reach their caller, the slot guard of the
// command that opened them.

#include <QString>

inline constexpr int ModalResultOk = 1;
inline constexpr int ModalResultCancel = 2;

// The reminder window "系统提醒" (TfrmEvent).
void ShowReminders();
// The message window "系统信息" (TfrmMessage): mode 0 the new messages (caption "最新消息"), any
// other value the message history. Not modal: the one message window is created on the first call,
// later calls reload it in the mode given and bring it forward; it returns at once. In mode 0 the
// current user's unread messages are listed and marked read.
void ShowMessages(quint8 mode);
// The send-message window "消息发送" (TfrmpubInform).
void ShowMessageComposer();
// The online-users window "在线用户" (TfrmOnline).
void ShowOnlineUsers();
// The operation-log window "系统操作日志" (TfrmLog).
void ShowOperationLog();
// The user manager "用户管理" (TfrmUserManger).
void ShowUserManager();
// The organisation and users window "组织机构及用户管理" (TfrmORG_USER).
void ShowOrgUsers();
// The order dialog "调整顺序" (TfrmOrder) over the siblings of a usys_system row; 1 after "确定".
int ShowModuleOrder(int appId);
// The entry dialog (TfrmToolAdd) of an external program or web address: "添加应用程序或网络资源"
// when the title is empty, else "修改应用程序或网络资源"; showCategory shows its category box. After
// OK (1) both values are returned.
int EditToolEntry(QString& title, QString& fileName, bool showCategory = false);
// The tip-of-the-day window "每日一帖" (TfrmEveryday).
void ShowDailyTip();
// The phone-number location window "手机号码归属地V2.0" (TfrmMod).
void ShowPhoneLookup();
// The week-plan window "一周工作安排管理" (TfrmWorkPlan).
void ShowWeekPlan();
// The postcode lookup window "邮政编码区号查询系统" (TfrmPostcode).
void ShowPostcodeLookup();
// The identity-card check window "身份证信息验证查询系统" (TfrmIDCard).
void ShowIdCardCheck();
// The workload statistics window "工作量统计" (TfrmHourTJ).
void ShowWorkloadStatistics();
// The dispatch-order query window "服务派工单查询" (TfrmHour).
void ShowDispatchQuery();
