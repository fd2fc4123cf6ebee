// The layout text of a record form: the text a form opens with, font texts, and the text the
// layout writer makes from a layout model.

#include "recordform/core/LayoutText.h"
#include "platform/text/IniFile.h"

#include <QtTest>

using namespace zel::form;
using zel::text::IniFile;

namespace {

// Lines as the layout text holds them, each ended by CR LF.
QString crlfLines(const QStringList& lines)
{
    // The line end is added after the last line too, so an expected text built here also pins that
    // the text under test ends in CR LF. An empty list gives an empty string.
    QString text;
    for (const QString& line : lines)
        text += line + u"\r\n"_qs;
    return text;
}

// Sets what the tests vary for nearly all elements and leaves the rest at the defaults of
// LayoutElement. The expected texts rely on those defaults: a back colour of 16777215, a border
// style of 1, an alignment and style of 0, and the default font.
LayoutElement element(ElementKind kind, const QString& name, int number, const QRect& bounds)
{
    LayoutElement e;
    e.kind = kind;
    e.name = name;
    e.number = number;
    e.bounds = bounds;
    return e;
}

} // namespace

// Qt Test finds the test functions through the slots declared here. A slot whose name ends in
// _data fills the table for the slot of the same name without that ending, which then runs once
// per row, so the two names must change together.
class TestLayoutText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textForForm_data();
    void textForForm();
    void fontParse_data();
    void fontParse();
    void fontToString();
    void everyElementKind();
    void numbersRunAcrossPages();
    void programFolderPrefix_data();
    void programFolderPrefix();
    void lineBreakInCaption();
};

void TestLayoutText::textForForm_data()
{
    // Each text comes with a flag telling whether it could be read, since a text that was read but
    // is empty must give a different result from one that could not be read.
    QTest::addColumn<bool>("formDataRead");
    QTest::addColumn<QString>("formData");
    QTest::addColumn<bool>("formData1Read");
    QTest::addColumn<QString>("formData1");
    QTest::addColumn<QString>("expected");

    // The value 77 differs from the 10 used in the first texts, so a result taken from the second
    // text by mistake shows up at once.
    const QString other = u"[xyz-5]\r\nDBEdit1_Left=77\r\n"_qs;
    QTest::newRow("stored header replaced")
        << true << u"[xyz-5]\r\nDBEdit1_Left=10\r\n"_qs << true << other << u"[人员-12]\r\nDBEdit1_Left=10\r\n"_qs;
    // The first line is dropped without a check that it is a section header: DBEdit1_Left=5 goes,
    // the new header takes its place and DBEdit1_Left=10 stays. The input also lacks a final line
    // end, which the result must have.
    QTest::newRow("first line replaced whatever it is") << true << u"DBEdit1_Left=5\r\nDBEdit1_Left=10"_qs << false
                                                        << QString() << u"[人员-12]\r\nDBEdit1_Left=10\r\n"_qs;
    // Bare LF ends come out as CR LF, and keys other than positions pass through unchanged.
    QTest::newRow("LF line ends") << true << u"[xyz-5]\nFormwidth=800\nDBEdit1_Left=10\n"_qs << false << QString()
                                  << u"[人员-12]\r\nFormwidth=800\r\nDBEdit1_Left=10\r\n"_qs;
    // An empty text that was read still counts as read, so the second text is not used although it
    // is there.
    QTest::newRow("empty: header alone") << true << QString() << true << other << u"[人员-12]\r\n"_qs;
    // Here the second text keeps its own header [xyz-5]. Its line ends are still made CR LF, and
    // the missing last one is added.
    QTest::newRow("unreadable: second text as it is")
        << false << QString() << true << u"[xyz-5]\nDBEdit1_Left=10"_qs << u"[xyz-5]\r\nDBEdit1_Left=10\r\n"_qs;
    QTest::newRow("neither readable: header alone") << false << QString() << false << QString() << u"[人员-12]\r\n"_qs;
}

