/*
 * Follows relationships between package parts: from a part to its relationships part, and from a
 * target to a part name without a leading slash.
 */
#include "platform/office/OfficeNamespaces.h"

#include "platform/office/XmlTree.h"
#include "platform/office/ZipPackage.h"

#include <QDir>

namespace zel::office {

QString relationshipsPartOf(const QString& part)
{
    // Without a slash the index is -1, so the folder is empty: "a.xml" gives "_rels/a.xml.rels".
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

QString resolvePartTarget(const QString& sourcePart, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    QString path = QDir::cleanPath(sourcePart.left(slash + 1) + target);
    // Steps above the package root are dropped: from "word/document.xml", "../../x.xml" becomes
    // "../x.xml" and then "x.xml".
    while (path.startsWith(QLatin1String("../")))
        path = path.mid(3);
    return path;
}

QString rootPartOfType(const ZipPackage& package, const QString& relationshipType)
{
    const QByteArray rels = package.part(QStringLiteral("_rels/.rels"));
    if (rels.isEmpty())
        return {};
    XmlDocument doc = XmlDocument::parse(rels, QStringLiteral("_rels/.rels"));
    for (XmlNode* r : doc.root()->children(ns::PackageRels, u"Relationship")) {
        if (r->attribute(QString(), u"Type") == relationshipType)
            return resolvePartTarget(QString(), r->attribute(QString(), u"Target"));
    }
    return {};
}

} // namespace zel::office
