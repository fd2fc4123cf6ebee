/*
 * Makes small output decisions from plain values: the source of a detail grid, table rows and
 * orientation text.
 */
#include "recordform/core/OutputRules.h"

#include <algorithm>

namespace zel::form {

DetailGridChoice ChooseDetailGrid(int n, bool embedded1Shown, bool embedded2Shown, int tabCount, bool wps)
{
    DetailGridChoice c;
    if (n < 1 || n > 8)
        return c;
    if (!wps && n == 1 && embedded1Shown) {
        c.source = DetailGridChoice::Source::Embedded1;
        return c;
    }
    if (!wps && n == 2 && embedded2Shown) {
        c.source = DetailGridChoice::Source::Embedded2;
        return c;
    }
    // Also reached by tables 1 and 2 when their embedded grid is hidden.
    if (n <= tabCount) {
        c.source = DetailGridChoice::Source::Tab;
        c.tab = n;
    }
    return c;
}

TrainingTablePlan PlanTrainingTable(int records)
{
    TrainingTablePlan p;
    // Twelve records need 3 copies and move the total from row 16 to 19; up to nine change
    // nothing.
    p.copies = std::max(0, records - 9);
    p.totalRow += p.copies;
    return p;
}

QString OrientationText(bool landscape)
{
    return landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait");
}

bool IsLandscapeText(const QString& text)
{
    return text != QLatin1String("poPortrait");
}

} // namespace zel::form
