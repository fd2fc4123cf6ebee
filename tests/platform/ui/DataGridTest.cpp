// The data grid over a dataset in a real library file: the model under the model tester, the
// footers, the titles of several levels, refused edits, the layout in the ini file, the
// selection across a sort, the current record in both directions, and cell editing as a user
// types it (the edit state, refused texts, the editor's keys and its size).

#include "platform/ui/DataGrid.h"
#include "dataview/FieldEditorRegistry.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGridHeader.h"
#include "platform/ui/DataGridModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zel::db;
using namespace zel::ui;

namespace {

GridColumn column(const char* field, const char* title)
{
    GridColumn c;
    c.fieldName = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    return c;
}

} // namespace

class DataGridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void modelUnderTester();
    void postsKeepSelectionAndScroll();
    void lastRecordWhileLoading();
    void rowsReadOutOfViewRepaintNothing();
    void appendsWithControlsOffShowTheCurrentRecord();
    void deletingTheLastRecordShowsTheNewCurrent();
    void footersFollowPosts();
    void titlesOfSeveralLevels();
    void refusedEditChangesNothing_data();
    void refusedEditChangesNothing();
    void refusedPostKeepsTheRecord_data();
    void refusedPostKeepsTheRecord();
    void pickListAndCheckBox();
    void closedPickList();
    void layoutRoundTrip();
    void selectionSurvivesSort();
    void currentRecordBothWays();
    void openEditorOnPost_data();
    void openEditorOnPost();
    void typedChangeEditsTheRecord();
    void refusedTextKeepsItsEditor_data();
    void refusedTextKeepsItsEditor();
    void editorKeysAreHandledOnce_data();
    void editorKeysAreHandledOnce();
    void editorTakesTheFieldSize();
    void hiddenFieldHasNoColumn();

private:
    QVariant fileValue(const QString& sql)
    {
        Connection other;
        other.openFile(path_);
        return other.scalar(sql);
    }
    Field* f(const char* name) { return t_->fieldByName(QString::fromUtf8(name)); }
    QModelIndex cell(int row, int column) const { return grid_->gridModel()->index(row, column); }
    // The grid shown in an active window, so that keys go where a user's would.
    void showActive()
    {
        grid_->show();
        grid_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(grid_.get()));
        grid_->setFocus();
    }
    // Keys as a user types them: to the widget that has the focus (the first one on a cell
    // opens its editor).
    static void type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::unique_ptr<Connection> db_;
    std::unique_ptr<Table> t_;
    std::unique_ptr<DataGrid> grid_;
    QStringList shown_; // the refusals the grid said
};

void DataGridTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    path_ = dir_->filePath(QStringLiteral("grid.zel"));
    db_ = std::make_unique<Connection>();
    db_->openFile(path_, true);
    db_->execute(QStringLiteral("create table emp (id int identity(1,1) primary key, "
                                "name varchar(20) not null, dept varchar(20), pay currency, "
                                "age integer, active bit, born datetime)"));
    db_->execute(QStringLiteral("create unique index ix_emp_name on emp (name)"));
    const char* rows[] = {"('张三', '研发部', 1000.5, 30, -1)", "('李四', '销售部', 2000, 40, 0)",
                          "('王五', '研发部', null, 25, 0)", "('赵六', '财务部', 500, null, -1)"};
    for (const char* r : rows)
        db_->execute(QStringLiteral("insert into emp (name, dept, pay, age, active) values ") + QString::fromUtf8(r));
    t_ = std::make_unique<Table>(db_.get());
    t_->setTableName(QStringLiteral("emp"));
    t_->open();
    grid_ = std::make_unique<DataGrid>();
    grid_->resize(600, 300);
    grid_->setColumns({column("name", "基本|姓名"), column("dept", "基本|部门"), column("pay", "工资"),
                       column("age", "其他|年龄"), column("active", "其他|在职")});
    grid_->setDataSet(t_.get());
    zel::FieldEditorRegistry::standard().installOn(*grid_); // the window's drop-downs and check boxes
    shown_.clear();
    grid_->showRefusal = [this](const QString& message) { shown_ << message; };
}

void DataGridTest::cleanup()
{
    grid_.reset();
    t_.reset();
    db_.reset();
    dir_.reset();
}

