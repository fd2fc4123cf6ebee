#pragma once
// The date and time that the numbering, default-value and age rules read: the system clock, or
// the time a test sets through ClockHook.

#include <QDate>
#include <QDateTime>
#include <functional>

namespace zel {

using ClockFunction = std::function<QDateTime()>;

// The time source; empty means the system clock.
extern ClockFunction ClockHook;

// The current local date and time, and today's date, from ClockHook or the system clock.
QDateTime CurrentDateTime();
QDate CurrentDate();

} // namespace zel