void TestLayoutText::textForForm()
{
    QFETCH(bool, formDataRead);
    QFETCH(QString, formData);
    QFETCH(bool, formData1Read);
    QFETCH(QString, formData1);
    QFETCH(QString, expected);
    // The flag, not the content, decides between a value and nullopt, so an empty QString can
    // reach the function as a present value.
    const std::optional<QString> first = formDataRead ? std::optional(formData) : std::nullopt;
    const std::optional<QString> second = formData1Read ? std::optional(formData1) : std::nullopt;

    const QString text = LayoutTextForForm(first, second, u"人员-12"_qs);
    QCOMPARE(text, expected);
    // What the form reads under its own section.
    const bool own = expected.startsWith(u"[人员-12]"_qs);
    // The default of -1 stands for "not found". A text that kept the header [xyz-5] gives -1 even
    // though it holds DBEdit1_Left=10, because the lookup goes to section 人员-12. With the form's
    // own header the answer is 10, or -1 when the header stands alone.
    QCOMPARE(IniFile::fromText(text)->readInteger(u"人员-12"_qs, u"DBEdit1_Left"_qs, -1),
             own && expected.contains(u"DBEdit1_Left"_qs) ? 10 : -1);
}

void TestLayoutText::fontParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // the font printed again; empty: no font

    // The values are colour, height, name, pitch, a fifth number, size and four style letters, in
    // that order. A well-formed text must print back unchanged.
    QTest::newRow("plain") << u"-16777208|-12|宋体|0|96|9|nnnn"_qs << u"-16777208|-12|宋体|0|96|9|nnnn"_qs;
    QTest::newRow("styles") << u"255|-21|Arial|2|120|16|ynyn"_qs << u"255|-21|Arial|2|120|16|ynyn"_qs;
    // 4294967295 is the largest unsigned 32-bit value. It must print back as it came rather than
    // turn into -1, which is why the colour is kept in 64 bits.
    QTest::newRow("unsigned colour") << u"4294967295|-12|宋体|1|96|9|nnny"_qs << u"4294967295|-12|宋体|1|96|9|nnny"_qs;
    // Absent style letters count as not set, and printing writes them out as nnnn, so the text
    // grows on the way back.
    QTest::newRow("no style characters") << u"0|-12|宋体|0|96|9|"_qs << u"0|-12|宋体|0|96|9|nnnn"_qs;
    QTest::newRow("no separator after size") << u"0|-12|宋体|0|96|9"_qs << u"0|-12|宋体|0|96|9|nnnn"_qs;
    // Empty parts do not count as values. Were the doubled bar to yield an empty second value, the
    // height would be read from nothing and the font refused.
    QTest::newRow("doubled separators skipped") << u"0||-12|宋体|0|96|9|yyyy"_qs << u"0|-12|宋体|0|96|9|yyyy"_qs;
    // The blanks around the name survive both parsing and printing, so the name must not be
    // trimmed.
    QTest::newRow("name kept as stored") << u"0|-12| 仿宋_GB2312 |0|96|9|nnnn"_qs
                                         << u"0|-12| 仿宋_GB2312 |0|96|9|nnnn"_qs;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("not a font") << u"宋体"_qs << QString();
    QTest::newRow("too few values") << u"0|-12|宋体"_qs << QString();
    // With empty parts skipped, nothing is left to read, and the outcome is the same as for an
    // empty text.
    QTest::newRow("separators only") << u"|||||||"_qs << QString();
    QTest::newRow("height not a number") << u"0|x|宋体|0|96|9|nnnn"_qs << QString();
    QTest::newRow("size not whole") << u"0|-12|宋体|0|96|9.5|nnnn"_qs << QString();
    // One more than the largest colour accepted above: the parse fails as a whole instead of
    // wrapping round to 0.
    QTest::newRow("colour beyond 32 bits") << u"4294967296|-12|宋体|0|96|9|nnnn"_qs << QString();
    // 2147483648 is one above the largest 32-bit int, so the size is refused rather than wrapped
    // to a negative number.
    QTest::newRow("size beyond int") << u"0|-12|宋体|0|96|2147483648|nnnn"_qs << QString();
}

void TestLayoutText::fontParse()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const std::optional<FontText> font = FontText::parse(text);
    // An empty expected text means that parsing must give no font. A mismatch leaves the function
    // here, so the comparison of the printed text runs only for a font that was rightly parsed.
    QCOMPARE(font.has_value(), !expected.isEmpty());
    if (font)
        QCOMPARE(font->toString(), expected);
}

