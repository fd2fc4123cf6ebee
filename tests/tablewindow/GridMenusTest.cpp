// The table window's menus as a user finds them: the query-field, fuzzy-query and find commands
// placed in the menus with their keys, the picture commands of 文件操作 on a picture cell, and the
// filter bar that takes its filter with it when it is closed.

#include "TableFixture.h"

#include "library/core/Session.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalDialogs.h"
#include "tablewindow/TableWindow.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace zel;
using testsupport::onModal;

namespace {

const QString App = QStringLiteral("人员档案");

class PeopleWithPictures : public TableFixture {
public:
    PeopleWithPictures()
    {
        exec(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 部门 varchar(20), "
                            "照片 image)"));
        QByteArray png;
        {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        insert(QStringLiteral("人员"), {{"姓名", "甲"}, {"部门", "设备科"}, {"照片", png}});
        insert(QStringLiteral("人员"), {{"姓名", "乙"}, {"部门", "办公室"}});
        session().UserLevel = 0;
        session().CurrentUserName = session().LoggedInUser = QStringLiteral("admin");
        OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    }

    QVariant picture(const QString& name)
    {
        return db().scalar(QStringLiteral("select 照片 from 人员 where 姓名=:n"), {{"n", name}});
    }
};

} // namespace

class GridMenusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandsAreInMenus_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("menu"); // the object name of the menu that holds it
        QTest::addColumn<QString>("key");
        QTest::newRow("查询项目 in 表格") << "N28"
                                          << "查询项目"
                                          << "N10"
                                          << "";
        QTest::newRow("查询项目 in the grid's menu") << "N42"
                                                     << "查询项目"
                                                     << "PopupMenu1"
                                                     << "";
        QTest::newRow("模糊查询") << "N62"
                                  << "模糊查询"
                                  << "PopupMenu1"
                                  << "Ctrl+Q";
        QTest::newRow("查找") << "N64"
                              << "查找"
                              << "PopupMenu1"
                              << "Ctrl+L";
        QTest::newRow("插入图片") << "N60"
                                  << "插入图片"
                                  << "mnuFileOP"
                                  << "";
        QTest::newRow("清除图片") << "N59"
                                  << "清除图片"
                                  << "mnuFileOP"
                                  << "";
    }
    void commandsAreInMenus()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QString, menu);
        QFETCH(QString, key);
        PeopleWithPictures f;
        QVERIFY(frmDBGrid);
        QAction* a = frmDBGrid->item(item);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), QKeySequence(key));
        bool placed = false;
        for (QObject* o : a->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o); m && m->objectName() == menu)
                placed = true;
        QVERIFY2(placed, qPrintable(item));
    }

    // Ctrl+Q in the window shows the fuzzy-query bar, as 模糊查询 does.
    void fuzzyQueryKey()
    {
        PeopleWithPictures f;
        frmDBGrid->show();
        QVERIFY(QTest::qWaitForWindowActive(frmDBGrid));
        QVERIFY(!frmDBGrid->FindPanel1->isVisible());
        frmDBGrid->DBGrid1->setFocus();
        QTest::keyClick(frmDBGrid->DBGrid1, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(frmDBGrid->FindPanel1->isVisible());
    }

    // A picture cell: 清除图片 is offered once the cell was clicked and the grid edits, and clears
    // the stored picture; 插入图片 is not offered on a text cell.
    void clearPicture()
    {
        PeopleWithPictures f;
        frmDBGrid->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmDBGrid));
        zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
        const int photo = grid->findColumn(QStringLiteral("照片"));
        const int name = grid->findColumn(QStringLiteral("姓名"));
        QVERIFY(photo >= 0 && name >= 0);
        QMenu* fileOp = frmDBGrid->item(QStringLiteral("mnuFileOP"))->menu();
        QAction* clear = frmDBGrid->item(QStringLiteral("N59"));
        QAction* insertPicture = frmDBGrid->item(QStringLiteral("N60"));

        // a click on the picture shows it in the viewer; closed without taking a picture
        onModal([](QWidget* w) { w->close(); });
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, photo)).center());
        Q_EMIT fileOp->aboutToShow();
        QVERIFY2(!clear->isEnabled(), "a read-only grid clears nothing");
        frmDBGrid->item(QStringLiteral("EditMode"))->trigger();
        QVERIFY(!grid->isReadOnly());
        Q_EMIT fileOp->aboutToShow();
        QVERIFY(insertPicture->isEnabled());
        QVERIFY(clear->isEnabled());
        clear->trigger();
        frmDBGrid->ADOQuery->post();
        QVERIFY(f.picture(QStringLiteral("甲")).isNull());
        Q_EMIT fileOp->aboutToShow();
        QVERIFY(!clear->isEnabled()); // nothing left to clear

        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, name)).center());
        Q_EMIT fileOp->aboutToShow();
        QVERIFY(!insertPicture->isEnabled());
        QVERIFY(!clear->isEnabled());
    }

    // Closing the filter bar shows every record of the window again and unpresses 筛选.
    void closingTheFilterBarReleasesItsFilter()
    {
        PeopleWithPictures f;
        frmDBGrid->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmDBGrid));
        frmDBGrid->mnuFilterClick();
        QVERIFY(frmDBGrid->FindPanel->isVisible());
        frmDBGrid->FieldComboBox->setCurrentIndex(frmDBGrid->FieldComboBox->findText(QStringLiteral("部门")));
        frmDBGrid->edtValue->setText(QStringLiteral("设备科"));
        auto* filter = frmDBGrid->FindPanel->findChild<QPushButton*>(QStringLiteral("btnFilter"));
        QVERIFY(filter);
        filter->click();
        QVERIFY(filter->isChecked());
        QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 1);
        frmDBGrid->FindPanel->findChild<QPushButton*>(QStringLiteral("btnCloseNav"))->click();
        QVERIFY(!frmDBGrid->FindPanel->isVisible());
        QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 2);
        QVERIFY(!filter->isChecked());
        // the 筛选 command hides the bar the same way
        frmDBGrid->mnuFilterClick();
        filter->click();
        QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 1);
        frmDBGrid->mnuFilterClick();
        QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 2);
    }
};

QTEST_MAIN(GridMenusTest)
#include "GridMenusTest.moc"
