// The table manager: the tables it lists, a table's fields written to the structure table, new
// tables empty or copied (structure only, or with the rows), tables dropped, and a column added
// through the field panel.

#include "../library/LibraryFixture.h"

#include "definition/FieldPanel.h"
#include "definition/TableManager.h"
#include "definition/Tfrmdbmanager.h"
#include "library/core/Messages.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "support/RecordedMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace zel;

namespace {

// A library with one ordinary table of two rows and three kinds of column, plus a table whose name
// keeps it out of the manager's list.
class ManagerFixture : public LibraryFixture {
public:
    ManagerFixture()
    {
        CreateSystemTables();
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
        // One column for each kind of type text checked later: varchar(12) is shown as 字符 with its
        // length, integer as 整数 and image as 大对象, both without a size.
        db().execute(QStringLiteral("create table 设备 (编号 varchar(12), 数量 integer, 照片 image)"));
        db().execute(QStringLiteral("insert into 设备 values ('A1', 2, null)"));
        db().execute(QStringLiteral("insert into 设备 values ('A2', 3, null)"));
        // The brackets are needed because "~" is not allowed in a plain SQL name. The manager must
        // leave this table out, which is why the tests count a single table.
        db().execute(QStringLiteral("create table [临时~1] (x integer)"));
    }
    // Reads what the manager wrote about a table, as "name/type/size" strings. Ordering by id
    // gives the order of writing, so last() is the newest field; a type without a size ends in a
    // slash, as in "数量/整数/".
    QStringList structureRows(const QString& table)
    {
        db::Query q(&db());
        q.setSql(QStringLiteral("select EField, Type, fieldsize from ") + DbStruTableName()
                 + QStringLiteral(" where tablename=:t order by id"));
        // The value is bound, while the structure table's name has to be joined into the text, as
        // SQL takes no parameter in place of a table name.
        q.setParam(QStringLiteral("t"), table);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.field(0)->asString().trimmed() + QLatin1Char('/') + q.field(1)->asString().trimmed()
                    + QLatin1Char('/') + q.field(2)->asString();
        return rows;
    }
};

QStringList treeNames(const QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

} // namespace

class TfrmdbmanagerTest : public QObject {
    Q_OBJECT

private slots:
    void tablesAndFields()
    {
        ManagerFixture lib;
        Tfrmdbmanager manager;
        // Only 设备 is listed: the system tables made by the fixture and 临时~1 are both filtered out,
        // and the label's count follows the filtered list.
        QCOMPARE(treeNames(manager.TreeView1), QStringList{QStringLiteral("设备")});
        QCOMPARE(manager.TablesLabel->text(), QStringLiteral("     数据表  1个"));
        // The trailing space is deliberate: the name is trimmed before it becomes ManagedTable, or
        // the lookups by name would depend on it.
        manager.TreeView1Click(QStringLiteral("设备 "));
        QCOMPARE(manager.ManagedTable, QStringLiteral("设备"));
        const QStringList rows{"编号/字符/12", "数量/整数/", "照片/大对象/"};
        QCOMPARE(lib.structureRows(QStringLiteral("设备")), rows);
        QCOMPARE(manager.FieldsLabel->text(), QStringLiteral("设备【包含数据:2条】"));
        manager.LoadTableFields(QStringLiteral("设备")); // the rows are replaced, not added again
        QCOMPARE(lib.structureRows(QStringLiteral("设备")), rows);
        // One record for each column of 设备, also after loading twice.
        QCOMPARE(manager.ADOQuery1->recordCount(), 3);

        // A column added through the panel shows in the list at once.
        manager.btnAddFieldClick();
        // The type is not touched, so the new field gets the panel's preset, 字符, as the stored row
        // shows.
        manager.Fields->FieldName->setText(QStringLiteral("型号"));
        manager.Fields->FieldSize->setText(QStringLiteral("30"));
        manager.Fields->BitBtn2Click();
        QCOMPARE(lib.structureRows(QStringLiteral("设备")).last(), QStringLiteral("型号/字符/30"));
        QCOMPARE(testsupport::messages.last().text, QStringLiteral("【设备->数据表:设备】->字段【型号】添加成功!"));
    }

