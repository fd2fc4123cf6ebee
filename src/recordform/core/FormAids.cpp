/*
 * Turns raw text and sizes into results for the form's input aids, each function working on its
 * arguments alone. RangeOfEdit finds the pair of limits that CheckValueRange then tests a typed
 * text against. List lines or picture sizes that can't be used are passed over without an error.
 */
#include "recordform/core/FormAids.h"

#include <QSet>
#include <cmath>

namespace zel::form {

std::optional<ValueRange> RangeOfEdit(const QStringList& rangeCheckList, const QString& editName)
{
    // Stepping by three keeps i on a name, and an incomplete entry at the end is never read. The
    // first entry of a name wins.
    for (qsizetype i = 0; i + 2 < rangeCheckList.size(); i += 3)
        if (rangeCheckList[i] == editName)
            return ValueRange{rangeCheckList[i + 1], rangeCheckList[i + 2]};
    return std::nullopt;
}

QString CheckValueRange(const QString& text, const ValueRange& range)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    bool okValue = false, okMin = false, okMax = false;
    const double value = typed.toDouble(&okValue);
    const double minimum = range.minimum.trimmed().toDouble(&okMin);
    const double maximum = range.maximum.trimmed().toDouble(&okMax);
    if (okValue && std::isfinite(value) && (!okMin || value >= minimum) && (!okMax || value <= maximum))
        return {};
    return QStringLiteral("输入值非法!其范围为:") + range.minimum + QStringLiteral("至") + range.maximum;
}

QList<InputEngine> ParseIbusEngineList(const QByteArray& output)
{
    QList<InputEngine> engines;
    QSet<QString> seen;
    const QString text = QString::fromUtf8(output);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || !line.front().isSpace())
            continue; // a heading ("language: ...") or nothing
        const QString entry = line.trimmed();
        // Only the first " - " splits the line, so a later one stays in the description.
        const qsizetype dash = entry.indexOf(QLatin1String(" - "));
        const QString name = (dash < 0 ? entry : entry.left(dash)).trimmed();
        // An engine name is one word: anything else is not an engine line.
        if (name.isEmpty() || name.startsWith(QLatin1Char('-')) || name.contains(QLatin1Char(' '))
            || name.contains(QLatin1Char('\t')) || seen.contains(name))
            continue;
        seen.insert(name);
        engines.append({name, dash < 0 ? QString() : entry.mid(dash + 3).trimmed()});
    }
    return engines;
}

StatisticsCall DecideStatistics(bool hasCountFields, const QString& caption, const QString& table)
{
    if (hasCountFields)
        return {QString(), caption, false};
    return {QStringLiteral(
                "没有定义统计项（定义方法：\"系统\"菜单下\"数据字典\"命令）。可以对所有字段进行统计，确定吗？"),
            table, true};
}

int KeepPictureAspect(int width, const QSize& natural, int currentHeight)
{
    if (natural.width() <= 0 || natural.height() <= 0 || width <= 0)
        return currentHeight;
    const double h = double(width) / natural.width() * natural.height();
    // The limit is tested before rounding because a huge height would not fit an int. Width 300
    // for a 400 x 200 picture gives 150.
    return h > 1e9 ? currentHeight : int(std::lround(h));
}

} // namespace zel::form