void TestLayoutText::fontToString()
{
    // A FontText with nothing set prints these defaults. The layout tests below build their
    // expected font lines on the same text.
    QCOMPARE(FontText().toString(), u"0|-16|宋体|0|96|12|nnnn"_qs);
    // The letters alternate so that a swapped pair of styles is noticed: nyny must set italic and
    // strike-out and leave bold and underline clear.
    const auto font = FontText::parse(u"-16777208|-12|宋体|0|96|9|nyny"_qs);
    QVERIFY(font);
    // QCOMPARE wants the same type on both sides, hence the cast of the literal to the 64-bit type
    // of the colour.
    QCOMPARE(font->color, qint64(-16777208));
    QCOMPARE(font->height, -12);
    QCOMPARE(font->name, u"宋体"_qs);
    QCOMPARE(font->size, 9);
    QVERIFY(!font->bold && font->italic && !font->underline && font->strikeOut);
    // The pitch is written in its low 7 bits.
    FontText fixed;
    // 130 is 128 + 2, so the low 7 bits leave 2, the fourth value in the text.
    fixed.pitch = 130;
    QCOMPARE(fixed.toString(), u"0|-16|宋体|2|96|12|nnnn"_qs);
}

// One page with one element of every kind: each kind's appearance lines, then its placement;
// a field picture only under its own name, never as a picture file of the layout.
void TestLayoutText::everyElementKind()
{
    // Names and numbers are chosen to disagree on purpose. DBMemo0 has number 2, for instance, and
    // must write its appearance under DBMemo0 but its placement under DBEdit2, so the expected
    // text shows which of the two the writer used for a key.
    LayoutModel model;
    model.section = u"人员-12"_qs;
    // QRect takes left, top, width, height, whereas the text lists width and height before left
    // and top. Four different values keep a mix-up from going unnoticed.
    model.window = QRect(10, 20, 800, 600);
    // The value has an equals sign of its own and is written as it stands, giving
    // MasterDetail=编号=编号. A reader has to split at the first sign.
    model.masterDetail = u"编号=编号"_qs;
    model.secondTable = u"家庭成员"_qs;
    model.fieldList = u"姓名,性别"_qs;
    LayoutPage page;

    // A field label keeps its own name for caption, font and placement alike; its number does not
    // replace the 0 in DynaLabel0.
    LayoutElement label = element(ElementKind::FieldLabel, u"DynaLabel0"_qs, 0, QRect(8, 10, 36, 12));
    label.caption = u"姓名"_qs;
    label.alignment = 1;
    page.elements.append(label);
    LayoutElement edit = element(ElementKind::DataEdit, u"DBEdit0"_qs, 1, QRect(50, 8, 120, 21));
    // Bold turns the style letters into ynnn for this edit alone, which shows that the font is
    // written per element. An edit writes no alignment line, unlike the label and the memo.
    edit.font.bold = true;
    page.elements.append(edit);
    // Alignment, back colour and border style all differ from the defaults, so a memo line that
    // ignored the element would fail.
    LayoutElement memo = element(ElementKind::Memo, u"DBMemo0"_qs, 2, QRect(50, 40, 300, 60));
    memo.alignment = 2;
    memo.backColor = -16777211;
    memo.borderStyle = 0;
    page.elements.append(memo);
    // A combo box writes its back colour before its font and has no border line, the reverse of
    // the order used for an edit.
    page.elements.append(element(ElementKind::ComboBox, u"DBComboBox0"_qs, 3, QRect(50, 110, 120, 21)));
    // The 7 in the name and the number 4 part ways in the text: colour, caption and font go to
    // DBCheckBox7, the position to DBEdit4.
    LayoutElement check = element(ElementKind::CheckBox, u"DBCheckBox7"_qs, 4, QRect(200, 110, 60, 17));
    check.caption = u"在职"_qs;
    check.backColor = -16777201;
    page.elements.append(check);
    // For a radio group the back colour is the single appearance line; its font is not written.
    page.elements.append(element(ElementKind::RadioGroup, u"DBRadioGroup0"_qs, 5, QRect(50, 140, 200, 40)));
    // The border line uses the number (DBimage6, with a small i) and the placement uses the name
    // (DBImage0). The hint 照片 must not appear in the text, nor may this element add to
    // ImageIDCount1.
    LayoutElement photo = element(ElementKind::FieldPicture, u"DBImage0"_qs, 6, QRect(400, 8, 151, 150));
    photo.hint = u"照片"_qs;
    page.elements.append(photo);
    page.elements.append(element(ElementKind::AttachmentEdit, u"Edit0"_qs, 7, QRect(50, 190, 200, 21)));
    // The field index 12 is set to show that it leaves no trace in the text; the position goes to
    // DBEdit8, after the number 8.
    LayoutElement ole = element(ElementKind::OleContainer, u"OleContainer0"_qs, 8, QRect(300, 190, 100, 50));
    ole.fieldIndex = 12;
    page.elements.append(ole);
    // One grid writes under two prefixes: DBGridEh1 for the back colour, DBGrid1 for the font and
    // the placement. Grids enter none of the counts.
    LayoutElement grid = element(ElementKind::Grid, u"DBGrid1"_qs, 1, QRect(0, 250, 600, 120));
    grid.backColor = 15793151;
    page.elements.append(grid);
    // The number 4 is replaced by a running one that starts at 0. The hint is the formula, written
    // later in section [CalcField] as CalcField0, and its trailing blank must survive.
    LayoutElement calc = element(ElementKind::CalcField, u"CalcField4"_qs, 4, QRect(160, 0, 80, 21));
    calc.hint = u"合计:[a]+[b] "_qs;
    page.elements.append(calc);
    // User labels are renumbered from 1, not 0, so UserDefineLabel5 comes out as UserDefineLabel1.
    LayoutElement title = element(ElementKind::UserLabel, u"UserDefineLabel5"_qs, 5, QRect(300, 0, 120, 20));
    title.caption = u"人员登记表"_qs;
    page.elements.append(title);
    // Pictures are renumbered from 0. The file key starts with a capital (Picture0) and the
    // placement keys with a small letter (picture0_Left), and the exact comparison holds the
    // writer to both.
    LayoutElement picture = element(ElementKind::Picture, u"picture4"_qs, 4, QRect(600, 0, 50, 50));
    picture.hint = u"/opt/zel/pics/logo.bmp"_qs;
    page.elements.append(picture);
    LayoutElement video = element(ElementKind::Video, u"NewAnimate2"_qs, 2, QRect(600, 60, 50, 50));
    video.hint = u"/opt/zel/clock.avi"_qs;
    page.elements.append(video);
    // A shape writes its style before the placement and its colour after it. Both shapes and
    // bevels are renumbered from 1, each with its own counter.
    LayoutElement shape = element(ElementKind::Shape, u"ShapeLine3"_qs, 3, QRect(0, 240, 600, 2));
    shape.color = 255;
    page.elements.append(shape);
    // Style 1 differs from the shape's 0, so the two styles cannot be confused. A bevel has no
    // colour line.
    LayoutElement bevel = element(ElementKind::Bevel, u"BevelLine9"_qs, 9, QRect(200, 80, 500, 2));
    bevel.style = 1;
    page.elements.append(bevel);
    // The model receives a copy of the page, so elements have to be added before this point to
    // reach the text.
    model.pages.append(page);

    const QString font = u"0|-16|宋体|0|96|12|nnnn"_qs;
    // The whole text is compared, so the order of lines counts as much as their content. Page
    // counts carry the page number, and totals have the same keys without it. Calculated fields
    // have no total among those; CalcFieldCount takes that role in section [CalcField]. FieldList
    // comes after that header and so belongs to the same section, not to the form's.
    const QString expected = crlfLines({
        u"[人员-12]"_qs,
        u"Formwidth=800"_qs,
        u"FormHeight=600"_qs,
        u"FormLeft=10"_qs,
        u"Formtop=20"_qs,
        // field label
        u"DynaLabel0=姓名"_qs,
        u"DynaLabel0_Font="_qs + font,
        u"DynaLabel0_Font_Alignment=1"_qs,
        u"DynaLabel0_Left=8"_qs,
        u"DynaLabel0_Top=10"_qs,
        u"DynaLabel0_Width=36"_qs,
        u"DynaLabel0_Height=12"_qs,
        // edit
        u"DBEdit0_Font=0|-16|宋体|0|96|12|ynnn"_qs,
        u"DBEdit0_BackColor=16777215"_qs,
        u"DBEdit0_BorderStyle=1"_qs,
        u"DBEdit1_Left=50"_qs,
        u"DBEdit1_Top=8"_qs,
        u"DBEdit1_Width=120"_qs,
        u"DBEdit1_Height=21"_qs,
        // memo
        u"DBMemo0_Font="_qs + font,
        u"DBMemo0_Font_Alignment=2"_qs,
        u"DBMemo0_BackColor=-16777211"_qs,
        u"DBMemo0_BorderStyle=0"_qs,
        u"DBEdit2_Left=50"_qs,
        u"DBEdit2_Top=40"_qs,
        u"DBEdit2_Width=300"_qs,
        u"DBEdit2_Height=60"_qs,
        // combo box
        u"DBComboBox0_BackColor=16777215"_qs,
        u"DBComboBox0_Font="_qs + font,
        u"DBEdit3_Left=50"_qs,
        u"DBEdit3_Top=110"_qs,
        u"DBEdit3_Width=120"_qs,
        u"DBEdit3_Height=21"_qs,
        // check box
        u"DBCheckBox7_BackColor=-16777201"_qs,
        u"DBCheckBox7=在职"_qs,
        u"DBCheckBox7_Font="_qs + font,
        u"DBEdit4_Left=200"_qs,
        u"DBEdit4_Top=110"_qs,
        u"DBEdit4_Width=60"_qs,
        u"DBEdit4_Height=17"_qs,
        // radio group
        u"DBRadioGroup0_BackColor=16777215"_qs,
        u"DBEdit5_Left=50"_qs,
        u"DBEdit5_Top=140"_qs,
        u"DBEdit5_Width=200"_qs,
        u"DBEdit5_Height=40"_qs,
        // field picture
        u"DBimage6_BorderStyle=1"_qs,
        u"DBImage0_Left=400"_qs,
        u"DBImage0_Top=8"_qs,
        u"DBImage0_Width=151"_qs,
        u"DBImage0_Height=150"_qs,
        // attachment edit and OLE container, by their control numbers
        u"DBEdit7_Left=50"_qs,
        u"DBEdit7_Top=190"_qs,
        u"DBEdit7_Width=200"_qs,
        u"DBEdit7_Height=21"_qs,
        u"DBEdit8_Left=300"_qs,
        u"DBEdit8_Top=190"_qs,
        u"DBEdit8_Width=100"_qs,
        u"DBEdit8_Height=50"_qs,
        // grid
        u"DBGridEh1_BackColor=15793151"_qs,
        u"DBGrid1_Font="_qs + font,
        u"DBGrid1_Left=0"_qs,
        u"DBGrid1_Top=250"_qs,
        u"DBGrid1_Width=600"_qs,
        u"DBGrid1_Height=120"_qs,
        // calculated field
        u"CalcField0_Font="_qs + font,
        u"CalcField0_BackColor=16777215"_qs,
        u"CalcField0_BorderStyle=1"_qs,
        u"CalcField0_Left=160"_qs,
        u"CalcField0_Top=0"_qs,
        u"CalcField0_Width=80"_qs,
        u"CalcField0_Height=21"_qs,
        // user label
        u"UserDefineLabel1=人员登记表"_qs,
        u"UserDefineLabel1_Font="_qs + font,
        u"UserDefineLabel1_Font_Alignment=0"_qs,
        u"UserDefineLabel1_Left=300"_qs,
        u"UserDefineLabel1_Top=0"_qs,
        u"UserDefineLabel1_Width=120"_qs,
        u"UserDefineLabel1_Height=20"_qs,
        // picture and video files below the program folder
        u"Picture0=pics/logo.bmp"_qs,
        u"picture0_Left=600"_qs,
        u"picture0_Top=0"_qs,
        u"picture0_Width=50"_qs,
        u"picture0_Height=50"_qs,
        u"NewAnimate0=clock.avi"_qs,
        u"NewAnimate0_Left=600"_qs,
        u"NewAnimate0_Top=60"_qs,
        u"NewAnimate0_Width=50"_qs,
        u"NewAnimate0_Height=50"_qs,
        // shape and bevel
        u"ShapeLine1_Style=0"_qs,
        u"ShapeLine1_Left=0"_qs,
        u"ShapeLine1_Top=240"_qs,
        u"ShapeLine1_Width=600"_qs,
        u"ShapeLine1_Height=2"_qs,
        u"ShapeLine1_Color=255"_qs,
        u"BevelLine1_Style=1"_qs,
        u"BevelLine1_Left=200"_qs,
        u"BevelLine1_Top=80"_qs,
        u"BevelLine1_Width=500"_qs,
        u"BevelLine1_Height=2"_qs,
        // page counts, totals
        u"ImageIDCount1=1"_qs,
        u"PanelLine1=1"_qs,
        u"NewLabel1=1"_qs,
        u"AviCount1=1"_qs,
        u"CalcCount1=1"_qs,
        u"ShapeLine1=1"_qs,
        u"BackgroundColor1=-16777201"_qs,
        u"ImageIDCount=1"_qs,
        u"PanelLine=1"_qs,
        u"ShapeLine=1"_qs,
        u"NewLabel=1"_qs,
        u"AviCount=1"_qs,
        u"MasterDetail=编号=编号"_qs,
        u"SecondTable=家庭成员"_qs,
        u"[CalcField]"_qs,
        u"CalcFieldCount=1"_qs,
        u"CalcField0=合计:[a]+[b] "_qs,
        u"FieldList=姓名,性别"_qs,
        u"[TitlePanel]"_qs,
    });
    // The folder is passed with its final slash, so taking it off /opt/zel/pics/logo.bmp leaves
    // pics/logo.bmp with no slash in front.
    QCOMPARE(WriteLayoutText(model, u"/opt/zel/"_qs), expected);
}