    // The field panel opens large enough to show its fields, inside the window, and takes typing
    // and clicks as a user gives them.
    void fieldPanelIsUsable()
    {
        ManagerFixture lib;
        Tfrmdbmanager manager;
        manager.show();
        // Sizes and positions are final only after the window has really been laid out on screen,
        // so measuring must wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(&manager));
        manager.TreeView1Click(QStringLiteral("设备"));
        // Every column of the field list, 大小 the last, shows inside the grid.
        const int columns = manager.DBGrid1->horizontalHeader()->count();
        QCOMPARE(columns, 4);
        // The right edge of the last column is its left position plus its width; when that fits
        // the viewport, no column needs scrolling to be seen.
        const int lastRight = manager.DBGrid1->columnViewportPosition(columns - 1)
            + manager.DBGrid1->columnWidth(columns - 1);
        QVERIFY2(lastRight <= manager.DBGrid1->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(lastRight).arg(manager.DBGrid1->viewport()->width())));
        manager.btnAddFieldClick();
        FieldPanel* panel = manager.Fields;
        QVERIFY(panel->isVisible());
        // geometry() is in the coordinates of the panel's parent, which makes it comparable with
        // the manager's own rect.
        QVERIFY(manager.rect().contains(panel->geometry()));
        // The casts give the list one common element type; the four controls are of different
        // classes.
        for (QWidget* w : {static_cast<QWidget*>(panel->FieldName), static_cast<QWidget*>(panel->FieldType),
                           static_cast<QWidget*>(panel->FieldSize), static_cast<QWidget*>(panel->BitBtn2)}) {
            QVERIFY2(w->isVisible() && w->width() >= 20 && w->height() >= 10, qPrintable(w->objectName()));
            // The control's corner is mapped into the panel first, since it may sit in a nested
            // container with coordinates of its own.
            QVERIFY2(panel->rect().contains(QRect(w->mapTo(panel, QPoint(0, 0)), w->size())),
                     qPrintable(w->objectName()));
        }
        // The click gives the field the focus as a user would, so the typing that follows also
        // proves that nothing covers it.
        QTest::mouseClick(panel->FieldName, Qt::LeftButton);
        QTest::keyClicks(panel->FieldName, QStringLiteral("BZ"));
        // Typed characters join whatever text is already there, so a preset size has to go before
        // 40 is entered.
        panel->FieldSize->clear();
        QTest::keyClicks(panel->FieldSize, QStringLiteral("40"));
        QTest::mouseClick(panel->BitBtn2, Qt::LeftButton);
        QCOMPARE(lib.structureRows(QStringLiteral("设备")).last(), QStringLiteral("BZ/字符/40"));

        // 修改字段 opens the same panel, as large, on the chosen row
        manager.btnModifyFieldClick();
        QVERIFY(panel->isVisible());
        QVERIFY(panel->FieldName->isVisible() && panel->FieldName->width() >= 20);
        // A filled name shows that the panel was loaded from the chosen row and not opened blank
        // as for a new field.
        QVERIFY(!panel->FieldName->text().isEmpty());
    }

