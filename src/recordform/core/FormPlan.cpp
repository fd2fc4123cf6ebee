// The control planner: which control every field of the record query gets, where it stands and
// on which page, and its caption label; then the layout's own elements.

#include "recordform/core/FormPlan.h"

#include "platform/text/FieldText.h"
#include "platform/text/GbkCodec.h"
#include "recordform/core/FieldPlanner.h"

#include <algorithm>

using zel::db::FieldType;
using zel::text::CaptionFromValueList;

namespace zel::form {

namespace detail {

bool IsBlobType(FieldType type)
{
    return type == FieldType::Blob || type == FieldType::Memo || type == FieldType::Graphic
        || type == FieldType::FmtMemo;
}

void FieldPlanner::prepare()
{
    plan.controlFont.name = in.fontName;
    plan.controlFont = FontOfSize(plan.controlFont, qBound(1, in.fontSize, 1000));
    cx.fontHeight = cx.textHeight(plan.controlFont);
    cx.w1 = cx.textWidth(QStringLiteral("1"), plan.controlFont);

    labelColumn_ = in.formStyle != 0 ? 220 : 100;
    rowTop_ = 30;
    if (in.showDesignToolbar) {
        rowTop_ = 0;
        labelColumn_ = 0;
    }
    lowestTop_ = rowTop_;

    const int columns = in.autoLayoutColumns;
    plan.defaultControlWidth = columns == 3 ? 150 : columns > 3 ? 120 : 180;
    rowGap_ = in.fields.size() < 20 ? 15 : 10;
    rowLimit_ = columns == 2 ? 550 : columns == 3 ? 600 : columns == 4 ? 900 : columns == 5 ? 1200 : 0;

    int longest = 0;
    for (const PlanField& field : in.fields) {
        QString caption;
        CaptionFromValueList(in.captionMap, field.name, caption);
        longest = qMax(longest, int(zel::text::Gbk::byteLength(caption)));
    }
    plan.maxCaptionLength = longest + (in.shortCut ? 3 : 0);
    if (labelColumn_ - cx.w1 * plan.maxCaptionLength < 10)
        labelColumn_ = cx.w1 * plan.maxCaptionLength + 10;
    // Measured as drawn (a Chinese character may be wider than two "1"), the widest label of the
    // first column still keeps off the surface's edge.
    int widest = 0;
    for (int i = 0; i < in.fields.size(); ++i) {
        QString caption;
        CaptionFromValueList(in.captionMap, in.fields.at(i).name, caption);
        QString text = labelText(i, caption);
        if (in.autoLayoutActive || in.showDesignToolbar)
            text = zel::text::SpaceCaption(text);
        widest = qMax(widest, cx.textWidth(text, plan.controlFont));
    }
    labelColumn_ = qMax(labelColumn_, widest + 10);
}

bool FieldPlanner::hasField(const QString& name) const
{
    return std::any_of(in.fields.begin(), in.fields.end(),
                       [&](const PlanField& f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; });
}

bool FieldPlanner::skipped(int i) const
{
    const PlanField& field = in.fields.at(i);
    // The name upper-cased, compared a character at a time without an upper-cased copy.
    const auto upperEndsWith = [&name = field.name](QLatin1StringView tail) {
        if (name.size() < tail.size())
            return false;
        const qsizetype from = name.size() - tail.size();
        for (qsizetype k = 0; k < tail.size(); ++k) {
            if (name.at(from + k).toUpper() != QLatin1Char(tail.at(k)))
                return false;
        }
        return true;
    };
    // The file-name companion "<name>kzm" of an attachment field.
    if (upperEndsWith(QLatin1StringView("KZM"))) {
        const qsizetype at = field.name.indexOf(QLatin1String("kzm"), 0, Qt::CaseInsensitive);
        if (hasField(field.name.left(at)))
            return true;
    }
    if (field.type == FieldType::AutoInc)
        return true;
    return i == in.fields.size() - 1
        && (field.type == FieldType::Integer || (field.name.size() == 2 && upperEndsWith(QLatin1StringView("ID"))));
}

bool FieldPlanner::startsPage(const QString& name) const
{
    if (cx.pageCount() <= 1)
        return false;
    const QStringList names = in.pageFields.split(u',', Qt::SkipEmptyParts);
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& item) { return item.trimmed().compare(name, Qt::CaseInsensitive) == 0; });
}

