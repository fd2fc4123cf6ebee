#pragma once
// Messages between users: usys_inform holds a message with its recipient list (ShareMemo, empty
// for a message to everyone) and its attached file, usys_inform1 one row per recipient with its
// read mark. The recipient list as the chooser and the composer build it, sending, reading,
// marking read, deleting, and the attached file written for viewing.
//
// Recipient list: one login id per line, right-padded with blanks to 16 characters (a longer id
// stays as it is), every line ending in CR LF, in the library's text order. The library compares
// texts without trailing blanks, so a padded entry matches the login id it holds.
//
// QtCore only. Database errors throw zel::db::DbError; a routine that writes changes nothing when
// it throws.

#include "platform/base/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

inline constexpr int RecipientWidth = 16;

// The chooser's result: the ticked login ids, each padded, one empty line, then the ticked
// department names, each padded.
QStringList CollectPickedNames(const QStringList& users, const QStringList& groups);

// The final recipients of a chooser result: the list is split at its first empty line (a list
// without one holds department names only); every department after it is expanded by members()
// into login ids; every login id before it is added unless it is there already; the ids (trimmed,
// each once, compared as the library compares texts) are sorted and padded.
QStringList BuildRecipientList(const QStringList& chosen, const std::function<QStringList(const QString&)>& members);

// The trimmed login ids of the users of a department (usys_users.ugroup), in table order.
QStringList ExpandGroupMembers(const QString& group);

// The text of a recipient list as ShareMemo holds it.
QString RecipientListText(const QStringList& list);
// What "发送到" shows: "全部用户" for an empty list, else its lines trimmed and joined by ";".
QString RecipientsDisplay(const QString& shareMemo);

struct OutgoingMessage {
    QString title;
    QString content;
    QString sender;       // CurrentUserName
    bool everyone = true; // "全部"; otherwise the chooser's result below ("设置")
    QStringList chosen;
    QString attachmentPath; // empty: no attachment
};

// The first reason the message cannot be sent, in this order: no title ("标题不能为空"), no content
// ("内容不能为空"), "设置" with nobody chosen ("请选择接收对象"), chosen departments without
// members, an attached file that cannot be read. Nothing when it can be sent.
std::optional<QString> CheckOutgoingMessage(const OutgoingMessage& message);

// A message that cannot be sent, with the reason to show.
class MessageRefused : public zel::Error {
public:
    using Error::Error;
    QString reason() const { return message(); }
};

// Sends the message in one transaction: the message row (sent now, the recipient list in
// ShareMemo, the attached file's content and name), then one unread usys_inform1 row per
// recipient: the entries of the recipient list, or for everyone the trimmed login id of every
// user. Returns the message id. Throws MessageRefused (changing nothing) for what
// CheckOutgoingMessage refuses.
qint64 SendMessage(const OutgoingMessage& message);

// Writes a recipient row per entry (an empty list: every user's trimmed login id), on the open
// transaction of the connection.
void AddMessageRecipients(qint64 messageId, QStringList list);

// Marks the user's recipient row of the message read.
void MarkMessageRead(qint64 messageId, const QString& userName);

// Whether the user has an unread message: a recipient row not yet read of a message that exists.
bool HasNewMessages(const QString& userName);

struct MessageQuery {
    QString sql;
    QList<QPair<QString, QVariant>> params;
};
// The received messages of the user, newest first: in new-messages mode the unread ones, in
// history mode those to everyone and those with a recipient row for the user.
MessageQuery ReceivedMessagesQuery(const QString& userName, bool newOnly);
// The messages the user sent, newest first.
MessageQuery SentMessagesQuery(const QString& userName);

// The trimmed names of the recipients who read the message.
QStringList MessageReaders(qint64 messageId);

// Deletes the message with its recipient rows in one transaction; false when it was not there.
bool DeleteMessage(qint64 messageId);

// The name under which an attached file is written: the stored name without folder, without the
// characters a file name cannot hold, without leading and trailing blanks and dots; "attatch"
// when nothing is left, with ".doc" added when it has no extension.
QString SanitizedAttachmentName(const QString& storedName);

// Whether an attached file is something that runs rather than a document: by its extension
// (programs, scripts, installers, shortcuts, desktop entries) or by its content (an executable
// or a script).
bool IsExecutableAttachment(const QString& name, const QByteArray& content);

// Writes the content into the program's temporary folder under the sanitised name and returns
// the path. Throws FileError when it cannot be written.
QString WriteAttachmentFile(const QString& storedName, const QByteArray& content);
