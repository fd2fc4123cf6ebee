// Messages between users on a fixture library: the recipient list built from the chooser's
// result, the refusals before sending, a message that reaches its recipients and is marked read
// whatever padding the stored ids carry, deleting, and the attached file kept from running.

#include "OfficeFixture.h"

#include "library/core/Globals.h"
#include "office/UserMessages.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {

// Builds the padded form in which ids and department names are stored and compared here.
// leftJustified is called without its truncate argument, so a text longer than RecipientWidth
// comes back whole instead of being cut.
QString pad(const char* id)
{
    return QString::fromUtf8(id).leftJustified(RecipientWidth, u' ');
}

// The ids of the received messages of the user, as the message window lists them.
QList<qint64> received(const QString& user, bool newOnly)
{
    // The ids keep the order in which the query gives them; nothing is sorted here, so a
    // comparison with the result also checks the order of the list.
    const MessageQuery query = ReceivedMessagesQuery(user, newOnly);
    zel::db::Query q(DModule->ADOConnection);
    q.setSql(query.sql);
    // The user and the other values travel as bound parameters, so each pair the query hands out
    // must be set before open.
    for (const auto& [name, value] : query.params)
        q.setParam(name, value);
    q.open();
    QList<qint64> ids;
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName(QStringLiteral("ID"))->asInteger();
    return ids;
}

// Gives a message that is complete apart from an attachment, so a test changes just the field it
// is about. With `everyone` set and both lists empty it stands for a message to all users.
OutgoingMessage message(const QStringList& users, const QStringList& groups, bool everyone = false)
{
    OutgoingMessage m;
    m.title = QStringLiteral("通知");
    m.content = QStringLiteral("明天停电");
    m.sender = QStringLiteral("admin");
    m.everyone = everyone;
    m.chosen = CollectPickedNames(users, groups);
    return m;
}

} // namespace

// Each test makes its own OfficeFixture, and the counts over whole tables rest on that: they
// expect a library that holds no messages except those the test has sent.
class UserMessagesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: recipientList_data fills the table first, then recipientList
    // runs once for each row. A renamed slot needs its partner renamed too, or QFETCH finds no
    // data.
    void recipientList_data();
    void recipientList();
    void refusals_data();
    void refusals();
    void chosenUsersReceiveAndRead();
    void everyoneAndHistory();
    void deleteTakesRecipientRows();
    void attachmentNames_data();
    void attachmentNames();
    void executableAttachments_data();
    void executableAttachments();
    void attachmentTravels();
};

void UserMessagesTest::recipientList_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("recipients");

    const QStringList office{pad("wang"), pad("zhang")};
    // In the chosen list the users stand before the empty line and the departments after it. Here
    // zhang and li come before it and nothing follows, so the result is these two ids, sorted.
    QTest::newRow("users only, sorted and padded")
        << QStringList{pad("zhang"), pad("li"), QString()} << QStringList{pad("li"), pad("zhang")};
    QTest::newRow("department expanded") << QStringList{QString(), pad("办公室")} << office;
    // The department brings wang and zhang, and zhang was also picked by hand as ZHANG. Ids that
    // differ only in case count as one, and the lower-case form is the one expected.
    QTest::newRow("user in the department once") << QStringList{pad("ZHANG"), pad("li"), QString(), pad("办公室")}
                                                 << QStringList{pad("li"), pad("wang"), pad("zhang")};
    // Without an empty line there is no user part: the whole list is read as departments, so the
    // name is expanded and not taken for a login id.
    QTest::newRow("no empty line: departments only") << QStringList{pad("办公室")} << office;
    QTest::newRow("department without members") << QStringList{QString(), pad("空部门")} << QStringList{};
    QTest::newRow("nobody") << QStringList{QString()} << QStringList{};
    // The id has 20 characters and comes through neither cut nor padded. Cutting it would address
    // the message to an id that does not exist.
    QTest::newRow("long id stays unpadded") << QStringList{QStringLiteral("averyverylongloginid"), QString()}
                                            << QStringList{QStringLiteral("averyverylongloginid")};
    // The apostrophe would end a string literal if the name were pasted into the SQL, so this row
    // holds the member lookup to passing it intact.
    QTest::newRow("quote in a department name") << QStringList{QString(), pad("O'Neil组")} << QStringList{pad("oneil")};
}