void DataGridTest::modelUnderTester()
{
    // The tester checks every notification against the model's answers before and after.
    QAbstractItemModelTester tester(grid_->gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid_->show();
    QCOMPARE(grid_->gridModel()->rowCount(), 4);
    t_->append();
    QCOMPARE(grid_->gridModel()->rowCount(), 5);
    f("name")->setValue(QStringLiteral("新人"));
    QCOMPARE(grid_->gridModel()->index(4, 0).data().toString(), QStringLiteral("新人"));
    t_->post();
    t_->first();
    t_->insert();
    QCOMPARE(grid_->gridModel()->positionOfRow(0), -1);
    QCOMPARE(grid_->gridModel()->index(1, 0).data().toString(), QStringLiteral("张三"));
    t_->cancel();
    QVERIFY(grid_->gridModel()->setData(grid_->gridModel()->index(1, 3), QStringLiteral("41")));
    QCOMPARE(grid_->gridModel()->index(1, 3).data().toString(), QStringLiteral("41"));
    t_->setRecNo(3);
    t_->remove();
    t_->setFilter(QStringLiteral("dept = '研发部'"));
    t_->setFiltered(true);
    QCOMPARE(grid_->gridModel()->rowCount(), 1);
    t_->setFiltered(false);
    t_->setSort(QStringLiteral("name DESC"));
    t_->close();
    QCOMPARE(grid_->gridModel()->rowCount(), 0);

    // A large table read progressively: rows arrive as insertions.
    {
        Transaction tx(*db_);
        for (int i = 0; i < 30000; ++i)
            db_->execute(QStringLiteral("insert into emp (name, age) values (:n, :a)"),
                         {{QStringLiteral("n"), QStringLiteral("员工%1").arg(i)}, {QStringLiteral("a"), i}});
        tx.commit();
    }
    QSignalSpy finished(t_.get(), &DataSet::loadFinished);
    t_->openAsync();
    QVERIFY(grid_->gridModel()->rowCount() < 30004);
    QVERIFY(!(grid_->gridModel()->flags(grid_->gridModel()->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(finished.wait(10000));
    QCOMPARE(grid_->gridModel()->rowCount(), 30004);
    QVERIFY(grid_->gridModel()->flags(grid_->gridModel()->index(0, 0)) & Qt::ItemIsEditable);
}

void DataGridTest::postsKeepSelectionAndScroll()
{
    {
        Transaction tx(*db_);
        for (int i = 0; i < 200; ++i)
            db_->execute(QStringLiteral("insert into emp (name) values (:n)"),
                         {{QStringLiteral("n"), QStringLiteral("员工%1").arg(i)}});
        tx.commit();
    }
    t_->requery();
    grid_->show();
    QSignalSpy resets(grid_->gridModel(), &QAbstractItemModel::modelReset);
    grid_->setCurrentIndex(grid_->gridModel()->index(100, 0));
    grid_->selectionModel()->select(grid_->gridModel()->index(102, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const int scroll = grid_->verticalScrollBar()->value();
    QVERIFY(scroll > 0);
    const QList<Bookmark> selected = grid_->selectedBookmarks();
    QCOMPARE(selected.size(), 2);
    QVERIFY(grid_->gridModel()->setData(grid_->gridModel()->index(100, 3), 33));
    t_->edit();
    f("age")->setValue(34);
    t_->post();
    QCOMPARE(grid_->selectedBookmarks(), selected);
    QCOMPARE(grid_->verticalScrollBar()->value(), scroll);
    // Deleting a record moves the rows below it up, without a reset.
    t_->setRecNo(100); // row 99, on the screen
    const QString next = grid_->gridModel()->index(100, 0).data().toString();
    t_->remove();
    QCOMPARE(resets.count(), 0);
    QCOMPARE(grid_->verticalScrollBar()->value(), scroll);
    QCOMPARE(grid_->currentIndex().row(), 99);
    QCOMPARE(grid_->gridModel()->index(99, 0).data().toString(), next);
    QCOMPARE(grid_->gridModel()->index(99, 3).data().toInt(), 34);
}

// Ctrl+End and the end of the scroll bar reach the last record while the rows are still being
// read; the rows read later arrive above it, and it stays current and in view.
void DataGridTest::lastRecordWhileLoading()
{
    {
        Transaction tx(*db_);
        for (int i = 0; i < 30000; ++i)
            db_->execute(QStringLiteral("insert into emp (name, age) values (:n, :a)"),
                         {{QStringLiteral("n"), QStringLiteral("员工%1").arg(i)}, {QStringLiteral("a"), i}});
        tx.commit();
    }
    t_->close();
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    auto inView = [this] {
        return grid_->viewport()->rect().contains(grid_->visualRect(grid_->currentIndex()).center());
    };
    QSignalSpy finished(t_.get(), &DataSet::loadFinished);
    t_->openAsync();
    QVERIFY(t_->isLoading());
    QTest::keyClick(grid_.get(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(t_->isLoading());
    QCOMPARE(grid_->currentIndex().row(), grid_->gridModel()->rowCount() - 1);
    QCOMPARE(f("name")->asString(), QStringLiteral("员工29999"));
    QVERIFY(inView());
    QVERIFY(finished.wait(10000));
    QCOMPARE(grid_->gridModel()->rowCount(), 30004);
    QCOMPARE(grid_->currentIndex().row(), 30003);
    QCOMPARE(f("name")->asString(), QStringLiteral("员工29999"));
    QVERIFY(inView());

    // Sorted, the last record is known only once every row is read: the end of the scroll bar and
    // Ctrl+End read the rest.
    Table whole(db_.get());
    whole.setTableName(QStringLiteral("emp"));
    whole.setSort(QStringLiteral("age"));
    whole.open();
    whole.last();
    const QString last = whole.fieldByName(QStringLiteral("name"))->asString();
    t_->close();
    t_->setSort(QStringLiteral("age"));
    for (bool key : {false, true}) {
        t_->close();
        t_->openAsync();
        QVERIFY(t_->isLoading());
        QVERIFY(!t_->lastRecordRead());
        if (key) {
            QTest::keyClick(grid_.get(), Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(f("name")->asString(), last);
            QVERIFY(inView());
        } else {
            grid_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
            QCOMPARE(grid_->verticalScrollBar()->value(), grid_->verticalScrollBar()->maximum());
            const int bottom = grid_->rowAt(grid_->viewport()->height() - 2);
            QCOMPARE(bottom, 30003);
            QCOMPARE(grid_->gridModel()->index(bottom, 0).data().toString(), last);
        }
        QVERIFY(!t_->isLoading());
    }
}

// Rows read while loading that arrive below the rows shown, or above them while the last
// records are shown, leave the rows in view as they are: nothing is painted again until the
// end, and the scroll bar then reaches the last row, at the bottom of the view.
void DataGridTest::rowsReadOutOfViewRepaintNothing()
{
    {
        Transaction tx(*db_);
        for (int i = 0; i < 60000; ++i)
            db_->execute(QStringLiteral("insert into emp (name, age) values (:n, :a)"),
                         {{QStringLiteral("n"), QStringLiteral("员工%1").arg(i)}, {QStringLiteral("a"), i}});
        tx.commit();
    }
    t_->close();
    grid_->resize(600, 400);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    grid_->viewport()->installEventFilter(&paints);
    QSignalSpy inserted(grid_->gridModel(), &QAbstractItemModel::rowsInserted);
    auto top = [this] { return grid_->gridModel()->index(grid_->rowAt(0), 0).data().toString(); };

    for (bool atEnd : {false, true}) {
        t_->close();
        t_->openAsync();
        QVERIFY(t_->isLoading());
        if (atEnd)
            QTest::keyClick(grid_.get(), Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents(); // the first rows painted
        const QString shown = top();
        QVERIFY(!shown.isEmpty());
        paints.count = 0;
        inserted.clear();
        int paintsWhileLoading = 0;
        while (t_->isLoading()) {
            QCoreApplication::processEvents();
            if (t_->isLoading())
                paintsWhileLoading = paints.count;
            QCOMPARE(top(), shown);
        }
        QVERIFY(!inserted.isEmpty());
        QCOMPARE(paintsWhileLoading, 0);
        grid_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(grid_->rowAt(grid_->viewport()->height() - 2), 60003);
    }
}

// An import appends many records with the controls off; when they are back on, the grid shows
// the current record (the last one appended), selected.
void DataGridTest::appendsWithControlsOffShowTheCurrentRecord()
{
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    t_->first();
    t_->disableControls();
    for (int i = 0; i < 200; ++i) {
        t_->append();
        f("name")->setValue(QStringLiteral("导入%1").arg(i));
        t_->post();
    }
    t_->enableControls();
    QCOMPARE(grid_->gridModel()->rowCount(), 204);
    QCOMPARE(grid_->currentIndex().row(), 203);
    QVERIFY(grid_->viewport()->rect().intersects(grid_->visualRect(grid_->currentIndex())));
    QVERIFY(grid_->selectionModel()->isRowSelected(203, {}));
    QVERIFY(grid_->viewport()->rect().intersects(grid_->visualRect(grid_->currentIndex())));
}

// Deleting the last record, scrolled to the bottom: the record before it becomes current and
// stays in view, selected.
void DataGridTest::deletingTheLastRecordShowsTheNewCurrent()
{
    {
        Transaction tx(*db_);
        for (int i = 0; i < 200; ++i)
            db_->execute(QStringLiteral("insert into emp (name) values (:n)"),
                         {{QStringLiteral("n"), QStringLiteral("员工%1").arg(i)}});
        tx.commit();
    }
    t_->requery();
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    t_->last();
    QCOMPARE(grid_->currentIndex().row(), 203);
    t_->remove();
    QCOMPARE(grid_->currentIndex().row(), 202);
    QVERIFY(grid_->viewport()->rect().contains(grid_->visualRect(grid_->currentIndex()).center()));
    QVERIFY(grid_->selectionModel()->isRowSelected(202, {}));
}

void DataGridTest::footersFollowPosts()
{
    std::vector<GridColumn> cols = {column("name", "姓名"), column("pay", "工资"), column("age", "年龄")};
    cols[0].footers = {{FooterKind::Static, QStringLiteral("合计")},
                       {FooterKind::Static, QStringLiteral("平均")},
                       {FooterKind::Static, QStringLiteral("记数")}};
    cols[1].footers = {{FooterKind::Sum, {}}, {FooterKind::Average, {}}};
    cols[2].footers = {{FooterKind::Sum, {}}, {}, {FooterKind::Count, {}}};
    grid_->setColumns(cols);
    grid_->setFooterRowCount(3);
    f("pay")->setDisplayFormat(QStringLiteral("#,##0.00"));
    QCOMPARE(grid_->footerText(0, 0), QStringLiteral("合计"));
    QCOMPARE(grid_->footerText(2, 0), QStringLiteral("记数"));
    QCOMPARE(grid_->footerText(0, 1), QStringLiteral("3,500.50"));
    QCOMPARE(grid_->footerText(1, 1), QStringLiteral("1,166.83")); // Nulls do not count
    QCOMPARE(grid_->footerText(0, 2), QStringLiteral("95"));
    QCOMPARE(grid_->footerText(1, 2), QString());
    QCOMPARE(grid_->footerText(2, 2), QStringLiteral("3"));

    t_->setRecNo(2);
    QVERIFY(grid_->gridModel()->setData(grid_->gridModel()->index(1, 1), QStringLiteral("3000")));
    QCOMPARE(grid_->footerText(0, 1), QStringLiteral("4,500.50"));
    t_->append();
    f("name")->setValue(QStringLiteral("新人"));
    f("age")->setValue(5);
    QCOMPARE(grid_->footerText(0, 2), QStringLiteral("95")); // not posted yet
    t_->post();
    QCOMPARE(grid_->footerText(0, 2), QStringLiteral("100"));
    QCOMPARE(grid_->footerText(2, 2), QStringLiteral("4"));
    t_->setFilter(QStringLiteral("dept = '研发部'"));
    t_->setFiltered(true);
    QCOMPARE(grid_->footerText(0, 1), QStringLiteral("1,000.50"));

    // The footer strip takes room below the rows.
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    const int rowHeight = grid_->verticalHeader()->defaultSectionSize();
    QCOMPARE(grid_->viewport()->geometry().bottom() + 1 + 3 * rowHeight,
             grid_->horizontalScrollBar()->isVisible() ? grid_->horizontalScrollBar()->parentWidget()->y()
                                                       : grid_->height() - grid_->frameWidth());

    // A total wider than its column is shown whole: the column grows to it.
    grid_->setColumnWidth(1, 20);
    grid_->updateFooters();
    QTRY_VERIFY(grid_->columnWidth(1) > grid_->fontMetrics().horizontalAdvance(grid_->footerText(0, 1)) + 6);
}

void DataGridTest::titlesOfSeveralLevels()
{
    grid_->setColumns({column("name", "基本情况|姓名"), column("dept", "基本情况|部门"), column("pay", "工资"),
                       column("age", "其他|年龄|周岁"), column("active", "其他|在职")});
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    auto* titles = static_cast<DataGridTitles*>(grid_->horizontalHeader());
    QCOMPARE(titles->levels(), 3);
    const int line = titles->fontMetrics().height() + 6;
    QCOMPARE(titles->height(), 3 * line);

    const int w0 = grid_->columnWidth(0);
    const int w1 = grid_->columnWidth(1);
    QCOMPARE(titles->titleRect(0, 0), QRect(0, 0, w0 + w1, line)); // the group over both
    QCOMPARE(titles->titleRect(1, 0), titles->titleRect(0, 0));
    QCOMPARE(titles->titleRect(0, 1), QRect(0, line, w0, 2 * line)); // down to the bottom
    QCOMPARE(titles->titleRect(2, 0).height(), 3 * line);            // one level: whole height
    QCOMPARE(titles->titleRect(2, 1), QRect());
    // "其他" spans 年龄 and 在职; "年龄" is a group of its own under it.
    QCOMPARE(titles->titleRect(3, 0).width(), grid_->columnWidth(3) + grid_->columnWidth(4));
    QCOMPARE(titles->titleRect(3, 1).width(), grid_->columnWidth(3));
    QCOMPARE(titles->titleRect(4, 1).height(), 2 * line);

    // A column moved between the members splits the group.
    titles->moveSection(2, 1);
    QCOMPARE(titles->titleRect(0, 0).width(), w0);
    QCOMPARE(titles->titleRect(1, 0).left(), w0 + grid_->columnWidth(2));
    // A hidden column in between does not.
    titles->moveSection(1, 2);
    grid_->setColumnHidden(2, true);
    titles->moveSection(titles->visualIndex(2), 1);
    QCOMPARE(titles->titleRect(0, 0).width(), w0 + w1);
}

// A refused edit (a handler's Abort, a text that is no value of the field, a post the library
// refuses) changes nothing, in the dataset or the file, and the grid says why.
void DataGridTest::refusedEditChangesNothing_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("beforePost aborts") << "post"
                                       << "name"
                                       << "新名字"
                                       << "";
    QTest::newRow("beforeEdit aborts") << "edit"
                                       << "name"
                                       << "新名字"
                                       << "";
    QTest::newRow("no number") << ""
                               << "age"
                               << "三十"
                               << "'三十' 不是字段 'age' 的有效值";
    QTest::newRow("no such day") << ""
                                 << "born"
                                 << "2024-02-30"
                                 << "字段 'born' 的值 '2024-02-30' 不是有效的日期";
    QTest::newRow("unique index") << ""
                                  << "name"
                                  << "李四"
                                  << "UNIQUE";
}

void DataGridTest::refusedEditChangesNothing()
{
    QFETCH(QString, refusal);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    grid_->addColumn(column("born", "出生日期"));
    // A second window's handler refuses; the first one's stays attached.
    int formCalls = 0;
    t_->beforePost = [&](DataSet&) { ++formCalls; };
    if (refusal == u"post")
        t_->beforePost.add(grid_.get(), [](DataSet&) { throw Abort(); });
    else if (refusal == u"edit")
        t_->beforeEdit.add(grid_.get(), [](DataSet&) { throw Abort(); });
    QSignalSpy refused(grid_.get(), &DataGrid::editRefused);
    const QModelIndex at = cell(0, grid_->findColumn(field));
    const QString before = at.data(Qt::EditRole).toString();
    const QString sql = QStringLiteral("select %1 from emp where id = 1").arg(field);
    const QVariant inFile = fileValue(sql);

    QVERIFY(!grid_->gridModel()->setData(at, value));
    QCOMPARE(refused.count(), 1);
    const QString said = refused.first().first().toString();
    QVERIFY2(message == u"UNIQUE" ? said.contains(message) : said == message, qPrintable(said));
    QTRY_COMPARE(shown_, said.isEmpty() ? QStringList() : QStringList{said});
    QCOMPARE(t_->state(), DataSet::State::Browse);
    QCOMPARE(at.data(Qt::EditRole).toString(), before);
    QCOMPARE(fileValue(sql), inFile);
    QCOMPARE(formCalls, refusal == u"post" || message == u"UNIQUE" ? 1 : 0);

    // The next edit goes through.
    t_->beforePost.removeAll(grid_.get());
    t_->beforeEdit.removeAll(grid_.get());
    QVERIFY(grid_->gridModel()->setData(cell(0, 0), QStringLiteral("张三丰")));
    QCOMPARE(fileValue(QStringLiteral("select name from emp where id = 1")).toString(), QStringLiteral("张三丰"));
}

// With edits held, a record the library or a handler refuses to post when its row is left stays
// in the edit state with what was typed, the grid stays on it and says why; cancelling restores
// it.
void DataGridTest::refusedPostKeepsTheRecord_data()
{
    QTest::addColumn<bool>("postAborts");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("withMessage");
    QTest::newRow("beforePost aborts") << true << "新名字" << false;
    QTest::newRow("unique index") << false << "李四" << true;
}

void DataGridTest::refusedPostKeepsTheRecord()
{
    QFETCH(bool, postAborts);
    QFETCH(QString, value);
    QFETCH(bool, withMessage);
    // A second window's handler refuses; the first one's stays attached.
    int formCalls = 0;
    t_->beforePost = [&](DataSet&) { ++formCalls; };
    if (postAborts)
        t_->beforePost.add(grid_.get(), [](DataSet&) { throw Abort(); });
    grid_->setHoldEdits(true);
    grid_->show();
    grid_->setCurrentIndex(cell(0, 0));
    QVERIFY(grid_->gridModel()->setData(cell(0, 0), value));
    QCOMPARE(t_->state(), DataSet::State::Edit);
    grid_->setCurrentIndex(cell(2, 0)); // leaving the row posts it
    QCOMPARE(formCalls, 1);
    QCOMPARE(t_->state(), DataSet::State::Edit);
    QCOMPARE(t_->recNo(), 1);
    QTRY_COMPARE(grid_->currentIndex().row(), 0);
    QTRY_COMPARE(shown_.size(), withMessage ? 1 : 0);
    QCOMPARE(cell(0, 0).data().toString(), value);
    QCOMPARE(fileValue(QStringLiteral("select name from emp where id = 1")).toString(), QStringLiteral("张三"));
    t_->cancel();
    QCOMPARE(cell(0, 0).data().toString(), QStringLiteral("张三"));
}

void DataGridTest::pickListAndCheckBox()
{
    std::vector<GridColumn> cols = {column("name", "姓名"), column("dept", "部门"), column("active", "在职")};
    cols[1].pickList = {QStringLiteral("研发部"), QStringLiteral("销售部"), QStringLiteral("财务部")};
    grid_->setColumns(cols);
    grid_->show();
    const QModelIndex dept = grid_->gridModel()->index(1, 1);
    grid_->setCurrentIndex(dept);
    grid_->edit(dept);
    auto* combo = grid_->viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), QStringLiteral("销售部"));
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    QVERIFY(!grid_->indexWidget(dept));
    QCOMPARE(fileValue(QStringLiteral("select dept from emp where id = 2")).toString(), QStringLiteral("财务部"));

    const QModelIndex active = grid_->gridModel()->index(0, 2);
    QVERIFY(grid_->gridModel()->flags(active) & Qt::ItemIsUserCheckable);
    QCOMPARE(active.data(Qt::DisplayRole), QVariant());
    QCOMPARE(active.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QVERIFY(grid_->gridModel()->setData(active, Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(fileValue(QStringLiteral("select active from emp where id = 1")).toInt(), 0);

    // A drop-down in a column too narrow for its values is as wide as they need.
    grid_->setColumnWidth(1, 24);
    grid_->setCurrentIndex(dept);
    grid_->edit(dept);
    combo = qobject_cast<QComboBox*>(grid_->indexWidget(dept));
    QVERIFY(combo && combo->isVisible());
    QVERIFY(combo->width() >= combo->sizeHint().width());
    QTest::keyClick(combo, Qt::Key_Escape);

    // A read-only column shows its colour and takes no edit.
    cols[0].readOnly = true;
    cols[0].background = QColor(0xFF, 0xFB, 0xF0);
    grid_->setColumns(cols);
    const QModelIndex name = grid_->gridModel()->index(0, 0);
    QVERIFY(!(grid_->gridModel()->flags(name) & Qt::ItemIsEditable));
    QCOMPARE(name.data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFB, 0xF0));
}

// A closed list takes only its values: the editor offers no free text, an editor left on a
// value the list does not hold keeps it, and a value outside the list is refused with the reason.
void DataGridTest::closedPickList()
{
    std::vector<GridColumn> cols = {column("name", "姓名"), column("dept", "基本|部门")};
    cols[1].pickList = {QStringLiteral("研发部"), QStringLiteral("销售部")};
    cols[1].pickListOnly = true;
    grid_->setColumns(cols);
    grid_->show();
    QSignalSpy refused(grid_.get(), &DataGrid::editRefused);
    const QModelIndex dept = grid_->gridModel()->index(3, 1); // 财务部: not in the list
    grid_->setCurrentIndex(dept);
    grid_->edit(dept);
    auto* combo = grid_->viewport()->findChild<QComboBox*>();
    QVERIFY(combo);
    QVERIFY(!combo->isEditable());
    QTest::keyClick(combo, Qt::Key_Return);
    QTRY_VERIFY(!grid_->viewport()->findChild<QComboBox*>());
    QCOMPARE(fileValue(QStringLiteral("select dept from emp where id = 4")).toString(), QStringLiteral("财务部"));

    QVERIFY(!grid_->gridModel()->setData(dept, QStringLiteral("后勤部")));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.front().front().toString(), QStringLiteral("【部门】只能从下拉列表中选择，“后勤部”不在列表中。"));
    QCOMPARE(fileValue(QStringLiteral("select dept from emp where id = 4")).toString(), QStringLiteral("财务部"));
    QVERIFY(grid_->gridModel()->setData(dept, QStringLiteral("销售部 ")));
    QVERIFY(grid_->gridModel()->setData(grid_->gridModel()->index(0, 1), QString()));
    QCOMPARE(fileValue(QStringLiteral("select count(*) from emp where dept = '销售部' or dept is null or dept = ''"))
                 .toInt(),
             3);
}

void DataGridTest::layoutRoundTrip()
{
    zel::text::IniFile ini(dir_->filePath(QStringLiteral("zel.ini")));
    const QString section = QStringLiteral("人员档案");
    QVERIFY(ini.writeString(section, QStringLiteral("FieldList"), QStringLiteral("name,dept")));
    grid_->setColumnWidth(0, 123);
    grid_->setColumnWidth(2, 77);
    grid_->horizontalHeader()->moveSection(3, 0); // 年龄 first
    grid_->setColumnHidden(1, true);
    grid_->saveLayout(ini, section);
    QVERIFY(ini.writeString(section, QStringLiteral("Column.ghost"), QStringLiteral("0,50,1")));

    DataGrid other;
    other.setColumns({column("name", "姓名"), column("dept", "部门"), column("pay", "工资"), column("age", "年龄"),
                      column("active", "在职")});
    other.setDataSet(t_.get());
    other.restoreLayout(ini, section);
    QHeaderView* h = other.horizontalHeader();
    for (int c = 0; c < 5; ++c)
        QCOMPARE(h->visualIndex(c), grid_->horizontalHeader()->visualIndex(c));
    QCOMPARE(other.columnWidth(0), 123);
    QCOMPARE(other.columnWidth(2), 77);
    QVERIFY(other.isColumnHidden(1));
    QVERIFY(!other.gridColumn(1).visible);
    QVERIFY(!other.isColumnHidden(3));
    QCOMPARE(ini.readString(section, QStringLiteral("FieldList")), QStringLiteral("name,dept"));

    // A grid with fewer columns takes what it has; the others keep their places.
    DataGrid fewer;
    fewer.setColumns({column("pay", "工资"), column("extra", "备注"), column("age", "年龄")});
    fewer.setDataSet(t_.get());
    fewer.restoreLayout(ini, section);
    QCOMPARE(fewer.horizontalHeader()->logicalIndex(0), 2); // age before pay, as saved
    QCOMPARE(fewer.horizontalHeader()->logicalIndex(1), 1);
    QCOMPARE(fewer.horizontalHeader()->logicalIndex(2), 0);
}

void DataGridTest::selectionSurvivesSort()
{
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    auto* m = grid_->gridModel();
    grid_->selectionModel()->select(QItemSelection(m->index(0, 0), m->index(0, 4)),
                                    QItemSelectionModel::ClearAndSelect);
    grid_->selectionModel()->select(QItemSelection(m->index(2, 0), m->index(2, 4)), QItemSelectionModel::Select);
    const QList<Bookmark> before = grid_->selectedBookmarks();
    QCOMPARE(before.size(), 2);

    // A click on the title "姓名" sorts ascending, a second one descending.
    auto* titles = static_cast<DataGridTitles*>(grid_->horizontalHeader());
    const QRect own = titles->titleRect(0, 1);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, own.center());
    QCOMPARE(t_->sort(), QStringLiteral("[name] ASC"));
    QCOMPARE(grid_->sortMarker(0), SortMarker::Ascending);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, own.center());
    QCOMPARE(grid_->sortMarker(0), SortMarker::Descending);
    // A click on the group cell above does not sort.
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, titles->titleRect(0, 0).center());
    QCOMPARE(grid_->sortMarker(0), SortMarker::Descending);

    QList<Bookmark> after = grid_->selectedBookmarks();
    std::sort(after.begin(), after.end());
    QList<Bookmark> expected = before;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(after, expected);
    QStringList names;
    for (const QModelIndex& i : grid_->selectionModel()->selectedRows(0))
        names << i.data().toString();
    names.sort();
    QCOMPARE(names.join(u','), QStringLiteral("张三,王五"));
}

void DataGridTest::currentRecordBothWays()
{
    grid_->show();
    grid_->setCurrentIndex(grid_->gridModel()->index(2, 1));
    QCOMPARE(t_->recNo(), 3);
    t_->setRecNo(4);
    QCOMPARE(grid_->currentIndex().row(), 3);
    QCOMPARE(grid_->currentIndex().column(), 1);
    t_->first();
    t_->insert();
    QCOMPARE(grid_->currentIndex().row(), 0);
    // Leaving the new record posts it and lands on the record clicked, though the rows moved.
    f("name")->setValue(QStringLiteral("插入"));
    grid_->setCurrentIndex(grid_->gridModel()->index(2, 1)); // 李四, below the new record
    QCOMPARE(t_->state(), DataSet::State::Browse);
    QCOMPARE(f("name")->asString(), QStringLiteral("李四"));
    QCOMPARE(fileValue(QStringLiteral("select count(*) from emp where name = '插入'")).toInt(), 1);
    QTRY_COMPARE(grid_->currentIndex().row(), 2);
    t_->first();
    t_->insert();
    // A refusal keeps the grid on the new record.
    t_->beforePost = [](DataSet&) { throw Abort(); };
    f("name")->setValue(QStringLiteral("新人"));
    grid_->setCurrentIndex(grid_->gridModel()->index(3, 1));
    QCOMPARE(t_->state(), DataSet::State::Insert);
    QTRY_COMPARE(grid_->currentIndex().row(), 0);
    // Keys: Ctrl+End reaches the last record.
    t_->cancel();
    QTest::keyClick(grid_.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(t_->recNo(), 5);
    QTest::keyClick(grid_.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(t_->recNo(), 1);
}

// A value typed into a cell whose editor is still open belongs to the record when it is posted
// (a save command that takes no focus); a cancel drops it. Either way the editor closes.
void DataGridTest::openEditorOnPost_data()
{
    QTest::addColumn<bool>("post");
    QTest::newRow("post") << true;
    QTest::newRow("cancel") << false;
}

void DataGridTest::openEditorOnPost()
{
    QFETCH(bool, post);
    grid_->show();
    t_->first();
    t_->edit();
    const QModelIndex dept = grid_->gridModel()->index(0, 1);
    grid_->setCurrentIndex(dept);
    grid_->edit(dept);
    auto* editor = qobject_cast<QLineEdit*>(grid_->indexWidget(dept));
    QVERIFY(editor);
    editor->setText(QStringLiteral("新部门"));
    if (post)
        t_->post();
    else
        t_->cancel();
    QCOMPARE(t_->state(), DataSet::State::Browse);
    QVERIFY(!grid_->indexWidget(dept));
    QCOMPARE(fileValue(QStringLiteral("select dept from emp where id = 1")).toString(),
             post ? QStringLiteral("新部门") : QStringLiteral("研发部"));
}

// With edits held, typing into a cell of a saved record puts the record in the edit state at
// once; Enter hands the text to the record, which is written when its row is left. Esc drops the editor's text,
// a second Esc the record's changes.
void DataGridTest::typedChangeEditsTheRecord()
{
    grid_->setHoldEdits(true);
    showActive();
    grid_->setCurrentIndex(cell(0, 1));
    type(QStringLiteral("QA"));
    QCOMPARE(t_->state(), DataSet::State::Edit);
    auto* editor = qobject_cast<QLineEdit*>(grid_->indexWidget(cell(0, 1)));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("QA"));
    press(Qt::Key_Return);
    QVERIFY(!grid_->indexWidget(cell(0, 1)));
    QCOMPARE(f("dept")->asString(), QStringLiteral("QA"));
    QCOMPARE(t_->state(), DataSet::State::Edit);
    QCOMPARE(fileValue(QStringLiteral("select dept from emp where id = 1")).toString(), QStringLiteral("研发部"));
    grid_->setCurrentIndex(cell(1, 1));
    QCOMPARE(t_->state(), DataSet::State::Browse);
    QCOMPARE(fileValue(QStringLiteral("select dept from emp where id = 1")).toString(), QStringLiteral("QA"));

    type(QStringLiteral("XY"));
    QCOMPARE(t_->state(), DataSet::State::Edit);
    press(Qt::Key_Escape);
    QVERIFY(!grid_->indexWidget(cell(1, 1)));
    QCOMPARE(t_->state(), DataSet::State::Edit);
    press(Qt::Key_Escape);
    QCOMPARE(t_->state(), DataSet::State::Browse);
    QCOMPARE(cell(1, 1).data().toString(), QStringLiteral("销售部"));
    QVERIFY(shown_.isEmpty());
}

// A text the field cannot take is said, and stays in its editor whatever tries to leave it
// (Enter, Tab, another record, a double click on another cell, a post); corrected, it goes
// through. Either way of posting.
void DataGridTest::refusedTextKeepsItsEditor_data()
{
    QTest::addColumn<bool>("hold");
    QTest::newRow("posted at once") << false;
    QTest::newRow("edits held") << true;
}

void DataGridTest::refusedTextKeepsItsEditor()
{
    QFETCH(bool, hold);
    grid_->setHoldEdits(hold);
    grid_->setColumns({column("name", "姓名"), column("born", "出生日期"), column("age", "年龄")});
    showActive();
    grid_->setCurrentIndex(cell(0, 1));
    type(QStringLiteral("2024-02-30"));
    press(Qt::Key_Return);
    const QString message = QStringLiteral("字段 'born' 的值 '2024-02-30' 不是有效的日期");
    QTRY_COMPARE(shown_, QStringList{message});
    auto* editor = qobject_cast<QLineEdit*>(grid_->indexWidget(cell(0, 1)));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("2024-02-30"));
    QVERIFY(f("born")->isNull());

    press(Qt::Key_Tab);
    QTRY_COMPARE(shown_.size(), 2);
    grid_->setCurrentIndex(cell(2, 0));
    QTRY_COMPARE(shown_.size(), 3);
    QTRY_COMPARE(grid_->currentIndex(), cell(0, 1));
    QCOMPARE(t_->recNo(), 1);
    QCOMPARE(grid_->indexWidget(cell(0, 1)), editor);
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(cell(2, 2)).center());
    QTRY_COMPARE(shown_.size(), 4);
    QTRY_COMPARE(grid_->currentIndex(), cell(0, 1));
    QVERIFY(!grid_->indexWidget(cell(2, 2)));
    QCOMPARE(grid_->indexWidget(cell(0, 1)), editor);
    QVERIFY_THROWS_EXCEPTION(DbError, t_->post());
    QCOMPARE(t_->state(), hold ? DataSet::State::Edit : DataSet::State::Browse);
    QCOMPARE(grid_->indexWidget(cell(0, 1)), editor);
    QCOMPARE(editor->text(), QStringLiteral("2024-02-30"));
    QCoreApplication::processEvents();
    QCOMPARE(shown_.size(), 4); // the post's caller says it

    editor->selectAll();
    type(QStringLiteral("2024-02-28"));
    press(Qt::Key_Return);
    QVERIFY(!grid_->indexWidget(cell(0, 1)));
    if (hold)
        t_->post();
    QCOMPARE(fileValue(QStringLiteral("select born from emp where id = 1")).toString(), QStringLiteral("2024-02-28"));
    QCOMPARE(shown_.size(), 4);
}

// The keys that leave an editor hand its text over once, also where the window moves on Enter
// by itself; no warning of an editor the view no longer knows, and a key typed on the next cell
// after a drop-down is never lost.
void DataGridTest::editorKeysAreHandledOnce_data()
{
    QTest::addColumn<bool>("hold");
    QTest::newRow("posted at once") << false;
    QTest::newRow("edits held") << true;
}

void DataGridTest::editorKeysAreHandledOnce()
{
    QFETCH(bool, hold);
    grid_->setHoldEdits(hold);
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    // The table window's Enter mode: Enter moves to the next column.
    struct EnterMovesRight : QObject {
        DataGrid* grid;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Return)
                return false;
            grid->setCurrentIndex(grid->currentIndex().siblingAtColumn(grid->currentIndex().column() + 1));
            return true;
        }
    } enter;
    enter.grid = grid_.get();
    grid_->installEventFilter(&enter);
    grid_->viewport()->installEventFilter(&enter);
    std::vector<GridColumn> cols = {column("name", "姓名"), column("dept", "部门"), column("age", "年龄"),
                                    column("pay", "工资")};
    cols[1].pickList = {QStringLiteral("QA"), QStringLiteral("RD")};
    grid_->setColumns(cols);
    showActive();

    grid_->setCurrentIndex(cell(0, 2));
    type(QStringLiteral("41"));
    press(Qt::Key_Return);
    QCOMPARE(grid_->currentIndex(), cell(0, 3));
    QCOMPARE(f("age")->asInteger(), 41);
    QVERIFY(!grid_->indexWidget(cell(0, 2)));

    // A new record: a value picked in the drop-down, Tab, and the next cell's digits.
    t_->append();
    const int row = t_->insertPosition();
    grid_->setCurrentIndex(cell(row, 1));
    type(QStringLiteral("R"));
    auto* combo = qobject_cast<QComboBox*>(grid_->indexWidget(cell(row, 1)));
    QVERIFY(combo);
    press(Qt::Key_Tab);
    type(QStringLiteral("25"));
    QCOMPARE(grid_->currentIndex(), cell(row, 2));
    press(Qt::Key_Return);
    QCOMPARE(f("dept")->asString(), QStringLiteral("RD"));
    QCOMPARE(f("age")->asInteger(), 25);

    // A click on a cell of the current row opens its editor after the double-click time; keys
    // typed at once go into it all the same.
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, grid_->visualRect(cell(row, 0)).center());
    type(QStringLiteral("Zh"));
    auto* name = qobject_cast<QLineEdit*>(grid_->indexWidget(cell(row, 0)));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("Zh"));
    press(Qt::Key_Return);
    QCOMPARE(f("name")->asString(), QStringLiteral("Zh"));
    QCoreApplication::processEvents();
    qInstallMessageHandler(old);
    QCOMPARE(warnings, QStringList());
}

