/*
 * Reads an XML part into a tree of nodes, lets callers search and change it, and writes it back as
 * bytes. parse() builds the tree from a stream reader's events, and toBytes() walks it through a
 * stream writer. A node owns its children and holds a bare pointer to its parent, which
 * insertChild() and takeChild() keep in step. Searches go by namespace and local name, while
 * writing uses the qualified names and declarations as stored. A new element's prefix therefore
 * has to be declared, which createElement() sees to at the root.
 */
#include "platform/office/XmlTree.h"

#include "platform/office/OfficeError.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zel::office {

namespace {

// Office documents nest a few dozen levels (tables in tables included).
constexpr int MaxDepth = 1000;

} // namespace

// "w:tbl" gets the local name "tbl"; a name without a colon is its own local name. The prefix is
// not compared with the namespace given, so the caller must pass a matching pair.
std::unique_ptr<XmlNode> XmlNode::element(const QString& qualifiedName, const QString& namespaceUri)
{
    auto node = std::make_unique<XmlNode>(Kind::Element);
    node->qualifiedName_ = qualifiedName;
    node->namespaceUri_ = namespaceUri;
    const int colon = qualifiedName.indexOf(QLatin1Char(':'));
    node->localName_ = colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
    return node;
}

std::unique_ptr<XmlNode> XmlNode::text(const QString& text)
{
    auto node = std::make_unique<XmlNode>(Kind::Text);
    node->data_ = text;
    return node;
}

// The prefix plays no part: "x:row" and "row" both match when they are in the same namespace.
// Text, comments and processing instructions do not match.
bool XmlNode::is(const QString& namespaceUri, QStringView localName) const
{
    return kind_ == Kind::Element && localName_ == localName && namespaceUri_ == namespaceUri;
}

// A missing attribute and an empty one both give an empty string; hasAttribute() tells them apart.
// An attribute without prefix has an empty namespace, even where a default namespace is declared.
QString XmlNode::attribute(const QString& namespaceUri, QStringView localName) const
{
    for (const XmlAttribute& a : attributes_) {
        if (a.localName == localName && a.namespaceUri == namespaceUri)
            return a.value;
    }
    return {};
}

bool XmlNode::hasAttribute(const QString& namespaceUri, QStringView localName) const
{
    for (const XmlAttribute& a : attributes_) {
        if (a.localName == localName && a.namespaceUri == namespaceUri)
            return true;
    }
    return false;
}

// An attribute already there keeps its place and its prefix and gets just the new value; otherwise
// it is added at the end.
void XmlNode::setAttribute(const QString& qualifiedName, const QString& namespaceUri, const QString& value)
{
    const int colon = qualifiedName.indexOf(QLatin1Char(':'));
    const QString local = colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
    for (XmlAttribute& a : attributes_) {
        if (a.localName == local && a.namespaceUri == namespaceUri) {
            a.value = value;
            return;
        }
    }
    attributes_.append({qualifiedName, namespaceUri, local, value});
}

void XmlNode::removeAttribute(const QString& namespaceUri, QStringView localName)
{
    attributes_.removeIf(
        [&](const XmlAttribute& a) { return a.localName == localName && a.namespaceUri == namespaceUri; });
}

// Adds the pair without looking for an earlier one with the same prefix; prefixFor() makes sure
// the prefix is free before calling this.
void XmlNode::declareNamespace(const QString& prefix, const QString& uri)
{
    declarations_.append({prefix, uri});
}

// Compares addresses, not contents, and gives -1 for a node that is no direct child. The search is
// linear, so stepping through a long list with nextSibling() costs a search per step.
int XmlNode::indexOf(const XmlNode* child) const
{
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child)
            return int(i);
    }
    return -1;
}

XmlNode* XmlNode::firstChild(const QString& namespaceUri, QStringView localName) const
{
    for (const auto& c : children_) {
        if (c->is(namespaceUri, localName))
            return c.get();
    }
    return nullptr;
}

