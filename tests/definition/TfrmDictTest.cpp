// The dictionary window: its tree, the rows shown per selection, 新建, the navigator's insert and
// delete turned into column changes (with the dictionary rows in the same transaction), a failed
// change, deleting a set, and closing while a row is edited.

#include "DictionaryFixture.h"

#include "definition/DictionaryRules.h"
#include "definition/TfrmDict.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DbControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Drives the dictionary window through its tree, dataset and buttons, and checks what it shows
// against the library's tables. Each test writes the dictionary rows of 人员档案 first, then has the
// window read its tree and clicks a node found by its path; that selection decides which rows
// Query1 holds. Appending, deleting and posting on Query1 run the window's own rules, which may
// open the field panel, ask, or refuse with a recorded message. Questions are answered through the
// ask and askSave callbacks.
QTreeWidgetItem* node(QTreeWidget* tree, const QString& path)
{
    // The path starts below the first top-level item, so that root is not named in it, and an
    // empty path gives the root itself.
    QTreeWidgetItem* at = tree->topLevelItem(0);
    for (const QString& step : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QTreeWidgetItem* next = nullptr;
        // Takes the first child with the wanted title. Once a step is not found, the null carries
        // through the remaining steps and is returned.
        for (int i = 0; at && i < at->childCount() && !next; ++i)
            if (at->child(i)->text(0) == step)
                next = at->child(i);
        at = next;
    }
    return at;
}

// A null item gives an empty list, so a node that is not in the tree shows up as a failed
// comparison.
QStringList childTitles(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// The tree read and 人员档案 selected, as the administrator opens the window and clicks it.
void openOnPeople(TfrmDict& dict)
{
    dict.ReloadModuleTree();
    dict.TreeView1Click(node(dict.TreeView1, QStringLiteral("人事管理/人员档案")));
}

// Walks the window's own dataset, so the current row really moves and ends on the first one. A
// test that needs another row must locate it after this call.
QStringList shownFields(TfrmDict& dict)
{
    QStringList out;
    for (dict.Query1->first(); !dict.Query1->eof(); dict.Query1->next())
        out << dict.Query1->fieldByName(QStringLiteral("EField"))->asString().trimmed();
    dict.Query1->first();
    return out;
}

} // namespace

// The window is declared after the fixture in each test and so is destroyed before it, while the
// database it uses still exists.
class TfrmDictTest : public QObject {
    Q_OBJECT

private slots:
    void treeAndSelection()
    {
        DictionaryFixture lib;
        // Rows are written for this application only; 库存统计 stays without any, which is the state
        // in which 新建 is offered below.
        WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create);
        TfrmDict dict;
        dict.ReloadModuleTree();
        QCOMPARE(childTitles(dict.TreeView1->topLevelItem(0)), (QStringList{"人事管理", "设备管理"}));
        QCOMPARE(childTitles(node(dict.TreeView1, QStringLiteral("人事管理"))), QStringList{"人员档案"});
        QCOMPARE(childTitles(node(dict.TreeView1, QStringLiteral("设备管理"))), QStringList{"库存统计"});

        dict.TreeView1Click(node(dict.TreeView1, QStringLiteral("人事管理/人员档案")));
        QCOMPARE(dict.SelectedTable, QStringLiteral("人员"));
        QCOMPARE(shownFields(dict).size(), 5);
        QVERIFY(dict.btnRefresh->isEnabled());
        QVERIFY(dict.btnRun->isEnabled()); // a record form with a table
        QVERIFY(!dict.btnNew->isEnabled());

        // An application without rows and with a table may get them.
        dict.TreeView1Click(node(dict.TreeView1, QStringLiteral("设备管理/库存统计")));
        QVERIFY(shownFields(dict).isEmpty());
        QVERIFY(dict.btnNew->isEnabled());
        // Creates one row per column of the application's table, 名称 and 数量. With rows present, 新建
        // is switched off again.
        dict.btnNewClick();
        QCOMPARE(shownFields(dict), (QStringList{"名称", "数量"}));
        QVERIFY(!dict.btnNew->isEnabled());

