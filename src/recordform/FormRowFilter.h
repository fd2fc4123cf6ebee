#pragma once
// The row filter of a record form: the application's filter, restricted to the user's department,
// in the filter syntax of the form's dataset.

#include <QDate>
#include <QString>

// The filter joined with the department condition ("(" filter ") and " [dept]='group'; the
// condition alone for an empty filter), then rewritten by RewriteRowFilter. An empty deptField
// adds no condition.
QString FormRowFilter(const QString& filter, const QString& deptField, const QString& group,
                      const QDate& today = QDate::currentDate());
