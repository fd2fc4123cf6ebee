// The record form's details: the tabs and the embedded grids built from the detail rows, a detail
// table that cannot be opened, the details following the master record (a quote in its value, a
// new master, typing and posting), new detail rows that post the master first or are refused
// with it, the detail navigator's insert and the record count of the detail shown.

#include "FormFixture.h"

#include "definition/DefinitionServices.h"
#include "library/core/Globals.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbNavigator.h"
#include "recordform/FormDetails.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "support/RecordedMessages.h"

#include <QDir>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace zel;
using zel::db::DataSet;
using zel::form::Answer;

namespace {

// One row of usys_mastdetail as a test wants it. The position in the list passed to details()
// becomes the DetailId.
struct DetailRow {
    // May be empty: such a row gets no tab.
    QString table;
    QString title;
    // The fields link in pairs, master1 to detail1 and master2 to detail2. An empty second pair
    // leaves a link over one field.
    QString master1, detail1, master2, detail2;
};

// A library with three masters in 设备 and their detail rows. Tests call application() and details()
// before open(), because the form builds its detail area from those rows. The form's question hook
// points back to this fixture, so the fixture must outlive the form; the tests declare it first.
class DetailsFixture : public FormLibrary {
public:
    DetailsFixture()
    {
        // Answers yes to the library's own questions, so that no dialog stops a test. The form's
        // questions go through askQuestion, set in open().
        AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return true; };
        // Char fields may come back padded to their width, which is why the reading helpers and
        // the tests trim the values.
        exec("create table 设备 (编号 char(10), 年度 char(4), 名称 char(20), 部门 char(20))");
        exec("create table 维修 (ID int IDENTITY(1,1) PRIMARY KEY, 设备编号 char(10), 年度 char(4), 内容 char(20), "
             "部门 char(20))");
        // The link field is an integer here while the master's 编号 is text such as A1, so this
        // detail links two unlike types and must still get its tab.
        exec("create table 配件 (ID int IDENTITY(1,1) PRIMARY KEY, 设备编号 integer, 配件名 char(20))");
        exec("create table 保养 (ID int IDENTITY(1,1) PRIMARY KEY, 设备编号 char(10), 项目 char(20))");
        exec("insert into 设备 (编号, 年度, 名称, 部门) values ('A1', '2020', '车床', '一车间')");
        // The doubled quote stores O'B. The next master, O'B2, begins with the same letters, so a
        // filter that matched prefixes would show its row c under O'B as well.
        exec("insert into 设备 (编号, 年度, 名称, 部门) values ('O''B', '2021', '铣床', '二车间')");
        exec("insert into 设备 (编号, 年度, 名称, 部门) values ('O''B2', '2021', '钻床', '二车间')");
        exec("insert into 维修 (设备编号, 年度, 内容) values ('A1', '2020', 'a')");
        exec("insert into 维修 (设备编号, 年度, 内容) values ('O''B', '2021', 'b1')");
        exec("insert into 维修 (设备编号, 年度, 内容) values ('O''B', '2021', 'b2')");
        exec("insert into 维修 (设备编号, 年度, 内容) values ('O''B2', '2021', 'c')");
        // Belongs to no master. It is there to show up by mistake if a new master record with an
        // empty 编号 were matched to empty links.
        exec("insert into 维修 (设备编号, 年度, 内容) values ('', '', 'orphan')");
        // The ID 7 is the one that application() and details() write, so the form finds those
        // rows.
        openApplication(QStringLiteral("设备登记"), 7, QStringLiteral("设备"));
    }

    // The statements hold Chinese names in plain literals, hence the conversion from UTF-8.
    void exec(const char* sql) { db().execute(QString::fromUtf8(sql)); }

    // Registers application 7. With embedded set, the form also puts detail grids on its first
    // page.
    void application(bool embedded)
    {
        db().execute(QStringLiteral("insert into usys_system (id, AppTitle, DetailTable) values (7, '设备登记', :e)"),
                     {{"e", embedded}});
    }

