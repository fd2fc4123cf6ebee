#pragma once
// The table window's row filter and statement: the filter joined from the department condition
// and the application's own filter, its rewriting for the dataset, and the statement that reads
// the application's records.

#include "platform/db/DbTypes.h"

#include <QDate>
#include <QString>

// The department condition (for users other than an administrator) and the extra filter, each
// when not blank, joined by " and " in that order; joined to a department condition, the extra
// filter is put in parentheses.
QString ComposeRowFilter(bool administrator, const QString& deptCondition, const QString& extraFilter);

// The filter as the dataset takes it: "x IS NULL" becomes "x = NULL" and "x IS NOT NULL"
// "x <> NULL"; a word NOW (any case, with an optional "()" after it, or alone between '#')
// becomes the date as yyyy-mm-dd. Quoted texts and bracketed names are left as they are, and NOW
// inside a longer word ("KNOWN") is not a word of its own.
QString RewriteRowFilter(const QString& filter, const QDate& today = QDate::currentDate());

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
                                 const QString& table, const QString& fieldList,
                                 const QString& birthdayCondition);
