// The control a field gets (the decision table over its type, size and dictionary rule) and the
// recipe of each kind: its name, bounds, font, colours and what the window needs to build it.

#include "platform/text/FieldText.h"
#include "recordform/core/FieldPlanner.h"

using zel::db::FieldType;

namespace zel::form::detail {

namespace {

constexpr qint64 ReadOnlyColor = 0xF0FBFF;
constexpr qint64 ButtonFaceColor = -16777201;
const QString MoreChoices = QStringLiteral("更多选择...");

bool IsEditType(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return true;
    default:
        return false;
    }
}

QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

QString DocFileHint()
{
    return QStringLiteral(":\"文件型\"字段，可对应文件、目录、Http、Email\r\n双击左键或单击右键菜单打开");
}

int BorderFrom(int value)
{
    return value == 0 ? 0 : 1;
}

} // namespace

FieldPlanner::Placed FieldPlanner::placed(const LayoutElement& element)
{
    return Placed{element.bounds, element.kind};
}

std::optional<FieldPlanner::Placed> FieldPlanner::planControl(int i, int n, FieldText& text)
{
    const PlanField& field = in.fields.at(i);
    const FieldType type = field.type;
    if (IsEditType(type) && field.size < 200) {
        PlanRule rule = ruleOf(field.name);
        bool chooseWindow = false;
        if (!rule.valueList.isEmpty() && rule.chooseWindow) {
            // A pick window in place of the list.
            chooseWindow = true;
            rule.valueList.clear();
        }
        readOnly_ = readOnly_ || rule.readOnly;
        if (!rule.valueList.isEmpty() && rule.radio)
            return radioGroup(i, n, rule);
        if (rule.valueList.isEmpty() || rule.minValue != 0 || rule.maxValue != 0 || type == FieldType::Date
            || type == FieldType::DateTime)
            return dataEdit(i, n, rule, chooseWindow, text);
        return comboBox(i, n, rule, text);
    }
    if (type == FieldType::Boolean)
        return checkBox(i, n);

    const bool companion = hasField(field.name + QStringLiteral("kzm"));
    const bool memoType = type == FieldType::Memo || type == FieldType::FmtMemo
        || (in.oracleMode && type == FieldType::Blob && !zel::text::IsPictureFieldName(field.name))
        || field.size >= 200;
    if (field.name != QLatin1String("ShareMemo") && !companion && memoType) {
        readOnly_ = readOnly_ || ruleOf(field.name).readOnly;
        return memo(i, n, text);
    }
    if (type == FieldType::Blob || type == FieldType::Graphic)
        return companion ? attachmentEdit(i, n, text) : picture(i, n, text);
    return std::nullopt;
}

FieldPlanner::Placed FieldPlanner::radioGroup(int i, int n, const PlanRule& rule)
{
    LayoutElement& e = addFieldElement(ElementKind::RadioGroup, numberedName(u"DBRadioGroup"), i, n);
    e.items = rule.valueList;
    e.columns = qMin(int(e.items.size()), 5);
    e.bounds = place(NumberedKey(EditPrefix, n),
                     QRect(labelColumn_ + columnOffset_, rowTop_, 150, sizeStep(int(e.items.size()) / 6 * 20 + 20)));
    // Of the layout's font only the style and pitch remain.
    if (const auto font = cx.layoutFont(e.name)) {
        e.font = *font;
        e.font.name = plan.controlFont.name;
        e.font.size = plan.controlFont.size;
        e.font.height = plan.controlFont.height;
        e.font.color = plan.controlFont.color;
    }
    e.backColor = readOnly_ ? ReadOnlyColor : cx.page().backgroundColor;
    rowHeight_ = e.bounds.height() + 2;
    return placed(e);
}

FieldPlanner::Placed FieldPlanner::dataEdit(int i, int n, const PlanRule& rule, bool chooseWindow, FieldText& text)
{
    const PlanField& field = in.fields.at(i);
    LayoutElement& e = addFieldElement(ElementKind::DataEdit, numberedName(EditPrefix), i, n);
    if (rule.docFile) {
        e.docFile = true;
        text.hintSuffix = DocFileHint();
    }
    if (rule.minValue != 0 && rule.maxValue != 0)
        plan.rangeCheckList << e.name << NumberText(rule.minValue) << NumberText(rule.maxValue);
    if (field.type == FieldType::Date || field.type == FieldType::DateTime) {
        e.dateField = true;
        text.hintSuffix = QStringLiteral(":日期型字段，输入格式:年-月-日(YYYY-MM-DD)\r\n");
    }

    // The font and border first: the layout text keeps them before the bounds.
    applyLayoutFont(e);
    e.borderStyle = BorderFrom(cx.readInt(LayoutKey(e.name, u"_BorderStyle"), 1));
    // Without a stored top the edit goes no higher than the lowest row reached so far.
    // A text field's edit shows as many characters as the field holds (up to sixty).
    const bool sizedText = field.type == FieldType::String || field.type == FieldType::WideString
        || field.type == FieldType::FixedChar;
    int width = plan.defaultControlWidth;
    if (sizedText)
        width = qMax(width, qMin(field.size, 60) * cx.w1 + 8);
    e.bounds = place(NumberedKey(EditPrefix, n), QRect(labelColumn_ + columnOffset_, rowTop_, width, cx.fontHeight + 8),
                     true);

    e.chooseWindow = chooseWindow;
    if (sizedText)
        e.maxLength = field.size;
    // A user's own id is never edited by a user; it is not shown as read-only.
    e.readOnly = readOnly_ || (field.name == QLatin1String("UserID") && in.userLevel != 0);
    plan.controlFieldMap << field.name << e.name;
    rowHeight_ = cx.fontHeight + rowGap_;
    if (readOnly_)
        e.backColor = ReadOnlyColor;
    return placed(e);
}

