#pragma once
// The rights of one user on every application (usys_displist): the rows the rights dialog shows,
// the rules of its check boxes, and the save that replaces all of the user's rows.
//
// QtCore only. Database errors throw zel::db::DbError.

#include <QList>
#include <QString>
#include <array>

// The six rights in the order of the dialog's check boxes.
enum class Right { Browse, Add, Update, Delete, Print, Export };
inline constexpr int RightCount = 6;

// One application row of the dialog.
struct RightsRow {
    int appId = 0;
    QString title;
    bool shared = false; // usys_system.ShareFlag
    std::array<bool, RightCount> rights{};
    bool all = false; // the row's own box, which sets all six

    bool has(Right r) const { return rights[size_t(r)]; }
    bool operator==(const RightsRow&) const = default;
};

// Ticks or clears one box with its link: ticking "删除", "更新", "打印" or "导出" also ticks
// "浏览"; clearing them leaves "浏览" as it is; "添加" has no link.
void TickRight(RightsRow& row, Right right, bool on);
// The row's own box: sets all six boxes to its state, each with its link.
void TickAllRights(RightsRow& row, bool on);

// Whether saving writes no row for it: an application that is not shared with no box ticked.
// A shared application always gets a row, for without one the user would get every right.
bool RightsRowSkipped(const RightsRow& row);

// One row per usys_system row whose Flag is neither empty nor null, in id order: its title, its
// share flag, and the user's rights: those of the user's usys_displist row, or, without a row,
// all six set to the share flag. A null right reads as False.
QList<RightsRow> LoadRightsRows(const QString& loginId);

// Replaces the user's rows in one transaction: the old rows are deleted and one row is inserted
// per row that is not skipped. Any failure rolls everything back and throws: the old rights stay.
void SaveUserRights(const QString& loginId, const QList<RightsRow>& rows);
