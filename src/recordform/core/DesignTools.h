#pragma once
// The rules of the design tool bar of a record form, without widgets: which control the tools act
// on, which controls may be deleted, what the formatting controls show for a control and how
// each formatting tool changes it. A control is described by the LayoutElement the form reads
// from it (kind, name, font, alignment, colours, border, caption); a tool changes that element and
// says whether it changed anything, and the form puts the element back on its control.

#include "recordform/core/LayoutModel.h"

#include <optional>

namespace zel::form {

// The messages of the delete tool (caption "系统提示").
extern const QString DeleteRefusedMessage; // a control bound to a field
extern const QString DeleteQuestion;

enum class DeleteDecision {
    Ignore, // no control, or the page surface itself
    Refuse, // a control bound to a field: show DeleteRefusedMessage
    Ask,    // ask DeleteQuestion, then free the control
};

// What the delete tool does with the control of that component name.
DeleteDecision DecideDelete(const QString& name);

// The state of one form's design tool bar that outlives a click. The last target of the current
// surface is passed as its name (none: no control pressed yet, or the pressed one was freed).
struct DesignToolState {
    QString currentControlName;
    bool nextStyleDown = false;

    // The tools that act on the control last pressed (colours, delete) take its name first when
    // it has one.
    void takeLastTarget(const std::optional<QString>& lastTarget);
    // A control is freed: the tools no longer name it.
    void forget(const QString& name);
};

// What the formatting controls show for a control.
struct ToolbarView {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<QString> fontName; // none: the font-name box keeps its selection
    std::optional<int> fontSize;     // none: the size box keeps its text
    std::optional<int> alignment;    // 0 left, 1 right, 2 centre; none: all three released
    bool editStyleDown = false;
    bool editStyleEnabled = false;
    bool captionEnabled = false;
    QString caption; // the caption editor's text
};

// Whether the tool bar follows the last target now, and then the name it acts on. It does not on
// a detail-table tab, without a last target, when the last target is the control it shows
// already, and while only Shift is held (a Shift-click adds to the selection).
bool SyncTakesTarget(DesignToolState& state, bool detailTab, const std::optional<QString>& lastTarget, bool shiftOnly);

// What the tool bar shows for the control (none: no control has the current name).
ToolbarView ToolbarViewOf(const LayoutElement* control, bool designing);

// The formatting tools. Each returns whether the control's kind takes the change; a kind that
// does not take it is left as it was.
bool ApplyFontName(LayoutElement& control, const QString& name);
bool ApplyFontSize(LayoutElement& control, int size);
bool ApplyAlignment(LayoutElement& control, int alignment);
// The caption editor's text; an empty text leaves the caption.
bool ApplyCaption(LayoutElement& control, const QString& text);

// The colour the font-colour dialog opens with; none: the tool does nothing for this kind.
std::optional<qint64> FontColorOf(const LayoutElement& control);
bool ApplyFontColor(LayoutElement& control, qint64 color);
// The colour the back-colour dialog opens with (a shape line: its pen colour).
std::optional<qint64> BackColorOf(const LayoutElement& control);
// A shape line gets the colour for both its pen and its brush.
bool ApplyBackColor(LayoutElement& control, qint64 color);

// The edit-style button is pressed (down) or released: no border or a single one, for a bevel
// lowered or raised.
bool ApplyEditStyle(LayoutElement& control, bool down);

enum class FontStyle { Bold, Italic, Underline };

// A press on a style button: the state its click will give it.
inline bool NextStyleDownOnPress(bool buttonDown)
{
    return !buttonDown;
}
// The click: the style is added when down, removed otherwise; the other styles stay.
bool ApplyFontStyle(LayoutElement& control, FontStyle style, bool down);

} // namespace zel::form