FieldPlanner::Placed FieldPlanner::comboBox(int i, int n, const PlanRule& rule, FieldText& text)
{
    const QString& name = in.fields.at(i).name;
    LayoutElement& e = addFieldElement(ElementKind::ComboBox, numberedName(u"DBComboBox"), i, n);
    if (name == QStringLiteral("条形码")) {
        e.items = QStringList{QStringLiteral("条形码扫描")};
    } else {
        e.items = rule.valueList;
        if (e.items.size() == 2 && e.items.first() == MoreChoices)
            e.items.removeFirst();
    }
    if (rule.moreChoices && rule.valueList.contains(MoreChoices)) {
        e.moreChoices = true;
        plan.moreChoiceFields << name;
    }
    e.dropDownList = rule.chooseInput;
    e.bounds = place(NumberedKey(EditPrefix, n),
                     QRect(labelColumn_ + columnOffset_, rowTop_, plan.defaultControlWidth, cx.fontHeight + 8));
    plan.controlFieldMap << name << e.name;
    rowHeight_ = cx.fontHeight + rowGap_;
    if (rule.docFile) {
        e.docFile = true;
        text.hintSuffix = DocFileHint();
    }
    applyLayoutFont(e);
    e.backColor = readOnly_ ? ReadOnlyColor : cx.readInt(LayoutKey(e.name, u"_BackColor"), 0xFFFFFF);
    return placed(e);
}

FieldPlanner::Placed FieldPlanner::checkBox(int i, int n)
{
    const QString& name = in.fields.at(i).name;
    LayoutElement& e = addFieldElement(ElementKind::CheckBox, Numbered(u"DBCheckBox", i), i, n);
    e.caption = cx.readString(e.name, name);
    // Left, top and width only: the box keeps its own height.
    const NumberedKey key(u"DBEdit", n);
    const int h = cx.readCoordinate(LayoutKey(key, u"_Height"), cx.fontHeight + 8);
    e.bounds = QRect(cx.readCoordinate(LayoutKey(key, u"_Left"), labelColumn_ + columnOffset_),
                     cx.readCoordinate(LayoutKey(key, u"_Top"), rowTop_ + (h - 21) / 2 + 5),
                     cx.readCoordinate(LayoutKey(key, u"_Width"), 14), 17);
    e.backColor = readOnly_ ? ReadOnlyColor : cx.readInt(LayoutKey(e.name, u"_BackColor"), ButtonFaceColor);
    applyLayoutFont(e);
    // The box stands a few pixels below the row top and its label is a line high: the next row
    // starts below both, as after an edit.
    rowHeight_ = cx.fontHeight + rowGap_;
    return placed(e);
}

FieldPlanner::Placed FieldPlanner::memo(int i, int n, FieldText& text)
{
    LayoutElement& e = addFieldElement(ElementKind::Memo, numberedName(u"DBMemo"), i, n);
    const NumberedKey key(u"DBEdit", n);
    const int left = cx.readCoordinate(LayoutKey(key, u"_Left"), labelColumn_);
    const int columns = in.autoLayoutColumns;
    const int width = columns == 3 ? 10 * cx.w1 + 3 * lastWidth_ + left : columns == 4 ? 749 : columns == 5 ? 896 : 500;
    e.bounds = place(key, QRect(left, rowTop_, width, 120));
    text.hintSuffix = QStringLiteral(":右键快捷菜单");
    applyLayoutFont(e);
    const int alignment = cx.readInt(LayoutKey(e.name, u"_Font_Alignment"), 0);
    e.alignment = alignment == 0 || alignment == 1 ? alignment : 2;
    e.backColor = readOnly_ ? ReadOnlyColor : cx.readInt(LayoutKey(e.name, u"_BackColor"), 0xFFFFFF);
    e.borderStyle = BorderFrom(cx.readInt(LayoutKey(e.name, u"_BorderStyle"), 1));
    rowHeight_ = 120;
    return placed(e);
}

FieldPlanner::Placed FieldPlanner::picture(int i, int n, FieldText& text)
{
    // The label and the hint show the field's name; the picture is placed by its own keys.
    LayoutElement& e = addFieldElement(ElementKind::FieldPicture, numberedName(u"DBImage"), i, n);
    e.bounds = place(e.name, QRect(labelColumn_, rowTop_, 151, 150));
    text.caption = e.field;
    text.hintSuffix.clear();
    rowHeight_ = 155;
    return placed(e);
}

FieldPlanner::Placed FieldPlanner::attachmentEdit(int i, int n, FieldText& text)
{
    LayoutElement& e = addFieldElement(ElementKind::AttachmentEdit, numberedName(u"Edit"), i, n);
    e.bounds = place(NumberedKey(EditPrefix, n),
                     QRect(labelColumn_, rowTop_, plan.defaultControlWidth, cx.fontHeight + 8));
    applyLayoutFont(e);
    text.hintSuffix.clear();
    text.fieldNameHint = true;
    // Attachments are changed whenever records are, except in a query form.
    e.readOnly = in.queryMode || (in.writeDenied && in.writeDenied(e.field));
    if (e.readOnly)
        e.backColor = ReadOnlyColor;
    lowestTop_ = qMax(lowestTop_, rowTop_);
    rowHeight_ = cx.fontHeight + rowGap_;
    return placed(e);
}

} // namespace zel::form::detail
