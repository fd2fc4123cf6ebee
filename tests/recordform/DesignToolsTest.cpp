// The design tools' rules without widgets: which controls may be deleted, what the tool bar shows
// for the control last pressed, which kinds each formatting tool changes, the elements the tools
// add and their files, and the memo panel's file texts.

#include "recordform/core/DesignTools.h"
#include "core/FixedMetrics.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"
#include "recordform/core/DesignElements.h"
#include "recordform/core/FormPlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zel::form;

// Needed for the enum columns: addColumn and QFETCH carry values in a QVariant, which must know
// the type. The macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(zel::form::ElementKind)
Q_DECLARE_METATYPE(zel::form::DeleteDecision)

namespace {

// Sets the kind and the name and leaves every other field at its default. Several tests compare
// with those defaults, so nothing else should be filled in here.
LayoutElement control(ElementKind kind, const QString& name = QStringLiteral("c1"))
{
    LayoutElement e;
    e.kind = kind;
    e.name = name;
    return e;
}

// Creates the file together with any missing folders. A failed QVERIFY returns from this helper
// only; the test itself goes on, already marked as failed.
void touch(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is closed, and its content written out, when the object goes out of scope, which is
    // before the caller looks for it.
    file.write(content);
}

} // namespace

// Most slots run a table from the slot of the same name plus _data. The rules take plain elements,
// names and texts, so no slot needs a form, and each builds the state it changes.
class DesignToolsTest : public QObject {
    Q_OBJECT

private slots:
    void deleteDecision_data();
    void deleteDecision();
    void deletedControlIsForgotten();
    void syncTakesTarget_data();
    void syncTakesTarget();
    void toolbarView_data();
    void toolbarView();
    void toolsActOnTheirKinds_data();
    void toolsActOnTheirKinds();
    void styleToggleKeepsOtherStyles();
    void fontSizeSetsHeight();
    void shapeColourIsPenAndBrush();

    void toolElementsNumberOn();
    void fileElementsNumberOnFromLayout();
    void layoutPicturesWithMissingFile();
    void resolveElementFile_data();
    void resolveElementFile();

    void memoFileText_data();
    void memoFileText();
    void memoSaveBytes_data();
    void memoSaveBytes();
};

// The decision rests on the control's name alone, as the tool has no element at hand. Names of
// controls bound to a field are refused, the page surfaces and an empty name are ignored, and the
// rest are asked about.
void DesignToolsTest::deleteDecision_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<DeleteDecision>("decision");
    QTest::newRow("field edit") << "DBEdit3" << DeleteDecision::Refuse;
    QTest::newRow("memo") << "DBMemo1" << DeleteDecision::Refuse;
    QTest::newRow("field picture") << "DBImage0" << DeleteDecision::Refuse;
    QTest::newRow("combo box") << "DBComboBox2" << DeleteDecision::Refuse;
    QTest::newRow("check box") << "DBCheckBox4" << DeleteDecision::Refuse;
    QTest::newRow("radio group") << "DBRadioGroup1" << DeleteDecision::Refuse;
    QTest::newRow("field label") << "DynaLabel2" << DeleteDecision::Ask;
    QTest::newRow("calculated field") << "CalcField0" << DeleteDecision::Ask;
    // "Edit3" may be deleted while "DBEdit3" may not, so a rule that looked for "Edit" anywhere in
    // the name would be wrong.
    QTest::newRow("attachment edit") << "Edit3" << DeleteDecision::Ask;
    QTest::newRow("user label") << "UserDefineLabel1" << DeleteDecision::Ask;
    QTest::newRow("video") << "NewAnimate3" << DeleteDecision::Ask;
    // Upper and lower case matter: "dbedit1" is not taken for a field's edit.
    QTest::newRow("case-sensitive") << "dbedit1" << DeleteDecision::Ask;
    QTest::newRow("nothing pressed") << "" << DeleteDecision::Ignore;
    QTest::newRow("first surface") << "SizerPanel1" << DeleteDecision::Ignore;
    QTest::newRow("surface of page 3") << "SizerPanel3" << DeleteDecision::Ignore;
}

