/*
 * Converts between the text or value of a date field and the date its picker works with.
 */
#include "recordform/core/DatePick.h"

#include "platform/db/FieldValues.h"

namespace zel::form {

QDate PickerStartDate(const QString& editText, const QDate& today)
{
    const auto parsed = zel::db::parseDateTimeText(editText);
    return parsed && parsed->date.isValid() ? parsed->date : today;
}

QString PickedDateText(const QDate& picked, zel::db::FieldType type, const QDateTime& current)
{
    const QString date = picked.toString(QStringLiteral("yyyy-MM-dd"));
    // Midnight counts as no time of day, so such a field gets the bare date.
    if (type != zel::db::FieldType::DateTime || !current.isValid() || current.time() == QTime(0, 0))
        return date;
    return zel::db::storedDateText(picked, current.time(), zel::db::FieldType::DateTime);
}

} // namespace zel::form
