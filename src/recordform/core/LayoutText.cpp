/*
 * Produces layout text in two ways: by putting a current header on stored text, or by writing a
 * layout model out from scratch. The writer walks the pages once, and for each element settles a
 * key name, then writes its look, then its bounds. Every line goes through one text buffer, which
 * cleans the values. Counts that run over the whole form number the elements as they pass, so what
 * depends on final figures, the totals and the calculated field list, is written after the last
 * page.
 */
#include "recordform/core/LayoutText.h"

#include "platform/text/IniFile.h"

namespace zel::form {

namespace {

constexpr QLatin1StringView crlf("\r\n");

// The last line gets its line end too, so a lone header comes out as "[name]" plus CR LF, and an
// empty list gives an empty text.
QString joinedLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + crlf;
    return text;
}

// The lines of the text being written, one "key=value" at a time.
class LayoutLines {
public:
    void section(const QString& name) { text_ += u'[' + name + u']' + crlf; }

    // A value ends at its line end: a line break in it (a caption typed on two lines) would start
    // a key of its own, so it is written as a blank.
    void add(const QString& key, const QString& value)
    {
        QString clean = value;
        // Characters are replaced one for one, so a CR LF pair turns into two blanks. Only values
        // are cleaned; keys and section names are written as given.
        for (QChar& c : clean) {
            if (c == u'\r' || c == u'\n' || c == QChar(0))
                c = u' ';
        }
        text_ += key + u'=' + clean + crlf;
    }
    // Plain decimal with its sign, so a system colour such as -16777201 is written just like that.
    void add(const QString& key, qint64 value) { add(key, QString::number(value)); }

    void bounds(const QString& prefix, const QRect& r)
    {
        // Width and height are stored rather than the far edges, because QRect::right() and
        // bottom() lie one pixel short of left plus width and top plus height.
        add(prefix + QStringLiteral("_Left"), r.left());
        add(prefix + QStringLiteral("_Top"), r.top());
        add(prefix + QStringLiteral("_Width"), r.width());
        add(prefix + QStringLiteral("_Height"), r.height());
    }

    QString text() const { return text_; }

private:
    QString text_;
};

// A file name below the program folder is kept relative to it.
QString withoutProgramDir(const QString& file, const QString& programDir)
{
    // The match ignores case and cuts exactly the folder's length: with "C:\App\" the file
    // "c:\app\img\a.png" becomes "img\a.png". Files elsewhere keep their full path, and an empty
    // folder changes nothing.
    if (!programDir.isEmpty() && file.startsWith(programDir, Qt::CaseInsensitive))
        return file.sliced(programDir.size());
    return file;
}

// Elements counted on a page and over the form; the form's counts number the elements, which
// run on across the pages.
struct Counts {
    int userLabels = 0; // m
    int calcFields = 0; // c
    int bevels = 0;     // b
    int shapes = 0;     // s
    int pictures = 0;   // j
    int videos = 0;     // v
};

// One writer serves one model: the text, the running counts and the collected calculated fields
// are never reset, so a second write would go on from the first.
class LayoutWriter {
public:
    explicit LayoutWriter(const QString& programDir) : programDir_(programDir) {}

