#pragma once
// Row-filter macros of an application and two probes of the dictionary that the table window uses
// to enable its code-table commands.

#include <QDate>
#include <QString>

// The row filter with its macros replaced: while the text holds "UserName" (in this letter case),
// its first occurrence (any case) becomes CurrentUserName as a quoted SQL text; then every "&Now"
// (found the same way) becomes the date as "yyyy-mm-dd". A name put in is not searched again.
void ExpandMacros(const QString& text, QString& result, const QDate& today = QDate::currentDate());

// True when a dictionary row of the application has a lookup table and a field name; False when
// there is none and on any error.
bool HasLookupFields(const QString& title);
// True when a dictionary row of the application has a value list; False when there is none and on
// any error.
bool HasValueLists(const QString& title);
