// What item models and several windows need of a dataset: handler lists on its events, the row
// signals around each change, the progressive opening, bookmarks by position and column totals.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zel::db;

namespace {

// Records the row signals of a dataset as "+first-last", "-first-last", "~first-last", "reset";
// a pair's first half is checked against the count of rows before the change.
class RowLog : public QObject {
public:
    explicit RowLog(DataSet& ds) : ds_(ds)
    {
        connect(&ds, &DataSet::rowsAboutToBeInserted, this, [this](int, int) { before_ = ds_.displayRowCount(); });
        connect(&ds, &DataSet::rowsInserted, this, [this](int f, int l) {
            check(before_ + (l - f + 1));
            log << QStringLiteral("+%1-%2").arg(f).arg(l);
        });
        connect(&ds, &DataSet::rowsAboutToBeRemoved, this, [this](int, int) { before_ = ds_.displayRowCount(); });
        connect(&ds, &DataSet::rowsRemoved, this, [this](int f, int l) {
            check(before_ - (l - f + 1));
            log << QStringLiteral("-%1-%2").arg(f).arg(l);
        });
        connect(&ds, &DataSet::rowsChanged, this,
                [this](int f, int l) { log << QStringLiteral("~%1-%2").arg(f).arg(l); });
        connect(&ds, &DataSet::rowsAboutToBeReset, this, [this] { ++open_; });
        connect(&ds, &DataSet::rowsReset, this, [this] {
            --open_;
            log << QStringLiteral("reset");
        });
    }
    QString text() const { return log.join(u' '); }
    bool balanced() const { return open_ == 0 && consistent_; }
    QStringList log;

private:
    void check(int expected)
    {
        if (ds_.displayRowCount() != expected)
            consistent_ = false;
    }
    DataSet& ds_;
    int before_ = 0;
    int open_ = 0;
    bool consistent_ = true;
};

} // namespace

class DataSetRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void handlerLists();
    void abortFromAnyHandlerRefuses();
    void rowSignals_data();
    void rowSignals();
    void heldWhileControlsDisabled();
    void progressiveOpen();
    void progressiveOpenSizes_data();
    void progressiveOpenSizes();
    void progressiveOpenSortsAndFiltersAtTheEnd();
    void progressiveOpenOfLargeBlobs();
    void lastRowsReadAhead();
    void smallRestComesAtOnce();
    void fewerOpeningRows();
    void lastRowsReadAheadGiveTheSameRows_data();
    void lastRowsReadAheadGiveTheSameRows();
    void movingAcrossTheRowsNotReadWaits();
    void changedLastRowsGiveWayToTheReading();
    void writesAmongTheLastRowsWhileReading();
    void workNeedingEveryRowWaits();
    void staleLoadIsDropped();
    void bookmarksByPosition();
    void totals();
    void readPositionAndShownText();

private:
    void fill(int rows);
    static QList<qint64> ids(DataSet& ds);
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Connection> db_;
    std::unique_ptr<Table> t_;
};

void DataSetRowsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = std::make_unique<Connection>();
    db_->openFile(dir_->filePath(QStringLiteral("rows.zel")), true);
    db_->execute(QStringLiteral("create table emp (id int identity(1,1) primary key, "
                                "name varchar(20) not null, dept varchar(20), pay float, age integer)"));
    db_->execute(QStringLiteral("insert into emp (name, dept, pay, age) values ('张三', '研发部', 100.5, 30)"));
    db_->execute(QStringLiteral("insert into emp (name, dept, pay, age) values ('李四', '销售部', 200, 40)"));
    db_->execute(QStringLiteral("insert into emp (name, dept, pay, age) values ('王五', '研发部', null, 25)"));
    db_->execute(QStringLiteral("insert into emp (name, dept, pay) values ('赵六', '财务部', '12.5')"));
    t_ = std::make_unique<Table>(db_.get());
    t_->setTableName(QStringLiteral("emp"));
}

void DataSetRowsTest::cleanup()
{
    t_.reset();
    db_.reset();
    dir_.reset();
}