    QString write(const LayoutModel& model)
    {
        out_.section(model.section);
        out_.add(QStringLiteral("Formwidth"), model.window.width());
        out_.add(QStringLiteral("FormHeight"), model.window.height());
        out_.add(QStringLiteral("FormLeft"), model.window.left());
        out_.add(QStringLiteral("Formtop"), model.window.top());
        // Page suffixes count from 1, so the first page writes "ImageIDCount1", while the form's
        // total further down has no suffix.
        for (qsizetype p = 0; p < model.pages.size(); ++p)
            writePage(model.pages[p], QString::number(p + 1));
        // The totals can only be written here, because the running counts are complete only after
        // the last page.
        out_.add(QStringLiteral("ImageIDCount"), n_.pictures);
        out_.add(QStringLiteral("PanelLine"), n_.bevels);
        out_.add(QStringLiteral("ShapeLine"), n_.shapes);
        out_.add(QStringLiteral("NewLabel"), n_.userLabels);
        out_.add(QStringLiteral("AviCount"), n_.videos);
        out_.add(QStringLiteral("MasterDetail"), model.masterDetail);
        out_.add(QStringLiteral("SecondTable"), model.secondTable);
        out_.section(QStringLiteral("CalcField"));
        out_.add(QStringLiteral("CalcFieldCount"), n_.calcFields);
        // The pairs were gathered while the pages were written, one for each step of the count
        // above, so count and entries agree.
        for (const auto& [key, value] : calcFields_)
            out_.add(key, value);
        out_.add(QStringLiteral("FieldList"), model.fieldList);
        out_.section(QStringLiteral("TitlePanel"));
        return out_.text();
    }

private:
    void writePage(const LayoutPage& page, const QString& p)
    {
        // These start at zero on each page, while n_ runs on to keep element numbers unique across
        // the form.
        Counts counts;
        for (const LayoutElement& e : page.elements) {
            // The key must be taken before placement, which advances the counts the name is made
            // from. Both calls then use the same name.
            const QString key = keyName(e);
            appearance(e, key);
            placement(e, key, counts);
        }
        out_.add(QStringLiteral("ImageIDCount") + p, counts.pictures);
        out_.add(QStringLiteral("PanelLine") + p, counts.bevels);
        out_.add(QStringLiteral("NewLabel") + p, counts.userLabels);
        out_.add(QStringLiteral("AviCount") + p, counts.videos);
        out_.add(QStringLiteral("CalcCount") + p, counts.calcFields);
        out_.add(QStringLiteral("ShapeLine") + p, counts.shapes);
        out_.add(QStringLiteral("BackgroundColor") + p, page.backgroundColor);
    }

    // The name the element's keys start with. User labels and calculated fields are numbered
    // afresh in page order.
    QString keyName(const LayoutElement& e)
    {
        // User labels count from 1 and calculated fields from 0: after two of each, the next are
        // "UserDefineLabel3" and "CalcField2". The names these elements carry in the model are
        // ignored.
        switch (e.kind) {
        case ElementKind::UserLabel:
            return QStringLiteral("UserDefineLabel") + QString::number(n_.userLabels + 1);
        case ElementKind::CalcField:
            return QStringLiteral("CalcField") + QString::number(n_.calcFields);
        default:
            return e.name;
        }
    }

    // Kinds that reach the default, such as attachment edits, shapes and videos, write nothing
    // here; placement still writes their bounds.
    void appearance(const LayoutElement& e, const QString& key)
    {
        const QString font = e.font.toString();
        switch (e.kind) {
        case ElementKind::FieldLabel:
        case ElementKind::UserLabel:
            out_.add(key, e.caption);
            out_.add(key + QStringLiteral("_Font"), font);
            out_.add(key + QStringLiteral("_Font_Alignment"), e.alignment);
            break;
        case ElementKind::CalcField:
        case ElementKind::DataEdit:
            out_.add(key + QStringLiteral("_Font"), font);
            out_.add(key + QStringLiteral("_BackColor"), e.backColor);
            out_.add(key + QStringLiteral("_BorderStyle"), e.borderStyle);
            break;
        case ElementKind::Memo:
            out_.add(key + QStringLiteral("_Font"), font);
            out_.add(key + QStringLiteral("_Font_Alignment"), e.alignment);
            out_.add(key + QStringLiteral("_BackColor"), e.backColor);
            out_.add(key + QStringLiteral("_BorderStyle"), e.borderStyle);
            break;
        case ElementKind::Grid:
            // The colour stands under a "DBGridEh" key with the number's sign dropped, the font
            // under the element's own name.
            out_.add(QStringLiteral("DBGridEh") + QString::number(qAbs(e.number)) + QStringLiteral("_BackColor"),
                     e.backColor);
            out_.add(key + QStringLiteral("_Font"), font);
            break;
        case ElementKind::ComboBox:
            out_.add(key + QStringLiteral("_BackColor"), e.backColor);
            out_.add(key + QStringLiteral("_Font"), font);
            break;
        case ElementKind::CheckBox:
            out_.add(key + QStringLiteral("_BackColor"), e.backColor);
            // As with labels, the caption is the value of the bare key, without a suffix.
            out_.add(key, e.caption);
            out_.add(key + QStringLiteral("_Font"), font);
            break;
        case ElementKind::RadioGroup:
            out_.add(key + QStringLiteral("_BackColor"), e.backColor);
            break;
        case ElementKind::FieldPicture:
            // This key is spelled with a small "i" and built from the number, whereas the bounds
            // use the element's own name.
            out_.add(QStringLiteral("DBimage") + QString::number(qAbs(e.number)) + QStringLiteral("_BorderStyle"),
                     e.borderStyle);
            break;
        default:
            break;
        }
    }

