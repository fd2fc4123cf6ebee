// The design tool bar's rules: the delete tool's refusal, what the tool bar shows for the control
// last pressed and which kinds of control each formatting tool changes.

#include "recordform/core/DesignTools.h"

#include "recordform/core/PlanContext.h"

#include <QRegularExpression>

namespace zel::form {

const QString DeleteRefusedMessage = QStringLiteral(
    "窗体设计模式下不能删除窗体字段属性，如果需要删除，可以先对数据表结构或视图进行修改！");
const QString DeleteQuestion = QStringLiteral("确定要删除吗?");

namespace {

// Shared by the tool bar view and the Apply functions, so a kind added here changes both what is
// shown and what can be edited.
bool IsLabel(ElementKind kind)
{
    return kind == ElementKind::FieldLabel || kind == ElementKind::UserLabel;
}

// The edits of a data field, of an attachment and of a calculated field.
bool IsEdit(ElementKind kind)
{
    return kind == ElementKind::DataEdit || kind == ElementKind::AttachmentEdit || kind == ElementKind::CalcField;
}

// The kinds whose font style and font name the tool bar shows.
bool ShowsFont(ElementKind kind)
{
    // Also decides which kinds ApplyFontStyle and ApplyFontSize accept, the latter adding the
    // radio group.
    return IsLabel(kind) || IsEdit(kind) || kind == ElementKind::CheckBox || kind == ElementKind::ComboBox
        || kind == ElementKind::Memo;
}

} // namespace

// Judges by the control's name alone. The surface pattern must match the whole name, so
// SizerPanel3 is ignored while SizerPanel3a goes on to the next test.
DeleteDecision DecideDelete(const QString& name)
{
    // The page surfaces themselves are never freed, whichever page is current.
    static const QRegularExpression surface(QStringLiteral("^SizerPanel\\d+$"));
    if (name.isEmpty() || surface.match(name).hasMatch())
        return DeleteDecision::Ignore;
    static const char* const fieldControls[] = {"DBEdit",     "DBMemo",     "DBImage",
                                                "DBComboBox", "DBCheckBox", "DBRadioGroup"};
    // The prefix may stand anywhere in the name but its case must match: Page1DBEdit7 is refused,
    // dbedit7 leads to the question.
    for (const char* prefix : fieldControls)
        if (name.contains(QLatin1String(prefix)))
            return DeleteDecision::Refuse;
    return DeleteDecision::Ask;
}

// A missing or empty target keeps the name taken before, so the tools go on working with the
// previous control.
void DesignToolState::takeLastTarget(const std::optional<QString>& lastTarget)
{
    if (lastTarget && !lastTarget->isEmpty())
        currentControlName = *lastTarget;
}

// Clears the name only when it is the one given, so forgetting some other control leaves the
// current one in place.
void DesignToolState::forget(const QString& name)
{
    if (currentControlName == name)
        currentControlName.clear();
}

// Every refusal leaves the state untouched. Comparing with the current name keeps a repeated press
// on the same control from being taken again.
bool SyncTakesTarget(DesignToolState& state, bool detailTab, const std::optional<QString>& lastTarget, bool shiftOnly)
{
    if (detailTab || !lastTarget || *lastTarget == state.currentControlName || shiftOnly)
        return false;
    state.takeLastTarget(lastTarget);
    return true;
}

// Starts from a default view and fills in just the fields that the control's kind has, so nothing
// carries over from the control shown before. Without a control only the edit style button's
// enabling is set.
ToolbarView ToolbarViewOf(const LayoutElement* control, bool designing)
{
    ToolbarView view;
    view.editStyleEnabled = designing;
    if (!control)
        return view;
    const ElementKind kind = control->kind;
    if (ShowsFont(kind)) {
        view.bold = control->font.bold;
        view.italic = control->font.italic;
        view.underline = control->font.underline;
        view.fontName = control->font.name;
        view.fontSize = control->font.size;
    }
    if (IsLabel(kind) || kind == ElementKind::Memo)
        view.alignment = control->alignment;
    // Style 0 is the pressed state, matching what ApplyEditStyle writes. This covers more kinds
    // than that function changes: attachments and calculated fields are shown here but not altered
    // there.
    if (IsEdit(kind) || kind == ElementKind::Memo || kind == ElementKind::FieldPicture)
        view.editStyleDown = control->borderStyle == 0;
    if (kind == ElementKind::Bevel)
        view.editStyleDown = control->style == 0;
    if (IsLabel(kind)) {
        view.caption = control->caption;
        view.captionEnabled = designing;
    }
    if (kind == ElementKind::CheckBox) {
        view.caption = control->caption;
        // A check box's caption stays enabled outside design mode too, unlike a label's.
        view.captionEnabled = true;
    }
    return view;
}

// Accepts fewer kinds than ShowsFont: the font name of a check box or memo is shown but not
// changed here. As in the other Apply functions, false means that the control was left as it was.
bool ApplyFontName(LayoutElement& control, const QString& name)
{
    const ElementKind kind = control.kind;
    if (!(IsLabel(kind) || IsEdit(kind) || kind == ElementKind::ComboBox))
        return false;
    control.font.name = name;
    return true;
}

bool ApplyFontSize(LayoutElement& control, int size)
{
    const ElementKind kind = control.kind;
    if (!(ShowsFont(kind) || kind == ElementKind::RadioGroup))
        return false;
    // The size box counts from 0, but a font of no size draws nothing.
    if (size < 1)
        return false;
    // The whole font is replaced by the one FontOfSize builds from it, instead of the size being
    // written alone.
    control.font = detail::FontOfSize(control.font, size);
    return true;
}

bool ApplyAlignment(LayoutElement& control, int alignment)
{
    if (!(IsLabel(control.kind) || control.kind == ElementKind::Memo))
        return false;
    control.alignment = alignment;
    return true;
}

// An empty text is turned down, so a caption cannot be blanked through this tool.
bool ApplyCaption(LayoutElement& control, const QString& text)
{
    if (text.isEmpty() || !(IsLabel(control.kind) || control.kind == ElementKind::CheckBox))
        return false;
    control.caption = text;
    return true;
}

// An empty result means that the kind has no font colour to edit, and ApplyFontColor relies on it
// as its kind test. Check boxes are left out although their font is shown.
std::optional<qint64> FontColorOf(const LayoutElement& control)
{
    const ElementKind kind = control.kind;
    if (IsLabel(kind) || IsEdit(kind) || kind == ElementKind::Memo || kind == ElementKind::RadioGroup
        || kind == ElementKind::ComboBox)
        return control.font.color;
    return std::nullopt;
}

bool ApplyFontColor(LayoutElement& control, qint64 color)
{
    // This tests whether there is a value, not what it is, so a control whose colour is 0 (black)
    // still passes.
    if (!FontColorOf(control))
        return false;
    control.font.color = color;
    return true;
}

// A shape keeps this colour in color, the other kinds in backColor. ApplyBackColor has to choose
// the same field, or the colour read back would not be the one set.
std::optional<qint64> BackColorOf(const LayoutElement& control)
{
    const ElementKind kind = control.kind;
    if (kind == ElementKind::Shape)
        return control.color;
    if (IsEdit(kind) || kind == ElementKind::Memo || kind == ElementKind::CheckBox || kind == ElementKind::ComboBox)
        return control.backColor;
    return std::nullopt;
}

bool ApplyBackColor(LayoutElement& control, qint64 color)
{
    if (!BackColorOf(control))
        return false;
    // A shape line's colour is its brush's and its pen's.
    (control.kind == ElementKind::Shape ? control.color : control.backColor) = color;
    return true;
}

// Down writes 0 and up writes 1, so ToolbarViewOf shows the button as it was left. The bevel keeps
// this in style, the other kinds in borderStyle.
bool ApplyEditStyle(LayoutElement& control, bool down)
{
    switch (control.kind) {
    case ElementKind::DataEdit:
    case ElementKind::Memo:
    case ElementKind::FieldPicture:
        control.borderStyle = down ? 0 : 1;
        return true;
    case ElementKind::Bevel:
        control.style = down ? 0 : 1; // lowered when down, raised otherwise
        return true;
    default:
        return false;
    }
}

// The nested conditional picks the flag itself, so the assignment reaches one flag and leaves the
// other two alone. A style that is neither bold nor italic is taken as underline.
bool ApplyFontStyle(LayoutElement& control, FontStyle style, bool down)
{
    if (!ShowsFont(control.kind))
        return false;
    FontText& font = control.font;
    (style == FontStyle::Bold ? font.bold : style == FontStyle::Italic ? font.italic : font.underline) = down;
    return true;
}

} // namespace zel::form
