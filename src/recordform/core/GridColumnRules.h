#pragma once
// The columns of the calculated fields of the record form's grid view, from their definitions.
// (Which fields a grid shows is FormGridColumnFields of library/records/DetailBinding.)

#include <QList>
#include <QString>
#include <QStringList>

namespace zel::form {

// The column of a calculated field: its title and width (-1: the grid chooses).
struct CalcColumn {
    QString title;
    int width = -1;
};
// From the field's definition "title:expression": the part before the first ":" in a column 70
// pixels wide; a definition without ":" gives "计算<position>" (position on its page, from 1).
CalcColumn CalcColumnOf(const QString& definition, int positionOnPage);

} // namespace zel::form
