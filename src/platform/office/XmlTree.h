#pragma once
// A small element tree over QXmlStreamReader and QXmlStreamWriter for editing the XML parts of
// Office documents. Names keep the prefixes the file uses; lookups go by namespace and local
// name, so a file that binds other prefixes is read the same.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace zel::office {

struct XmlAttribute {
    QString qualifiedName;
    QString namespaceUri;
    QString localName;
    QString value;
};

class XmlNode {
public:
    enum class Kind { Element, Text, Comment, ProcessingInstruction };

    explicit XmlNode(Kind kind) : kind_(kind) {}
    static std::unique_ptr<XmlNode> element(const QString& qualifiedName, const QString& namespaceUri);
    static std::unique_ptr<XmlNode> text(const QString& text);

    Kind kind() const { return kind_; }
    bool isElement() const { return kind_ == Kind::Element; }
    bool is(const QString& namespaceUri, QStringView localName) const;
    QString qualifiedName() const { return qualifiedName_; }
    QString namespaceUri() const { return namespaceUri_; }
    QString localName() const { return localName_; }

    // Text of a text node, comment or processing instruction.
    QString data() const { return data_; }
    void setData(const QString& data) { data_ = data; }

    // Attributes: read by namespace and local name (an empty namespace for unprefixed ones),
    // written by qualified name.
    QString attribute(const QString& namespaceUri, QStringView localName) const;
    bool hasAttribute(const QString& namespaceUri, QStringView localName) const;
    void setAttribute(const QString& qualifiedName, const QString& namespaceUri, const QString& value);
    void removeAttribute(const QString& namespaceUri, QStringView localName);
    const QList<XmlAttribute>& attributes() const { return attributes_; }

    // Namespace declarations made on this element: prefix (empty for the default) and URI.
    const QList<std::pair<QString, QString>>& namespaceDeclarations() const { return declarations_; }
    void declareNamespace(const QString& prefix, const QString& uri);

    XmlNode* parent() const { return parent_; }
    int childCount() const { return int(children_.size()); }
    XmlNode* child(int index) const { return children_[size_t(index)].get(); }
    int indexOf(const XmlNode* child) const;
    XmlNode* firstChild(const QString& namespaceUri, QStringView localName) const;
    QList<XmlNode*> children(const QString& namespaceUri, QStringView localName) const;
    XmlNode* nextSibling() const;
    XmlNode* previousSibling() const;
    // The nearest ancestor with that name, or null.
    XmlNode* ancestor(const QString& namespaceUri, QStringView localName) const;

    XmlNode* insertChild(int index, std::unique_ptr<XmlNode> node);
    XmlNode* appendChild(std::unique_ptr<XmlNode> node);
    std::unique_ptr<XmlNode> takeChild(int index);
    // Removes the node from its parent and destroys it.
    void remove();
    std::unique_ptr<XmlNode> clone() const;

    // Every element below this one (not itself) in document order, for which the visitor
    // returns true when the walk should go on.
    void forEachElement(const std::function<bool(XmlNode*)>& visitor);
    // All descendants with that name, in document order.
    QList<XmlNode*> descendants(const QString& namespaceUri, QStringView localName);

private:
    friend class XmlDocument;

    Kind kind_;
    QString qualifiedName_; // target of a processing instruction
    QString namespaceUri_;
    QString localName_;
    QString data_;
    QList<XmlAttribute> attributes_;
    QList<std::pair<QString, QString>> declarations_;
    XmlNode* parent_ = nullptr;
    std::vector<std::unique_ptr<XmlNode>> children_;
};

class XmlDocument {
public:
    XmlDocument() = default;
    XmlDocument(const XmlDocument& other);
    XmlDocument& operator=(const XmlDocument& other);
    XmlDocument(XmlDocument&&) = default;
    XmlDocument& operator=(XmlDocument&&) = default;

    // Throws OfficeError naming the part when the text is not well-formed XML or nests elements
    // deeper than 1000 levels.
    static XmlDocument parse(const QByteArray& xml, const QString& partName);
    QByteArray toBytes() const;

    XmlNode* root() const { return root_.get(); }

    // The prefix bound to the namespace on the root element; when none is, the preferred prefix
    // (or a free variant of it) is declared there.
    QString prefixFor(const QString& namespaceUri, const QString& preferredPrefix);
    // A new element in the namespace, named with the prefix the document uses for it.
    std::unique_ptr<XmlNode> createElement(const QString& namespaceUri, const QString& localName,
                                           const QString& preferredPrefix);
    // Qualified name of an attribute or element in the namespace, as the document writes it.
    QString qualified(const QString& namespaceUri, const QString& localName, const QString& preferredPrefix);

private:
    std::vector<std::unique_ptr<XmlNode>> prolog_; // comments and instructions before the root
    std::unique_ptr<XmlNode> root_;
    bool standalone_ = false;
};

// Characters that XML 1.0 cannot hold (control characters other than tab, line feed and
// carriage return, unpaired surrogates, U+FFFE and U+FFFF) removed.
QString xmlSafeText(const QString& text);

} // namespace zel::office