// The list holds bare pointers, still owned by this node; one is dangling once its child is
// destroyed.
QList<XmlNode*> XmlNode::children(const QString& namespaceUri, QStringView localName) const
{
    QList<XmlNode*> found;
    for (const auto& c : children_) {
        if (c->is(namespaceUri, localName))
            found << c.get();
    }
    return found;
}

// Siblings of all kinds count, so the result may be white space text between two elements. Null
// comes back after the last child and for a node without parent.
XmlNode* XmlNode::nextSibling() const
{
    if (!parent_)
        return nullptr;
    const int i = parent_->indexOf(this);
    return i + 1 < parent_->childCount() ? parent_->child(i + 1) : nullptr;
}

XmlNode* XmlNode::previousSibling() const
{
    if (!parent_)
        return nullptr;
    const int i = parent_->indexOf(this);
    return i > 0 ? parent_->child(i - 1) : nullptr;
}

// The search starts at the parent, so a node that matches itself is not returned.
XmlNode* XmlNode::ancestor(const QString& namespaceUri, QStringView localName) const
{
    for (XmlNode* p = parent_; p; p = p->parent_) {
        if (p->is(namespaceUri, localName))
            return p;
    }
    return nullptr;
}

// The index runs from 0 to childCount(), the latter appending, and is not checked. The returned
// pointer stays good when later inserts move the list, because the nodes themselves stay where
// they are.
XmlNode* XmlNode::insertChild(int index, std::unique_ptr<XmlNode> node)
{
    node->parent_ = this;
    XmlNode* raw = node.get();
    children_.insert(children_.begin() + index, std::move(node));
    return raw;
}

XmlNode* XmlNode::appendChild(std::unique_ptr<XmlNode> node)
{
    return insertChild(childCount(), std::move(node));
}

// The index must be that of an existing child. The parent is cleared so that the detached node,
// now owned by the caller, no longer reaches into its old tree.
std::unique_ptr<XmlNode> XmlNode::takeChild(int index)
{
    std::unique_ptr<XmlNode> node = std::move(children_[size_t(index)]);
    children_.erase(children_.begin() + index);
    node->parent_ = nullptr;
    return node;
}

// Frees the node with its whole subtree, so pointers to it must not be used afterwards. A node
// without parent is left as it is.
void XmlNode::remove()
{
    if (parent_)
        parent_->takeChild(parent_->indexOf(this)); // destroyed here
}

// The copy has no parent until it is inserted; appendChild() sets the parents below it.
std::unique_ptr<XmlNode> XmlNode::clone() const
{
    auto copy = std::make_unique<XmlNode>(kind_);
    copy->qualifiedName_ = qualifiedName_;
    copy->namespaceUri_ = namespaceUri_;
    copy->localName_ = localName_;
    copy->data_ = data_;
    copy->attributes_ = attributes_;
    copy->declarations_ = declarations_;
    copy->children_.reserve(children_.size());
    for (const auto& c : children_)
        copy->appendChild(c->clone());
    return copy;
}

// Visits the elements below this node in document order, a parent before its children, without the
// node itself. A visitor that returns false ends the whole walk, not just that branch. One that
// returns true must leave the visited node and its ancestors in place, because the stack still
// points to them.
void XmlNode::forEachElement(const std::function<bool(XmlNode*)>& visitor)
{
    // An explicit stack: documents nest tables in tables, and recursion depth is not ours to set.
    std::vector<std::pair<XmlNode*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->children_.size()) {
            stack.pop_back();
            continue;
        }
        // The position is advanced before the push below, which may move the stack's memory and
        // leave the references node and next dangling.
        XmlNode* c = node->children_[next++].get();
        if (!c->isElement())
            continue;
        if (!visitor(c))
            return;
        stack.push_back({c, 0});
    }
}

