/*
 * Chooses a row's background from the application title and a few fields of the row. RowBackground
 * tests the titles in order and the first match decides alone, so the alternating colour at the
 * end is reached only by titles not listed before it. A field the dataset lacks arrives as an
 * empty optional, which the helpers treat like a null value.
 */
#include "tablewindow/CellColours.h"

using namespace zel;

namespace {

bool isNull(const std::optional<QVariant>& v)
{
    return !v || v->isNull() || !v->isValid();
}

// Unlike isNull, this also takes an empty string as no value.
bool isEmpty(const std::optional<QVariant>& v)
{
    return isNull(v) || v->toString().isEmpty();
}

QString textOf(const std::optional<QVariant>& v)
{
    return isNull(v) ? QString() : v->toString();
}

bool oneOf(const QString& title, std::initializer_list<const char*> titles)
{
    for (const char* t : titles)
        if (title == QString::fromUtf8(t))
            return true;
    return false;
}

} // namespace

std::optional<qint64> RowBackground(const RowColourInput& in)
{
    auto field = [&in](const char* name) { return in.value(QString::fromUtf8(name)); };
    const QString& t = in.title;
    if (oneOf(t, {"设备管理", "设备查询"})) {
        if (!in.equipmentCheck || !*in.equipmentCheck)
            return std::nullopt;
        const auto state = field("使用情况");
        // Clearing the caller's flag spares the following rows the lookup of a field that is not
        // there.
        if (!state) {
            *in.equipmentCheck = false;
            return std::nullopt;
        }
        if (oneOf(textOf(state), {"维修中", "维修"}))
            return RowColorGrey;
        return std::nullopt;
    }
    // The cast gives the conditional a common type, which a plain qint64 and std::nullopt do not
    // have.
    if (t == QStringLiteral("请假登记"))
        return isNull(field("销假时间")) ? std::optional<qint64>(RowColorYellow) : std::nullopt;
    if (t == QStringLiteral("车辆派遣"))
        return isNull(field("回车时间")) && textOf(field("车辆状态")) == QStringLiteral("已派出")
            ? std::optional<qint64>(RowColorYellow)
            : std::nullopt;
    if (oneOf(t, {"密件借出", "密件归还"}))
        return isEmpty(field("归还时间")) ? std::optional<qint64>(RowColorYellow) : std::nullopt;
    if (oneOf(t, {"借阅查询", "借阅归还", "本年度借阅查询"})) {
        if (!isEmpty(field("归还时间")))
            return std::nullopt;
        const auto due = field("应归还时间");
        const QDateTime dueTime = isNull(due) ? QDateTime() : due->toDateTime();
        return dueTime.isValid() && dueTime > in.now ? RowColorRed : RowColorYellow;
    }
    if (oneOf(t, {"三知工作", "基层三知工作"})) {
        const QString conclusion = textOf(field("总体分析结论")).trimmed();
        if (oneOf(conclusion, {"亚健康", "稍关注"}))
            return RowColorBlue;
        if (conclusion == QStringLiteral("关注"))
            return RowColorYellow;
        if (conclusion == QStringLiteral("重点关注"))
            return RowColorRed;
        return std::nullopt;
    }
    // Record numbers start at 1, so rows 2, 4, 6 are shaded and row 1 keeps the grid's colour.
    if (in.recordNumber % 2 == 0)
        return RowColorEven;
    return std::nullopt;
}