void DataSetRowsTest::fill(int rows)
{
    Transaction tx(*db_);
    for (int i = 0; i < rows; ++i)
        db_->execute(QStringLiteral("insert into emp (name, dept, age) values (:n, :d, :a)"),
                     {{QStringLiteral("n"), QStringLiteral("员工%1").arg(i, 5, 10, QChar(u'0'))},
                      {QStringLiteral("d"), i % 3 ? QStringLiteral("研发部") : QStringLiteral("销售部")},
                      {QStringLiteral("a"), rows - i}});
    tx.commit();
}

// The ids of the records in the visible order.
QList<qint64> DataSetRowsTest::ids(DataSet& ds)
{
    QList<qint64> out;
    Field* id = ds.fieldByName(QStringLiteral("id"));
    for (ds.first(); !ds.eof(); ds.next())
        out << id->asInteger();
    return out;
}

void DataSetRowsTest::handlerLists()
{
    QStringList calls;
    t_->afterOpen = [&](DataSet&) { calls << QStringLiteral("primary"); };
    const auto first = t_->afterOpen.add([&](DataSet&) { calls << QStringLiteral("grid"); });
    auto form = std::make_unique<QObject>();
    t_->afterOpen.add(form.get(), [&](DataSet&) { calls << QStringLiteral("form"); });
    t_->open();
    QCOMPARE(calls.join(u','), QStringLiteral("primary,grid,form"));

    // Assignment replaces only the primary handler; a removed handle and a destroyed owner
    // take their handlers with them.
    calls.clear();
    t_->close();
    t_->afterOpen = [&](DataSet&) { calls << QStringLiteral("primary2"); };
    t_->afterOpen.remove(first);
    form.reset();
    t_->open();
    QCOMPARE(calls.join(u','), QStringLiteral("primary2"));

    t_->afterOpen = nullptr;
    QVERIFY(!t_->afterOpen);

    // A handler that removes itself and the next one, and adds another: the removed one is not
    // called, the added one from the next call on.
    calls.clear();
    t_->close();
    zel::db::HandlerList<DataSet&>::Handle self = 0, next = 0;
    self = t_->afterOpen.add([&](DataSet&) {
        calls << QStringLiteral("self");
        t_->afterOpen.remove(self);
        t_->afterOpen.remove(next);
        t_->afterOpen.add([&](DataSet&) { calls << QStringLiteral("added"); });
    });
    next = t_->afterOpen.add([&](DataSet&) { calls << QStringLiteral("next"); });
    t_->open();
    t_->close();
    t_->open();
    QCOMPARE(calls.join(u','), QStringLiteral("self,added"));
}

void DataSetRowsTest::abortFromAnyHandlerRefuses()
{
    t_->open();
    int primary = 0;
    t_->beforePost = [&](DataSet&) { ++primary; };
    t_->beforePost.add([](DataSet&) { throw Abort(); });
    t_->edit();
    t_->fieldByName(QStringLiteral("name"))->setValue(QStringLiteral("改名"));
    t_->post();
    QCOMPARE(primary, 1);
    QCOMPARE(t_->state(), DataSet::State::Edit); // refused: the edit stays as it was
    t_->cancel();
    QCOMPARE(t_->fieldByName(QStringLiteral("name"))->asString(), QStringLiteral("张三"));
    QCOMPARE(db_->scalar(QStringLiteral("select name from emp where id = 1")).toString(), QStringLiteral("张三"));
}

void DataSetRowsTest::rowSignals_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    QTest::newRow("append, post") << "append post"
                                  << "+4-4 ~4-4 ~4-4";
    QTest::newRow("insert, cancel") << "insert cancel"
                                    << "+1-1 -1-1";
    QTest::newRow("refused new record") << "refusedInsert"
                                        << "+1-1 -1-1";
    QTest::newRow("edit, post") << "edit post"
                                << "~1-1 ~1-1";
    QTest::newRow("edit, cancel") << "edit cancel"
                                  << "~1-1 ~1-1";
    QTest::newRow("delete") << "remove"
                            << "-1-1";
    QTest::newRow("filter") << "filter"
                            << "reset";
    QTest::newRow("sort") << "sort"
                          << "reset";
    QTest::newRow("requery") << "requery"
                             << "reset";
    QTest::newRow("close") << "close"
                           << "reset";
}

