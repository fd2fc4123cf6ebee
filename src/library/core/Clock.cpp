#include "library/core/Clock.h"

ClockFunction ClockHook;

QDateTime CurrentDateTime()
{
    return ClockHook ? ClockHook() : QDateTime::currentDateTime();
}

QDate CurrentDate()
{
    return CurrentDateTime().date();
}
