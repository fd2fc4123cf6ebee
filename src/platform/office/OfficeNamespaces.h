#pragma once
// Namespace and relationship names of the Office Open XML formats.

#include <QString>

namespace zel::office::ns {

inline const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
inline const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
inline const QString WP = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
inline const QString A = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
inline const QString PIC = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
inline const QString S = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
inline const QString PackageRels = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
inline const QString ContentTypes = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
inline const QString Xml = QStringLiteral("http://www.w3.org/XML/1998/namespace");

inline const QString OfficeDocumentRel = QStringLiteral(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");
inline const QString ImageRel = QStringLiteral(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
inline const QString WorksheetRel = QStringLiteral(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet");
inline const QString SharedStringsRel = QStringLiteral(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings");
inline const QString StylesRel = QStringLiteral(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles");

} // namespace zel::office::ns

namespace zel::office {

class ZipPackage;

// The package part that a relationship of the given type in the package's root relationships
// points at ("word/document.xml"); empty when there is none.
QString rootPartOfType(const ZipPackage& package, const QString& relationshipType);
// The relationships part of a part: "word/document.xml" gives "word/_rels/document.xml.rels".
QString relationshipsPartOf(const QString& part);
// A relationship target resolved against the folder of the part that holds it.
QString resolvePartTarget(const QString& sourcePart, const QString& target);

} // namespace zel::office
