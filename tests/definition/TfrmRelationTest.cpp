// The master/detail relation dialog: the numbers of new detail rows, the rows' rules and the
// field lists of the master and detail tables.

#include "../library/LibraryFixture.h"

#include "definition/TfrmRelation.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/DbControls.h"
#include "support/RecordedMessages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using namespace zel;
using zel::db::DataSet;

namespace {

// Checks the relation dialog: how detail rows are numbered, what its dataset allows when rows are
// appended, posted or deleted, and which fields it lists for master and detail tables.
// RelationFixture prepares a library with a master table, a detail table and application 7, and
// replaces the global message and question hooks so that nothing waits for a user. It must exist
// before the dialog and outlive it, since the question hook points back into the fixture.
// detailFile() also answers the file dialog and sets the program folder.
class RelationFixture : public LibraryFixture {
public:
    RelationFixture()
    {
        // The system tables have to exist before the application's row can be inserted below.
        CreateSystemTables();
        ShowMessageHook = testsupport::recordMessage;
        // The recorded list is shared by all tests of the program. Clearing it here lets a test
        // count its own messages, as detailFile() does.
        testsupport::messages.clear();
        AskYesNoHook = [this](const QString& text, const QString&, MessageIcon) {
            asked << text;
            return answer;
        };
        db().execute(QStringLiteral("create table 设备 (编号 varchar(10), 名称 varchar(20))"));
        db().execute(QStringLiteral("create table 维修 (ID int IDENTITY(1,1) PRIMARY KEY, 设备编号 varchar(10), "
                                    "内容 varchar(40))"));
        // FirstTable names 设备, so the dialog for application 7 offers that table's columns as
        // master fields.
        db().execute(QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag) "
                                    "values (7, '设备登记', '设备', '0')"));
    }
    ~RelationFixture()
    {
        // The hook holds a pointer to this fixture and would outlive it, so it is taken out here.
        AskYesNoHook = nullptr;
        // Puts back a hook that chooses no file, so that a later test does not get the answer of
        // detailFile().
        FileDialogHook = [](FileDialogRequest&) { return QString(); };
    }
    QStringList asked;
    bool answer = true;
};

QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The file the open dialog answers with, and what it was asked.
QString chosenFile;
// The last request to the file dialog, copied for the checks on title and filter. It is not the
// fixture's member of the same name, which lists the yes/no questions.
FileDialogRequest asked;
QString answerDialog(FileDialogRequest& request)
{
    asked = request;
    return chosenFile;
}

} // namespace

class TfrmRelationTest : public QObject {
    Q_OBJECT

private slots:
    // A new row takes the smallest number no row holds: after a delete the gap is filled, and
    // no two rows share a number.
    void nextDetailId_data()
    {
        QTest::addColumn<QList<int>>("used");
        QTest::addColumn<int>("next");
        QTest::newRow("none") << QList<int>{} << 1;
        QTest::newRow("three") << QList<int>{1, 2, 3} << 4;
        // The gap wins over the end of the list: with 1 and 3 in use the answer is 2, not 4.
        QTest::newRow("2 deleted of three") << QList<int>{1, 3} << 2;
        // 0 means that no number is free, since a relation has at most ten rows numbered from 1.
        QTest::newRow("ten") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 0;
    }
    void nextDetailId()
    {
        QFETCH(QList<int>, used);
        QFETCH(int, next);
        QCOMPARE(NextDetailId(used), next);
    }