// User labels, calculated fields, pictures, bevels and shapes are numbered on across the pages;
// each page has its own counts and colour; a picture or video without a file adds nothing.
void TestLayoutText::numbersRunAcrossPages()
{
    LayoutModel model;
    model.section = u"档案-3"_qs;
    model.window = QRect(0, 0, 640, 480);
    // The element is taken by value, so the helper fills in a copy and returns it, which lets the
    // pages below be written as plain lists.
    auto withText = [](LayoutElement e, const QString& caption, const QString& hint) {
        e.caption = caption;
        e.hint = hint;
        return e;
    };
    LayoutPage one;
    // Page one uses up label numbers 1 and 2 and formula number 0, so later pages must go on with
    // 3 and 1. Its background colour is left at the default, expected as -16777201.
    one.elements = {
        withText(element(ElementKind::UserLabel, u"UserDefineLabel1"_qs, 1, QRect(1, 2, 3, 4)), u"甲"_qs, {}),
        withText(element(ElementKind::UserLabel, u"UserDefineLabel2"_qs, 2, QRect(5, 6, 7, 8)), u"乙"_qs, {}),
        withText(element(ElementKind::CalcField, u"CalcField0"_qs, 0, QRect(9, 10, 11, 12)), {}, u"总额:[a]"_qs),
    };
    LayoutPage two;
    two.backgroundColor = 16777215;
    // The label named 4 must become UserDefineLabel3. The first picture has no file and is passed
    // over without using up a number, so picture1 is written as Picture0 and ImageIDCount2 is 1,
    // not 2.
    two.elements = {
        withText(element(ElementKind::UserLabel, u"UserDefineLabel4"_qs, 4, QRect(1, 1, 1, 1)), u"丙"_qs, {}),
        element(ElementKind::Picture, u"picture0"_qs, 0, QRect(2, 2, 2, 2)),
        withText(element(ElementKind::Picture, u"picture1"_qs, 1, QRect(3, 3, 3, 3)), {}, u"C:\\ZEL\\pic\\a.bmp"_qs),
        withText(element(ElementKind::CalcField, u"CalcField1"_qs, 1, QRect(4, 4, 4, 4)), {}, u"差额:[b]"_qs),
        element(ElementKind::Bevel, u"BevelLine1"_qs, 1, QRect(5, 5, 5, 5)),
    };
    LayoutPage three;
    three.backgroundColor = 8421504;
    three.elements = {
        element(ElementKind::Video, u"NewAnimate0"_qs, 0, QRect(1, 1, 1, 1)),
        element(ElementKind::Bevel, u"BevelLine2"_qs, 2, QRect(2, 2, 2, 2)),
        element(ElementKind::Shape, u"ShapeLine1"_qs, 1, QRect(3, 3, 3, 3)),
        withText(element(ElementKind::Picture, u"picture2"_qs, 2, QRect(4, 4, 4, 4)), {}, u"D:\\c:\\zel\\b.bmp"_qs),
    };
    model.pages = {one, two, three};

    // The %1 is filled by arg() with the number the label should get in the text, not with the
    // number in the model.
    const QString font = u"UserDefineLabel%1_Font=0|-16|宋体|0|96|12|nnnn"_qs;
    // The totals are sums over the three pages: pictures 0 + 1 + 1 = 2, bevels 0 + 1 + 1 = 2,
    // shapes 0 + 0 + 1 = 1, labels 2 + 1 + 0 = 3. Keys such as MasterDetail and FieldList are
    // written even when they have no value.
    const QString expected = crlfLines({
        u"[档案-3]"_qs,
        u"Formwidth=640"_qs,
        u"FormHeight=480"_qs,
        u"FormLeft=0"_qs,
        u"Formtop=0"_qs,
        u"UserDefineLabel1=甲"_qs,
        font.arg(1),
        u"UserDefineLabel1_Font_Alignment=0"_qs,
        u"UserDefineLabel1_Left=1"_qs,
        u"UserDefineLabel1_Top=2"_qs,
        u"UserDefineLabel1_Width=3"_qs,
        u"UserDefineLabel1_Height=4"_qs,
        u"UserDefineLabel2=乙"_qs,
        font.arg(2),
        u"UserDefineLabel2_Font_Alignment=0"_qs,
        u"UserDefineLabel2_Left=5"_qs,
        u"UserDefineLabel2_Top=6"_qs,
        u"UserDefineLabel2_Width=7"_qs,
        u"UserDefineLabel2_Height=8"_qs,
        u"CalcField0_Font=0|-16|宋体|0|96|12|nnnn"_qs,
        u"CalcField0_BackColor=16777215"_qs,
        u"CalcField0_BorderStyle=1"_qs,
        u"CalcField0_Left=9"_qs,
        u"CalcField0_Top=10"_qs,
        u"CalcField0_Width=11"_qs,
        u"CalcField0_Height=12"_qs,
        u"ImageIDCount1=0"_qs,
        u"PanelLine1=0"_qs,
        u"NewLabel1=2"_qs,
        u"AviCount1=0"_qs,
        u"CalcCount1=1"_qs,
        u"ShapeLine1=0"_qs,
        u"BackgroundColor1=-16777201"_qs,
        u"UserDefineLabel3=丙"_qs,
        font.arg(3),
        u"UserDefineLabel3_Font_Alignment=0"_qs,
        u"UserDefineLabel3_Left=1"_qs,
        u"UserDefineLabel3_Top=1"_qs,
        u"UserDefineLabel3_Width=1"_qs,
        u"UserDefineLabel3_Height=1"_qs,
        u"Picture0=pic\\a.bmp"_qs,
        u"picture0_Left=3"_qs,
        u"picture0_Top=3"_qs,
        u"picture0_Width=3"_qs,
        u"picture0_Height=3"_qs,
        u"CalcField1_Font=0|-16|宋体|0|96|12|nnnn"_qs,
        u"CalcField1_BackColor=16777215"_qs,
        u"CalcField1_BorderStyle=1"_qs,
        u"CalcField1_Left=4"_qs,
        u"CalcField1_Top=4"_qs,
        u"CalcField1_Width=4"_qs,
        u"CalcField1_Height=4"_qs,
        u"BevelLine1_Style=0"_qs,
        u"BevelLine1_Left=5"_qs,
        u"BevelLine1_Top=5"_qs,
        u"BevelLine1_Width=5"_qs,
        u"BevelLine1_Height=5"_qs,
        u"ImageIDCount2=1"_qs,
        u"PanelLine2=1"_qs,
        u"NewLabel2=1"_qs,
        u"AviCount2=0"_qs,
        u"CalcCount2=1"_qs,
        u"ShapeLine2=0"_qs,
        u"BackgroundColor2=16777215"_qs,
        u"BevelLine2_Style=0"_qs,
        u"BevelLine2_Left=2"_qs,
        u"BevelLine2_Top=2"_qs,
        u"BevelLine2_Width=2"_qs,
        u"BevelLine2_Height=2"_qs,
        u"ShapeLine1_Style=0"_qs,
        u"ShapeLine1_Left=3"_qs,
        u"ShapeLine1_Top=3"_qs,
        u"ShapeLine1_Width=3"_qs,
        u"ShapeLine1_Height=3"_qs,
        u"ShapeLine1_Color=0"_qs,
        u"Picture1=D:\\c:\\zel\\b.bmp"_qs,
        u"picture1_Left=4"_qs,
        u"picture1_Top=4"_qs,
        u"picture1_Width=4"_qs,
        u"picture1_Height=4"_qs,
        u"ImageIDCount3=1"_qs,
        u"PanelLine3=1"_qs,
        u"NewLabel3=0"_qs,
        u"AviCount3=0"_qs,
        u"CalcCount3=0"_qs,
        u"ShapeLine3=1"_qs,
        u"BackgroundColor3=8421504"_qs,
        u"ImageIDCount=2"_qs,
        u"PanelLine=2"_qs,
        u"ShapeLine=1"_qs,
        u"NewLabel=3"_qs,
        u"AviCount=0"_qs,
        u"MasterDetail="_qs,
        u"SecondTable="_qs,
        u"[CalcField]"_qs,
        u"CalcFieldCount=2"_qs,
        u"CalcField0=总额:[a]"_qs,
        u"CalcField1=差额:[b]"_qs,
        u"FieldList="_qs,
        u"[TitlePanel]"_qs,
    });
    // The folder is in small letters while the picture on page two is under C:\ZEL\, so the
    // expected pic\a.bmp also depends on a comparison that ignores case.
    QCOMPARE(WriteLayoutText(model, u"c:\\zel\\"_qs), expected);
}

