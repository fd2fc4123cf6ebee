/*
 * Checks logins, changes passwords, keeps the online rows and writes the operation log of the
 * library. A password is turned into GBK bytes, encoded in the XOR or shift form, and then
 * converted for its place of storage: PasswordColumnValue and PasswordColumnBytes for a column,
 * EscapeIniBytes and UnescapeIniBytes for an ini file. CheckLogin and VerifyPassword share
 * findUserUpgrading, which compares the stored bytes with both forms. A successful CheckLogin
 * fills the session's user name, by which the online rows and log entries are written, so it has
 * to come before them.
 */
#include "library/directory/Users.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"

#include <QDateTime>
#include <QSysInfo>
#include <algorithm>
#include <optional>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Params;
using zel::db::Statement;
using zel::text::Gbk;

namespace zel {

namespace {

// Encoding adds this and decoding subtracts it; with another value, the shift forms already stored
// could no longer be decoded or matched.
constexpr int PasswordShift = 123;
// Compared with the state column by findUser and GetActiveUserIds; it has to equal the stored
// text, or no user counts as active.
const QString ActiveState = QStringLiteral("正常");

QByteArray shiftBytes(QByteArray bytes, int delta)
{
    // Works on unsigned values and wraps at 256: byte 144 plus 123 is 267 and becomes 11, and 11
    // minus 123 is -112, which the mask turns back into 144.
    for (char& c : bytes)
        c = char(uchar((uchar(c) + delta) & 0xFF));
    return bytes;
}

QByteArray xorBytes(QByteArray bytes)
{
    // The position counts from 1 and wraps, so the 256th byte is XORed with 0. "AB" (0x41 0x42)
    // becomes 0x40 0x40. Applying the function twice restores the input.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(uchar(bytes[i]) ^ uchar((i + 1) & 0xFF));
    return bytes;
}

QByteArray withoutTrailingBlanks(QByteArray bytes)
{
    // Removes only the space character 0x20; tabs and other bytes belong to the form and stay.
    while (!bytes.isEmpty() && bytes.back() == ' ')
        bytes.chop(1);
    return bytes;
}

// Whether a stored password column value is one of the given forms. A BLOB compares byte for
// byte; a text row compares as the library compares text values, ignoring trailing blanks.
bool storedPasswordMatches(const QVariant& stored, zel::db::BackendKind library, const QByteArray& xorForm,
                           const QByteArray& shiftForm)
{
    const QByteArray bytes = PasswordColumnBytes(stored, library);
    // The type of the value tells how the row was written. A BLOB is exact, so a trailing 0x20 in
    // it counts as part of the form.
    if (stored.typeId() == QMetaType::QByteArray)
        return bytes == xorForm || bytes == shiftForm;
    // Both sides are trimmed because a form can itself end in a blank: a quotation mark (0x22) as
    // second character is XORed with 2 and gives 0x20.
    const QByteArray text = withoutTrailingBlanks(bytes);
    return text == withoutTrailingBlanks(xorForm) || text == withoutTrailingBlanks(shiftForm);
}

// What a matching users row says about its user; CheckLogin copies it into the session. Level 2,
// the ordinary user, is the default.
struct LoginUser {
    int level = 2;
    QString name;
    QString group;
};

int userLevel(const QVariant& value)
{
    bool ok = false;
    const int level = value.toString().trimmed().toInt(&ok);
    // The ok flag matters because a failed toInt returns 0, which is the administrator level. " 1
    // " gives 1, while "7", "-1", "x" and an empty value give 2.
    return ok && level >= 0 && level <= 2 ? level : 2;
}

// The active user with exactly this login id and password, or nothing. Throws DbError.
std::optional<LoginUser> findUser(Connection& c, const QString& userId, const QString& password)
{
    // Both forms are computed once, since a row may hold either of them.
    const QByteArray xorForm = EncodePasswordXor(password);
    const QByteArray shiftForm = EncodePasswordShift(password);
    Statement st = c.prepare(QStringLiteral("SELECT UId,ULevel,UGroup,username,pwd from  usys_Users "
                                            "where UId =:UserId and state=:hoststate"),
                             {{QStringLiteral("UserId"), userId}, {QStringLiteral("hoststate"), ActiveState}});
    while (st.step()) {
        // The query may also return ids that differ in letter case, so the exact comparison is
        // made here. Only the stored id is trimmed: a userId with blanks around it matches
        // nothing.
        if (st.value(0).toString().trimmed() != userId)
            continue;
        // Goes on to the next row and does not give up, so among several rows with the same id the
        // first one with a matching password wins.
        if (!storedPasswordMatches(st.value(4), c.kind(), xorForm, shiftForm))
            continue;
        LoginUser user;
        user.level = userLevel(st.value(1));
        user.group = st.value(2).toString().trimmed();
        user.name = st.value(3).toString().trimmed();
        if (user.name.isEmpty())
            user.name = st.value(0).toString().trimmed();
        return user;
    }
    return std::nullopt;
}

// findUser, upgrading an old users table (no state or username column) and trying once more.
std::optional<LoginUser> findUserUpgrading(const QString& userId, const QString& password)
{
    // Without an open library nobody is found, and no upgrade is tried.
    Connection* c = OpenLibraryConnection();
    if (!c)
        return std::nullopt;
    try {
        // A wrong id or password returns from here with nothing; only a database error leads on to
        // the upgrade and the second attempt.
        return findUser(*c, userId, password);
    } catch (const DbError&) {
        // An older users table lacks the state or username column: upgrade it and ask again.
    }
    UpgradeUsersTable();
    try {
        return findUser(*c, userId, password);
    } catch (const DbError&) {
        return std::nullopt; // the login check never throws: a library it cannot read logs nobody in
    }
}

QString currentDateTimeText()
{
    // Local time with a 24-hour clock; MM is the month and mm the minute. The fixed width makes
    // the texts sort in time order.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// ---- Password forms ----

QByteArray EncodePasswordShift(const QString& text)
{
    return shiftBytes(Gbk::encode(text), PasswordShift);
}

QString DecodePasswordShift(const QByteArray& stored)
{
    // Undoes EncodePasswordShift in reverse order: the bytes are shifted back first, because only
    // then are they GBK text that can be decoded.
    return Gbk::decode(shiftBytes(stored, -PasswordShift));
}

QByteArray EncodePasswordXor(const QString& text)
{
    // The position in the XOR is that of the GBK byte, not of the character: a Chinese character
    // takes two bytes and so moves the following ones by two.
    return xorBytes(Gbk::encode(text));
}

// ---- Stored forms ----

namespace {
// A server's text cannot hold U+0000: a NUL byte of a password form is stored as this character.
constexpr char16_t ServerNulCharacter = 0x100;
} // namespace

QVariant PasswordColumnValue(const QByteArray& form, zel::db::BackendKind library)
{
    // Handled before the library kind is considered, so an empty form is bound as text everywhere
    // and never as an empty BLOB.
    if (form.isEmpty())
        return QString(QLatin1String(""));
    // Each byte becomes the character with the same number: 0xDC is stored as U+00DC and 0x00 as
    // U+0100. PasswordColumnBytes must stay the exact inverse.
    if (library == zel::db::BackendKind::PostgresServer) {
        QString text(form.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < form.size(); ++i)
            text[i] = QChar(form[i] ? char16_t(uchar(form[i])) : ServerNulCharacter);
        return text;
    }
    return form;
}

QByteArray PasswordColumnBytes(const QVariant& value, zel::db::BackendKind library)
{
    if (value.isNull())
        return {};
    // A BLOB is returned unchanged whatever the library kind; the conversions below concern text
    // only.
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    const QString text = value.toString();
    // One character above U+0100 shows that the text was not written by PasswordColumnValue, so
    // the whole value is then taken as GBK text and not mapped character by character.
    if (library == zel::db::BackendKind::PostgresServer
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= ServerNulCharacter; })) {
        QByteArray bytes(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes[i] = text[i].unicode() == ServerNulCharacter ? '\0' : char(text[i].unicode());
        return bytes;
    }
    return Gbk::encode(text);
}

QByteArray EscapeIniBytes(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        switch (c) {
        case '\0':
            out += "%00";
            break;
        case '\n':
            out += "%0A";
            break;
        case '\r':
            out += "%0D";
            break;
        // The escape sign is escaped too; otherwise a form holding the three bytes "%00" would
        // come back as a single NUL. It is written as "%2500" and reads back as "%00".
        case '%':
            out += "%25";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray UnescapeIniBytes(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Needs two more bytes after the sign, so a "%" in one of the last two places is copied as
        // it stands.
        if (value[i] == '%' && i + 2 < value.size()) {
            const QByteArray code = value.mid(i + 1, 2);
            char c = 0;
            // A separate flag is needed because the decoded byte may itself be 0, so c cannot show
            // whether a code was recognised.
            bool known = true;
            if (code == "00")
                c = '\0';
            else if (code == "0A")
                c = '\n';
            else if (code == "0D")
                c = '\r';
            else if (code == "25")
                c = '%';
            else
                known = false;
            if (known) {
                out += c;
                // Skips the two code characters, and the loop then steps past them. Decoded bytes
                // are not scanned again, so "%2500" gives "%00" and not NUL. Codes in other
                // spellings, such as "0a", stay as they are.
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

QByteArray ReadPasswordIni(const zel::text::IniFile& ini, const QString& section, const QString& key,
                           const QByteArray& defaultValue)
{
    // The default is for a missing key only and is returned without unescaping, so it has to be a
    // plain form. A key that exists with an empty value gives empty bytes.
    if (!ini.valueExists(section, key))
        return defaultValue;
    return UnescapeIniBytes(ini.readBytes(section, key));
}

bool WritePasswordIni(zel::text::IniFile& ini, const QString& section, const QString& key, const QByteArray& form)
{
    return ini.writeBytes(section, key, EscapeIniBytes(form));
}

// ---- Users ----

bool CheckLogin(const QString& userId, const QString& password)
{
    const std::optional<LoginUser> user = findUserUpgrading(userId, password);
    if (!user)
        return false;
    // The session is touched only after a full match, so a failed attempt keeps the previous user.
    // LoggedInUser, by which the rights tables are searched, is not set here.
    session().UserLevel = user->level;
    session().CurrentUserName = user->name;
    session().CurrentUserGroup = user->group;
    return true;
}

bool VerifyPassword(const QString& userId, const QString& password)
{
    // Although the session stays unchanged, this may still upgrade the users table through
    // findUserUpgrading.
    return findUserUpgrading(userId, password).has_value();
}

int SetUserPassword(const QString& userId, const QString& newPassword)
{
    Connection& c = LibraryConnection();
    // The library compares ids without regard to letter case; only the exact id is changed.
    QList<qint64> ids;
    {
        // The row ids are collected first and the statement ends with this block, so no read is
        // open on the table while it is updated.
        Statement st = c.prepare(QStringLiteral("select id,uid from usys_users where uid =:hostUId "),
                                 {{QStringLiteral("hostUId"), userId}});
        while (st.step()) {
            if (st.value(1).toString().trimmed() == userId)
                ids.append(st.int64(0));
        }
    }
    // Converted for the kind of the open library; findUser reads the value back with the same
    // kind.
    const QVariant pwd = PasswordColumnValue(EncodePasswordXor(newPassword), c.kind());
    int changed = 0;
    // Updating by row id keeps users whose login id differs only in letter case untouched. Without
    // an exact match the loop does not run and the result is 0.
    for (qint64 id : ids) {
        changed += c.execute(QStringLiteral("update usys_users  set pwd=:hostPwd where id =:hostId "),
                             {{QStringLiteral("hostPwd"), pwd}, {QStringLiteral("hostId"), id}});
    }
    return changed;
}

bool UserExists(const QString& userId)
{
    // Oracle needs the quoted name because a bare uid is its built-in function. The state is not
    // tested, so inactive users count as existing too.
    const QString condition = session().OracleMode ? QStringLiteral("where \"uid\" =:userID")
                                                   : QStringLiteral("where uId =:userID");
    const QVariant count = LibraryConnection().scalar(QStringLiteral("SELECT count(*) FROM  usys_Users ") + condition,
                                                      {{QStringLiteral("userID"), userId}});
    return count.toLongLong() > 0;
}

QStringList GetActiveUserIds()
{
    Connection& c = LibraryConnection();
    const QString sql = QStringLiteral("Select UID from  usys_users where state=:hoststate");
    const Params params{{QStringLiteral("hoststate"), ActiveState}};
    // Each run builds its own list, so ids read before a failure do not appear twice after the
    // second run.
    auto read = [&] {
        QStringList ids;
        Statement st = c.prepare(sql, params);
        while (st.step())
            ids.append(st.value(0).toString().trimmed());
        return ids;
    };
    try {
        return read();
    } catch (const DbError&) {
        // An older users table lacks the state column: upgrade it; a second failure is thrown.
    }
    UpgradeUsersTable();
    return read();
}

// ---- Online rows ----

QString GetLocalComputerName()
{
    return QSysInfo::machineHostName().left(15);
}

void MarkUserOnline()
{
    try {
        Connection& c = LibraryConnection();
        const QString computer = GetLocalComputerName();
        const Params key{{QStringLiteral("UserName"), session().CurrentUserName},
                         {QStringLiteral("computer"), computer}};
        // Tells a missing row (no value) from a row whose login count is null (0); only the first
        // needs an insert.
        std::optional<qint64> count;
        {
            Statement st = c.prepare(QStringLiteral("select 登录次数 from usys_online "
                                                    "where 用户 =:UserName and 计算机名称=:computer"),
                                     key);
            if (st.step())
                count = st.isNull(0) ? 0 : st.value(0).toLongLong();
        }
        if (!count) {
            // Inserted with count 0 because the update below runs for new and old rows alike and
            // adds the login: a new row ends with 1, and one that had 4 ends with 5.
            c.execute(QStringLiteral("insert into usys_online(用户,在线情况,登录时间,登录次数,计算机名称)"
                                     "values (:UserName,:online,:loginDate,:count,:computer)"),
                      {{QStringLiteral("UserName"), session().CurrentUserName},
                       {QStringLiteral("online"), true},
                       {QStringLiteral("loginDate"), currentDateTimeText()},
                       {QStringLiteral("count"), 0},
                       {QStringLiteral("computer"), computer}});
            count = 0;
        }
        // The key parameters are appended to the new values, so the row updated is the one the
        // select looked for.
        c.execute(QStringLiteral("Update usys_online  set 在线情况 = :online,"
                                 "登录次数=:loginCount,登录时间=:CDate"
                                 " where 用户 =:UserName and 计算机名称=:computer"),
                  Params{{QStringLiteral("online"), true},
                         {QStringLiteral("loginCount"), *count + 1},
                         {QStringLiteral("CDate"), currentDateTimeText()}}
                      + key);
    } catch (const DbError&) {
        // The online list only informs other users; a library without it does not stop the login.
    }
}

void MarkUserOffline()
{
    // Only updates: when the user has no row for this computer, nothing is changed and none is
    // created. The name must come from GetLocalComputerName, as in MarkUserOnline, for the row to
    // match.
    LibraryConnection().execute(QStringLiteral("Update usys_online set 在线情况 =:state,最后一次在线时间=:LastDate"
                                               " where 用户 =:UserName and 计算机名称=:computer "),
                                {{QStringLiteral("state"), false},
                                 {QStringLiteral("LastDate"), currentDateTimeText()},
                                 {QStringLiteral("UserName"), session().CurrentUserName},
                                 {QStringLiteral("computer"), GetLocalComputerName()}});
}

// ---- Operation log ----

void WriteLog(const QString& kind, const QString& appName)
{
    // Without a program directory the function ends before the settings file is looked up.
    if (ProgramDir.isEmpty())
        return;
    // The ini file is read at each call, so switching the log on or off takes effect with the next
    // operation.
    const zel::text::IniFile ini(settings::programFilePath());
    if (!settings::ControlLog.read(ini))
        return;
    // The row carries the moment of the operation; date and time come from one reading.
    const QDateTime now = QDateTime::currentDateTime();
    try {
        // The date is bound as a date value and the time as text, both taken from the single
        // reading in now, so they agree even around midnight.
        LibraryConnection().execute(QStringLiteral("insert into usys_log(应用名称,类型,用户,日期,时间)"
                                                   " Values(:HostApp,:HostType,:HostUser,:HostDate,:HostTime)"),
                                    {{QStringLiteral("HostApp"), appName.isEmpty() ? GetLocalIp() : appName},
                                     {QStringLiteral("HostType"), kind},
                                     {QStringLiteral("HostUser"), session().CurrentUserName},
                                     {QStringLiteral("HostDate"), now.date()},
                                     {QStringLiteral("HostTime"), now.time().toString(QStringLiteral("hh:mm:ss"))}});
    } catch (const DbError&) {
        // The log only records; a library without usys_log does not stop the operation logged.
    }
}

} // namespace zel
