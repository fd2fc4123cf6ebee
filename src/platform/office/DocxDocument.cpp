/*
 * Fills and reads back a Word document held as a package of parts plus one parsed tree of the main
 * part. The public methods look up a bookmark, form field or table in that tree, then build new
 * nodes with the formatting found nearby and splice them in. Text and table edits touch only the
 * tree, while a picture also adds an image part and a relationship to the package, and the drawing
 * in the tree refers to it by id. The tree is turned back into bytes only when the package is
 * requested, which saving does too. Node pointers passed between the helpers point into the tree
 * and do not own their nodes.
 */
#include "platform/office/DocxDocument.h"

#include "platform/base/PictureLimits.h"
#include "platform/office/OfficeError.h"
#include "platform/office/OfficeNamespaces.h"

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <algorithm>

namespace zel::office {

namespace {

// Prefix given for the WordprocessingML elements created through doc_; attributes get their full
// name from doc_.qualified with the same prefix.
const QString Pre = QStringLiteral("w");

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Text of the runs below a node: w:t as it is, tabs and breaks as characters.
void appendText(const XmlNode* node, QString& out)
{
    if (node->kind() == XmlNode::Kind::Text) {
        // Characters count only directly inside w:t, so line breaks and indentation between the
        // XML elements never reach the result.
        if (node->parent() && node->parent()->is(ns::W, u"t"))
            out += node->data();
        return;
    }
    if (!node->isElement())
        return;
    if (node->is(ns::W, u"tab")) {
        // w:tab is also the name of a tab stop definition inside w:tabs; only one that sits
        // directly in a run is a typed tab.
        if (node->parent() && node->parent()->is(ns::W, u"r"))
            out += QLatin1Char('\t');
        return;
    }
    if (node->is(ns::W, u"br") || node->is(ns::W, u"cr")) {
        out += QLatin1Char('\n');
        return;
    }
    // Field codes, text deleted under change tracking and formatting properties are not part of
    // the visible text, so their whole subtrees are skipped.
    if (node->is(ns::W, u"instrText") || node->is(ns::W, u"delText") || node->is(ns::W, u"pPr")
        || node->is(ns::W, u"rPr"))
        return;
    for (int i = 0; i < node->childCount(); ++i)
        appendText(node->child(i), out);
    // The line end comes after the paragraph's content, so text gathered from whole paragraphs
    // ends with a line feed, which tableText cuts off again.
    if (node->is(ns::W, u"p"))
        out += QLatin1Char('\n');
}

QString textOf(const XmlNode* node)
{
    QString out;
    appendText(node, out);
    return out;
}

// Reads a whole number from a w attribute. A null node or a value that is no integer, such as
// "12.5", gives the fallback, so callers can pass the result of a failed lookup straight in.
int intAttribute(const XmlNode* node, QStringView local, int fallback)
{
    if (!node)
        return fallback;
    bool ok = false;
    const int v = node->attribute(ns::W, local).toInt(&ok);
    return ok ? v : fallback;
}

// A field-character run: the type of its w:fldChar ("begin", "separate", "end"), else empty.
QString fieldCharType(const XmlNode* run)
{
    if (!run || !run->is(ns::W, u"r"))
        return {};
    const XmlNode* fc = run->firstChild(ns::W, u"fldChar");
    return fc ? fc->attribute(ns::W, u"fldCharType") : QString();
}

} // namespace

DocxDocument DocxDocument::load(const QString& path)
{
    return fromPackage(ZipPackage::load(path), path);
}

DocxDocument DocxDocument::fromPackage(const ZipPackage& package, const QString& nameForMessages)
{
    DocxDocument d;
    d.package_ = package;
    d.name_ = QDir::toNativeSeparators(nameForMessages);
    // The package's own relationship decides which part is the main one; the customary name is
    // tried only when no such relationship is found.
    d.mainPart_ = rootPartOfType(package, ns::OfficeDocumentRel);
    if (d.mainPart_.isEmpty() && package.contains(QStringLiteral("word/document.xml")))
        d.mainPart_ = QStringLiteral("word/document.xml");
    if (d.mainPart_.isEmpty() || !package.contains(d.mainPart_))
        throw OfficeError(QStringLiteral("文件“%1”不是 Word 文档（docx）。").arg(d.name_));
    d.doc_ = XmlDocument::parse(package.part(d.mainPart_), d.mainPart_);
    // A workbook or presentation also has an office document relationship, so only the root
    // element shows that this is a Word document.
    if (!d.doc_.root()->is(ns::W, u"document"))
        throw OfficeError(QStringLiteral("文件“%1”不是 Word 文档（docx）。").arg(d.name_));
    return d;
}

// Edits to the main part live in doc_ until this point; package_ still holds the bytes it was
// loaded with. The tree is written into a copy, so the call changes nothing here and can be
// repeated between edits.
ZipPackage DocxDocument::package() const
{
    ZipPackage p = package_;
    p.setPart(mainPart_, doc_.toBytes());
    return p;
}

void DocxDocument::save(const QString& path) const
{
    package().save(path);
}

QStringList DocxDocument::bookmarkNames() const
{
    QStringList names;
    doc_.root()->forEachElement([&](XmlNode* n) {
        if (n->is(ns::W, u"bookmarkStart")) {
            const QString name = n->attribute(ns::W, u"name");
            // Names differing only in case are listed once, in the spelling met first, because
            // findBookmark could not tell them apart.
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
        }
        return true;
    });
    return names;
}

bool DocxDocument::hasBookmark(const QString& name) const
{
    return findBookmark(name).start != nullptr;
}

// Collects starts and ends in one walk and pairs them afterwards by id, since an end follows its
// start in the document. Example: two starts named "Total" have ids 3 and 7 and only an end with
// id 7 exists; the second start is returned with that end. With no pair at all the first start
// comes back with a null end, and with no start both are null, so callers test start first.
DocxDocument::Bookmark DocxDocument::findBookmark(const QString& name) const
{
    // A start without a matching end is what some writers leave before the real pair of the same
    // name (Word drops it); the first start that has an end wins.
    QList<XmlNode*> starts;
    QHash<QString, XmlNode*> ends;
    doc_.root()->forEachElement([&](XmlNode* n) {
        if (n->is(ns::W, u"bookmarkStart") && sameName(n->attribute(ns::W, u"name"), name))
            starts << n;
        else if (n->is(ns::W, u"bookmarkEnd"))
            ends.insert(n->attribute(ns::W, u"id"), n);
        return true;
    });
    for (XmlNode* s : starts) {
        if (XmlNode* e = ends.value(s->attribute(ns::W, u"id")))
            return {s, e};
    }
    return starts.isEmpty() ? Bookmark{} : Bookmark{starts.first(), nullptr};
}

QString DocxDocument::bookmarkText(const QString& name) const
{
    const Bookmark b = findBookmark(name);
    // The enclosed nodes are read as siblings, so both markers must share a parent; a bookmark
    // that opens in one paragraph and closes in another gives an empty text.
    if (!b.start || !b.end || b.start->parent() != b.end->parent())
        return {};
    XmlNode* parent = b.start->parent();
    QString out;
    for (int i = parent->indexOf(b.start) + 1; i < parent->indexOf(b.end); ++i)
        appendText(parent->child(i), out);
    return out;
}

// Finds the paragraph a marker belongs to: the node itself, the closest enclosing paragraph, or
// the next one among its siblings. Null means there is none, and callers must check for it.
XmlNode* DocxDocument::paragraphOf(XmlNode* node) const
{
    if (node->is(ns::W, u"p"))
        return node;
    if (XmlNode* p = node->ancestor(ns::W, u"p"))
        return p;
    // A bookmark between paragraphs (in the body, a cell or a row) belongs to the next paragraph.
    for (XmlNode* s = node->nextSibling(); s; s = s->nextSibling()) {
        if (s->is(ns::W, u"p"))
            return s;
        // Other bookmark markers and bare text nodes are stepped over, but a table or any other
        // element ends the search, so the text is not put behind it.
        if (s->isElement() && !s->is(ns::W, u"bookmarkStart") && !s->is(ns::W, u"bookmarkEnd"))
            break;
    }
    return nullptr;
}

// Looks only at siblings of the markers. The nearest run decides even when it has no w:rPr: null
// is returned then, meaning default formatting, and no run further away is tried. The result
// points into the tree and must be cloned before its run is removed.
const XmlNode* DocxDocument::formatNear(const XmlNode* start, const XmlNode* end) const
{
    // The formatting of the text before the place, else of the text after it, else the
    // paragraph mark's.
    for (const XmlNode* s = start->previousSibling(); s; s = s->previousSibling()) {
        if (s->is(ns::W, u"r"))
            return s->firstChild(ns::W, u"rPr");
    }
    for (const XmlNode* s = (end ? end : start)->nextSibling(); s; s = s->nextSibling()) {
        if (s->is(ns::W, u"r"))
            return s->firstChild(ns::W, u"rPr");
    }
    const XmlNode* p = start->parent();
    if (p && p->is(ns::W, u"p")) {
        if (const XmlNode* pPr = p->firstChild(ns::W, u"pPr"))
            return pPr->firstChild(ns::W, u"rPr");
    }
    return nullptr;
}

// Builds a detached run that the caller inserts. Formatting is cloned, so formatFrom stays
// untouched and may be null. Example: "A", CR LF, "B", tab, "C" becomes w:t A, w:br, w:t B, w:tab,
// w:t C in one run. Empty text gives a run without content, which is how a place is cleared.
std::unique_ptr<XmlNode> DocxDocument::makeRun(const QString& text, const XmlNode* formatFrom)
{
    auto run = doc_.createElement(ns::W, QStringLiteral("r"), Pre);
    if (formatFrom) {
        auto rPr = formatFrom->clone();
        // Revision marks of a paragraph mark do not belong to a run.
        for (int i = rPr->childCount() - 1; i >= 0; --i) {
            const XmlNode* c = rPr->child(i);
            if (c->is(ns::W, u"ins") || c->is(ns::W, u"del") || c->is(ns::W, u"moveFrom") || c->is(ns::W, u"moveTo")
                || c->is(ns::W, u"rPrChange"))
                rPr->takeChild(i);
        }
        // The properties go in before any content, as w:rPr has to be the first child of a run.
        run->appendChild(std::move(rPr));
    }
    QString clean = xmlSafeText(text);
    // CR LF has to be folded before single CRs are, or one line end would become two breaks.
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    clean.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString segment;
    // Closes the collected characters into a w:t. It is called before each break or tab and once
    // after the loop, so the order of the text is kept; an empty segment adds no element.
    auto flush = [&]() {
        if (segment.isEmpty())
            return;
        auto t = doc_.createElement(ns::W, QStringLiteral("t"), Pre);
        // Word drops blanks at the ends of a w:t unless xml:space says to preserve them.
        if (segment.front().isSpace() || segment.back().isSpace())
            t->setAttribute(QStringLiteral("xml:space"), ns::Xml, QStringLiteral("preserve"));
        t->appendChild(XmlNode::text(segment));
        run->appendChild(std::move(t));
        segment.clear();
    };
    for (const QChar c : clean) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            flush();
            run->appendChild(
                doc_.createElement(ns::W, c == QLatin1Char('\n') ? QStringLiteral("br") : QStringLiteral("tab"), Pre));
        } else {
            segment += c;
        }
    }
    flush();
    return run;
}

