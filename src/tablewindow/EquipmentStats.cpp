/*
 * Counts equipment per department and per date and brand, then writes the counts into a workbook
 * made from a template. CrossTabulate builds the table, and WriteEquipmentStatistics indexes it
 * without checks, so each row of counts must be as long as the column list, and counts and totals
 * as long as the department list.
 */
#include "tablewindow/EquipmentStats.h"

#include "library/output/TemplateOutput.h"
#include "platform/office/LibreOffice.h"
#include "platform/office/XlsxDocument.h"

#include <QMap>

using namespace zel;

EquipmentCrossTable CrossTabulate(const QList<EquipmentRecord>& records)
{
    QMap<QString, QMap<QString, int>> cells;
    // Serves as a sorted set: the keys come out once each and in ascending order.
    QMap<QString, bool> columns;
    for (const EquipmentRecord& r : records) {
        // With the date in front the columns sort by date first and by brand within a date.
        const QString column = r.date + QLatin1Char(':') + r.brand;
        ++cells[r.department][column];
        columns.insert(column, true);
    }
    EquipmentCrossTable t;
    t.columns = columns.keys();
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        t.departments << it.key();
        QList<int> row;
        int total = 0;
        for (const QString& c : std::as_const(t.columns)) {
            // A pair the department does not have yields 0, so the rows all have the same length.
            const int n = it.value().value(c);
            row << n;
            total += n;
        }
        t.counts << row;
        t.totals << total;
    }
    return t;
}

void WriteEquipmentStatistics(const QString& templateFile, const QString& outputFile, const EquipmentCrossTable& table,
                              const std::function<QString(const QString&, const QString&)>& price)
{
    zel::office::XlsxDocument book = zel::office::XlsxDocument::load(
        zel::office::LibreOffice::openXmlFile(templateFile));
    const int sheet = book.sheetIndex(QStringLiteral("sheet1"));
    if (sheet < 0)
        throw TemplateError(QStringLiteral("指定的Sheet名:sheet1未发现，请检查！"));
    // The statistics query's columns: department, (unused), total, then the date-and-brand
    // columns from the fourth on; column i of the query goes to sheet column i - 1.
    const int fieldCount = 3 + int(table.columns.size());
    for (int n = 0; n < table.departments.size(); ++n)
        book.setCellText(sheet, 5 + n, 1, table.departments[n]);
    for (int k = 0; k < table.columns.size(); ++k) {
        const int column = 3 + k - 1;
        const QString name = table.columns[k];
        // Split at the first colon: "2020-01-05:A:B" gives the brand "A:B", so a brand may contain
        // a colon but a date may not.
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        const QString date = name.left(colon);
        const QString brand = name.mid(colon + 1);
        book.setCellText(sheet, 2, column, brand);
        book.setCellText(sheet, 3, column, date);
        if (price) {
            const QString p = price(date, brand);
            bool isNumber = false;
            const double v = p.toDouble(&isNumber);
            // A numeric price is stored as a number, other text as text; for an empty one the
            // template's cell is left alone.
            if (isNumber)
                book.setCellNumber(sheet, 4, column, v);
            else if (!p.isEmpty())
                book.setCellText(sheet, 4, column, p);
        }
        for (int n = 0; n < table.departments.size(); ++n)
            book.setCellNumber(sheet, 5 + n, column, table.counts[n][k]);
    }
    // With four date-and-brand columns fieldCount is 7: the counts fill columns 2 to 5 and the
    // total goes to column 6.
    book.setCellText(sheet, 3, fieldCount - 1, QStringLiteral("合计"));
    for (int n = 0; n < table.departments.size(); ++n)
        book.setCellNumber(sheet, 5 + n, fieldCount - 1, table.totals[n]);
    // The frame reaches at least row 26, which 22 departments fill exactly (4 + 22); with 30 it
    // ends at row 34.
    book.setThinBorders(sheet, 2, 1, std::max(26, 4 + int(table.departments.size())), fieldCount - 1);
    book.save(outputFile);
}