    void placement(const LayoutElement& e, const QString& key, Counts& counts)
    {
        switch (e.kind) {
        case ElementKind::FieldPicture:
            // Under its own name only: its file is the field's value, not a file of the layout.
            out_.bounds(key, e.bounds);
            break;
        case ElementKind::Picture:
            // A picture without a file is left out and takes no number, so the numbers have no
            // gaps and the counts match what was written. Numbering starts at 0: "Picture0" holds
            // the file and "picture0_Left" begins the bounds.
            if (!e.hint.isEmpty()) {
                const QString j = QString::number(n_.pictures++);
                out_.add(QStringLiteral("Picture") + j, withoutProgramDir(e.hint, programDir_));
                out_.bounds(QStringLiteral("picture") + j, e.bounds);
                ++counts.pictures;
            }
            break;
        case ElementKind::Video:
            // Same rule as for pictures, but the file name and the bounds share one spelling,
            // "NewAnimate0" for the first.
            if (!e.hint.isEmpty()) {
                const QString v = QStringLiteral("NewAnimate") + QString::number(n_.videos++);
                out_.add(v, withoutProgramDir(e.hint, programDir_));
                out_.bounds(v, e.bounds);
                ++counts.videos;
            }
            break;
        case ElementKind::Shape: {
            // Counted up before use, so the first shape is 1. Its keys all carry a suffix such as
            // "_Style", which keeps them apart from the page count "ShapeLine1".
            const QString s = QStringLiteral("ShapeLine") + QString::number(++n_.shapes);
            out_.add(s + QStringLiteral("_Style"), e.style);
            out_.bounds(s, e.bounds);
            out_.add(s + QStringLiteral("_Color"), e.color);
            ++counts.shapes;
            break;
        }
        case ElementKind::Bevel: {
            const QString b = QStringLiteral("BevelLine") + QString::number(++n_.bevels);
            out_.add(b + QStringLiteral("_Style"), e.style);
            out_.bounds(b, e.bounds);
            ++counts.bevels;
            break;
        }
        case ElementKind::Grid:
            out_.bounds(QStringLiteral("DBGrid") + QString::number(e.number), e.bounds);
            break;
        case ElementKind::UserLabel:
            out_.bounds(key, e.bounds);
            // Advanced only now, after the label's keys are written; keyName reads it for the next
            // user label.
            ++n_.userLabels;
            ++counts.userLabels;
            break;
        case ElementKind::CalcField:
            out_.bounds(key, e.bounds);
            // Title and expression belong in the "[CalcField]" section, so they wait here until
            // the pages are done.
            calcFields_.append({key, e.hint});
            ++n_.calcFields;
            ++counts.calcFields;
            break;
        case ElementKind::FieldLabel:
            out_.bounds(key, e.bounds);
            break;
        default:
            // The kinds left are exactly those of IsDataControl, and all are placed under "DBEdit"
            // with their control number: a memo "DBMemo3" numbered 5 has its font in
            // "DBMemo3_Font" but its left edge in "DBEdit5_Left". A new kind lands here too unless
            // it gets a case of its own.
            out_.bounds(QStringLiteral("DBEdit") + QString::number(qAbs(e.number)), e.bounds);
            break;
        }
    }

    QString programDir_;
    LayoutLines out_;
    Counts n_;
    QList<std::pair<QString, QString>> calcFields_; // "CalcField<c>" and its "<title>:<expression>"
};

} // namespace

QString LayoutTextForForm(const std::optional<QString>& formData, const std::optional<QString>& formData1,
                          const QString& section)
{
    const QString header = u'[' + section + u']';
    // An empty text still counts as read, so formData1 is not consulted for it. The first line is
    // replaced whatever it holds, so the stored text must open with its section header.
    if (formData) {
        QStringList lines = text::IniTextLines(*formData);
        if (lines.isEmpty())
            lines.append(header);
        else
            lines.first() = header;
        return joinedLines(lines);
    }
    if (formData1)
        return joinedLines(text::IniTextLines(*formData1));
    return joinedLines({header});
}

QString WriteLayoutText(const LayoutModel& model, const QString& programDir)
{
    return LayoutWriter(programDir).write(model);
}

} // namespace zel::form
