/*
 * Derives the save dialog's filter, the chosen format and the file name from one table of formats,
 * and writes a grid as text, HTML or RTF. A caller settles the format with GridExportFormatOf(),
 * fits the name to it with GridExportFileName() and passes both to WriteGridExport(). That builds
 * the whole content in memory before it opens the file. Xlsx and Csv are offered in the table but
 * refused by the writer.
 */
#include "platform/ui/GridExportFormats.h"

#include "platform/text/GbkCodec.h"

#include <QFileInfo>
#include <QSaveFile>

const QList<GridExportChoice>& GridExportChoices()
{
    // Built once and never changed, so the references and pointers into it that the helpers below
    // return stay valid.
    static const QList<GridExportChoice> choices = {
        {GridExportFormat::Xlsx, QStringLiteral("Excel文档(*.xlsx)"), QStringLiteral(".xlsx")},
        {GridExportFormat::Csv, QStringLiteral("CSV格式(*.csv)"), QStringLiteral(".csv")},
        {GridExportFormat::Text, QStringLiteral("纯文本(*.txt)"), QStringLiteral(".txt")},
        {GridExportFormat::Html, QStringLiteral("Web页(*.htm)"), QStringLiteral(".htm")},
        {GridExportFormat::Rtf, QStringLiteral("RTF格式(*.rtf)"), QStringLiteral(".rtf")},
    };
    return choices;
}

QString GridExportFilter()
{
    QStringList entries;
    for (const GridExportChoice& c : GridExportChoices())
        entries << c.filter;
    return entries.join(QStringLiteral(";;"));
}

namespace {

const GridExportChoice& choiceOf(GridExportFormat format)
{
    for (const GridExportChoice& c : GridExportChoices())
        if (c.format == format)
            return c;
    return GridExportChoices().first();
}

// The known format of a file's extension (".html" and ".xls" count as their formats).
const GridExportChoice* choiceOfName(const QString& fileName)
{
    // Only the part after the last dot counts, in lower case: "a.b.HTML" gives "html" and is
    // looked up as ".htm".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty())
        return nullptr;
    const QString dotted = QLatin1Char('.')
        + (suffix == QStringLiteral("html")      ? QStringLiteral("htm")
               : suffix == QStringLiteral("xls") ? QStringLiteral("xlsx")
                                                 : suffix);
    for (const GridExportChoice& c : GridExportChoices())
        if (c.suffix == dotted)
            return &c;
    return nullptr;
}

QString htmlEscaped(QString text)
{
    // Escaping comes first; done after the replacement it would turn the <br> tags into visible
    // text.
    text = text.toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>")).remove(QLatin1Char('\r'));
    return text;
}

// RTF text: ASCII as it is with \ { } escaped, line breaks as \line, every other character as
// \uN? (N the signed 16-bit code unit).
QByteArray rtfText(const QString& text)
{
    QByteArray out;
    for (QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\r') {
            continue;
        } else if (u == '\t') {
            // The blank ends the control word and is not printed; without it a following letter
            // would be read as part of the word.
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            // Control characters below 0x20 other than line break and tab match no branch and are
            // dropped.
            out += char(u);
        } else if (u >= 0x80) {
            out += "\\u" + QByteArray::number(short(u)) + '?';
        }
    }
    return out;
}

QString plainValue(QString text)
{
    // The pair goes first so that a CR LF becomes one blank rather than two. A tab or break left
    // in a value would shift the columns or split the line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& ch : text)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))
            ch = QLatin1Char(' ');
    return text;
}

} // namespace

GridExportFormat GridExportFormatOf(const QString& selectedFilter, const QString& fileName)
{
    // The filter entry wins over the name: "a.csv" with the Web page entry is exported as HTML.
    for (const GridExportChoice& c : GridExportChoices())
        if (c.filter == selectedFilter)
            return c.format;
    if (const GridExportChoice* c = choiceOfName(fileName))
        return c->format;
    return GridExportFormat::Xlsx;
}

