/*
 * Sends, lists, marks and deletes internal messages. A message is one row in usys_inform, with its
 * recipients as text in ShareMemo, plus one row per recipient in usys_inform1 that holds the read
 * mark. BuildRecipientList turns the chooser's list into login ids, and SendMessage writes both
 * tables in one transaction. An empty recipient list means everyone, so a choice that resolves to
 * nobody has to be refused before it is sent. The last functions turn a stored attachment back
 * into a file.
 */
#include "office/UserMessages.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/TextUtils.h"
#include "library/directory/AppRegistry.h"
#include "library/records/FileFields.h"
#include "library/store/FileUtils.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/JetCompare.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

using zel::db::Connection;
using zel::db::Params;

using namespace zel;

namespace {

bool sameText(const QString& a, const QString& b)
{
    return zel::text::compareJetText(a, b) == 0;
}

// A read mark as a parameter of the dialect: 1 and 0 on SQL Server and Oracle, Booleans on Jet.
QVariant readMark(bool read)
{
    return session().NetworkMode || session().OracleMode ? QVariant(read ? 1 : 0) : QVariant(read);
}

QStringList allUserIds(Connection& c)
{
    QStringList ids;
    zel::db::Statement st = c.prepare(QStringLiteral("select uid from usys_Users"));
    while (st.step()) {
        const QString id = st.value(0).toString().trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

// An empty result stands for everyone. CheckOutgoingMessage therefore refuses a choice that
// expands to no user; without that, a message to an empty department would go to all users.
QStringList finalRecipients(const OutgoingMessage& message)
{
    if (message.everyone)
        return {};
    return BuildRecipientList(message.chosen, ExpandGroupMembers);
}

} // namespace

// The empty entry separates users from groups and is written even when one side is empty. Users a
// and b with group g give a, b, the empty entry, g, each name padded with blanks.
QStringList CollectPickedNames(const QStringList& users, const QStringList& groups)
{
    QStringList list;
    for (const QString& u : users)
        list << PadRightSpaces(u, RecipientWidth);
    list << QString();
    for (const QString& g : groups)
        list << PadRightSpaces(g, RecipientWidth);
    return list;
}

// Splits the list at its first empty entry, with users before it and groups after; a list without
// one is taken as groups only. With users "wang" and "li" and a group whose members are "li" and
// "chen", the group gives li and chen, wang is added, the second li is dropped, and the sorted
// result is chen, li, wang, each padded.
QStringList BuildRecipientList(const QStringList& chosen, const std::function<QStringList(const QString&)>& members)
{
    const qsizetype split = chosen.indexOf(QString());
    const QStringList users = split < 0 ? QStringList() : chosen.mid(0, split);
    const QStringList groups = split < 0 ? chosen : chosen.mid(split + 1);

    QStringList ids;
    // Trimmed before comparing, since the chooser's names carry padding; of equal ids the first
    // one met is kept.
    auto add = [&](const QString& id) {
        const QString trimmed = id.trimmed();
        if (trimmed.isEmpty())
            return;
        if (std::none_of(ids.begin(), ids.end(), [&](const QString& have) { return sameText(have, trimmed); }))
            ids << trimmed;
    };
    for (const QString& g : groups) {
        if (!g.trimmed().isEmpty())
            for (const QString& id : members(g.trimmed()))
                add(id);
    }
    for (const QString& u : users)
        add(u);
    std::sort(ids.begin(), ids.end(),
              [](const QString& a, const QString& b) { return zel::text::compareJetText(a, b) < 0; });
    for (QString& id : ids)
        id = PadRightSpaces(id, RecipientWidth);
    return ids;
}

QStringList ExpandGroupMembers(const QString& group)
{
    QStringList ids;
    // UID is a reserved word in Oracle, so the column is quoted there; the value is then read by
    // position, not by name.
    const QString column = session().OracleMode ? QStringLiteral("\"uid\"") : QStringLiteral("uid");
    LibraryQuery q(QStringLiteral("select %1 from usys_Users where ugroup=:group").arg(column),
                   {{QStringLiteral("group"), group}});
    for (q.first(); !q.eof(); q.next()) {
        const QString id = q.fields().first()->asString().trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

QString RecipientListText(const QStringList& list)
{
    QString text;
    for (const QString& line : list)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Reverses RecipientListText for display: the padded lines "chen  " and "li  " become "chen;li".
// Blank text is what a message to everyone has.
QString RecipientsDisplay(const QString& shareMemo)
{
    if (shareMemo.trimmed().isEmpty())
        return QStringLiteral("全部用户");
    QStringList names;
    for (const QString& line : shareMemo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
        if (!line.trimmed().isEmpty())
            names << line.trimmed();
    }
    return names.join(u';');
}

std::optional<QString> CheckOutgoingMessage(const OutgoingMessage& message)
{
    if (message.title.trimmed().isEmpty())
        return QStringLiteral("标题不能为空");
    if (message.content.trimmed().isEmpty())
        return QStringLiteral("内容不能为空");
    if (!message.everyone) {
        // all_of is true for an empty list, so a choice never made is refused as well.
        const bool nobody = std::all_of(message.chosen.begin(), message.chosen.end(),
                                        [](const QString& entry) { return entry.trimmed().isEmpty(); });
        if (nobody)
            return QStringLiteral("请选择接收对象");
        if (finalRecipients(message).isEmpty())
            return QStringLiteral("所选部门中没有用户，请重新选择接收对象");
    }
    if (!message.attachmentPath.isEmpty()) {
        QFile file(message.attachmentPath);
        if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
            return QStringLiteral("附件文件【%1】不存在或不能读取，请检查").arg(message.attachmentPath);
    }
    return std::nullopt;
}

// The checks and the file reading come before the transaction, so a refusal writes nothing. The
// message and its recipient rows are committed together, and the new message's id is returned.
qint64 SendMessage(const OutgoingMessage& message)
{
    if (const std::optional<QString> problem = CheckOutgoingMessage(message))
        throw MessageRefused(*problem);
    const QStringList recipients = finalRecipients(message);

    QVariant attachment;
    QVariant attachmentName;
    if (!message.attachmentPath.isEmpty()) {
        QFile file(message.attachmentPath);
        if (!file.open(QIODevice::ReadOnly))
            throw MessageRefused(QStringLiteral("附件文件【%1】不存在或不能读取，请检查").arg(message.attachmentPath));
        attachment = file.readAll();
        // readAll has no failure result of its own; a broken read shows only in error().
        if (file.error() != QFileDevice::NoError)
            throw MessageRefused(
                QStringLiteral("附件文件【%1】不能读取：%2").arg(message.attachmentPath, file.errorString()));
        attachmentName = QFileInfo(message.attachmentPath).fileName();
    }

    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    Params params{{QStringLiteral("title"), message.title},
                  {QStringLiteral("content"), message.content},
                  {QStringLiteral("editor"), message.sender},
                  {QStringLiteral("informdate"), QDateTime::currentDateTime()},
                  {QStringLiteral("memo"), recipients.isEmpty() ? QVariant() : QVariant(RecipientListText(recipients))},
                  {QStringLiteral("attatch"), attachment},
                  {QStringLiteral("attatchname"), attachmentName}};
    qint64 id = 0;
    // On Oracle the id is fetched first and inserted with the row; elsewhere the database assigns
    // it and it is read back. Either way it must be known before the recipient rows are written.
    if (session().OracleMode) {
        id = NextInformId();
        params.append({QStringLiteral("id"), id});
        c.execute(QStringLiteral(
                      "insert into usys_inform (ID,Title,Content,Editor,InformDate,ShareMemo,attatch,attatchFilename) "
                      "values(:id,:title,:content,:editor,:informdate,:memo,:attatch,:attatchname)"),
                  params);
    } else {
        c.execute(QStringLiteral(
                      "insert into usys_inform (Title,Content,Editor,InformDate,ShareMemo,attatch,attatchFilename) "
                      "values(:title,:content,:editor,:informdate,:memo,:attatch,:attatchname)"),
                  params);
        id = c.lastInsertId();
    }
    AddMessageRecipients(id, recipients);
    work.commit();
    return id;
}

// An empty list is replaced by the users existing now. A user added later gets no row for an older
// message to everyone: ReceivedMessagesQuery still lists it through its empty ShareMemo, but
// HasNewMessages does not count it.
void AddMessageRecipients(qint64 messageId, QStringList list)
{
    Connection& c = LibraryConnection();
    if (list.isEmpty())
        list = allUserIds(c);
    for (const QString& entry : list) {
        c.execute(QStringLiteral("insert into usys_Inform1 (ID,UserName,AlreadyRead) values(:id,:name,:read)"),
                  {{QStringLiteral("id"), messageId},
                   {QStringLiteral("name"), entry},
                   {QStringLiteral("read"), readMark(false)}});
    }
}

void MarkMessageRead(qint64 messageId, const QString& userName)
{
    LibraryConnection().execute(
        QStringLiteral("Update usys_Inform1 Set AlreadyRead =:read where UserName= :HostName and Id =:HostID"),
        {{QStringLiteral("read"), readMark(true)},
         {QStringLiteral("HostName"), userName},
         {QStringLiteral("HostID"), messageId}});
}

// Recipient rows whose message no longer exists are left out, or the user would be told of
// messages that no list shows.
bool HasNewMessages(const QString& userName)
{
    return LibraryConnection()
               .scalar(QStringLiteral(
                           "Select count(*) from usys_inform1 T where UserName =:hostName and AlreadyRead =:Ready "
                           "and id  in (select id from usys_inform)"),
                       {{QStringLiteral("hostName"), userName}, {QStringLiteral("Ready"), readMark(false)}})
               .toLongLong()
        > 0;
}

// Unread messages are found by the recipient row alone, since only it holds the mark. The full
// list also takes messages with an empty ShareMemo, those sent to everyone.
MessageQuery ReceivedMessagesQuery(const QString& userName, bool newOnly)
{
    if (newOnly) {
        return {QStringLiteral(
                    "Select * from usys_inform  where id in (select id from usys_inform1  where Username =:user "
                    "and AlreadyRead =:read) order by ID desc "),
                {{QStringLiteral("user"), userName}, {QStringLiteral("read"), readMark(false)}}};
    }
    return {QStringLiteral("Select * from usys_inform T where (shareMemo is null or shareMemo='' "
                           "or ID in (select ID from usys_inform1 where UserName=:user)) order by ID desc "),
            {{QStringLiteral("user"), userName}}};
}

MessageQuery SentMessagesQuery(const QString& userName)
{
    return {QStringLiteral("Select * from usys_inform  where Editor=:hostName order by id desc"),
            {{QStringLiteral("hostName"), userName}}};
}

// Tests for a mark other than 0 rather than for readMark(true), because Jet stores True as -1
// while the other dialects get 1.
QStringList MessageReaders(qint64 messageId)
{
    QStringList names;
    LibraryQuery q(QStringLiteral("Select * from usys_inform1  where  (AlreadyRead <>:HostRead and ID=:HostID)"),
                   {{QStringLiteral("HostRead"), 0}, {QStringLiteral("HostID"), messageId}});
    for (q.first(); !q.eof(); q.next())
        names << q.trimmed(QStringLiteral("UserName"));
    return names;
}

bool DeleteMessage(qint64 messageId)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    c.execute(QStringLiteral("delete from usys_inform1  where  ID=:HostID"), {{QStringLiteral("HostID"), messageId}});
    const int deleted = c.execute(QStringLiteral("delete from usys_inform where ID=:HostID"),
                                  {{QStringLiteral("HostID"), messageId}});
    // Leaves without a commit, so the recipient rows deleted above stay when there is no message
    // row.
    if (deleted == 0)
        return false;
    work.commit();
    return true;
}

// Makes a plain file name out of the stored one: "C:\docs\plan?.xls." loses its folders, the
// question mark and the trailing dot and becomes "plan.xls". Without a separator lastIndexOf gives
// -1, and mid(0) keeps the whole name.
QString SanitizedAttachmentName(const QString& storedName)
{
    QString name = storedName.trimmed();
    const int separator = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(separator + 1);
    QString clean;
    for (QChar ch : name) {
        if (ch.unicode() < 0x20 || ch == u'\x7f' || QStringLiteral("<>:\"|?*").contains(ch))
            continue;
        clean += ch;
    }
    while (!clean.isEmpty() && (clean.front() == u'.' || clean.front().isSpace()))
        clean.remove(0, 1);
    while (!clean.isEmpty() && (clean.back() == u'.' || clean.back().isSpace()))
        clean.chop(1);
    clean = clean.left(120);
    // A name with nothing left becomes "attatch.doc", and "notes" becomes "notes.doc".
    if (clean.isEmpty())
        clean = QStringLiteral("attatch");
    if (QFileInfo(clean).suffix().isEmpty())
        clean += QStringLiteral(".doc");
    return clean;
}

bool IsExecutableAttachment(const QString& name, const QByteArray& content)
{
    return IsExecutableFile(name, content);
}

QString WriteAttachmentFile(const QString& storedName, const QByteArray& content)
{
    const QString path = QDir(zel::sys::programTempDir()).filePath(SanitizedAttachmentName(storedName));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // earlier file of the same name intact, while a successful one replaces it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw FileError(
            QStringLiteral("附件文件【%1】不能写入：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return path;
}
