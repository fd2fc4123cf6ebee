// The table window's detail pages: one page per detail table, each following the master record
// (also a master value with a quote), new detail rows linked to the master, a detail that cannot
// be filtered showing no rows with its reason, the title sort, and the cells of pictures and
// attachments drawn by the window.

#include "TableFixture.h"

#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "tablewindow/DetailPages.h"
#include "tablewindow/TableWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>

using testsupport::messages;

namespace {

// The fixture makes this application current and the tests open the window under the same name.
const QString App = QStringLiteral("人员档案");

// Fills a database with three masters and their detail rows and describes the link between them in
// usys_mastdetail. A test builds it first, may change the tables, and only then opens the window,
// which reads them.
class DetailFixture : public TableFixture {
public:
    // The filter is stored as sFilter of the 家庭 detail. A test passes one that cannot work to make
    // that detail fail.
    explicit DetailFixture(const QString& ownFilter = QString())
    {
        exec(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(16), 姓名 varchar(20), 照片 image, 附件 image, 附件kzm varchar(10))"));
        exec(QStringLiteral("create table 家庭 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(16), 称谓 varchar(10), 姓名 varchar(20))"));
        insert(QStringLiteral("人员"), {{"编号", "0001"}, {"姓名", "甲"}});
        insert(QStringLiteral("人员"), {{"编号", "O'Neil"}, {"姓名", "乙"}});
        insert(QStringLiteral("人员"), {{"编号", "0003"}, {"姓名", "丙"}});
        insert(QStringLiteral("家庭"), {{"编号", "0001"}, {"称谓", "妻子"}, {"姓名", "a"}});
        insert(QStringLiteral("家庭"), {{"编号", "O'Neil"}, {"称谓", "父亲"}, {"姓名", "b"}});
        insert(QStringLiteral("家庭"), {{"编号", "O'Neil"}, {"称谓", "母亲"}, {"姓名", "c"}});
        // Belongs to no master. It would show up if the link compared only the beginning of the
        // value, as O'Neil2 starts with O'Neil.
        insert(QStringLiteral("家庭"), {{"编号", "O'Neil2"}, {"称谓", "儿子"}, {"姓名", "d"}});
        // An entry without a table, placed before the real one: it must give neither a page nor a
        // grid number.
        insert(QStringLiteral("usys_mastdetail"), {{"ID", 1}, {"DetailId", 1}, {"SecondTable", ""}, {"DetailTitle", "空"}});
        insert(QStringLiteral("usys_mastdetail"), {{"ID", 1}, {"DetailId", 2}, {"SecondTable", "家庭"}, {"DetailTitle", "家庭成员"},
                                                  {"MField1", "编号"}, {"DField1", "编号"}, {"sFilter", ownFilter}});
        UserLevel = 0;
        CurrentUserName = QStringLiteral("admin");
        currentApp(App);
    }
};

// Collects 姓名 from all rows of a page's table, in their shown order. A closed table gives an empty
// list just like one without rows, so a test that must tell them apart also checks isActive(). The
// window must be open.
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

// Each test builds its own fixture, opens the window with OpenApplication and then works through
// the global frmDBGrid. Most look at the detail rows with detailNames().
class DetailPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsMaster()
    {
        DetailFixture f;
        OpenApplication(QStringLiteral("人员"), App, QString());
        QVERIFY(frmDBGrid);
        QCOMPARE(frmDBGrid->PageControl1->count(), 1);
        QCOMPARE(frmDBGrid->PageControl1->tabText(0), QStringLiteral("家庭成员"));
        QVERIFY(!frmDBGrid->DetailGridPanel->isHidden());
        auto* grid = frmDBGrid->findChild<zel::ui::DataGrid*>(QStringLiteral("GRID1"));
        QVERIFY(grid); // the row without a table took no number
        QCOMPARE(grid->findColumn(QStringLiteral("编号")), -1); // the link field is not shown
        QVERIFY(grid->findColumn(QStringLiteral("称谓")) >= 0);
        QCOMPARE(detailNames(), QStringList{"a"});
        frmDBGrid->N83Click(); // next master: 编号 O'Neil
        QCOMPARE(detailNames(), (QStringList{"b", "c"}));
        frmDBGrid->N83Click();
        // Master 0003 has no detail rows, so the rows of the previous master must disappear.
        QCOMPARE(detailNames(), QStringList());

