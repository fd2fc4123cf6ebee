#pragma once
// Users of the resource library: the two reversible password forms, the login check, the online
// rows kept per user and computer in usys_online, and the operation log in usys_log.
//
// Password forms work on the GBK bytes of a text and give arbitrary bytes, kept as QByteArray:
// - shift form: every byte plus 123, modulo 256 (user passwords of the user editor, application
//   and database passwords);
// - XOR form: byte i (counting from 1) XOR i, modulo 256 (what the change of password stores).
// An empty text is empty in both forms.
//
// Where a form is stored:
// - in the library, a password column (usys_users.pwd, usys_system.Passwd) holds the form as a
//   BLOB, so every byte value, NUL included, comes back as written; an empty form is stored as
//   the empty text ''. A row holding text (written by an older version or typed into the table)
//   is read as the GBK bytes of that text. Bind PasswordColumnValue(), read PasswordColumnBytes().
//   A library on a server keeps only valid text in a text column: there the form is stored as a
//   text of one character per byte (U+0001..U+00FF, a NUL byte as U+0100), so it takes the column's
//   width as on the file; a text holding a character above U+0100 (typed into the table) is read
//   as its GBK bytes.
// - in an ini file the bytes are written as they are, except four that are escaped: NUL as
//   "%00", LF as "%0A", CR as "%0D" and "%" itself as "%25". Any other "%" reads as itself, so a
//   value written raw by an older version reads unchanged unless it holds one of those four
//   escapes (in the shift form that would need the private-use GBK bytes 0xAA 0xB5/0xB7).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zel::text {
class IniFile;
}
namespace zel::db {
enum class BackendKind;
}

namespace zel {

// ---- Password forms ----

QByteArray EncodePasswordShift(const QString& text);
// The text whose shift form the bytes are (GBK decoding of the bytes minus 123).
QString DecodePasswordShift(const QByteArray& stored);
QByteArray EncodePasswordXor(const QString& text);

// ---- Stored forms ----

// The value to bind for a password column of a library of the given kind: on a file the bytes as
// a BLOB, or '' when empty; on a server the text described above.
QVariant PasswordColumnValue(const QByteArray& form, zel::db::BackendKind library);
// The bytes of a password column's value: a BLOB as it is, a text as its GBK bytes (on a server
// as described above), null as empty.
QByteArray PasswordColumnBytes(const QVariant& value, zel::db::BackendKind library);

QByteArray EscapeIniBytes(const QByteArray& bytes);
QByteArray UnescapeIniBytes(const QByteArray& value);
// A password form in an ini file, escaped as described above. The writer returns false when the
// file cannot be written or the names cannot stand in it.
QByteArray ReadPasswordIni(const zel::text::IniFile& ini, const QString& section, const QString& key,
                           const QByteArray& defaultValue = QByteArray());
bool WritePasswordIni(zel::text::IniFile& ini, const QString& section, const QString& key, const QByteArray& form);

// ---- Users ----

// True for an active user ("正常") whose trimmed login id equals userId exactly (letter case
// included) and whose stored password is the XOR or the shift form of password; an empty
// password matches a null or empty stored one. On success it sets UserLevel (the user's level; a
// level that is no number 0..2 counts as an ordinary user, 2), CurrentUserName (the display
// name, or the id when that is empty) and CurrentUserGroup. Otherwise the login state is left as
// it was. Never throws: when the users table lacks its later columns it is upgraded
// (UpgradeUsersTable) and the check runs once more.
bool CheckLogin(const QString& userId, const QString& password);

// The same check without any change of the login state (used to confirm an old password).
bool VerifyPassword(const QString& userId, const QString& password);

// Stores the XOR form of newPassword for the user whose trimmed login id equals userId exactly.
// Returns the number of users changed. Database errors throw zel::db::DbError.
int SetUserPassword(const QString& userId, const QString& newPassword);

// Whether a row of usys_users has this login id (compared as the library compares text).
// Database errors throw zel::db::DbError.
bool UserExists(const QString& userId);

// The trimmed login ids of the active users in table order. When the query fails the users table
// is upgraded and the query runs once more; a second failure throws zel::db::DbError.
QStringList GetActiveUserIds();

// ---- Online rows ----

// This computer's name as the online rows record it: the host name, at most 15 characters.
QString GetLocalComputerName();

// The online row of CurrentUserName on this computer: created when missing, then marked online
// with the login time and one more login. Errors are swallowed.
void MarkUserOnline();
// Marks the online row of CurrentUserName on this computer offline with the time of the logout.
// Database errors throw zel::db::DbError.
void MarkUserOffline();

// ---- Operation log ----

// Writes a usys_log row when "[control] log" of "ini\zel2000.ini" is on: the application name (or
// the local IP address when it is empty), the kind, CurrentUserName, and the date and time of the
// call. Errors are swallowed.
void WriteLog(const QString& kind, const QString& appName);

} // namespace zel