// A text column's editor takes at most the field's size in characters (a character outside the
// basic plane counting once); a longer paste is refused whole, nothing of it cut.
void DataGridTest::editorTakesTheFieldSize()
{
    showActive();
    grid_->setCurrentIndex(cell(0, 1)); // dept varchar(20)
    type(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    auto* editor = qobject_cast<QLineEdit*>(grid_->indexWidget(cell(0, 1)));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    editor->clear();
    const QString wide = QString(19, QChar(0x4E2D))
        + QString::fromUcs4(U"\U00020000"); // 20 characters, 21 UTF-16 units
    editor->insert(wide);
    QCOMPARE(editor->text(), wide);
    editor->clear();
    QApplication::clipboard()->setText(QString(5000, QChar(u'长')));
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("短文本"));
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->text(), QStringLiteral("短文本"));
}

// A field the user may not read stays invisible across a reopen and gets no column, neither a
// declared one nor one of its own.
void DataGridTest::hiddenFieldHasNoColumn()
{
    t_->setHiddenFields({QStringLiteral("PAY")});
    t_->close();
    t_->open();
    QVERIFY(!f("pay")->isVisible());
    QVERIFY(f("name")->isVisible());
    grid_->setColumns({column("name", "姓名"), column("pay", "工资"), column("age", "年龄")});
    QCOMPARE(grid_->findColumn(QStringLiteral("pay")), -1);
    QCOMPARE(grid_->gridModel()->columnCount(), 2);
    DataGrid automatic;
    automatic.setDataSet(t_.get());
    QCOMPARE(automatic.findColumn(QStringLiteral("pay")), -1);
    QVERIFY(automatic.findColumn(QStringLiteral("dept")) >= 0);
}

QTEST_MAIN(DataGridTest)
#include "DataGridTest.moc"
