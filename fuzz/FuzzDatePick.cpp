// The record form's date picker and calculated-field definitions: the input is the text of a date
// edit or a stored definition. The picker opens on a valid date (the text's or today's) and a
// picked date writes a text that reads back as that date; a definition is parsed without a crash.

#include "library/core/CalcDefinition.h"
#include "platform/db/FieldValues.h"
#include "recordform/core/DatePick.h"

#include <cstdint>
#include <cstdlib>

using namespace zel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDate today(2024, 5, 6);
    const QDate start = form::PickerStartDate(text, today);
    if (!start.isValid())
        abort();
    const auto current = db::parseDateTimeText(text);
    const QDateTime held = current && current->date.isValid() ? QDateTime(current->date, current->time) : QDateTime();
    for (db::FieldType type : {db::FieldType::Date, db::FieldType::DateTime}) {
        const auto back = db::parseDateTimeText(form::PickedDateText(start, type, held));
        if (!back || back->date != start)
            abort();
    }
    const CalcDefinition definition(text);
    if (definition.isRowNumber() && definition.isValid())
        abort();
    return 0;
}