// Removes the enclosed siblings, then inserts one new run directly after the start marker, so that
// it lies before the end marker. Without an end in the same parent nothing is removed and the text
// is only added.
bool DocxDocument::setBookmarkText(const QString& name, const QString& text)
{
    const Bookmark b = findBookmark(name);
    if (!b.start)
        return false;
    XmlNode* parent = b.start->parent();
    int at = parent->indexOf(b.start) + 1;
    if (b.end && b.end->parent() == parent) {
        // Goes backwards so that removals do not shift the indexes still to be visited, and stops
        // at the position after the start marker.
        for (int i = parent->indexOf(b.end) - 1; i >= at; --i) {
            // Nested bookmarks inside the replaced range keep their markers.
            const XmlNode* c = parent->child(i);
            if (c->is(ns::W, u"bookmarkStart") || c->is(ns::W, u"bookmarkEnd"))
                continue;
            parent->takeChild(i);
        }
    }
    // These are the parents that may hold a run directly. A body, cell or row may not, so the run
    // has to go into a paragraph instead.
    if (!parent->is(ns::W, u"p") && !parent->is(ns::W, u"hyperlink") && !parent->is(ns::W, u"smartTag")
        && !parent->is(ns::W, u"fldSimple") && !parent->is(ns::W, u"ins")) {
        // Between paragraphs: the text opens the next paragraph.
        XmlNode* p = paragraphOf(b.start);
        if (!p)
            return false;
        parent = p;
        at = 0;
        // w:pPr must stay the first child of its paragraph, so the run goes behind it.
        if (parent->childCount() > 0 && parent->child(0)->is(ns::W, u"pPr"))
            at = 1;
        parent->insertChild(at,
                            makeRun(text, formatNear(parent->child(std::min(at, parent->childCount() - 1)), nullptr)));
        return true;
    }
    // The replaced runs are gone by now, so the formatting comes from the text around the
    // bookmark. An end under another parent is not passed on, because its siblings are not
    // neighbours of this place.
    parent->insertChild(at, makeRun(text, formatNear(b.start, b.end && b.end->parent() == parent ? b.end : nullptr)));
    return true;
}

