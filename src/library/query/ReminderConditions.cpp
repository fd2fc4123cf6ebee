/*
 * Turns a reminder choice such as this week or next month into a condition text plus any bound
 * dates. ReminderModeOf picks the mode, and ReminderConditionOf then dispatches on it: no
 * condition for lists, month and day comparisons that ignore the year for anniversaries, and real
 * date spans otherwise. Week choices in both dated modes share ReminderWeekDays. On SQL Server and
 * Oracle the month texts take their values from the server's clock, while Jet gets values computed
 * from the caller's date.
 */
#include "library/query/ReminderConditions.h"

#include "library/query/Conditions.h"

using namespace zel;

namespace {

// The span is half-open: the end is the first day no longer covered. A record at 17:30 on the last
// day therefore still matches, which a <= against that day's midnight would miss.
ReminderCondition reminderRange(const QString& f, const QDate& first, const QDate& end)
{
    return {f + QStringLiteral(">=:HostD1 and ") + f + QStringLiteral("< :HostD2"),
            {{QStringLiteral("HostD1"), first}, {QStringLiteral("HostD2"), end}}};
}

bool reminderWeekChoice(ReminderChoice choice)
{
    return choice == ReminderChoice::ThisWeek || choice == ReminderChoice::LastWeek
        || choice == ReminderChoice::NextWeek;
}

// The months on SQL Server and Oracle: year and month compared with the server's date.
QString reminderServerMonth(ReminderChoice choice, bool oracle, const QString& f, const QDate& today)
{
    // Both texts end in the current year's expression, so the branches below can append +1 or -1
    // to shift the year.
    const QString year = oracle ? QStringLiteral("extract(year from %1)=extract(year from sysdate)").arg(f)
                                : QStringLiteral("Year(%1)=Year(getdate())").arg(f);
    const QString month = oracle ? QStringLiteral("extract(month from %1)").arg(f) : QStringLiteral("month(%1)").arg(f);
    const QString monthNow = oracle ? QStringLiteral("extract(month from sysdate)")
                                    : QStringLiteral("month(getdate())");
    switch (choice) {
    case ReminderChoice::NextMonth:
        // In December the next month lies in another year, so the year gets +1 and the month is
        // fixed at 01; month(getdate())+1 would be 13 and match nothing. The date passed in picks
        // the branch, the server's date supplies the year.
        if (today.month() == 12)
            return year + QStringLiteral("+1 and ") + month + QStringLiteral("=01");
        return year + QStringLiteral("  and ") + month + QLatin1Char('=') + monthNow + QStringLiteral("+1 ");
    case ReminderChoice::LastMonth:
        // The mirror case: in January the last month is month 12 of the year before, where
        // subtracting one would give month 0.
        if (today.month() == 1)
            return year + QStringLiteral("-1 and ") + month + QStringLiteral("=12");
        return year + (oracle ? QStringLiteral(" and ") : QStringLiteral("  and ")) + month + QLatin1Char('=')
            + monthNow + QStringLiteral("-1 ");
    default:
        return year + (oracle ? QStringLiteral(" and ") : QStringLiteral("  and ")) + month + QLatin1Char('=')
            + monthNow + QLatin1Char(' ');
    }
}

// Compares month and day only, so a birthday matches whatever its year. The bound values stay
// empty in every branch, as the numbers or the server's date functions stand in the text itself.
ReminderCondition reminderAnniversary(ReminderChoice choice, ReminderDialect dialect, const QString& f,
                                      const QDate& today)
{
    if (reminderWeekChoice(choice)) {
        const QList<QDate> days = ReminderWeekDays(choice, today);
        QString text;
        if (dialect != ReminderDialect::Jet) {
            AnniversaryCondition(f, days, text);
            return {text, {}};
        }
        // The days grouped by month: a record outside the week's months costs one month() and
        // no day(), where seven month-and-day pairs would cost seven of each.
        QStringList terms;
        // The inner loop advances the outer index, so each pass consumes one run of days in the
        // same month. A week starting Monday 29 January gives month 1 with days 29,30,31 and then
        // month 2 with days 1,2,3,4; a week within one month gives a single term.
        for (qsizetype i = 0; i < days.size();) {
            QStringList inMonth;
            const int m = days[i].month();
            for (; i < days.size() && days[i].month() == m; ++i)
                inMonth << QString::number(days[i].day());
            terms << QStringLiteral("(month(%1)=%2 and day(%1) in (%3))")
                         .arg(f)
                         .arg(m)
                         .arg(inMonth.join(QLatin1Char(',')));
        }
        // Two terms are joined by or without outer brackets, so a caller that adds an and must
        // bracket the whole text.
        return {terms.join(QStringLiteral(" or ")), {}};
    }
    const bool oracle = dialect == ReminderDialect::Oracle;
    const QString month = oracle ? QStringLiteral("extract(month from %1)").arg(f) : QStringLiteral("month(%1)").arg(f);
    const QString day = oracle ? QStringLiteral("extract(day from %1)").arg(f) : QStringLiteral("day(%1)").arg(f);
    if (dialect == ReminderDialect::Jet) {
        // The program's date, as the weeks and the date ranges use it.
        int m = today.month();
        // The remainder wraps the year's ends: December gives 12 % 12 + 1 = 1, and January gives
        // (1 + 10) % 12 + 1 = 12. In between the month moves by one, as March does with (3 + 10) %
        // 12 + 1 = 2.
        if (choice == ReminderChoice::NextMonth)
            m = m % 12 + 1;
        else if (choice == ReminderChoice::LastMonth)
            m = (m + 10) % 12 + 1;
        QString text = month + QLatin1Char('=') + QString::number(m);
        if (choice == ReminderChoice::Today)
            text += QStringLiteral(" and ") + day + QLatin1Char('=') + QString::number(today.day());
        return {text, {}};
    }
    const QString now = oracle ? QStringLiteral("sysdate") : QStringLiteral("getdate()");
    const QString monthNow = oracle ? QStringLiteral("extract(month from %1)").arg(now)
                                    : QStringLiteral("month(%1)").arg(now);
    const QString dayNow = oracle ? QStringLiteral("extract(day from %1)").arg(now)
                                  : QStringLiteral("day(%1)").arg(now);
    const QString gap = oracle ? QStringLiteral(" ") : QString();
    switch (choice) {
    case ReminderChoice::Today:
        return {month + QLatin1Char('=') + monthNow + QStringLiteral(" and ") + day + QLatin1Char('=') + dayNow, {}};
    case ReminderChoice::NextMonth:
        // Only the month is compared here, so the turn of the year needs no year shift, just the
        // fixed month 1 in place of 12+1.
        if (today.month() == 12)
            return {month + QStringLiteral("=1"), {}};
        return {month + QLatin1Char('=') + monthNow + gap + QStringLiteral("+1"), {}};
    case ReminderChoice::LastMonth:
        if (today.month() == 1)
            return {month + QStringLiteral("=12"), {}};
        return {month + QLatin1Char('=') + monthNow + gap + QStringLiteral("-1"), {}};
    // This month. The week choices have already returned above, so they do not reach this default.
    default:
        return {month + QLatin1Char('=') + monthNow, {}};
    }
}

} // namespace

