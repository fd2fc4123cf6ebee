#pragma once
// The equipment statistics workbook: the equipment shown, counted per department and per
// purchase date and brand (the cross table), written into the template "模板\设备统计表.xls":
// brands in row 2, dates in row 3, unit prices in row 4, one row per department from row 5
// with its counts and its total in the last column, framed with thin lines.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct EquipmentRecord {
    QString department;
    QString date; // the purchase date as "yyyy-mm-dd" (a value that is no date as it is)
    QString brand;
};

struct EquipmentCrossTable {
    QStringList departments;  // ascending
    QStringList columns;      // "date:brand", ascending
    QList<QList<int>> counts; // [department][column]
    QList<int> totals;        // per department
};

EquipmentCrossTable CrossTabulate(const QList<EquipmentRecord>& records);

// Fills the sheet "sheet1" of the template into a new workbook file. The unit price of a date
// and brand comes from the function (empty: none). Throws zel::office::OfficeError naming the
// file, or TemplateError when the template has no sheet "sheet1".
void WriteEquipmentStatistics(const QString& templateFile, const QString& outputFile, const EquipmentCrossTable& table,
                              const std::function<QString(const QString& date, const QString& brand)>& price);