// Walks to each field start that carries text input data under the name, then scans the runs
// beside it for the matching separator and end. The field is accepted only when its end is a
// sibling of its first run; otherwise the walk goes on to later fields.
DocxDocument::FormField DocxDocument::findFormField(const QString& name) const
{
    FormField found;
    doc_.root()->forEachElement([&](XmlNode* n) {
        if (!n->is(ns::W, u"fldChar") || n->attribute(ns::W, u"fldCharType") != QLatin1String("begin"))
            return true;
        const XmlNode* ff = n->firstChild(ns::W, u"ffData");
        const XmlNode* nm = ff ? ff->firstChild(ns::W, u"name") : nullptr;
        if (!nm || !ff->firstChild(ns::W, u"textInput") || !sameName(nm->attribute(ns::W, u"val"), name))
            return true;
        XmlNode* run = n->parent();
        if (!run || !run->is(ns::W, u"r"))
            return true;
        // The separator and end of this field, past any field nested in its code.
        int depth = 0;
        FormField f;
        f.beginRun = run;
        // Example with a field nested in the code: the inner begin raises depth to 1, its separate
        // is ignored, its end lowers depth to 0; the next separate and end then belong to the
        // outer field.
        for (XmlNode* s = run->nextSibling(); s; s = s->nextSibling()) {
            const QString type = fieldCharType(s);
            if (type == QLatin1String("begin")) {
                ++depth;
            } else if (type == QLatin1String("separate") && depth == 0) {
                f.separateRun = s;
            } else if (type == QLatin1String("end")) {
                if (depth == 0) {
                    f.endRun = s;
                    break;
                }
                --depth;
            }
        }
        if (!f.endRun)
            return true;
        found = f;
        return false;
    });
    return found;
}

