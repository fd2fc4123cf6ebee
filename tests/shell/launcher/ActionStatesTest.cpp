// The enabled states of the main window's commands as a function of the session, the user level,
// the kind of library, the edit mode and the user's permission to edit.

#include "shell/ActionStates.h"

#include <QTest>

namespace {

// The names the states enable, in table order; "-name" for those they disable. Relation's
// visibility is written "Relation:visible" or "Relation:hidden".
QString summary(const QList<ActionState>& states)
{
    QStringList on, off;
    for (const ActionState& s : states) {
        if (s.visible)
            on << s.name + (*s.visible ? QStringLiteral(":visible") : QStringLiteral(":hidden"));
        if (s.enabled)
            (*s.enabled ? on : off) << s.name;
    }
    return on.join(u' ') + QStringLiteral(" | ") + off.join(u' ');
}

// The table commands, those of the window's own menus (表格视图 统计列表 主子表 列表维护 打印 and the
// grid lines) among them: without a table window they have nothing to act on.
const QString gridNames = QStringLiteral(
    "preview DataSetFirst1 DataSetPrior1 DataSetNext1 DataSetLast1 EditRecord Find OpenLnk Group Action19 TJ Query "
    "FilterandFind InsertDate InsertTime InsertFile InsertSymbol Check AppendData InsertData DatasetRefresh "
    "StatList Relation N37 Print SetGrid SetGrid1 SetGrid2 SetGrid3 SetGrid4 SetGrid5");
// InsertRecord among them: a user who may only browse can neither add nor insert.
const QString editNames = QStringLiteral(
    "mnuMutlRecordAppend DeleteLine EmptyRecord AppendCopy InsertCopy AddRecord InsertRecord DelRecord Cancel CarryOn "
    "replace");

} // namespace

class ActionStatesTest : public QObject {
    Q_OBJECT

private slots:
    void gridActions_data();
    void gridActions();
    void sessionActions_data();
    void sessionActions();
    void editActions_data();
    void editActions();
};

void ActionStatesTest::gridActions_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("mayEdit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("session, editable") << true << true << gridNames + QStringLiteral(" EditMode | ");
    QTest::newRow("session, not editable") << true << false << gridNames + QStringLiteral(" | EditMode");
    QTest::newRow("no session") << false << true << QStringLiteral(" | ") + gridNames + QStringLiteral(" EditMode");
}

void ActionStatesTest::gridActions()
{
    QFETCH(bool, session);
    QFETCH(bool, mayEdit);
    QFETCH(QString, expected);
    ActionStateInput in;
    in.sessionActive = session;
    in.mayEdit = mayEdit;
    QCOMPARE(summary(GridActionStates(in)), expected);
}

void ActionStatesTest::sessionActions_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("server"); // a library on the server (the connection's kind)
    QTest::addColumn<QString>("expected");

    const QString s = QStringLiteral("lock ReLogin RePassword SystemSet LibName Publish History InfoView");
    const QString admin = QStringLiteral(
        "UserManage Dictonary Templet UpdateSystemDB log Online DBImport usys_DataTable");
    const QString create = QStringLiteral("NewForm NewGrid NewExtApp");
    const QString tree = QStringLiteral("RenameNode deleteNode Order EditExtApp Dir");
    QTest::newRow("administrator in a session") << true << 0 << false << false
                                                << s + u' ' + admin + u' ' + create + QStringLiteral(" Backupdb ")
            + tree + QStringLiteral(" Relation:visible | ");
    QTest::newRow("user in a session") << true << 2 << false << false
                                       << s + QStringLiteral(" Backupdb Relation:hidden | ") + admin + u' ' + create
            + u' ' + tree;
    QTest::newRow("user of a server database")
        << true << 1 << true << false
        << s + QStringLiteral(" Relation:hidden | ") + admin + u' ' + create + QStringLiteral(" Backupdb ") + tree;
    QTest::newRow("user of a server library")
        << true << 1 << false << true
        << s + QStringLiteral(" Relation:hidden | ") + admin + u' ' + create + QStringLiteral(" Backupdb ") + tree;
    // At creation the level is still 0: the tree commands start enabled and Relation visible.
    QTest::newRow("before any login") << false << 0 << false << false
                                      << tree + QStringLiteral(" Relation:visible | ") + s + u' ' + admin + u' '
            + create + QStringLiteral(" Backupdb");
}

void ActionStatesTest::sessionActions()
{
    QFETCH(bool, session);
    QFETCH(int, level);
    QFETCH(bool, network);
    QFETCH(bool, server);
    QFETCH(QString, expected);
    ActionStateInput in;
    in.sessionActive = session;
    in.userLevel = level;
    in.networkMode = network;
    in.serverLibrary = server;
    QCOMPARE(summary(SessionActionStates(in)), expected);
}

void ActionStatesTest::editActions_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("edit mode") << true << true << editNames + QStringLiteral(" | ");
    QTest::newRow("browsing") << true << false << QStringLiteral(" | ") + editNames;
    QTest::newRow("window closed") << false << false << QStringLiteral(" | ") + editNames;
}

void ActionStatesTest::editActions()
{
    QFETCH(bool, session);
    QFETCH(bool, editMode);
    QFETCH(QString, expected);
    ActionStateInput in;
    in.sessionActive = session;
    in.editMode = editMode;
    QCOMPARE(summary(EditActionStates(in)), expected);
}

QTEST_GUILESS_MAIN(ActionStatesTest)
#include "ActionStatesTest.moc"
