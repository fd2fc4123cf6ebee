// The labels of a form: where a field's caption label stands beside its control, and how the
// layout overrides its caption, font, bounds and alignment.

#include "recordform/core/PlanContext.h"

#include "platform/text/FieldText.h"

namespace zel::form::detail {

namespace {

// Labels are centred on single-line controls; beside anything else they start at its top.
bool CentresLabel(const std::optional<ElementKind>& kind)
{
    return kind == ElementKind::AttachmentEdit || kind == ElementKind::DataEdit || kind == ElementKind::ComboBox
        || kind == ElementKind::RadioGroup;
}

// 0 left, 1 right, any other value centred.
int AlignmentFrom(int value)
{
    return value == 0 || value == 1 ? value : 2;
}

} // namespace

LayoutElement& AddLabel(PlanContext& cx, int number, const QString& labelText, ElementKind kind,
                        const LabelAnchor& anchor)
{
    const PlanInput& in = cx.in;
    LayoutElement& label = cx.page().elements.emplace_back();
    label.kind = kind;
    label.number = number;
    label.name = Numbered(kind == ElementKind::UserLabel ? QStringView(u"UserDefineLabel") : FieldLabelPrefix, number);
    label.font = cx.plan.controlFont;

    QString text = labelText;
    if (in.autoLayoutActive || in.showDesignToolbar)
        text = zel::text::SpaceCaption(text);

    const FontText& canvas = cx.plan.controlFont;
    const int anchorLeft = anchor.bounds.x();
    int left;
    if (in.labelAlign && in.formStyle == 0) {
        // Labels of one column start at the same x.
        // (A setting beyond a thousand widths would only put the label outside the surface.)
        const int labelLeft = qBound(-1000, in.labelLeft, 1000);
        if (cx.plan.maxCaptionLength < 2 * labelLeft)
            left = anchorLeft - labelLeft * cx.textWidth(QStringLiteral("11"), canvas);
        else
            left = anchorLeft - cx.w1 * cx.plan.maxCaptionLength;
        // A label wider than that column ends before its control all the same.
        if (anchor.kind)
            left = qMin(left, anchorLeft - cx.textWidth(text, canvas));
    } else {
        // Each label ends where its control begins.
        left = anchorLeft - cx.textWidth(text + u':', canvas);
    }
    left = qMax(0, left);

    int top = anchor.bounds.y();
    if (CentresLabel(anchor.kind))
        top += (anchor.bounds.height() - cx.textHeight(label.font)) / 2;

    if (text == in.appTitle) {
        label.titleLabel = true;
        top = 25;
        label.font = FontOfSize(label.font, 24);
        left += 150;
    }
    // The title is a line of its large font high.
    label.bounds = QRect(left, top, cx.textWidth(text, label.font),
                         label.titleLabel ? qMax(21, cx.lineHeight(text, label.font)) : 21);

    // The keys in the order the layout text keeps them.
    label.caption = cx.readString(label.name, text);
    if (auto font = cx.layoutFont(label.name)) {
        label.font = std::move(*font);
        label.explicitFont = true;
    }
    label.alignment = AlignmentFrom(cx.readInt(LayoutKey(label.name, u"_Font_Alignment"), 0));

    // A stored position counts only when it is complete.
    const int l = cx.readCoordinate(LayoutKey(label.name, u"_Left"), -1);
    const int t = cx.readCoordinate(LayoutKey(label.name, u"_Top"), -1);
    const int w = cx.readCoordinate(LayoutKey(label.name, u"_Width"), -1);
    const int h = cx.readCoordinate(LayoutKey(label.name, u"_Height"), -1);
    if (l != -1 && t != -1 && w != -1 && h != -1)
        label.bounds = QRect(l, t, w, h);

    return label;
}

} // namespace zel::form::detail