    // Numbers the rows from 1 in list order, so the first entry becomes DetailId 1. Unused second
    // links are passed on as empty strings.
    void details(const QList<DetailRow>& rows)
    {
        int id = 0;
        for (const DetailRow& r : rows)
            db().execute(QStringLiteral("insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, "
                                        "DField1, MField2, DField2) values (7, :n, :t, :c, :m1, :d1, :m2, :d2)"),
                         {{"n", ++id},
                          {"t", r.table},
                          {"c", r.title},
                          {"m1", r.master1},
                          {"d1", r.detail1},
                          {"m2", r.master2},
                          {"d2", r.detail2}});
    }

    // Opens and shows the form with its question hook replaced: each question is noted and
    // answered with the fixture's answer as it stands at that moment, so a test can set it before
    // or after opening.
    std::unique_ptr<TfrmMdiChildNew> open()
    {
        auto form = std::make_unique<TfrmMdiChildNew>(app,
                                                      FormOpening{QString(), nullptr, zel::db::NoBookmark,
                                                                  QStringLiteral("设备登记")});
        form->setWindowTitle(QStringLiteral("设备登记"));
        form->askQuestion = [this](const QString& text, bool) {
            questions << text;
            return answer;
        };
        form->show();
        return form;
    }

    // The texts the form has asked, in order; empty means that nothing was asked.
    QStringList questions;
    Answer answer = Answer::Yes;
};

// A detail linked by the master's 编号 to its 设备编号.
DetailRow linked(const char* table, const char* title)
{
    return {QString::fromUtf8(table),
            QString::fromUtf8(title),
            QStringLiteral("编号"),
            QStringLiteral("设备编号"),
            QString(),
            QString()};
}

// Shared by the tests as constants. A test that needs another title, table or second link changes
// a copy.
const DetailRow Repairs = linked("维修", "维修记录");
const DetailRow Parts = linked("配件", "配件");
const DetailRow Care = linked("保养", "保养");
const DetailRow NoTable = linked("", "空");

// Reads a field of each row in the dataset's present order and filter. It moves the cursor and
// leaves it at the end. A null or closed dataset also gives an empty list, so a test that expects
// no rows checks isActive first.
QStringList values(DataSet* ds, const QString& field)
{
    QStringList list;
    if (!ds || !ds->isActive())
        return list;
    for (ds->first(); !ds->eof(); ds->next())
        list << ds->fieldByName(field)->asString().trimmed();
    return list;
}

// The index counts from 0 over the detail pages, in tab order, and must be below their number. A
// table that failed to open still has its page and is returned closed.
zel::db::Table* detailTable(TfrmMdiChildNew& form, int index)
{
    return form.Details->pages()->pages()[size_t(index)].table;
}

// Reads 维修 with a query of its own, past the form's filter, so it sees the posted rows of all
// masters. A row reads as key and content, such as A1:a, and the unlinked one as :orphan.
QStringList storedRepairs()
{
    zel::db::Query q(DModule->ADOConnection);
    q.setSql(QStringLiteral("select 设备编号, 内容 from 维修 order by ID"));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << q.fieldByName(QStringLiteral("设备编号"))->asString().trimmed() + QLatin1Char(':')
                + q.fieldByName(QStringLiteral("内容"))->asString().trimmed();
    return rows;
}

} // namespace

// QtTest keeps column values as QVariant, so the list type has to be declared to the meta type
// system, at global scope and before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(QList<DetailRow>)

class FormDetailsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs a slot once for each row that the slot of the same name ending in _data adds,
    // and does not run the _data slot as a test.
    void tabs_data();
    void tabs();
    void areaTop_data();
    void areaTop();
    void unopenedTableWarnsAndOthersLoad();
    void beyondTenDetails();
    void followsTheMasterRecord();
    void moneyShowsItsCents();
    void newDetailRowPostsTheMaster_data();
    void newDetailRowPostsTheMaster();
    void navigatorInsert_data();
    void navigatorInsert();
    void detailCommandsFollowTheRights_data();
    void detailCommandsFollowTheRights();
};