    void newTables_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("withRows");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        // The last column is the number of records expected in the new table: only a copy with its
        // data brings over the two rows of 设备.
        QTest::newRow("empty") << false << false << "【数据表:新表】 新建成功,点击\"添加字段\"完善数据项!" << 0;
        QTest::newRow("structure only") << true << false << "【数据表:新表】 复制成功!" << 0;
        QTest::newRow("structure and rows") << true << true << "【数据表:新表】 复制成功!" << 2;
    }
    void newTables()
    {
        QFETCH(bool, copy);
        QFETCH(bool, withRows);
        QFETCH(QString, message);
        QFETCH(int, rows);
        ManagerFixture lib;
        Tfrmdbmanager manager;
        manager.NewTableName->setText(QStringLiteral("新表"));
        manager.CopyStructure->setChecked(copy);
        // The source is chosen in each case, also for the empty table, where CopyStructure is off
        // and the source must have no effect.
        manager.dbsource->setCurrentText(QStringLiteral("设备"));
        manager.CopyData->setChecked(withRows);
        manager.BitBtn1Click();
        QCOMPARE(testsupport::messages.last().text, message);
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 新表")).toInt(), rows);
        QVERIFY(treeNames(manager.TreeView1).contains(QStringLiteral("新表")));
        // The new table is selected with its fields shown, ready for 添加字段.
        QVERIFY(manager.TreeView1->currentItem());
        QCOMPARE(manager.TreeView1->currentItem()->text(0), QStringLiteral("新表"));
        QCOMPARE(manager.ManagedTable, QStringLiteral("新表"));
        // A copy lists the three columns of 设备; a table made empty has just its id column, which
        // gives 1.
        QCOMPARE(manager.ADOQuery1->recordCount(), copy ? 3 : 1);
        if (copy)
            QCOMPARE(lib.columnNames(QStringLiteral("新表")),
                     (QStringList{QStringLiteral("编号"), QStringLiteral("数量"), QStringLiteral("照片")}));
        else
            QCOMPARE(lib.columnNames(QStringLiteral("新表")), QStringList{QStringLiteral("id")});
        // The same name again: the database's refusal, the panel keeps the name.
        manager.NewTablePanel->show();
        // The name is entered again so that the second attempt really is for a table that exists;
        // the refusal must leave it in the box for the user to change.
        manager.NewTableName->setText(QStringLiteral("新表"));
        manager.BitBtn1Click();
        QCOMPARE(testsupport::messages.last().icon, MessageIcon::Error);
        QCOMPARE(testsupport::messages.last().text,
                 QStringLiteral("【数据表:新表】没有建成：已经有这个名称的数据表，请换一个名称。"));
        QCOMPARE(manager.NewTableName->text(), QStringLiteral("新表"));
        // A name holding "]" is refused as typed: no table "ab" appears.
        manager.NewTableName->setText(QStringLiteral("a]b"));
        manager.BitBtn1Click();
        QCOMPARE(testsupport::messages.last().text,
                 QStringLiteral("数据表名“a]b”中有“]”，不能用作名称，请换一个名称。"));
        QVERIFY(!lib.db().tableExists(QStringLiteral("ab")));
        QCOMPARE(manager.NewTableName->text(), QStringLiteral("a]b"));
    }

    // A drop is asked about; one that fails is said.
    void dropTable()
    {
        ManagerFixture lib;
        Tfrmdbmanager manager;
        QStringList asked;
        bool answer = false;
        // Takes the place of the question box and reads answer when called, so the same click can
        // be refused first and confirmed later.
        manager.ask = [&](const QString& text) {
            asked << text;
            return answer;
        };
        // The drop works on the tree's current item: 设备 has not been clicked or loaded here, yet
        // the question names it.
        manager.TreeView1->setCurrentItem(manager.TreeView1->topLevelItem(0));
        manager.N1Click();
        QVERIFY(lib.db().tableExists(QStringLiteral("设备")));
        QCOMPARE(asked, QStringList{QStringLiteral("确定要删除数据表:【设备】吗?(一旦删除不可恢复！！！)")});
        answer = true;
        // The table shown goes with its fields: nothing of it stays for 修改字段 or 删除.
        lib.db().execute(QStringLiteral("create table 旧表 (名称 varchar(10))"));
        // The table was created by SQL behind the manager's back, so the tree has to be read again
        // before the item can be found.
        manager.LoadTableList();
        manager.TreeView1->setCurrentItem(
            manager.TreeView1->findItems(QStringLiteral("旧表"), Qt::MatchExactly).first());
        // Selecting the item alone does not stand for a click; this call loads the fields and sets
        // ManagedTable, giving the drop something to clear away.
        manager.TreeView1Click(QStringLiteral("旧表"));
        manager.btnviewClick();
        QCOMPARE(manager.ADOQuery1->recordCount(), 1);
        manager.N1Click();
        QVERIFY(!lib.db().tableExists(QStringLiteral("旧表")));
        QVERIFY(manager.ManagedTable.isEmpty());
        QVERIFY(!manager.ADOQuery1->isActive());
        QVERIFY(manager.FieldsLabel->text().isEmpty());
        // The manager is never shown in this test, so isVisible would be false in any case;
        // isVisibleTo tells whether the grid would appear along with its window.
        QVERIFY(!manager.DBGrid2->isVisibleTo(&manager));
        // With 旧表 gone the first item is 设备 again.
        manager.TreeView1->setCurrentItem(manager.TreeView1->topLevelItem(0));
        // The tree still holds the item although its table no longer exists, which makes the
        // confirmed drop fail in the database and not at the question.
        lib.db().execute(QStringLiteral("drop table 设备")); // gone meanwhile
        manager.N1Click();
        QCOMPARE(testsupport::messages.last().icon, MessageIcon::Error);
        QCOMPARE(testsupport::messages.last().text,
                 QStringLiteral("【数据表:设备】没有删除：它可能已经不存在，或正被使用。"));
        manager.LoadTableList();
        // Reading the list again removes the stale item; what is left in the library, system
        // tables and 临时~1, stays unlisted.
        QCOMPARE(manager.TreeView1->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(TfrmdbmanagerTest)
#include "TfrmdbmanagerTest.moc"
