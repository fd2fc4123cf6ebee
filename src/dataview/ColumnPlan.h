#pragma once
// The decision, field by field, of the table window's grid columns: which fields get a column and
// in which order, their titles from the dictionary, widths, read-only marks, pick lists and
// footers. QtCore only; the window turns the plan into grid columns.

#include "library/directory/Dictionary.h"
#include "platform/db/DbTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zel {

// What a footer row shows in a column.
enum class FooterCellKind { None, Sum, Average, Count, Label };
// The kinds of footer rows, in the order they appear.
enum class FooterRowKind { Sum, Average, Count };

struct PlannedFooter {
    FooterCellKind kind = FooterCellKind::None;
    QString label; // the text of a Label cell
    bool operator==(const PlannedFooter&) const = default;
};

// Background of read-only columns (TColor $00F0FBFF).
inline constexpr qint64 ReadOnlyColumnColor = 0x00F0FBFF;
// Widest column the plan gives, in pixels.
inline constexpr int MaxColumnWidth = 150;

struct FieldInfo {
    QString name;
    zel::db::FieldType type = zel::db::FieldType::Unknown;
    int size = 0;
};

struct PlannedColumn {
    QString fieldName;
    QString title;
    int width = 0;
    bool visible = true;
    bool readOnly = false;
    qint64 background = -1; // a TColor, or -1 for the grid's own colour
    QStringList pickList;
    bool closedList = false; // the value must be chosen from pickList
    bool titleButton = true; // the title sorts
    bool centreTitle = false;
    QList<PlannedFooter> footers; // one entry per footer row
};

struct ColumnPlan {
    QList<PlannedColumn> columns;
    QList<FooterRowKind> footerRows;
    QString remarkNote;          // the double-click notes of extension columns
    bool fileOperations = false; // a picture or OLE field got a column
};

struct ColumnPlanOptions {
    bool externalSource = false;   // ExternalSourceMode
    bool statDirectSource = false; // the window shows a table as it stands, not an application
    bool administrator = false;    // UserLevel 0
    bool centreTitles = false;     // [Control] GridTitleAlign
    int charWidth = 7;             // average character width of the grid font, in pixels
    // Width of a title text in pixels; none counts titles as 0 wide.
    std::function<int(const QString&)> titleWidth;
    // Whether the user's field rights deny writing a field; none denies nothing.
    std::function<bool(const QString& field)> writeDenied;
    // The window's application, for which lookup value lists are read.
    LookupApp app;
};

// What the dictionary says of a field's column, in the main grid and the detail grids alike.
struct ColumnRule {
    QStringList pickList;    // the value list, one entry a line
    bool closedList = false; // the value must be chosen from the list (ChooseInput)
    bool readOnly = false;
};

// The rule of a field under a dictionary key (the application's title, a detail table's name):
// the key's own row, or the public row (no table name) when the key's row gives no value list and
// the key has no row for the field. Date and date-time fields read the key's row for the
// read-only mark only; outside the library (externalSource) other fields read nothing. The column
// is read-only as well for "UserID" when the user is not an administrator, and where the field
// rights deny writing.
ColumnRule GridColumnRule(const QString& key, const QString& field, zel::db::FieldType type,
                          const ColumnPlanOptions& options);
// The same rule from the dictionary rows of the key (own) and the public rows (common), read once
// for all the columns of a grid.
ColumnRule GridColumnRule(const DictionaryFields& own, const DictionaryFields& common, const QString& field,
                          zel::db::FieldType type, const ColumnPlanOptions& options);

// The current user's field write rights on the application appIdText (a window's own, from its
// context) as writeDenied takes them; none outside the library. A right that cannot be read denies
// nothing. They name the application's own fields: the main grid's, not the detail tables'.
std::function<bool(const QString& field)> FieldWriteRights(const QString& appIdText);

// True for the field types that sums and averages apply to.
bool IsSummableType(zel::db::FieldType type);
// Display width in characters of a field of a type and size, as a grid sizes its column.
int DefaultDisplayWidth(zel::db::FieldType type, int size);

// The comma list of fields to show ("FieldList" of the view settings; empty: every field in
// dataset order) applied to the dataset's fields: names the dataset lacks are dropped. Reads the
// dictionary of the title (titles, rules, footers); its errors leave the column as it is.
ColumnPlan PlanGridColumns(const QString& title, const QList<FieldInfo>& fields, const QString& fieldList,
                           const ColumnPlanOptions& options);

} // namespace zel