void DataSetRowsTest::rowSignals()
{
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    t_->open();
    t_->next();
    Field* name = t_->fieldByName(QStringLiteral("name"));
    RowLog log(*t_);
    for (const QString& op : operation.split(u' ')) {
        if (op == u"append") {
            t_->append();
            name->setValue(QStringLiteral("新人"));
        } else if (op == u"insert") {
            t_->insert();
        } else if (op == u"refusedInsert") {
            t_->onNewRecord = [](DataSet&) { throw Abort(); };
            t_->insert();
        } else if (op == u"edit") {
            t_->edit();
            name->setValue(QStringLiteral("改名"));
        } else if (op == u"post") {
            t_->post();
        } else if (op == u"cancel") {
            t_->cancel();
        } else if (op == u"remove") {
            t_->remove();
        } else if (op == u"filter") {
            t_->setFilter(QStringLiteral("dept = '研发部'"));
            t_->setFiltered(true);
        } else if (op == u"sort") {
            t_->setSort(QStringLiteral("name DESC"));
        } else if (op == u"requery") {
            t_->requery();
        } else if (op == u"close") {
            t_->close();
        }
    }
    QCOMPARE(log.text(), expected);
    QVERIFY(log.balanced());
}

void DataSetRowsTest::heldWhileControlsDisabled()
{
    t_->open();
    RowLog log(*t_);
    t_->disableControls();
    for (t_->first(); !t_->eof(); t_->next()) {
        t_->edit();
        t_->fieldByName(QStringLiteral("age"))->setValue(50);
        t_->post();
    }
    t_->enableControls();
    QCOMPARE(log.text(), QStringLiteral("~0-3")); // values only: one change over every row

    log.log.clear();
    t_->disableControls();
    t_->first();
    t_->remove();
    QCOMPARE(log.text(), QString()); // the reset is announced, not finished
    t_->append();
    t_->fieldByName(QStringLiteral("name"))->setValue(QStringLiteral("新人"));
    t_->post();
    t_->enableControls();
    QCOMPARE(log.text(), QStringLiteral("reset"));
    QVERIFY(log.balanced());
}

void DataSetRowsTest::progressiveOpen()
{
    fill(20000);
    QSignalSpy progress(t_.get(), &DataSet::loadProgress);
    QSignalSpy finished(t_.get(), &DataSet::loadFinished);
    RowLog log(*t_);
    t_->openAsync();
    QVERIFY(t_->isActive());
    QVERIFY(t_->isLoading());
    QVERIFY(t_->recordCount() > 0);
    QVERIFY(t_->recordCount() < 20004);
    QCOMPARE(t_->recNo(), 1);
    QVERIFY(finished.wait(10000));
    QVERIFY(!t_->isLoading());
    QCOMPARE(t_->recordCount(), 20004);
    QCOMPARE(progress.last().first().toInt(), 20004);
    QVERIFY(log.balanced());
    QVERIFY(log.log.first() == u"reset");
    QVERIFY(log.log.size() >= 2); // the later rows arrive as insertions at the end
    QVERIFY(log.log.at(1).startsWith(u'+'));
    t_->last();
    QCOMPARE(t_->fieldByName(QStringLiteral("name"))->asString(), QStringLiteral("员工19999"));

    // A small result is there at once.
    t_->close();
    db_->execute(QStringLiteral("delete from emp where id > 4"));
    finished.clear();
    t_->openAsync();
    QVERIFY(!t_->isLoading());
    QCOMPARE(t_->recordCount(), 4);
    QCOMPARE(finished.count(), 1);
}

