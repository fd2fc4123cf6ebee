#pragma once
// The table window's row filter and statement: the filter joined from the department condition
// and the application's own filter, its rewriting for the dataset, and the statement that reads
// the application's records.

#include "library/core/RowFilterText.h"
#include "platform/db/DbTypes.h"

#include <QDate>
#include <QString>

// The department condition (for users other than an administrator) and the extra filter, each
// when not blank, joined by " and " in that order; joined to a department condition, the extra
// filter is put in parentheses.
QString ComposeRowFilter(bool administrator, const QString& deptCondition, const QString& extraFilter);

// The filter's rewriting for the dataset is RewriteRowFilter (library/core/RowFilterText.h).

// True when the filter asks for the birthday-reminder layout.
bool IsBirthdayFilter(const QString& filter);

// The statement of the window's dataset with its parameters.
struct GridStatement {
    QString sql;
    zel::db::Params params;
};

// "select <field list> from <table>" (every field when the list is blank), the table between the
// source's table quotes, with a second line holding a blank and the birthday condition. For the
// title "文件通知查询" and a user other than an administrator, the rows of 文件通知 whose 权限
// list (entries separated by commas, "，", "、", ";", "；" or blanks) holds the user name as a
// whole entry; the name is bound, never written into the text.
GridStatement GridQueryStatement(const QString& title, bool administrator, const QString& userName,
                                 const QString& table, const QString& fieldList, const QString& birthdayCondition);