void FormDetailsTest::tabs_data()
{
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<QList<DetailRow>>("rows");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("grids"); // the tab grids' names
    // Whether the tab area is visible. The tabs and their grids are built even when it is hidden,
    // so the captions and names are expected in those rows too.
    QTest::addColumn<bool>("tabsShown");
    // Grids placed on the first page: none unless embedded, otherwise one per detail but at most
    // two.
    QTest::addColumn<int>("embeddedGrids");
    QTest::newRow("no detail rows") << false << QList<DetailRow>{} << QStringList{} << QStringList{} << false << 0;
    // The empty table comes first in the list, yet 维修 still gets GRID1 and 配件 GRID2: the skipped
    // row uses up no number.
    QTest::newRow("an empty table takes no tab and no number")
        << false << QList<DetailRow>{NoTable, Repairs, Parts} << QStringList{"维修记录", "配件"}
        << QStringList{"GRID1", "GRID2"} << true << 0;
    // The two embedded grids already show both details, so the tab area stays hidden.
    QTest::newRow("embedded, two details: no tabs shown")
        << true << QList<DetailRow>{Repairs, Parts} << QStringList{"维修记录", "配件"} << QStringList{"GRID1", "GRID2"}
        << false << 2;
    QTest::newRow("embedded, one detail")
        << true << QList<DetailRow>{Repairs} << QStringList{"维修记录"} << QStringList{"GRID1"} << false << 1;
    // Two of the three details fit on the page. The third can be reached through the tabs alone,
    // so they are shown.
    QTest::newRow("embedded, three details: tabs shown")
        << true << QList<DetailRow>{Repairs, Parts, Care} << QStringList{"维修记录", "配件", "保养"}
        << QStringList{"GRID1", "GRID2", "GRID3"} << true << 2;
}

