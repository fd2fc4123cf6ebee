/*
 * Formats calculated values, money amounts and record numbers as display text.
 */
#include "recordform/core/CalcFieldText.h"

#include "platform/text/DelphiFormat.h"

#include <cstdlib>

namespace zel::form {

QString CalcFieldValueText(double value)
{
    const QString plain = zel::text::floatToStr(value);
    if (!plain.contains(QLatin1Char('.')))
        return plain;
    return zel::text::formatFloat(QStringLiteral("##.00"), value);
}

QString CalcMoneyText(double value, const QString& displayFormat)
{
    return zel::text::formatFloat(displayFormat.trimmed().isEmpty() ? QStringLiteral("#0.00") : displayFormat, value);
}

QString RowNumberText(int recNo)
{
    // Widened to 64 bits first, as the absolute value of the smallest int does not fit an int.
    return QString::number(std::abs(qint64(recNo)));
}

} // namespace zel::form
