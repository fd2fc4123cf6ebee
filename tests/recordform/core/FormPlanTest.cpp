// The control planner: every field's control, its place, page and label, and the layout's own
// elements, measured with fixed metrics (8 pixels an ASCII character, 16 a Chinese one, height 16).

#include "recordform/core/FormPlan.h"
#include "FixedMetrics.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zel::form;
using zel::db::FieldType;

// Checks the plan that PlanFormControls makes of a form's fields, rules and settings, and the
// order that SortTabOrder gives a set of rectangles. Most tests fill a Form, ask it for a plan and
// then look elements up in the result by name or by field index, comparing kinds, bounds, captions
// and rights with values worked out by hand. No window is opened: text is measured by a fixed
// metrics object that lives in the Form. Layout settings take a real round trip through a GBK file
// in a temporary directory. Tests with a "_data" twin run once for each of its rows, and each run
// builds its own Form.
Q_DECLARE_METATYPE(zel::db::FieldType)
Q_DECLARE_METATYPE(zel::form::ElementKind)

namespace {

// A form to plan: its fields, settings and layout text (written to a file and read through it).
struct Form {
    // The input holds a plain pointer to the metrics member, so a Form has to stay where it was
    // built for as long as its input is used. The section set here must match the heading that
    // layout() writes, or the layout keys would stand under another section than the one asked
    // for.
    Form()
    {
        input.metrics = &metrics;
        input.section = QStringLiteral("人员-1");
    }

    // With the application's title, drawn large over the page unless the layout names a title.
    void titled() { input.appTitle = QStringLiteral("人员登记"); }

    // Writes the lines under the form's section, with the calculated field lines in a section of
    // their own, and points the input at the parsed file. A second call truncates the file and
    // replaces the parsed one, so earlier lines do not add up.
    void layout(const QString& sectionLines, const QString& calcLines = QString())
    {
        QFile file(dir.filePath(QStringLiteral("layout.ini")));
        // QVERIFY returns from the function it stands in, which is this helper: on a failed open
        // the test is marked as failed but its body goes on, with no new layout set.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QString text = QStringLiteral("[人员-1]\r\n") + sectionLines;
        if (!calcLines.isEmpty())
            text += QStringLiteral("[CalcField]\r\n") + calcLines;
        file.write(zel::text::Gbk::encode(text));
        file.close();
        // The Form owns the parsed file and the input borrows it, so a plan has to be made while
        // the Form is alive.
        ini = std::make_unique<zel::text::IniFile>(file.fileName());
        input.layout = ini.get();
    }

    // The size is kept for strings and set to 0 for other types, so a test may leave out the size
    // of a date or a number without passing on the default of 20.
    void add(const QString& name, FieldType type = FieldType::String, int size = 20)
    {
        input.fields.append(PlanField{name, type, type == FieldType::String ? size : 0});
    }

    // The dictionary gives this rule for the field and none for the others.
    void ruleFor(const QString& field, const PlanRule& rule)
    {
        // Field and rule are captured by value, since the function is called later, during
        // planning. A second call replaces the first, so a test that needs rules for several
        // fields sets input.rule itself.
        input.rule = [field, rule](const QString& name) { return name == field ? rule : PlanRule{}; };
    }

    // Nothing is cached: each call plans afresh from the current input, which lets a test change a
    // setting halfway and ask again.
    FormPlan plan() const { return PlanFormControls(input); }

    QTemporaryDir dir;
    std::unique_ptr<zel::text::IniFile> ini;
    FixedMetrics metrics;
    PlanInput input;
};

// The element of that name and the page (from 1) it stands on; a default element on page 0 when
// there is none.
std::pair<LayoutElement, int> find(const FormPlan& plan, const QString& name)
{
    // The first match in page order wins. The element is returned as a copy, so the helpers may be
    // given a temporary plan, as in element(form.plan(), name).
    for (int p = 0; p < plan.model.pages.size(); ++p)
        for (const LayoutElement& e : plan.model.pages.at(p).elements)
            if (e.name == name)
                return {e, p + 1};
    return {LayoutElement{}, 0};
}

LayoutElement element(const FormPlan& plan, const QString& name)
{
    // A missing name yields a default element, so a test that expects the element to exist should
    // compare something a default one cannot have, such as its field or caption.
    return find(plan, name).first;
}

bool has(const FormPlan& plan, const QString& name)
{
    // Page 0 is what find() answers for no match; real pages start at 1.
    return find(plan, name).second != 0;
}

// The control (not the label) made for field index i, if any.
std::optional<LayoutElement> controlOf(const FormPlan& plan, int i)
{
    // A label carries the same field index as its control, which is why the kind has to be checked
    // too. Searching by index lets a test find the control without knowing which kind, and so
    // which name, the planner chose.
    for (const LayoutPage& page : plan.model.pages)
        for (const LayoutElement& e : page.elements)
            if (e.fieldIndex == i && e.kind != ElementKind::FieldLabel)
                return e;
    return std::nullopt;
}

// Keeps the order in which the planner put the elements on the page, which the order tests compare
// as a whole.
QStringList names(const LayoutPage& page)
{
    QStringList list;
    for (const LayoutElement& e : page.elements)
        list << e.name;
    return list;
}

// All other members keep their defaults, so the value list alone decides what such a rule changes;
// callers then set single flags on the copy they get.
PlanRule listRule(const QStringList& values)
{
    PlanRule rule;
    rule.valueList = values;
    return rule;
}

} // namespace

// QTest runs the private slots as tests and takes a slot ending in "_data" as the source of rows
// for the slot named before the suffix. A new test has to be declared here, and a data slot must
// match its test's name exactly.
class FormPlanTest : public QObject {
    Q_OBJECT

private slots:
    void decisionTable_data();
    void decisionTable();
    void chooseWindowDropsTheList();
    void editDetails_data();
    void editDetails();
    void radioGroupSize_data();
    void radioGroupSize();
    void moreChoices_data();
    void moreChoices();
    void commonRuleForFieldsOutsideTheDictionary();
    void rowGapFollowsTheFieldCount_data();
    void rowGapFollowsTheFieldCount();
    void skipRules_data();
    void skipRules();
    void attachmentCompanion();
    void valueRangeCheck_data();
    void valueRangeCheck();
    void accelerators();
    void lowestTopOnTheNextPage_data();
    void lowestTopOnTheNextPage();
    void pageStartPastTheLastPage();
    void pageCaptions();
    void moreThanAHundredFields_data();
    void moreThanAHundredFields();
    void fieldRights();
    void layoutPlacesDataControlsByNumber();
    void labelLeft_data();
    void labelLeft();
    void labelBoundsOnlyWhenComplete();
    void labelCentredOnEdits();
    void titleLabel();
    void spacedCaptions_data();
    void spacedCaptions();
    void formStyleOneColumns_data();
    void formStyleOneColumns();
    void designToolbarOrigin();
    void layoutElementsPerPage();
    void onePageElements();
    void oldPictureKeyNamingAField();
    void countsBeyondTheTextAreCut();
    void creationOrder();
    void tabOrder_data();
    void tabOrder();
};

