// The table window's detail pages: one page per detail table, each following the master record
// (also a master value with a quote), new detail rows linked to the master, a detail that cannot
// be filtered showing no rows with its reason, the title sort, the cells of pictures and
// attachments drawn by the window, the user's rights on the detail rows, the row keys, the
// detail grids' menu and fonts, and the dictionary's closed lists.

#include "../tablewindow/TableFixture.h"

#include "dataview/DetailPages.h"
#include "dataview/FieldEditorRegistry.h"
#include "dataview/GridFontSettings.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "platform/db/Table.h"
#include "platform/text/IniFile.h"
#include "platform/ui/CellEditors.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataGridModel.h"
#include "support/ModalDialogs.h"
#include "tablewindow/GridOutput.h"
#include "tablewindow/TableWindow.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>

using namespace zel;

using testsupport::messages;

namespace {

const QString App = QStringLiteral("人员档案");

class DetailFixture : public TableFixture {
public:
    explicit DetailFixture(const QString& ownFilter = QString())
    {
        exec(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(16), 姓名 varchar(20), "
                            "照片 image, 附件 image, 附件kzm varchar(10))"));
        exec(QStringLiteral("create table 家庭 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(16), 称谓 varchar(10), "
                            "姓名 varchar(20))"));
        insert(QStringLiteral("人员"), {{"编号", "0001"}, {"姓名", "甲"}});
        insert(QStringLiteral("人员"), {{"编号", "O'Neil"}, {"姓名", "乙"}});
        insert(QStringLiteral("人员"), {{"编号", "0003"}, {"姓名", "丙"}});
        insert(QStringLiteral("家庭"), {{"编号", "0001"}, {"称谓", "妻子"}, {"姓名", "a"}});
        insert(QStringLiteral("家庭"), {{"编号", "O'Neil"}, {"称谓", "父亲"}, {"姓名", "b"}});
        insert(QStringLiteral("家庭"), {{"编号", "O'Neil"}, {"称谓", "母亲"}, {"姓名", "c"}});
        insert(QStringLiteral("家庭"), {{"编号", "O'Neil2"}, {"称谓", "儿子"}, {"姓名", "d"}});
        insert(QStringLiteral("usys_mastdetail"),
               {{"ID", 1}, {"DetailId", 1}, {"SecondTable", ""}, {"DetailTitle", "空"}});
        insert(QStringLiteral("usys_mastdetail"),
               {{"ID", 1},
                {"DetailId", 2},
                {"SecondTable", "家庭"},
                {"DetailTitle", "家庭成员"},
                {"MField1", "编号"},
                {"DField1", "编号"},
                {"sFilter", ownFilter}});
        session().UserLevel = 0;
        session().CurrentUserName = QStringLiteral("admin");
    }
};

// Logs the user wangwu (level 2) in with the rights on the application given as letters:
// A add, D delete, B browse, U update, P print, E export.
void logInWithRights(DetailFixture& f, const QString& rights)
{
    f.insert(QStringLiteral("usys_users"), {{"uid", "wangwu"}, {"pwd", ""}, {"ulevel", "2"}});
    f.insert(QStringLiteral("usys_displist"),
             {{"Appid", 1},
              {"UserID", "wangwu"},
              {"addRight", rights.contains(u'A')},
              {"deleteRight", rights.contains(u'D')},
              {"browseRight", rights.contains(u'B')},
              {"updateRight", rights.contains(u'U')},
              {"printRight", rights.contains(u'P')},
              {"exportRight", rights.contains(u'E')}});
    session().UserLevel = 2;
    session().LoggedInUser = QStringLiteral("wangwu");
    session().CurrentUserName = QStringLiteral("wangwu");
}

// Opens the application in a shown window and gives the first detail grid the focus on its first
// row's 姓名 (the master is on 0001, whose only detail row is "a").
zel::ui::DataGrid* openOnDetailGrid()
{
    OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    if (!frmDBGrid)
        return nullptr;
    frmDBGrid->show();
    if (!QTest::qWaitForWindowActive(frmDBGrid))
        return nullptr;
    auto* grid = frmDBGrid->findChild<zel::ui::DataGrid*>(QStringLiteral("GRID1"));
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, grid->findColumn(QStringLiteral("姓名"))));
    return grid;
}