void TestLayoutText::programFolderPrefix_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("stored");

    QTest::newRow("below the folder") << u"/opt/zel/pics/a.bmp"_qs << u"/opt/zel/"_qs << u"pics/a.bmp"_qs;
    QTest::newRow("letter case ignored") << u"C:\\ZEL\\a.bmp"_qs << u"c:\\zel\\"_qs << u"a.bmp"_qs;
    // The folder text occurs in the middle of the path. Removing it wherever it is found would
    // give /dataa.bmp, a file that does not exist in the model.
    QTest::newRow("folder inside the name")
        << u"/data/opt/zel/a.bmp"_qs << u"/opt/zel/"_qs << u"/data/opt/zel/a.bmp"_qs;
    QTest::newRow("another folder") << u"/tmp/a.bmp"_qs << u"/opt/zel/"_qs << u"/tmp/a.bmp"_qs;
    // An empty folder name takes nothing off, so the full path is stored.
    QTest::newRow("no program folder") << u"/opt/zel/a.bmp"_qs << QString() << u"/opt/zel/a.bmp"_qs;
}

// Picture and video files below the program folder are stored relative to it.
void TestLayoutText::programFolderPrefix()
{
    QFETCH(QString, file);
    QFETCH(QString, programDir);
    QFETCH(QString, stored);
    LayoutModel model;
    model.section = u"T-1"_qs;
    LayoutPage page;
    // Picture and video get the same file, so one row checks that both kinds follow the same rule.
    LayoutElement picture = element(ElementKind::Picture, u"picture0"_qs, 0, QRect(1, 1, 1, 1));
    picture.hint = file;
    LayoutElement video = element(ElementKind::Video, u"NewAnimate0"_qs, 0, QRect(1, 1, 1, 1));
    video.hint = file;
    page.elements = {picture, video};
    model.pages = {page};
    // Reading the text back through IniFile keeps this test to the two stored values; the order
    // and the other lines are pinned by the tests above.
    const auto ini = IniFile::fromText(WriteLayoutText(model, programDir));
    QCOMPARE(ini->readString(u"T-1"_qs, u"Picture0"_qs), stored);
    QCOMPARE(ini->readString(u"T-1"_qs, u"NewAnimate0"_qs), stored);
}