// The rows set rules against each other: most carry more than one property that could choose a
// control, and the expected name shows which one wins.
void FormPlanTest::decisionTable_data()
{
    // A column can hold FieldType because the type is declared to the meta-object system at the
    // top of the file. The values streamed into a row must follow the order and types of these
    // columns.
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("radio");
    QTest::addColumn<double>("minValue");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("companion");
    QTest::addColumn<bool>("oracle");
    QTest::addColumn<QString>("control"); // empty: none

    const QStringList list{QStringLiteral("男"), QStringLiteral("女")};
    const QStringList none;
    // With a value list and the radio flag the group wins over the combo box; the "combo box" row
    // differs from this one in the flag alone.
    QTest::newRow("radio group") << FieldType::String << 20 << list << true << 0.0 << "性别" << false << false
                                 << "DBRadioGroup0";
    QTest::newRow("edit without a list") << FieldType::String << 20 << none << false << 0.0 << "姓名" << false << false
                                         << "DBEdit0";
    // The list is there to be ignored: with a lowest value of 1 the integer gets a plain edit.
    QTest::newRow("edit with a range") << FieldType::Integer << 0 << list << false << 1.0 << "年龄" << false << false
                                       << "DBEdit0";
    // A date stays an edit even when its rule offers values.
    QTest::newRow("edit of a date") << FieldType::Date << 0 << list << false << 0.0 << "生日" << false << false
                                    << "DBEdit0";
    QTest::newRow("combo box") << FieldType::String << 20 << list << false << 0.0 << "性别" << false << false
                               << "DBComboBox0";
    // The pair 199 and 200 marks the border: up to 199 a listed string gets a combo box, from 200
    // on a memo, list or not.
    QTest::newRow("combo box at size 199")
        << FieldType::String << 199 << list << false << 0.0 << "性别" << false << false << "DBComboBox0";
    QTest::newRow("memo at size 200") << FieldType::String << 200 << list << false << 0.0 << "简历" << false << false
                                      << "DBMemo0";
    QTest::newRow("check box") << FieldType::Boolean << 0 << none << false << 0.0 << "党员" << false << false
                               << "DBCheckBox0";
    QTest::newRow("memo field") << FieldType::Memo << 0 << none << false << 0.0 << "简历" << false << false
                                << "DBMemo0";
    // A blob becomes a memo in Oracle mode; the next row has the same type and mode and differs in
    // its name, which turns it into a picture.
    QTest::newRow("oracle blob") << FieldType::Blob << 0 << none << false << 0.0 << "简历" << false << true
                                 << "DBMemo0";
    QTest::newRow("oracle picture blob") << FieldType::Blob << 0 << none << false << 0.0 << "照片" << false << true
                                         << "DBImage0";
    // Here the companion field, named after the field with "kzm" added, makes the blob an
    // attachment edit. Its name begins with Edit, not DBEdit.
    QTest::newRow("attachment edit") << FieldType::Blob << 0 << none << false << 0.0 << "附件" << true << false
                                     << "Edit0";
    QTest::newRow("picture") << FieldType::Graphic << 0 << none << false << 0.0 << "照片" << false << false
                             << "DBImage0";
    // The same companion beside a memo field leaves the memo without a control, so the expected
    // name is empty.
    QTest::newRow("memo with a companion")
        << FieldType::Memo << 0 << none << false << 0.0 << "简历" << true << false << "";
    // This row differs from "memo field" in the field's name alone, and the name is enough to
    // leave it out.
    QTest::newRow("ShareMemo memo") << FieldType::Memo << 0 << none << false << 0.0 << "ShareMemo" << false << false
                                    << "";
    QTest::newRow("large integer") << FieldType::LargeInt << 0 << none << false << 0.0 << "大数" << false << false
                                   << "";
}

// The field under test is always index 0 and a plain string field comes last, because the last
// field has skip rules of its own: an integer in last place, for example, would get no control at
// all.
void FormPlanTest::decisionTable()
{
    QFETCH(FieldType, type);
    QFETCH(int, size);
    QFETCH(QStringList, values);
    QFETCH(bool, radio);
    QFETCH(double, minValue);
    QFETCH(QString, name);
    QFETCH(bool, companion);
    QFETCH(bool, oracle);
    QFETCH(QString, control);

    Form form;
    form.add(name, type, size);
    // The companion takes index 1 and pushes the last field to index 2, which is why the last
    // field is looked up by the size of the list further down.
    if (companion)
        form.add(name + QStringLiteral("kzm"));
    form.add(QStringLiteral("备注"));
    form.input.oracleMode = oracle;
    PlanRule rule = listRule(values);
    rule.radio = radio;
    rule.minValue = minValue;
    // The highest value is set along with a lowest one, so a row with 0.0 has no range at all and
    // a row with 1.0 has the range 1 to 100.
    rule.maxValue = minValue != 0 ? 100 : 0;
    form.ruleFor(name, rule);
    const FormPlan plan = form.plan();
    const std::optional<LayoutElement> made = controlOf(plan, 0);
    // A missing control is compared as a null string, which equals the empty name in the table.
    QCOMPARE(made ? made->name : QString(), control);
    if (made) {
        QCOMPARE(made->number, 0);
        QCOMPARE(made->field, name);
    }
    // A field without a control still counts.
    const std::optional<LayoutElement> next = controlOf(plan, form.input.fields.size() - 1);
    // The number is 1 in every row, also when a companion stands between the two fields: the
    // companion takes no number, while a field of a type without a control does.
    QVERIFY(next);
    QCOMPARE(next->number, 1);
}

// Both fields get the same list, so the flag is the one difference between them: the flagged field
// becomes an edit with no items, the other a combo box.
void FormPlanTest::chooseWindowDropsTheList()
{
    Form form;
    form.add(QStringLiteral("单位"));
    form.add(QStringLiteral("备注"));
    form.input.rule = [](const QString& field) {
        PlanRule rule = listRule({QStringLiteral("甲"), QStringLiteral("乙")});
        rule.chooseWindow = field == QStringLiteral("单位");
        return rule;
    };
    const FormPlan plan = form.plan();
    const LayoutElement edit = element(plan, QStringLiteral("DBEdit0"));
    QCOMPARE(edit.field, QStringLiteral("单位"));
    QVERIFY(edit.chooseWindow);
    QVERIFY(edit.items.isEmpty());
    QCOMPARE(element(plan, QStringLiteral("DBComboBox0")).field, QStringLiteral("备注"));
}

// Maximum length is the field size of 20 for a text edit and 0 for a combo box or a date. The file
// hint begins with the caption, here the field name.
void FormPlanTest::editDetails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<bool>("docFile");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("maxLength");

    const QString docHint = QStringLiteral(
        "资料:\"文件型\"字段，可对应文件、目录、Http、Email\r\n双击左键或单击右键菜单打开");
    QTest::newRow("text") << "资料" << FieldType::String << false << QStringList() << "DBEdit0"
                          << "资料" << QStringList() << 20;
    QTest::newRow("file") << "资料" << FieldType::String << true << QStringList() << "DBEdit0" << docHint
                          << QStringList() << 20;
    QTest::newRow("file in a combo box") << "资料" << FieldType::String << true << QStringList{"a", "b"}
                                         << "DBComboBox0" << docHint << QStringList{"a", "b"} << 0;
    // The date row also sets the file flag, to show that the date hint wins the tool tip while the
    // flag itself still reaches the element.
    QTest::newRow("date") << "生日" << FieldType::DateTime << true << QStringList() << "DBEdit0"
                          << "生日:日期型字段，输入格式:年-月-日(YYYY-MM-DD)\r\n"
                          << QStringList() << 0;
    // For this field name the two values of the rule are dropped and one fixed entry stands in the
    // list.
    QTest::newRow("bar code") << "条形码" << FieldType::String << false << QStringList{"a", "b"} << "DBComboBox0"
                              << "条形码" << QStringList{"条形码扫描"} << 0;
}

void FormPlanTest::editDetails()
{
    QFETCH(QString, name);
    QFETCH(FieldType, type);
    QFETCH(bool, docFile);
    QFETCH(QStringList, values);
    QFETCH(QString, control);
    QFETCH(QString, toolTip);
    QFETCH(QStringList, items);
    QFETCH(int, maxLength);
    Form form;
    form.add(name, type);
    form.add(QStringLiteral("备注"));
    PlanRule rule = listRule(values);
    rule.docFile = docFile;
    form.ruleFor(name, rule);
    // The control is looked up by its expected name. If another kind was made, the result is a
    // default element and the field comparison fails first.
    const LayoutElement e = element(form.plan(), control);
    QCOMPARE(e.field, name);
    QCOMPARE(e.toolTip, toolTip);
    QCOMPARE(e.items, items);
    QCOMPARE(e.maxLength, maxLength);
    QCOMPARE(e.docFile, docFile);
    QCOMPARE(e.dateField, type == FieldType::DateTime);
}