void DataSetRowsTest::progressiveOpenSizes_data()
{
    // Rows beyond the first slice, up to and across the store's chunk size, and many chunks; a
    // small rest is read straight into the store, a larger one through the filler thread.
    QTest::addColumn<int>("rows");
    for (int n : {1500, 4092, 4093, 9000, 20000, 70000})
        QTest::newRow(qPrintable(QString::number(n + 4))) << n;
}

void DataSetRowsTest::progressiveOpenSizes()
{
    QFETCH(int, rows);
    fill(rows);
    QSignalSpy finished(t_.get(), &DataSet::loadFinished);
    t_->openAsync();
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QCOMPARE(t_->recordCount(), rows + 4);
    // Every row arrived whole and in order: numbers and texts on both sides of every chunk.
    Field* name = t_->fieldByName(QStringLiteral("name"));
    Field* age = t_->fieldByName(QStringLiteral("age"));
    for (int p : {4, 1023, 1024, 1025, 4095, 4096, 4097, rows / 2, rows + 3}) {
        if (p < 4 || p >= rows + 4)
            continue;
        t_->setRecNo(p + 1);
        const int i = p - 4;
        QCOMPARE(name->asString(), QStringLiteral("员工%1").arg(i, 5, 10, QChar(u'0')));
        QCOMPARE(age->asInteger(), qint64(rows - i));
    }
    // The store takes appends and edits after such an opening.
    t_->append();
    name->setValue(QStringLiteral("最后一位"));
    t_->post();
    t_->first();
    t_->edit();
    name->setValue(QStringLiteral("第一位改名"));
    t_->post();
    QCOMPARE(t_->recordCount(), rows + 5);
    t_->last();
    QCOMPARE(name->asString(), QStringLiteral("最后一位"));
    t_->first();
    QCOMPARE(name->asString(), QStringLiteral("第一位改名"));
}

// Rows of large pictures among many small ones: the reading hands them on in parts by their
// bytes, and every row arrives whole and in order.
void DataSetRowsTest::progressiveOpenOfLargeBlobs()
{
    db_->execute(QStringLiteral("create table pics (id integer primary key, photo blob)"));
    {
        Transaction tx(*db_);
        for (int i = 0; i < 20000; ++i) {
            // Rows 10000-10079 hold 1 MB each, the others a few bytes.
            const int size = i >= 10000 && i < 10080 ? (1 << 20) + i : 3 + i % 5;
            db_->execute(QStringLiteral("insert into pics (id, photo) values (:i, :p)"),
                         {{QStringLiteral("i"), i}, {QStringLiteral("p"), QByteArray(size, char('a' + i % 26))}});
        }
        tx.commit();
    }
    Table pics(db_.get());
    pics.setTableName(QStringLiteral("pics"));
    QSignalSpy finished(&pics, &DataSet::loadFinished);
    pics.openAsync();
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    QCOMPARE(pics.recordCount(), 20000);
    Field* id = pics.fieldByName(QStringLiteral("id"));
    Field* photo = pics.fieldByName(QStringLiteral("photo"));
    for (int p : {0, 4096, 9999, 10000, 10040, 10079, 10080, 12287, 12288, 19999}) {
        pics.setRecNo(p + 1);
        QCOMPARE(id->asInteger(), qint64(p));
        const QByteArray bytes = photo->asBytes();
        const int size = p >= 10000 && p < 10080 ? (1 << 20) + p : 3 + p % 5;
        QCOMPARE(bytes.size(), size);
        QCOMPARE(bytes.front(), char('a' + p % 26));
        QCOMPARE(bytes.back(), char('a' + p % 26));
    }
}