// Reads the field data alone, without looking for the field's runs; a name used by several fields
// appears several times, in document order.
QStringList DocxDocument::formFieldNames() const
{
    QStringList names;
    doc_.root()->forEachElement([&](XmlNode* n) {
        if (n->is(ns::W, u"ffData") && n->firstChild(ns::W, u"textInput")) {
            if (const XmlNode* nm = n->firstChild(ns::W, u"name"))
                names << nm->attribute(ns::W, u"val");
        }
        return true;
    });
    return names;
}

bool DocxDocument::hasFormField(const QString& name) const
{
    return findFormField(name).beginRun != nullptr;
}

// Replaces what lies between the separator and the end run. The field's begin run and code are
// left alone, so it stays a form field that can be filled again.
bool DocxDocument::setFormFieldText(const QString& name, const QString& text)
{
    FormField f = findFormField(name);
    if (!f.beginRun)
        return false;
    XmlNode* parent = f.beginRun->parent();
    const XmlNode* format = nullptr;
    // A field without a separator has no result area, so one is opened just before the end run;
    // the loop below then finds nothing to remove between the two.
    if (!f.separateRun) {
        auto sep = doc_.createElement(ns::W, QStringLiteral("r"), Pre);
        auto fc = doc_.createElement(ns::W, QStringLiteral("fldChar"), Pre);
        fc->setAttribute(doc_.qualified(ns::W, QStringLiteral("fldCharType"), Pre), ns::W, QStringLiteral("separate"));
        sep->appendChild(std::move(fc));
        f.separateRun = parent->insertChild(parent->indexOf(f.endRun), std::move(sep));
    }
    std::unique_ptr<XmlNode> formatCopy;
    // The formatting is cloned before its run is taken out. Since the loop runs backwards and
    // overwrites the copy, the first text run that has formatting decides in the end.
    for (int i = parent->indexOf(f.endRun) - 1; i > parent->indexOf(f.separateRun); --i) {
        const XmlNode* c = parent->child(i);
        if (c->is(ns::W, u"r") && c->firstChild(ns::W, u"t") && c->firstChild(ns::W, u"rPr"))
            formatCopy = c->firstChild(ns::W, u"rPr")->clone();
        if (c->is(ns::W, u"bookmarkStart") || c->is(ns::W, u"bookmarkEnd"))
            continue;
        parent->takeChild(i);
    }
    // An empty result has no run to copy from, so the look of the field's begin run is used.
    if (!formatCopy && f.beginRun->firstChild(ns::W, u"rPr"))
        formatCopy = f.beginRun->firstChild(ns::W, u"rPr")->clone();
    format = formatCopy.get();
    parent->insertChild(parent->indexOf(f.endRun), makeRun(text, format));
    return true;
}

QString DocxDocument::formFieldText(const QString& name) const
{
    const FormField f = findFormField(name);
    if (!f.beginRun || !f.separateRun)
        return {};
    const XmlNode* parent = f.beginRun->parent();
    QString out;
    for (int i = parent->indexOf(f.separateRun) + 1; i < parent->indexOf(f.endRun); ++i)
        appendText(parent->child(i), out);
    return out;
}

