#pragma once
// The party-membership fee of a monthly income (after tax), by the member's status.

#include <QString>
#include <optional>

// The rates as the calculator shows them, lines separated by CR LF.
QString PartyFeeRates(bool retired);
// The fee of a whole-number income, exact to the rate's decimals: employed 0.5 % up to 3000,
// 1 % up to 5000, 1.5 % up to 10000, 2 % above; retired 0.5 % up to 5000, 1 % above.
double PartyFee(bool retired, qint64 income);
// The fee's text (general format, at most 15 significant digits); empty when the text is no
// whole number.
std::optional<QString> PartyFeeText(bool retired, const QString& income);
