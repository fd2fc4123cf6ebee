// The pickers driven as a user drives them, offscreen: the record picker's search and choice
// (within the department of an ordinary user, with values that hold quotes and wildcards), the
// value list over a column whose name needs brackets, the department chooser and the
// calculated-field dialog.

#include "../tablewindow/TableFixture.h"

#include "dataview/FieldValueList.h"
#include "dataview/Pickers.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "support/DoubleClick.h"
#include "support/ModalDialogs.h"
#include "tablewindow/FindBars.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

using namespace zel;

namespace {

// Four people chosen so that each kind of search has a telling answer: 30 occurs both as an age
// and inside a name, one name holds a quote and both SQL wildcards, and one person belongs to
// another department. The last column has a space in its name and can only be addressed in
// brackets. The constructor leaves an administrator logged in, so a test that wants an ordinary
// user calls departmentUser() afterwards.
class Staff : public TableFixture {
public:
    Staff()
    {
        exec(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 单位 varchar(16), 部门 varchar(16), "
                            "姓名 varchar(20), 年龄 integer, 入职 datetime, [工作 单位] varchar(20))"));
        const QList<QVariantList> rows = {{"设备科", "张三", 30, "2018-01-01", "一厂"},
                                          {"设备科", "李30", 25, "2019-05-01", "二厂"},
                                          {"办公室", "王五", 30, "2018-01-01", "一厂"},
                                          {"设备科", "O'Neil_%", 40, "2020-02-02", "三厂"}};
        // The values are bound as parameters, so the quote in O'Neil_% needs no escaping here.
        for (const QVariantList& r : rows)
            exec(QStringLiteral("insert into 人员 (单位, 部门, 姓名, 年龄, 入职, [工作 单位]) "
                                "values ('机构名称', :d, :n, :a, :j, :w)"),
                 {{"d", r[0]}, {"n", r[1]}, {"a", r[2]}, {"j", r[3]}, {"w", r[4]}});
        CreateOrgTables();
        session().UserLevel = 0;
        session().CurrentUserName = session().LoggedInUser = QStringLiteral("admin");
        currentApp(QStringLiteral("人员档案"));
    }
};

// Leaves the query at its end, so the caller must not rely on a current record afterwards.
QStringList shownNames(zel::db::DataSet& q)
{
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldByName(QStringLiteral("姓名"))->asString();
    return out;
}

// Finds a control by its object name at any depth below the window. The result is null if the name
// or the type does not fit, so both must match the dialog exactly.
template <typename T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromLatin1(name));
}

} // namespace

class PickersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 30 finds 张三 and 王五 by age and 李30 by name; for the department user 王五 drops out because he
    // is in 办公室. If the search text _% were read as a pattern, it would match any text that is not
    // empty and show every row, so the single expected name proves that it is taken literally.
    void recordPicker_data()
    {
        QTest::addColumn<bool>("departmentUser");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("opening shows every row") << false << "" << QStringList{"张三", "李30", "王五", "O'Neil_%"};
        // a whole number: equal for the integer column, contained for the texts
        QTest::newRow("whole number") << false << "30" << QStringList{"张三", "李30", "王五"};
        QTest::newRow("date") << false << "2018-01-01" << QStringList{"张三", "王五"};
        QTest::newRow("quote finds itself") << false << "'" << QStringList{"O'Neil_%"};
        QTest::newRow("wildcards find themselves") << false << "_%" << QStringList{"O'Neil_%"};
        QTest::newRow("nothing found") << false << "无此人" << QStringList{};
        // the department of an ordinary user stays in the opening and in every search
        QTest::newRow("department user opening") << true << "" << QStringList{"张三", "李30", "O'Neil_%"};
        QTest::newRow("department user search") << true << "30" << QStringList{"张三", "李30"};
    }
    // Opens the picker, searches if the row asks for it, records what is shown, and then chooses
    // the last row by a double-click. Everything is gathered in the handler and compared after the
    // window has closed.
    void recordPicker()
    {
        QFETCH(bool, departmentUser);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        Staff f;
        if (departmentUser) {
            f.departmentUser();
            session().OrgLevelCount = 3;
        }
        // The query is passed on with its SQL text but not opened; the test leaves that to the
        // picker.
        zel::db::Query q(&f.db());
        q.setSql(QStringLiteral("select * from 人员"));
        QStringList seen;
        QStringList shading;
        bool okEnabled = false;
        QString chosen;
        testsupport::onModal([&](QWidget* w) {
            if (!search.isEmpty()) {
                child<QLineEdit>(w, "edtValue1")->setText(search);
                child<QPushButton>(w, "SpeedButton1")->click();
            }
            // This runs the cursor of the very query the window shows to its end. The later
            // double-click sets the current record again.
            seen = shownNames(q);
            okEnabled = child<QPushButton>(w, "btnOK")->isEnabled();
            auto* grid = child<zel::ui::DataGrid>(w, "DBGrid1");
            const int rows = grid->model()->rowCount();
            // rows of an odd record number are shaded
            for (int position : {0, 1}) {
                QColor background = Qt::white;
                QColor text = Qt::black;
                grid->cellParams(position, 0, background, text);
                shading << background.name();
            }
            // An empty result has no row to double-click, so the window is cancelled, and the
            // caller expects false.
            if (rows == 0) {
                child<QPushButton>(w, "BitBtn2")->click();
                return;
            }
            // a double-click on the last row chooses it
            const QModelIndex last = grid->model()->index(rows - 1, 0);
            // The row must be scrolled into view first, since visualRect is only useful for a
            // click if it lies within the viewport.
            grid->scrollTo(last);
            // Read before the double-click, because that click is expected to close the window.
            chosen = grid->model()
                         ->data(grid->model()->index(rows - 1, grid->findColumn(QStringLiteral("姓名"))))
                         .toString();
            testsupport::doubleClick(grid->viewport(), grid->visualRect(last).center());
            // If the double-click did not close the window, it is rejected here. The modal call
            // then returns and the test fails on its comparisons instead of waiting for ever.
            if (QApplication::activeModalWidget() == w)
                static_cast<QDialog*>(w)->reject();
        });
        const bool accepted = ShowRecordPicker(QString(), QStringLiteral("人员"), QString(), &q);
        QCOMPARE(seen, shown);
        QCOMPARE(shading, (QStringList{"#f6f6f6", "#ffffff"}));
        // The OK button is enabled only when there is a row to choose.
        QCOMPARE(okEnabled, !shown.isEmpty());
        QCOMPARE(accepted, !shown.isEmpty());
        QVERIFY(testsupport::messages.isEmpty());
        if (accepted) {
            QCOMPARE(chosen, shown.last());
            QCOMPARE(q.fieldByName(QStringLiteral("姓名"))->asString(), shown.last()); // left on the chosen row
        }
    }

    // The table of retired staff shows its six fixed columns only.
    void recordPickerRetiredColumns()
    {
        // Of this table's columns four are to appear; ID and 住址 must stay out. 身份证号码 is shown
        // although the record has no value in it, so the columns do not depend on the data.
        Staff f;
        f.exec(QStringLiteral(
            "create table 退休在册 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 性别 varchar(2), "
            "住址 varchar(40), 年龄 integer, 身份证号码 varchar(18))"));
        f.exec(QStringLiteral("insert into 退休在册 (姓名, 性别, 住址, 年龄) values ('张三', '男', '一街', 70)"));
        zel::db::Query q(&f.db());
        q.setSql(QStringLiteral("select * from 退休在册"));
        QStringList titles;
        testsupport::onModal([&](QWidget* w) {
            auto* grid = child<zel::ui::DataGrid>(w, "DBGrid1");
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                titles << grid->model()->headerData(c, Qt::Horizontal).toString();
            static_cast<QDialog*>(w)->reject();
        });
        ShowRecordPicker(QString(), QStringLiteral("退休在册"), QString(), &q);
        QCOMPARE(titles, (QStringList{"姓名", "性别", "年龄", "身份证号码"}));
    }

    // A column whose name needs brackets lists its values; a double-click chooses, 取消 gives
    // nothing.
    void valueListOfBracketedColumn_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("expected");
        QTest::newRow("double-click") << true << "二厂";
        QTest::newRow("cancel") << false << "";
    }
    // The column is passed by its bare name, 工作 单位, so the brackets have to be added by the value
    // list itself.
    void valueListOfBracketedColumn()
    {
        QFETCH(bool, accept);
        QFETCH(QString, expected);
        Staff f;
        QStringList items;
        testsupport::onModal([&](QWidget* w) {
            auto* list = child<QListWidget>(w, "ListBox1");
            for (int i = 0; i < list->count(); ++i)
                items << list->item(i)->text();
            if (!accept) {
                child<QPushButton>(w, "BitBtn2")->click();
                return;
            }
            // value(0) gives null when the text is not in the list, while indexing would read past
            // the end.
            QListWidgetItem* item = list->findItems(QStringLiteral("二厂"), Qt::MatchExactly).value(0);
            testsupport::doubleClick(list->viewport(), list->visualItemRect(item).center());
        });
        const QString value = ShowFieldValueList(QStringLiteral("人员"), QStringLiteral("工作 单位"),
                                                 QStringLiteral("工作单位"), QString());
        // Sorted by character code before the comparison, so the order of the list itself is not
        // tested. Four records hold three different values, which shows that 一厂 is listed once.
        items.sort();
        QCOMPARE(items, (QStringList{"一厂", "三厂", "二厂"}));
        QCOMPARE(value, expected);
    }

    // The expected text runs from the chosen node up to the top unit, the reverse of path.
    // Accepting with no node selected gives an empty text but still counts as accepted, so the
    // check box takes effect; cancelling stores neither.
    void chooseDepartment_data()
    {
        QTest::addColumn<QStringList>("path"); // the node clicked, from the top; empty for none
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("otherDept"); // EnterForOtherDept afterwards
        QTest::newRow("third level: the node first, the top unit last")
            << QStringList{"机构名称", "设备科", "维修组"} << true << "维修组,设备科,机构名称" << true;
        QTest::newRow("top unit") << QStringList{"机构名称"} << true << "机构名称" << true;
        QTest::newRow("no node selected") << QStringList{} << true << "" << true;
        QTest::newRow("cancel") << QStringList{"机构名称", "设备科"} << false << "" << false;
    }
    // Drives the department tree and checks the returned text and the flag kept in the session.
    void chooseDepartment()
    {
        QFETCH(QStringList, path);
        QFETCH(bool, accept);
        QFETCH(QString, expected);
        QFETCH(bool, otherDept);
        Staff f;
        f.departmentUser(); // adds 设备科 and its 维修组
        // departmentUser() is called for the units it adds, but it also changes the user, so the
        // administrator's level is set again.
        session().UserLevel = 0;
        session().OrgLevelCount = 3;
        // Cleared first, so that a true value afterwards can only have come from this dialog.
        session().EnterForOtherDept = false;
        bool expanded = false;
        testsupport::onModal([&](QWidget* w) {
            auto* tree = child<QTreeView>(w, "TreeView");
            auto* model = static_cast<QStandardItemModel*>(tree->model());
            // Looks for 维修组 at any depth and asks whether its parent is expanded. This has to
            // happen before any click could open a branch.
            const QModelIndexList deepest = model->match(model->index(0, 0), Qt::DisplayRole, QStringLiteral("维修组"),
                                                         1, Qt::MatchRecursive | Qt::MatchExactly);
            expanded = !deepest.isEmpty() && tree->isExpanded(deepest.first().parent());
            QModelIndex at;
            // Each name is searched for in the whole tree and replaces the previous hit, so the
            // last one decides which node is clicked and the names have to be unique. An empty
            // path leaves the index invalid and nothing is clicked.
            for (const QString& text : path) {
                const QList<QStandardItem*> found = model->findItems(text, Qt::MatchRecursive | Qt::MatchExactly);
                at = found.isEmpty() ? QModelIndex() : found.first()->index();
            }
            if (at.isValid())
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(at).center());
            child<QCheckBox>(w, "chkdept")->setChecked(true);
            child<QPushButton>(w, accept ? "BitBtn1" : "BitBtn2")->click();
        });
        // Starts with a text that is never expected, so the dialog must overwrite it even when it
        // is cancelled.
        QString result = QStringLiteral("left over");
        ShowChooseDept(QStringLiteral("admin"), result);
        QVERIFY(expanded); // the whole tree is open
        QCOMPARE(result, expected);
        QCOMPARE(session().EnterForOtherDept, otherDept);
    }

    void calcField_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("确定 writes back") << true;
        QTest::newRow("取消 keeps the arguments") << false;
    }
    // The three arguments are both input and output: the dialog first shows them, then writes them
    // back only if it is accepted.
    void calcField()
    {
        QFETCH(bool, accept);
        TableFixture f;
        QString name = QStringLiteral("新字段");
        QString formula = QStringLiteral("单价");
        bool round = true;
        QStringList shown;
        testsupport::onModal([&](QWidget* w) {
            auto* nameEdit = child<QLineEdit>(w, "Edit3");
            auto* formulaEdit = child<QLineEdit>(w, "Edit2");
            auto* roundBox = child<QCheckBox>(w, "chkRound");
            // Taken before the edits below, so it shows what the dialog was opened with.
            shown << nameEdit->text() << formulaEdit->text() << (roundBox->isChecked() ? "1" : "0");
            nameEdit->setText(QStringLiteral("金额"));
            formulaEdit->setText(QStringLiteral("单价*数量"));
            roundBox->setChecked(false);
            child<QPushButton>(w, accept ? "btnOk" : "btnCacel")->click();
        });
        QCOMPARE(ShowCalcFieldDialog(name, formula, round), accept);
        QCOMPARE(shown, (QStringList{"新字段", "单价", "1"}));
        QCOMPARE(name, accept ? QStringLiteral("金额") : QStringLiteral("新字段"));
        QCOMPARE(formula, accept ? QStringLiteral("单价*数量") : QStringLiteral("单价"));
        // round starts as true and the handler clears the box, so accepting gives false and
        // cancelling keeps true.
        QCOMPARE(round, !accept);
    }
};

QTEST_MAIN(PickersTest)
#include "PickersTest.moc"