// Columns follow the number of values up to 5. With five columns 23 and 24 values both fill five
// rows, yet their heights are 40 and 88, so the step goes by the number of values and not by the
// rows.
void FormPlanTest::radioGroupSize_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("height");
    QTest::newRow("2 values") << 2 << 2 << 40;
    QTest::newRow("7 values") << 7 << 5 << 40;
    QTest::newRow("23 values") << 23 << 5 << 40;
    QTest::newRow("24 values") << 24 << 5 << 88;
    QTest::newRow("48 values") << 48 << 5 << 200;
}

// The values are the numbers from 0 up as text, so that the items can be compared in full and in
// order.
void FormPlanTest::radioGroupSize()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, height);
    QStringList values;
    for (int v = 0; v < count; ++v)
        values << QString::number(v);
    Form form;
    form.add(QStringLiteral("等级"));
    form.add(QStringLiteral("备注"));
    PlanRule rule = listRule(values);
    rule.radio = true;
    form.ruleFor(QStringLiteral("等级"), rule);
    const FormPlan plan = form.plan();
    const LayoutElement radio = element(plan, QStringLiteral("DBRadioGroup0"));
    QCOMPARE(radio.items, values);
    QCOMPARE(radio.columns, columns);
    // The first control of a form with these settings stands at 100, 30. Only the height depends
    // on the number of values.
    QCOMPARE(radio.bounds, QRect(100, 30, 150, height));
    // The following row starts 2 below the group: at 72 for a height of 40, at 120 for 88 and at
    // 232 for 200.
    QCOMPARE(element(plan, QStringLiteral("DBEdit0")).bounds.y(), 30 + height + 2);
    // A radio group is left out of the map from fields to controls, unlike edits and combo boxes.
    QVERIFY(plan.controlFieldMap.indexOf(QStringLiteral("DBRadioGroup0")) < 0);
}

// The entry for more choices and the flag are needed together. Without the flag the entry stays in
// the list as an ordinary value; without the entry the flag has no effect.
void FormPlanTest::moreChoices_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("offered");

    const QString more = QStringLiteral("更多选择...");
    QTest::newRow("offered") << QStringList{more, "a", "b"} << true << QStringList{more, "a", "b"} << true;
    // With one real value beside it the entry is dropped from the items, yet the field still
    // counts as offering more choices.
    QTest::newRow("one value left") << QStringList{more, "a"} << true << QStringList{"a"} << true;
    QTest::newRow("not flagged") << QStringList{more, "a", "b"} << false << QStringList{more, "a", "b"} << false;
    QTest::newRow("not listed") << QStringList{"a", "b"} << true << QStringList{"a", "b"} << false;
}

void FormPlanTest::moreChoices()
{
    QFETCH(QStringList, values);
    QFETCH(bool, flag);
    QFETCH(QStringList, items);
    QFETCH(bool, offered);

    Form form;
    form.add(QStringLiteral("类别"));
    form.add(QStringLiteral("备注"));
    PlanRule rule = listRule(values);
    rule.moreChoices = flag;
    form.ruleFor(QStringLiteral("类别"), rule);
    // The flag has to show up in two places that must agree: on the combo box itself and in the
    // plan's list of field names.
    const FormPlan plan = form.plan();
    const LayoutElement combo = element(plan, QStringLiteral("DBComboBox0"));
    QCOMPARE(combo.items, items);
    QCOMPARE(combo.moreChoices, offered);
    QCOMPARE(combo.number, 0); // the flag never changes the number
    QCOMPARE(plan.moreChoiceFields, offered ? QStringList{QStringLiteral("类别")} : QStringList());
}

// The common rule answers with a list for any name it is asked about, so the plain edit of the
// second field proves that its own empty rule was used instead.
void FormPlanTest::commonRuleForFieldsOutsideTheDictionary()
{
    Form form;
    form.add(QStringLiteral("民族"));
    form.add(QStringLiteral("籍贯"));
    form.add(QStringLiteral("备注"));
    form.input.rule = [](const QString& field) {
        PlanRule rule;
        // Only the first field is reported as missing from the dictionary; this flag, not an empty
        // rule, is what brings in the common rule.
        rule.inDictionary = field != QStringLiteral("民族");
        return rule;
    };
    form.input.commonRule = [](const QString&) {
        PlanRule rule = listRule({QStringLiteral("汉"), QStringLiteral("回")});
        rule.readOnly = true;
        return rule;
    };
    const FormPlan plan = form.plan();
    const LayoutElement combo = element(plan, QStringLiteral("DBComboBox0"));
    QCOMPARE(combo.field, QStringLiteral("民族"));
    // Read-only comes from the common rule too, so the whole rule is taken over and not the values
    // alone.
    QVERIFY(combo.readOnly);
    // A field the dictionary lists keeps its own (empty) rule.
    QCOMPARE(element(plan, QStringLiteral("DBEdit0")).field, QStringLiteral("籍贯"));
}

// The next top is the row's top plus the font height of 16 plus a gap: 30 + 16 + 15 = 61 below 20
// fields, 30 + 16 + 10 = 56 from 20 on.
void FormPlanTest::rowGapFollowsTheFieldCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("secondTop");
    QTest::newRow("19 fields") << 19 << 30 + 16 + 15;
    QTest::newRow("20 fields") << 20 << 30 + 16 + 10;
}

void FormPlanTest::rowGapFollowsTheFieldCount()
{
    QFETCH(int, count);
    QFETCH(int, secondTop);
    Form form;
    form.add(QStringLiteral("编号"), FieldType::AutoInc); // skipped, still counted
    // Starts at 1 because the skipped field is the first of the count. Were it not counted, the
    // form of 20 would have 19 fields and keep the wide gap.
    for (int i = 1; i < count; ++i)
        form.add(QStringLiteral("f%1").arg(i));
    const FormPlan plan = form.plan();
    // The first edit still stands in the first row, so the skipped field leaves no empty line.
    QCOMPARE(element(plan, QStringLiteral("DBEdit0")).bounds, QRect(100, 30, 180, 24));
    QCOMPARE(element(plan, QStringLiteral("DBEdit1")).bounds.y(), secondTop);
}

// The rules compared here hold for the last field: it gets nothing if it is named id in either
// case, whatever its type, or if it is an integer. A float under an ordinary name keeps its
// control.
void FormPlanTest::skipRules_data()
{
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<FieldType>("lastType");
    QTest::addColumn<bool>("lastGetsControl");
    QTest::newRow("last id") << "id" << FieldType::String << false;
    QTest::newRow("last ID") << "ID" << FieldType::Float << false;
    QTest::newRow("last integer") << "数量" << FieldType::Integer << false;
    QTest::newRow("last float") << "数量" << FieldType::Float << true;
    QTest::newRow("last auto-increment") << "序号" << FieldType::AutoInc << false;
}

void FormPlanTest::skipRules()
{
    QFETCH(QString, lastName);
    QFETCH(FieldType, lastType);
    QFETCH(bool, lastGetsControl);
    Form form;
    form.add(QStringLiteral("ID")); // not last: a field like any other
    form.add(QStringLiteral("姓名"));
    form.add(lastName, lastType);
    const FormPlan plan = form.plan();
    // The same name in first place gets an edit, which shows that the place counts and not just
    // the name.
    QCOMPARE(controlOf(plan, 0)->name, QStringLiteral("DBEdit0"));
    QCOMPARE(bool(controlOf(plan, 2)), lastGetsControl);
    // Labels are named by field index, so the label to look for is 2 whatever numbers the controls
    // have. Control and label have to come or stay away together.
    QCOMPARE(has(plan, QStringLiteral("DynaLabel2")), lastGetsControl);
}

