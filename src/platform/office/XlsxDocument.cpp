/*
 * Reads and edits an Excel workbook held as a zip package, parsing its parts only when needed.
 * fromPackage follows the relationships to the workbook, sheet, styles and shared string parts,
 * and loads the strings at once. A sheet is parsed at its first use by sheetXml, which fills in
 * omitted references; findCell depends on these to find cells and to insert new ones in order, and
 * the reading and writing methods go through it. Changes stay in the parsed trees until save puts
 * them back into the package. Sheets are counted from 0, rows and columns from 1.
 */
#include "platform/office/XlsxDocument.h"

#include "platform/office/OfficeError.h"
#include "platform/office/OfficeNamespaces.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace zel::office {

namespace {

// Column number (1-based) and row of a reference such as "AB12"; 0s when it reads as none.
std::pair<int, int> parseReference(const QString& ref)
{
    // Letters are read as digits of base 26 that run from 1 to 26: "AB12" gives 1 * 26 + 2 = 28
    // and row 12.
    int column = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    return {column, ref.mid(i).toInt()};
}

QString allText(const XmlNode* node)
{
    // The texts of a string item: its w:t, or the t of each rich-text run (phonetic runs left out).
    QString out;
    // Calls itself for a rich-text run, whose text sits in a t element of its own, and joins the
    // pieces in document order.
    for (int i = 0; i < node->childCount(); ++i) {
        const XmlNode* c = node->child(i);
        if (c->is(ns::S, u"t")) {
            for (int k = 0; k < c->childCount(); ++k)
                out += c->child(k)->data();
        } else if (c->is(ns::S, u"r")) {
            out += allText(c);
        }
    }
    return out;
}

// 0 when the attribute is missing or is not a number, which sheetXml takes as "follows the
// previous row".
int rowNumber(const XmlNode* row)
{
    return row->attribute(QString(), u"r").toInt();
}

int cellColumn(const XmlNode* cell)
{
    return parseReference(cell->attribute(QString(), u"r")).first;
}

} // namespace

