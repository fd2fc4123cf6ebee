#pragma once
// The rules of the template definitions ("模板定义"): which applications an administrator may
// give templates, the values of a new template row, the stored name of a chosen template file and
// the field rows generated for a template. Word templates live in usys_dotab (the list) and
// usys_dotab1 (field to bookmark), Excel templates in usys_xlstab and usys_xlstab1 (field to
// column); the record forms and the table window read them (library/output/TemplateOutput.h).

#include "platform/db/DbTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zel::db {
class Connection;
}

namespace zel::def {

enum class TemplateKind { Word, Excel };

// The two tables of a kind and the list's file-name column.
struct TemplateTableNames {
    QString list;     // usys_dotab / usys_xlstab
    QString rows;     // usys_dotab1 / usys_xlstab1
    QString fileName; // DotName / xlsFileName
};
TemplateTableNames TemplateTablesOf(TemplateKind kind);

// The name stored for a chosen template file: below the program folder it is relative to it,
// with "\" separators; anywhere else it is the path as chosen. Only a leading program folder
// counts: the same folder name further inside a path is kept.
QString StoredTemplateName(const QString& chosenFile, const QString& programDir);

// The values of a new template row of an application (its title and first table). An Excel
// template starts at row 3 of the sheet named like the application, under the report title
// "<title>统计表".
struct NewTemplateRow {
    QString tableName;
    QString appName;
    std::optional<int> firstRow; // Excel only, as the two texts below
    QString sheetName;
    QString reportName;
};
NewTemplateRow NewTemplateDefaults(TemplateKind kind, const QString& title, const QString& firstTable);

// One generated field row: Word rows map the field to the bookmark of its name, Excel rows to a
// column (1 = A).
struct TemplateFieldRow {
    QString field;
    QString bookmark; // Word
    int col = 0;      // Excel
};
// The rows of a template over the table's fields, in field order: only the fields named in the
// comma-separated field list (letter case ignored), or all of them when it is empty or names
// "*". Excel leaves out a field named ID (any letter case) and numbers the others 1, 2, 3, ...
QList<TemplateFieldRow> TemplateFieldRows(TemplateKind kind, const QStringList& tableFields, const QString& fieldList);

// Writes the field rows of a template that has none yet: the fields of its table, limited by
// the FirstFieldlist of the application the template belongs to. All rows or none are written.
// Returns the number written (0 when the template had rows already). Throws zel::db::DbError
// when the table does not exist or a statement fails.
int GenerateTemplateFieldRows(zel::db::Connection& c, TemplateKind kind, int templateId, const QString& table,
                              const QString& appTitle);

// An application that may have templates: its title, first table and database alias.
struct TemplateApplication {
    QString title;
    QString firstTable;
    QString alias;
};
// The statement that lists the record-form (flag "0") and table-window (flag "1") applications,
// for anyone but the administrator only those the user owns; every value is bound.
struct TemplateApplicationQuery {
    QString sql;
    zel::db::Params params;
};
TemplateApplicationQuery TemplateApplicationsQuery(bool administrator, const QString& user);
// Whether a row of that statement is offered: not "信息统计", and no table window whose title
// ends in "统计" or "列表".
bool OffersTemplates(const QString& title, const QString& flag);
// The applications offered, in the statement's order. Throws zel::db::DbError.
QList<TemplateApplication> ReadTemplateApplications(zel::db::Connection& c, bool administrator, const QString& user);

// The filter of the template list for a user: none for the administrator; otherwise the rows of
// the applications the user owns (ownedFilter, "AppName='<title>' or ..."), and no row at all
// when he owns none.
QString TemplateListFilter(bool administrator, const QString& ownedFilter);
// Whether the applications are shown as a tree: not for a user other than the administrator who
// owns no application.
bool ShowsApplicationTree(bool administrator, const QString& ownedFilter);
// The filter of the template list on one application.
QString ApplicationTemplateFilter(const QString& title);

// The template tables the library lacks (of the four, in their order).
QStringList MissingTemplateTables(const zel::db::Connection& c);
// Creates those of the four template tables that are missing on the library connection.
// Throws zel::db::DbError.
void CreateTemplateTables();

} // namespace zel::def