// A blob and its companion are one attachment: the companion gets neither control nor label and
// takes no number, but it keeps its field index.
void FormPlanTest::attachmentCompanion()
{
    Form form;
    form.add(QStringLiteral("照片"), FieldType::Blob);
    form.add(QStringLiteral("照片kzm"));
    form.add(QStringLiteral("姓名"));
    form.add(QStringLiteral("备注"));
    // Query mode is on for the whole plan, so the read-only state and the colour below are what is
    // expected of an attachment in that mode.
    form.input.queryMode = true;
    const FormPlan plan = form.plan();

    const LayoutElement attachment = element(plan, QStringLiteral("Edit0"));
    QCOMPARE(attachment.kind, ElementKind::AttachmentEdit);
    QCOMPARE(attachment.number, 0);
    QCOMPARE(attachment.toolTip, QStringLiteral("照片")); // the field name, whatever the caption
    QVERIFY(attachment.readOnly);
    QCOMPARE(attachment.backColor, 0xF0FBFF);
    QVERIFY(!controlOf(plan, 1));
    QVERIFY(!has(plan, QStringLiteral("DynaLabel1")));
    const LayoutElement next = element(plan, QStringLiteral("DBEdit0"));
    QCOMPARE(next.field, QStringLiteral("姓名"));
    // The field index is 2 but the number is 1, as the companion was passed over. Layout keys go
    // by this number, so counting the companion would shift the places of all later fields.
    QCOMPARE(next.number, 1);
    // The next control goes below the attachment line instead of covering it.
    QVERIFY(next.bounds.y() >= attachment.bounds.bottom());
    QCOMPARE(next.bounds.x(), attachment.bounds.x());
}

// The check list is flat, three entries a field: control name, lowest and highest value as text.
// Numbers are written without trailing zeros, 1 and not 1.0.
void FormPlanTest::valueRangeCheck_data()
{
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<QStringList>("checks");
    // A lowest value of 0 makes no check even though the highest is 100.
    QTest::newRow("0 to 100") << 0.0 << 100.0 << QStringList();
    QTest::newRow("1 to 100") << 1.0 << 100.0 << QStringList{"DBEdit0", "1", "100"};
    QTest::newRow("0.5 to 9.75") << 0.5 << 9.75 << QStringList{"DBEdit0", "0.5", "9.75"};
}

void FormPlanTest::valueRangeCheck()
{
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    QFETCH(QStringList, checks);
    Form form;
    form.add(QStringLiteral("分数"), FieldType::Float);
    form.add(QStringLiteral("备注"));
    PlanRule rule;
    rule.minValue = minValue;
    rule.maxValue = maxValue;
    form.ruleFor(QStringLiteral("分数"), rule);
    const FormPlan plan = form.plan();
    // The control name is settled first, since the check list refers to the field by that name.
    QCOMPARE(element(plan, QStringLiteral("DBEdit0")).field, QStringLiteral("分数"));
    QCOMPARE(plan.rangeCheckList, checks);
}

// Accelerators go by field index plus one: 1 to 9 for the first nine fields, then letters from A,
// so index 9 gets A and index 11 gets C. The skipped field 1 uses up its key 2, and field 2 has 3.
void FormPlanTest::accelerators()
{
    Form form;
    form.input.shortCut = true;
    for (int i = 0; i < 12; ++i)
        form.add(QStringLiteral("F%1").arg(i), i == 1 ? FieldType::AutoInc : FieldType::String);
    const FormPlan plan = form.plan();
    // The longest captions are F10 and F11 with 3 characters. An accelerator adds 3 more, its two
    // brackets and the key; the & is not counted.
    QCOMPARE(plan.maxCaptionLength, 3 + 3);
    QCOMPARE(element(plan, QStringLiteral("DynaLabel0")).caption, QStringLiteral("F0(&1)"));
    QVERIFY(!has(plan, QStringLiteral("DynaLabel1")));
    QCOMPARE(element(plan, QStringLiteral("DynaLabel2")).caption, QStringLiteral("F2(&3)"));
    QCOMPARE(element(plan, QStringLiteral("DynaLabel8")).caption, QStringLiteral("F8(&9)"));
    QCOMPARE(element(plan, QStringLiteral("DynaLabel9")).caption, QStringLiteral("F9(&A)"));
    QCOMPARE(element(plan, QStringLiteral("DynaLabel11")).caption, QStringLiteral("F11(&C)"));

    // The colon goes after the accelerator, not between it and the caption.
    form.input.labelColon = true;
    QCOMPARE(element(form.plan(), QStringLiteral("DynaLabel0")).caption, QStringLiteral("F0(&1):"));
}

// Four strings and one field that may be a combo box, five in all, give rows 31 apart, so page 1
// ends with its third control at 30 + 2 x 31 = 92. That is the lowest top the rows below refer to.
void FormPlanTest::lowestTopOnTheNextPage_data()
{
    QTest::addColumn<bool>("combo");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("nextTop");
    QTest::newRow("edit at the lowest top") << false << "" << 92 << 92 + 31;
    // The lowest top holds for the whole form: the next edit goes no higher than page 1 went.
    QTest::newRow("combo box at 30") << true << "" << 30 << 92;
    // A stored top is kept, also where it equals the row top.
    QTest::newRow("stored edit at 30") << false << "DBEdit3_Top=30\r\n" << 30 << 92;
    // A stored top that is no number puts the edit at the row top, not below the lowest top.
    QTest::newRow("stored top no number") << false << "DBEdit3_Top=x\r\n" << 30 << 92;
}

void FormPlanTest::lowestTopOnTheNextPage()
{
    // The key used in the stored rows is DBEdit3 because the field that opens page 2 has number 3.
    QFETCH(bool, combo);
    QFETCH(QString, layout);
    QFETCH(int, top);
    QFETCH(int, nextTop);
    Form form;
    form.input.pageCount = 2;
    form.input.pageFields = QStringLiteral("单位");
    for (const char* name : {"甲", "乙", "丙", "单位", "备注"})
        form.add(QString::fromUtf8(name));
    form.layout(layout);
    if (combo)
        form.ruleFor(QStringLiteral("单位"), listRule({QStringLiteral("x"), QStringLiteral("y")}));
    const FormPlan plan = form.plan();
    // Settles the lowest top of page 1 first; the expected tops on page 2 depend on it.
    QCOMPARE(controlOf(plan, 2)->bounds.y(), 92);
    // The name is taken from the control itself, since it is an edit in some rows and a combo box
    // in another.
    const auto [control, page] = find(plan, controlOf(plan, 3)->name);
    QCOMPARE(page, 2);
    QCOMPARE(control.bounds.y(), top);
    QCOMPARE(controlOf(plan, 4)->bounds.y(), nextTop);
}

// Three fields are listed as page starts but there are two pages. The first start opens page 2 and
// the later ones have no page left to open, so their fields stay there.
void FormPlanTest::pageStartPastTheLastPage()
{
    Form form;
    form.input.pageCount = 2;
    form.input.pageFields = QStringLiteral("b, C ,d");
    for (const char* name : {"a", "b", "c", "d", "e"})
        form.add(QString::fromLatin1(name));
    const FormPlan plan = form.plan();
    QCOMPARE(plan.model.pages.size(), 2);
    QCOMPARE(find(plan, QStringLiteral("DBEdit0")).second, 1);
    // Every field from b on is expected on page 2, including e, which is not listed as a start.
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(find(plan, QStringLiteral("DBEdit%1").arg(k)).second, 2);
    // They stay in rows below each other on the last page.
    QCOMPARE(element(plan, QStringLiteral("DBEdit1")).bounds.y(), 30);
    // Rows are 31 apart: 30 + 31 = 61 here and 30 + 3 x 31 = 123 for the last, so a start that
    // opens no page does not send the rows back to the top.
    QCOMPARE(element(plan, QStringLiteral("DBEdit2")).bounds.y(), 61);
    QCOMPARE(element(plan, QStringLiteral("DBEdit4")).bounds.y(), 123);
}

