/*
 * Tells whether a number format shows a date or time, from its code or its built-in id, and turns
 * a spreadsheet serial number into a QDate or QDateTime. The functions keep no state and do not
 * call each other.
 */
#include "platform/sources/SheetValues.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace zel::sources {

bool isDateFormatCode(const QString& code)
{
    // A format that shows a date or time: y, m, d, h or s outside quotes and brackets ("[Red]").
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after these is a literal, a width or a fill, so the d in "\d" does not
            // make a date format.
            ++i;
        } else if (c == u'[') {
            // Elapsed times "[h]" count as times; colours and conditions do not.
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (inner == u"h" || inner == u"hh" || inner == u"m" || inner == u"mm" || inner == u"s" || inner == u"ss")
                return true;
            ++bracket;
            i = end < 0 ? code.size() : end;
            --bracket;
        } else {
            const QChar l = c.toLower();
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's' || c == u'年' || c == u'月' || c == u'日')
                return true;
        }
    }
    return false;
}

bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

QVariant serialToDate(double serial, bool date1904)
{
    // Such a value comes back as a plain double, which SheetBuilder::add would store as a Number.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return serial;
    qint64 days = qint64(std::floor(serial));
    const double fraction = serial - double(days);
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Serial 1 becomes 2 days after 1899-12-30, that is 1900-01-01, and 59 becomes 1900-02-28.
    // Serial 61 needs no shift and gives 1900-03-01.
    if (!date1904 && days < 61)
        days += 1; // days before Excel's fictitious 1900-02-29
    const QDate date = base.addDays(days);
    const qint64 ms = qint64(std::llround(fraction * 86400000.0));
    // Without a time part the result is a QDate, so whole serials can form a Date column.
    if (ms <= 0)
        return date;
    if (ms >= 86400000)
        return date.addDays(1);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int((ms + 500) / 1000 * 1000)));
}

} // namespace zel::sources
