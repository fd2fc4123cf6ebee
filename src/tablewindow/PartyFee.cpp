#include "tablewindow/PartyFee.h"

QString PartyFeeRates(bool retired)
{
    if (retired)
        return QStringLiteral("5000元及以下:0.5％ \r\n5000元以上:1％");
    return QStringLiteral(
        "3000元（含）以下:0.5％\r\n3000－5000元（含）:1％\r\n5000－10000元（含）:1.5％\r\n10000元以上:2％");
}

double PartyFee(bool retired, qint64 income)
{
    // The rate in thousandths, so that the product is an exact integer before the division.
    int perMille = 0;
    if (retired)
        perMille = income <= 5000 ? 5 : 10;
    else if (income <= 3000)
        perMille = 5;
    else if (income <= 5000)
        perMille = 10;
    else if (income <= 10000)
        perMille = 15;
    else
        perMille = 20;
    return double(income * perMille) / 1000.0;
}

std::optional<QString> PartyFeeText(bool retired, const QString& income)
{
    bool ok = false;
    const qint64 a = income.trimmed().toLongLong(&ok);
    // Incomes beyond what the product can hold exactly are refused as well.
    if (!ok || a > 1000000000000LL || a < -1000000000000LL)
        return std::nullopt;
    return QString::number(PartyFee(retired, a), 'g', 15);
}