// A single page without captions gets a default one. With captions set, each line names one page,
// and a page beyond the lines has an empty caption.
void FormPlanTest::pageCaptions()
{
    Form form;
    form.add(QStringLiteral("a"));
    form.add(QStringLiteral("b"));
    QCOMPARE(form.plan().model.pages.at(0).caption, QStringLiteral("基本信息"));

    form.input.pageCount = 3;
    form.input.pageCaptions = QStringLiteral("基本\r\n家庭\r\n");
    const FormPlan plan = form.plan();
    QCOMPARE(plan.model.pages.size(), 3);
    QCOMPARE(plan.model.pages.at(0).caption, QStringLiteral("基本"));
    QCOMPARE(plan.model.pages.at(1).caption, QStringLiteral("家庭"));
    QCOMPARE(plan.model.pages.at(2).caption, QString());

    // The page count holds even when there are far more pages than fields; the second field still
    // goes to page 2 and not further.
    form.input.pageCount = 25;
    form.input.pageFields = QStringLiteral("b");
    QCOMPARE(form.plan().model.pages.size(), 25);
    QCOMPARE(find(form.plan(), QStringLiteral("DBEdit1")).second, 2);
}

// The counts lie just past one hundred and one thousand, so that the last index, 101 or 1001, has
// one digit more than 99 or 999.
void FormPlanTest::moreThanAHundredFields_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("102") << 102;
    QTest::newRow("1002: names past the thousandth") << 1002;
}

// Every field's edit and label are numbered on, and placed by the keys of their numbers.
void FormPlanTest::moreThanAHundredFields()
{
    // Each field is a string with a control, so field index, number and the digit in the edit's
    // name are the same here; in mixed forms they differ.
    QFETCH(int, count);
    Form form;
    for (int i = 0; i < count; ++i)
        form.add(QStringLiteral("f%1").arg(i));
    const int lastIndex = count - 1;
    // The single argument replaces each %1, so all keys of the last field get the same number.
    form.layout(QStringLiteral("DBEdit99_Width=55\r\nDBEdit%1_Left=7\r\nDBEdit%1_Top=8\r\nDynaLabel%1=末项\r\n")
                    .arg(lastIndex));
    const FormPlan plan = form.plan();
    const LayoutElement last = element(plan, QStringLiteral("DBEdit%1").arg(lastIndex));
    QCOMPARE(last.number, lastIndex);
    QCOMPARE(last.fieldIndex, lastIndex);
    QCOMPARE(last.bounds.topLeft(), QPoint(7, 8));
    const LayoutElement lastLabel = element(plan, QStringLiteral("DynaLabel%1").arg(lastIndex));
    QCOMPARE(lastLabel.fieldIndex, lastIndex);
    QCOMPARE(lastLabel.caption, QStringLiteral("末项"));
    QCOMPARE(element(plan, QStringLiteral("DBEdit99")).bounds.width(), 55);
    // Index 10 is checked on its own because its digits also begin longer numbers such as 100 or
    // 1001.
    QCOMPARE(element(plan, QStringLiteral("DBEdit10")).fieldIndex, 10);
    QCOMPARE(element(plan, QStringLiteral("DynaLabel10")).fieldIndex, 10);
    // Two elements a field, control and label, plus one title: 205 for 102 fields. The title
    // element is made although this form sets no application title.
    QCOMPARE(plan.model.pages.at(0).elements.size(), 2 * count + 1); // and the title
    // The map is a flat list of pairs, the field name at 2k and its control at 2k + 1.
    QCOMPARE(plan.controlFieldMap.size(), 2 * count);
    QCOMPARE(plan.controlFieldMap.at(2 * lastIndex + 1), QStringLiteral("DBEdit%1").arg(lastIndex));
}

// Three grades of access are told apart: a field that may not be read keeps its control and label
// but is not bound to data, one that may not be written is bound, read-only and coloured, and a
// free one is neither.
void FormPlanTest::fieldRights()
{
    Form form;
    form.add(QStringLiteral("工资"));
    form.add(QStringLiteral("职务"));
    form.add(QStringLiteral("姓名"));
    form.add(QStringLiteral("备注"));
    form.input.readAllowed = [](const QString& f) { return f != QStringLiteral("工资"); };
    form.input.writeDenied = [](const QString& f) { return f == QStringLiteral("职务"); };
    // At this level the field UserID, tried below, is read-only without being denied by the
    // rights.
    form.input.userLevel = 1;
    const FormPlan plan = form.plan();

    const LayoutElement hidden = *controlOf(plan, 0);
    QVERIFY(!hidden.bound);
    QVERIFY(has(plan, QStringLiteral("DynaLabel0")));
    const LayoutElement denied = *controlOf(plan, 1);
    QVERIFY(denied.bound);
    QVERIFY(denied.readOnly);
    QCOMPARE(denied.backColor, 0xF0FBFF);
    const LayoutElement free = *controlOf(plan, 2);
    QVERIFY(free.bound && !free.readOnly);

    // Renaming the field in place keeps its index, so the same lookup finds it. Its white back
    // colour sets it apart from the denied field.
    form.input.fields[2].name = QStringLiteral("UserID"); // read-only for users, not coloured
    const LayoutElement own = *controlOf(form.plan(), 2);
    QVERIFY(own.readOnly);
    QCOMPARE(own.backColor, 0xFFFFFF);

    // This setting makes even the last field read-only, which no right or name restricts.
    form.input.modifyHidden = true;
    QVERIFY(controlOf(form.plan(), 3)->readOnly);
}

// Two kinds of key meet here. Place and size come from DBEdit plus the control's number, whatever
// its kind, while caption, colour, alignment and border come from the control's own name. The edit
// for the fourth field is named DBEdit0 but takes its width from DBEdit3.
void FormPlanTest::layoutPlacesDataControlsByNumber()
{
    Form form;
    form.add(QStringLiteral("照片"), FieldType::Graphic);
    form.add(QStringLiteral("党员"), FieldType::Boolean);
    form.add(QStringLiteral("备注"), FieldType::Memo);
    form.add(QStringLiteral("姓名"));
    // DBEdit0_Left=900 is a decoy: number 0 is the picture, which must not follow it, and the edit
    // named DBEdit0 has number 3.
    form.layout(QStringLiteral("DBEdit0_Left=900\r\nDBImage0_Left=300\r\nDBImage0_Top=40\r\nDBImage0_Width=60\r\n"
                               "DBImage0_Height=70\r\nDBEdit1_Left=10\r\nDBEdit1_Top=11\r\nDBEdit1_Width=90\r\n"
                               "DBEdit1_Height=99\r\nDBCheckBox1=是否党员\r\nDBCheckBox1_BackColor=255\r\n"
                               "DBEdit2_Top=400\r\nDBMemo0_Font_Alignment=7\r\nDBMemo0_BorderStyle=0\r\n"
                               "DBEdit3_Width=77\r\n"));
    const FormPlan plan = form.plan();
    // A field picture is placed by its own keys only.
    QCOMPARE(element(plan, QStringLiteral("DBImage0")).bounds, QRect(300, 40, 60, 70));
    QCOMPARE(element(plan, QStringLiteral("DBImage0")).number, 0);
    QCOMPARE(element(plan, QStringLiteral("DynaLabel0")).caption, QStringLiteral("照片"));
    const LayoutElement check = element(plan, QStringLiteral("DBCheckBox1"));
    // Left, top and width come from the keys, but the stored height of 99 is not used: a check box
    // stays 17 high.
    QCOMPARE(check.bounds, QRect(10, 11, 90, 17));
    QCOMPARE(check.caption, QStringLiteral("是否党员"));
    QCOMPARE(check.backColor, 255);
    const LayoutElement memo = element(plan, QStringLiteral("DBMemo0"));
    // Only the top is stored for number 2, so left, width and height keep their defaults; a single
    // key is enough to move a control.
    QCOMPARE(memo.bounds, QRect(100, 400, 500, 120));
    // The stored 7 is out of range and comes out as 2.
    QCOMPARE(memo.alignment, 2);
    QCOMPARE(memo.borderStyle, 0);
    QCOMPARE(memo.toolTip, QStringLiteral("备注:右键快捷菜单"));
    // The rows go on from the stored top.
    QCOMPARE(element(plan, QStringLiteral("DBEdit0")).bounds, QRect(100, 520, 77, 24));
}