void DesignToolsTest::deleteDecision()
{
    QFETCH(QString, name);
    QFETCH(DeleteDecision, decision);
    QCOMPARE(DecideDelete(name), decision);
}

// The delete tool takes the last target's name, unless there is none or it has no name; once the
// control is freed the tools no longer name it.
void DesignToolsTest::deletedControlIsForgotten()
{
    DesignToolState state;
    state.currentControlName = QStringLiteral("DynaLabel1");
    // No target at all and, below, a target without a name are different inputs with the same
    // outcome: the name already held stays.
    state.takeLastTarget(std::nullopt);
    QCOMPARE(state.currentControlName, QStringLiteral("DynaLabel1"));
    state.takeLastTarget(QString());
    QCOMPARE(state.currentControlName, QStringLiteral("DynaLabel1"));
    state.takeLastTarget(QStringLiteral("BevelLine2"));
    QCOMPARE(state.currentControlName, QStringLiteral("BevelLine2"));

    // Forgetting some other control must not clear the name, so the call can be made for whichever
    // control is freed.
    state.forget(QStringLiteral("BevelLine1"));
    QCOMPARE(state.currentControlName, QStringLiteral("BevelLine2"));
    state.forget(QStringLiteral("BevelLine2"));
    QVERIFY(state.currentControlName.isEmpty());
    // An empty name leads to Ignore, so a second press on the delete tool does nothing.
    QCOMPARE(DecideDelete(state.currentControlName), DeleteDecision::Ignore);
}

// The tool bar follows a new target when the main tab is showing, a control was pressed, its name
// differs from the current one and the press was not a Shift click. Each row after the first
// breaks one of these or leaves the name empty.
void DesignToolsTest::syncTakesTarget_data()
{
    QTest::addColumn<bool>("detailTab");
    QTest::addColumn<bool>("hasTarget");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("shiftOnly");
    QTest::addColumn<bool>("takes");
    QTest::addColumn<QString>("current"); // the name afterwards; the tool bar starts on "DBEdit0"
    QTest::newRow("new target") << false << true << "DynaLabel1" << false << true << "DynaLabel1";
    QTest::newRow("detail tab") << true << true << "DynaLabel1" << false << false << "DBEdit0";
    QTest::newRow("nothing pressed") << false << false << "" << false << false << "DBEdit0";
    QTest::newRow("same control") << false << true << "DBEdit0" << false << false << "DBEdit0";
    QTest::newRow("shift-click") << false << true << "DynaLabel1" << true << false << "DBEdit0";
    // The empty name differs from "DBEdit0", so the function returns true, yet the name is kept.
    // True therefore means that the target was taken up and not that the name has changed.
    QTest::newRow("nameless target") << false << true << "" << false << true << "DBEdit0";
}

void DesignToolsTest::syncTakesTarget()
{
    QFETCH(bool, detailTab);
    QFETCH(bool, hasTarget);
    QFETCH(QString, target);
    QFETCH(bool, shiftOnly);
    QFETCH(bool, takes);
    QFETCH(QString, current);
    DesignToolState state;
    state.currentControlName = QStringLiteral("DBEdit0");
    // The optional keeps "nothing pressed" apart from "pressed a control without a name"; an empty
    // string alone could not tell them apart.
    QCOMPARE(SyncTakesTarget(state, detailTab, hasTarget ? std::optional(target) : std::nullopt, shiftOnly), takes);
    QCOMPARE(state.currentControlName, current);
}