// Width in twips that content of this paragraph may take. A cell declared 4000 wide gives 4000 -
// 115 = 3885. Other width types, and cell widths of 200 or less, fall through to the page: with no
// section data that is 11906 - 1800 - 1800 = 8306, which is also the result when the margins leave
// 500 or less.
int DocxDocument::availableWidth(const XmlNode* paragraph) const
{
    if (const XmlNode* tc = paragraph->ancestor(ns::W, u"tc")) {
        const XmlNode* tcPr = tc->firstChild(ns::W, u"tcPr");
        const XmlNode* tcW = tcPr ? tcPr->firstChild(ns::W, u"tcW") : nullptr;
        if (tcW && tcW->attribute(ns::W, u"type") == QLatin1String("dxa")) {
            const int w = intAttribute(tcW, u"w", 0);
            if (w > 200)
                return w - 115; // the cell's default left and right margins
        }
    }
    XmlNode* body = doc_.root()->firstChild(ns::W, u"body");
    // A w:sectPr directly under the body describes the last section; if there is none, the last
    // one found inside paragraphs is taken.
    const XmlNode* sectPr = body ? body->firstChild(ns::W, u"sectPr") : nullptr;
    if (!sectPr && body) {
        const QList<XmlNode*> all = body->descendants(ns::W, u"sectPr");
        sectPr = all.isEmpty() ? nullptr : all.last();
    }
    const XmlNode* pgSz = sectPr ? sectPr->firstChild(ns::W, u"pgSz") : nullptr;
    const XmlNode* pgMar = sectPr ? sectPr->firstChild(ns::W, u"pgMar") : nullptr;
    const int width = intAttribute(pgSz, u"w", 11906) - intAttribute(pgMar, u"left", 1800)
        - intAttribute(pgMar, u"right", 1800);
    return width > 500 ? width : 8306;
}

QString DocxDocument::relationshipsPart() const
{
    return relationshipsPartOf(mainPart_);
}

// Stores the image and registers it in the two places a reader needs: the main part's
// relationships, whose new id is returned for the drawing, and the content types. It writes to
// package_ at once, so callers make the checks that can fail beforehand.
QString DocxDocument::addImagePart(const QByteArray& bytes, const QString& extension, const QString& contentType)
{
    // For "word/document.xml" this is "word/"; a main part without a folder gives an empty prefix.
    const QString folder = mainPart_.left(mainPart_.lastIndexOf(QLatin1Char('/')) + 1);
    // Counts up to a free name, so an image already in the package is never overwritten.
    int n = 1;
    while (package_.contains(folder + QStringLiteral("media/picture%1.%2").arg(n).arg(extension)))
        ++n;
    // Relationship targets are relative to the folder of the part that owns them, so the folder is
    // left out here and added only for the package name.
    const QString target = QStringLiteral("media/picture%1.%2").arg(n).arg(extension);
    package_.setPart(folder + target, bytes);

    const QString relsName = relationshipsPart();
    QByteArray relsBytes = package_.part(relsName);
    // A document without relationships may have no such part, so an empty one is started.
    if (relsBytes.isEmpty())
        relsBytes = QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>");
    XmlDocument rels = XmlDocument::parse(relsBytes, relsName);
    QStringList ids;
    for (XmlNode* r : rels.root()->children(ns::PackageRels, u"Relationship"))
        ids << r->attribute(QString(), u"Id");
    int k = 1;
    while (ids.contains(QStringLiteral("rIdPicture%1").arg(k)))
        ++k;
    const QString id = QStringLiteral("rIdPicture%1").arg(k);
    auto rel = rels.createElement(ns::PackageRels, QStringLiteral("Relationship"), QString());
    rel->setAttribute(QStringLiteral("Id"), QString(), id);
    rel->setAttribute(QStringLiteral("Type"), QString(), ns::ImageRel);
    rel->setAttribute(QStringLiteral("Target"), QString(), target);
    rels.root()->appendChild(std::move(rel));
    package_.setPart(relsName, rels.toBytes());

    const QString typesName = QStringLiteral("[Content_Types].xml");
    XmlDocument types = XmlDocument::parse(package_.part(typesName), typesName);
    bool known = false;
    for (XmlNode* d : types.root()->children(ns::ContentTypes, u"Default")) {
        if (d->attribute(QString(), u"Extension").compare(extension, Qt::CaseInsensitive) == 0)
            known = true;
    }
    // One Default entry covers all parts with that extension; the content types are rewritten only
    // when it is new.
    if (!known) {
        auto d = types.createElement(ns::ContentTypes, QStringLiteral("Default"), QString());
        d->setAttribute(QStringLiteral("Extension"), QString(), extension);
        d->setAttribute(QStringLiteral("ContentType"), QString(), contentType);
        types.root()->insertChild(0, std::move(d));
        package_.setPart(typesName, types.toBytes());
    }
    return id;
}