void FormPlanTest::labelLeft_data()
{
    // Each row names the left edge expected for the first label; its control stands at 100 except
    // where the long caption widens the label column.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("labelLeft");
    QTest::addColumn<bool>("align");
    QTest::addColumn<int>("left");
    // 4 Chinese characters are 8 bytes: below 2 x 5, five widths of "11" left of the control.
    QTest::newRow("8 bytes") << "出生日期" << 5 << true << 100 - 5 * 16;
    // 12 bytes: the label column widens to 12 widths of "1" + 10, the label starts at 10.
    QTest::newRow("12 bytes") << "户口所在地址" << 5 << true << 10;
    // 100 - 20 x 16 would be -220, so the label is held at the left edge of the page.
    QTest::newRow("negative") << "出生日期" << 20 << true << 0;
    // Without alignment the label ends just before its control: four characters of 16 and a space
    // of 8 make 72, so it starts at 28.
    QTest::newRow("not aligned") << "出生日期" << 5 << false << 100 - (4 * 16 + 8);
}

void FormPlanTest::labelLeft()
{
    QFETCH(QString, caption);
    QFETCH(int, labelLeft);
    QFETCH(bool, align);
    QFETCH(int, left);
    Form form;
    form.add(QStringLiteral("a"));
    form.add(QStringLiteral("b"));
    // The map holds "field=caption" entries; the second field has none and keeps its name.
    form.input.captionMap = QStringList{QStringLiteral("a=") + caption};
    form.input.labelLeft = labelLeft;
    form.input.labelAlign = align;
    const FormPlan plan = form.plan();
    // Lengths are counted in GBK bytes, two for a Chinese character, so four characters give 8 and
    // six give 12.
    QCOMPARE(plan.maxCaptionLength, int(zel::text::Gbk::byteLength(caption)));
    QCOMPARE(element(plan, QStringLiteral("DynaLabel0")).bounds.x(), left);
    QCOMPARE(element(plan, QStringLiteral("DynaLabel0")).caption, caption);
    // The tool tip shows the mapped caption and not the field name.
    QCOMPARE(element(plan, QStringLiteral("DBEdit0")).toolTip, caption);
}

// Label 0 lacks its height and label 1 has all four values. One missing value makes the planner
// drop the other three as well, unlike a control, which takes each key singly.
void FormPlanTest::labelBoundsOnlyWhenComplete()
{
    Form form;
    form.add(QStringLiteral("a"));
    form.add(QStringLiteral("b"));
    form.layout(QStringLiteral("DynaLabel0_Left=1\r\nDynaLabel0_Top=2\r\nDynaLabel0_Width=3\r\n"
                               "DynaLabel1_Left=1\r\nDynaLabel1_Top=2\r\nDynaLabel1_Width=3\r\nDynaLabel1_Height=4\r\n"
                               "DynaLabel1=乙方\r\nDynaLabel1_Font_Alignment=1\r\n"));
    const FormPlan plan = form.plan();
    // The computed place: top 34 is 4 below the row at 30, and 8 is the width of the one letter.
    QCOMPARE(element(plan, QStringLiteral("DynaLabel0")).bounds, QRect(20, 34, 8, 21));
    const LayoutElement stored = element(plan, QStringLiteral("DynaLabel1"));
    QCOMPARE(stored.bounds, QRect(1, 2, 3, 4));
    QCOMPARE(stored.caption, QStringLiteral("乙方"));
    QCOMPARE(stored.alignment, 1);
}

// The four fields cover the cases in turn: an edit, a check box, a memo, and a last string so that
// none of the three is in last place.
void FormPlanTest::labelCentredOnEdits()
{
    Form form;
    form.add(QStringLiteral("a"));
    form.add(QStringLiteral("b"), FieldType::Boolean);
    form.add(QStringLiteral("c"), FieldType::Memo);
    form.add(QStringLiteral("d"));
    const FormPlan plan = form.plan();
    // Edit 24 high, font 16: 4 below its top. Beside a check box or memo: at its top.
    QCOMPARE(element(plan, QStringLiteral("DynaLabel0")).bounds.y(), 30 + 4);
    // The check box sits 6 below its row's top of 61, and its label starts at the same 67.
    QCOMPARE(element(plan, QStringLiteral("DBCheckBox1")).bounds, QRect(100, 61 + 6, 14, 17));
    QCOMPARE(element(plan, QStringLiteral("DynaLabel1")).bounds.y(), 67);
    QCOMPARE(element(plan, QStringLiteral("DynaLabel2")).bounds.y(),
             element(plan, QStringLiteral("DBMemo0")).bounds.y());
}

// Works through the title in stages on one form: drawn by the planner, then matched by a field's
// caption, then replaced by the layout's own label. The stages share the input, so their order
// matters: the caption map of the second is still set in the third.
void FormPlanTest::titleLabel()
{
    Form form;
    form.titled();
    form.add(QStringLiteral("a"));
    form.add(QStringLiteral("b"));
    FormPlan plan = form.plan();
    LayoutElement title = element(plan, QStringLiteral("UserDefineLabel1"));
    QVERIFY(title.titleLabel);
    QCOMPARE(title.caption, QStringLiteral("人员登记"));
    QCOMPARE(title.kind, ElementKind::UserLabel);
    // A line of its font high; the first row moves below it (with the label centred on the edit).
    QCOMPARE(title.bounds, QRect(150, 25, 4 * 16, 32));
    // The title covers 25 to 56, across the usual first row at 30, so the edit moves to 64. Its
    // label keeps the offset of 4 and goes to 68.
    QCOMPARE(element(plan, QStringLiteral("DBEdit0")).bounds.y(), 25 + 32 + 7);
    QCOMPARE(element(plan, QStringLiteral("DynaLabel0")).bounds.y(), 25 + 32 + 7 + 4);
    QCOMPARE(title.font.size, 24);
    // 24 points are 32 pixels at 96 dots an inch; the minus sign is the Windows way to give the
    // height of the characters rather than of the line.
    QCOMPARE(title.font.height, -32);
    // The title comes last on the page, after all controls and labels.
    QCOMPARE(plan.model.pages.at(0).elements.last().name, QStringLiteral("UserDefineLabel1"));

    // A new form laid out for design starts its rows at the top: a first row that reaches down
    // into the title moves below it whole, its label with its control.
    {
        // A form of its own, so that the design setting does not reach the stages that follow.
        Form design;
        design.titled();
        design.add(QStringLiteral("备注"), FieldType::Memo);
        design.add(QStringLiteral("b"));
        design.input.showDesignToolbar = true;
        plan = design.plan();
        title = element(plan, QStringLiteral("UserDefineLabel1"));
        const QRect label = element(plan, QStringLiteral("DynaLabel0")).bounds;
        const QRect memo = element(plan, QStringLiteral("DBMemo0")).bounds;
        // The bottom of a QRect is its last pixel row, so being greater than it means no overlap.
        // The label is checked as well as the memo, as it could otherwise be left behind in the
        // title.
        QVERIFY2(label.top() > title.bounds.bottom() && memo.top() > title.bounds.bottom(),
                 qPrintable(QStringLiteral("title %1-%2, label %3, memo %4")
                                .arg(title.bounds.top())
                                .arg(title.bounds.bottom())
                                .arg(label.top())
                                .arg(memo.top())));
    }

    // A field whose caption is the title is drawn as the title.
    form.input.captionMap = QStringList{QStringLiteral("a=人员登记")};
    QVERIFY(element(form.plan(), QStringLiteral("DynaLabel0")).titleLabel);

    // A layout with its own first user label makes none.
    form.layout(QStringLiteral("NewLabel=1\r\nUserDefineLabel1=职工花名册\r\n"));
    plan = form.plan();
    title = element(plan, QStringLiteral("UserDefineLabel1"));
    QCOMPARE(title.caption, QStringLiteral("职工花名册"));
    QVERIFY(!title.titleLabel);
    // Two edits, two labels and the layout's one label: a sixth element would be a title added
    // beside it.
    QCOMPARE(plan.model.pages.at(0).elements.size(), 5);
}