void DataSetRowsTest::progressiveOpenSortsAndFiltersAtTheEnd()
{
    fill(20000);
    t_->setSort(QStringLiteral("age"));
    t_->setFilter(QStringLiteral("dept = '销售部'"));
    t_->setFiltered(true);
    QSignalSpy finished(t_.get(), &DataSet::loadFinished);
    t_->openAsync();
    QVERIFY(finished.wait(10000));
    QCOMPARE(t_->recordCount(), 6668);
    Field* age = t_->fieldByName(QStringLiteral("age"));
    int last = -1;
    for (t_->first(); !t_->eof(); t_->next()) {
        QVERIFY(age->asInteger() >= last);
        QCOMPARE(t_->fieldByName(QStringLiteral("dept"))->asString(), QStringLiteral("销售部"));
        last = int(age->asInteger());
    }
}

// The last records are there as soon as the opening returns; the rows read later go before
// them, and the last record stays current, under the same bookmark.
void DataSetRowsTest::lastRowsReadAhead()
{
    fill(20000);
    RowLog log(*t_);
    QSignalSpy finished(t_.get(), &DataSet::loadFinished);
    t_->openAsync();
    QVERIFY(t_->isLoading());
    QVERIFY(t_->lastRecordRead());
    Field* name = t_->fieldByName(QStringLiteral("name"));
    t_->last();
    QVERIFY(t_->isLoading()); // nothing waited for the rows between
    QVERIFY(t_->eof());
    QCOMPARE(name->asString(), QStringLiteral("员工19999"));
    t_->setRecNo(t_->recordCount() - 1);
    QCOMPARE(name->asString(), QStringLiteral("员工19998"));
    t_->last();
    const Bookmark last = t_->bookmark();
    QVERIFY(finished.wait(10000));
    QCOMPARE(t_->recordCount(), 20004);
    QCOMPARE(t_->recNo(), 20004);
    QCOMPARE(name->asString(), QStringLiteral("员工19999"));
    QCOMPARE(t_->bookmark(), last);
    QVERIFY(log.balanced());
    QStringList inserted = log.log.filter(QStringLiteral("+"));
    QVERIFY(!inserted.isEmpty());
    QVERIFY(!inserted.first().startsWith(QStringLiteral("+0-"))); // after the first rows, before the last
    const QList<qint64> all = ids(*t_);
    QCOMPARE(all.size(), 20004);
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all[i], qint64(i + 1));

    // With a filter, the last record the filter shows.
    t_->close();
    t_->setFilter(QStringLiteral("dept = '销售部'"));
    t_->setFiltered(true);
    t_->openAsync();
    QVERIFY(t_->isLoading());
    t_->last();
    QVERIFY(t_->isLoading());
    name = t_->fieldByName(QStringLiteral("name"));
    QCOMPARE(name->asString(), QStringLiteral("员工19998"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(t_->recordCount(), 6668);
    QCOMPARE(t_->recNo(), 6668);
    QCOMPARE(name->asString(), QStringLiteral("员工19998"));
}

// When the rowids of the first rows and the last rows read ahead leave room for few rows, those
// are read in the first turn and come as one insertion between them; the last record made
// current meanwhile stays current.
void DataSetRowsTest::smallRestComesAtOnce()
{
    fill(9000);
    RowLog log(*t_);
    QSignalSpy progress(t_.get(), &DataSet::loadProgress);
    QSignalSpy finished(t_.get(), &DataSet::loadFinished);
    t_->openAsync();
    QVERIFY(t_->isLoading());
    const int firstRows = t_->recordCount();
    QVERIFY(firstRows < 9004);
    t_->last();
    const Bookmark last = t_->bookmark();
    QVERIFY(finished.wait(10000));
    QVERIFY(log.balanced());
    QCOMPARE(log.text(), QStringLiteral("reset +%1-%2").arg(firstRows - 256).arg(9004 - 256 - 1));
    QCOMPARE(progress.size(), 2); // at the opening and at the end
    QCOMPARE(progress.last().first().toInt(), 9004);
    QCOMPARE(t_->bookmark(), last);
    QCOMPARE(t_->recNo(), 9004);
    const QList<qint64> all = ids(*t_);
    QCOMPARE(all.size(), 9004);
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all[i], qint64(i + 1));
}

