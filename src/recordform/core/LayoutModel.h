#pragma once
// The layout of a record form as a tree: the form, its pages, and on each page its elements in
// the order they stand on the page's surface. The planner fills it from the stored layout text and
// the form's fields; the writer turns it back into layout text; the form takes it from its live
// controls when it saves its layout.

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace zel::form {

// A font as the layout text keeps it: "<Color>|<Height>|<Name>|<Pitch>|<PixelsPerInch>|<Size>|"
// followed by "y" or "n" for bold, italic, underline and strike-out. The stored name is kept as it
// is ("宋体"), whatever font the desktop draws in its place.
struct FontText {
    qint64 color = 0; // Delphi colour: $00BBGGRR, system colours negative
    int height = -16; // Delphi Font.Height: negative = character height in pixels
    QString name = QStringLiteral("宋体");
    int pitch = 0; // 0 default, 1 variable, 2 fixed
    int pixelsPerInch = 96;
    int size = 12; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    // Nothing for an empty text or one that is not a font text.
    static std::optional<FontText> parse(const QString& text);
    QString toString() const;
    bool operator==(const FontText&) const = default;
};

// What an element of a page is.
enum class ElementKind {
    FieldLabel,     // "DynaLabel<i>", Tag 0
    UserLabel,      // "UserDefineLabel<m>", Tag 1
    DataEdit,       // "DBEdit<k>"
    CalcField,      // "CalcField<c>", Tag 100
    Memo,           // "DBMemo<k>"
    ComboBox,       // "DBComboBox<k>"
    CheckBox,       // "DBCheckBox<i>"
    RadioGroup,     // "DBRadioGroup<k>"
    FieldPicture,   // "DBImage<k>": the picture of a field
    AttachmentEdit, // "Edit<k>"
    OleContainer,   // "OleContainer<k>": a field's binary object
    Grid,           // "DBGrid<n>": an embedded detail grid
    Picture,        // "picture<j>": a picture from a file
    Video,          // "NewAnimate<v>"
    Shape,          // "ShapeLine<s>"
    Bevel,          // "BevelLine<b>"
};

// True for the kinds bound to a field of the record (their placement keys are "DBEdit<n>_*").
bool IsDataControl(ElementKind kind);

// One element of a page. The first group is what the layout text stores; the second is what the
// planner decided for building the control and is not written back.
struct LayoutElement {
    ElementKind kind = ElementKind::DataEdit;
    QString name;   // component name
    int number = 0; // control number n of a data control (its placement keys), label number,
                    // element number of the other kinds
    QRect bounds;
    QString caption; // labels and check boxes
    QString hint;    // pictures and videos: the file name; calculated fields: "<title>:<expr>"
    FontText font;
    int alignment = 0;           // labels and memos: 0 left, 1 right, 2 centre
    qint64 backColor = 0xFFFFFF; // edits, memos, combo boxes, check boxes, radio groups, calc fields
    int borderStyle = 1;         // edits, memos, calc fields, pictures: 1 single, 0 none
    int style = 0;               // bevel: 1 raised, 0 lowered; shape: its style
    qint64 color = 0;            // shape: brush colour

    // Build-time decisions.
    QString field;             // the bound field (data controls, pictures, attachments, OLE)
    int fieldIndex = -1;       // its index in the record query
    QString toolTip;           // the control's hint shown to the user
    QStringList items;         // combo box and radio group entries
    int columns = 1;           // radio group columns
    bool dropDownList = false; // combo box: only listed values
    bool moreChoices = false;  // combo box offers "更多选择..."
    bool readOnly = false;
    bool bound = true;         // false: a field the user may not read, shown empty
    int maxLength = 0;         // data edit of a text field: its size
    bool dateField = false;    // data edit of a date field
    bool docFile = false;      // the field holds a file, folder, web or mail address
    bool chooseWindow = false; // data edit with a pick button beside it
    bool titleLabel = false;   // the label drawn as the form's title
    bool explicitFont = false; // the layout gave "<name>_Font"
};

struct LayoutPage {
    QString caption;
    QList<LayoutElement> elements;      // in the surface's child order
    qint64 backgroundColor = -16777201; // clBtnFace
};

struct LayoutModel {
    QString section;         // "<table>-<application id>"
    QRect window;            // Formleft/Formtop/Formwidth/FormHeight
    QList<LayoutPage> pages; // at least one
    QString masterDetail;    // the registry row's EqualField
    QString secondTable;     // the registry row's SecondTable
    QString fieldList;       // the registry row's FirstFieldlist
};

} // namespace zel::form