namespace zel {

const QStringList& ReminderChoiceTexts()
{
    // Some texts end in two blanks, so code comparing with them must use them exactly or trim both
    // sides. The static list is built on first use and the returned reference stays valid
    // afterwards.
    static const QStringList texts{QStringLiteral("今天"),   QStringLiteral("本周  "), QStringLiteral("上周  "),
                                   QStringLiteral("下周  "), QStringLiteral("本月  "), QStringLiteral("下月"),
                                   QStringLiteral("上月")};
    return texts;
}

ReminderMode ReminderModeOf(const QString& tabName, const QString& fieldCaption)
{
    // The tab name is tested first, so a list tab stays a list even when its field is 出生日期.
    if (tabName.contains(QStringLiteral("列表")))
        return ReminderMode::List;
    if (fieldCaption.trimmed() == QStringLiteral("出生日期"))
        return ReminderMode::Anniversary;
    return ReminderMode::DateRange;
}

QList<QDate> ReminderWeekDays(ReminderChoice choice, const QDate& today)
{
    if (!reminderWeekChoice(choice) || !today.isValid())
        return {};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so Wednesday goes back two days and Sunday
    // six. Sunday thus closes its week instead of opening the next.
    QDate monday = today.addDays(1 - today.dayOfWeek());
    if (choice == ReminderChoice::LastWeek)
        monday = monday.addDays(-7);
    else if (choice == ReminderChoice::NextWeek)
        monday = monday.addDays(7);
    QList<QDate> days;
    for (int i = 0; i < 7; ++i)
        days << monday.addDays(i);
    return days;
}

ReminderCondition ReminderConditionOf(ReminderChoice choice, ReminderMode mode, ReminderDialect dialect,
                                      const QString& field, const QDate& today)
{
    switch (mode) {
    case ReminderMode::List:
        return {};
    case ReminderMode::Anniversary:
        return reminderAnniversary(choice, dialect, field, today);
    case ReminderMode::DateRange:
        break;
    }
    // From here on the mode is DateRange; the other two have returned from the switch.
    if (choice == ReminderChoice::Today)
        return reminderRange(field, today, today.addDays(1));
    if (reminderWeekChoice(choice)) {
        const QList<QDate> days = ReminderWeekDays(choice, today);
        // The list runs Monday to Sunday, so one day past its last is the following Monday, the
        // excluded end.
        return reminderRange(field, days.first(), days.last().addDays(1));
    }
    // Today and the weeks use bound dates on every dialect; only the months split here into server
    // expressions and a computed span for Jet.
    if (dialect != ReminderDialect::Jet)
        return {reminderServerMonth(choice, dialect == ReminderDialect::Oracle, field, today), {}};
    // Starting from day 1 lets addMonths move without clipping to a shorter month, and it carries
    // the year: next month in December spans 1 January up to, but not including, 1 February.
    QDate first(today.year(), today.month(), 1);
    if (choice == ReminderChoice::NextMonth)
        first = first.addMonths(1);
    else if (choice == ReminderChoice::LastMonth)
        first = first.addMonths(-1);
    return reminderRange(field, first, first.addMonths(1));
}

} // namespace zel