        // The root shows every row and follows the current row's application.
        dict.TreeView1Click(dict.TreeView1->topLevelItem(0));
        // Five rows of 人员档案 and the two just created for 库存统计.
        QCOMPARE(dict.Query1->recordCount(), 7);
        // Moving to another row is enough to switch title and table; no node is clicked for it.
        dict.Query1->locate(QStringLiteral("EField"), {QStringLiteral("数量")});
        QCOMPARE(dict.SelectedTitle, QStringLiteral("库存统计"));
        QCOMPARE(dict.SelectedTable, QStringLiteral("库存"));
        QVERIFY(!dict.btnNew->isEnabled());
    }

    void insertOpensTheFieldPanel()
    {
        DictionaryFixture lib;
        WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create);
        TfrmDict dict;
        openOnPeople(dict);
        dict.Query1->append(); // the navigator's +: no row, the field panel instead
        // The append was called off before a record was opened. The dataset is still browsing its
        // five rows, and the new field is described in the panel.
        QCOMPARE(dict.Query1->state(), zel::db::DataSet::State::Browse);
        QCOMPARE(dict.Query1->recordCount(), 5);
        QVERIFY(dict.Fields->isVisibleTo(&dict));
        QCOMPARE(dict.Fields->Modify1->title(), QStringLiteral("人员档案--添加字段"));

        dict.Fields->FieldName->setText(QStringLiteral("爱好"));
        dict.Fields->FieldType->setCurrentText(QStringLiteral("字符"));
        dict.Fields->FieldSize->setText(QStringLiteral("20"));
        // Adds the column and its dictionary row in one go. The title was not filled in, and the
        // stored row repeats the field name for it: 爱好/爱好/字符/20.
        dict.Fields->BitBtn2Click();
        QVERIFY(lib.columnNames(QStringLiteral("人员")).contains(QStringLiteral("爱好")));
        QVERIFY(lib.rows(QStringLiteral("人员档案")).contains(QStringLiteral("爱好/爱好/字符/20")));
        QVERIFY(shownFields(dict).contains(QStringLiteral("爱好")));

        // A column that cannot be added leaves table and dictionary as they were.
        const QStringList before = lib.rows(QStringLiteral("人员档案"));
        dict.Query1->append();
        dict.Fields->FieldName->setText(QStringLiteral("姓名"));
        dict.Fields->BitBtn2Click();
        QVERIFY(dict.Fields->isVisibleTo(&dict)); // the panel stays with what was typed
        QCOMPARE(lib.rows(QStringLiteral("人员档案")), before);
    }

    void deleteDropsTheColumn()
    {
        DictionaryFixture lib;
        WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create);
        TfrmDict dict;
        QStringList asked;
        // Captured by reference, so setting it to true further down changes the reply to the next
        // question without a new callback.
        bool answer = false;
        dict.ask = [&](const QString& text) {
            asked << text;
            return answer;
        };
        openOnPeople(dict);
        // remove() acts on the current row, so the row has to be found first. The check matters:
        // without a match the wrong column could be dropped.
        QVERIFY(dict.Query1->locate(QStringLiteral("EField"), {QStringLiteral("年龄")}));
        dict.Query1->remove(); // answered No: nothing happens
        // value(0) gives an empty string when nothing was asked, so that case fails as a
        // comparison instead of reading past the end of the list.
        QCOMPARE(
            asked.value(0),
            QStringLiteral(
                "【人员档案->数据表:人员】->【年龄】字段,确定删除吗(该字段如果已经包含数据，则数据是不可恢复!!!)?"));
        QVERIFY(lib.columnNames(QStringLiteral("人员")).contains(QStringLiteral("年龄")));
        QCOMPARE(dict.Query1->recordCount(), 5);

        answer = true;
        dict.Query1->remove();
        QVERIFY(!lib.columnNames(QStringLiteral("人员")).contains(QStringLiteral("年龄")));
        QVERIFY(!shownFields(dict).contains(QStringLiteral("年龄")));
        QCOMPARE(testsupport::messages.last().text, QStringLiteral("【人员档案->数据表:人员】->【年龄】删除成功!"));
    }

    void deleteTheSetShown()
    {
        DictionaryFixture lib;
        WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create);
        // A second set is written to show that the delete is limited to the selected application.
        WriteModuleDict(lib.db(), QStringLiteral("库存统计"), DictWrite::Create);
        TfrmDict dict;
        QStringList asked;
        dict.ask = [&](const QString& text) {
            asked << text;
            return true;
        };
        openOnPeople(dict);
        dict.btnDeleteClick();
        QCOMPARE(asked, QStringList{QStringLiteral("是否确定要删除【人员档案】的数据集合?")});
        QVERIFY(lib.rows(QStringLiteral("人员档案")).isEmpty());
        QCOMPARE(lib.rows(QStringLiteral("库存统计")).size(), 2); // another application's rows stay
    }

    void defaultsAreChecked()
    {
        DictionaryFixture lib;
        WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create);
        TfrmDict dict;
        openOnPeople(dict);
        QVERIFY(dict.Query1->locate(QStringLiteral("EField"), {QStringLiteral("年龄")}));
        dict.Query1->edit();
        // The value is put into the record as well as into the edit box, so that both leaving the
        // box and posting the row are tried with it.
        dict.Query1->fieldByName(QStringLiteral("DefaultValue"))->setAsString(QStringLiteral("YEAR"));
        dict.DBEdit1->setText(QStringLiteral("YEAR"));
        // False means the value was refused; the reason is in the recorded message.
        QVERIFY(!dict.DBEdit1Exit());
        QCOMPARE(testsupport::messages.last().text, QStringLiteral("输入值无效，不能作为默认值!"));
        // A default the type cannot take is not stored.
        dict.Query1->post();
        // A refused post leaves the row in edit with its changes, so the user can correct it. The
        // test has to cancel before it can look at the unchanged table.
        QCOMPARE(dict.Query1->state(), zel::db::DataSet::State::Edit);
        dict.Query1->cancel();
        QVERIFY(lib.db().scalar(QStringLiteral("select DefaultValue from usys_dict where EField='年龄'")).isNull());
    }

    // A field name holding "]" is refused with a message, never stored changed.
    void fieldNameWithBracketRefused()
    {
        DictionaryFixture lib;
        WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create);
        TfrmDict dict;
        openOnPeople(dict);
        QVERIFY(dict.Query1->locate(QStringLiteral("EField"), {QStringLiteral("年龄")}));
        dict.Query1->edit();
        dict.Query1->fieldByName(QStringLiteral("EField"))->setAsString(QStringLiteral("年]龄"));
        dict.Query1->post();
        QCOMPARE(dict.Query1->state(), zel::db::DataSet::State::Edit);
        QCOMPARE(testsupport::messages.last().text,
                 QStringLiteral("字段名称“年]龄”中有“]”，不能用作名称，请换一个名称。"));
        dict.Query1->cancel();
        // Counts the old name: one row means the refused rename neither replaced nor duplicated
        // it.
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from usys_dict where EField='年龄'")).toInt(), 1);
    }

    void valueListKeptWithCrLf()
    {
        DictionaryFixture lib;
        WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create);
        TfrmDict dict;
        openOnPeople(dict);
        // Looked up by object name; findChild returns null when the name or type does not match,
        // hence the check before use.
        auto* memo = dict.findChild<zel::ui::DbMemo*>(QStringLiteral("DBMemo1"));
        QVERIFY(memo);
        // No edit() is called before this: the typed text itself has to put the row into edit, or
        // the post below would store nothing.
        memo->setPlainText(QStringLiteral("读书\n运动"));
        dict.Query1->post();
        // Qt's text widgets separate lines with a bare line feed, while the table holds carriage
        // return and line feed.
        QCOMPARE(lib.db().scalar(QStringLiteral("select Range from usys_dict where EField='编号'")).toString(),
                 QStringLiteral("读书\r\n运动"));
        // Leaving the row and coming back makes the memo load the stored value. Without it the
        // last check would only see the text typed above.
        dict.Query1->next();
        dict.Query1->first();
        QCOMPARE(memo->toPlainText(), QStringLiteral("读书\n运动"));
    }

    void closingWhileEditing()
    {
        DictionaryFixture lib;
        WriteModuleDict(lib.db(), QStringLiteral("人员档案"), DictWrite::Create);
        TfrmDict dict;
        // -1 is the reply for Cancel and 1 the one for Yes. It starts with Cancel so that the same
        // edit can be kept open first and saved afterwards.
        int answer = -1;
        QStringList asked;
        dict.askSave = [&](const QString& text) {
            asked << text;
            return answer;
        };
        openOnPeople(dict);
        dict.show();
        dict.Query1->edit();
        dict.Query1->fieldByName(QStringLiteral("CField"))->setAsString(QStringLiteral("员工编号"));
        // close() returns false when the window ignores the close event, so the edit is still open
        // for the second attempt.
        QVERIFY(!dict.close()); // Cancel stays
        QCOMPARE(asked, QStringList{QStringLiteral("正在编辑数据字典，要保存退出吗?")});
        answer = 1;
        QVERIFY(dict.close()); // Yes posts
        QCOMPARE(lib.rows(QStringLiteral("人员档案")).value(0), QStringLiteral("编号/员工编号/字符/10"));
    }
};

QTEST_MAIN(TfrmDictTest)
#include "TfrmDictTest.moc"
