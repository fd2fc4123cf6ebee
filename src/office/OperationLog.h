#pragma once
// The operation log (usys_log) as its window shows it: the applications of the module tree, the
// rows the user may see, the filter of one application, and deleting. QtCore only; database
// errors throw zel::db::DbError.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// Whether an application gets a node of the module tree: not "信息统计", not a table window
// (flag "1") whose title ends in "统计" or "列表", not an external entry (flag "2").
bool LogModuleShown(const QString& title, const QString& flag);

// The trimmed titles of the module tree, in the order read: every application for a system user
// (UserLevel 0), else the applications the user (CurrentUserName) owns.
QStringList LoadLogModules();

// The log rows the user may see, newest first for an ordinary or management user (his own rows
// only), every row for a system user.
struct LogQuery {
    QString sql;
    QList<QPair<QString, QVariant>> params;
};
LogQuery OperationLogQuery();

// The dataset filter of one application's rows; empty for the root "全部记录".
QString LogModuleFilter(const QString& title);

// Deletes the rows of one application (every row when the title is empty) in one statement;
// returns how many went.
int ClearOperationLog(const QString& title);