// All rows use the same element values and differ in the kind and in whether designing is on, so
// every difference in the result comes from those two.
void DesignToolsTest::toolbarView_data()
{
    QTest::addColumn<ElementKind>("kind");
    QTest::addColumn<bool>("designing");
    QTest::addColumn<bool>("fontShown"); // styles, name and size
    QTest::addColumn<int>("alignment");  // -1: not shown
    QTest::addColumn<bool>("editStyleDown");
    QTest::addColumn<bool>("captionEnabled");
    QTest::addColumn<QString>("caption");
    // Every control has bold and italic on, alignment right, no border, a lowered style.
    QTest::newRow("label") << ElementKind::FieldLabel << true << true << 1 << false << true << "姓名";
    // Outside design the label's font, alignment and caption are still shown; what changes is that
    // the caption can no longer be edited.
    QTest::newRow("label outside design") << ElementKind::UserLabel << false << true << 1 << false << false << "姓名";
    // For an edit the style button is down when the border style is 0. The alignment is left out
    // although the element has one, because this kind does not show it.
    QTest::newRow("field edit") << ElementKind::DataEdit << true << true << -1 << true << false << "";
    QTest::newRow("attachment edit") << ElementKind::AttachmentEdit << true << true << -1 << true << false << "";
    // A check box keeps its caption editable even outside design, unlike a label.
    QTest::newRow("check box") << ElementKind::CheckBox << false << true << -1 << false << true << "姓名";
    QTest::newRow("combo box") << ElementKind::ComboBox << true << true << -1 << false << false << "";
    QTest::newRow("memo") << ElementKind::Memo << true << true << 1 << true << false << "";
    QTest::newRow("field picture") << ElementKind::FieldPicture << true << false << -1 << true << false << "";
    // A bevel takes the button state from its style and not from a border: style 0 counts as down.
    QTest::newRow("bevel") << ElementKind::Bevel << true << false << -1 << true << false << "";
    QTest::newRow("shape") << ElementKind::Shape << true << false << -1 << false << false << "";
    QTest::newRow("radio group") << ElementKind::RadioGroup << true << false << -1 << false << false << "";
}

void DesignToolsTest::toolbarView()
{
    QFETCH(ElementKind, kind);
    QFETCH(bool, designing);
    QFETCH(bool, fontShown);
    QFETCH(int, alignment);
    QFETCH(bool, editStyleDown);
    QFETCH(bool, captionEnabled);
    QFETCH(QString, caption);
    LayoutElement e = control(kind);
    e.font.bold = e.font.italic = true;
    e.font.name = QStringLiteral("黑体");
    e.font.size = 14;
    e.alignment = 1;
    // Border style and style are both 0, which shows the button down for the kinds that use
    // either. The kinds that use neither must still report it as up.
    e.borderStyle = 0;
    e.style = 0;
    e.caption = QStringLiteral("姓名");
    const ToolbarView view = ToolbarViewOf(&e, designing);
    QCOMPARE(view.bold, fontShown);
    QCOMPARE(view.italic, fontShown);
    // Underline was never set, so this catches a view that switches all styles on together.
    QVERIFY(!view.underline);
    QCOMPARE(view.fontName, fontShown ? std::optional(QStringLiteral("黑体")) : std::nullopt);
    QCOMPARE(view.fontSize, fontShown ? std::optional(14) : std::nullopt);
    // An empty optional means that no alignment button is down, which differs from alignment 0, a
    // real value.
    QCOMPARE(view.alignment, alignment < 0 ? std::nullopt : std::optional(alignment));
    QCOMPARE(view.editStyleDown, editStyleDown);
    QCOMPARE(view.editStyleEnabled, designing);
    QCOMPARE(view.captionEnabled, captionEnabled);
    QCOMPARE(view.caption, caption);

    // No control of the current name: everything released, the caption editor off.
    const ToolbarView none = ToolbarViewOf(nullptr, designing);
    QVERIFY(!none.bold && !none.fontName && !none.alignment && !none.editStyleDown && !none.captionEnabled);
    QCOMPARE(none.editStyleEnabled, designing);
}

