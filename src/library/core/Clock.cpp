/*
 * Takes the date from the date-time function, so a set ClockHook governs both.
 */
#include "library/core/Clock.h"

namespace zel {

ClockFunction ClockHook;

QDateTime CurrentDateTime()
{
    return ClockHook ? ClockHook() : QDateTime::currentDateTime();
}

QDate CurrentDate()
{
    return CurrentDateTime().date();
}

} // namespace zel