        // Title sort: descending first, then ascending.
        const int title = grid->findColumn(QStringLiteral("姓名"));
        // These two calls bring the master back to O'Neil, the only one with two detail rows; with
        // fewer, a changed order could not be seen.
        frmDBGrid->N82Click();
        frmDBGrid->N83Click();
        emit grid->titleClicked(title);
        QCOMPARE(detailNames(), (QStringList{"c", "b"}));
        emit grid->titleClicked(title);
        QCOMPARE(detailNames(), (QStringList{"b", "c"}));

        // A new detail row gets the master's link value.
        zel::db::Table* t = DetailPages::of(*frmDBGrid)->pages().front().table;
        // Only 姓名 is set here; 编号 must come from the current master. Without it the new row would
        // drop out of the filtered list and out of the count below.
        t->append();
        t->fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("e"));
        t->post();
        QCOMPARE(detailNames(), (QStringList{"b", "c", "e"}));
        // Asks the database itself, so the row is known to be stored and not just shown: two rows
        // from the fixture and the new one make 3. The doubled quote stands for one quote in SQL.
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 家庭 where 编号='O''Neil'")).toInt(), 3);
        QVERIFY(messages.isEmpty());
    }

    // The filter names a field that the table lacks, so the detail cannot be opened. Its page must
    // stay, with a closed table and a visible reason.
    void failingDetailShowsNoRows()
    {
        DetailFixture f(QStringLiteral("没有的字段='x'"));
        OpenApplication(QStringLiteral("人员"), App, QString());
        QVERIFY(frmDBGrid);
        QCOMPARE(frmDBGrid->PageControl1->count(), 1);
        QCOMPARE(detailNames(), QStringList());
        const DetailPages::Page& page = DetailPages::of(*frmDBGrid)->pages().front();
        QVERIFY(!page.table->isActive());
        // isHidden() tells whether the label itself was hidden, which does not depend on its page
        // being on screen as isVisible() would.
        QVERIFY(page.reason && !page.reason->isHidden());
        QVERIFY(page.reason->text().startsWith(QStringLiteral("子表不显示记录：")));
        // Moving to another master must leave the failed detail empty as well.
        frmDBGrid->N83Click();
        QCOMPARE(detailNames(), QStringList());
    }

    void missingDetailTableWarns()
    {
        DetailFixture f;
        // Must happen before the window opens, since the missing table is reported then.
        f.exec(QStringLiteral("update usys_mastdetail set SecondTable='没有的表' where DetailId=2"));
        OpenApplication(QStringLiteral("人员"), App, QString());
        QVERIFY(frmDBGrid);
        // The page is still made for the missing table; only its rows are lacking, and one warning
        // tells why.
        QCOMPARE(frmDBGrid->PageControl1->count(), 1);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.front().text, QStringLiteral("打开数据表没有的表错误!"));
        QCOMPARE(messages.front().caption, QStringLiteral("系统提示"));
        QCOMPARE(messages.front().icon, MessageIcon::Warning);
        QCOMPARE(detailNames(), QStringList());
    }

    void noDetailsNoPanel()
    {
        DetailFixture f;
        // Removes both entries, so no page is left and the whole panel must be hidden.
        f.exec(QStringLiteral("delete from usys_mastdetail"));
        OpenApplication(QStringLiteral("人员"), App, QString());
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
        OpenApplication(QStringLiteral("人员"), App, QString());
        QVERIFY(frmDBGrid);
        zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
        // paintCell is a callable that may be unset, so it is checked before it is called
        // directly, without a grid on screen.
        QVERIFY(grid->paintCell);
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
        QVERIFY(grid->paintCell(&painter, option, position, photo));
        // An image takes one active painter at a time, so this one must end before the second is
        // started on the same canvas.
        painter.end();
        // The canvas was white, so red in its middle comes from the picture. At its own size of 8
        // by 8 and centred, it would cover x 16 to 23 and y 6 to 13.
        QCOMPARE(canvas.pixelColor(20, 10), QColor(Qt::red));
        const int attachment = grid->findColumn(QStringLiteral("附件"));
        // The grid may leave the attachment column out; the check then does not apply. If it is
        // there, only the result is tested, not the drawn text.
        if (attachment >= 0) {
            QPainter p2(&canvas);
            QVERIFY(grid->paintCell(&p2, option, position, attachment));
        }
    }
};

QTEST_MAIN(DetailPagesTest)
#include "DetailPagesTest.moc"