// The tools do not share one list of kinds, so each is tested against kinds it takes and kinds it
// must leave alone.
void DesignToolsTest::toolsActOnTheirKinds_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<ElementKind>("kind");
    QTest::addColumn<bool>("changes");
    // Builds the row name from tool and kind, such as "fontName memo", so that a failure says
    // which pair broke.
    const auto row = [](const char* tool, const char* what, ElementKind kind, bool changes) {
        QTest::addRow("%s %s", tool, what) << QString::fromLatin1(tool) << kind << changes;
    };
    row("fontName", "label", ElementKind::FieldLabel, true);
    row("fontName", "edit", ElementKind::DataEdit, true);
    row("fontName", "calc edit", ElementKind::CalcField, true);
    row("fontName", "combo", ElementKind::ComboBox, true);
    // A memo takes a font size but no font name, so the two font tools need separate lists.
    row("fontName", "memo", ElementKind::Memo, false);
    row("fontName", "check box", ElementKind::CheckBox, false);
    row("fontName", "radio", ElementKind::RadioGroup, false);
    row("fontSize", "label", ElementKind::UserLabel, true);
    row("fontSize", "edit", ElementKind::AttachmentEdit, true);
    row("fontSize", "radio", ElementKind::RadioGroup, true);
    row("fontSize", "combo", ElementKind::ComboBox, true);
    row("fontSize", "check box", ElementKind::CheckBox, true);
    row("fontSize", "memo", ElementKind::Memo, true);
    row("fontSize", "picture", ElementKind::FieldPicture, false);
    row("fontColor", "radio", ElementKind::RadioGroup, true);
    // Check box and radio group are opposites here: the check box takes a back colour and no font
    // colour, the radio group a font colour and no back colour.
    row("fontColor", "check box", ElementKind::CheckBox, false);
    row("backColor", "check box", ElementKind::CheckBox, true);
    row("backColor", "shape", ElementKind::Shape, true);
    row("backColor", "label", ElementKind::FieldLabel, false);
    row("backColor", "radio", ElementKind::RadioGroup, false);
    row("editStyle", "field edit", ElementKind::DataEdit, true);
    row("editStyle", "field picture", ElementKind::FieldPicture, true);
    row("editStyle", "bevel", ElementKind::Bevel, true);
    // The tool bar shows the style button down for an attachment edit, yet the tool does not
    // change it. What is shown and what can be changed are separate rules.
    row("editStyle", "attachment edit", ElementKind::AttachmentEdit, false);
    row("editStyle", "label", ElementKind::FieldLabel, false);
    row("bold", "check box", ElementKind::CheckBox, true);
    row("bold", "radio", ElementKind::RadioGroup, false);
    row("alignment", "memo", ElementKind::Memo, true);
    row("alignment", "edit", ElementKind::DataEdit, false);
    row("caption", "check box", ElementKind::CheckBox, true);
    row("caption", "combo", ElementKind::ComboBox, false);
}

// Each tool changes the controls of its kinds and leaves any other control exactly as it was.
void DesignToolsTest::toolsActOnTheirKinds()
{
    QFETCH(QString, tool);
    QFETCH(ElementKind, kind);
    QFETCH(bool, changes);
    // The untouched copy is what the result is compared with, field by field.
    const LayoutElement before = control(kind);
    LayoutElement e = before;
    bool taken = false;
    // The values passed below must differ from an element's defaults, or a successful change would
    // look like none. A tool name in the table has to match one of these branches exactly;
    // otherwise "taken" stays false, just as when a tool turns the kind down.
    if (tool == QLatin1String("fontName"))
        taken = ApplyFontName(e, QStringLiteral("黑体"));
    else if (tool == QLatin1String("fontSize"))
        taken = ApplyFontSize(e, 20);
    else if (tool == QLatin1String("fontColor"))
        taken = ApplyFontColor(e, 255);
    else if (tool == QLatin1String("backColor"))
        taken = ApplyBackColor(e, 255);
    else if (tool == QLatin1String("editStyle"))
        taken = ApplyEditStyle(e, before.kind != ElementKind::Bevel); // the opposite of its default
    else if (tool == QLatin1String("bold"))
        taken = ApplyFontStyle(e, FontStyle::Bold, true);
    else if (tool == QLatin1String("alignment"))
        taken = ApplyAlignment(e, 2);
    else if (tool == QLatin1String("caption"))
        taken = ApplyCaption(e, QStringLiteral("备注"));
    // The return value and the element must agree: true with a changed field, or false with all
    // the compared fields as before.
    QCOMPARE(taken, changes);
    QCOMPARE(e.font != before.font || e.alignment != before.alignment || e.backColor != before.backColor
                 || e.borderStyle != before.borderStyle || e.style != before.style || e.color != before.color
                 || e.caption != before.caption,
             changes);
}