// A caption of two characters is spread with four blanks, 8 bytes in all and as wide as four
// Chinese characters. Either setting alone is enough to do it.
void FormPlanTest::spacedCaptions_data()
{
    QTest::addColumn<bool>("autoLayout");
    QTest::addColumn<bool>("designToolbar");
    QTest::addColumn<QString>("caption");
    QTest::newRow("plain") << false << false << "姓名";
    QTest::newRow("automatic layout") << true << false << "姓    名";
    QTest::newRow("design tool bar") << false << true << "姓    名";
}

void FormPlanTest::spacedCaptions()
{
    QFETCH(bool, autoLayout);
    QFETCH(bool, designToolbar);
    QFETCH(QString, caption);
    Form form;
    form.add(QStringLiteral("姓名"));
    form.add(QStringLiteral("出生地"));
    form.input.autoLayoutActive = autoLayout;
    form.input.showDesignToolbar = designToolbar;
    const FormPlan plan = form.plan();
    QCOMPARE(element(plan, QStringLiteral("DynaLabel0")).caption, caption);
    // The spreading is for the label alone; the tool tip keeps the plain caption.
    QCOMPARE(element(plan, QStringLiteral("DBEdit0")).toolTip, QStringLiteral("姓名"));
}

// The places are those of the first four controls, in field order. Asking for three columns also
// gives two a row, but with narrower controls that stand closer together.
void FormPlanTest::formStyleOneColumns_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<QPoint>>("places");
    QTest::addColumn<int>("width");
    QTest::newRow("no columns: one per row") << 0 << QList<QPoint>{{220, 30}, {220, 61}, {220, 92}, {220, 123}} << 180;
    // Offset 16 x 8 + 220 + 180 - 220 + 10 = 318; the next would end beyond 550.
    QTest::newRow("two columns") << 2 << QList<QPoint>{{220, 30}, {538, 30}, {220, 61}, {538, 61}} << 180;
    // Offset 10 x 8 + 220 + 150 - 220 + 10 = 240: 220, 460 and then 700 + 150 + 10 beyond 600.
    QTest::newRow("three columns") << 3 << QList<QPoint>{{220, 30}, {460, 30}, {220, 61}, {460, 61}} << 150;
}

// Five fields are added for four expected places, so that the last field is not among those
// checked.
void FormPlanTest::formStyleOneColumns()
{
    QFETCH(int, columns);
    QFETCH(QList<QPoint>, places);
    QFETCH(int, width);
    Form form;
    form.input.formStyle = 1;
    form.input.autoLayoutColumns = columns;
    for (int i = 0; i < 5; ++i)
        form.add(QStringLiteral("f%1").arg(i), FieldType::String, 10); // narrower than the default width
    const FormPlan plan = form.plan();
    // The width the plan settled on enters the column offset, so it is checked before the places.
    QCOMPARE(plan.defaultControlWidth, width);
    for (int k = 0; k < places.size(); ++k) {
        const LayoutElement edit = element(plan, QStringLiteral("DBEdit%1").arg(k));
        QCOMPARE(edit.bounds.topLeft(), places.at(k));
        // Not aligned under form style 1: each label ends where its control begins.
        QCOMPARE(element(plan, QStringLiteral("DynaLabel%1").arg(k)).bounds.x(), edit.bounds.x() - 3 * 8);
    }
}

// With the design tool bar the rows start at the top edge, and the left edge follows the longest
// caption instead of the usual 100: 8 x 8 + 10 = 74.
void FormPlanTest::designToolbarOrigin()
{
    Form form;
    form.input.showDesignToolbar = true;
    form.add(QStringLiteral("a"));
    form.add(QStringLiteral("b"));
    form.input.captionMap = QStringList{QStringLiteral("a=出生日期")};
    const FormPlan plan = form.plan();
    // The label column is just wide enough for 8 bytes of caption.
    QCOMPARE(element(plan, QStringLiteral("DBEdit0")).bounds.topLeft(), QPoint(8 * 8 + 10, 0));
    QCOMPARE(element(plan, QStringLiteral("DBEdit1")).bounds.topLeft(), QPoint(74, 31));
    // A caption of four characters is not spread, although the design tool bar is on.
    QCOMPARE(element(plan, QStringLiteral("DynaLabel0")).caption, QStringLiteral("出生日期"));
}

// Each page has its own counts, but the numbers run on over the pages: two labels on page 1 are 1
// and 2, so the one on page 2 is 3. Labels and lines are numbered from 1; pictures, animations and
// calculated fields from 0.
void FormPlanTest::layoutElementsPerPage()
{
    Form form;
    form.input.pageCount = 2;
    form.input.pageFields = QStringLiteral("b");
    form.add(QStringLiteral("a"));
    form.add(QStringLiteral("b"));
    form.add(QStringLiteral("c"));
    form.layout(QStringLiteral("NewLabel1=2\r\nNewLabel2=1\r\nUserDefineLabel1=标题\r\nUserDefineLabel3=备注说明\r\n"
                               "ImageIDCount1=2\r\nImageIDCount2=1\r\nPicture0=a.bmp\r\nPicture1=b.bmp\r\n"
                               "Picture2=c.bmp\r\npicture2_Left=7\r\nAviCount2=1\r\nNewAnimate0=x.avi\r\n"
                               "PanelLine1=1\r\nPanelLine2=2\r\nBevelLine3_Style=1\r\nShapeLine2=1\r\n"
                               "ShapeLine1_Color=255\r\nCalcCount1=1\r\nCalcCount2=1\r\nCalcField1_Left=5\r\n"),
                QStringLiteral("CalcFieldCount=2\r\nCalcField0=合计:单价*数量\r\nCalcField1=序号\r\n"));
    const FormPlan plan = form.plan();
    // The page's fields come first, each control followed by its label, then the layout's own
    // elements group by group.
    QCOMPARE(names(plan.model.pages.at(0)),
             QStringList({"DBEdit0", "DynaLabel0", "UserDefineLabel1", "UserDefineLabel2", "picture0", "picture1",
                          "BevelLine1", "CalcField0"}));
    QCOMPARE(names(plan.model.pages.at(1)),
             QStringList({"DBEdit1", "DynaLabel1", "DBEdit2", "DynaLabel2", "UserDefineLabel3", "picture2",
                          "NewAnimate0", "BevelLine2", "BevelLine3", "ShapeLine1", "CalcField1"}));

    // A label that is counted but has no text of its own gets a default caption and is still made.
    QCOMPARE(element(plan, QStringLiteral("UserDefineLabel2")).caption, QStringLiteral("标签"));
    QCOMPARE(element(plan, QStringLiteral("UserDefineLabel3")).caption, QStringLiteral("备注说明"));
    const LayoutElement picture = element(plan, QStringLiteral("picture2"));
    QCOMPARE(picture.hint, QStringLiteral("c.bmp"));
    QCOMPARE(picture.number, 2);
    // Only the left is stored; top and size keep their defaults.
    QCOMPARE(picture.bounds, QRect(7, 0, 50, 50));
    QCOMPARE(element(plan, QStringLiteral("NewAnimate0")).bounds, QRect(100, 0, 50, 50));
    QCOMPARE(element(plan, QStringLiteral("BevelLine1")).bounds, QRect(200, 80, 500, 2));
    QCOMPARE(element(plan, QStringLiteral("BevelLine1")).style, 0);
    // The style key carries the running number 3, although this is the second line on its page.
    QCOMPARE(element(plan, QStringLiteral("BevelLine3")).style, 1);
    QCOMPARE(element(plan, QStringLiteral("ShapeLine1")).bounds, QRect(100, 20, 500, 22));
    QCOMPARE(element(plan, QStringLiteral("ShapeLine1")).color, 255);
    const LayoutElement calc = element(plan, QStringLiteral("CalcField0"));
    QCOMPARE(calc.bounds, QRect(160, 0, 80, 21));
    // The hint keeps the whole definition, name and formula together, as it stands in the section
    // for calculated fields.
    QCOMPARE(calc.hint, QStringLiteral("合计:单价*数量"));
    QCOMPARE(calc.backColor, 0xFFFFFF);
    QCOMPARE(element(plan, QStringLiteral("CalcField1")).bounds.x(), 5);
    QCOMPARE(element(plan, QStringLiteral("CalcField1")).number, 1);
    // The design twin starts a calculated field further left.
    form.input.calcFieldLeft = 40;
    // The form is planned again, and only the left edge changes. CalcField0 is the one to check,
    // since CalcField1 has a stored left.
    QCOMPARE(element(form.plan(), QStringLiteral("CalcField0")).bounds, QRect(40, 0, 80, 21));
}