bool DocxDocument::setBookmarkPicture(const QString& name, const QByteArray& picture)
{
    const Bookmark b = findBookmark(name);
    if (!b.start)
        return false;
    QBuffer buffer;
    buffer.setData(picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Format and size come from the picture's header, so the limit is checked before read()
    // decodes the pixels.
    const QByteArray format = reader.format();
    if (!zel::pictures::pixelsAllowed(reader.size(), picture.size()))
        return false;
    QImage image = reader.read();
    if (image.isNull())
        return false;
    // PNG and JPEG bytes are stored exactly as given; a BMP, for example, is written anew as PNG.
    QByteArray bytes = picture;
    QString extension = QStringLiteral("png");
    QString type = QStringLiteral("image/png");
    if (format == "jpeg" || format == "jpg") {
        extension = QStringLiteral("jpeg");
        type = QStringLiteral("image/jpeg");
    } else if (format != "png") {
        bytes.clear();
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
    }

    // Looked up before addImagePart, so that a bookmark without a paragraph leaves no unused image
    // in the package.
    XmlNode* paragraph = paragraphOf(b.start);
    if (!paragraph)
        return false;
    // Natural size from the picture's resolution (96 dpi when it gives none), in EMU.
    const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96.0;
    const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96.0;
    // An inch is 914400 EMU and 1440 twips, hence 635 EMU per twip. Example: 800 x 600 pixels at
    // 96 dpi give 7620000 x 5715000; in a width of 8306 twips the limit is 5274310, so the height
    // becomes 3955732 and the proportions hold.
    double cx = image.width() / dpiX * 914400.0;
    double cy = image.height() / dpiY * 914400.0;
    const double maxWidth = availableWidth(paragraph) * 635.0;
    if (cx > maxWidth) {
        // The height must be scaled while cx still has its old value.
        cy = cy * maxWidth / cx;
        cx = maxWidth;
    }
    const QString id = addImagePart(bytes, extension, type);
    // Drawing ids should be unique in the document, so the new one is one above the highest in
    // use.
    int docPrId = 0;
    doc_.root()->forEachElement([&](XmlNode* n) {
        if (n->is(ns::WP, u"docPr"))
            docPrId = std::max(docPrId, n->attribute(QString(), u"id").toInt());
        return true;
    });
    ++docPrId;

    // The order of the arg calls matters: the first fills %1 to %4 together, each single call then
    // takes the lowest marker left (%5, %6, %7), and the last fills %8 and %9. The namespaces are
    // declared on the snippet itself so that it can be parsed alone.
    const QString snippet =
        QStringLiteral(
            "<w:r xmlns:w=\"%1\" xmlns:wp=\"%2\" xmlns:r=\"%3\"><w:drawing>"
            "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
            "<wp:extent cx=\"%5\" cy=\"%6\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
            "<wp:docPr id=\"%7\" name=\"Picture %7\"/>"
            "<wp:cNvGraphicFramePr><a:graphicFrameLocks xmlns:a=\"%8\" noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
            "<a:graphic xmlns:a=\"%8\"><a:graphicData uri=\"%9\"><pic:pic xmlns:pic=\"%9\">"
            "<pic:nvPicPr><pic:cNvPr id=\"%7\" name=\"Picture %7\"/><pic:cNvPicPr/></pic:nvPicPr>"
            "<pic:blipFill><a:blip r:embed=\"%4\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
            "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%5\" cy=\"%6\"/></a:xfrm>"
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>"
            "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>")
            .arg(ns::W, ns::WP, ns::R, id)
            .arg(qint64(cx))
            .arg(qint64(cy))
            .arg(docPrId)
            .arg(ns::A, ns::PIC);
    XmlDocument piece = XmlDocument::parse(snippet.toUtf8(), QStringLiteral("picture"));
    // The clone is independent of the temporary tree, which ends with this method.
    std::unique_ptr<XmlNode> run = piece.root()->clone();

    XmlNode* parent = b.start->parent();
    // Inside the paragraph, even within a hyperlink, the picture goes right after the start marker
    // and whatever the bookmark encloses stays. Otherwise it opens the paragraph, behind its
    // properties.
    if (parent == paragraph || parent->ancestor(ns::W, u"p") == paragraph) {
        parent->insertChild(parent->indexOf(b.start) + 1, std::move(run));
    } else {
        int at = paragraph->childCount() > 0 && paragraph->child(0)->is(ns::W, u"pPr") ? 1 : 0;
        paragraph->insertChild(at, std::move(run));
    }
    return true;
}

// Builds the whole table detached and inserts it in one step at the end. Nothing is removed, so
// the bookmark stays in its paragraph and can be used again.
bool DocxDocument::insertTableAtBookmark(const QString& name, const QList<QStringList>& rows, bool borders)
{
    const Bookmark b = findBookmark(name);
    if (!b.start)
        return false;
    XmlNode* paragraph = paragraphOf(b.start);
    if (!paragraph || !paragraph->parent())
        return false;
    // The longest row sets the column count; starting at 1 avoids dividing by zero when there are
    // no rows.
    int columns = 1;
    for (const QStringList& r : rows)
        columns = std::max(columns, int(r.size()));
    const int width = availableWidth(paragraph);
    // Whole twips only: three columns in 8306 get 2768 each, so the table is 8304 wide. The
    // minimum of 100 can make a table with very many columns wider than its place.
    const int columnWidth = std::max(100, width / columns);

    auto el = [this](const QString& local) { return doc_.createElement(ns::W, local, Pre); };
    auto attr = [this](XmlNode* n, const QString& local, const QString& value) {
        n->setAttribute(doc_.qualified(ns::W, local, Pre), ns::W, value);
    };
    // Child order is fixed by the format: w:tblPr, then w:tblGrid, then the rows.
    auto tbl = el(QStringLiteral("tbl"));
    auto tblPr = el(QStringLiteral("tblPr"));
    auto tblW = el(QStringLiteral("tblW"));
    attr(tblW.get(), QStringLiteral("w"), QString::number(columnWidth * columns));
    attr(tblW.get(), QStringLiteral("type"), QStringLiteral("dxa"));
    tblPr->appendChild(std::move(tblW));
    auto tblBorders = el(QStringLiteral("tblBorders"));
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        auto e = el(QString::fromLatin1(side));
        attr(e.get(), QStringLiteral("val"), borders ? QStringLiteral("single") : QStringLiteral("nil"));
        if (borders) {
            attr(e.get(), QStringLiteral("sz"), QStringLiteral("4"));
            attr(e.get(), QStringLiteral("space"), QStringLiteral("0"));
            attr(e.get(), QStringLiteral("color"), QStringLiteral("000000"));
        }
        tblBorders->appendChild(std::move(e));
    }
    tblPr->appendChild(std::move(tblBorders));
    auto look = el(QStringLiteral("tblLook"));
    attr(look.get(), QStringLiteral("val"), QStringLiteral("0000"));
    tblPr->appendChild(std::move(look));
    tbl->appendChild(std::move(tblPr));
    auto grid = el(QStringLiteral("tblGrid"));
    for (int c = 0; c < columns; ++c) {
        auto gc = el(QStringLiteral("gridCol"));
        attr(gc.get(), QStringLiteral("w"), QString::number(columnWidth));
        grid->appendChild(std::move(gc));
    }
    tbl->appendChild(std::move(grid));
    const XmlNode* format = formatNear(b.start, b.end);
    for (const QStringList& r : rows) {
        auto tr = el(QStringLiteral("tr"));
        for (int c = 0; c < columns; ++c) {
            auto tc = el(QStringLiteral("tc"));
            auto tcPr = el(QStringLiteral("tcPr"));
            auto tcW = el(QStringLiteral("tcW"));
            attr(tcW.get(), QStringLiteral("w"), QString::number(columnWidth));
            attr(tcW.get(), QStringLiteral("type"), QStringLiteral("dxa"));
            tcPr->appendChild(std::move(tcW));
            tc->appendChild(std::move(tcPr));
            // Every cell needs a paragraph, so one is added even for an empty value or where a row
            // is shorter than the others.
            auto p = el(QStringLiteral("p"));
            if (c < r.size() && !r[c].isEmpty())
                p->appendChild(makeRun(r[c], format));
            tc->appendChild(std::move(p));
            tr->appendChild(std::move(tc));
        }
        tbl->appendChild(std::move(tr));
    }

    // Text before the bookmark in its paragraph keeps its place above the table.
    bool textBefore = false;
    // Only a marker directly in the paragraph is checked; blanks do not count as text. With text
    // before it the table goes below the paragraph, otherwise above.
    if (b.start->parent() == paragraph) {
        for (int i = 0; i < paragraph->indexOf(b.start); ++i) {
            if (!textOf(paragraph->child(i)).trimmed().isEmpty())
                textBefore = true;
        }
    }
    XmlNode* container = paragraph->parent();
    const int at = container->indexOf(paragraph) + (textBefore ? 1 : 0);
    container->insertChild(at, std::move(tbl));
    return true;
}