// On a bold italic label a click on bold leaves it italic, a second makes it bold italic again.
void DesignToolsTest::styleToggleKeepsOtherStyles()
{
    LayoutElement label = control(ElementKind::FieldLabel);
    label.font.bold = label.font.italic = true;
    // The button starts in the state the tool bar shows for the label, which is down since the
    // label is bold.
    bool boldDown = ToolbarViewOf(&label, true).bold;
    for (const bool expectBold : {false, true}) {
        // One press turns the state round and the result is applied to the label: down gives
        // false, then up gives true. Italic is checked after both rounds, because writing the
        // whole style set at once would lose it.
        const bool next = NextStyleDownOnPress(boldDown);
        boldDown = next;
        QVERIFY(ApplyFontStyle(label, FontStyle::Bold, next));
        QCOMPARE(label.font.bold, expectBold);
        QVERIFY(label.font.italic);
        QVERIFY(!label.font.underline);
    }
    // An empty caption leaves the last one.
    QVERIFY(ApplyCaption(label, QStringLiteral("姓")));
    // An empty text is turned down, so clearing the caption box does not leave a label that nobody
    // can see.
    QVERIFY(!ApplyCaption(label, QString()));
    QCOMPARE(label.caption, QStringLiteral("姓"));
}

void DesignToolsTest::fontSizeSetsHeight()
{
    LayoutElement edit = control(ElementKind::DataEdit);
    QVERIFY(ApplyFontSize(edit, 14));
    QCOMPARE(edit.font.size, 14);
    // The height is negative, which in Windows fonts means the height of the characters and not of
    // the whole cell. At 96 dots per inch 14 points are 14 * 96 / 72 = 18.67, rounded to 19.
    QCOMPARE(edit.font.height, -19);
    // The size box reaches 0, which would make the text vanish.
    QVERIFY(!ApplyFontSize(edit, 0));
    QCOMPARE(edit.font.size, 14);
}

void DesignToolsTest::shapeColourIsPenAndBrush()
{
    LayoutElement shape = control(ElementKind::Shape, QStringLiteral("ShapeLine2"));
    shape.color = 0x00FF00;
    // A shape keeps its colour in "color", so the back colour tool has to read and write that
    // field and leave "backColor" at its default.
    QCOMPARE(BackColorOf(shape), std::optional<qint64>(0x00FF00));
    QVERIFY(ApplyBackColor(shape, 255));
    QCOMPARE(shape.color, 255);
    QCOMPARE(shape.backColor, LayoutElement{}.backColor);
    // An empty optional says that the kind has no such colour, which a number could not express,
    // as 0 is black.
    QCOMPARE(BackColorOf(control(ElementKind::FieldLabel)), std::nullopt);
    QCOMPARE(FontColorOf(control(ElementKind::Shape)), std::nullopt);
}

