#pragma once
// The columns of the record form's grids: the grid view, the embedded detail grids and the
// detail tab grids. Which fields a grid shows follows from its name, the saved column list and
// the detail links of the application; the calculated fields' columns from their definitions.

#include <QList>
#include <QString>
#include <QStringList>

namespace zel::form {

// A field of the grid's dataset as the column rules see it.
struct GridFieldInfo {
    QString name;
    bool autoIncrement = false;
    bool calculated = false;
};

// The detail-side link fields of one detail (either may be empty).
struct DetailLinkFields {
    QString detailField1;
    QString detailField2;
};

// The detail (from 1) whose link fields a grid leaves out, read from its name: the upper-case
// name loses "DBGRIDEHDETAIL" and one more character when it holds that, else its first eight
// characters; a number left selects that detail, nothing left the first detail (0 then: the
// grid follows the rule of the detail grids), anything else none (-1).
int LinkDetailOfGrid(const QString& gridName);

// The fields a grid shows, in order. The saved list ("a,b,c", items trimmed) or, when it is
// empty, every field except auto-increment and calculated ones, "SHAREMEMO" and "USERID" (any
// case) and a field holding "kzm" (any case) whose name before "kzm" is a field too (the
// extension of an attachment). Then "单位名称", "二级单位" and "三级单位" are left out, and the
// link fields of the grid's detail (LinkDetailOfGrid): always for a grid naming its detail,
// unless the caption is "培训资源" for the others. The display twin keeps the "kzm" fields and
// the unit columns and knows no "培训资源" exception.
QStringList FormGridColumnFields(const QString& gridName, const QString& savedList, const QList<GridFieldInfo>& fields,
                                 const QList<DetailLinkFields>& links, const QString& caption, bool displayTwin);

// The column of a calculated field: its title and width (-1: the grid chooses).
struct CalcColumn {
    QString title;
    int width = -1;
};
// From the field's definition "title:expression": the part before the first ":" in a column 70
// pixels wide; a definition without ":" gives "计算<position>" (position on its page, from 1).
CalcColumn CalcColumnOf(const QString& definition, int positionOnPage);

} // namespace zel::form