int DocxDocument::tableCount() const
{
    return int(doc_.root()->descendants(ns::W, u"tbl").size());
}

QList<QStringList> DocxDocument::tableText(int index) const
{
    const QList<XmlNode*> tables = doc_.root()->descendants(ns::W, u"tbl");
    QList<QStringList> rows;
    if (index < 0 || index >= tables.size())
        return rows;
    for (XmlNode* tr : tables[index]->children(ns::W, u"tr")) {
        QStringList cells;
        for (XmlNode* tc : tr->children(ns::W, u"tc")) {
            // Two paragraphs "A" and "B" arrive as "A", line feed, "B", line feed; only the last
            // line feed is cut, so the inner one still separates them.
            QString t = textOf(tc);
            if (t.endsWith(QLatin1Char('\n')))
                t.chop(1);
            cells << t;
        }
        rows << cells;
    }
    return rows;
}

// Table numbers follow the current document order, so a table inserted earlier in the document
// shifts the numbers after it.
bool DocxDocument::setTableCellText(int table, int row, int column, const QString& text)
{
    const QList<XmlNode*> tables = doc_.root()->descendants(ns::W, u"tbl");
    if (table < 0 || table >= tables.size())
        return false;
    const QList<XmlNode*> trs = tables[table]->children(ns::W, u"tr");
    if (row < 0 || row >= trs.size())
        return false;
    const QList<XmlNode*> tcs = trs[row]->children(ns::W, u"tc");
    if (column < 0 || column >= tcs.size())
        return false;
    XmlNode* tc = tcs[column];
    const QList<XmlNode*> ps = tc->children(ns::W, u"p");
    // The first paragraph is kept for its properties, such as alignment, and the others are
    // removed; a cell without one gets a new paragraph.
    XmlNode* p = ps.isEmpty() ? tc->appendChild(doc_.createElement(ns::W, QStringLiteral("p"), Pre)) : ps.first();
    for (int i = 1; i < ps.size(); ++i)
        ps[i]->remove();
    const XmlNode* formatSource = nullptr;
    std::unique_ptr<XmlNode> format;
    // Only direct runs are taken out, so bookmark markers in the paragraph survive. Going
    // backwards leaves the formatting of the first run that has any.
    for (int i = p->childCount() - 1; i >= 0; --i) {
        if (p->child(i)->is(ns::W, u"r")) {
            if (const XmlNode* rPr = p->child(i)->firstChild(ns::W, u"rPr"))
                format = rPr->clone();
            p->takeChild(i);
        }
    }
    if (!format) {
        if (const XmlNode* pPr = p->firstChild(ns::W, u"pPr"))
            formatSource = pPr->firstChild(ns::W, u"rPr");
    }
    p->appendChild(makeRun(text, format ? format.get() : formatSource));
    return true;
}