// Two frames are "BevelLine1" and "BevelLine2", each 100 by 100 at (10, 25); numbers pass 100.
void DesignToolsTest::toolElementsNumberOn()
{
    // The counters are passed by reference and raised with each new element, so all calls for one
    // form must share the same object or names would repeat.
    ElementCounters counters;
    const NewElement first = NewBevelFrame(counters);
    const NewElement second = NewBevelFrame(counters);
    QCOMPARE(first.element.name, QStringLiteral("BevelLine1"));
    QCOMPARE(second.element.name, QStringLiteral("BevelLine2"));
    QCOMPARE(second.element.kind, ElementKind::Bevel);
    QCOMPARE(second.element.bounds, QRect(10, 25, 100, 100));
    QCOMPARE(second.element.style, 0);
    // The key goes with the frame's count; a shape line, further down, has none and returns an
    // empty string.
    QCOMPARE(second.countKey, QStringLiteral("PanelLine"));

    const NewElement line = NewShapeLine(counters);
    // Lines have a counter of their own: two frames already exist and the first line is still
    // number 1.
    QCOMPARE(line.element.name, QStringLiteral("ShapeLine1"));
    QCOMPARE(line.element.bounds, QRect(10, 25, 210, 3));
    QVERIFY(line.countKey.isEmpty());

    // A label is as wide as its caption in the control font, one line high, at the page's top
    // left (a label of no size could never be seen or pressed).
    const FixedMetrics metrics;
    FontText font;
    font.name = QStringLiteral("黑体");
    const NewElement label = NewUserLabel(counters, font, false, metrics);
    QCOMPARE(label.element.name, QStringLiteral("UserDefineLabel1"));
    QCOMPARE(label.element.caption, QStringLiteral("标签"));
    // Two characters at 16 each give a width of 32. The spaced caption below adds four spaces at 8
    // each and comes to 64, with the same height of 21.
    QCOMPARE(label.element.bounds, QRect(0, 0, 32, 21));
    QCOMPARE(label.element.font.name, QStringLiteral("黑体"));
    QCOMPARE(label.countKey, QStringLiteral("NewLabel"));
    const NewElement spaced = NewUserLabel(counters, font, true, metrics);
    QCOMPARE(spaced.element.name, QStringLiteral("UserDefineLabel2"));
    QCOMPARE(spaced.element.caption, QStringLiteral("标    签"));
    QCOMPARE(spaced.element.bounds, QRect(0, 0, 64, 21));

    // The number is written out in full, so names go on past two digits: 100 leads to
    // "BevelLine101".
    counters.bevelLines = 100;
    QCOMPARE(NewBevelFrame(counters).element.name, QStringLiteral("BevelLine101"));
    // The first point becomes the position just as it is given, and the size is the distance on
    // each axis, 110 - 10 and 125 - 25, whichever point is further right or down.
    QCOMPARE(BoundsFromPoints(QPoint(110, 125), QPoint(10, 25)), QRect(110, 125, 100, 100));
}

// After two videos of the layout (0 and 1) the tool makes video 3; a picture takes the count
// before the increase. A file not found adds nothing but is counted.
void DesignToolsTest::fileElementsNumberOnFromLayout()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("a.avi")));
    touch(dir.filePath(QStringLiteral("p.bmp")));
    // The program folder and the working folder are the same here, and without a load check any
    // existing file is accepted.
    const ElementFolders folders{dir.path(), dir.path(), {}};
    LayoutModel model;
    model.pages.resize(2);
    model.pages[0].elements << control(ElementKind::Video, QStringLiteral("NewAnimate0"))
                            << control(ElementKind::Picture, QStringLiteral("picture0"));
    model.pages[1].elements << control(ElementKind::Video, QStringLiteral("NewAnimate1"))
                            << control(ElementKind::Bevel, QStringLiteral("BevelLine4"));
    model.pages[1].elements[0].number = 1;
    model.pages[1].elements[1].number = 4;
    ElementCounters counters = CountElements(model);
    QCOMPARE(counters.videos, 2);
    QCOMPARE(counters.pictures, 1);
    // The counter follows the number in the layout and not the count: there is a single bevel, but
    // it is number 4, so the next frame would be "BevelLine5".
    QCOMPARE(counters.bevelLines, 4);

    const auto video = NewVideo(counters, QStringLiteral("a.avi"), folders);
    QVERIFY(video);
    // A video raises the counter first and then takes it, so 2 becomes 3 and the number 2 is left
    // out.
    QCOMPARE(video->name, QStringLiteral("NewAnimate3"));
    QCOMPARE(video->hint, dir.filePath(QStringLiteral("a.avi")));
    QCOMPARE(video->bounds, QRect(100, 0, 50, 50));

    QVERIFY(!NewPicture(counters, QStringLiteral("gone.bmp"), folders));
    // The counter went from 1 to 2 although no picture was made, so the next one is "picture2".
    QCOMPARE(counters.pictures, 2);
    const auto layout = zel::text::IniFile::fromText(
        QStringLiteral("[人员-1]\r\npicture2_Left=7\r\nPICTURE2_height=80\r\n"));
    const auto picture = NewPicture(counters, QStringLiteral("p.bmp"), folders, layout.get(), QStringLiteral("人员-1"));
    QVERIFY(picture);
    QCOMPARE(picture->name, QStringLiteral("picture2"));
    // The layout's values replace the defaults one by one, and the keys match in either case: left
    // 7 and height 80 come from the section, top 0 and width 50 have no entry and stay.
    QCOMPARE(picture->bounds, QRect(7, 0, 50, 80));
    QCOMPARE(counters.pictures, 3);
}

