#pragma once
// The value list of a column: pick one of the distinct values a field holds.

#include <QString>

// "选择:" + caption: the distinct values of the field in the table within the row filter (a
// condition without "where"). Empty when nothing was chosen.
QString ShowFieldValueList(const QString& table, const QString& field, const QString& caption,
                           const QString& rowFilter);
