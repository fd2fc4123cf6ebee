/*
 * Splits a calculated field's definition at its first colon: "Sum:a+b" gives "Sum", 70 pixels
 * wide.
 */
#include "recordform/core/GridColumnRules.h"

namespace zel::form {

CalcColumn CalcColumnOf(const QString& definition, int positionOnPage)
{
    const int colon = definition.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {QStringLiteral("计算%1").arg(positionOnPage), -1};
    return {definition.left(colon), 70};
}

} // namespace zel::form
