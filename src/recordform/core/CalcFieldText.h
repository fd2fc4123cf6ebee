#pragma once
// The texts a record form's calculated fields and computed defaults show.

#include <QString>

namespace zel::form {

// The most calculated fields a form holds (CalcField0 .. CalcField10).
inline constexpr int MaxCalcFields = 11;

// A computed value: its plain decimal text when that has no decimal point ("3"), else with two
// decimals and no leading zero ("2.50", ".50", "-.25"). An error of the evaluation reads 0.
QString CalcFieldValueText(double value);
// A computed amount of money: formatted with the display format, "#0.00" (its cents) without one.
QString CalcMoneyText(double value, const QString& displayFormat);

// The record number "序号" shows: the current record's number, 1 for a record being inserted
// (which has none yet, -1 taken absolutely).
QString RowNumberText(int recNo);

} // namespace zel::form