void FormDetailsTest::tabs()
{
    QFETCH(bool, embedded);
    QFETCH(QList<DetailRow>, rows);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, grids);
    QFETCH(bool, tabsShown);
    QFETCH(int, embeddedGrids);
    DetailsFixture lib;
    lib.application(embedded);
    lib.details(rows);
    auto form = lib.open();
    // Counts the details that got a tab, not the rows in the table: three rows with one empty
    // table name give 2.
    QCOMPARE(form->DetailCount, int(tabs.size()));
    QStringList captions;
    QStringList names;
    // Without details the form makes no detail area at all.
    QCOMPARE(form->PageControl1 != nullptr, form->DetailCount > 0);
    // The null test belongs in the condition because the form without details has no PageControl1.
    for (int i = 0; form->PageControl1 && i < form->PageControl1->count(); ++i) {
        captions << form->PageControl1->tabText(i);
        // A page without a grid adds no name, so the list comes out short and the comparison below
        // fails.
        if (auto* grid = form->PageControl1->widget(i)->findChild<zel::ui::DataGrid*>())
            names << grid->objectName();
    }
    QCOMPARE(captions, tabs);
    QCOMPARE(names, grids);
    // The pointer is tested first because the panel may be missing when there are no details; that
    // counts as not shown.
    QCOMPARE(form->Details->DetailGridPanel && form->Details->DetailGridPanel->isVisible(), tabsShown);
    // Tab goes from the page tabs to the detail tabs, then to the fields and the detail grids.
    QStringList order;
    // The focus chain is a ring, so the walk starts at the form and ends on coming back to it.
    // Hidden, unnamed and unfocusable widgets are left out, which leaves the named stops the Tab
    // key can reach.
    QWidget* w = form.get();
    do {
        w = w->nextInFocusChain();
        if (w != form.get() && w->isVisible() && w->focusPolicy() != Qt::NoFocus && !w->objectName().isEmpty())
            order << w->objectName();
    } while (w != form.get());
    if (!tabs.isEmpty()) {
        // The added 1 asks for the very next stop: no other named widget may come between nbDelete
        // and the page tabs.
        QCOMPARE(order.indexOf(QStringLiteral("PageControl2")), order.indexOf(QStringLiteral("nbDelete")) + 1);
        // Hidden tabs are not in the list and indexOf would give -1, so this order is checked only
        // when they are shown.
        if (tabsShown)
            QVERIFY(order.indexOf(QStringLiteral("PageControl2")) < order.indexOf(QStringLiteral("PageControl1")));
        QVERIFY(order.indexOf(QStringLiteral("PageControl1")) < order.indexOf(QStringLiteral("DBEdit0")));
    }
    QCOMPARE(form->Details->ToolBar3 && form->Details->ToolBar3->isVisible(), tabsShown);
    // The tab grids are named GRID1 and so on, so the anchored pattern counts the embedded ones
    // alone.
    QCOMPARE(form->findChildren<zel::ui::DataGrid*>(QRegularExpression(QStringLiteral("^DBGridEhDetail"))).size(),
             embeddedGrids);
    if (embeddedGrids > 0) {
        // The embedded grid lies on the first page and shows the first detail's rows.
        zel::ui::DataGrid* grid = form->Details->DBGridEhDetail1;
        QVERIFY(grid);
        QCOMPARE(grid->parentWidget(), form->PagePanels.first()->surface());
        // The embedded grid and the first tab use the same table object, so both show the same
        // rows and the same current record.
        QCOMPARE(grid->dataSet(), static_cast<DataSet*>(detailTable(*form, 0)));
        QCOMPARE(grid->model()->rowCount(), 1); // the first master's repair
        QVERIFY(grid->isVisible());
    }
    if (tabsShown) {
        // The form opens on master A1, which has the single repair a.
        QCOMPARE(form->Details->Label_Record1->text(), QStringLiteral("记录数:1"));
    }
}

// The detail area's top edge lies at the view settings' "linetopWindow" of the title (400 by
// default); a top that leaves the area no height gives it 300.
void FormDetailsTest::areaTop_data()
{
    // -1 writes no setting, so the form falls back on its default.
    QTest::addColumn<int>("stored"); // -1: none
    // The height is not known before the form is laid out, so -1 tells the test to work it out
    // from the splitter.
    QTest::addColumn<int>("pages");  // the page area's height; -1: the splitter's height less 300
    QTest::newRow("default") << -1 << 400;
    QTest::newRow("stored") << 150 << 150;
    // A top edge of 5000 lies far below a window 700 high and would leave the details no room, so
    // they get 300 and the pages the rest.
    QTest::newRow("below the window") << 5000 << -1;
}

void FormDetailsTest::areaTop()
{
    QFETCH(int, stored);
    QFETCH(int, pages);
    DetailsFixture lib;
    lib.application(false);
    lib.details({Repairs});
    // Written before the form opens, since the stored position is expected to apply from the
    // start.
    if (stored >= 0)
        zel::text::IniFile(settings::viewFilePath())
            .writeInteger(QStringLiteral("设备登记"), QStringLiteral("linetopWindow"), stored);
    auto form = lib.open();
    // Resizing after opening also shows that the page area keeps its height and the detail area
    // takes up the difference.
    form->resize(800, 700); // the area keeps its top edge
    const QList<int> sizes = form->Splitter1->sizes();
    // The splitter's sizes leave out its handle, so the handle's width is taken off before the two
    // parts are added up. With 150 for the pages, the details must have the total less 150.
    const int total = form->Splitter1->height() - form->Splitter1->handleWidth();
    QCOMPARE(sizes.first(), pages < 0 ? total - 300 : pages);
    QCOMPARE(sizes[1], pages < 0 ? 300 : total - pages);
}

