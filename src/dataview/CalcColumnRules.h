#pragma once
// The calculated columns and the field view of a data window's grid, without widgets: what a stored
// calculated column says, how its value is shown, which fields the field view lists and what it
// writes back into the view settings.

#include "platform/db/DbTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zel::text {
class IniFile;
}

namespace zel {

// The most calculated columns a window shows (CalcField0 .. CalcField10).
inline constexpr int MaxCalcFields = 11;

// The text of a calculated value: at most two decimals, no trailing zeros, no thousands
// separator, nothing for 0.
QString CalcValueText(double value);

// A field of the dataset as the field view sees it.
struct ViewField {
    QString name;
    zel::db::FieldType type = zel::db::FieldType::Unknown;
    bool calculated = false;
};

// An entry of the field view's list: the caption shown, the field it stands for, and whether
// the grid shows it.
struct ViewFieldEntry {
    QString caption;
    QString field;
    bool checked = false;
};

// The entries of the field view: the fields of the stored field list (checked, in their order),
// then the other fields in dataset order (unchecked; all checked when there is no field list).
// Auto-increment and calculated fields and SHAREMEMO and USERID (any case) are not listed; a
// caption is listed once; entries of the field list that name no listed field are dropped.
QList<ViewFieldEntry> ViewFieldEntries(const QList<ViewField>& fields, const QString& fieldList,
                                       const std::function<QString(const QString&)>& captionOf);

// A calculated column: its caption and expression.
struct CalcColumn {
    QString caption;
    QString expression;
};

// The calculated columns stored in a section (CalcFieldCount entries CalcField<n>); an entry
// that does not split at ":" into a caption and an expression is skipped.
QList<CalcColumn> ReadCalcColumns(const zel::text::IniFile& ini, const QString& section);

// Writes the view: FieldList (the checked fields in list order), CalcFieldCount and CalcField<n>
// (caption:expression, numbered from 0); entries left from an earlier, longer list are removed.
void WriteFieldView(zel::text::IniFile& ini, const QString& section, const QList<ViewFieldEntry>& entries,
                    const QList<CalcColumn>& calcColumns);

} // namespace zel
