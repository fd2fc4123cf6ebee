#pragma once
// A Word document (docx) read into memory to fill a template the user made: texts at bookmarks,
// results of legacy text form fields (for printing onto pre-printed forms), tables and pictures
// at bookmarks; and to read such a document back.
//
// Bookmark and form-field names compare without regard to letter case, as Word treats them.

#include "platform/office/XmlTree.h"
#include "platform/office/ZipPackage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zel::office {

class DocxDocument {
public:
    // Throw OfficeError naming the file when it is no readable docx.
    static DocxDocument load(const QString& path);
    static DocxDocument fromPackage(const ZipPackage& package, const QString& nameForMessages);

    // Writes the document (atomically); throws OfficeError naming the file.
    void save(const QString& path) const;
    ZipPackage package() const;

    QStringList bookmarkNames() const;
    bool hasBookmark(const QString& name) const;
    // Replaces what the bookmark encloses by the text (line breaks and tabs kept), formatted like
    // the text around it; the bookmark then encloses the new text. False without such a bookmark.
    bool setBookmarkText(const QString& name, const QString& text);
    // The text the bookmark encloses.
    QString bookmarkText(const QString& name) const;

    QStringList formFieldNames() const;
    bool hasFormField(const QString& name) const;
    // Replaces the shown result of the text form field. False without such a field.
    bool setFormFieldText(const QString& name, const QString& text);
    QString formFieldText(const QString& name) const;

    // Puts the picture (any format Qt reads; stored as PNG unless it is PNG or JPEG) inline at the
    // bookmark, in its natural size scaled down to the width of the table cell or page that holds
    // it. False without such a bookmark or when the bytes hold no picture.
    bool setBookmarkPicture(const QString& name, const QByteArray& picture);

    // Puts a table of the rows (the first row holds the titles) at the bookmark's paragraph: before
    // it when nothing precedes the bookmark there, else after it. The table spans the cell or the
    // page text width in equal columns. False without such a bookmark.
    bool insertTableAtBookmark(const QString& name, const QList<QStringList>& rows, bool borders);

    // Tables in document order (nested ones included); rows of cell texts.
    int tableCount() const;
    QList<QStringList> tableText(int index) const;
    // Sets the text of a cell (0-based); false when the table has no such cell.
    bool setTableCellText(int table, int row, int column, const QString& text);
    // Appends copies of the row (0-based) after it; false when there is no such row.
    bool duplicateTableRow(int table, int row, int copies);

    // Pictures shown inline whose image part is in the package.
    int pictureCount() const;
    // The text of the body: one line per paragraph, table cells as paragraphs.
    QString text() const;

    // The main document part, for callers that edit it further.
    XmlDocument& xml() { return doc_; }

private:
    struct Bookmark {
        XmlNode* start = nullptr;
        XmlNode* end = nullptr; // null when the file has no matching end
    };
    struct FormField {
        XmlNode* beginRun = nullptr;
        XmlNode* separateRun = nullptr; // null when the field shows no result
        XmlNode* endRun = nullptr;
    };

    Bookmark findBookmark(const QString& name) const;
    FormField findFormField(const QString& name) const;
    std::unique_ptr<XmlNode> makeRun(const QString& text, const XmlNode* formatFrom);
    const XmlNode* formatNear(const XmlNode* start, const XmlNode* end) const;
    XmlNode* paragraphOf(XmlNode* node) const;
    int availableWidth(const XmlNode* paragraph) const; // twips
    QString relationshipsPart() const;
    QString addImagePart(const QByteArray& bytes, const QString& extension, const QString& contentType);

    ZipPackage package_;
    QString mainPart_;
    XmlDocument doc_;
    QString name_;
};

} // namespace zel::office
