#pragma once
// The organisation tree (usys_org, with the level column names in usys_orginfo and each user's
// department code in usys_users.pid): the walk from a user up the tree, the department row
// filter built from it, the department levels of a table, the department chooser's tree and the
// numbering of departments. They fill the department state of Globals.h.
//
// The code "00" stands for the virtual root above the organisation. A cycle in usys_org (a node
// whose ancestors lead back to it) ends a walk instead of making it run forever.

#include <QString>
#include <QStringList>
#include <Qt>

class QStandardItem;
class QStandardItemModel;

namespace zel {

// Creates usys_org (with its root row: Parent "00", child "1", NAME "机构名称") and usys_orginfo,
// and adds usys_users.pid and usys_org.bm. Each of the four steps ignores its own failure (the
// table or column exists already).
void CreateOrgTables();

// The names of the user's departments, from his own department up to the top, appended to the
// list. A user without a department code adds nothing; a code that names no node adds an empty
// name and ends the walk. Database errors reach the caller.
void GetDeptChain(const QString& loginId, QStringList& list);

// The department filter of LoggedInUser for a table read for the application appTitle, in
// parentheses: one term "<level column>='<department>'" per level, top level first, joined by
// " and ", as deep as the user's chain, the level columns of usys_orginfo and the table's columns
// all go ("管理部门" is the only level column of the applications "遗属精简人员" and
// "二线离休干部"). Empty when no term
// applies. Rebuilds UserDeptChain (top first) and OrgLevelFields and sets DeptFilterActive.
// When usys_orginfo cannot be read, CreateOrgTables runs and the read is repeated.
void BuildDeptFilter(const QString& appTitle, const QString& table, QString& filter);

// The department levels of a table: OrgLevelCount 3 when it has a column 三级部门, 2 for
// 二级部门, 1 for 部门, else 0; DeptFilterActive and the result tell whether it has one.
bool DetectDeptLevels(const QString& table);

// The code below which the department chooser lists departments: "00" for a system
// administrator, for a user without a department code and for an unknown login id; else the
// user's code.
void GetUserOrgCode(const QString& loginId, QString& code);

// Roles of the items FillOrgTree adds: Qt::DisplayRole the department name, OrgIdRole the
// usys_org ID, OrgImageRole image 0 and OrgSelectedImageRole image 1 of the chooser's images.
inline constexpr int OrgIdRole = Qt::UserRole + 1;
inline constexpr int OrgImageRole = Qt::UserRole + 2;
inline constexpr int OrgSelectedImageRole = Qt::UserRole + 3;

// Adds the departments whose parent is the code (in orderid order) below the parent item, or
// as top-level items when the parent is null. With OrgLevelCount 3 every department gets its
// whole subtree, with 2 the departments of this call get their direct children only, with 0 or 1
// no children. A department is not expanded a second time below itself.
void FillOrgTree(const QString& code, QStandardItemModel& tree, QStandardItem* parent);

// Adds usys_org.bmid and, when the column was new, numbers every department in orderid order:
// "01".."09", "10", "11" and on, in one transaction with the new column: a numbering that fails
// leaves no column, so the next call numbers again. When the column exists nothing is
// renumbered. Errors end the routine silently.
void AssignDeptCodes();

// The department number after the highest usys_org.bmid ("01" when there is none), counting
// a longer number as higher ("100" after "99"). Errors leave the code unchanged.
void NextDeptCode(QString& code);

} // namespace zel