bool DocxDocument::duplicateTableRow(int table, int row, int copies)
{
    const QList<XmlNode*> tables = doc_.root()->descendants(ns::W, u"tbl");
    if (table < 0 || table >= tables.size())
        return false;
    const QList<XmlNode*> trs = tables[table]->children(ns::W, u"tr");
    if (row < 0 || row >= trs.size())
        return false;
    XmlNode* tbl = tables[table];
    // Each copy goes directly behind the original, whose index therefore does not change. Zero
    // copies leave the table as it is and still return true.
    for (int i = 0; i < copies; ++i)
        tbl->insertChild(tbl->indexOf(trs[row]) + 1, trs[row]->clone());
    return true;
}

int DocxDocument::pictureCount() const
{
    const QString relsName = relationshipsPart();
    // Maps relationship ids to full part names, because a drawing names its image only by id.
    QHash<QString, QString> targets;
    const QByteArray relsBytes = package_.part(relsName);
    if (!relsBytes.isEmpty()) {
        XmlDocument rels = XmlDocument::parse(relsBytes, relsName);
        for (XmlNode* r : rels.root()->children(ns::PackageRels, u"Relationship"))
            targets.insert(r->attribute(QString(), u"Id"),
                           resolvePartTarget(mainPart_, r->attribute(QString(), u"Target")));
    }
    int count = 0;
    doc_.root()->forEachElement([&](XmlNode* n) {
        // Counts uses rather than image parts: one image shown twice counts as two.
        if (n->is(ns::A, u"blip") && package_.contains(targets.value(n->attribute(ns::R, u"embed"))))
            ++count;
        return true;
    });
    return count;
}

QString DocxDocument::text() const
{
    const XmlNode* body = doc_.root()->firstChild(ns::W, u"body");
    return body ? textOf(body) : QString();
}

} // namespace zel::office