void UserMessagesTest::recipientList()
{
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, recipients);
    OfficeFixture f;
    // The doubled apostrophe is SQL escaping; the stored department is O'Neil组. The user is added
    // for each data row but belongs to no other department, so the other expectations are not
    // disturbed.
    f.run({"insert into usys_users (uid,ugroup) values ('oneil','O''Neil组')"});
    // The expansion of departments is handed in as a function, so the list rules stay apart from
    // the lookup of members; here the real lookup runs against the fixture.
    QCOMPARE(BuildRecipientList(chosen, ExpandGroupMembers), recipients);
}

void UserMessagesTest::refusals_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("everyone");
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("reason"); // empty: sent

    QTest::newRow("to everyone") << "通知"
                                 << "内容" << true << QStringList{} << QStringList{} << "";
    // A title of one space counts as empty. This row and the next go to everyone, so a missing
    // recipient cannot be the cause of the refusal.
    QTest::newRow("no title") << " "
                              << "内容" << true << QStringList{} << QStringList{} << "标题不能为空";
    QTest::newRow("no content") << "通知"
                                << "\n"
                                << true << QStringList{} << QStringList{} << "内容不能为空";
    QTest::newRow("设置 with nobody chosen") << "通知"
                                             << "内容" << false << QStringList{} << QStringList{} << "请选择接收对象";
    // A department was chosen but expands to nobody, which has its own text: the user did choose
    // something and must choose differently.
    QTest::newRow("empty department") << "通知"
                                      << "内容" << false << QStringList{} << QStringList{"空部门"}
                                      << "所选部门中没有用户，请重新选择接收对象";
    QTest::newRow("a user chosen") << "通知"
                                   << "内容" << false << QStringList{"li"} << QStringList{} << "";
}

void UserMessagesTest::refusals()
{
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(bool, everyone);
    QFETCH(QStringList, users);
    QFETCH(QStringList, groups);
    QFETCH(QString, reason);
    OfficeFixture f;
    OutgoingMessage m = message(users, groups, everyone);
    m.title = title;
    m.content = content;
    // A message to everyone must pass without a chosen list, so the list is emptied to show that
    // the check does not look for one.
    if (everyone)
        m.chosen.clear();
    const std::optional<QString> problem = CheckOutgoingMessage(m);
    // No problem becomes an empty string, so the rows that are sent and the rows that are refused
    // go through the same comparison.
    QCOMPARE(problem.value_or(QString()), reason);
    if (reason.isEmpty()) {
        QVERIFY(SendMessage(m) > 0);
    } else {
        // SendMessage is called although the check has already failed: it has to refuse on its
        // own, and do so before a row is written to either table.
        QVERIFY_THROWS_EXCEPTION(MessageRefused, SendMessage(m));
        QCOMPARE(f.count(QStringLiteral("select count(*) from usys_inform")), 0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from usys_inform1")), 0);
    }
}

void UserMessagesTest::chosenUsersReceiveAndRead()
{
    OfficeFixture f;
    // li is picked by name, and wang and zhang come in through the department, which makes three
    // recipients.
    const qint64 id = SendMessage(message({QStringLiteral("li")}, {QStringLiteral("办公室")}));
    // The stored list has one padded id to a line, and the last line ends in \r\n as well. It is
    // in sorted order, not in the order of choosing.
    QCOMPARE(f.db()
                 .scalar(QStringLiteral("select ShareMemo from usys_inform where ID=:id"), {{QStringLiteral("id"), id}})
                 .toString(),
             pad("li") + "\r\n" + pad("wang") + "\r\n" + pad("zhang") + "\r\n");
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_inform1 where ID=:id"), {{QStringLiteral("id"), id}}),
             3);

    // The ids are stored padded; the poll, the list and the mark compare with the plain login id.
    QVERIFY(HasNewMessages(QStringLiteral("zhang")));
    // The sender is not among the recipients, so admin has neither a new message nor an entry in
    // the list.
    QVERIFY(!HasNewMessages(QStringLiteral("admin")));
    QCOMPARE(received(QStringLiteral("zhang"), true), QList<qint64>{id});
    QCOMPARE(received(QStringLiteral("admin"), false), QList<qint64>{});
    // Reading is kept per recipient: after zhang's mark li still has the message as new, and
    // zhang's own list loses it only when asked for new messages.
    MarkMessageRead(id, QStringLiteral("zhang"));
    QVERIFY(!HasNewMessages(QStringLiteral("zhang")));
    QVERIFY(HasNewMessages(QStringLiteral("li")));
    QCOMPARE(received(QStringLiteral("zhang"), true), QList<qint64>{});
    QCOMPARE(received(QStringLiteral("zhang"), false), QList<qint64>{id});
    // The padding is gone from the ids given back for display, both here and in the joined list
    // below, which also has no separator after the last name.
    QCOMPARE(MessageReaders(id), QStringList{QStringLiteral("zhang")});
    QCOMPARE(RecipientsDisplay(f.db().scalar(QStringLiteral("select ShareMemo from usys_inform")).toString()),
             QStringLiteral("li;wang;zhang"));
}