    void rowsOfTheApplication()
    {
        RelationFixture lib;
        TfrmRelation dialog(7, QStringLiteral("设备登记"));
        QCOMPARE(items(dialog.MField1), (QStringList{QStringLiteral("编号"), QStringLiteral("名称")}));
        QVERIFY(items(dialog.SecondTable).contains(QStringLiteral("维修")));
        // The dialog's own system table is not offered as a detail table. The comparison ignores
        // case, so a differently written name would be caught too.
        QVERIFY(!items(dialog.SecondTable).contains(QStringLiteral("usys_mastdetail"), Qt::CaseInsensitive));
        DataSet& rows = *dialog.Table1;

        // Both names are required.
        rows.append();
        // A new row comes filled with the application's ID and the lowest free number, here 1
        // because there are no rows yet.
        QCOMPARE(rows.fieldByName(QStringLiteral("ID"))->asInteger(), 7);
        QCOMPARE(rows.fieldByName(QStringLiteral("DetailId"))->asInteger(), 1);
        rows.post();
        // A refused post leaves the new row open, so the test can fill in one name after the
        // other. The table name is asked for first, then the title.
        QCOMPARE(rows.state(), DataSet::State::Insert);
        QCOMPARE(testsupport::messages.last().text, QStringLiteral("输入子表名称！"));
        rows.fieldByName(QStringLiteral("SecondTable"))->setAsString(QStringLiteral("维修"));
        rows.post();
        QCOMPARE(testsupport::messages.last().text, QStringLiteral("输入子表标题！"));

        // Choosing the detail table names the tab after it and lists its fields.
        rows.fieldByName(QStringLiteral("DetailTitle"))->setAsString(QStringLiteral("typed"));
        // Qt sends textActivated only when a user picks an entry. Setting the text from code would
        // not run the dialog's handler, so the signal is emitted by hand.
        Q_EMIT dialog.SecondTable->textActivated(QStringLiteral("维修"));
        QCOMPARE(rows.fieldByName(QStringLiteral("DetailTitle"))->asString(), QStringLiteral("维修"));
        QVERIFY(items(dialog.DField1).contains(QStringLiteral("设备编号")));
        rows.fieldByName(QStringLiteral("MField1"))->setAsString(QStringLiteral("编号"));
        rows.fieldByName(QStringLiteral("DField1"))->setAsString(QStringLiteral("设备编号"));
        rows.post();
        QCOMPARE(rows.state(), DataSet::State::Browse);
        QCOMPARE(dialog.StatusBar1->currentMessage(), QStringLiteral("[设备登记]子表个数：1"));

        // Ten rows at most.
        for (int n = 2; n <= 10; ++n) {
            rows.append();
            rows.fieldByName(QStringLiteral("SecondTable"))->setAsString(QStringLiteral("维修"));
            rows.fieldByName(QStringLiteral("DetailTitle"))->setAsString(QStringLiteral("维修%1").arg(n));
            rows.post();
        }
        QCOMPARE(rows.recordCount(), 10);
        rows.append();
        // The eleventh append is called off at once: the dataset is back in browse and only the
        // message remains.
        QCOMPARE(rows.state(), DataSet::State::Browse);
        QCOMPARE(testsupport::messages.last().text, QStringLiteral("子表个数定义只能是10个"));

        // A delete is asked about; the freed number is taken again.
        QVERIFY(rows.locate(QStringLiteral("DetailId"), {2}));
        // With No the row stays and the count is still ten. Both attempts ask, which is why the
        // question is listed twice below.
        lib.answer = false;
        rows.remove();
        QCOMPARE(rows.recordCount(), 10);
        lib.answer = true;
        rows.remove();
        QCOMPARE(lib.asked,
                 (QStringList{QStringLiteral("确定要删除这条数据吗?"), QStringLiteral("确定要删除这条数据吗?")}));
        rows.append();
        // 1 and 3 to 10 are in use after the delete, so the smallest free number is 2.
        QCOMPARE(rows.fieldByName(QStringLiteral("DetailId"))->asInteger(), 2);
        // The new row is dropped again, so the table holds the nine rows left after the delete.
        rows.cancel();
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from usys_mastdetail where ID=7")).toInt(), 9);
    }