PlanRule FieldPlanner::ruleOf(const QString& name) const
{
    PlanRule rule = in.rule ? in.rule(name) : PlanRule{};
    if (rule.valueList.isEmpty() && !rule.inDictionary && in.commonRule) {
        // A field the application's dictionary does not list takes the common rule; whether it
        // picks from a window or holds a file stays the application's.
        const PlanRule common = in.commonRule(name);
        rule.valueList = common.valueList;
        rule.chooseInput = common.chooseInput;
        rule.minValue = common.minValue;
        rule.maxValue = common.maxValue;
        rule.radio = common.radio;
        rule.moreChoices = common.moreChoices;
        rule.readOnly = common.readOnly;
    }
    return rule;
}

QString FieldPlanner::numberedName(QStringView prefix)
{
    const auto same = [prefix](QStringView other) {
        return other.size() == prefix.size() && std::equal(prefix.begin(), prefix.end(), other.begin());
    };
    auto counter = std::find_if(counters_.begin(), counters_.end(), [&](const auto& c) { return same(c.first); });
    if (counter == counters_.end()) {
        counters_.append({prefix, 0});
        counter = counters_.end() - 1;
    }
    return Numbered(prefix, counter->second++);
}

int FieldPlanner::sizeStep(int value) const
{
    const int base = value <= 80 ? 40 : value <= 168 ? 88 : 200;
    return 7 * qAbs(16 - cx.fontHeight) + base;
}

// Place: the bounds stored under the key, else the defaults; the row top follows. With
// belowLowestRow, a control without a stored top goes no higher than the lowest row reached so
// far; a stored top holds even where it is higher (and one that is no number gives the default).
// The keys are read in the order the layout text keeps them.
QRect FieldPlanner::place(QStringView key, QRect defaults, bool belowLowestRow)
{
    const int left = cx.readCoordinate(LayoutKey(key, u"_Left"), defaults.x());
    const std::optional<int> storedTop = cx.readStoredCoordinate(LayoutKey(key, u"_Top"), defaults.y());
    const int top = storedTop
        ? *storedTop
        : qBound(-MaxCoordinate, belowLowestRow ? qMax(defaults.y(), lowestTop_) : defaults.y(), MaxCoordinate);
    const int width = cx.readCoordinate(LayoutKey(key, u"_Width"), defaults.width());
    const int height = cx.readCoordinate(LayoutKey(key, u"_Height"), defaults.height());
    rowTop_ = top;
    return QRect(left, top, width, height);
}

LayoutElement& FieldPlanner::addFieldElement(ElementKind kind, QString name, int i, int n)
{
    LayoutElement& e = cx.page().elements.emplace_back();
    e.kind = kind;
    e.name = std::move(name);
    e.number = n;
    e.field = in.fields.at(i).name;
    e.fieldIndex = i;
    e.font = plan.controlFont;
    e.readOnly = readOnly_;
    e.bound = !in.readAllowed || in.readAllowed(e.field);
    return e;
}

void FieldPlanner::applyLayoutFont(LayoutElement& element) const
{
    if (auto font = cx.layoutFont(element.name)) {
        element.font = std::move(*font);
        element.explicitFont = true;
    }
}

void FieldPlanner::run()
{
    int n = -1;
    for (int i = 0; i < in.fields.size(); ++i) {
        if (skipped(i))
            continue;
        ++n;
        const QString& name = in.fields.at(i).name;
        // A page start past the last page keeps the field on the last page.
        if (startsPage(name) && cx.currentPage < cx.pageCount()) {
            ++cx.currentPage;
            rowTop_ = 30;
            columnOffset_ = 0;
        }
        readOnly_ = in.modifyHidden || (in.writeDenied && in.writeDenied(name));

        FieldText text;
        CaptionFromValueList(in.captionMap, name, text.caption);
        // A control beside another in a row: its label must not reach back over that one, and
        // the next row starts below the highest control of this one.
        const bool besideAnother = columnOffset_ > 0;
        const int rowHeightSoFar = rowHeight_;
        if (besideAnother)
            makeRoomForLabel(labelText(i, text.caption));
        const std::optional<Placed> placed = planControl(i, n, text);
        if (!placed)
            continue;
        if (besideAnother)
            rowHeight_ = qMax(rowHeight_, rowHeightSoFar);
        lastWidth_ = placed->bounds.width();
        if (name == QLatin1String("ShareMemo"))
            continue;

        lowestTop_ = qMax(lowestTop_, rowTop_);
        LayoutElement& control = cx.page().elements.last();
        if (text.fieldNameHint)
            control.toolTip = name;
        else if (text.hintSuffix.isEmpty())
            control.toolTip = text.caption;
        else
            control.toolTip = text.caption + text.hintSuffix;
        advanceRow(i, *placed);

        LayoutElement& label = AddLabel(cx, i, labelText(i, text.caption), ElementKind::FieldLabel,
                                        LabelAnchor{placed->bounds, placed->kind});
        label.field = name;
        label.fieldIndex = i;
    }
}