// A caption with a line break stays on its own line: the text after the break starts no key.
void TestLayoutText::lineBreakInCaption()
{
    LayoutModel model;
    model.section = u"T-1"_qs;
    LayoutPage page;
    LayoutElement label = element(ElementKind::UserLabel, u"UserDefineLabel1"_qs, 1, QRect(1, 1, 1, 1));
    // Holds both a CR LF and a lone LF, followed by text that looks like a key and like a section
    // header.
    label.caption = u"第一行\r\nDBEdit1_Left=999\n[CalcField]"_qs;
    page.elements = {label};
    model.pages = {page};
    const auto ini = IniFile::fromText(WriteLayoutText(model, QString()));
    // Every break character becomes one blank: two for CR LF, one for LF, hence the double blank
    // after 第一行.
    QCOMPARE(ini->readString(u"T-1"_qs, u"UserDefineLabel1"_qs), u"第一行  DBEdit1_Left=999 [CalcField]"_qs);
    QVERIFY(!ini->valueExists(u"T-1"_qs, u"DBEdit1_Left"_qs));
    // The total is written after the caption. Had [CalcField] in the caption opened a section,
    // NewLabel would fall outside T-1 and the default -1 would come back.
    QCOMPARE(ini->readInteger(u"T-1"_qs, u"NewLabel"_qs, -1), 1);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLayoutText)
#include "LayoutTextTest.moc"
