// The main window's record, print and edit-mode commands reach the active data window only, and
// its action states follow that window: the table window beside a second data window (a small
// stand-in that records the commands it gets), activated in turn.

#include "dataview/DataWindow.h"
#include "library/core/Globals.h"
#include "library/directory/AppContext.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "shell/TfrmMain.h"
#include "tablewindow/TfrmDBGrid.h"

#include "shell/mainwindow/MainFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>

using namespace zel;

using namespace shelltest;

namespace {

const QStringList libraryRows{
    "create table 人员档案 (编号 varchar(10), 姓名 varchar(20))",
    "insert into 人员档案 values ('0001', '王建国')",
    "insert into 人员档案 values ('0002', '李秀英')",
    "insert into 人员档案 values ('0003', '张三')",
};

// A data window that only notes the commands it gets; its EditMode item is its edit switch.
class NotingWindow : public QWidget, public DataWindow {
public:
    NotingWindow()
    {
        editMode_.setObjectName(QStringLiteral("EditMode"));
        editMode_.setCheckable(true);
        setFocusPolicy(Qt::StrongFocus); // as its editors take the focus
        ctx_.title = QStringLiteral("通讯录");
    }
    QWidget* widget() override { return this; }
    AppContext& context() override { return ctx_; }
    zel::db::DataSet* dataSet() const override { return nullptr; }
    QString tableName() const override { return QStringLiteral("通讯录"); }
    QAction* item(const QString& name) const override
    {
        return name == editMode_.objectName() ? const_cast<QAction*>(&editMode_) : nullptr;
    }
    void firstRecord() override { calls << QStringLiteral("first"); }
    void priorRecord() override { calls << QStringLiteral("prior"); }
    void nextRecord() override { calls << QStringLiteral("next"); }
    void lastRecord() override { calls << QStringLiteral("last"); }
    void addRecord() override { calls << QStringLiteral("add"); }
    void insertRecord() override { calls << QStringLiteral("insert"); }
    void deleteRecord() override { calls << QStringLiteral("delete"); }
    void cancelRecord() override { calls << QStringLiteral("cancel"); }
    void refreshRecords() override { calls << QStringLiteral("refresh"); }
    void setEditMode(bool on) override
    {
        calls << (on ? QStringLiteral("edit") : QStringLiteral("browse"));
        editMode_.setChecked(on);
    }
    void findRecord() override { calls << QStringLiteral("find"); }
    void replaceValues() override { calls << QStringLiteral("replace"); }
    void queryRecords() override { calls << QStringLiteral("query"); }
    void printRecords(bool preview) override
    {
        calls << (preview ? QStringLiteral("preview") : QStringLiteral("print"));
    }

    QStringList calls;

private:
    AppContext ctx_;
    QAction editMode_{this};
};

void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class DataWindowCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void commandsReachTheActiveWindow();
};

void DataWindowCommandsTest::initTestCase()
{
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
}

void DataWindowCommandsTest::cleanup()
{
    delete frmDBGrid;
}

void DataWindowCommandsTest::commandsReachTheActiveWindow()
{
    MainFixture f;
    TfrmMain& main = f.createWithDefaultLibrary(libraryRows);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.OutLookItemClick(QStringLiteral("人员档案"), 0);
    QVERIFY(frmDBGrid);
    TfrmDBGrid* table = frmDBGrid;
    zel::db::DataSet* rows = table->DataSource1->dataSet();
    QCOMPARE(rows->recNo(), 1);
    auto trigger = [&main](const char* name) { main.action(QString::fromLatin1(name))->trigger(); };

    // A second data window opens in the client area: it is the active one.
    auto* form = new NotingWindow;
    QMdiSubWindow* sub = main.mdiArea()->addSubWindow(form);
    sub->show();
    main.dataWindowOpened(*form);
    QCOMPARE(main.activeDataWindow(), form);
    for (const char* name : {"DataSetNext1", "EditMode", "DelRecord", "preview", "Find"})
        trigger(name);
    QCOMPARE(form->calls, QStringList({"next", "edit", "delete", "preview", "find"}));
    QCOMPARE(rows->recNo(), 1);
    QVERIFY(table->DBGrid1->isReadOnly());

    // The table window activated: the commands act on it, and the edit mode is its own (off).
    table->activateWindow();
    QTRY_COMPARE(main.activeDataWindow(), static_cast<zel::DataWindow*>(table));
    QVERIFY(!main.action(QStringLiteral("EditMode"))->isChecked());
    QVERIFY(!main.action(QStringLiteral("AddRecord"))->isEnabled());
    QVERIFY(!main.action(QStringLiteral("DelRecord"))->isEnabled());
    trigger("DataSetNext1");
    trigger("DataSetLast1");
    QCOMPARE(rows->recNo(), 3);
    QCOMPARE(form->calls.size(), 5);

    // Back to the second window, now read-only: its edit mode is back on, and it may not be
    // switched, while the commands reach it again.
    form->context().updateMode = true;
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTest::mouseClick(form, Qt::LeftButton);
    QTRY_COMPARE(main.activeDataWindow(), form);
    QVERIFY(main.action(QStringLiteral("EditMode"))->isChecked());
    QVERIFY(main.action(QStringLiteral("AddRecord"))->isEnabled());
    QVERIFY(!main.action(QStringLiteral("EditMode"))->isEnabled());
    trigger("DataSetFirst1");
    trigger("AddRecord");
    QCOMPARE(form->calls.mid(5), QStringList({"first", "add"}));
    QCOMPARE(rows->recNo(), 3);

    // The second window closed: the table window takes the commands again, the session goes on.
    trigger("CloseForm");
    deleteClosedWindows();
    QVERIFY(frmDBGrid);
    QCOMPARE(main.activeDataWindow(), static_cast<zel::DataWindow*>(table));
    QVERIFY(main.SessionActive);
    QVERIFY(main.ActionToolBar2->isVisibleTo(&main));
    QTRY_VERIFY(main.action(QStringLiteral("EditMode"))->isEnabled());
    QVERIFY(!main.action(QStringLiteral("EditMode"))->isChecked());
    trigger("DataSetPrior1");
    QCOMPARE(rows->recNo(), 2);

    // The last one closed: the commands go off.
    trigger("CloseForm");
    deleteClosedWindows();
    QVERIFY(!frmDBGrid);
    QVERIFY(!main.activeDataWindow());
    QVERIFY(!main.SessionActive);
    QVERIFY(!main.action(QStringLiteral("DataSetNext1"))->isEnabled());
}

QTEST_MAIN(DataWindowCommandsTest)
#include "DataWindowCommandsTest.moc"