QString FieldPlanner::labelText(int i, const QString& caption) const
{
    QString text = caption;
    if (in.shortCut)
        text += QStringLiteral("(&") + (i < 9 ? QString::number(i + 1) : QString(QChar(i + 56))) + u')';
    if (in.labelColon)
        text += u':';
    return text;
}

// A label beside its control in a row ends where the control begins (see AddLabel): the control
// moves right until the label clears the control before it.
void FieldPlanner::makeRoomForLabel(const QString& text)
{
    const QString shown = in.autoLayoutActive || in.showDesignToolbar ? zel::text::SpaceCaption(text) : text;
    const int needed = cx.textWidth(shown + u':', plan.controlFont) + 4;
    const int left = labelColumn_ + columnOffset_;
    if (left - needed < rowRight_ + 4)
        columnOffset_ += rowRight_ + 4 + needed - left;
}

void FieldPlanner::advanceRow(int i, const Placed& placed)
{
    const FieldType type = in.fields.at(i).type;
    const bool last = i == in.fields.size() - 1;
    if (IsBlobType(type)) {
        // An attachment edit takes a row of an edit's height, so that the next control does not
        // cover it.
        rowTop_ += rowHeight_;
        columnOffset_ = 0;
        rowHeight_ = 0;
        return;
    }
    const int right = placed.bounds.x() + placed.bounds.width();
    if (in.formStyle == 1 && right + 10 < rowLimit_) {
        const int columns = in.autoLayoutColumns;
        const int m = columns == 3 || columns == 4 ? 10 : columns == 5 ? 8 : 16;
        columnOffset_ = cx.w1 * m + right - labelColumn_ + 10;
        rowRight_ = right;
        // A blob goes to a new row.
        if (!last && IsBlobType(in.fields.at(i + 1).type))
            rowTop_ += rowHeight_;
        return;
    }
    if (!last)
        rowTop_ += rowHeight_;
    columnOffset_ = 0;
}

} // namespace detail

FormPlan PlanFormControls(const PlanInput& input)
{
    FormPlan plan;
    plan.model.section = input.ownSection.isEmpty() ? input.section : input.ownSection;
    plan.spacedCaptions = input.autoLayoutActive || input.showDesignToolbar;
    const int pageCount = qMax(1, input.pageCount);
    if (pageCount == 1) {
        plan.model.pages.resize(1);
        plan.model.pages[0].caption = QStringLiteral("基本信息");
        // A control and a label for most fields, and the title.
        plan.model.pages[0].elements.reserve(2 * input.fields.size() + 8);
    } else {
        QString captions = input.pageCaptions;
        captions.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        const QStringList lines = captions.split(u'\n');
        plan.model.pages.resize(pageCount);
        for (int p = 0; p < pageCount && p < lines.size(); ++p)
            plan.model.pages[p].caption = lines.at(p);
    }

    plan.controlFieldMap.reserve(2 * input.fields.size());
    detail::PlanContext cx(input, plan);
    detail::FieldPlanner fields(cx);
    fields.prepare();
    fields.run();
    detail::AddLayoutElements(cx);
    return plan;
}

QList<int> SortTabOrder(const QList<QRect>& bounds)
{
    QList<int> order;
    for (int i = 0; i < bounds.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QRect& ra = bounds.at(a);
        const QRect& rb = bounds.at(b);
        return ra.y() != rb.y() ? ra.y() < rb.y() : ra.x() < rb.x();
    });
    return order;
}

} // namespace zel::form