// Answers the delete question as told, counting the questions.
struct DeleteAnswers {
    explicit DeleteAnswers(bool yes)
    {
        AskYesNoHook = [this, yes](const QString& text, const QString&, MessageIcon) {
            asked << text;
            return yes;
        };
    }
    ~DeleteAnswers() { AskYesNoHook = nullptr; }
    QStringList asked;
};

QStringList detailNames(int page = 0)
{
    const DetailPages* pages = DetailPages::of(*frmDBGrid);
    zel::db::Table* t = pages->pages().at(size_t(page)).table;
    QStringList names;
    if (!t->isActive())
        return names;
    for (int i = 0; i < t->recordCount(); ++i)
        names << t->fieldByName(QStringLiteral("姓名"))->asStringAt(i);
    return names;
}

} // namespace

class DetailPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // 合同信息: a fee posted on the detail page posts the master again, whose ratio sees it (the
    // record form's test posts the same fee and finds the same ratio).
    void contractFeeRepostsMaster()
    {
        TableFixture f;
        f.exec(QStringLiteral(
            "create table 合同信息 (ID int IDENTITY(1,1) PRIMARY KEY, 合同号 varchar(20), 投资概算 Currency, "
            "监理费率 float, 合同金额 Currency, 完成收费比率 float)"));
        f.exec(QStringLiteral(
            "create table 合同收费 (ID int IDENTITY(1,1) PRIMARY KEY, 合同号 varchar(20), 收费 Currency)"));
        f.insert(QStringLiteral("合同信息"),
                 {{"合同号", "H1"}, {"投资概算", 100000}, {"监理费率", 2}, {"合同金额", 2000}, {"完成收费比率", 50}});
        f.insert(QStringLiteral("合同收费"), {{"合同号", "H1"}, {"收费", 600}});
        f.insert(QStringLiteral("合同收费"), {{"合同号", "H1"}, {"收费", 400}});
        f.insert(QStringLiteral("usys_mastdetail"),
                 {{"ID", 1},
                  {"DetailId", 1},
                  {"SecondTable", "合同收费"},
                  {"DetailTitle", "合同收费"},
                  {"MField1", "合同号"},
                  {"DField1", "合同号"}});
        session().UserLevel = 0;
        OpenApplication(TableFixture::app(QStringLiteral("合同信息")), QStringLiteral("合同信息"), QString());
        QVERIFY(frmDBGrid);
        zel::db::Table* t = DetailPages::of(*frmDBGrid)->pages().front().table;
        t->append();
        t->fieldByName(QStringLiteral("收费"))->setAsString(QStringLiteral("0.1"));
        t->post();
        QCOMPARE(f.db().scalar(QStringLiteral("select 完成收费比率 from 合同信息")).toString(),
                 QStringLiteral("50.005"));
    }

    void followsMaster()
    {
        DetailFixture f;
        OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        QCOMPARE(frmDBGrid->PageControl1->count(), 1);
        QCOMPARE(frmDBGrid->PageControl1->tabText(0), QStringLiteral("家庭成员"));
        QVERIFY(!frmDBGrid->DetailGridPanel->isHidden());
        auto* grid = frmDBGrid->findChild<zel::ui::DataGrid*>(QStringLiteral("GRID1"));
        QVERIFY(grid);                                          // the row without a table took no number
        QCOMPARE(grid->findColumn(QStringLiteral("编号")), -1); // the link field is not shown
        QVERIFY(grid->findColumn(QStringLiteral("称谓")) >= 0);
        QCOMPARE(detailNames(), QStringList{"a"});
        frmDBGrid->N83Click(); // next master: 编号 O'Neil
        QCOMPARE(detailNames(), (QStringList{"b", "c"}));
        frmDBGrid->N83Click();
        QCOMPARE(detailNames(), QStringList());

        // Title sort: descending first, then ascending.
        const int title = grid->findColumn(QStringLiteral("姓名"));
        frmDBGrid->N82Click();
        frmDBGrid->N83Click();
        emit grid->titleClicked(title);
        QCOMPARE(detailNames(), (QStringList{"c", "b"}));
        emit grid->titleClicked(title);
        QCOMPARE(detailNames(), (QStringList{"b", "c"}));

        // A new detail row gets the master's link value.
        zel::db::Table* t = DetailPages::of(*frmDBGrid)->pages().front().table;
        t->append();
        t->fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("e"));
        t->post();
        QCOMPARE(detailNames(), (QStringList{"b", "c", "e"}));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 家庭 where 编号='O''Neil'")).toInt(), 3);
        QVERIFY(messages.isEmpty());
    }

    void failingDetailShowsNoRows()
    {
        DetailFixture f(QStringLiteral("没有的字段='x'"));
        OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        QCOMPARE(frmDBGrid->PageControl1->count(), 1);
        QCOMPARE(detailNames(), QStringList());
        const DetailPages::Page& page = DetailPages::of(*frmDBGrid)->pages().front();
        QVERIFY(!page.table->isActive());
        QVERIFY(page.reason && !page.reason->isHidden());
        QVERIFY(page.reason->text().startsWith(QStringLiteral("子表不显示记录：")));
        frmDBGrid->N83Click();
        QCOMPARE(detailNames(), QStringList());
    }

    void missingDetailTableWarns()
    {
        DetailFixture f;
        f.exec(QStringLiteral("update usys_mastdetail set SecondTable='没有的表' where DetailId=2"));
        OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        QCOMPARE(frmDBGrid->PageControl1->count(), 1);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.front().text, QStringLiteral("打开数据表没有的表错误!"));
        QCOMPARE(messages.front().caption, QStringLiteral("系统提示"));
        QCOMPARE(messages.front().icon, MessageIcon::Warning);
        QCOMPARE(detailNames(), QStringList());
    }

    // What a user may do with the detail rows follows the rights on the application, by the keys
    // of the grid as well as on the detail table itself.
    void detailRowsFollowTheRights_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("mayAdd");
        QTest::addColumn<bool>("mayChange");
        QTest::addColumn<bool>("mayDelete");
        QTest::newRow("browse, print and export only") << 2 << "BPE" << false << false << false;
        QTest::newRow("add only") << 2 << "BA" << true << false << false;
        QTest::newRow("change and delete") << 2 << "BUD" << false << true << true;
        QTest::newRow("administrator") << 0 << "" << true << true << true;
    }

    void detailRowsFollowTheRights()
    {
        QFETCH(int, level);
        QFETCH(QString, rights);
        QFETCH(bool, mayAdd);
        QFETCH(bool, mayChange);
        QFETCH(bool, mayDelete);
        DetailFixture f;
        if (level != 0)
            logInWithRights(f, rights);
        DeleteAnswers answers(true);
        zel::ui::DataGrid* grid = openOnDetailGrid();
        QVERIFY(grid);
        QCOMPARE(grid->isReadOnly(), !mayAdd && !mayChange);
        auto stored = [&f] { return f.db().scalar(QStringLiteral("select 姓名 from 家庭 where ID=1")).toString(); };

        // Typing over the stored "a".
        zel::db::Table* t = DetailPages::of(*frmDBGrid)->pages().front().table;
        QTest::keyClicks(grid, QStringLiteral("x"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!grid->indexWidget(grid->currentIndex())); // the editor hands over its text
        t->checkBrowseMode();
        QCOMPARE(stored(), mayChange ? QStringLiteral("x") : QStringLiteral("a"));
        t->edit();
        QCOMPARE(t->state() == zel::db::DataSet::State::Edit, mayChange);
        t->cancel();

        // Down on the last row appends a row linked to the master, as the table's own append.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(t->state() == zel::db::DataSet::State::Insert, mayAdd);
        t->cancel();
        t->append();
        QCOMPARE(t->state() == zel::db::DataSet::State::Insert, mayAdd);
        t->cancel();

        // Ctrl+Delete asks and deletes; without the right neither.
        grid->setCurrentIndex(grid->model()->index(0, grid->findColumn(QStringLiteral("姓名"))));
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(answers.asked, mayDelete ? QStringList{"确定要删除这条数据吗?"} : QStringList());
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 家庭 where 编号='0001'")).toInt(),
                 mayDelete ? 0 : 1);
        if (!mayDelete) {
            t->remove();
            QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 家庭 where 编号='0001'")).toInt(), 1);
            QVERIFY(answers.asked.isEmpty());
        }
        QVERIFY(messages.isEmpty());
    }

    // Down on the last row posts the new row and begins another, an empty new row stays the one
    // being entered, Insert appends, and a No to the delete question keeps the row.
    void rowKeys()
    {
        DetailFixture f;
        DeleteAnswers answers(false);
        zel::ui::DataGrid* grid = openOnDetailGrid();
        QVERIFY(grid);
        zel::db::Table* t = DetailPages::of(*frmDBGrid)->pages().front().table;
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(t->state(), zel::db::DataSet::State::Insert);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->model()->rowCount(), 2); // the stored row and one new row, not two
        QTest::keyClicks(grid, QStringLiteral("e"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // from inside the cell editor
        QCOMPARE(t->state(), zel::db::DataSet::State::Insert);
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 家庭 where 编号='0001' and 姓名='e'")).toInt(), 1);
        QTest::keyClick(grid, Qt::Key_Escape);
        QCOMPARE(t->state(), zel::db::DataSet::State::Browse);
        QCOMPARE(detailNames(), (QStringList{"a", "e"}));

        grid->setCurrentIndex(grid->model()->index(0, grid->findColumn(QStringLiteral("姓名"))));
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(t->state(), zel::db::DataSet::State::Insert);
        QTest::keyClick(grid, Qt::Key_Escape);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(answers.asked.size(), 1);
        QCOMPARE(detailNames(), (QStringList{"a", "e"}));

        // The main grid has the same keys once it takes edits.
        QTest::keyClick(frmDBGrid->DBGrid1, Qt::Key_Insert);
        QCOMPARE(frmDBGrid->ADOQuery->state(), zel::db::DataSet::State::Browse); // read-only until 编辑
        frmDBGrid->item(QStringLiteral("EditMode"))->trigger();
        QTest::keyClick(frmDBGrid->DBGrid1, Qt::Key_Insert);
        QCOMPARE(frmDBGrid->ADOQuery->state(), zel::db::DataSet::State::Insert);
        frmDBGrid->ADOQuery->cancel();
        QVERIFY(messages.isEmpty());
    }

    // Every detail grid has the menu PopupMenuDBGrid; its 打印预览 previews the detail grid.
    void detailGridMenu()
    {
        DetailFixture f;
        zel::ui::DataGrid* grid = openOnDetailGrid();
        QVERIFY(grid);
        frmDBGrid->DBGrid1->setFocus();
        QMenu* menu = frmDBGrid->PopupMenuDBGrid;
        QStringList captions;
        for (QAction* a : menu->actions())
            captions << a->text();
        QCOMPARE(captions, (QStringList{"导出数据...", "打印预览"}));
        emit grid->customContextMenuRequested(QPoint(5, 5));
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        QTRY_COMPARE(ExportGridOf(*frmDBGrid), grid); // the grid 导出数据... exports
        bool previewed = false;
        testsupport::onModal([&](QWidget* w) {
            previewed = GridPrinterOf(*frmDBGrid).grid == grid;
            w->close();
        });
        grid->setFocus();
        frmDBGrid->item(QStringLiteral("MenuItem7"))->trigger();
        QVERIFY(previewed);
    }

    // The detail grids have the main grid's fonts, also after the main grid takes new ones.
    void detailGridFonts()
    {
        DetailFixture f;
        zel::text::IniFile ini(settings::viewFilePath());
        QVERIFY(
            WriteGridFont(ini, App, false, QStringLiteral("14"), QStringLiteral("加粗"), QStringLiteral("Sans"), 0));
        zel::ui::DataGrid* grid = openOnDetailGrid();
        QVERIFY(grid);
        frmDBGrid->ApplyGridFonts(frmDBGrid->DBGrid1);
        QCOMPARE(grid->font(), frmDBGrid->DBGrid1->font());
        QCOMPARE(grid->horizontalHeader()->font(), frmDBGrid->DBGrid1->horizontalHeader()->font());
        QCOMPARE(grid->font().pointSize(), 14);
        QVERIFY(WriteGridFont(ini, App, true, QStringLiteral("12"), QStringLiteral("倾斜"), QStringLiteral("Sans"), 0));
        frmDBGrid->ApplyGridFonts(frmDBGrid->DBGrid1);
        QCOMPARE(grid->horizontalHeader()->font().pointSize(), 12);
        QVERIFY(grid->horizontalHeader()->font().italic());
    }

    // The detail table's dictionary gives its columns pick lists, closed where it says so, and
    // read-only marks, as the main grid's columns get them.
    void detailColumnsFollowTheDictionary()
    {
        DetailFixture f;
        f.dict(QStringLiteral("家庭"), QStringLiteral("称谓"),
               {{"IsDefine", 1}, {"Range", "父亲\r\n母亲\r\n妻子"}, {"ChooseInput", true}});
        f.dict(QStringLiteral("家庭"), QStringLiteral("姓名"), {{"readonly", true}});
        zel::ui::DataGrid* grid = openOnDetailGrid();
        QVERIFY(grid);
        const int kin = grid->findColumn(QStringLiteral("称谓"));
        QCOMPARE(grid->gridColumn(kin).pickList, (QStringList{"父亲", "母亲", "妻子"}));
        QVERIFY(grid->gridColumn(kin).pickListOnly);
        QVERIFY(grid->gridColumn(grid->findColumn(QStringLiteral("姓名"))).readOnly);
        QVERIFY(!grid->gridModel()->setData(grid->model()->index(0, kin), QStringLiteral("舅舅")));
        QVERIFY(grid->gridModel()->setData(grid->model()->index(0, kin), QStringLiteral("母亲")));
        DetailPages::of(*frmDBGrid)->pages().front().table->checkBrowseMode();
        QCOMPARE(f.db().scalar(QStringLiteral("select 称谓 from 家庭 where ID=1")).toString(), QStringLiteral("母亲"));
    }

    void noDetailsNoPanel()
    {
        DetailFixture f;
        f.exec(QStringLiteral("delete from usys_mastdetail"));
        OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        QCOMPARE(frmDBGrid->PageControl1->count(), 0);
        QVERIFY(frmDBGrid->DetailGridPanel->isHidden());
    }

    // The main grid draws pictures and attachment texts itself.
    void fileCells()
    {
        DetailFixture f;
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        f.exec(QStringLiteral("update 人员 set 照片=:p, 附件=:a, 附件kzm='.doc' where 编号='0001'"),
               {{QStringLiteral("p"), png}, {QStringLiteral("a"), QByteArray("doc")}});
        OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
        QVERIFY(grid->cellEditors()); // the field editors draw the file cells
        auto paint = [grid](QPainter* painter, const QStyleOptionViewItem& option, int position, int column) {
            return grid->cellEditors()->paint(grid->editorKind(column), painter, option, *grid->columnField(column),
                                              position);
        };
        const int photo = grid->findColumn(QStringLiteral("照片"));
        QVERIFY(photo >= 0);
        QImage canvas(40, 20, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 40, 20);
        option.font = grid->font();
        option.fontMetrics = QFontMetrics(option.font);
        const int position = grid->recordPosition(0);
        QCOMPARE(grid->editorKind(photo), int(zel::ControlKind::Picture));
        QVERIFY(paint(&painter, option, position, photo));
        painter.end();
        QCOMPARE(canvas.pixelColor(20, 10), QColor(Qt::red));
        const int attachment = grid->findColumn(QStringLiteral("附件"));
        if (attachment >= 0) {
            QPainter p2(&canvas);
            QCOMPARE(grid->editorKind(attachment), int(zel::ControlKind::Attachment));
            QVERIFY(paint(&p2, option, position, attachment));
        }
    }
};

QTEST_MAIN(DetailPagesTest)
#include "DetailPagesTest.moc"
