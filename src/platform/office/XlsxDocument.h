#pragma once
// An Excel workbook (xlsx) read into memory to fill a template the user made: cell values,
// rows and cell borders; and to read a workbook back. Rows and columns count from 1.

#include "platform/office/XmlTree.h"
#include "platform/office/ZipPackage.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace zel::office {

class XlsxDocument {
public:
    // Throw OfficeError naming the file when it is no readable xlsx.
    static XlsxDocument load(const QString& path);
    static XlsxDocument fromPackage(const ZipPackage& package, const QString& nameForMessages);

    // Writes the workbook (atomically); throws OfficeError naming the file.
    void save(const QString& path);

    QStringList sheetNames() const;
    // The sheet's index, -1 when there is none of that name (letter case ignored).
    int sheetIndex(const QString& name) const;

    // The cell's value as text: a string as it is, a number as the file writes it; empty for an
    // empty or missing cell.
    QString cellText(int sheet, int row, int column);
    // The sheet's used rows, from row 1 to the last row with a cell, each up to its last cell.
    QList<QStringList> rows(int sheet);
    int lastRow(int sheet);

    // Writing keeps the cell's own format.
    void setCellText(int sheet, int row, int column, const QString& text);
    void setCellNumber(int sheet, int row, int column, double number);
    // Every cell of the range gets a thin line on all four sides (missing cells are made).
    void setThinBorders(int sheet, int firstRow, int firstColumn, int lastRow, int lastColumn);
    // Whether the cell's format draws a line on all four sides.
    bool hasAllBorders(int sheet, int row, int column);

    // "A1" style reference of a cell.
    static QString cellReference(int row, int column);

private:
    struct Sheet {
        QString name;
        QString part;
        std::unique_ptr<XmlDocument> xml; // parsed on first use
    };

    XmlDocument& sheetXml(int sheet);
    XmlNode* sheetData(int sheet);
    XmlNode* findCell(int sheet, int row, int column, bool create);
    XmlDocument& styles();
    void clearCell(XmlNode* cell);

    ZipPackage package_;
    QString name_;
    QString workbookPart_;
    QString stylesPart_;
    std::vector<Sheet> sheets_;
    QStringList sharedStrings_;
    std::unique_ptr<XmlDocument> styles_;
};

} // namespace zel::office