// The first detail names a table that was never created. The failure must stay with that detail:
// one warning, its table closed, and the second detail filled as usual.
void FormDetailsTest::unopenedTableWarnsAndOthersLoad()
{
    DetailsFixture lib;
    lib.application(false);
    lib.details({linked("没有的表", "坏"), Repairs});
    auto form = lib.open();
    // Unlike an empty table name, a table that cannot be opened keeps its tab.
    QCOMPARE(form->PageControl1->count(), 2);
    QCOMPARE(testsupport::messages.size(), 1);
    QCOMPARE(testsupport::messages[0].text, QStringLiteral("打开数据表没有的表错误!"));
    QCOMPARE(testsupport::messages[0].caption, QStringLiteral("系统提示"));
    QCOMPARE(testsupport::messages[0].icon, MessageIcon::Warning);
    QVERIFY(!detailTable(*form, 0)->isActive());
    QCOMPARE(values(detailTable(*form, 1), QStringLiteral("内容")), QStringList{"a"});
}

void FormDetailsTest::beyondTenDetails()
{
    DetailsFixture lib;
    lib.application(false);
    QList<DetailRow> rows;
    for (int i = 1; i <= 11; ++i) {
        // All eleven rows use the same table 维修; the numbered title alone tells which ones made it
        // into the form.
        DetailRow r = Repairs;
        r.title = QStringLiteral("维修%1").arg(i);
        rows << r;
    }
    lib.details(rows);
    auto form = lib.open();
    QCOMPARE(form->PageControl1->count(), 10);
    // Index 9 is the tenth tab. It must be 维修10, so it is the last row that is dropped and not one
    // from the middle.
    QCOMPARE(form->PageControl1->tabText(9), QStringLiteral("维修10"));
    QCOMPARE(testsupport::messages.size(), 1);
    // The message gives the number defined, 11, and not the number shown.
    QCOMPARE(testsupport::messages[0].text, QStringLiteral("本应用定义了11个子表，窗体只显示前10个。"));
    QCOMPARE(testsupport::messages[0].icon, MessageIcon::Warning);
}

// Takes one master through locating, editing, posting, appending and cancelling, and reads the
// detail's rows after each step that could change the filter.
void FormDetailsTest::followsTheMasterRecord()
{
    DetailsFixture lib;
    lib.application(false);
    lib.details({Repairs});
    auto form = lib.open();
    DataSet* master = form->dataSet();
    zel::db::Table* repairs = detailTable(*form, 0);
    // The quote in the key has to survive both the search and the detail's filter; if it ended the
    // text early, the filter would fail or match other rows.
    QVERIFY(master->locate(QStringLiteral("编号"), {QStringLiteral("O'B")}));
    QCOMPARE(values(repairs, QStringLiteral("内容")), (QStringList{"b1", "b2"}));
    QCOMPARE(form->Details->Label_Record1->text(), QStringLiteral("记录数:2"));

    // Typing into the master's link field re-filters nothing; its post does.
    master->edit();
    // The new value is one that already has a detail row, c, so the switch from b1 and b2 to c
    // shows exactly when the filter is renewed.
    master->fieldByName(QStringLiteral("编号"))->setAsString(QStringLiteral("O'B2"));
    QCOMPARE(values(repairs, QStringLiteral("内容")), (QStringList{"b1", "b2"}));
    master->post();
    QCOMPARE(values(repairs, QStringLiteral("内容")), QStringList{"c"});

    // A new master record has no detail rows, not even those whose link is empty.
    master->append();
    // Checked first because values() also gives an empty list for a closed table. The detail must
    // be open and without rows.
    QVERIFY(repairs->isActive());
    QCOMPARE(values(repairs, QStringLiteral("内容")), QStringList());
    // Cancelling returns to the posted master, whose key is now O'B2, so c comes back and not b1
    // and b2.
    master->cancel();
    QCOMPARE(values(repairs, QStringLiteral("内容")), QStringList{"c"});
}

