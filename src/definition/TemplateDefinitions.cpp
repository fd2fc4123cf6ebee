/*
 * Prepares the data behind Word and Excel templates: which tables hold them, which fields they
 * start with, and which applications and templates a user sees. GenerateTemplateFieldRows reads a
 * table's columns and the application's field list, lets TemplateFieldRows choose and number the
 * fields, and stores the result in one transaction. ReadTemplateApplications runs the query built
 * by TemplateApplicationsQuery and drops the titles that OffersTemplates refuses. The filter
 * functions only build conditions and run nothing.
 */
#include "definition/TemplateDefinitions.h"

#include "library/core/SqlText.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/sys/Paths.h"

#include <QDir>
#include <QFileInfo>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Params;

namespace zel::def {

namespace {

const QString TemplateAllFields = QStringLiteral("*");

// The names of a field list, trimmed; nothing when the list is empty or names every field.
std::optional<QStringList> listedTemplateFields(const QString& fieldList)
{
    // No result means "no restriction", which callers must keep apart from a list. A "*" at any
    // position wins, so "姓名,*" names every field, and a list of blanks and commas counts as empty.
    QStringList names;
    for (const QString& item : fieldList.split(QLatin1Char(','))) {
        const QString name = item.trimmed();
        if (name == TemplateAllFields)
            return std::nullopt;
        if (!name.isEmpty())
            names << name;
    }
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

} // namespace

TemplateTableNames TemplateTablesOf(TemplateKind kind)
{
    if (kind == TemplateKind::Excel)
        return {QStringLiteral("usys_xlstab"), QStringLiteral("usys_xlstab1"), QStringLiteral("xlsFileName")};
    return {QStringLiteral("usys_dotab"), QStringLiteral("usys_dotab1"), QStringLiteral("DotName")};
}

QString StoredTemplateName(const QString& chosenFile, const QString& programDir)
{
    // Only an absolute path with a known program directory is converted; an empty or relative name
    // is returned as it came.
    if (chosenFile.isEmpty() || programDir.isEmpty() || QDir::isRelativePath(chosenFile))
        return chosenFile;
    return zel::sys::storedPath(chosenFile, programDir);
}

NewTemplateRow NewTemplateDefaults(TemplateKind kind, const QString& title, const QString& firstTable)
{
    NewTemplateRow row;
    row.tableName = firstTable;
    row.appName = title;
    // A Word row leaves the sheet, report and first row at the struct's defaults. For Excel, the
    // title "人事" gives the report name "人事统计表".
    if (kind == TemplateKind::Excel) {
        row.firstRow = 3;
        row.sheetName = title;
        row.reportName = title + QStringLiteral("统计表");
    }
    return row;
}

QList<TemplateFieldRow> TemplateFieldRows(TemplateKind kind, const QStringList& tableFields, const QString& fieldList)
{
    const std::optional<QStringList> listed = listedTemplateFields(fieldList);
    QList<TemplateFieldRow> rows;
    // The result follows the order of the table's fields, not that of the field list, and a listed
    // name the table lacks is ignored.
    for (const QString& f : tableFields) {
        const QString name = f.trimmed();
        if (name.isEmpty() || (listed && !listed->contains(name, Qt::CaseInsensitive)))
            continue;
        if (kind == TemplateKind::Word) {
            // The bookmark starts out with the field's own name; the column number has no use for
            // Word.
            rows.append({name, name, 0});
        } else if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0) {
            // The number comes from the rows kept so far, so skipped fields leave no gap: ID, 姓名,
            // 性别 give 姓名 column 1 and 性别 column 2.
            rows.append({name, QString(), int(rows.size()) + 1});
        }
    }
    return rows;
}

int GenerateTemplateFieldRows(Connection& c, TemplateKind kind, int templateId, const QString& table,
                              const QString& appTitle)
{
    const TemplateTableNames names = TemplateTablesOf(kind);
    const Params idParam{{QStringLiteral("ID"), templateId}};
    // A template that already has field rows is left untouched, so a second call adds no
    // duplicates. The 0 returned here is the same as for a table that yields no fields.
    if (c.prepare(QStringLiteral("Select * from ") + names.rows + QStringLiteral(" where TableId = :ID"), idParam)
            .step())
        return 0;

    const QString tableName = table.trimmed();
    if (tableName.isEmpty() || !c.tableExists(tableName))
        throw DbError(QStringLiteral("数据表不存在..."));
    QString fieldList;
    {
        // The block ends the statement before the columns are read and the transaction begins. If
        // no application has this title, the list stays empty and every field is taken.
        zel::db::Statement st = c.prepare(QStringLiteral(
                                              "select FirstFieldlist from usys_system where AppTitle=:HostTitle"),
                                          {{QStringLiteral("HostTitle"), appTitle}});
        if (st.step())
            fieldList = st.value(0).toString();
    }
    QStringList fields;
    for (const zel::db::ColumnInfo& column : c.columns(tableName))
        fields << column.name;
    const QList<TemplateFieldRow> rows = TemplateFieldRows(kind, fields, fieldList);

    const QString insert = kind == TemplateKind::Word
        ? QStringLiteral("insert into usys_dotab1 (Tableid, [Field], BookMark) values (:id, :field, :bookmark)")
        : QStringLiteral("insert into usys_xlstab1 (Tableid, [Field], col) values (:id, :field, :col)");
    // The commit is reached only after all inserts have run, so a failing one leaves the function
    // by its exception before anything is committed.
    zel::db::Transaction work(c);
    for (const TemplateFieldRow& row : rows) {
        Params params{{QStringLiteral("id"), templateId}, {QStringLiteral("field"), row.field}};
        // The name bound here must match the placeholder in the insert chosen above for the same
        // kind.
        if (kind == TemplateKind::Word)
            params.append({QStringLiteral("bookmark"), row.bookmark});
        else
            params.append({QStringLiteral("col"), row.col});
        c.execute(insert, params);
    }
    work.commit();
    return int(rows.size());
}

TemplateApplicationQuery TemplateApplicationsQuery(bool administrator, const QString& user)
{
    TemplateApplicationQuery q;
    // ReadTemplateApplications reads these columns by position, so their order must not change
    // alone. The parentheses make the owner condition added below apply to both flags.
    q.sql = QStringLiteral("Select DISTINCT firsttable,DatabasAlias,Apptitle,flag from usys_system "
                           "where (flag=:HostFlag or flag=:HostFlag1)");
    q.params = {{QStringLiteral("HostFlag"), QStringLiteral("0")}, {QStringLiteral("HostFlag1"), QStringLiteral("1")}};
    if (!administrator) {
        q.sql += QStringLiteral(" and Owner=:HostOwner");
        q.params.append({QStringLiteral("HostOwner"), user});
    }
    return q;
}

bool OffersTemplates(const QString& title, const QString& flag)
{
    // "信息统计" is refused whatever its flag. Other titles are refused by their ending only with flag
    // "1": "工资统计" is offered with "0" but not with "1".
    const QString t = title.trimmed();
    if (t == QStringLiteral("信息统计"))
        return false;
    const bool tableWindow = flag.trimmed() == QLatin1String("1");
    return !(tableWindow && (t.endsWith(QStringLiteral("统计")) || t.endsWith(QStringLiteral("列表"))));
}

QList<TemplateApplication> ReadTemplateApplications(Connection& c, bool administrator, const QString& user)
{
    const TemplateApplicationQuery q = TemplateApplicationsQuery(administrator, user);
    zel::db::Statement st = c.prepare(q.sql, q.params);
    QList<TemplateApplication> apps;
    while (st.step()) {
        const QString title = st.value(2).toString();
        if (OffersTemplates(title, st.value(3).toString()))
            apps.append({title.trimmed(), st.value(0).toString().trimmed(), st.value(1).toString()});
    }
    return apps;
}

// An empty result means no filter at all, so a user without templates must get a condition that
// matches nothing; an empty text would show the whole list.
QString TemplateListFilter(bool administrator, const QString& ownedFilter)
{
    if (administrator)
        return {};
    // The list's ids are positive auto numbers: a user who owns nothing sees no template.
    return ownedFilter.isEmpty() ? QStringLiteral("Tableid<0") : ownedFilter;
}

bool ShowsApplicationTree(bool administrator, const QString& ownedFilter)
{
    return administrator || !ownedFilter.isEmpty();
}

QString ApplicationTemplateFilter(const QString& title)
{
    // The title becomes part of the condition's text instead of a bound parameter, so it has to
    // pass through QuotedStr.
    return QStringLiteral("AppName=") + QuotedStr(title);
}

QStringList MissingTemplateTables(const Connection& c)
{
    // An empty result means all four tables exist.
    QStringList missing;
    for (const QString& t : {QStringLiteral("usys_dotab"), QStringLiteral("usys_dotab1"), QStringLiteral("usys_xlstab"),
                             QStringLiteral("usys_xlstab1")})
        if (!c.tableExists(t))
            missing << t;
    return missing;
}

void CreateTemplateTables()
{
    // All four are requested, without asking MissingTemplateTables which ones are absent.
    CreateDotabTable();
    CreateDotab1Table();
    CreateXlsTable();
    CreateXls1Table();
}

} // namespace zel::def
