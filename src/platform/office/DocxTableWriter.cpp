/*
 * Builds a one-table Word document as XML bytes in memory and packs it into a zip package on
 * request. The constructor opens the document, body and table elements and writes the borders and
 * column grid; addRow then appends finished rows through the same stream writer, which fills
 * body_. Those three elements stay open in body_, so save puts the closing tags and page setup on
 * a copy and stores that beside two fixed parts.
 */
#include "platform/office/DocxTableWriter.h"

#include "platform/office/OfficeError.h"
#include "platform/office/OfficeNamespaces.h"
#include "platform/office/XmlTree.h"
#include "platform/office/ZipPackage.h"

#include <algorithm>

namespace zel::office {

namespace {

// A4 with 2.5 cm margins on the left and right: the text width in twentieths of a point.
constexpr int PageWidth = 11906;
constexpr int PageHeight = 16838;
constexpr int Margin = 1418;
// 11906 - 2 * 1418 leaves 9070 for the table. save writes the same constants into the page setup,
// so the table fills the space between the margins.
constexpr int TextWidth = PageWidth - 2 * Margin;

const char* const ContentTypesXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// The target must match the part name used in save, or a reader following this relationship does
// not find the document.
const char* const RootRelsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

} // namespace

// At least one column is kept, because the widths are found by dividing by columns_. The writer
// holds the address of body_, which works because body_ is declared before xml_: it is built first
// and destroyed last.
DocxTableWriter::DocxTableWriter(int columns)
    : columns_(std::max(1, columns)), xml_(std::make_unique<QXmlStreamWriter>(&body_))
{
    QXmlStreamWriter& w = *xml_;
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("w:document"));
    w.writeAttribute(QStringLiteral("xmlns:w"), ns::W);
    w.writeStartElement(QStringLiteral("w:body"));
    w.writeStartElement(QStringLiteral("w:tbl"));
    w.writeStartElement(QStringLiteral("w:tblPr"));
    w.writeEmptyElement(QStringLiteral("w:tblW"));
    w.writeAttribute(QStringLiteral("w:w"), QString::number(TextWidth));
    w.writeAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
    w.writeStartElement(QStringLiteral("w:tblBorders"));
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        w.writeEmptyElement(QStringLiteral("w:") + QLatin1String(side));
        w.writeAttribute(QStringLiteral("w:val"), QStringLiteral("single"));
        w.writeAttribute(QStringLiteral("w:sz"), QStringLiteral("4"));
        w.writeAttribute(QStringLiteral("w:space"), QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("w:color"), QStringLiteral("000000"));
    }
    w.writeEndElement(); // tblBorders
    w.writeEndElement(); // tblPr
    w.writeStartElement(QStringLiteral("w:tblGrid"));
    for (int c = 0; c < columns_; ++c) {
        w.writeEmptyElement(QStringLiteral("w:gridCol"));
        // Whole-number division: 4 columns get 9070 / 4 = 2267 each, 2 units short of the full
        // width in total. addRow uses the same formula, so cells and grid agree.
        w.writeAttribute(QStringLiteral("w:w"), QString::number(TextWidth / columns_));
    }
    w.writeEndElement(); // tblGrid
}

DocxTableWriter::~DocxTableWriter() = default;

// Writes one paragraph, holding a single run when there is text. Empty text still gives a
// paragraph, because a table cell must contain one.
void DocxTableWriter::writeCellText(const QString& text)
{
    QXmlStreamWriter& w = *xml_;
    w.writeStartElement(QStringLiteral("w:p"));
    if (!text.isEmpty()) {
        w.writeStartElement(QStringLiteral("w:r"));
        QString clean = xmlSafeText(text);
        // The pair is replaced first; otherwise one Windows line end would become two breaks.
        clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        clean.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList lines = clean.split(QLatin1Char('\n'));
        // A break goes before every line but the first, and an empty line adds no text element:
        // "a", "", "b" gives text, break, break, text.
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                w.writeEmptyElement(QStringLiteral("w:br"));
            if (lines[i].isEmpty())
                continue;
            w.writeStartElement(QStringLiteral("w:t"));
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.writeCharacters(lines[i]);
            w.writeEndElement();
        }
        w.writeEndElement(); // r
    }
    w.writeEndElement(); // p
}

void DocxTableWriter::addRow(const QStringList& cells)
{
    QXmlStreamWriter& w = *xml_;
    w.writeStartElement(QStringLiteral("w:tr"));
    // rows_ is raised at the end of this method, so it is still 0 here for the title row.
    if (rows_ == 0) {
        w.writeStartElement(QStringLiteral("w:trPr"));
        w.writeEmptyElement(QStringLiteral("w:tblHeader"));
        w.writeEndElement();
    }
    for (int c = 0; c < columns_; ++c) {
        w.writeStartElement(QStringLiteral("w:tc"));
        w.writeStartElement(QStringLiteral("w:tcPr"));
        w.writeEmptyElement(QStringLiteral("w:tcW"));
        w.writeAttribute(QStringLiteral("w:w"), QString::number(TextWidth / columns_));
        w.writeAttribute(QStringLiteral("w:type"), QStringLiteral("dxa"));
        w.writeEndElement(); // tcPr
        writeCellText(c < cells.size() ? cells[c] : QString());
        w.writeEndElement(); // tc
    }
    w.writeEndElement(); // tr
    ++rows_;
}

void DocxTableWriter::save(const QString& path)
{
    // The constructor and addRow both finish with an end tag, so no half-written tag is copied.
    QByteArray body = body_;
    {
        // The document is finished on a copy, so that rows can still be added after a save.
        QXmlStreamWriter w(&body);
        if (rows_ == 0) {
            // A table needs a row.
            w.writeStartElement(QStringLiteral("w:tr"));
            w.writeStartElement(QStringLiteral("w:tc"));
            w.writeEmptyElement(QStringLiteral("w:p"));
            w.writeEndElement();
            w.writeEndElement();
        }
    }
    // The closing tags are written by hand because only the writer on body_ knows which elements
    // are open. The section settings must come last in the body.
    body += "</w:tbl><w:p/><w:sectPr><w:pgSz w:w=\"" + QByteArray::number(PageWidth) + "\" w:h=\""
        + QByteArray::number(PageHeight) + "\"/><w:pgMar w:top=\"1440\" w:right=\"" + QByteArray::number(Margin)
        + "\" w:bottom=\"1440\" w:left=\"" + QByteArray::number(Margin)
        + "\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    ZipPackage package;
    package.setPart(QStringLiteral("[Content_Types].xml"), QByteArray(ContentTypesXml));
    package.setPart(QStringLiteral("_rels/.rels"), QByteArray(RootRelsXml));
    package.setPart(QStringLiteral("word/document.xml"), body);
    package.save(path);
}

} // namespace zel::office
