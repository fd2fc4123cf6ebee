// The value-list editors: which dictionary rows get a page, the lists' CR LF text, saving every
// page of a title together (or, after a failure naming the list, none), and the questions before
// unsaved changes are left.

#include "../library/LibraryFixture.h"

#include "definition/TfrmCode.h"
#include "definition/ValueLists.h"
#include "library/core/Messages.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"
#include "support/RecordedMessages.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

using namespace zel;

namespace {

// Runs the list functions and both editor windows against a real library with dictionary rows for
// two titles. Tests type into the page boxes, call or emit what a click would, then read the Range
// column back, so they judge what was stored and not what a window shows. The fixture has to exist
// before an editor or a list function is used, since neither is handed a connection. Each data row
// builds its own fixture, so a saved list does not reach the next one.
class ListsFixture : public LibraryFixture {
public:
    ListsFixture()
    {
        // The base constructor has already opened the library, and the inserts below need
        // usys_dict to exist.
        CreateSystemTables();
        ShowMessageHook = testsupport::recordMessage;
        // The recorded list outlives a fixture, so without this a test reading the last message
        // could see one from an earlier test.
        testsupport::messages.clear();
        for (const char* row :
             {"'人员档案', '性别', '字符', '性别', '男\r\n女'", "'人员档案', '学历', '字符', '', '大学\r\n中专'",
              "'人员档案', '姓名', '字符', '姓名', ''", // no list, a type: no page
              "'人员档案', '代码', '', '代码', ''",     // no list, no type: an empty page
              "'设备登记', '状态', '字符', '状态', '完好\r\n待修'"})
            db().execute(QStringLiteral("insert into usys_dict (TableName, EField, Type, CField, Range) values (%1)")
                             .arg(QString::fromUtf8(row)));
    }
    QString range(const QString& title, const QString& field)
    {
        return db()
            .scalar(QStringLiteral("select range from usys_dict where TableName=:t and EField=:f"),
                    {{"t", title}, {"f", field}})
            .toString();
    }
    // Updates of the row of `field` fail from now on.
    void failUpdatesOf(const QString& field)
    {
        // SQLite allows no bound parameters inside a trigger, so the name is pasted in and must
        // hold no single quote. ABORT undoes only the failing statement and leaves the transaction
        // open: rows written before it stay unless the saving code rolls back.
        const QByteArray sql = "CREATE TRIGGER refuse BEFORE UPDATE ON usys_dict WHEN NEW.EField='" + field.toUtf8()
            + "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
        QCOMPARE(sqlite3_exec(db::nativeHandle(db()), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
};

QStringList tabs(const QTabWidget* pages)
{
    QStringList out;
    for (int i = 0; i < pages->count(); ++i)
        out << pages->tabText(i);
    return out;
}

} // namespace

class ValueListsTest : public QObject {
    Q_OBJECT

private slots:
    void pagesOfATitle()
    {
        ListsFixture lib;
        const QList<def::ListPage> pages = def::ReadListPages(QStringLiteral("人员档案"));
        QStringList captions;
        for (const def::ListPage& p : pages)
            captions << p.caption + QLatin1Char('/') + p.field;
        // 学历 has no caption of its own, so its page shows the field name. The pages come in the
        // order the rows were inserted.
        QCOMPARE(captions, (QStringList{"性别/性别", "学历/学历", "代码/代码"}));
        // A title is listed once, however many of its rows have lists.
        QCOMPARE(def::TitlesWithLists(), (QStringList{"人员档案", "设备登记"}));
    }

    void lineBreaks_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("stored");
        QTest::newRow("three lines") << "a\nb\nc"
                                     << "a\r\nb\r\nc";
        // The last break must survive both ways: trimming it would change the stored text just by
        // opening and saving it.
        QTest::newRow("a typed last break") << "a\nb\n"
                                            << "a\r\nb\r\n";
        QTest::newRow("one value") << "a"
                                   << "a";
    }
    void lineBreaks()
    {
        QFETCH(QString, box);
        QFETCH(QString, stored);
        QCOMPARE(def::StoredListText(box), stored);
        QCOMPARE(def::BoxListText(stored), box);
    }

    // 确认 saves every page; a failing list is named, nothing is saved and the window stays.
    void dropDownEditor_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("saved") << "";
        // 学历 is the middle page, so the save has a page before it whose text can be checked for
        // leftovers.
        QTest::newRow("a list fails") << "学历";
    }
    void dropDownEditor()
    {
        QFETCH(QString, failing);
        ListsFixture lib;
        if (!failing.isEmpty())
            lib.failUpdatesOf(failing);
        TfrmCode1 editor(QStringLiteral("人员档案"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("人员档案-下拉列表维护"));
        QCOMPARE(tabs(editor.PageControl1), (QStringList{"性别", "学历", "代码"}));
        // Boxes are indexed like the tabs. 学历 (box 1) is left as it was, yet its refused update
        // must still fail the save, so unchanged pages are written too.
        editor.Lists.boxes[0]->setPlainText(QStringLiteral("男\n女\n未知"));
        editor.Lists.boxes[2]->setPlainText(QStringLiteral("01\n02"));
        // Without this the visibility check after a failed save could not tell a window that
        // stayed from one never shown.
        editor.show();
        editor.btnOKClick();
        if (failing.isEmpty()) {
            QCOMPARE(editor.result(), int(QDialog::Accepted));
            QCOMPARE(lib.range(QStringLiteral("人员档案"), QStringLiteral("性别")), QStringLiteral("男\r\n女\r\n未知"));
            QCOMPARE(lib.range(QStringLiteral("人员档案"), QStringLiteral("代码")), QStringLiteral("01\r\n02"));
        } else {
            QVERIFY(editor.isVisible());
            QVERIFY(testsupport::messages.last().text.startsWith(QStringLiteral("【学历】")));
            // 性别 was edited as well, so its old two values show that no part of the save remained.
            QCOMPARE(lib.range(QStringLiteral("人员档案"), QStringLiteral("性别")), QStringLiteral("男\r\n女"));
        }
    }

    // Leaving a changed title asks; no drops the change, yes saves it. Closing asks the same.
    void codeListEditor_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void codeListEditor()
    {
        QFETCH(bool, answer);
        ListsFixture lib;
        TfrmCode2 editor;
        QStringList asked;
        // Replaces the question window, which would wait for a user, and keeps the text so that
        // the number of questions can be checked.
        editor.ask = [&](const QString& text, const QString&) {
            asked << text;
            return answer;
        };
        QCOMPARE(editor.TreeView1->topLevelItemCount(), 2);
        QCOMPARE(editor.CurrentTitle, QStringLiteral("人员档案"));
        QVERIFY(!editor.btnSave->isEnabled());
        editor.Lists.boxes[1]->setPlainText(QStringLiteral("大学\n中专\n高中"));
        QVERIFY(editor.btnSave->isEnabled());
        // The signal is emitted directly, with no mouse event; item 1 is 设备登记.
        Q_EMIT editor.TreeView1->itemClicked(editor.TreeView1->topLevelItem(1), 0);
        QCOMPARE(asked, QStringList{QStringLiteral("〖人员档案〗基础数据已修改，需要保存吗")});
        QCOMPARE(editor.CurrentTitle, QStringLiteral("设备登记"));
        QCOMPARE(lib.range(QStringLiteral("人员档案"), QStringLiteral("学历")),
                 answer ? QStringLiteral("大学\r\n中专\r\n高中") : QStringLiteral("大学\r\n中专"));
        // After the switch the boxes belong to the new title, so box 0 is now 状态 and no longer 性别.
        editor.Lists.boxes[0]->setPlainText(QStringLiteral("完好"));
        editor.show();
        editor.close();
        // One question came from the switch and one from closing; neither action asked twice.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(lib.range(QStringLiteral("设备登记"), QStringLiteral("状态")),
                 answer ? QStringLiteral("完好") : QStringLiteral("完好\r\n待修"));
    }
};

QTEST_MAIN(ValueListsTest)
#include "ValueListsTest.moc"
