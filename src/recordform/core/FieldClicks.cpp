/*
 * Works out the display texts and panel widths around a clicked control from plain values, without
 * touching a widget or keeping state.
 */
#include "recordform/core/FieldClicks.h"

#include <cmath>

namespace zel::form {

QString ControlStatusText(const QString& hint, const QRect& bounds, bool designing)
{
    if (!designing)
        return hint;
    return hint
        + QStringLiteral(" 左部:%1 顶部:%2 宽度:%3 高度:%4(象素)")
              .arg(bounds.left())
              .arg(bounds.top())
              .arg(bounds.width())
              .arg(bounds.height());
}

QString PictureCaption(const QString& hint)
{
    const qsizetype colon = hint.indexOf(QLatin1Char(':'));
    return colon < 0 ? hint : hint.left(colon);
}

bool IsFilePathField(const QString& field)
{
    return field == QStringLiteral("文件名称") || field == QStringLiteral("文件")
        || field == QStringLiteral("附件名称");
}

StatusPanels StatusPanelWidths(int barWidth)
{
    // The two shares leave about 5% of the bar over: a width of 1001 gives 801 and 150.
    return {int(std::lround(barWidth * 0.80)), int(std::lround(barWidth * 0.15))};
}

} // namespace zel::form