// The matches are collected before the caller sees them, so it can change the tree without
// disturbing the walk.
QList<XmlNode*> XmlNode::descendants(const QString& namespaceUri, QStringView localName)
{
    QList<XmlNode*> found;
    forEachElement([&](XmlNode* n) {
        if (n->is(namespaceUri, localName))
            found << n;
        return true;
    });
    return found;
}

XmlDocument::XmlDocument(const XmlDocument& other)
{
    *this = other;
}

// Copies the trees in full, so the two documents share no nodes. Pointers into this document's
// former tree are dangling afterwards.
XmlDocument& XmlDocument::operator=(const XmlDocument& other)
{
    // Without this test, assigning a document to itself would clear the prolog before it is
    // copied.
    if (this == &other)
        return *this;
    prolog_.clear();
    for (const auto& p : other.prolog_)
        prolog_.push_back(p->clone());
    root_ = other.root_ ? other.root_->clone() : nullptr;
    standalone_ = other.standalone_;
    return *this;
}

// current is the innermost open element, or null outside the root. For <a><b/>t</a> it goes from a
// to b, back to a, which takes the text "t", and then to null.
XmlDocument XmlDocument::parse(const QByteArray& xml, const QString& partName)
{
    XmlDocument doc;
    QXmlStreamReader reader(xml);
    XmlNode* current = nullptr;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // Kept so that toBytes() can write the same declaration.
            doc.standalone_ = reader.isStandaloneDocument();
            break;
        case QXmlStreamReader::StartElement: {
            // Copying, writing and freeing the tree recurse along its depth.
            if (++depth > MaxDepth)
                throw OfficeError(
                    QStringLiteral("文档部件“%1”的元素嵌套超过%2层，不能读取。").arg(partName).arg(MaxDepth));
            auto node = XmlNode::element(reader.qualifiedName().toString(), reader.namespaceUri().toString());
            // The reader reports namespace declarations apart from the attributes, so both lists
            // are needed to write the element back.
            for (const QXmlStreamNamespaceDeclaration& d : reader.namespaceDeclarations())
                node->declarations_.append({d.prefix().toString(), d.namespaceUri().toString()});
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                node->attributes_.append({a.qualifiedName().toString(), a.namespaceUri().toString(),
                                          a.name().toString(), a.value().toString()});
            }
            if (current) {
                current = current->appendChild(std::move(node));
            } else {
                doc.root_ = std::move(node);
                current = doc.root_.get();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // The root has no parent, so closing it makes current null and the white space after
            // it is dropped.
            current = current ? current->parent() : nullptr;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // White space between elements is kept as text nodes. CDATA arrives here too and is
            // later written as ordinary escaped text.
            if (current)
                current->appendChild(XmlNode::text(reader.text().toString()));
            break;
        case QXmlStreamReader::Comment: {
            auto node = std::make_unique<XmlNode>(XmlNode::Kind::Comment);
            node->data_ = reader.text().toString();
            // A comment before the root goes to the prolog; one after the root's end is not kept.
            // Processing instructions are treated alike.
            if (current)
                current->appendChild(std::move(node));
            else if (!doc.root_)
                doc.prolog_.push_back(std::move(node));
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            auto node = std::make_unique<XmlNode>(XmlNode::Kind::ProcessingInstruction);
            node->qualifiedName_ = reader.processingInstructionTarget().toString();
            node->data_ = reader.processingInstructionData().toString();
            if (current)
                current->appendChild(std::move(node));
            else if (!doc.root_)
                doc.prolog_.push_back(std::move(node));
            break;
        }
        // A document type declaration ends up here and is not kept, so toBytes() writes none.
        default:
            break;
        }
    }
    // The loop also ends at the first error, when a partly built tree may exist; it is thrown away
    // with the exception.
    if (reader.hasError() || !doc.root_)
        throw OfficeError(QStringLiteral("文档部件“%1”不是有效的 XML：%2")
                              .arg(partName, reader.hasError() ? reader.errorString() : QStringLiteral("空")));
    return doc;
}