void FormDetailsTest::moneyShowsItsCents()
{
    // The detail's money shows its cents, also after the master moves and the detail is read again.
    DetailsFixture lib;
    // Added before the form opens, so the detail table has the field from its first opening.
    lib.exec("alter table 维修 add 费用 currency");
    lib.exec("update 维修 set 费用 = 3200");
    lib.application(false);
    lib.details({Repairs});
    auto form = lib.open();
    DataSet* master = form->dataSet();
    zel::db::Table* repairs = detailTable(*form, 0);
    // Goes to another master and back, so the detail is read again on the way; a format set up
    // only at the first opening would show 3200 without cents afterwards.
    for (const char* key : {"A1", "O'B", "A1"}) {
        QVERIFY(master->locate(QStringLiteral("编号"), {QString::fromUtf8(key)}));
        QCOMPARE(repairs->fieldByName(QStringLiteral("费用"))->displayText(), QStringLiteral("3200.00"));
    }
}

// The four rows are all combinations of an edited or a new master with a post that succeeds or is
// refused.
void FormDetailsTest::newDetailRowPostsTheMaster_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("newMaster");
    QTest::newRow("edited master posted first") << false << false;
    QTest::newRow("new master posted first, links from it") << false << true;
    QTest::newRow("refused master: no detail row") << true << false;
    QTest::newRow("refused new master: no orphan") << true << true;
}

// A detail row needs a stored master to link to, so appending one has to post the pending master
// first. If that post is refused, the append must be refused too.
void FormDetailsTest::newDetailRowPostsTheMaster()
{
    QFETCH(bool, refuse);
    QFETCH(bool, newMaster);
    DetailsFixture lib;
    lib.application(false);
    lib.details({Repairs});
    auto form = lib.open();
    DataSet* master = form->dataSet();
    QObject refusal;
    // Throwing from beforePost stops the master before it is written, as a failed check on the
    // record would.
    if (refuse)
        master->beforePost.add(&refusal, [](DataSet&) { throw zel::db::Abort{}; });
    const QStringList before = storedRepairs();
    if (newMaster) {
        master->append();
        master->fieldByName(QStringLiteral("编号"))->setAsString(QStringLiteral("N9"));
    } else {
        master->edit();
        // Changes the key of A1 without posting, so the test can tell whether the new detail row
        // takes the old or the new key.
        master->fieldByName(QStringLiteral("编号"))->setAsString(QStringLiteral("A9"));
    }
    zel::db::Table* repairs = detailTable(*form, 0);
    // The step under test: nothing posts the master explicitly, so its state afterwards comes from
    // this call.
    repairs->append();
    if (refuse) {
        // The detail is back in browsing with nothing written, while the master keeps its unposted
        // changes for the user to correct.
        QCOMPARE(repairs->state(), DataSet::State::Browse);
        QVERIFY(master->state() != DataSet::State::Browse); // the user's master edit stays
        QCOMPARE(storedRepairs(), before);
        return;
    }
    QCOMPARE(master->state(), DataSet::State::Browse);
    QCOMPARE(repairs->state(), DataSet::State::Insert);
    // The link must come from the master as posted. For the edited one that is A9, although the
    // record was opened as A1.
    const QString key = newMaster ? QStringLiteral("N9") : QStringLiteral("A9");
    QCOMPARE(repairs->fieldByName(QStringLiteral("设备编号"))->asString().trimmed(), key);
    repairs->fieldByName(QStringLiteral("内容"))->setAsString(QStringLiteral("new"));
    repairs->post();
    QVERIFY(storedRepairs().contains(key + QStringLiteral(":new")));
    // Only the new row is listed. In the edited case the old repair a still carries A1, so it no
    // longer belongs to this master.
    QCOMPARE(values(repairs, QStringLiteral("内容")), QStringList{"new"});
}

