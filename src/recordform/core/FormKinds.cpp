/*
 * Settles how the kinds of record form differ, which record a condition names, and what a click on
 * the automatic layout does. A configuration starts from its type's defaults and each kind
 * overrides some of them. The layout functions keep nothing themselves: a click takes the state
 * before it and returns the next one, from which AutoLayoutSection picks the section.
 */
#include "recordform/core/FormKinds.h"

#include <QRegularExpression>

namespace zel::form {

FormConfiguration ConfigurationOf(FormKind kind)
{
    // A member that a case does not set keeps its default, so changing a default in the type
    // reaches every kind that does not override it.
    FormConfiguration c;
    switch (kind) {
    case FormKind::Record:
        c.layoutQuestion = QStringLiteral("保存定义的屏幕吗?");
        break;
    case FormKind::Design:
        c.rights = RightsRule::None;
        c.callerModes = false;
        c.groupTree = false;
        c.templateMenus = false;
        c.fieldCombos = false;
        // A record saved while laying out a form still passes the required and unique checks.
        c.entryRules = EntryRules::RequiredAndUnique;
        c.designToolbar = DesignToolbar::Visible;
        c.titlePanel = true;
        c.designMenu = true;
        c.activationRules = false;
        c.layoutQuestion = QStringLiteral("窗体界面进行了修改，确认要保存吗?");
        c.editQuestion = false;
        c.gridLayouts = GridLayouts::None;
        c.browseState = false;
        c.logRow = false;
        c.calcFieldLeft = 40;
        c.fileCommands = FormKind::Design;
        break;
    case FormKind::Display:
        c.rights = RightsRule::Link;
        c.callerModes = false;
        c.groupTree = false;
        c.templateMenus = false;
        c.fieldCombos = false;
        c.entryRules = EntryRules::Display;
        c.designToolbar = DesignToolbar::Absent;
        c.navigator = NavigatorRule::WithoutRecordCondition;
        c.labelPrinting = false;
        c.boundsFromLayout = true;
        c.closePanel = true;
        c.activationRules = false;
        c.editNoCancels = false;
        c.gridLayouts = GridLayouts::DetailOnly;
        c.displayGrids = true;
        c.browseState = false;
        c.logRow = false;
        c.fileCommands = FormKind::Display;
        c.keepPictureAspect = true;
        break;
    }
    return c;
}

RecordCondition ParseRecordCondition(const QString& condition)
{
    RecordCondition result;
    if (condition.trimmed().isEmpty()) {
        result.accepted = true;
        return result;
    }
    // The pattern is anchored at both ends, so a condition with anything more than one id
    // comparison is not accepted. At most 18 digits are taken, which always fit a qint64, so
    // toLongLong can't overflow.
    static const QRegularExpression oneRecord(QStringLiteral("^\\s*where\\s+id\\s*=\\s*(\\d{1,18})\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = oneRecord.match(condition);
    if (!m.hasMatch())
        return result;
    result.accepted = true;
    result.id = m.captured(1).toLongLong();
    return result;
}

AutoLayoutStep AutoLayoutClick(const AutoLayoutState& before, int columns)
{
    // The step starts as a copy of the state before with acts false, so an early return means that
    // nothing changes.
    AutoLayoutStep step{before, false, false};
    AutoLayoutState& s = step.state;
    if (columns == -1) {
        // "放弃生成" is there only while a generated layout is shown.
        if (!before.discardEnabled)
            return step;
        step.acts = true;
        s.columns = -1;
        s.generated = false;
        s.discardEnabled = false;
        s.layoutChanged = false;
        // clickDesign is set only when design mode has to switch. Discarding with design mode
        // already off leaves it false.
        step.clickDesign = before.designing; // design mode ends
        s.designing = false;
        return step;
    }
    // Generated layouts have 2 to 5 columns; any other count is ignored.
    if (columns < 2 || columns > 5)
        return step;
    step.acts = true;
    s.columns = columns;
    s.generated = true;
    s.discardEnabled = true;
    s.layoutChanged = true;
    // A second choice, say 3 columns and then 4, finds design mode on and must not switch it off
    // again.
    step.clickDesign = !before.designing; // design mode starts, or stays on
    s.designing = true;
    return step;
}

QString AutoLayoutSection(const AutoLayoutState& state, const QString& ownSection)
{
    return state.generated ? QStringLiteral("NEW") : ownSection;
}

} // namespace zel::form