// A window showing one record opens with a few rows at either end; while a filter shows none of
// the first ones, the opening reads on to the first record it shows. The rest follows as usual.
void DataSetRowsTest::fewerOpeningRows()
{
    fill(20000);
    QSignalSpy finished(t_.get(), &DataSet::loadFinished);
    t_->setOpeningRows(8, 4);
    t_->openAsync();
    QVERIFY(t_->isLoading());
    QCOMPARE(t_->recordCount(), 12);
    QCOMPARE(t_->recNo(), 1);
    Field* name = t_->fieldByName(QStringLiteral("name"));
    QCOMPARE(name->asString(), QStringLiteral("张三"));
    QVERIFY(t_->lastRecordRead());
    t_->last();
    QCOMPARE(name->asString(), QStringLiteral("员工19999"));
    QVERIFY(finished.wait(10000));
    const QList<qint64> all = ids(*t_);
    QCOMPARE(all.size(), 20004);
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all[i], qint64(i + 1));

    // 财务部 has its one record fourth: the opening reads past the two rows asked for.
    t_->close();
    t_->setOpeningRows(2, 4);
    t_->setFilter(QStringLiteral("dept = '财务部'"));
    t_->setFiltered(true);
    finished.clear();
    t_->openAsync();
    name = t_->fieldByName(QStringLiteral("name"));
    QVERIFY(!t_->eof());
    QCOMPARE(name->asString(), QStringLiteral("赵六"));
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QCOMPARE(t_->recordCount(), 1);
}

// A progressive opening gives the rows an opening at once gives, in the same order, whether the
// last rows were read ahead or not (the statement's order is not the rowid's, or an index
// chooses it).
void DataSetRowsTest::lastRowsReadAheadGiveTheSameRows_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("index");
    QTest::addColumn<int>("readAhead"); // -1: either (reading back for a record the filter shows stops after a while)
    QTest::newRow("table") << "select * from emp" << QString() << false << 1;
    QTest::newRow("where") << "select * from emp where dept = '销售部'" << QString() << false << 1;
    QTest::newRow("filter") << "select * from emp"
                            << "dept = '研发部'" << false << 1;
    QTest::newRow("filter of the first rows") << "select * from emp"
                                              << "age > 18000" << false << -1;
    QTest::newRow("order by") << "select * from emp order by age" << QString() << false << 0;
    QTest::newRow("order by id desc") << "select * from emp order by id desc" << QString() << false << 0;
    QTest::newRow("index") << "select * from emp where dept = '销售部'" << QString() << true << 0;
}

void DataSetRowsTest::lastRowsReadAheadGiveTheSameRows()
{
    QFETCH(QString, sql);
    QFETCH(QString, filter);
    QFETCH(bool, index);
    QFETCH(int, readAhead);
    fill(20000);
    if (index)
        db_->execute(QStringLiteral("create index emp_dept on emp (dept)"));
    Query whole(db_.get());
    whole.setSql(sql);
    whole.setFilter(filter);
    whole.setFiltered(!filter.isEmpty());
    whole.open();
    const QList<qint64> expected = ids(whole);
    QVERIFY(expected.size() > 1024);

    Query q(db_.get());
    q.setSql(sql);
    q.setFilter(filter);
    q.setFiltered(!filter.isEmpty());
    QSignalSpy finished(&q, &DataSet::loadFinished);
    q.openAsync();
    if (readAhead >= 0)
        QCOMPARE(q.lastRecordRead(), readAhead == 1);
    const bool loading = q.isLoading() && q.lastRecordRead();
    q.last();
    QCOMPARE(q.fieldByName(QStringLiteral("id"))->asInteger(), expected.last());
    QCOMPARE(q.isLoading(), loading); // the last record without waiting only when it was read ahead
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QCOMPARE(ids(q), expected);
}