void FormDetailsTest::navigatorInsert_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("table");
    // Carried as a plain int and turned back into Answer in the test, which spares declaring the
    // enum as a meta type.
    QTest::addColumn<int>("answer");
    // The question is expected only when title and table both match. The other rows answer Yes as
    // well, so a flag set without asking would show.
    QTest::addColumn<bool>("asked");
    QTest::newRow("other application") << "设备登记"
                                       << "维修" << int(Answer::Yes) << false;
    QTest::newRow("来访登记 重访信息, yes") << "来访登记"
                                            << "重访信息" << int(Answer::Yes) << true;
    QTest::newRow("来访登记 重访信息, no") << "来访登记"
                                           << "重访信息" << int(Answer::No) << true;
    QTest::newRow("来访登记, another table") << "来访登记"
                                             << "维修" << int(Answer::Yes) << false;
}

// The navigator's insert appends a row with both links and "部门" from the master; in
// 来访登记 a row of 重访信息 asks whether to add a case process and keeps the answer.
void FormDetailsTest::navigatorInsert()
{
    QFETCH(QString, title);
    QFETCH(QString, table);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    DetailsFixture lib;
    // 维修 already exists in the fixture; any other table is made here with both link fields and 部门.
    if (table != QStringLiteral("维修"))
        lib.db().execute(
            QStringLiteral("create table ") + table
            + QStringLiteral(" (ID int IDENTITY(1,1) PRIMARY KEY, 设备编号 char(10), 年度 char(4), 部门 char(20))"));
    lib.application(false);
    // Replaces the title set by openApplication before the form opens. The window title stays
    // 设备登记, so the special case has to go by the application.
    lib.app.title = title;
    DetailRow twoLinks = Repairs;
    twoLinks.table = table;
    // Adds a second link to the copy, so the new row must take 年度 from the master as well as 编号.
    twoLinks.master2 = QStringLiteral("年度");
    twoLinks.detail2 = QStringLiteral("年度");
    lib.details({twoLinks});
    lib.answer = Answer(answer);
    auto form = lib.open();
    DataSet* master = form->dataSet();
    // Moves off the first record, so that values taken from the wrong master, 2020 and 一车间, would
    // be noticed.
    QVERIFY(master->locate(QStringLiteral("编号"), {QStringLiteral("O'B")}));
    zel::db::Table* detail = detailTable(*form, 0);
    QCOMPARE(form->Details->DetailNavigator->property("Tag").toInt(), 0);
    // Clicks the real button, because the question and the copying of 部门 are expected of the
    // navigator's insert.
    form->Details->DetailNavigator->insertButton->click();
    QCOMPARE(detail->state(), DataSet::State::Insert);
    QCOMPARE(detail->fieldByName(QStringLiteral("设备编号"))->asString().trimmed(), QStringLiteral("O'B"));
    QCOMPARE(detail->fieldByName(QStringLiteral("年度"))->asString().trimmed(), QStringLiteral("2021"));
    // 部门 is not one of the links; it is carried over because both tables have a field of that
    // name.
    QCOMPARE(detail->fieldByName(QStringLiteral("部门"))->asString().trimmed(), QStringLiteral("二车间"));
    QCOMPARE(lib.questions, asked ? QStringList{QStringLiteral("是否添加案件办理过程?")} : QStringList());
    // True needs both: the question was put and the answer was Yes.
    QCOMPARE(form->Details->AddCaseProcess, asked && Answer(answer) == Answer::Yes);
    // Drops the unposted row, so the form does not close in the middle of an insert.
    detail->cancel();
}