void UserMessagesTest::everyoneAndHistory()
{
    OfficeFixture f;
    const qint64 toAll = SendMessage(message({}, {}, true));
    const qint64 toLi = SendMessage(message({QStringLiteral("li")}, {}));
    // One recipient row is written for each user who exists at the time of sending, four in the
    // fixture. The message itself stores a null ShareMemo instead of a list, and a null text is
    // displayed as 全部用户.
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_inform1 where ID=:id"), {{QStringLiteral("id"), toAll}}),
             4);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_inform where ID=:id and ShareMemo is null"),
                     {{QStringLiteral("id"), toAll}}),
             1);
    QCOMPARE(RecipientsDisplay(QString()), QStringLiteral("全部用户"));
    // The later message comes first, so the order in this list matters.
    QCOMPARE(received(QStringLiteral("li"), false), (QList<qint64>{toLi, toAll}));
    QCOMPARE(received(QStringLiteral("wang"), false), QList<qint64>{toAll});
    // A user added later sees the messages to everyone in the history, but gets no new message.
    f.run({"insert into usys_users (uid) values ('newcomer')"});
    QCOMPARE(received(QStringLiteral("newcomer"), false), QList<qint64>{toAll});
    QVERIFY(!HasNewMessages(QStringLiteral("newcomer")));
}

void UserMessagesTest::deleteTakesRecipientRows()
{
    OfficeFixture f;
    const qint64 id = SendMessage(message({QStringLiteral("li")}, {}));
    QVERIFY(DeleteMessage(id));
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_inform1")), 0);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_inform")), 0);
    // The second delete finds no message with this id and reports that by its result, without an
    // exception.
    QVERIFY(!DeleteMessage(id));
    // A poll after the delete finds nothing.
    QVERIFY(!HasNewMessages(QStringLiteral("li")));
}