void FormPlanTest::onePageElements()
{
    Form form;
    form.add(QStringLiteral("a"));
    form.add(QStringLiteral("b"));
    // A one-page form reads the totals for labels and pictures, the page keys for the rest.
    form.layout(QStringLiteral("NewLabel=1\r\nNewLabel1=5\r\nUserDefineLabel1=标题\r\nImageIDCount=1\r\n"
                               "ImageIDCount1=3\r\nPicture0=logo.png\r\nAviCount=3\r\nAviCount1=1\r\n"
                               "NewAnimate0=a.avi\r\nPanelLine1=1\r\nShapeLine1=0\r\nCalcCount1=0\r\n"));
    const FormPlan plan = form.plan();
    // The keys contradict each other on purpose. Labels follow NewLabel=1 and not 5, pictures
    // ImageIDCount=1 and not 3, but animations AviCount1=1 and not the total of 3. Animations also
    // come before pictures here, the other way round from a form with several pages.
    QCOMPARE(names(plan.model.pages.at(0)),
             QStringList({"DBEdit0", "DynaLabel0", "DBEdit1", "DynaLabel1", "UserDefineLabel1", "NewAnimate0",
                          "picture0", "BevelLine1"}));
}

// A picture entry may hold a field's name instead of a file. That field already has its own
// picture control, so no second element is made, but the entry still uses up its number and the
// next picture stays picture1.
void FormPlanTest::oldPictureKeyNamingAField()
{
    Form form;
    form.add(QStringLiteral("照片"), FieldType::Graphic);
    form.add(QStringLiteral("姓名"));
    form.layout(
        QStringLiteral("ImageIDCount=2\r\nPicture0=照片\r\nPicture1=logo.bmp\r\n"
                       "DBImage0_Left=400\r\nDBImage0_Top=30\r\nDBImage0_Width=151\r\nDBImage0_Height=150\r\n"));
    const FormPlan plan = form.plan();
    QVERIFY(!has(plan, QStringLiteral("picture0")));
    QCOMPARE(element(plan, QStringLiteral("picture1")).hint, QStringLiteral("logo.bmp"));
    QCOMPARE(element(plan, QStringLiteral("DBImage0")).bounds.x(), 400);
}

// The counts come from a text file and can be anything. 2147483647 is the largest 32-bit int, so
// adding to it would overflow, and creating elements up to such a count would exhaust memory; a
// negative count must give none.
void FormPlanTest::countsBeyondTheTextAreCut()
{
    Form form;
    form.add(QStringLiteral("a"));
    form.add(QStringLiteral("b"));
    form.input.pageCount = 2;
    form.layout(QStringLiteral("NewLabel1=2000000000\r\nPanelLine2=2000000000\r\nImageIDCount1=2147483647\r\n"
                               "CalcCount2=-5\r\n"));
    const FormPlan plan = form.plan();
    int elements = 0;
    for (const LayoutPage& page : plan.model.pages)
        elements += int(page.elements.size());
    // A loose limit on purpose: it rules out elements made from the huge counts without fixing how
    // many the cut leaves.
    QVERIFY(elements < 20);
}

// One field of each main kind, and an integer in last place that gets nothing. The names show two
// ways of numbering: a check box carries its number, 2 here, while pictures, combo boxes and memos
// count within their kind.
void FormPlanTest::creationOrder()
{
    Form form;
    form.add(QStringLiteral("照片"), FieldType::Graphic);
    form.add(QStringLiteral("性别"));
    form.add(QStringLiteral("党员"), FieldType::Boolean);
    form.add(QStringLiteral("简历"), FieldType::Memo);
    form.add(QStringLiteral("编号"), FieldType::Integer);
    form.ruleFor(QStringLiteral("性别"), listRule({QStringLiteral("男"), QStringLiteral("女")}));
    const FormPlan plan = form.plan();
    QCOMPARE(names(plan.model.pages.at(0)),
             QStringList({"DBImage0", "DynaLabel0", "DBComboBox0", "DynaLabel1", "DBCheckBox2", "DynaLabel2", "DBMemo0",
                          "DynaLabel3", "UserDefineLabel1"}));
    // Of the four controls only the combo box is in the map; pictures, check boxes and memos are
    // left out.
    QCOMPARE(plan.controlFieldMap, QStringList({"性别", "DBComboBox0"}));
    // Numbers run over the fields that get a control; the rows follow each control's height.
    QCOMPARE(element(plan, QStringLiteral("DBMemo0")).number, 3);
    // The picture ends at 30 + 150 = 180, and the next row starts 5 below it, at 185.
    QCOMPARE(element(plan, QStringLiteral("DBImage0")).bounds, QRect(100, 30, 151, 150));
    QCOMPARE(element(plan, QStringLiteral("DBComboBox0")).bounds, QRect(100, 185, 180, 24));
    // A check box's row is as high as an edit's, so that the next row clears its label.
    QCOMPARE(element(plan, QStringLiteral("DBMemo0")).bounds, QRect(100, 185 + 31 + 31, 500, 120));
}

void FormPlanTest::tabOrder_data()
{
    QTest::addColumn<QList<QRect>>("bounds");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("empty") << QList<QRect>{} << QList<int>{};
    // The expected list holds indexes into the input, in tab order: at top 30 the one at left 100
    // (2) comes before 300 (0), then at top 60 left 50 (3) before 100 (1).
    QTest::newRow("top, then left") << QList<QRect>{{300, 30, 10, 10},
                                                    {100, 60, 10, 10},
                                                    {100, 30, 10, 10},
                                                    {50, 60, 10, 10}}
                                    << QList<int>{2, 0, 3, 1};
    // The first two share a corner and differ in size, so size does not count and equal places
    // keep the input's order.
    QTest::newRow("ties keep their order")
        << QList<QRect>{{5, 5, 1, 1}, {5, 5, 2, 2}, {0, 0, 1, 1}} << QList<int>{2, 0, 1};
}

void FormPlanTest::tabOrder()
{
    QFETCH(QList<QRect>, bounds);
    QFETCH(QList<int>, order);
    QCOMPARE(SortTabOrder(bounds), order);
}

// Runs with a core application and no display, which is possible because the text is measured by
// the fixed metrics and not by real fonts.
QTEST_GUILESS_MAIN(FormPlanTest)
#include "FormPlanTest.moc"
