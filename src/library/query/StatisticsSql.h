#pragma once
// The statements of the statistics wizard: counts of a field's values, sums of a field grouped
// by another, by year or by year and month of a date, and the count of records that leave the
// field empty, for the library (Jet on SQLite), SQL Server and Oracle.
//
// The conditions (the caller's row filter, the department of an ordinary user, the query's
// condition and the date scope) are kept apart and joined "where (…) and (…)" only when a
// statement is assembled, so any of them may be missing. Values that come from users are bound
// as parameters, never written into the text.

#include "platform/db/DbTypes.h"

#include <QDate>
#include <QString>

namespace zel {

enum class StatDialect { Library, SqlServer, Oracle };

enum class StatKind {
    Count,       // count(F) by the values of F
    Sum,         // sum(F) grouped by G
    ByYear,      // sum(F) by the year of the date G (and by G1)
    ByYearMonth, // sum(F) by year and month ("2024-01") of the date G (and by G1)
};

enum class StatDateScope { All, ThisYear, Year, Range };

struct StatStatement {
    QString sql;
    db::Params params;
};

// A row added after the grouped rows of a count: its label and its count.
struct StatExtraRow {
    QString label;
    qint64 count = 0;
};

// The dates of one age range on a date field: from `from` (inclusive) to before `before`, either
// end open when invalid; `never` for a range that holds no date.
struct StatPeriod {
    QDate from;
    QDate before;
    bool never = false;
};

class StatisticsSql {
public:
    explicit StatisticsSql(StatDialect dialect = StatDialect::Library) : dialect_(dialect) {}

    StatDialect dialect() const { return dialect_; }

    // A table name, or a SELECT text that is read as "(…) AS S" ("(…) S" on Oracle).
    void setSource(const QString& tableOrSelect) { source_ = tableOrSelect; }

    // The statistic: field F, group field G (Sum, ByYear, ByYearMonth) and the second group
    // field G1 (ByYear, ByYearMonth, optional). A sum without a group field is the count.
    // The caption names the count's first column.
    void setStatistic(StatKind kind, const QString& field, const QString& caption, const QString& group = {},
                      const QString& group1 = {});

    // The caller's row filter (a condition text of the program's own, e.g. "a=1 or b=2").
    void setCallerCondition(const QString& condition) { caller_ = condition.trimmed(); }
    // The query dialog's condition; empty when the query is released.
    void setQueryCondition(const QString& condition, const db::Params& params = {});

    // The department rule: an ordinary user (level other than 0 or 1) with a department sees
    // only the department's records, "[部门]=:dept" added to the caller's condition — only when
    // the source has that column, else the caller's condition alone applies. Returns whether
    // the condition applies.
    bool setDepartment(int userLevel, const QString& department, bool sourceHasColumn);

    // The date scope of the date field D: everything, this year (of `today`), the given year
    // (1900..2098) or the days from `from` to `to`. Each is a period [first day, next first
    // day), so a date-time on the last day counts. Returns false, leaving the scope as it was,
    // for a year out of range or an end before the start.
    bool setDateScope(const QString& dateField, StatDateScope scope, int year = 0, const QDate& from = {},
                      const QDate& to = {}, const QDate& today = QDate::currentDate());

    // The name of a count's first column: the caption, or the field without one.
    QString countColumn() const { return caption_.isEmpty() ? field_ : caption_; }

    // The date scope's condition as it is joined, empty for everything.
    QString dateCondition() const { return dateCondition_; }

    // The grouped statement, ordered by its first column.
    StatStatement grouped() const;
    // The grouped statement of a count with a third column zel_all, the rows of each group: the
    // group of empty values (first column null) then holds the unfilled count, so one reading of
    // the source gives the groups, the values present and the 未填 row. Other kinds: grouped().
    StatStatement countedGroups() const;
    // What the statistics window shows: the grouped rows without the group of empty values,
    // ordered by the first column, then (for a count only) the extra rows in their order, their
    // labels and counts bound.
    StatStatement result(const QList<StatExtraRow>& extraRows = {}) const;
    // Bound rows (label, count) as a result with the columns labelColumn and 计数, in their order:
    // the counts of an age-range field, which need no work table.
    StatStatement rowsResult(const QString& labelColumn, const QList<StatExtraRow>& rows) const;
    // The number of dates of the date field in each period, under all conditions, as one row of
    // the columns r0, r1, …: one reading of the source. Values that are no date text are left out.
    StatStatement periodCounts(const QString& dateField, const QList<StatPeriod>& periods) const;
    // The number of records (under all conditions) whose field is null.
    StatStatement unfilledCount() const;
    // The values of a field under all conditions, e.g. to count an age-range field's records.
    StatStatement fieldValues(const QString& field) const;

    // The work table that holds the grouped rows: none for the library (its result is read
    // from grouped() and lives in memory, so the library file is not written and two users
    // never meet), "#TJTmp" on SQL Server (a temporary table of the session), and on Oracle
    // "TJTMP_" + the connection's own tag (letters, digits and "_").
    QString workTableName(const QString& ownTag = {}) const;
    // The statement that fills it (empty for the library); its rows are read with
    // readWorkTable() and it is dropped with dropWorkTable().
    StatStatement workTable(const QString& ownTag = {}) const;
    QString readWorkTable(const QString& ownTag = {}) const;
    QString dropWorkTable(const QString& ownTag = {}) const;

    // A name in the dialect's quotes: [name] (library, SQL Server), "name" (Oracle).
    QString name(const QString& name) const;
    // A date as a literal: #2024-01-01#, '2024-01-01' or DATE '2024-01-01'.
    QString dateLiteral(const QDate& date) const;
    // The FROM part: the table's name or the SELECT in brackets with the alias S.
    QString sourceText() const;
    // The conditions joined: "where (a) and (b)", or empty.
    QString whereText(const QString& extra = {}) const;

private:
    QString groupedSelect(const QString& into, bool withoutEmptyGroup = false, bool part = false,
                          bool withAll = false) const;
    QString extraRowsSelect(const QList<StatExtraRow>& rows, qsizetype from, db::Params& params, bool part) const;
    db::Params allParams() const;

    StatDialect dialect_;
    QString source_;
    StatKind kind_ = StatKind::Count;
    QString field_, caption_, group_, group1_;
    QString caller_;
    QString department_;
    QString query_;
    db::Params queryParams_;
    QString dateCondition_;
};

} // namespace zel