void UserMessagesTest::attachmentNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "报告.docx"
                           << "报告.docx";
    // The backslash has to count as a folder separator on every platform, since stored names may
    // carry Windows paths.
    QTest::newRow("Windows folder") << "c:\\temp\\通知.xls"
                                    << "通知.xls";
    // The folders and the leading dot go, which leaves bashrc. That has no extension, so .doc is
    // added, as it is for readme below.
    QTest::newRow("climbing out") << "../../.bashrc"
                                  << "bashrc.doc";
    QTest::newRow("forbidden characters") << "a<b>:c|d?.txt"
                                          << "abcd.txt";
    QTest::newRow("no extension") << "readme"
                                  << "readme.doc";
    // Once dots and spaces are removed nothing remains, so a fixed name takes over and the file
    // still gets a usable one.
    QTest::newRow("nothing left") << " .. "
                                  << "attatch.doc";
}

void UserMessagesTest::attachmentNames()
{
    QFETCH(QString, stored);
    QFETCH(QString, written);
    QCOMPARE(SanitizedAttachmentName(stored), written);
}

void UserMessagesTest::executableAttachments_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("executable");
    QTest::newRow("document") << "报告.doc" << QByteArray("\xd0\xcf\x11\xe0 word") << false;
    QTest::newRow("text") << "说明.txt" << QByteArray("只是文字") << false;
    QTest::newRow("Windows program") << "setup.EXE" << QByteArray("MZ\x90") << true;
    QTest::newRow("batch file") << "run.bat" << QByteArray("del *.*") << true;
    QTest::newRow("shell script by name") << "install.sh" << QByteArray("echo hi") << true;
    QTest::newRow("desktop entry") << "open.desktop" << QByteArray("[Desktop Entry]") << true;
    // Name and content are judged separately: .txt is harmless, but the #! at the start makes the
    // file a script. The .sh row above is the opposite case, where the content is plain text and
    // the name decides.
    QTest::newRow("script dressed as text") << "notes.txt" << QByteArray("#!/bin/sh\nrm -rf ~\n") << true;
    // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    QTest::newRow("program dressed as a document") << "photo.doc"
                                                   << QByteArray("\x7f"
                                                                 "ELF\x02\x01\x01")
                                                   << true;
}

void UserMessagesTest::executableAttachments()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QCOMPARE(IsExecutableAttachment(name, content), executable);
}

void UserMessagesTest::attachmentTravels()
{
    OfficeFixture f;
    QTemporaryDir source;
    const QString path = source.filePath(QStringLiteral("清单.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is given because the first byte is zero and would end the literal at once: three
    // bytes, a space and five letters make 9.
    file.write(QByteArray("\x00\x01\xff bytes", 9));
    // Closing flushes the buffer; SendMessage reads the file by its path and could otherwise find
    // it empty.
    file.close();
    OutgoingMessage m = message({QStringLiteral("li")}, {});
    m.attachmentPath = path;
    const qint64 id = SendMessage(m);
    const QByteArray stored = f.db()
                                  .scalar(QStringLiteral("select attatch from usys_inform where ID=:id"),
                                          {{QStringLiteral("id"), id}})
                                  .toByteArray();
    QCOMPARE(stored, QByteArray("\x00\x01\xff bytes", 9));
    const QString written = WriteAttachmentFile(f.db()
                                                    .scalar(QStringLiteral(
                                                                "select attatchFilename from usys_inform where ID=:id"),
                                                            {{QStringLiteral("id"), id}})
                                                    .toString(),
                                                stored);
    QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("清单.txt"));
    QFile back(written);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), stored);
    // The written copy must lack the owner's execute permission, so opening it cannot start it as
    // a program.
    QVERIFY(!(QFileInfo(written).permissions() & QFile::ExeUser));

    // A file that is not there refuses the message rather than sending it without.
    m.attachmentPath = source.filePath(QStringLiteral("没有.txt"));
    QVERIFY(CheckOutgoingMessage(m).has_value());
    QVERIFY_THROWS_EXCEPTION(MessageRefused, SendMessage(m));
    // The one message left is the first; the refused one added no row.
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_inform")), 1);
}

// No test here needs a window, so the guiless main with a QCoreApplication is enough. The moc
// include after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(UserMessagesTest)
#include "UserMessagesTest.moc"
