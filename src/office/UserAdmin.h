#pragma once
// The rules of the user manager and the user editor on usys_users: the levels and states, the
// checks of the editor's input, the duplicate check of a login id, adding, changing and deleting
// a user. A user's rights rows (usys_displist, usys_dispField) go with the user: deleting a user
// deletes them in the same transaction, and adding a user first removes any rows left under the
// new login id, so a new user never inherits an old user's rights.
//
// QtCore only; everything runs on the library connection. Database errors throw
// zel::db::DbError, and a routine that writes changes nothing when it throws.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The level combo's items; a user's ulevel is the item's index as a digit, descrip its text.
inline const QStringList UserLevelNames{QStringLiteral("系统用户"), QStringLiteral("管理用户"),
                                        QStringLiteral("普通用户")};
// The state combo's items: "正常" may log in, "停止" may not.
inline const QStringList UserStateNames{QStringLiteral("正常"), QStringLiteral("停止")};

// The widths of usys_users.uid and of usys_users.pwd, in GBK bytes.
inline constexpr int LoginIdWidth = 16;
inline constexpr int StoredPasswordWidth = 8;

// The level index of a stored ulevel: the number read from the text, 2 (ordinary user) when it
// is no number 0..2.
int UserLevelIndex(const QString& storedLevel);

// Whether the user manager's "删除" is enabled for a row: its login id differs from
// CurrentUserName.
bool UserDeleteEnabled(const QString& uid);
// Whether the login id is the logged-in user's (LoggedInUser), both trimmed, letter case ignored.
bool IsLoggedInUser(const QString& uid);
// Whether the rights dialog opens for a user of this stored level: a system user ("0") has
// every right and needs none.
bool UserNeedsRights(const QString& storedLevel);

// What the user editor saves.
struct UserInput {
    QString uid;      // as typed, blanks included
    QString userName; // as typed
    QString password; // plain text
    int levelIndex = -1;
    QString state; // trimmed state text
    QString group; // trimmed department name
};

// The control of the editor that a failed check puts the focus on.
enum class UserInputField { LoginId, UserName, Level, Password };

struct UserInputProblem {
    UserInputField field;
    QString message;
};

// The editor's checks, in this order: an empty trimmed login id, an empty trimmed user name, no
// level, a password that the stored column cannot hold (more than StoredPasswordWidth GBK bytes,
// or characters that GBK lacks). Nothing when the input passes.
std::optional<UserInputProblem> CheckUserInput(const UserInput& input);

// The duplicate check: whether a user other than the row exceptId (0: none) has the login id, as
// the library compares texts (letter case and trailing blanks ignored).
bool UserIdTaken(const QString& uid, qint64 exceptId = 0);

// The stored password to write when a user is changed: the stored form as it was when the text
// shown is unchanged (a password stored in the XOR form by the change of password keeps working),
// else the shift form of the text typed.
QByteArray PasswordToStore(const QString& typed, const QString& shown, const QByteArray& stored);

// The stored password form of the user row (empty when there is none), byte for byte.
QByteArray StoredPassword(qint64 id);

// Adds the user (password in the shift form) and, in the same transaction, removes the rights
// rows left under its login id. Returns the id the database gave the row.
qint64 AddUser(const UserInput& input);

// Changes the row of the id (its login id included) with the stored password given. Returns
// whether a row was changed.
bool UpdateUser(qint64 id, const UserInput& input, const QByteArray& storedPassword);

// Deletes the user row of the id with the rights rows of its login id, in one transaction.
// Returns false, changing nothing, when there is no such row.
bool DeleteUser(qint64 id);

// Removes the rights rows (usys_displist, usys_dispField) of a login id on the connection's open
// transaction; a table the library does not have is skipped.
void DeleteUserRightsRows(const QString& uid);

// The department names of usys_usergroup, in table order.
QStringList UserGroupNames();