    // "..." reads the chosen dBase or Paradox file and lists its fields; a file that cannot be
    // read is said and changes nothing. A path below the program folder is kept relative to it.
    void detailFile_data()
    {
        QTest::addColumn<QString>("file"); // below the shared fixtures; "!" names a garbage file
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("dBase") << QStringLiteral("import/设备管理.dbf")
                               << QStringList{QStringLiteral("设备编号"), QStringLiteral("设备名称"),
                                              QStringLiteral("购置日期"), QStringLiteral("单价"),
                                              QStringLiteral("在用")};
        QTest::newRow("Paradox") << QStringLiteral("import/paradox/GENERAL.DB")
                                 << QStringList{QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("MONEYS")};
        // An empty field list marks the cases that must fail; the test takes its refusal branch by
        // it.
        QTest::newRow("garbage dbf") << QStringLiteral("!坏表.dbf") << QStringList{};
        QTest::newRow("garbage db") << QStringLiteral("!坏表.db") << QStringList{};
        QTest::newRow("missing") << QStringLiteral("import/没有.dbf") << QStringList{};
    }
    void detailFile()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, fields);
        // The environment variable takes precedence over the folder compiled in. If neither leads
        // to an import folder, the test is skipped and not failed.
        QString fixtures = qEnvironmentVariable("ZEL_SHARED_FIXTURES");
        if (fixtures.isEmpty())
            fixtures = QStringLiteral(ZEL_SHARED_FIXTURES);
        if (!QDir(fixtures + QStringLiteral("/import")).exists())
            QSKIP("the shared fixtures are not beside the repository");
        fixtures = QDir(fixtures).absolutePath();

        RelationFixture lib;
        // Gives the dialog a current row for the chosen file to go into. It must be stored before
        // the dialog is built, which reads the rows and lists the fields of 维修.
        lib.db().execute(QStringLiteral("insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, DField1) "
                                        "values (7, 1, '维修', '维修记录', '设备编号')"));
        QString path = fixtures + u'/' + file;
        // The garbage file is created in the fixture's own directory, so the shared fixtures are
        // never written to.
        if (file.startsWith(u'!')) {
            path = lib.dir.filePath(file.mid(1));
            QFile garbage(path);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray("\x03\x7a\x01 not a table at all ").repeated(40));
        }
        // Makes the fixtures folder the program folder. A file below it is then stored by its
        // relative path, such as import/设备管理.dbf, which is just the text in the data row.
        ProgramDir = fixtures + u'/';
        FileDialogHook = answerDialog;
        chosenFile = path;

        TfrmRelation dialog(7, QStringLiteral("设备登记"));
        // The lists as filled from 维修. A file that cannot be read must leave both detail lists
        // exactly like this.
        const QStringList before = items(dialog.DField1);
        QVERIFY(before.contains(QStringLiteral("内容")));
        DataSet& rows = *dialog.Table1;
        Q_EMIT dialog.ChooseFile->clicked();
        QCOMPARE(asked.title, QStringLiteral("选择库文件"));
        QCOMPARE(asked.filter, QStringLiteral("数据库文件(*.db;*.dbf)|*.db;*.dbf"));

        if (fields.isEmpty()) {
            QCOMPARE(testsupport::messages.size(), 1);
            QCOMPARE(testsupport::messages.first().caption, QStringLiteral("系统提示"));
            QVERIFY2(testsupport::messages.first().text.contains(QFileInfo(path).fileName()),
                     qPrintable(testsupport::messages.first().text));
            // The row was not even put into edit, so nothing is pending that a later post could
            // store.
            QCOMPARE(rows.state(), DataSet::State::Browse);
            QCOMPARE(rows.fieldByName(QStringLiteral("SecondTable"))->asString(), QStringLiteral("维修"));
            QCOMPARE(items(dialog.DField1), before);
            QCOMPARE(items(dialog.DField2), before);
            return;
        }
        QVERIFY(testsupport::messages.isEmpty());
        // Choosing a file only changes the open row; the table gets the path with the post below.
        QCOMPARE(rows.state(), DataSet::State::Edit);
        QCOMPARE(rows.fieldByName(QStringLiteral("SecondTable"))->asString(), file);
        // Unlike picking a table from the list, choosing a file keeps the title already there.
        QCOMPARE(rows.fieldByName(QStringLiteral("DetailTitle"))->asString(), QStringLiteral("维修记录"));
        QCOMPARE(items(dialog.DField1), fields);
        QCOMPARE(items(dialog.DField2), fields);
        rows.post();
        QCOMPARE(lib.db().scalar(QStringLiteral("select SecondTable from usys_mastdetail where ID=7")).toString(),
                 file);
    }

    // An application without a table of its own lists the fields of the table named like it.
    void masterNamedLikeTheApplication()
    {
        RelationFixture lib;
        lib.db().execute(QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag) "
                                        "values (8, '维修', '', '0')"));
        TfrmRelation dialog(8, QStringLiteral("维修"));
        // FirstTable is empty, so the title 维修 serves as the table name, and the column 内容 shows
        // that this table was really read.
        QCOMPARE(dialog.MasterTable, QStringLiteral("维修"));
        QVERIFY(items(dialog.MField1).contains(QStringLiteral("内容")));
    }
};

QTEST_MAIN(TfrmRelationTest)
#include "TfrmRelationTest.moc"