// Picture counts 2 and 1 on two pages give pictures 0, 1 on page 1 and 2 on page 2; picture 1's
// file is in no folder, so it is skipped while it still counts.
void DesignToolsTest::layoutPicturesWithMissingFile()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("prog/a.bmp")));
    touch(dir.filePath(QStringLiteral("prog/c.bmp")));
    const auto layout = zel::text::IniFile::fromText(
        QStringLiteral("[人员-1]\r\nImageIDCount1=2\r\nImageIDCount2=1\r\nPicture0=a.bmp\r\nPicture1=b.bmp\r\n"
                       "Picture2=c.bmp\r\n"));
    FixedMetrics metrics;
    PlanInput input;
    input.metrics = &metrics;
    input.layout = layout.get();
    input.section = QStringLiteral("人员-1");
    input.pageCount = 2;
    input.fields = {PlanField{QStringLiteral("a")}};
    // The plan is given no folders, so it cannot tell that a file is missing. It lists all three
    // pictures, and the file is looked up later from the hint.
    const FormPlan plan = PlanFormControls(input);
    QCOMPARE(CountElements(plan.model).pictures, 3);

    const ElementFolders folders{dir.filePath(QStringLiteral("prog")), dir.path(), {}};
    QStringList shown[2];
    for (int p = 0; p < 2; ++p)
        for (const LayoutElement& e : plan.model.pages.at(p).elements)
            if (e.kind == ElementKind::Picture && ResolveElementFile(e.hint, folders))
                shown[p] << e.name;
    QCOMPARE(shown[0], QStringList{QStringLiteral("picture0")});
    // The numbering runs on across pages, and the skipped picture1 still holds its number. If it
    // did not, page 2 would read the entry of another picture.
    QCOMPARE(shown[1], QStringList{QStringLiteral("picture2")});
}

// A name without a folder is looked for in the program folder, a relative path first in the
// working folder and then in the program folder, and an absolute path nowhere else.
void DesignToolsTest::resolveElementFile_data()
{
    QTest::addColumn<QString>("name");  // "@" stands for the temporary folder
    QTest::addColumn<QString>("found"); // relative to the temporary folder; empty: none
    QTest::newRow("bare name in program folder") << "a.bmp"
                                                 << "prog/a.bmp";
    // The file exists in "sub" of both folders, but subfolders are not searched for a bare name.
    QTest::newRow("bare name not there") << "c.bmp"
                                         << "";
    // Both folders hold this file, so the row settles which one wins.
    QTest::newRow("relative, working folder first") << "sub/c.bmp"
                                                    << "work/sub/c.bmp";
    QTest::newRow("relative, then program folder") << "sub/b.bmp"
                                                   << "prog/sub/b.bmp";
    QTest::newRow("backslashes") << "sub\\b.bmp"
                                 << "prog/sub/b.bmp";
    QTest::newRow("absolute") << "@/prog/a.bmp"
                              << "prog/a.bmp";
    // The leading slash makes the path absolute, and it must not be joined to the program folder,
    // where "sub/b.bmp" does exist.
    QTest::newRow("absolute only as it is") << "/sub/b.bmp"
                                            << "";
    QTest::newRow("a folder is no file") << "folder.bmp"
                                         << "";
    // The file is there, but the load check turns it down, which counts the same as not found.
    QTest::newRow("does not load") << "bad.bmp"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void DesignToolsTest::resolveElementFile()
{
    QFETCH(QString, name);
    QFETCH(QString, found);
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("prog/a.bmp")));
    touch(dir.filePath(QStringLiteral("prog/sub/b.bmp")));
    touch(dir.filePath(QStringLiteral("prog/bad.bmp")));
    touch(dir.filePath(QStringLiteral("work/sub/c.bmp")));
    touch(dir.filePath(QStringLiteral("prog/sub/c.bmp")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("prog/folder.bmp"))));
    // The third member is called with a file's path and says whether it can be loaded; here it
    // refuses one name, so no real picture is needed.
    const ElementFolders folders{dir.filePath(QStringLiteral("prog")), dir.filePath(QStringLiteral("work")),
                                 [](const QString& file) { return !file.endsWith(QLatin1String("bad.bmp")); }};
    // The table is built before the temporary folder exists, so its path can be put in only at
    // this point.
    name.replace(QLatin1Char('@'), dir.path());
    const std::optional<QString> file = ResolveElementFile(name, folders);
    QCOMPARE(file, found.isEmpty() ? std::nullopt : std::optional(dir.filePath(found)));
}

