#pragma once
// The organisation tree with its users, as the organisation window keeps it: departments in
// usys_org (up to three levels below the virtual root "00"), users placed by usys_users.pid. New
// departments and users, renaming, deleting, moving and ordering, the department table 使用部门
// rebuilt from the tree, the tree as a text file and the captions of the three level fields.
//
// Every change runs in one transaction and tells whether it touched a row; a department is
// addressed by its key (usys_org.child), a user by the id the database gave its row.
// QtCore only. Database errors throw zel::db::DbError, and then nothing has changed.

#include <QList>
#include <QString>
#include <QStringList>

// The code of the virtual root above the top-level departments.
inline const QString OrgRootKey = QStringLiteral("00");

struct OrgNode {
    enum class Kind { Department, User };
    Kind kind = Kind::Department;
    QString key;   // a department's usys_org.child, trimmed
    qint64 id = 0; // a user's usys_users.id
    QString text;  // the trimmed department name, or the user's login id
    int image = 0; // 0 department, 1 user, 2 system user
    QList<OrgNode> children;

    bool isUser() const { return kind == Kind::User; }
};

// The tree: the departments below "00" in orderid order, each followed by its sub-departments and
// then its users (in id order), and after all departments the users placed in no department (no
// pid, or a pid that names no department). A level that cannot be read shows what was read before
// the error; an error reading the unplaced users throws. A department met a second time (a cycle
// in the parent keys) is not read again.
QList<OrgNode> LoadOrgTree();

// Adds a department below the parent key and returns its key: the decimal text of a number above
// every id and every numeric key of usys_org (also its orderid), with the next department code.
// A library without the code column gets it (and its numbering) first.
QString InsertOrgNode(const QString& name, const QString& parentKey);

struct NewOrgUser {
    qint64 id = 0;
    QString uid;
};

// Adds an ordinary user ("正常", initial password 804297 in the shift form) in the department:
// login id "新用户<n>", n the greatest user id plus 1, counted on while that id is taken. Rights
// rows left under that login id are removed. Returns the id the database gave the row.
NewOrgUser InsertOrgUser(const QString& parentKey);

enum class OrgChange {
    Done,
    Missing,     // the row is not there (any more)
    Taken,       // the new name is a login id already
    Unchanged,   // the new name is the old one
    HasChildren, // a department with sub-departments or users
    OwnSubtree,  // a department moved below itself
};

// Whether the text is the login id of a user other than exceptId (0: of any user).
bool OrgNameIsLoginId(const QString& text, qint64 exceptId = 0);

// Renames a user's login id and, in the same transaction, every row that refers to it: the rights
// (usys_displist, usys_dispField), the recipient rows and recipient lists of messages, the sender
// of messages, the online rows and the log rows. The logged-in user's LoggedInUser and
// CurrentUserName follow.
OrgChange RenameOrgUser(qint64 id, const QString& newUid);
// Renames a department; a name that is a login id is refused (Taken).
OrgChange RenameOrgDepartment(const QString& key, const QString& name);

// Deletes a department without sub-departments and users.
OrgChange DeleteOrgDepartment(const QString& key);

// Moves a department below the target department; refused (OwnSubtree) when the target is the
// department itself or lies below it.
OrgChange MoveOrgDepartment(const QString& key, const QString& targetKey);
// Places a user in the target department.
OrgChange MoveOrgUser(qint64 id, const QString& targetKey);

// The rows of 使用部门 for a tree: one per leaf down to the third level, (部门), (部门, 二级部门)
// or (部门, 二级部门, 三级部门), top level first in tree order; users and deeper levels are left
// out. Each row has three entries, empty where the level is missing.
QList<QStringList> DepartmentTableRows(const QList<OrgNode>& tree);

// Deletes and refills 使用部门 from usys_org in one transaction. Returns false, changing nothing,
// when the library has no such table; any failure throws and keeps the old rows.
bool RebuildDepartmentTable();

// The tree as text: one line per node, indented by one tab per level, lines ending in CR LF.
QString OrgTreeText(const QList<OrgNode>& tree);
// Writes the text in GBK; throws FileError when the file cannot be written (an older file stays).
void WriteOrgTreeFile(const QString& path, const QList<OrgNode>& tree);

struct OrgSibling {
    QString key;
    QString name;
};
// The department and its siblings (same parent) in orderid order; empty for an unknown key.
QList<OrgSibling> OrgSiblings(const QString& key);
// Stores the order of the departments: orderid 1, 2, ... in the order given.
void SaveOrgOrder(const QStringList& keys);

// The captions (usys_dict.CField of the public rows danwei, danwei2, danwei3) in that order, empty
// where a row is missing; returns whether exactly these three rows are there.
bool ReadOrgFieldCaptions(QStringList& captions);
// Stores the three captions, changing each row or adding it.
void SaveOrgFieldCaptions(const QStringList& captions);
