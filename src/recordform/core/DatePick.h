#pragma once
// The dates of a record form's date picker: the date it opens on and the text a picked date
// writes into the field.

#include "platform/db/DbTypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace zel::form {

// The date the picker opens on: the edit's text read as a date ("yyyy-mm-dd", "yyyy/m/d",
// "yyyy.m.d", optionally with a time), else today.
QDate PickerStartDate(const QString& editText, const QDate& today);

// The text a picked date writes into a field of the type: "yyyy-mm-dd"; a date-time field keeps
// the time of day of its current value ("yyyy-mm-dd hh:nn:ss"), none when it holds no time.
QString PickedDateText(const QDate& picked, zel::db::FieldType type, const QDateTime& current);

} // namespace zel::form