// The column "rtf" says whether the memo takes rich text. Line ends of every sort come out as a
// single line feed, including the lone carriage return at the end of the first row.
void DesignToolsTest::memoFileText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("rtf");
    QTest::addColumn<QString>("text");
    QTest::newRow("GBK lines") << zel::text::Gbk::encode(QStringLiteral("姓名\r\n备注\r")) << false
                               << QStringLiteral("姓名\n备注\n");
    // The escaped bytes are joined and read as GBK, two for each character, and the paragraph mark
    // becomes a line feed.
    QTest::newRow("rich text") << QByteArray("{\\rtf1\\ansi \\'d0\\'d5\\'c3\\'fb\\par ab}") << true
                               << QStringLiteral("姓名\nab");
    // Without rich text the markup is kept as plain text, even though the data looks like RTF.
    QTest::newRow("rich text into a plain memo") << QByteArray("{\\rtf1 ab}") << false << QStringLiteral("{\\rtf1 ab}");
    // The mark at the start selects UTF-8 over GBK and is not part of the text.
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("备注").toUtf8() << false
                                     << QStringLiteral("备注");
    QTest::newRow("empty") << QByteArray() << true << QString();
}

void DesignToolsTest::memoFileText()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, rtf);
    QFETCH(QString, text);
    QCOMPARE(MemoFileText(data, rtf), text);
}

// Every line is written with carriage return and line feed, the last one included. "exact" tells
// whether the bytes hold the whole text.
void DesignToolsTest::memoSaveBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exact");
    QTest::newRow("lines") << QStringLiteral("a\nb") << QByteArray("a\r\nb\r\n") << true;
    // The text already ends its last line, so no second line end is added.
    QTest::newRow("last line ended") << QStringLiteral("a\r\n") << QByteArray("a\r\n") << true;
    QTest::newRow("Chinese") << QStringLiteral("备注") << zel::text::Gbk::encode(QStringLiteral("备注\r\n")) << true;
    // The emoji takes two UTF-16 units but becomes a single question mark. The bytes are still
    // returned, with "exact" false, so the caller can ask before saving a text that loses
    // characters.
    QTest::newRow("not in GBK") << QStringLiteral("a😀") << QByteArray("a?\r\n") << false;
}

void DesignToolsTest::memoSaveBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exact);
    const MemoFileBytes out = MemoSaveBytes(text);
    QCOMPARE(out.bytes, bytes);
    QCOMPARE(out.exact, exact);
    // The question matters only for a text that does not fit, and it has to name the encoding that
    // cannot hold it.
    if (!exact)
        QVERIFY(MemoNotGbkQuestion.contains(QLatin1String("GBK")));
}

// Runs without a window system, so fonts and pictures stay out of reach; text widths come from
// FixedMetrics and the load check from a lambda.
QTEST_GUILESS_MAIN(DesignToolsTest)
#include "DesignToolsTest.moc"