QString GridExportFileName(const QString& fileName, GridExportFormat format)
{
    const GridExportChoice& wanted = choiceOf(format);
    const GridExportChoice* named = choiceOfName(fileName);
    // ".xls" counts as Xlsx when looked up but is not kept: "a.xls" becomes "a.xlsx", while
    // "a.html" stays as it is for Html.
    if (named && named->format == format && !fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return fileName;
    if (named) {
        const QFileInfo info(fileName);
        // Cuts the extension with its dot: "a.csv" becomes "a.htm" for Html. A name like "v1.2"
        // has no known extension and gets ".txt" appended for Text.
        return fileName.left(fileName.size() - info.suffix().size() - 1) + wanted.suffix;
    }
    return fileName + wanted.suffix;
}

bool WriteGridExport(const GridExportTable& table, GridExportFormat format, const QString& fileName, QString* error)
{
    QByteArray bytes;
    // The titles fix the number of columns; cells beyond them are never asked for.
    const int columns = int(table.titles.size());
    auto cell = [&](int r, int c) { return table.cell ? table.cell(r, c) : QString(); };
    switch (format) {
    case GridExportFormat::Text: {
        QStringList lines;
        QStringList values;
        for (const QString& t : table.titles)
            values << plainValue(t);
        lines << values.join(QLatin1Char('\t'));
        for (int r = 0; r < table.rowCount; ++r) {
            values.clear();
            for (int c = 0; c < columns; ++c)
                values << plainValue(cell(r, c));
            lines << values.join(QLatin1Char('\t'));
        }
        bytes = zel::text::Gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        break;
    }
    case GridExportFormat::Html: {
        QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                                      "<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>")
                           .arg(htmlEscaped(QFileInfo(fileName).completeBaseName()));
        for (const QString& t : table.titles)
            html += QStringLiteral("<th>") + htmlEscaped(t) + QStringLiteral("</th>");
        html += QStringLiteral("</tr>\n");
        for (int r = 0; r < table.rowCount; ++r) {
            html += QStringLiteral("<tr>");
            for (int c = 0; c < columns; ++c)
                html += QStringLiteral("<td>") + htmlEscaped(cell(r, c)) + QStringLiteral("</td>");
            html += QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n</body></html>\n");
        bytes = html.toUtf8();
        break;
    }
    case GridExportFormat::Rtf: {
        bytes = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\uc1\\f0\\fs20\r\n";
        // \cellx gives each cell's right edge, measured from the row's start and not from the cell
        // before: 1800, 3600, 5400 twips for three columns, each 1.25 inches wide. The definition
        // is repeated before every row.
        QByteArray rowDef = "\\trowd\\trgaph60";
        for (int c = 0; c < columns; ++c)
            rowDef += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx"
                + QByteArray::number((c + 1) * 1800);
        auto row = [&](const QStringList& values, bool bold) {
            bytes += rowDef + "\r\n";
            for (const QString& v : values)
                bytes += "\\pard\\intbl" + QByteArray(bold ? "\\b " : " ") + rtfText(v) + (bold ? "\\b0" : "")
                    + "\\cell\r\n";
            bytes += "\\row\r\n";
        };
        row(table.titles, true);
        QStringList values;
        for (int r = 0; r < table.rowCount; ++r) {
            values.clear();
            for (int c = 0; c < columns; ++c)
                values << cell(r, c);
            row(values, false);
        }
        bytes += "\\pard\\par}\r\n";
        break;
    }
    // Refused before the file is opened, so an existing file stays untouched.
    case GridExportFormat::Xlsx:
    case GridExportFormat::Csv:
        if (error)
            *error = QStringLiteral("该格式由数据集导出写出。");
        return false;
    }
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and puts it in place at commit(). A failed or short
    // write skips the commit, and the old file survives.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("文件\"%1\"无法写入：%2")
                         .arg(QFileInfo(fileName).absoluteFilePath(), file.errorString());
        return false;
    }
    return true;
}