namespace {

// Recurses once per level, which the depth limit in parse() bounds for trees that were read.
void writeNode(QXmlStreamWriter& w, const XmlNode& node)
{
    switch (node.kind()) {
    case XmlNode::Kind::Text:
        w.writeCharacters(node.data());
        return;
    case XmlNode::Kind::Comment:
        w.writeComment(node.data());
        return;
    case XmlNode::Kind::ProcessingInstruction:
        w.writeProcessingInstruction(node.qualifiedName(), node.data());
        return;
    case XmlNode::Kind::Element:
        break;
    }
    w.writeStartElement(node.qualifiedName());
    // Declarations go out as plain attributes, such as "xmlns:r", because the names are already
    // qualified; the writer's own namespace handling could choose other prefixes.
    for (const auto& [prefix, uri] : node.namespaceDeclarations())
        w.writeAttribute(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix, uri);
    for (const XmlAttribute& a : node.attributes())
        w.writeAttribute(a.qualifiedName, a.value);
    for (int i = 0; i < node.childCount(); ++i)
        writeNode(w, *node.child(i));
    w.writeEndElement();
}

} // namespace

QByteArray XmlDocument::toBytes() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), standalone_);
    out.append('\n'); // as Office writes it: the declaration on a line of its own
    for (const auto& p : prolog_)
        writeNode(w, *p);
    if (root_)
        writeNode(w, *root_);
    w.writeEndDocument();
    return out;
}

// Needs a root. An existing prefix for the namespace is reused, but the default declaration is
// passed over, since a caller that puts the result before a colon needs a real prefix.
QString XmlDocument::prefixFor(const QString& namespaceUri, const QString& preferredPrefix)
{
    for (const auto& [prefix, uri] : root_->declarations_) {
        if (uri == namespaceUri && !prefix.isEmpty())
            return prefix;
    }
    QString prefix = preferredPrefix;
    auto taken = [this](const QString& p) {
        for (const auto& d : root_->declarations_) {
            if (d.first == p)
                return true;
        }
        return false;
    };
    // If "r" is already bound to another namespace, "r1" is tried next, then "r2", until one is
    // free.
    for (int n = 1; taken(prefix); ++n)
        prefix = preferredPrefix + QString::number(n);
    root_->declareNamespace(prefix, namespaceUri);
    return prefix;
}

// A bare name is given only when the root itself is unprefixed and in that namespace: under a root
// "worksheet" a new row is "row", while under "x:worksheet" it is "x:row".
QString XmlDocument::qualified(const QString& namespaceUri, const QString& localName, const QString& preferredPrefix)
{
    // The default namespace of the root serves unprefixed element names (spreadsheet parts).
    for (const auto& [prefix, uri] : root_->declarations_) {
        if (uri == namespaceUri && prefix.isEmpty() && root_->namespaceUri() == namespaceUri
            && !root_->qualifiedName().contains(QLatin1Char(':')))
            return localName;
    }
    return prefixFor(namespaceUri, preferredPrefix) + QLatin1Char(':') + localName;
}

// The element is not yet in the tree; the caller inserts it. Even so, the root may have gained a
// declaration by this call.
std::unique_ptr<XmlNode> XmlDocument::createElement(const QString& namespaceUri, const QString& localName,
                                                    const QString& preferredPrefix)
{
    return XmlNode::element(qualified(namespaceUri, localName, preferredPrefix), namespaceUri);
}

// Drops what XML 1.0 does not allow as a character: control characters other than tab, line feed
// and carriage return, surrogates without a partner, U+FFFE and U+FFFF. "a", U+0001, "b" becomes
// "ab".
QString xmlSafeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // Whole pairs must be handled before the test below, which would drop both halves. The
        // extra step of i keeps the low half from being looked at again.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        out += c;
    }
    return out;
}

} // namespace zel::office