// Moving record by record from the first rows to the last ones (or back) reads the rows between.
void DataSetRowsTest::movingAcrossTheRowsNotReadWaits()
{
    fill(20000);
    for (int step : {1, -1}) {
        t_->close();
        t_->openAsync();
        QVERIFY(t_->isLoading());
        Field* id = t_->fieldByName(QStringLiteral("id"));
        int gap = 0; // the position of the first record read ahead
        while (id->valueAt(gap + 1).toLongLong() == id->valueAt(gap).toLongLong() + 1)
            ++gap;
        ++gap;
        QVERIFY(gap < t_->recordCount());
        const qint64 from = id->valueAt(step > 0 ? gap - 1 : gap).toLongLong();
        t_->setRecNo(step > 0 ? gap : gap + 1);
        QCOMPARE(id->asInteger(), from);
        t_->moveBy(step);
        QVERIFY(!t_->isLoading());
        QCOMPARE(id->asInteger(), from + step);
    }
}

// Rows changed on the same connection while the rest is read: the rows the reading gives stand.
void DataSetRowsTest::changedLastRowsGiveWayToTheReading()
{
    fill(20000);
    RowLog log(*t_);
    QSignalSpy finished(t_.get(), &DataSet::loadFinished);
    t_->openAsync();
    t_->last();
    QCOMPARE(t_->fieldByName(QStringLiteral("name"))->asString(), QStringLiteral("员工19999"));
    db_->execute(QStringLiteral("update emp set name = '改名' where id = 20004"));
    db_->execute(QStringLiteral("delete from emp where id = 20003"));
    QVERIFY(finished.wait(10000));
    QVERIFY(log.balanced());
    QCOMPARE(t_->recordCount(), 20003);
    t_->last();
    QCOMPARE(t_->fieldByName(QStringLiteral("name"))->asString(), QStringLiteral("改名"));
    QList<qint64> all = ids(*t_);
    QCOMPARE(all.size(), 20003);
    QCOMPARE(all.last(), 20004);
    QCOMPARE(all[20001], 20002);
}

// The last record read ahead is edited and its neighbour deleted while the rest is read: the
// edit reads the rest first and stays on the same record, the writes find the rows as read (no
// other user's change), and every row is there once, as written.
void DataSetRowsTest::writesAmongTheLastRowsWhileReading()
{
    fill(20000);
    t_->openAsync();
    QVERIFY(t_->isLoading());
    QVERIFY(t_->lastRecordRead());
    Field* name = t_->fieldByName(QStringLiteral("name"));
    Field* age = t_->fieldByName(QStringLiteral("age"));
    t_->last();
    t_->edit();
    QVERIFY(!t_->isLoading());
    QCOMPARE(t_->recNo(), 20004);
    QCOMPARE(name->asString(), QStringLiteral("员工19999"));
    name->setAsString(QStringLiteral("末尾改名"));
    age->setAsInteger(qint64(1) << 40); // wider than the numbers read
    t_->post();
    t_->moveBy(-1);
    QCOMPARE(name->asString(), QStringLiteral("员工19998"));
    t_->remove();
    QCOMPARE(db_->scalar(QStringLiteral("select name from emp where id = 20004")).toString(),
             QStringLiteral("末尾改名"));
    QCOMPARE(db_->scalar(QStringLiteral("select count(*) from emp")).toInt(), 20003);
    t_->last();
    QCOMPARE(name->asString(), QStringLiteral("末尾改名"));
    QCOMPARE(age->asInteger(), qint64(1) << 40);
    const QList<qint64> all = ids(*t_);
    QCOMPARE(all.size(), 20003);
    QCOMPARE(all[20001], 20002);
    QCOMPARE(all.last(), 20004);
    // Seen as stored, the record can be written again.
    t_->last();
    t_->edit();
    name->setAsString(QStringLiteral("再改"));
    t_->post();
    QCOMPARE(db_->scalar(QStringLiteral("select name from emp where id = 20004")).toString(), QStringLiteral("再改"));
}