QString XlsxDocument::cellReference(int row, int column)
{
    QString letters;
    // Taking 1 off before each division allows for there being no zero letter. Column 28 gives 27
    // % 26 = 1, "B", then 27 / 26 = 1, "A", so "AB"; column 26 gives "Z" and stops.
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

XlsxDocument XlsxDocument::load(const QString& path)
{
    return fromPackage(ZipPackage::load(path), path);
}

// Leaves the sheets unparsed, so a workbook with many large sheets costs little until one is used.
// Throws when the package has no workbook part or its root element is something else.
XlsxDocument XlsxDocument::fromPackage(const ZipPackage& package, const QString& nameForMessages)
{
    XlsxDocument d;
    d.package_ = package;
    d.name_ = QDir::toNativeSeparators(nameForMessages);
    d.workbookPart_ = rootPartOfType(package, ns::OfficeDocumentRel);
    if (d.workbookPart_.isEmpty() || !package.contains(d.workbookPart_))
        throw OfficeError(QStringLiteral("文件“%1”不是 Excel 工作簿（xlsx）。").arg(d.name_));
    XmlDocument workbook = XmlDocument::parse(package.part(d.workbookPart_), d.workbookPart_);
    if (!workbook.root()->is(ns::S, u"workbook"))
        throw OfficeError(QStringLiteral("文件“%1”不是 Excel 工作簿（xlsx）。").arg(d.name_));

    const QString relsName = relationshipsPartOf(d.workbookPart_);
    XmlDocument rels = XmlDocument::parse(package.part(relsName), relsName);
    // Relationship id to part name; the sheet list of the workbook refers to its parts by these
    // ids.
    QHash<QString, QString> targets;
    QString sharedPart;
    for (XmlNode* r : rels.root()->children(ns::PackageRels, u"Relationship")) {
        const QString target = resolvePartTarget(d.workbookPart_, r->attribute(QString(), u"Target"));
        targets.insert(r->attribute(QString(), u"Id"), target);
        const QString type = r->attribute(QString(), u"Type");
        if (type == ns::SharedStringsRel)
            sharedPart = target;
        else if (type == ns::StylesRel)
            d.stylesPart_ = target;
    }
    if (XmlNode* sheets = workbook.root()->firstChild(ns::S, u"sheets")) {
        for (XmlNode* s : sheets->children(ns::S, u"sheet")) {
            const QString part = targets.value(s->attribute(ns::R, u"id"));
            // A sheet whose part is not in the package is left out, so sheet numbers count only
            // the entries kept here, in workbook order.
            if (package.contains(part))
                d.sheets_.push_back({s->attribute(QString(), u"name"), part, nullptr});
        }
    }
    if (!sharedPart.isEmpty() && package.contains(sharedPart)) {
        XmlDocument sst = XmlDocument::parse(package.part(sharedPart), sharedPart);
        // Cells refer to these strings by position, so an item without text must keep its place as
        // an empty entry.
        for (XmlNode* si : sst.root()->children(ns::S, u"si"))
            d.sharedStrings_ << allText(si);
    }
    return d;
}

// Writes back just the parts that were parsed; the others go out as they were loaded. The parsed
// trees are kept, so editing can go on afterwards.
void XlsxDocument::save(const QString& path)
{
    for (Sheet& s : sheets_) {
        if (!s.xml)
            continue;
        // The used range as the sheet now has it.
        XmlNode* data = s.xml->root()->firstChild(ns::S, u"sheetData");
        // 0 means "none seen yet", as real rows and columns start at 1. Cells B2 and D5 give
        // "B2:D5". A cell that was emptied still counts, because its element remains.
        int minRow = 0, maxRow = 0, minCol = 0, maxCol = 0;
        for (XmlNode* row : data->children(ns::S, u"row")) {
            for (XmlNode* c : row->children(ns::S, u"c")) {
                const auto [col, r] = parseReference(c->attribute(QString(), u"r"));
                minRow = minRow ? std::min(minRow, r) : r;
                maxRow = std::max(maxRow, r);
                minCol = minCol ? std::min(minCol, col) : col;
                maxCol = std::max(maxCol, col);
            }
        }
        // The element is updated where the sheet has one and is not added otherwise.
        if (XmlNode* dim = s.xml->root()->firstChild(ns::S, u"dimension"); dim && maxRow > 0) {
            dim->setAttribute(QStringLiteral("ref"), QString(),
                              cellReference(minRow, minCol) + QLatin1Char(':') + cellReference(maxRow, maxCol));
        }
        package_.setPart(s.part, s.xml->toBytes());
    }
    if (styles_)
        package_.setPart(stylesPart_, styles_->toBytes());
    package_.save(path);
}

QStringList XlsxDocument::sheetNames() const
{
    QStringList names;
    for (const Sheet& s : sheets_)
        names << s.name;
    return names;
}

// Ignores case, as Excel does for sheet names; the first match wins, and -1 means none.
int XlsxDocument::sheetIndex(const QString& name) const
{
    for (size_t i = 0; i < sheets_.size(); ++i) {
        if (sheets_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Parses the sheet at the first call and returns the same tree afterwards, so changes made through
// the reference are what save writes. The message counts sheets from 1, hence the + 1.
XmlDocument& XlsxDocument::sheetXml(int sheet)
{
    if (sheet < 0 || sheet >= int(sheets_.size()))
        throw OfficeError(QStringLiteral("文件“%1”没有第 %2 个工作表。").arg(name_).arg(sheet + 1));
    Sheet& s = sheets_[size_t(sheet)];
    if (!s.xml) {
        s.xml = std::make_unique<XmlDocument>(XmlDocument::parse(package_.part(s.part), s.part));
        XmlNode* root = s.xml->root();
        XmlNode* data = root->firstChild(ns::S, u"sheetData");
        if (!data)
            throw OfficeError(QStringLiteral("文件“%1”的工作表“%2”已损坏。").arg(name_, s.name));
        // Rows and cells may leave out their reference when they follow the previous one; give
        // each its reference so that they can be found and new ones put in order.
        int previousRow = 0;
        // A row without a number after row 4 becomes row 5, and in it a cell without a reference
        // after C5 becomes D5. An explicit number restarts the count from there.
        for (XmlNode* row : data->children(ns::S, u"row")) {
            int r = rowNumber(row);
            if (r <= 0) {
                r = previousRow + 1;
                row->setAttribute(QStringLiteral("r"), QString(), QString::number(r));
            }
            previousRow = r;
            int previousColumn = 0;
            for (XmlNode* c : row->children(ns::S, u"c")) {
                int col = cellColumn(c);
                if (col <= 0) {
                    col = previousColumn + 1;
                    c->setAttribute(QStringLiteral("r"), QString(), cellReference(r, col));
                }
                previousColumn = col;
            }
        }
    }
    return *s.xml;
}

XmlNode* XlsxDocument::sheetData(int sheet)
{
    return sheetXml(sheet).root()->firstChild(ns::S, u"sheetData");
}

// Looks the row up first and the cell within it second. Without `create` a missing row or cell
// gives nullptr and the sheet is not changed; with it, both are made as needed and the result is
// not null.
XmlNode* XlsxDocument::findCell(int sheet, int row, int column, bool create)
{
    XmlDocument& xml = sheetXml(sheet);
    XmlNode* data = xml.root()->firstChild(ns::S, u"sheetData");
    XmlNode* rowNode = nullptr;
    // An index among all children, not just rows, because insertChild counts that way. It stays at
    // the end unless a later row is found.
    int rowAt = data->childCount();
    for (int i = 0; i < data->childCount(); ++i) {
        XmlNode* r = data->child(i);
        if (!r->is(ns::S, u"row"))
            continue;
        const int n = rowNumber(r);
        if (n == row) {
            rowNode = r;
            break;
        }
        // Relies on ascending rows: with rows 2 and 5 present, row 3 goes in at the position of
        // row 5. Cells are handled the same way below.
        if (n > row) {
            rowAt = i;
            break;
        }
    }
    if (!rowNode) {
        if (!create)
            return nullptr;
        auto r = xml.createElement(ns::S, QStringLiteral("row"), QStringLiteral("x"));
        r->setAttribute(QStringLiteral("r"), QString(), QString::number(row));
        rowNode = data->insertChild(rowAt, std::move(r));
    }
    int cellAt = rowNode->childCount();
    for (int i = 0; i < rowNode->childCount(); ++i) {
        XmlNode* c = rowNode->child(i);
        if (!c->is(ns::S, u"c"))
            continue;
        const int col = cellColumn(c);
        if (col == column)
            return c;
        if (col > column) {
            cellAt = i;
            break;
        }
    }
    if (!create)
        return nullptr;
    // The row's span hint would no longer hold.
    rowNode->removeAttribute(QString(), u"spans");
    auto c = xml.createElement(ns::S, QStringLiteral("c"), QStringLiteral("x"));
    c->setAttribute(QStringLiteral("r"), QString(), cellReference(row, column));
    // A new cell takes the format its row gives its cells.
    if (rowNode->attribute(QString(), u"customFormat") == QLatin1String("1")
        || rowNode->attribute(QString(), u"customFormat") == QLatin1String("true")) {
        // Attribute s is the number of a cell format, an index into cellXfs of the styles part.
        const QString s = rowNode->attribute(QString(), u"s");
        if (!s.isEmpty())
            c->setAttribute(QStringLiteral("s"), QString(), s);
    }
    return rowNode->insertChild(cellAt, std::move(c));
}

// Returns the stored value, not the text Excel displays: a date comes out as its serial number, a
// boolean as 1 or 0, and a formula as its last saved result.
QString XlsxDocument::cellText(int sheet, int row, int column)
{
    const XmlNode* c = findCell(sheet, row, column, false);
    if (!c)
        return {};
    const QString type = c->attribute(QString(), u"t");
    if (type == QLatin1String("inlineStr")) {
        const XmlNode* is = c->firstChild(ns::S, u"is");
        return is ? allText(is) : QString();
    }
    const XmlNode* v = c->firstChild(ns::S, u"v");
    QString value;
    if (v) {
        for (int i = 0; i < v->childCount(); ++i)
            value += v->child(i)->data();
    }
    if (type == QLatin1String("s")) {
        const int index = value.toInt();
        // An index outside the table gives an empty text instead of an error.
        return index >= 0 && index < sharedStrings_.size() ? sharedStrings_[index] : QString();
    }
    return value;
}

// Entry i holds row i + 1, so rows missing from the sheet appear as empty lists: with rows 1 and 3
// filled, the result has three entries and the middle one is empty. Empty cells at the end of a
// row and empty rows at the end of the sheet are cut off.
QList<QStringList> XlsxDocument::rows(int sheet)
{
    QList<QStringList> out;
    XmlNode* data = sheetData(sheet);
    for (XmlNode* row : data->children(ns::S, u"row")) {
        const int r = rowNumber(row);
        int last = 0;
        for (XmlNode* c : row->children(ns::S, u"c"))
            last = std::max(last, cellColumn(c));
        while (out.size() < r)
            out.append(QStringList());
        QStringList cells;
        // Goes by column number rather than by element, so gaps between cells become empty texts
        // and list positions match columns.
        for (int col = 1; col <= last; ++col)
            cells << cellText(sheet, r, col);
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        out[r - 1] = cells;
    }
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Counts a row as soon as it has a cell element, even one without text, so the result can be
// larger than the size of rows(). 0 when there is none.
int XlsxDocument::lastRow(int sheet)
{
    int last = 0;
    for (XmlNode* row : sheetData(sheet)->children(ns::S, u"row")) {
        if (!row->children(ns::S, u"c").isEmpty())
            last = std::max(last, rowNumber(row));
    }
    return last;
}

// Removes the value, including a formula, but leaves the reference and format number, so the cell
// keeps its place and look. The type must go too, or a number written next would be read as the
// old kind, such as a shared string index.
void XlsxDocument::clearCell(XmlNode* cell)
{
    // Runs from the back, so that removing a child does not shift those still to come.
    for (int i = cell->childCount() - 1; i >= 0; --i)
        cell->takeChild(i);
    cell->removeAttribute(QString(), u"t");
}

// The text is stored in the cell itself, not in the shared string table: that table is not written
// by save, and other cells may use its entries. Empty text leaves an empty cell with its format,
// created if it was missing.
void XlsxDocument::setCellText(int sheet, int row, int column, const QString& text)
{
    XmlDocument& xml = sheetXml(sheet);
    XmlNode* c = findCell(sheet, row, column, true);
    clearCell(c);
    if (text.isEmpty())
        return;
    c->setAttribute(QStringLiteral("t"), QString(), QStringLiteral("inlineStr"));
    auto is = xml.createElement(ns::S, QStringLiteral("is"), QStringLiteral("x"));
    auto t = xml.createElement(ns::S, QStringLiteral("t"), QStringLiteral("x"));
    QString clean = xmlSafeText(text);
    // Pairs first, so that a Windows line end counts as one line break.
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    clean.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t->setAttribute(QStringLiteral("xml:space"), ns::Xml, QStringLiteral("preserve"));
    t->appendChild(XmlNode::text(clean));
    is->appendChild(std::move(t));
    c->appendChild(std::move(is));
}

// The cell gets no type attribute, which in this format means a number.
void XlsxDocument::setCellNumber(int sheet, int row, int column, double number)
{
    XmlDocument& xml = sheetXml(sheet);
    XmlNode* c = findCell(sheet, row, column, true);
    clearCell(c);
    auto v = xml.createElement(ns::S, QStringLiteral("v"), QStringLiteral("x"));
    // Writes the fewest digits that read back as the same double, so 0.1 is stored as "0.1". The
    // decimal sign is a point whatever the locale.
    v->appendChild(XmlNode::text(QString::number(number, 'g', QLocale::FloatingPointShortest)));
    c->appendChild(std::move(v));
}

// Parsed at first use. From then on save writes this part too, even if it was only read.
XmlDocument& XlsxDocument::styles()
{
    if (!styles_) {
        if (stylesPart_.isEmpty() || !package_.contains(stylesPart_))
            throw OfficeError(QStringLiteral("文件“%1”没有格式部件，不能加边框。").arg(name_));
        styles_ = std::make_unique<XmlDocument>(XmlDocument::parse(package_.part(stylesPart_), stylesPart_));
    }
    return *styles_;
}

// Cells hold no borders themselves; they point to a format in cellXfs, which points to an entry in
// borders. So one border entry is added, then a bordered copy of each format in the range, and the
// cells are switched to the copies. Missing cells in the range are created; a reversed range
// changes nothing.
void XlsxDocument::setThinBorders(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (lastRow < firstRow || lastColumn < firstColumn)
        return;
    XmlDocument& st = styles();
    XmlNode* root = st.root();
    XmlNode* borders = root->firstChild(ns::S, u"borders");
    XmlNode* cellXfs = root->firstChild(ns::S, u"cellXfs");
    if (!borders || !cellXfs)
        throw OfficeError(QStringLiteral("文件“%1”的格式部件不完整，不能加边框。").arg(name_));

    auto border = st.createElement(ns::S, QStringLiteral("border"), QStringLiteral("x"));
    // The schema fixes this order of sides. The diagonal element is added without a style, so it
    // draws no line.
    for (const char* side : {"left", "right", "top", "bottom", "diagonal"}) {
        auto e = st.createElement(ns::S, QString::fromLatin1(side), QStringLiteral("x"));
        if (qstrcmp(side, "diagonal") != 0) {
            e->setAttribute(QStringLiteral("style"), QString(), QStringLiteral("thin"));
            auto color = st.createElement(ns::S, QStringLiteral("color"), QStringLiteral("x"));
            color->setAttribute(QStringLiteral("indexed"), QString(), QStringLiteral("64"));
            e->appendChild(std::move(color));
        }
        border->appendChild(std::move(e));
    }
    // Entries are numbered from 0, so the count before appending is the number of the new one:
    // with 3 borders present it gets 3, and the count becomes 4.
    const int borderId = int(borders->children(ns::S, u"border").size());
    borders->appendChild(std::move(border));
    borders->setAttribute(QStringLiteral("count"), QString(), QString::number(borderId + 1));

    // Each format used in the range gets a twin with the lines.
    QHash<QString, QString> twins;
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int col = firstColumn; col <= lastColumn; ++col) {
            XmlNode* c = findCell(sheet, r, col, true);
            // A cell without a format number uses format 0.
            const QString s = c->attribute(QString(), u"s").isEmpty() ? QStringLiteral("0")
                                                                      : c->attribute(QString(), u"s");
            // A format is copied once per call: 100 cells sharing two formats add two entries, not
            // 100.
            QString twin = twins.value(s);
            if (twin.isEmpty()) {
                const QList<XmlNode*> xfs = cellXfs->children(ns::S, u"xf");
                const int index = s.toInt();
                // A number outside the list has nothing to copy, so the cell gets a bare format
                // with just the border.
                std::unique_ptr<XmlNode> xf = index >= 0 && index < xfs.size()
                    ? xfs[index]->clone()
                    : st.createElement(ns::S, QStringLiteral("xf"), QStringLiteral("x"));
                xf->setAttribute(QStringLiteral("borderId"), QString(), QString::number(borderId));
                xf->setAttribute(QStringLiteral("applyBorder"), QString(), QStringLiteral("1"));
                // xfs was taken before the append, so its size is the index of the copy: with 12
                // formats the copy is 12 and the count becomes 13. The source format is not
                // touched, because cells outside the range may use it.
                twin = QString::number(xfs.size());
                cellXfs->appendChild(std::move(xf));
                cellXfs->setAttribute(QStringLiteral("count"), QString(), QString::number(xfs.size() + 1));
                twins.insert(s, twin);
            }
            c->setAttribute(QStringLiteral("s"), QString(), twin);
        }
    }
}

// Follows the cell's format to its border entry and asks for a line on all four sides; the
// diagonal is ignored. A missing cell or an index out of range gives false, while a workbook
// without a styles part throws from styles().
bool XlsxDocument::hasAllBorders(int sheet, int row, int column)
{
    const XmlNode* c = findCell(sheet, row, column, false);
    if (!c)
        return false;
    XmlNode* root = styles().root();
    const QList<XmlNode*> xfs = root->firstChild(ns::S, u"cellXfs")->children(ns::S, u"xf");
    const int s = c->attribute(QString(), u"s").toInt();
    if (s < 0 || s >= xfs.size())
        return false;
    const QList<XmlNode*> borders = root->firstChild(ns::S, u"borders")->children(ns::S, u"border");
    const int b = xfs[s]->attribute(QString(), u"borderId").toInt();
    if (b < 0 || b >= borders.size())
        return false;
    for (const char16_t* side : {u"left", u"right", u"top", u"bottom"}) {
        const XmlNode* e = borders[b]->firstChild(ns::S, QStringView(side));
        // A side can be present without a style or with "none", and both mean that no line is
        // drawn.
        if (!e || e->attribute(QString(), u"style").isEmpty()
            || e->attribute(QString(), u"style") == QLatin1String("none"))
            return false;
    }
    return true;
}

} // namespace zel::office