void FormDetailsTest::detailCommandsFollowTheRights_data()
{
    using Nav = zel::ui::DbNavigator;
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<int>("buttons"); // the detail navigator's buttons shown
    QTest::addColumn<bool>("relation");
    // The buttons are bit flags, so a set is built with or and compared as one number. The full
    // set is expected for the administrator and for a clerk with every right.
    const int all = Nav::Moves | Nav::Insert | Nav::Delete | Nav::Edit | Nav::Post | Nav::Cancel;
    // Every right is false here, so the full set of buttons has to come from the level alone.
    QTest::newRow("administrator") << 0 << false << false << false << false << all << true;
    QTest::newRow("clerk with every right") << 2 << true << true << true << false << all << false;
    QTest::newRow("clerk who may browse only") << 2 << false << false << false << false << int(Nav::Moves) << false;
    // Adding brings Post and Cancel along, as a new row could not be finished or dropped without
    // them. Edit and Delete stay hidden.
    QTest::newRow("clerk who may add, not delete")
        << 2 << true << false << false << false << int(Nav::Moves | Nav::Insert | Nav::Post | Nav::Cancel) << false;
    // Ownership opens the relation dialog but grants no editing: the navigator still shows the
    // moves alone.
    QTest::newRow("owner who may browse only") << 2 << false << false << false << true << int(Nav::Moves) << true;
}

// The detail bar offers what the user may do, as the master's buttons do: the navigator's and
// the detail menu's edits by the rights, the relation dialog to the administrator and the owner.
// The dialog itself refuses anybody else.
void FormDetailsTest::detailCommandsFollowTheRights()
{
    QFETCH(int, level);
    QFETCH(bool, add);
    QFETCH(bool, update);
    QFETCH(bool, remove);
    QFETCH(bool, owner);
    QFETCH(int, buttons);
    QFETCH(bool, relation);
    DetailsFixture lib;
    lib.application(false);
    lib.details({Repairs});
    // Set after the fixture is built and before the form opens, because the buttons are checked
    // right after opening, for the user of that moment.
    session().UserLevel = level;
    session().CurrentUserName = session().LoggedInUser = QStringLiteral("lisi");
    // Needs the row that application() has inserted; without it the update would touch nothing.
    lib.db().execute(QStringLiteral("update usys_system set Owner=:o where id=7"),
                     {{"o", owner ? QStringLiteral("lisi") : QStringLiteral("admin")}});
    // The rights to browse, print and export are always granted, so the rows differ only in the
    // three that the buttons depend on.
    lib.db().execute(QStringLiteral(
                         "insert into usys_dispList (Appid, UserID, browseRight, updateRight, addRight, "
                         "deleteRight, printRight, exportRight) values (7, 'lisi', true, :u, :a, :d, true, true)"),
                     {{"u", update}, {"a", add}, {"d", remove}});
    auto form = lib.open();
    FormDetails& details = *form->Details;
    QVERIFY(details.DetailNavigator);
    QCOMPARE(int(details.DetailNavigator->visibleButtons()), buttons);
    // The menu items follow the same flags as the navigator: N49 goes with Insert and N50 with
    // Delete.
    QCOMPARE(details.N49->isVisible(), bool(buttons & zel::ui::DbNavigator::Insert));
    QCOMPARE(details.N50->isVisible(), bool(buttons & zel::ui::DbNavigator::Delete));
    QCOMPARE(details.ToolButton31->isVisible(), relation);
    if (!relation) {
        // Cleared so that the comparison sees the refusal alone and no message left from opening
        // the form.
        testsupport::messages.clear();
        // Tried only for users without the right. It must return false after its message, even
        // when called directly and not through the hidden button.
        QVERIFY(!ShowRelationDialog(QStringLiteral("设备登记"), 7, nullptr));
        QCOMPARE(testsupport::messageTexts(),
                 QStringList{QStringLiteral("系统提示:当前用户无权限操作【主子表关联定义】,请与管理员联系！")});
    }
    // The session is shared by the whole program, so the level is put back to the administrator's
    // for whatever runs next.
    session().UserLevel = 0;
}

QTEST_MAIN(FormDetailsTest)
#include "FormDetailsTest.moc"