void DataSetRowsTest::workNeedingEveryRowWaits()
{
    fill(20000);
    t_->openAsync();
    QVERIFY(t_->isLoading());
    QVERIFY(t_->locate(QStringLiteral("name"), {QStringLiteral("员工19990")}));
    QVERIFY(!t_->isLoading());
    QCOMPARE(t_->recordCount(), 20004);

    t_->close();
    t_->openAsync();
    t_->edit(); // editing waits for the end
    QVERIFY(!t_->isLoading());
    QCOMPARE(t_->recordCount(), 20004);
    t_->cancel();

    t_->close();
    t_->openAsync();
    int n = 0;
    for (t_->first(); !t_->eof(); t_->next())
        ++n;
    QCOMPARE(n, 20004); // walking to the end reads the rest
}

void DataSetRowsTest::staleLoadIsDropped()
{
    fill(20000);
    QSignalSpy finished(t_.get(), &DataSet::loadFinished);
    t_->openAsync();
    t_->close();
    QVERIFY(!t_->isLoading());
    t_->setSort(QStringLiteral("name DESC"));
    t_->openAsync();
    // A handler that reopens the dataset while rows arrive: the old reading stops there.
    bool reopened = false;
    connect(t_.get(), &DataSet::loadProgress, this, [&] {
        if (!reopened && t_->isLoading()) {
            reopened = true;
            t_->close();
            t_->openAsync();
        }
    });
    QVERIFY(finished.wait(10000));
    QTRY_VERIFY(!t_->isLoading());
    QCOMPARE(t_->recordCount(), 20004);
    t_->first();
    QCOMPARE(t_->fieldByName(QStringLiteral("name"))->asString(), QStringLiteral("赵六"));
}

void DataSetRowsTest::bookmarksByPosition()
{
    t_->open();
    const Bookmark b = t_->bookmarkAt(2);
    QVERIFY(b != NoBookmark);
    QCOMPARE(t_->bookmarkAt(4), NoBookmark);
    t_->setSort(QStringLiteral("name DESC"));
    const int p = t_->bookmarkPosition(b);
    t_->setRecNo(p + 1);
    QCOMPARE(t_->fieldByName(QStringLiteral("name"))->asString(), QStringLiteral("王五"));
    t_->setFilter(QStringLiteral("dept = '销售部'"));
    t_->setFiltered(true);
    QCOMPARE(t_->bookmarkPosition(b), -1);
}

void DataSetRowsTest::totals()
{
    t_->open();
    const DataSet::Totals pay = t_->totals(t_->fieldByName(QStringLiteral("pay")));
    QCOMPARE(pay.sum, 313.0); // the text "12.5" counts as a number
    QCOMPARE(pay.numbers, 3);
    QCOMPARE(pay.values, 3);
    const DataSet::Totals name = t_->totals(t_->fieldByName(QStringLiteral("name")));
    QCOMPARE(name.numbers, 0);
    QCOMPARE(name.values, 4);
    t_->setFilter(QStringLiteral("dept = '研发部'"));
    t_->setFiltered(true);
    QCOMPARE(t_->totals(t_->fieldByName(QStringLiteral("age"))).sum, 55.0);
}

// A data field with a text handler shows the handler's text for each drawn row, reading that
// row's values, while its value stays as stored.
void DataSetRowsTest::readPositionAndShownText()
{
    t_->open();
    Field* name = t_->fieldByName(QStringLiteral("name"));
    Field* age = t_->fieldByName(QStringLiteral("age"));
    const QString stored1 = name->displayTextAt(1);
    name->getText = [](Field& f) {
        return QString::number(f.dataSet()->readPosition() + 1) + QLatin1Char(':') + f.asString();
    };
    QCOMPARE(name->displayTextAt(1), QStringLiteral("2:") + stored1);
    t_->first();
    QCOMPARE(t_->readPosition(), 0);
    QVERIFY(name->displayText().startsWith(QStringLiteral("1:")));
    QCOMPARE(age->displayTextAt(1), age->asStringAt(1)); // other fields as before
    t_->append();
    QCOMPARE(t_->readPosition(), -1);
    t_->cancel();
}

QTEST_MAIN(DataSetRowsTest)
#include "DataSetRowsTest.moc"
