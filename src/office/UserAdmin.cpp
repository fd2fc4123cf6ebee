/*
 * Reads and writes the rows of usys_users and the rights rows that hang on a login id. The input
 * has to pass CheckUserInput and UserIdTaken beforehand, because AddUser and UpdateUser write what
 * they are given without checking it. Both take their common columns from userParams and differ in
 * the password: AddUser encodes the plain text, while UpdateUser expects a stored form such as
 * PasswordToStore returns.
 */
#include "office/UserAdmin.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/Users.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkCodec.h"

using zel::db::Connection;
using zel::db::Params;

using namespace zel;

namespace {

// Bound as text, the form that UserLevelIndex parses back.
QVariant levelDigit(int index)
{
    return QString::number(index);
}

// Named values shared by the insert and the update; each adds its own password value. The login id
// and the user name go in as typed. A level index outside UserLevelNames would give an empty
// descrip and a digit that is no level, so it must be checked before.
Params userParams(const UserInput& input)
{
    return {{QStringLiteral("uid"), input.uid},
            {QStringLiteral("username"), input.userName},
            {QStringLiteral("uLevel"), levelDigit(input.levelIndex)},
            {QStringLiteral("state"), input.state.trimmed()},
            {QStringLiteral("descrip"), UserLevelNames.value(input.levelIndex)},
            {QStringLiteral("UGroup"), input.group.trimmed()}};
}

} // namespace

// Blanks around the digit are ignored: " 1 " gives 1, while "7", "x" and empty text give 2.
int UserLevelIndex(const QString& storedLevel)
{
    bool ok = false;
    const int level = storedLevel.trimmed().toInt(&ok);
    return ok && level >= 0 && level <= 2 ? level : 2;
}

bool UserDeleteEnabled(const QString& uid)
{
    return uid != session().CurrentUserName;
}

bool IsLoggedInUser(const QString& uid)
{
    return session().LoggedInUser.trimmed().toUpper() == uid.trimmed().toUpper();
}

bool UserNeedsRights(const QString& storedLevel)
{
    return storedLevel.trimmed() != QLatin1String("0");
}

std::optional<UserInputProblem> CheckUserInput(const UserInput& input)
{
    if (input.uid.trimmed().isEmpty())
        return UserInputProblem{UserInputField::LoginId, QStringLiteral("用户登录名称不能为空，请检查")};
    if (input.userName.trimmed().isEmpty())
        return UserInputProblem{UserInputField::UserName, QStringLiteral("用户名称不能为空，请检查")};
    if (input.levelIndex < 0 || input.levelIndex >= UserLevelNames.size())
        return UserInputProblem{UserInputField::Level, QStringLiteral("请选择定义用户级别")};
    bool exact = true;
    const QByteArray bytes = zel::text::Gbk::encode(input.password, &exact);
    if (!exact)
        return UserInputProblem{UserInputField::Password, QStringLiteral("密码中有不能保存的字符，请重新输入")};
    // Counted in GBK bytes, not characters: "密码ab12" takes 2*2 + 4 = 8 bytes and passes, one more
    // letter is refused.
    if (bytes.size() > StoredPasswordWidth)
        return UserInputProblem{
            UserInputField::Password,
            QStringLiteral("密码最长%1个字符（一个汉字占2个字符），请重新输入").arg(StoredPasswordWidth)};
    return std::nullopt;
}

bool UserIdTaken(const QString& uid, qint64 exceptId)
{
    QString sql = QStringLiteral("Select count(*) from usys_users where uid=:uid");
    Params params{{QStringLiteral("uid"), uid}};
    // An edited row must not count as its own duplicate: with exceptId 7, row 7 is left out of the
    // count.
    if (exceptId > 0) {
        sql += QStringLiteral(" and id <>:hostid");
        params.append({QStringLiteral("hostid"), exceptId});
    }
    return LibraryConnection().scalar(sql, params).toLongLong() > 0;
}

QByteArray PasswordToStore(const QString& typed, const QString& shown, const QByteArray& stored)
{
    if (typed == shown)
        return stored;
    return EncodePasswordShift(typed);
}

QByteArray StoredPassword(qint64 id)
{
    Connection& c = LibraryConnection();
    return PasswordColumnBytes(c.scalar(QStringLiteral("select pwd from usys_users where id=:id"),
                                        {{QStringLiteral("id"), id}}),
                               c.kind());
}

// Opens no transaction itself, so that these deletes stand or fall with the caller's insert or
// delete of the user.
void DeleteUserRightsRows(const QString& uid)
{
    Connection& c = LibraryConnection();
    if (c.tableExists(QStringLiteral("usys_displist")))
        c.execute(QStringLiteral("delete FROM usys_dispList where userid=:hostuserid"),
                  {{QStringLiteral("hostuserid"), uid}});
    if (c.tableExists(QStringLiteral("usys_dispField")))
        c.execute(QStringLiteral("delete FROM usys_dispField where Uid=:hostuserid"),
                  {{QStringLiteral("hostuserid"), uid}});
}

qint64 AddUser(const UserInput& input)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    DeleteUserRightsRows(input.uid);
    Params params = userParams(input);
    params.append({QStringLiteral("upassword"), PasswordColumnValue(EncodePasswordShift(input.password), c.kind())});
    c.execute(QStringLiteral("insert into  usys_users(uid,username,pwd,uLevel,state,descrip,ugroup) "
                             "values(:uid,:username,:upassword,:uLevel,:state,:descrip,:UGroup)"),
              params);
    // Read right after the insert, before another statement could change it.
    const qint64 id = c.lastInsertId();
    work.commit();
    return id;
}

// One statement changes the whole row, so no transaction is opened here. False means that no row
// has the id.
bool UpdateUser(qint64 id, const UserInput& input, const QByteArray& storedPassword)
{
    Connection& c = LibraryConnection();
    Params params = userParams(input);
    params.append({QStringLiteral("hostpass"), PasswordColumnValue(storedPassword, c.kind())});
    params.append({QStringLiteral("id"), id});
    return c.execute(QStringLiteral("update usys_users set pwd=:hostpass, uid=:uid, username=:username, "
                                    "uLevel=:uLevel, uGroup=:UGroup, state=:state, descrip=:descrip "
                                    " where ID=:id"),
                     params)
        > 0;
}

bool DeleteUser(qint64 id)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    QString uid;
    {
        // The rights rows are keyed by login id, not by row id, so the login id must be read while
        // the user row still exists.
        zel::db::Statement st = c.prepare(QStringLiteral("select uid from usys_users where id=:id"),
                                          {{QStringLiteral("id"), id}});
        if (!st.step())
            return false;
        uid = st.value(0).toString();
    }
    if (!uid.isEmpty())
        DeleteUserRightsRows(uid);
    c.execute(QStringLiteral("delete from usys_users where id=:id"), {{QStringLiteral("id"), id}});
    work.commit();
    return true;
}

// Names come back trimmed; an empty or repeated name is kept.
QStringList UserGroupNames()
{
    QStringList names;
    LibraryQuery q(QStringLiteral("select GroupName from usys_usergroup"));
    for (q.first(); !q.eof(); q.next())
        names << q.trimmed(QStringLiteral("GroupName"));
    return names;
}
