#pragma once
// The macros of an application's row filter.

#include <QDate>
#include <QString>

namespace zel {

// The row filter with its macros replaced: each "UserName" (found while the text holds it in this
// letter case; replaced at its first occurrence in any case) by the current user name as a quoted
// text, then each "&Now" likewise by today's date "yyyy-mm-dd". A user name that itself holds
// "UserName" is put in once.
void ExpandMacros(const QString& text, QString& result, const QDate& today = QDate::currentDate());

} // namespace zel
