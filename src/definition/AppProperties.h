#pragma once
// The data of the application-properties dialog: the users with their rights on one application
// (usys_displist), a user's read and write rights on its fields (usys_dispField), the check of
// the field and grouping lists against the application's table, and the save of the rights and
// the properties (usys_system) together.
//
// QtCore only. Database errors throw zel::db::DbError.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace zel::db {
class Connection;
}

namespace zel::def {

// The six rights of a user, in the order the dialog keeps them.
enum class AppRight { Add, Delete, Browse, Update, Print, Export };
inline constexpr int AppRightCount = 6;
using AppRights = std::array<bool, AppRightCount>;

// Ticks or clears one right: ticking 删除, 打印 or 导出 also ticks 浏览; clearing them leaves 浏览
// as it is.
void TickAppRight(AppRights& rights, AppRight right, bool on);

// What the dialog shows of an application's registry row (usys_system, the row of its id): texts
// as stored, flags as stored truths, the creation date as text ("未知" when there is none).
struct AppRegistryFacts {
    QString owner, table, exeFileName, databasAlias, createPerson, createDate, description;
    QString groupHints, recordHints, sFilter, reportTitle, deptIdName, ddlSql, ddlHint;
    QString fieldList, groupText;
    bool shareFlag = false, queryMode = false, updateMode = false;
};
// The facts of the application's row; all empty when there is none.
AppRegistryFacts ReadAppRegistryFacts(int appId);

// Whether the user owns the application (usys_system.ID, owner).
bool IsAppOwner(int appId, const QString& userName);

// One user of the access-control page.
struct AppUserRow {
    QString uid;
    QString level; // usys_users.Ulevel, trimmed
    bool owner = false;
    AppRights rights{};

    bool system() const { return level == QLatin1String("0"); }
    // System users and the owner have every right: their row is fixed and never stored.
    bool fixed() const { return system() || owner; }
    // The role shown beside the row.
    QString role() const;
};

// The user's stored rights on the application; without a row every right is `shared`.
AppRights ReadAppUserRights(int appId, const QString& uid, bool shared);

// Every user in Ulevel order with its rights on the application (title and id of one
// usys_system row); the fixed rows have all six rights.
QList<AppUserRow> ListAppUsers(int appId, const QString& title, bool shared);

// One field of a user's field rights.
struct FieldRightRow {
    QString field;
    bool read = true;
    bool write = true;
    bool operator==(const FieldRightRow&) const = default;
};

// The user's stored field rights on the application; without any, one row per field of the
// application's field list (FirstFieldList of the row with this title), or, when the list is
// empty or "*", of its table except USERID and SHAREMEMO, each readable and writable. A library
// without usys_dispField gets the table.
QList<FieldRightRow> ReadFieldRights(const QString& uid, int appId, const QString& title);

// Replaces the user's field rights on the application in one transaction: one row per field, or,
// after a failure, the old rows.
void SaveFieldRights(const QString& uid, int appId, const QList<FieldRightRow>& rows);

// The names of a field list ("编号, 名称"): split on ",", each trimmed; an empty item stays empty.
QStringList FieldListNames(const QString& list);
// The names of a grouping text: its non-empty lines, each trimmed.
QStringList GroupingNames(const QString& text);

// Whether every name is a column of the table: "select <names> from <table> where 1=2" runs. Each
// name (and the table) is put in brackets, so that the text can only name columns; "*" alone
// stands for every column. An empty name, an empty list or a name with "]" fails.
bool CheckFieldList(const QStringList& names, const QString& table);
// The same on another connection.
bool CheckFieldList(zel::db::Connection& c, const QStringList& names, const QString& table);

// What the properties page writes to usys_system, texts as typed.
struct AppPropertyValues {
    QString groupHints;
    QString recordHints;
    QString sFilter;
    QString reportTitle;
    QString deptIdName;
    QString ddlSql;
    QString ddlHint;
    QString fieldList;
    QString groupText; // lines as the box gives them; stored with CR LF
    bool queryMode = false;
    bool updateMode = false;
    bool shareFlag = false;
};

// Replaces the application's usys_displist rows: one per user whose row is not fixed.
void SaveAppUserRights(zel::db::Connection& c, int appId, const QList<AppUserRow>& users);
// Writes the properties, trimmed, to every usys_system row with the title.
void SaveAppProperties(zel::db::Connection& c, const QString& title, const AppPropertyValues& values);
// Both of the above in one transaction on the library: all written, or, when anything fails,
// nothing (and the error is thrown).
void SaveAppSettings(int appId, const QString& title, const QList<AppUserRow>& users, const AppPropertyValues& values);

} // namespace zel::def
