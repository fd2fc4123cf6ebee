// Datasets over a real library file: navigation, editing through to the file, events and
// their silent refusal, bookmarks, Locate and Lookup, sorting, blobs, display formats.

#include "DbFixture.h"

#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QSignalSpy>
#include <QTest>

#include "platform/db/NativeHandle.h"

#include <sqlite3.h>

using namespace zel::db;

namespace {

// Five rows take the ids 1 to 5 in the order of the inserts, so until something is sorted,
// filtered or written, a record's number equals its id, and the tests count on that. The rows
// differ on purpose-built points: row 3 has a lower-case code and stores active as 1 where rows 1
// and 5 store -1, and row 4 leaves dept, age, salary, hired and note Null. No insert names status,
// so it comes from the default. Changing a row shifts expectations in many tests.
const QStringList EmpSchema = {
    QStringLiteral("create table emp (id int identity(1,1) primary key, code varchar(10), "
                   "name varchar(20), dept varchar(20), age integer, salary currency, "
                   "hired datetime, active bit, photo image, note memo, "
                   "status varchar(10) default '在职')"),
    QStringLiteral("insert into emp (code, name, dept, age, salary, hired, active, note) values "
                   "('E01', '张三', '研发部', 30, 5000.5, '2018-01-31', -1, '备注一')"),
    QStringLiteral("insert into emp (code, name, dept, age, salary, hired, active) values "
                   "('E02', '李四', '销售部', 25, 4000, '2019-06-01 08:30:00', 0)"),
    QStringLiteral("insert into emp (code, name, dept, age, salary, hired, active, note) values "
                   "('e03', '王五', '研发部', 41, 7000, '2017-12-25', 1, '00123')"),
    QStringLiteral("insert into emp (code, name, active) values ('E04', '赵六', 0)"),
    QStringLiteral("insert into emp (code, name, dept, age, salary, hired, active) values "
                   "('E05', 'Alice', '销售部', 35, 6000, '2020-02-29', -1)"),
};

// Joins the names of the visible records in their current order, so one string checks order,
// filter and sort together. It walks with the dataset's own cursor, which means that a pending
// edit would be posted or cancelled and scroll events would fire on the way; the callers use it in
// Browse state. The bookmark puts the cursor back afterwards, and an empty dataset is covered by
// the check against NoBookmark.
QString names(DataSet& ds)
{
    QStringList out;
    const Bookmark keep = ds.bookmark();
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(QStringLiteral("name"))->asString();
    if (keep != NoBookmark && ds.bookmarkValid(keep))
        ds.gotoBookmark(keep);
    return out.join(u',');
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls init() and cleanup()
// around each one, and around each row of a data-driven one. Every test therefore starts with a
// fresh library file and an open emp table on its first record, and no test may rely on what
// another has written. A slot ending in _data supplies the rows for the slot of the same name.
class DataSetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void navigation();
    void emptyAndClosed();
    void fieldsAndValues();
    void editPostsToTheFile();
    void cancelWritesNothing();
    void appendReadsBackGeneratedValues();
    void appendShowsWhatTheLibraryFilledIn_data();
    void appendShowsWhatTheLibraryFilledIn();
    void insertPlacesTheRecord();
    void removeDeletesFromTheFile();
    void removeAllDeletesTheVisibleRecords_data();
    void removeAllDeletesTheVisibleRecords();
    void removeAllIsAllOrNothing();
    void postErrorKeepsTheEdit();
    void movingPostsOrDiscards();
    void eventOrder();
    void abortChangesNothing_data();
    void abortChangesNothing();
    void readOnlyAndRequired();
    void queryShapes_data();
    void queryShapes();
    void queryWithAliasAndParams();
    void bookmarksAcrossFilterAndSort();
    void locate_data();
    void locate();
    void lookup();
    void sortOrder_data();
    void sortOrder();
    void invalidSortKeepsOrder();
    void blobRoundTrip();
    void displayFormats_data();
    void displayFormats();
    void calculatedField();
    void disableControlsSendsOneSignal();
    void refreshAndRequery();
    void appendsInBatches();
    void failedBatchIsReported();
    void appendsWithoutRowsAreWrittenAsPosted();

private:
    // Declared before emp_ because the table is built with a pointer to the fixture's database:
    // members are destroyed in reverse order, so the table goes first.
    std::unique_ptr<DbFixture> fx_;
    std::unique_ptr<Table> emp_;
    // Looks the field up anew at each call and throws DbError for an unknown name. It works
    // through emp_, so it cannot be used once a test has moved emp_ away, as
    // removeAllDeletesTheVisibleRecords() does.
    Field* f(const char* name) { return emp_->fieldByName(QString::fromUtf8(name)); }
    // Reads from the library with a statement of its own, past the table's rows, so a test can
    // tell what was written from what is merely shown. The column goes into the SQL as text, which
    // lets callers pass an expression such as hired & ''; only the id is bound. When no row has
    // the id the result is Null, which removeDeletesFromTheFile() uses as proof of the delete.
    QVariant fileValue(const QString& column, int id)
    {
        return fx_->read(QStringLiteral("select ") + column + QStringLiteral(" from emp where id = :id"),
                         {{QStringLiteral("id"), id}});
    }
};

void DataSetTest::init()
{
    fx_ = std::make_unique<DbFixture>(EmpSchema);
    emp_ = std::make_unique<Table>(&fx_->db);
    emp_->setTableName(QStringLiteral("emp"));
    emp_->open();
}

// Drops the table while the database it points to still exists; the other order would leave it
// with a dangling pointer during its close.
void DataSetTest::cleanup()
{
    emp_.reset();
    fx_.reset();
}

// Checks the rules behind the usual loop of first, not eof, next. Arriving on the last record with
// next() does not set EOF; only the step that would go past it does, and the cursor then stays
// where it is. Without that difference the loop would skip the last record.
void DataSetTest::navigation()
{
    Table& t = *emp_;
    QCOMPARE(t.recordCount(), 5);
    QCOMPARE(t.recNo(), 1);
    QVERIFY(t.bof());
    QVERIFY(!t.eof());
    t.next();
    QCOMPARE(t.recNo(), 2);
    QVERIFY(!t.bof());
    t.last();
    QCOMPARE(t.recNo(), 5);
    QVERIFY(t.eof()); // Last sets EOF, as in Delphi
    // From record 5 this goes to 4 and clears EOF. The next() below returns to 5 with EOF still
    // off, and the one after it finds nowhere to go and sets it.
    t.prior();
    QVERIFY(!t.eof());
    t.next();
    QVERIFY(!t.eof());
    t.next(); // past the end: stays on the last record
    QVERIFY(t.eof());
    QCOMPARE(t.recNo(), 5);
    t.first();
    // moveBy returns the steps made, not the steps asked for: from record 1 of 5, ten steps
    // forward make 4. Going back, -2 from record 5 reaches 3, and then -10 makes just -2 and sets
    // BOF.
    QCOMPARE(t.moveBy(10), 4);
    QVERIFY(t.eof());
    QCOMPARE(t.moveBy(-2), -2);
    QCOMPARE(t.recNo(), 3);
    QVERIFY(!t.bof() && !t.eof());
    QCOMPARE(t.moveBy(-10), -2);
    QVERIFY(t.bof());
    t.setRecNo(4);
    QCOMPARE(f("name")->asString(), QStringLiteral("赵六"));
    // A record number outside 1 to 5 is an error, unlike a moveBy that is cut short at the end,
    // and the cursor stays on record 4.
    QVERIFY_THROWS_EXCEPTION(DbError, t.setRecNo(6));
    QCOMPARE(t.recNo(), 4);

    int visited = 0;
    for (t.first(); !t.eof(); t.next())
        ++visited;
    QCOMPARE(visited, 5);
}

// Separates three cases that look alike. A closed query reports itself empty, at both ends and
// with record number -1, but refuses to move; an open query without rows reports the same and lets
// moves pass without effect; a statement that cannot be opened throws and leaves the query closed.
void DataSetTest::emptyAndClosed()
{
    Query q(&fx_->db);
    QCOMPARE(q.recordCount(), 0);
    QVERIFY(q.isEmpty() && q.bof() && q.eof());
    QCOMPARE(q.recNo(), -1);
    QVERIFY_THROWS_EXCEPTION(DbError, q.next());
    QVERIFY_THROWS_EXCEPTION(DbError, q.open()); // no SQL

    q.setSql(QStringLiteral("select * from emp where id > 100"));
    q.open();
    QVERIFY(q.isEmpty() && q.bof() && q.eof());
    QCOMPARE(q.recNo(), -1);
    QCOMPARE(q.fieldCount(), 11); // the hidden rowid is no field
    // The fields exist even without a row, and reading one gives Null instead of an error.
    QVERIFY(q.fieldByName(QStringLiteral("name"))->isNull());
    // On an open but empty query these are harmless, where the same next() on the closed query
    // above throws. Deleting still throws, since there is no current record to delete.
    q.next();
    q.last();
    QVERIFY(q.eof());
    QVERIFY_THROWS_EXCEPTION(DbError, q.remove());

    // A statement that fails leaves the query closed and usable.
    Query bad(&fx_->db);
    bad.setSql(QStringLiteral("select * from nosuch"));
    QVERIFY_THROWS_EXCEPTION(DbError, bad.open());
    QVERIFY(!bad.isActive());
    // open() takes statements that return rows. The update must be refused before it runs, not
    // after, which is why the age of id 1 is read back: it would be 1 instead of 30 had the
    // statement run.
    bad.setSql(QStringLiteral("update emp set age = 1"));
    QVERIFY_THROWS_EXCEPTION(DbError, bad.open());
    QCOMPARE(fileValue(QStringLiteral("age"), 1), QVariant(30)); // and ran nothing
}

// Covers the way from a column's declared type to the field's type and from the stored value to
// each typed reading, first on row 1 with values, then on row 4 with Nulls, then through setValue,
// which converts or refuses.
void DataSetTest::fieldsAndValues()
{
    // Names are matched without regard to case, and both spellings must give the same Field
    // object, not two equal ones.
    QCOMPARE(emp_->fieldByName(QStringLiteral("NAME")), f("name"));
    QCOMPARE(emp_->findField(QStringLiteral("nosuch")), nullptr);
    // fieldByName throws where findField returns a null pointer. The message has to contain the
    // name asked for, Chinese characters intact, so that it can be traced to the mistyped field.
    try {
        emp_->fieldByName(QStringLiteral("部门名称"));
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("部门名称")), qPrintable(e.message()));
    }
    QCOMPARE(f("id")->type(), FieldType::AutoInc);
    QCOMPARE(f("name")->type(), FieldType::String);
    QCOMPARE(f("name")->size(), 20);
    QCOMPARE(f("name")->displayLabel(), QStringLiteral("name"));
    QCOMPARE(f("salary")->type(), FieldType::Currency);
    QCOMPARE(f("hired")->type(), FieldType::DateTime);
    QCOMPARE(f("active")->type(), FieldType::Boolean);
    QVERIFY(f("photo")->isBlob());
    QCOMPARE(f("note")->type(), FieldType::Memo);

    QCOMPARE(f("age")->asInteger(), 30);
    QCOMPARE(f("salary")->asFloat(), 5000.5);
    QCOMPARE(f("salary")->asString(), QStringLiteral("5000.5"));
    QCOMPARE(f("hired")->asDateTime(), QDateTime(QDate(2018, 1, 31), QTime(0, 0)));
    // A date stored without a time reads as midnight of that day, and value() already hands it out
    // as a date and time, not as the stored text.
    QCOMPARE(f("hired")->value(), QVariant(QDateTime(QDate(2018, 1, 31), QTime(0, 0))));
    QVERIFY(f("active")->asBoolean());
    QCOMPARE(f("active")->asString(), QStringLiteral("True"));
    QVERIFY(f("photo")->isNull());

    emp_->setRecNo(3); // active stored as 1: still True
    QVERIFY(f("active")->asBoolean());
    QCOMPARE(f("note")->asString(), QStringLiteral("00123"));
    // The text keeps its leading zeros: a memo that looks like a number must not turn into 123 on
    // its way through the variant.
    QCOMPARE(f("note")->value(), QVariant(QStringLiteral("00123")));
    emp_->setRecNo(4); // Nulls
    QVERIFY(f("age")->isNull());
    // The typed readings of Null fall back to 0, an empty text and an invalid date, so a caller
    // that must tell Null from 0 has to ask isNull().
    QCOMPARE(f("age")->asInteger(), 0);
    QCOMPARE(f("age")->asString(), QString());
    QVERIFY(!f("hired")->asDateTime().isValid());
    QCOMPARE(f("status")->asString(), QStringLiteral("在职")); // column default

    emp_->edit();
    f("name")->setValue(QStringLiteral("不是数"));
    // Conversion happens when the value is set, not at the post, so a text that is no number fails
    // right here. The field keeps its earlier Null and the edit goes on, as the valid 33 set next
    // shows.
    QVERIFY_THROWS_EXCEPTION(DbError, f("age")->setValue(QStringLiteral("三十")));
    QVERIFY(f("age")->isNull()); // the refused value did not land
    f("age")->setAsString(QStringLiteral("33"));
    QCOMPARE(f("age")->value(), QVariant(qint64(33)));
    emp_->cancel();
}

// Follows one record through edit, post and the file. After each post the values are read back
// with fileValue(), because the fields alone would show the new values even if nothing had been
// written.
void DataSetTest::editPostsToTheFile()
{
    emp_->setRecNo(2);
    emp_->edit();
    QCOMPARE(emp_->state(), DataSet::State::Edit);
    f("name")->setValue(QStringLiteral("李思"));
    f("hired")->setAsDateTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    f("active")->setAsBoolean(true);
    f("salary")->clear();
    QCOMPARE(f("name")->asString(), QStringLiteral("李思"));
    QVERIFY(emp_->isModified());
    emp_->post();
    QCOMPARE(emp_->state(), DataSet::State::Browse);
    QCOMPARE(emp_->recNo(), 2);

    QCOMPARE(fileValue(QStringLiteral("name"), 2), QVariant(QStringLiteral("李思")));
    // Dates are stored as text.
    QCOMPARE(fileValue(QStringLiteral("hired & ''"), 2), QVariant(QStringLiteral("2021-03-04 05:06:07")));
    QCOMPARE(fileValue(QStringLiteral("active & ''"), 2), QVariant(QStringLiteral("-1")));
    // clear() writes Null, not 0; isNull() on the value from the file tells the two apart.
    QVERIFY(fileValue(QStringLiteral("salary"), 2).isNull());
    QCOMPARE(fileValue(QStringLiteral("code"), 2), QVariant(QStringLiteral("E02"))); // untouched
    // The dataset shows what the file holds.
    QCOMPARE(f("name")->asString(), QStringLiteral("李思"));
    QVERIFY(f("salary")->isNull());

    // A date set as a date alone is stored without a time part.
    emp_->edit();
    f("hired")->setValue(QDate(2022, 12, 1));
    emp_->post();
    QCOMPARE(fileValue(QStringLiteral("hired & ''"), 2), QVariant(QStringLiteral("2022-12-01")));

    // An empty text is stored as an empty text, not as Null.
    emp_->edit();
    f("dept")->setValue(QStringLiteral(""));
    emp_->post();
    // In SQL a comparison with Null is never true, so dept = '' counts the row only if an empty
    // text was stored. A count of 0 would mean that the text had become Null.
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp where id = 2 and dept = ''")).toInt(), 1);
}

// Cancels an edit and an append. The first must bring back the old value on screen, the second
// must also take the new record out of the rows and return to the record that was current before,
// here number 3 and not the last one.
void DataSetTest::cancelWritesNothing()
{
    emp_->edit();
    f("name")->setValue(QStringLiteral("改了"));
    emp_->cancel();
    QCOMPARE(emp_->state(), DataSet::State::Browse);
    QCOMPARE(f("name")->asString(), QStringLiteral("张三"));
    QCOMPARE(fileValue(QStringLiteral("name"), 1), QVariant(QStringLiteral("张三")));

    emp_->setRecNo(3);
    emp_->append();
    f("name")->setValue(QStringLiteral("新人"));
    emp_->cancel();
    QCOMPARE(emp_->recordCount(), 5);
    QCOMPARE(emp_->recNo(), 3); // back where it was
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp")).toInt(), 5);

    // After the cancel the dataset is in Browse state, where setting a value is an error and does
    // not start an edit by itself.
    QVERIFY_THROWS_EXCEPTION(DbError, f("name")->setValue(QStringLiteral("x"))); // not editing
}

// The record is built without an id or a status, and the post reads both back from the library.
// Before the post the id is Null, as the number is given by the insert; afterwards it is 6,
// following the five rows of the schema.
void DataSetTest::appendReadsBackGeneratedValues()
{
    emp_->append();
    QCOMPARE(emp_->state(), DataSet::State::Insert);
    QVERIFY(f("id")->isNull());
    f("code")->setValue(QStringLiteral("E06"));
    f("name")->setValue(QStringLiteral("钱七"));
    f("age")->setValue(28);
    emp_->post();
    QCOMPARE(emp_->recordCount(), 6);
    QCOMPARE(emp_->recNo(), 6);
    QCOMPARE(f("id")->asInteger(), 6);                         // the auto-number
    QCOMPARE(f("status")->asString(), QStringLiteral("在职")); // the column default
    QCOMPARE(fileValue(QStringLiteral("name"), 6), QVariant(QStringLiteral("钱七")));

    // The new record can be edited and deleted at once.
    emp_->edit();
    f("age")->setValue(29);
    emp_->post();
    QCOMPARE(fileValue(QStringLiteral("age"), 6).toInt(), 29);
    emp_->remove();
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp")).toInt(), 5);
}

// A new record shows the values of the columns it left out as the library stored them: Null
// without a default, else the default, the trigger's or the generated value.
void DataSetTest::appendShowsWhatTheLibraryFilledIn_data()
{
    QTest::addColumn<QStringList>("schema"); // run as given, not translated
    QTest::addColumn<QStringList>("extras"); // of the two records appended, "" for Null
    const QString plain = QStringLiteral("create table t (id integer primary key, name text, extra text)");
    QTest::newRow("no default") << QStringList{plain} << QStringList{"", ""};
    QTest::newRow("column default")
        << QStringList{"create table t (id integer primary key, name text, extra text default 'x')"}
        << QStringList{"x", "x"};
    // The value appears only after the insert, written by a second statement inside the trigger:
    // appending 甲 gives 甲!. Knowing the column's declaration is not enough to predict it, so the
    // row has to be read back.
    QTest::newRow("trigger") << QStringList{plain,
                                            "create trigger fill after insert on t begin "
                                            "update t set extra = new.name || '!' where id = new.id; end"}
                             << QStringList{"甲!", "乙!"};
    // SQLite lists a temporary trigger in the schema of the connection's temp database, not in
    // that of the main file. A search for triggers in the main schema alone would miss this one
    // and show Null instead of 甲!.
    QTest::newRow("temporary trigger") << QStringList{plain,
                                                      "create temp trigger fill after insert on main.t begin "
                                                      "update t set extra = new.name || '!' where id = new.id; end"}
                                       << QStringList{"甲!", "乙!"};
    // Without the word stored the column is virtual in SQLite: it is computed when read and no
    // insert may name it. The append must leave it out and still show 甲? afterwards.
    QTest::newRow("generated column") << QStringList{"create table t (id integer primary key, name text, extra text "
                                                     "generated always as (name || '?'))"}
                                      << QStringList{"甲?", "乙?"};
}

// Appends two records to a table of the given shape and compares the extra column twice, once as
// the dataset shows it and once as the library returns it. The second append checks that the
// record shows its own value, 乙! and not the 甲! of the record before.
void DataSetTest::appendShowsWhatTheLibraryFilledIn()
{
    QFETCH(QStringList, schema);
    QFETCH(QStringList, extras);
    ZEL_FILE_LIBRARY_ONLY("SQLite triggers and generated columns through the native handle");
    // Goes straight to SQLite, because the statements are SQLite's own dialect and must arrive
    // unchanged. The connection is that of fx_->db, which the temporary trigger needs: it exists
    // only for the connection that made it.
    for (const QString& sql : schema)
        QCOMPARE(sqlite3_exec(zel::db::nativeHandle(fx_->db), sql.toUtf8().constData(), nullptr, nullptr, nullptr),
                 SQLITE_OK);
    Table t(&fx_->db);
    t.setTableName(QStringLiteral("t"));
    t.open();
    const QStringList names = {QStringLiteral("甲"), QStringLiteral("乙")};
    for (int i = 0; i < names.size(); ++i) {
        t.append();
        t.fieldByName(QStringLiteral("name"))->setValue(names[i]);
        t.post();
        const QVariant shown = t.fieldByName(QStringLiteral("extra"))->value();
        // Null and an empty text both become an empty string here, matching the "" that the data
        // rows use for Null.
        QCOMPARE(shown.isNull() ? QString() : shown.toString(), extras[i]);
        // The row is found by the id the dataset shows, so the check also fails if the automatic
        // number was not read back at the post.
        const QVariant stored = fx_->db.scalar(QStringLiteral("select extra from t where id = :id"),
                                               {{QStringLiteral("id"), t.fieldByName(QStringLiteral("id"))->value()}});
        QCOMPARE(stored.isNull() ? QString() : stored.toString(), extras[i]);
    }
}

// insert() puts the new record before the current one, so from record 2 it becomes record 2 and 李四
// moves to 3. The place belongs to the dataset alone: in the file the row has id 6, behind all the
// others.
void DataSetTest::insertPlacesTheRecord()
{
    emp_->setRecNo(2);
    emp_->insert();
    f("name")->setValue(QStringLiteral("插入"));
    emp_->post();
    QCOMPARE(emp_->recNo(), 2);
    QCOMPARE(names(*emp_), QStringLiteral("张三,插入,李四,王五,赵六,Alice"));
    // The place holds when a filter comes and goes.
    emp_->setFilter(QStringLiteral("id > 0"));
    // Turning the filter on and off rebuilds the list of visible records. If that list were
    // rebuilt by id, the new record would jump to the end.
    emp_->setFiltered(true);
    emp_->setFiltered(false);
    QCOMPARE(names(*emp_), QStringLiteral("张三,插入,李四,王五,赵六,Alice"));
    QCOMPARE(fx_->read(QStringLiteral("select id from emp where name = '插入'")).toInt(), 6);
}

// A delete leaves the cursor on the record that moves up into the gap, or on the new last one if
// there is none. Removing 2 of 5 makes 王五 record 2 of 4; removing the last of those four leaves 赵六
// as 3 of 3.
void DataSetTest::removeDeletesFromTheFile()
{
    emp_->setRecNo(2);
    emp_->remove();
    QCOMPARE(emp_->recordCount(), 4);
    QCOMPARE(f("name")->asString(), QStringLiteral("王五")); // the next record is current
    QVERIFY(fileValue(QStringLiteral("name"), 2).isNull());
    emp_->last();
    emp_->remove(); // the last: the new last is current
    QCOMPARE(f("name")->asString(), QStringLiteral("赵六"));
    QCOMPARE(emp_->recNo(), 3);
    // Works without any move, because each remove leaves another record current until none is
    // left.
    while (!emp_->isEmpty())
        emp_->remove();
    QVERIFY(emp_->bof() && emp_->eof());
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp")).toInt(), 0);
    // Edit on an empty dataset appends.
    emp_->edit();
    QCOMPARE(emp_->state(), DataSet::State::Insert);
}

// Each row sets what the dataset shows and what must survive. Rows can be out of sight in two
// ways: hidden by the filter, in which case they are still in the dataset and come back when the
// filter goes, or never read by the query, in which case only the file has them.
void DataSetTest::removeAllDeletesTheVisibleRecords_data()
{
    QTest::addColumn<QString>("sql"); // empty: the whole table
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("left");   // names left in the file, by id
    QTest::addColumn<int>("shownAfter"); // records shown once the filter is off

    QTest::newRow("whole table") << QString() << QString() << QString() << QString() << 0;
    QTest::newRow("whole table, sorted") << QString() << QString() << QStringLiteral("name DESC") << QString() << 0;
    // The filter shows ids 1 and 3, which are not neighbours, so the delete has to work on two
    // separate runs. The row with a Null dept does not satisfy the comparison and stays, making
    // three left with 李四 and Alice.
    QTest::newRow("filtered, two runs of rows")
        << QString() << QStringLiteral("dept = '研发部'") << QString() << QStringLiteral("李四,赵六,Alice") << 3;
    // Ids 1, 2, 4 and 5 are visible. A delete by the range from the first to the last id would
    // take the hidden id 3 along.
    QTest::newRow("a filtered-out row between the visible ones stays")
        << QString() << QStringLiteral("name <> '王五'") << QString() << QStringLiteral("王五") << 1;
    // No filter is set here, yet this is not the whole table: ids 4 and 5 lie outside the query's
    // where clause. Emptying the table in one statement would be wrong, and since the dataset
    // never held those rows it shows 0 at the end.
    QTest::newRow("rows the query does not read stay") << QStringLiteral("select * from emp where id <= 3") << QString()
                                                       << QString() << QStringLiteral("赵六,Alice") << 0;
}

void DataSetTest::removeAllDeletesTheVisibleRecords()
{
    QFETCH(QString, sql);
    QFETCH(QString, filter);
    QFETCH(QString, sort);
    QFETCH(QString, left);
    QFETCH(int, shownAfter);

    std::unique_ptr<DataSet> ds;
    if (sql.isEmpty()) {
        // The table changes owner and emp_ is null from here on. The local pointer dies at the end
        // of this function, before cleanup() drops the database.
        ds = std::move(emp_);
    } else {
        auto q = std::make_unique<Query>(&fx_->db);
        q->setSql(sql);
        q->open();
        ds = std::move(q);
    }
    if (!filter.isEmpty()) {
        ds->setFilter(filter);
        ds->setFiltered(true);
    }
    if (!sort.isEmpty())
        ds->setSort(sort);
    int before = 0, after = 0;
    // The delete events and the reset signal must come once for the whole call and not once per
    // record, however many records or steps it takes.
    ds->beforeDelete = [&](DataSet&) { ++before; };
    ds->afterDelete = [&](DataSet&) { ++after; };
    QSignalSpy resets(ds.get(), &DataSet::rowsReset);
    QList<QPair<int, int>> progress;
    const int visible = ds->recordCount();

    // The return value is the number of records deleted, and 2 is the size of a step. However the
    // work is cut up, the last progress report has to be complete: (2, 2) for the two filtered
    // rows, (5, 5) for the whole table.
    QCOMPARE(ds->removeAll([&](int done, int total) { progress << qMakePair(done, total); }, 2), visible);
    QCOMPARE(before, 1);
    QCOMPARE(after, 1);
    QCOMPARE(resets.count(), 1);
    QVERIFY(ds->isEmpty() && ds->bof() && ds->eof());
    QCOMPARE(progress.last(), qMakePair(visible, visible));

    // A separate query reads the file afresh, ordered by id, because the dataset itself would show
    // an empty list even if rows had been left behind by mistake. The local list below hides the
    // helper names() for the rest of the function.
    Query rest(&fx_->db);
    rest.setSql(QStringLiteral("select name from emp order by id"));
    rest.open();
    QStringList names;
    for (; !rest.eof(); rest.next())
        names << rest.fieldByName(QStringLiteral("name"))->asString();
    QCOMPARE(names.join(u','), left);
    // Shows the records that the filter had hidden, which the delete must not have dropped from
    // the dataset: 3 in the case of the filter on 研发部.
    ds->setFiltered(false);
    QCOMPARE(ds->recordCount(), shownAfter);
}

// Covers the two ways in which a removeAll() fails. Abort from beforeDelete is silent and gives 0,
// while a refusal by the library throws DbError. In both cases the rows of the dataset and of the
// file must be complete afterwards.
void DataSetTest::removeAllIsAllOrNothing()
{
    Table& t = *emp_;
    t.beforeDelete = [](DataSet&) { throw Abort(); };
    QCOMPARE(t.removeAll(), 0);
    QCOMPARE(t.recordCount(), 5);
    t.beforeDelete = nullptr;

    // The library refuses to delete one of the rows: the rows deleted before it come back, for
    // the whole table (one statement) as for runs of rows cut into steps.
    ZEL_FILE_LIBRARY_ONLY("a SQLite trigger that refuses a delete, through the native handle");
    QCOMPARE(sqlite3_exec(zel::db::nativeHandle(fx_->db),
                          "create trigger keep4 before delete on emp when old.id = 4 "
                          "begin select raise(abort, 'kept'); end",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    QVERIFY_THROWS_EXCEPTION(DbError, t.removeAll());
    // The visible ids 1, 2, 4 and 5 form the runs 1 to 2 and 4 to 5, and the trigger refuses id 4.
    // Undoing the failed statement alone would not bring back a run deleted before it, so the
    // steps need one common undo. Four records stay visible and five stay in the file.
    t.setFilter(QStringLiteral("name <> '王五'"));
    t.setFiltered(true);
    QVERIFY_THROWS_EXCEPTION(DbError, t.removeAll({}, 4));
    QCOMPARE(t.recordCount(), 4);
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp")).toInt(), 5);
}

// A failed post falls into one of two kinds. If other values could still succeed, as with a code
// already taken, the state and the typed values stay so that the user can correct them. If the row
// itself has gone, nothing can be corrected, so the edit ends and the record leaves the dataset.
void DataSetTest::postErrorKeepsTheEdit()
{
    // The schema's codes are all different, so the index can be built. From then on the library
    // itself refuses a second E01 or E05.
    fx_->db.execute(QStringLiteral("create unique index ux_code on emp (code)"));
    emp_->setRecNo(2);
    emp_->edit();
    f("code")->setValue(QStringLiteral("E01")); // taken
    f("name")->setValue(QStringLiteral("重复"));
    QVERIFY_THROWS_EXCEPTION(DbError, emp_->post());
    QCOMPARE(emp_->state(), DataSet::State::Edit);
    QCOMPARE(f("code")->asString(), QStringLiteral("E01"));
    QCOMPARE(f("name")->asString(), QStringLiteral("重复"));
    QCOMPARE(fileValue(QStringLiteral("name"), 2), QVariant(QStringLiteral("李四")));
    f("code")->setValue(QStringLiteral("E22"));
    emp_->post();
    QCOMPARE(fileValue(QStringLiteral("name"), 2), QVariant(QStringLiteral("重复")));

    emp_->append();
    // The same conflict in Insert state: the new record stays pending and is not counted, so the
    // count is 5 both before and after the cancel.
    f("code")->setValue(QStringLiteral("E05"));
    QVERIFY_THROWS_EXCEPTION(DbError, emp_->post());
    QCOMPARE(emp_->state(), DataSet::State::Insert);
    QCOMPARE(emp_->recordCount(), 5);
    QCOMPARE(f("code")->asString(), QStringLiteral("E05"));
    // Moving away tries the post again and fails the same way, staying put.
    QVERIFY_THROWS_EXCEPTION(DbError, emp_->first());
    QCOMPARE(emp_->state(), DataSet::State::Insert);
    emp_->cancel();
    QCOMPARE(emp_->recordCount(), 5);

    // A record that another program deleted cannot be saved, says so and leaves the rows.
    emp_->first();
    emp_->edit();
    f("name")->setValue(QStringLiteral("幽灵"));
    fx_->db.execute(QStringLiteral("delete from emp where id = 1"));
    // The update finds no row with the record's key. That is reported by an error type of its own,
    // and the dataset returns to Browse with 4 records instead of keeping an edit that no retry
    // could save.
    QVERIFY_THROWS_EXCEPTION(RecordChangedError, emp_->post());
    QCOMPARE(emp_->state(), DataSet::State::Browse);
    QCOMPARE(emp_->recordCount(), 4);
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp where name = '幽灵'")).toInt(), 0);
}

// A move ends a pending edit on its own, and isModified() decides how: changed values are posted,
// an untouched record is cancelled without a beforePost.
void DataSetTest::movingPostsOrDiscards()
{
    emp_->edit();
    f("age")->setValue(31);
    emp_->next(); // a modified record is posted
    QCOMPARE(emp_->state(), DataSet::State::Browse);
    QCOMPARE(fileValue(QStringLiteral("age"), 1).toInt(), 31);

    int posts = 0;
    emp_->beforePost = [&](DataSet&) { ++posts; };
    emp_->edit();
    emp_->next(); // an unmodified one is cancelled
    QCOMPARE(posts, 0);
    // Both moves took place, from 1 to 2 with a post and from 2 to 3 with a cancel.
    QCOMPARE(emp_->recNo(), 3);

    // Values set by OnNewRecord alone do not make the record modified: moving discards it,
    // while an explicit Post writes it.
    emp_->onNewRecord = [](DataSet& ds) {
        ds.fieldByName(QStringLiteral("dept"))->setValue(QStringLiteral("默认部门"));
    };
    emp_->append();
    QVERIFY(!emp_->isModified());
    emp_->first();
    QCOMPARE(emp_->recordCount(), 5);
    emp_->append();
    emp_->post();
    QCOMPARE(posts, 1);
    QCOMPARE(emp_->recordCount(), 6);
    // The id is 6, so the append discarded before it never reached the library and used up no
    // number.
    QCOMPARE(fx_->read(QStringLiteral("select dept from emp where id = 6")), QVariant(QStringLiteral("默认部门")));
}

// Fixes the exact sequence of events, which handlers in an application build on. An append counts
// as a scroll, so the scroll events are nested in the insert events, with beforeScroll following
// beforeInsert. The post that ends it causes no scroll.
void DataSetTest::eventOrder()
{
    QStringList log;
    auto logger = [&log](const char* name) { return [&log, name](DataSet&) { log << QString::fromLatin1(name); }; };
    emp_->beforeInsert = logger("beforeInsert");
    emp_->onNewRecord = logger("onNewRecord");
    emp_->afterInsert = logger("afterInsert");
    emp_->beforeEdit = logger("beforeEdit");
    emp_->afterEdit = logger("afterEdit");
    emp_->beforePost = logger("beforePost");
    emp_->afterPost = logger("afterPost");
    emp_->beforeDelete = logger("beforeDelete");
    emp_->afterDelete = logger("afterDelete");
    emp_->beforeScroll = logger("beforeScroll");
    emp_->afterScroll = logger("afterScroll");
    // Logs the field's value from inside the handler: the new value is already in place when
    // onChange fires.
    f("name")->onChange = [&log](Field& fld) { log << QStringLiteral("onChange:") + fld.asString(); };

    emp_->append();
    f("name")->setValue(QStringLiteral("甲"));
    emp_->post();
    QCOMPARE(log.join(u' '),
             QStringLiteral("beforeInsert beforeScroll onNewRecord afterInsert afterScroll "
                            "onChange:甲 beforePost afterPost"));
    log.clear();
    emp_->edit();
    // Deletes while the record is in Edit state. The untouched edit is dropped without a post, as
    // no beforePost is logged, and the delete also scrolls, because another record becomes current
    // between beforeDelete and afterDelete.
    emp_->remove();
    emp_->next(); // at the end: no scroll
    emp_->first();
    QCOMPARE(log.join(u' '),
             QStringLiteral("beforeEdit afterEdit beforeDelete beforeScroll afterDelete afterScroll "
                            "beforeScroll afterScroll"));
}

void DataSetTest::abortChangesNothing_data()
{
    QTest::addColumn<QString>("event");
    for (const char* e : {"beforeInsert", "onNewRecord", "beforeEdit", "beforePost", "beforeDelete", "beforeScroll",
                          "beforeCancel", "onChange", "beforeClose"})
        QTest::newRow(e) << QString::fromLatin1(e);
}

// Lets one event at a time throw Abort and compares a snapshot from before with one from after.
// Abort must not reach the caller: the operations are called without any try, so an escaping
// exception would fail the test. Nor may a refused operation stop halfway.
void DataSetTest::abortChangesNothing()
{
    QFETCH(QString, event);
    Table& t = *emp_;
    t.setRecNo(2);
    auto refuse = [](DataSet&) { throw Abort(); };

    // Edits that must be pending for the refused operation.
    if (event == u"beforePost" || event == u"beforeCancel" || event == u"onChange") {
        t.edit();
        f("name")->setValue(QStringLiteral("待存"));
    }
    // Joins everything that a refused operation could have touched: state, position, count, the
    // name shown, whether the dataset is open, and for the file its row count and the name of id
    // 2. With a pending edit the name shown is 待存 while the file still has 李四, so an unwanted post
    // or cancel shows up too.
    auto snapshot = [&]() {
        return QStringList{QString::number(int(t.state())),
                           QString::number(t.recNo()),
                           QString::number(t.recordCount()),
                           f("name")->asString(),
                           QString::number(t.isActive()),
                           fx_->read(QStringLiteral("select count(*) from emp")).toString(),
                           fileValue(QStringLiteral("name"), 2).toString()}
            .join(u'|');
    };
    const QString before = snapshot();

    if (event == u"beforeInsert") {
        t.beforeInsert = refuse;
        t.append();
        t.insert();
    } else if (event == u"onNewRecord") {
        t.onNewRecord = refuse;
        t.append();
    } else if (event == u"beforeEdit") {
        t.beforeEdit = refuse;
        t.edit();
    } else if (event == u"beforePost") {
        t.beforePost = refuse;
        t.post();
        t.next(); // moving needs the post, which is refused: no move
    } else if (event == u"beforeDelete") {
        t.beforeDelete = refuse;
        t.remove();
    } else if (event == u"beforeScroll") {
        t.beforeScroll = refuse;
        t.next();
        t.last();
        t.first();
        // The record exists, but the cursor could not go there, so locate reports false. setRecNo
        // below is refused without an exception, unlike a number out of range, and append is
        // refused as well because it scrolls.
        QVERIFY(!t.locate(QStringLiteral("name"), {QStringLiteral("王五")}));
        t.setRecNo(5);
        t.append();
    } else if (event == u"beforeCancel") {
        t.beforeCancel = refuse;
        t.cancel();
    } else if (event == u"onChange") {
        f("name")->onChange = [](Field&) { throw Abort(); };
        // The new value must be taken back after the handler refuses it: the snapshot expects 待存
        // again, not 被拒.
        f("name")->setValue(QStringLiteral("被拒"));
    } else if (event == u"beforeClose") {
        t.beforeClose = refuse;
        t.close();
    }
    QCOMPARE(snapshot(), before);
}

void DataSetTest::readOnlyAndRequired()
{
    emp_->edit();
    QVERIFY(f("id")->isReadOnly()); // the auto-number
    QVERIFY_THROWS_EXCEPTION(DbError, f("id")->setValue(99));
    f("name")->setReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(DbError, f("name")->setValue(QStringLiteral("x")));
    f("name")->setReadOnly(false);
    // The column itself allows Null, so the refusal comes from the dataset's own check at the post
    // and not from the library. The message names the field, the edit stays open, and the file
    // keeps 研发部.
    f("dept")->setRequired(true);
    f("dept")->clear();
    try {
        emp_->post();
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("dept")), qPrintable(e.message()));
    }
    QCOMPARE(emp_->state(), DataSet::State::Edit);
    QCOMPARE(fileValue(QStringLiteral("dept"), 1), QVariant(QStringLiteral("研发部")));
}

// Lists statements by whether a row they show stands for exactly one row of one table. Where it
// does, edits can be written back; where rows are merged, joined, computed as a group or taken
// from a view or a subquery, the dataset is read-only. The decision follows the shape of the
// statement, so a join counts as read-only even when both sides are emp.
void DataSetTest::queryShapes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("editable");
    QTest::newRow("star") << "select * from emp" << true;
    // The id is not among the columns, so posting to the right row depends on a key that the
    // dataset fetches for itself. The first row is 李四 with 25, not id 1, so an update of the wrong
    // row would be noticed.
    QTest::newRow("list, where, order") << "select name, age from emp where age > 20 order by age" << true;
    QTest::newRow("top") << "SELECT TOP 3 * FROM [emp] ORDER BY id" << true;
    QTest::newRow("alias") << "select e.name, e.age from emp e where e.age > 1" << true;
    QTest::newRow("alias with as") << "select x.* from emp as x" << true;
    QTest::newRow("expression beside columns") << "select name, age * 2 as twice from emp" << true;
    // The keyword from appears twice, but the inner select sits in the condition and does not
    // change which table the rows come from.
    QTest::newRow("subquery in where") << "select * from emp where dept in (select dept from emp where age > 30)"
                                       << true;
    QTest::newRow("distinct") << "select distinct dept from emp" << false;
    QTest::newRow("group by") << "select dept, count(*) as n from emp group by dept" << false;
    QTest::newRow("aggregate") << "select max(age) from emp" << false;
    QTest::newRow("comma join") << "select a.name from emp a, emp b where a.id = b.id" << false;
    QTest::newRow("inner join") << "select a.name from emp a inner join emp b on a.id = b.id" << false;
    QTest::newRow("union") << "select name from emp union select dept from emp" << false;
    QTest::newRow("subquery in from") << "select * from (select * from emp) t" << false;
    QTest::newRow("view") << "select * from v_emp" << false;
}

void DataSetTest::queryShapes()
{
    QFETCH(QString, sql);
    QFETCH(bool, editable);
    fx_->db.execute(QStringLiteral("create view v_emp as select * from emp"));
    Query q(&fx_->db);
    q.setSql(sql);
    q.open();
    QVERIFY(q.recordCount() > 0);
    // The verdict is available without trying an edit. For a read-only query edit, append and
    // remove must all throw, and the state must stay Browse.
    QCOMPARE(q.canModify(), editable);
    if (!editable) {
        try {
            q.edit();
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("该数据集不能修改")), qPrintable(e.message()));
        }
        QVERIFY_THROWS_EXCEPTION(DbError, q.append());
        QVERIFY_THROWS_EXCEPTION(DbError, q.remove());
        QCOMPARE(q.state(), DataSet::State::Browse);
        return;
    }
    // An editable query posts the row it shows, and only its own columns.
    const qint64 id = fx_->read(QStringLiteral("select id from emp where name = :n"),
                                {{QStringLiteral("n"), q.fieldByName(QStringLiteral("name"))->asString()}})
                          .toLongLong();
    q.edit();
    q.fieldByName(QStringLiteral("name"))->setValue(QStringLiteral("查询改的"));
    // Only the query with the computed column has this field. It has no column in the table to be
    // written to, so it must be read-only while its neighbours can be edited.
    if (Field* twice = q.findField(QStringLiteral("twice")))
        QVERIFY(twice->isReadOnly());
    q.post();
    QCOMPARE(fileValue(QStringLiteral("name"), int(id)), QVariant(QStringLiteral("查询改的")));
}

// Parameters may be set with or without the leading colon: :since and since are the same one. From
// 2018-01-01 only 张三 of the department qualifies; moving the date to 2017-01-01 adds 王五, hired on
// 2017-12-25, but not until requery() runs the statement again.
void DataSetTest::queryWithAliasAndParams()
{
    Query q(&fx_->db);
    q.setSql(QStringLiteral("select t.* from emp t where t.hired >= :since and dept = :dept"));
    q.setParam(QStringLiteral(":since"), QDate(2018, 1, 1));
    q.setParam(QStringLiteral("dept"), QStringLiteral("研发部"));
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName(QStringLiteral("name"))->asString(), QStringLiteral("张三"));
    q.setParam(QStringLiteral("since"), QDate(2017, 1, 1));
    q.requery();
    QCOMPARE(q.recordCount(), 2);
    // The new record has no dept and no hire date, so it does not match the where clause, yet it
    // stays in the rows after the post. That makes the 3 records counted at the end of the test.
    q.append();
    q.fieldByName(QStringLiteral("name"))->setValue(QStringLiteral("参数"));
    q.post();
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp")).toInt(), 6);

    // A parameter the statement does not have is an error.
    q.setParam(QStringLiteral("nosuch"), 1);
    // The failure must come before the old rows are given up, so that the query stays open with
    // what it had.
    QVERIFY_THROWS_EXCEPTION(DbError, q.requery());
    QVERIFY(q.isActive());
    QCOMPARE(q.recordCount(), 3); // the rows read before stay
}

// A bookmark names a record, not a position. It survives sorting, becomes invalid while a filter
// hides its record and valid again when the filter lets the record through, and ends for good when
// the record is deleted. Going to an invalid one throws and does not move to some neighbour.
void DataSetTest::bookmarksAcrossFilterAndSort()
{
    emp_->setRecNo(3); // 王五
    const Bookmark b = emp_->bookmark();
    QVERIFY(emp_->bookmarkValid(b));
    emp_->setSort(QStringLiteral("name desc"));
    QCOMPARE(f("name")->asString(), QStringLiteral("王五")); // sorting keeps the record
    emp_->first();
    QVERIFY(emp_->bookmarkValid(b));
    emp_->gotoBookmark(b);
    QCOMPARE(f("name")->asString(), QStringLiteral("王五"));

    emp_->setFilter(QStringLiteral("dept = '销售部'"));
    emp_->setFiltered(true);
    QVERIFY(!emp_->bookmarkValid(b)); // filtered out
    QVERIFY_THROWS_EXCEPTION(DbError, emp_->gotoBookmark(b));
    // The filter is already on, so the new text takes effect at once and brings 王五 back, while the
    // bookmark was not taken again.
    emp_->setFilter(QStringLiteral("dept = '研发部'"));
    QVERIFY(emp_->bookmarkValid(b));
    emp_->gotoBookmark(b);
    QCOMPARE(f("name")->asString(), QStringLiteral("王五"));

    emp_->remove();
    QVERIFY(!emp_->bookmarkValid(b));
    emp_->setFiltered(false);
    QVERIFY(!emp_->bookmarkValid(b));                               // deleted rows stay invalid
    QCOMPARE(names(*emp_), QStringLiteral("赵六,张三,李四,Alice")); // and out of the order
    QVERIFY(!emp_->bookmarkValid(12345));
    QVERIFY(!emp_->bookmarkValid(NoBookmark));
}

// Each row gives field names, key values, options and the name expected. Text is compared as a
// whole and with regard to case unless an option says otherwise, other types by value, so the text
// 41 finds the number 41.
void DataSetTest::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("found"); // name of the record found, empty for none

    const int ci = DataSet::CaseInsensitive;
    const int pk = DataSet::PartialKey;
    QTest::newRow("text") << "name" << QVariantList{QStringLiteral("王五")} << 0 << "王五";
    QTest::newRow("case matters by default") << "code" << QVariantList{QStringLiteral("E03")} << 0 << "";
    QTest::newRow("case insensitive") << "code" << QVariantList{QStringLiteral("E03")} << ci << "王五";
    // Three codes besides 张三's begin with E0, and the test starts on record 2. Finding 张三 shows
    // that the search begins at the first record, not at the current one.
    QTest::newRow("partial key") << "code" << QVariantList{QStringLiteral("E0")} << pk << "张三";
    QTest::newRow("partial key needs the start") << "name" << QVariantList{QStringLiteral("lic")} << pk << "";
    QTest::newRow("partial and case") << "name" << QVariantList{QStringLiteral("al")} << (ci | pk) << "Alice";
    QTest::newRow("without partial key whole text") << "code" << QVariantList{QStringLiteral("E0")} << 0 << "";
    QTest::newRow("two fields") << "dept;age" << QVariantList{QStringLiteral("销售部"), 35} << 0 << "Alice";
    // Each value occurs, but in different records: 41 belongs to 王五 of the other department. The
    // blank after the semicolon is allowed.
    QTest::newRow("two fields, one differs") << "dept; age" << QVariantList{QStringLiteral("销售部"), 41} << 0 << "";
    QTest::newRow("number from text") << "age" << QVariantList{QStringLiteral("41")} << 0 << "王五";
    QTest::newRow("float") << "salary" << QVariantList{5000.5} << 0 << "张三";
    QTest::newRow("null finds null") << "dept" << QVariantList{QVariant()} << 0 << "赵六";
    QTest::newRow("date") << "hired" << QVariantList{QDate(2017, 12, 25)} << 0 << "王五";
    QTest::newRow("date time") << "hired" << QVariantList{QDateTime(QDate(2019, 6, 1), QTime(8, 30))} << 0 << "李四";
    QTest::newRow("boolean") << "active;dept" << QVariantList{true, QStringLiteral("销售部")} << 0 << "Alice";
    QTest::newRow("trailing blanks ignored") << "name" << QVariantList{QStringLiteral("李四  ")} << 0 << "李四";
}

void DataSetTest::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariantList, values);
    QFETCH(int, options);
    QFETCH(QString, found);
    // Starting on 李四 makes a failed search visible: the cursor must still be there. For the rows
    // that expect 李四 the result of locate is what counts, as the cursor does not change.
    emp_->setRecNo(2);
    const bool ok = emp_->locate(fields, values, DataSet::LocateOptions(options));
    QCOMPARE(ok, !found.isEmpty());
    QCOMPARE(f("name")->asString(), found.isEmpty() ? QStringLiteral("李四") : found);
}

// Finds a record as locate does but returns values and leaves the cursor alone. One result field
// gives the plain value, several give a list in the order they were named. No match gives Null,
// whereas a wrong number of key values or an unknown field is an error.
void DataSetTest::lookup()
{
    QCOMPARE(emp_->lookup(QStringLiteral("code"), {QStringLiteral("E02")}, QStringLiteral("name")),
             QVariant(QStringLiteral("李四")));
    QCOMPARE(emp_->recNo(), 1); // no move
    const QVariant both = emp_->lookup(QStringLiteral("dept;age"), {QStringLiteral("研发部"), 41},
                                       QStringLiteral("name;hired"));
    QCOMPARE(both.toList(), (QVariantList{QStringLiteral("王五"), QDate(2017, 12, 25).startOfDay()}));
    QVERIFY(emp_->lookup(QStringLiteral("code"), {QStringLiteral("E99")}, QStringLiteral("name")).isNull());
    QVERIFY_THROWS_EXCEPTION(DbError, emp_->lookup(QStringLiteral("code"), {1, 2}, QStringLiteral("name")));
    QVERIFY_THROWS_EXCEPTION(DbError, emp_->lookup(QStringLiteral("nosuch"), {1}, QStringLiteral("name")));
}

// Holds the full order of names for each sort text, so ties and Nulls are checked too. Nulls count
// as smallest: 赵六 comes first by age and last by hired desc.
void DataSetTest::sortOrder_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("order");
    QTest::newRow("none") << ""
                          << "张三,李四,王五,赵六,Alice";
    // GBK arranges its common characters by pronunciation, so 李, 王, 张, 赵 follow as Li, Wang,
    // Zhang, Zhao, and Latin letters come before them. Sorting by Unicode code points would give
    // another order.
    QTest::newRow("chinese in gbk order") << "name"
                                          << "Alice,李四,王五,张三,赵六";
    QTest::newRow("descending") << "[name] DESC"
                                << "赵六,张三,王五,李四,Alice";
    QTest::newRow("null first, numbers as numbers") << "age"
                                                    << "赵六,李四,张三,Alice,王五";
    QTest::newRow("dates") << "hired desc"
                           << "Alice,李四,张三,王五,赵六";
    // The direction applies to its own key only: departments ascend, with Null first and 销售部
    // before 研发部, while ages descend inside each, 35 before 25 and 41 before 30.
    QTest::newRow("two keys") << "dept, age desc"
                              << "赵六,Alice,李四,王五,张三";
    // With case ignored e03 falls between E02 and E04. A comparison by character code would put it
    // last, behind E05.
    QTest::newRow("case ignored, ties keep order") << "code"
                                                   << "张三,李四,王五,赵六,Alice";
}

void DataSetTest::sortOrder()
{
    QFETCH(QString, sort);
    QFETCH(QString, order);
    emp_->setSort(sort);
    QCOMPARE(emp_->sort(), sort);
    QCOMPARE(names(*emp_), order);

    // The client order agrees with the library's ORDER BY for the text column.
    if (sort == u"name") {
        Query q(&fx_->db);
        q.setSql(QStringLiteral("select name from emp order by name"));
        q.open();
        QCOMPARE(names(q), order);
    }
}

// The texts fail for different reasons: an unknown field, an unknown direction, a missing key
// after the comma, an unclosed bracket and a blob field, which cannot be ordered. The text must be
// checked in full before anything changes, since both sort() and the order of the rows stay as
// they were.
void DataSetTest::invalidSortKeepsOrder()
{
    emp_->setSort(QStringLiteral("name"));
    for (const char* bad : {"nosuch", "name sideways", "name,", "[name", "photo"})
        QVERIFY_THROWS_EXCEPTION(DbError, emp_->setSort(QString::fromLatin1(bad)));
    QCOMPARE(emp_->sort(), QStringLiteral("name"));
    QCOMPARE(names(*emp_), QStringLiteral("Alice,李四,王五,张三,赵六"));
}

void DataSetTest::blobRoundTrip()
{
    // As 7 is odd, the products run through all 256 byte values before they repeat: 0, 7, 14 and
    // so on, with 37 * 7 = 259 giving 3. The length of 70000 also goes beyond 65535, where a
    // 16-bit length would overflow.
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(char((i * 7) & 0xFF)); // zero bytes and high bytes included
    const QString in = fx_->dir.filePath(QStringLiteral("in.bin"));
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    emp_->edit();
    f("photo")->loadFromFile(in);
    emp_->post();
    // For a blob SQLite's length counts bytes, so a value cut off at its first zero byte would
    // give 0 here.
    QCOMPARE(fx_->read(QStringLiteral("select length(photo) from emp where id = 1")).toInt(), bytes.size());

    // A second table reads the picture from the library; emp_ could still answer from the bytes it
    // was given.
    Table again(&fx_->db);
    again.setTableName(QStringLiteral("emp"));
    again.open();
    QCOMPARE(again.fieldByName(QStringLiteral("photo"))->asBytes(), bytes);
    const QString out = fx_->dir.filePath(QStringLiteral("out.bin"));
    again.fieldByName(QStringLiteral("photo"))->saveToFile(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), qint64(bytes.size()));
    QFile back(out);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), bytes);

    emp_->edit();
    // The file is read when it is loaded, so a missing one fails here and not at the post. The
    // edit is still open and has to be cancelled.
    QVERIFY_THROWS_EXCEPTION(DbError, f("photo")->loadFromFile(fx_->dir.filePath(QStringLiteral("missing.bin"))));
    emp_->cancel();
    // Saving creates the file but not the directories above it.
    QVERIFY_THROWS_EXCEPTION(
        DbError,
        again.fieldByName(QStringLiteral("photo"))->saveToFile(fx_->dir.filePath(QStringLiteral("no/such/dir/x.bin"))));
}

void DataSetTest::displayFormats_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::newRow("thousands") << "salary"
                               << "###,###,###.00"
                               << "5,000.50";
    // Without decimals in the mask the value is rounded: 5000.5 becomes 5,001, where rounding half
    // to even would give 5,000.
    QTest::newRow("currency sign") << "salary"
                                   << "￥###,###,###"
                                   << "￥5,001";
    QTest::newRow("integer") << "age"
                             << "000"
                             << "030";
    QTest::newRow("no mask") << "salary"
                             << ""
                             << "5000.5";
    // A single m or d prints without a leading zero, so January is 1. With mm in the next case it
    // is 01.
    QTest::newRow("date") << "hired"
                          << "yyyy年m月d日"
                          << "2018年1月31日";
    // The slash in a mask stands for the date separator and is not copied as it is, so the result
    // has hyphens.
    QTest::newRow("date slashes") << "hired"
                                  << "yyyy/mm/dd"
                                  << "2018-01-31";
    QTest::newRow("text ignores mask") << "name"
                                       << "0.00"
                                       << "张三";
}

void DataSetTest::displayFormats()
{
    QFETCH(QString, field);
    QFETCH(QString, mask);
    QFETCH(QString, text);
    Field* fld = emp_->fieldByName(field);
    fld->setDisplayFormat(mask);
    QCOMPARE(fld->displayText(), text);
    // displayTextAt counts from 0 while recNo counts from 1, so index 0 is record 1, the current
    // one.
    QCOMPARE(fld->displayTextAt(0), text);
    emp_->setRecNo(4); // Null shows empty whatever the mask
    QCOMPARE(fld->displayText(), field == u"name" ? QStringLiteral("赵六") : QString());
}

// A calculated field has no column: its function runs on reading and takes the other fields from
// the dataset. It can be shown, located and peeked at like others, but not written or used in a
// filter.
void DataSetTest::calculatedField()
{
    Table t(&fx_->db);
    t.setTableName(QStringLiteral("emp"));
    // The function asks the dataset for its fields without naming a record, so the dataset has to
    // present the record being computed: record 3 for displayTextAt(2), although record 1 is
    // current, and the unsaved values during an edit.
    Field* label = t.addCalculatedField(QStringLiteral("label"), [](Field& fld) {
        DataSet* ds = fld.dataSet();
        return ds->fieldByName(QStringLiteral("code"))->asString() + u'-'
            + ds->fieldByName(QStringLiteral("name"))->asString();
    });
    t.open();
    // The 11 columns of emp and the calculated one. The calculated field is found by name without
    // regard to case, as the others are.
    QCOMPARE(t.fieldCount(), 12);
    QCOMPARE(t.fieldByName(QStringLiteral("LABEL")), label);
    QVERIFY(label->isCalculated());
    QCOMPARE(label->displayText(), QStringLiteral("E01-张三"));
    QCOMPARE(label->displayTextAt(2), QStringLiteral("e03-王五"));
    QCOMPARE(label->displayText(), QStringLiteral("E01-张三")); // the peek did not move
    QVERIFY(t.locate(QStringLiteral("label"), {QStringLiteral("E02-李四")}));
    QCOMPARE(t.recNo(), 2);
    t.edit();
    t.fieldByName(QStringLiteral("name"))->setValue(QStringLiteral("李斯"));
    QCOMPARE(label->asString(), QStringLiteral("E02-李斯")); // follows the edit
    QVERIFY_THROWS_EXCEPTION(DbError, label->setValue(QStringLiteral("x")));
    t.cancel();
    // Both calls stand in one expression, so the error may come from setting the text or from
    // switching the filter on.
    QVERIFY_THROWS_EXCEPTION(DbError, t.setFilter(QStringLiteral("label = 'x'")), t.setFiltered(true));
    // The field outlives a close; adding one needs the dataset closed.
    t.close();
    // The fields made from the table's columns go with the close, and only the calculated one
    // stays. The pointer held in label is therefore still good after the dataset is opened again.
    QCOMPARE(t.fieldCount(), 1);
    QVERIFY_THROWS_EXCEPTION(DbError, emp_->addCalculatedField(QStringLiteral("x"), {}));
    t.open();
    QCOMPARE(label->displayText(), QStringLiteral("E01-张三"));
}

// First counts the signals of single operations, then shows that between disableControls() and
// enableControls() they are held back and replaced by one signal that covers what happened.
void DataSetTest::disableControlsSendsOneSignal()
{
    QSignalSpy data(emp_.get(), &DataSet::dataChanged);
    QSignalSpy layout(emp_.get(), &DataSet::layoutChanged);
    QSignalSpy scroll(emp_.get(), &DataSet::scrolled);
    QSignalSpy record(emp_.get(), &DataSet::recordChanged);
    QSignalSpy state(emp_.get(), &DataSet::stateChanged);

    emp_->next();
    QCOMPARE(scroll.count(), 1);
    emp_->edit();
    f("name")->setValue(QStringLiteral("信号"));
    QCOMPARE(record.count(), 1);
    QCOMPARE(record.first().first().value<Field*>(), f("name"));
    emp_->post();
    QCOMPARE(data.count(), 1);
    QCOMPARE(layout.count(), 0);
    // One change into Edit and one back to Browse.
    QCOMPARE(state.count(), 2);

    data.clear();
    layout.clear();
    scroll.clear();
    record.clear();
    state.clear();
    emp_->disableControls();
    // The calls are counted, so two of them need two enableControls(). After the first of those
    // nothing has been sent yet, which lets a function use the pair inside a caller that does the
    // same.
    emp_->disableControls();
    for (emp_->first(); !emp_->eof(); emp_->next()) {
        emp_->edit();
        f("age")->setValue(50);
        emp_->post();
    }
    emp_->enableControls();
    QCOMPARE(data.count() + layout.count() + scroll.count() + record.count() + state.count(), 0);
    emp_->enableControls();
    // Five edits with their moves, posts and state changes come down to a single dataChanged, and
    // the held signals are not sent later one by one.
    QCOMPARE(data.count(), 1);
    QCOMPARE(layout.count(), 0);
    QCOMPARE(scroll.count() + record.count() + state.count(), 0);
    emp_->enableControls(); // unbalanced: nothing happens
    QCOMPARE(data.count(), 1);

    emp_->disableControls();
    emp_->setSort(QStringLiteral("age"));
    emp_->next();
    emp_->enableControls();
    // A new sort changes the order of the rows, so layoutChanged is sent in place of dataChanged,
    // whose count is still the 1 from before.
    QCOMPARE(layout.count(), 1);
    QCOMPARE(data.count(), 1);
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp where age = 50")).toInt(), 5);
}

// Compares the two ways of reading anew. refresh() keeps the current record, the filter and the
// bookmarks by finding the same rows again; requery() starts over on the first record.
void DataSetTest::refreshAndRequery()
{
    Field* name = f("name");
    emp_->setRecNo(4);
    const Bookmark gone = emp_->bookmark(); // 赵六, deleted by another program below
    emp_->setRecNo(5);
    const Bookmark alice = emp_->bookmark();
    emp_->setFilter(QStringLiteral("id <> 2"));
    emp_->setFiltered(true);
    // With id 2 filtered out the visible ids are 1, 3, 4 and 5, so record 2 is id 3.
    emp_->setRecNo(2); // 王五
    fx_->db.execute(QStringLiteral("update emp set name = '王五五' where id = 3"));
    fx_->db.execute(QStringLiteral("delete from emp where id = 4"));
    fx_->db.execute(QStringLiteral("insert into emp (code, name) values ('E06', '孙八')"));
    emp_->refresh();
    QCOMPARE(f("name"), name);                            // same columns: the same field objects
    QCOMPARE(name->asString(), QStringLiteral("王五五")); // the current record stays current
    // Of the ids 1, 3, 4 and 5, number 4 is gone and the new row has joined, which again makes
    // four.
    QCOMPARE(emp_->recordCount(), 4);                     // the filter still holds
    // Bookmarks taken before the refresh find their records, and only those that still exist.
    QVERIFY(!emp_->bookmarkValid(gone));
    QVERIFY(emp_->bookmarkValid(alice));
    emp_->gotoBookmark(alice);
    QCOMPARE(name->asString(), QStringLiteral("Alice"));

    emp_->requery();
    QCOMPARE(emp_->recNo(), 1);
    QCOMPARE(name->asString(), QStringLiteral("张三"));
    const Bookmark first = emp_->bookmark();
    emp_->close();
    QVERIFY(!emp_->isActive());
    QCOMPARE(emp_->fieldCount(), 0);
    emp_->open();
    QVERIFY(!emp_->bookmarkValid(first)); // a bookmark never outlives a close
}

// Appends in batches: the rows wait in the dataset and are written a batch at a time by one
// statement; each gets its own automatic number, in the order of the posts, whatever comes
// between (a record written at once, an edit, a reading anew).
void DataSetTest::appendsInBatches()
{
    Table& t = *emp_;
    // A record can wait only if the dataset knows all its values beforehand. Since status has a
    // default in the library, leaving it out forces an insert at once, so withStatus decides which
    // of the two ways the record takes.
    const auto add = [&](const QString& code, bool withStatus = true) {
        t.append();
        f("code")->setValue(code);
        f("name")->setValue(QStringLiteral("员工") + code);
        if (withStatus)
            f("status")->setValue(QStringLiteral("在职"));
        t.post();
    };
    const auto fileCount = [&] { return fx_->read(QStringLiteral("select count(*) from emp")).toInt(); };
    const auto idOf = [&](const QString& code) {
        return fx_->read(QStringLiteral("select id from emp where code = :c"), {{QStringLiteral("c"), code}}).toInt();
    };
    t.setAppendBatch(3);
    for (int i = 1; i <= 7; ++i)
        add(QStringLiteral("B%1").arg(i));
    // The post that finds three records waiting writes those three first, so B4 sends off B1 to B3
    // and then waits itself. The file has 5 + 6 = 11 rows, and B7, still waiting, has no id.
    QCOMPARE(t.appendsPending(), 1); // written at the posts of B4 and B7: three and three
    QCOMPARE(fileCount(), 11);
    QVERIFY(f("id")->isNull());
    // Record 8 is B3, the last of the first batch. Its id was brought back although one statement
    // inserted three rows.
    t.setRecNo(8);
    QCOMPARE(f("id")->asInteger(), 8);
    t.flushAppends();
    t.last();
    QCOMPARE(f("id")->asInteger(), 12);
    QCOMPARE(idOf(QStringLiteral("B7")), 12);

    // A record whose row the library fills in (a default) is written at once, after those waiting.
    add(QStringLiteral("C1"));
    add(QStringLiteral("C2"), false);
    QCOMPARE(t.appendsPending(), 0);
    QCOMPARE(idOf(QStringLiteral("C1")), 13);
    QCOMPARE(idOf(QStringLiteral("C2")), 14);
    QCOMPARE(f("status")->asString(), QStringLiteral("在职"));

    // Editing a record that waits writes it first.
    add(QStringLiteral("D1"));
    add(QStringLiteral("D2"));
    QCOMPARE(t.appendsPending(), 2);
    // An update needs a row in the file, so edit() first writes D1 and D2, which take 15 and 16.
    // D2 is current and shows its new id.
    t.edit();
    f("age")->setValue(50);
    t.post();
    QCOMPARE(fx_->read(QStringLiteral("select age from emp where code = 'D2'")).toInt(), 50);
    QCOMPARE(f("id")->asInteger(), 16);

    // Reading anew writes what waits; what is discarded is not written.
    add(QStringLiteral("E1"));
    t.refresh();
    QCOMPARE(idOf(QStringLiteral("E1")), 17);
    add(QStringLiteral("F1"));
    t.discardAppends();
    t.setAppendBatch(0);
    t.refresh();
    // The schema's 5 rows, 7 of B, 2 each of C and D, and E1 make 17. F1 was discarded before the
    // refresh, so it is neither in the file nor in the rows.
    QCOMPARE(fileCount(), 17);
    QCOMPARE(t.recordCount(), 17);
}

// A batch the library refuses fails the call that writes it, with the library's message.
void DataSetTest::failedBatchIsReported()
{
    fx_->db.execute(QStringLiteral("create unique index emp_code on emp (code)"));
    Table& t = *emp_;
    t.setAppendBatch(2);
    // With a batch of 2 both records are still waiting after the loop, so neither post fails. E01
    // is taken by the schema's first row, and flushAppends() is the call that meets the refusal.
    for (const char* code : {"G1", "E01"}) {
        t.append();
        f("code")->setValue(QString::fromUtf8(code));
        f("status")->setValue(QStringLiteral("在职"));
        t.post();
    }
    QVERIFY_THROWS_EXCEPTION(DbError, t.flushAppends());
    // A refused batch is given up and not tried again, and it goes as a whole: G1 was valid but is
    // not in the file either.
    QCOMPARE(t.appendsPending(), 0);
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp")).toInt(), 5);
}

// Appends in batches that keep no rows (an import): each record leaves the rows at its post, its
// values are written as posted, a record written at once stays, and the table read anew shows
// them all in the order of their posts.
void DataSetTest::appendsWithoutRowsAreWrittenAsPosted()
{
    Table& t = *emp_;
    const int before = t.recordCount();
    // The length must be given: without it the text would end at its zero byte after 4 of the 7
    // bytes.
    const QByteArray photo("\x89PNG\0\x01\x02", 7);
    t.setRecNo(2);
    // With false the posted records are not kept in the dataset, so a long import does not fill
    // the memory with rows. The price is that the dataset no longer matches the file, which
    // appendsLeftRows() reports until the next reading.
    t.setAppendBatch(3, false);
    // An invalid variant, a null byte array or a null string leaves its field unset, so the column
    // becomes Null. That is why N4 can pass a real 0 for the age and N2 none at all, and the two
    // must differ in the file.
    const auto add = [&](const QString& code, const QVariant& age, const QVariant& salary, const QVariant& hired,
                         const QVariant& active, const QByteArray& picture, const QString& note) {
        t.append();
        f("code")->setValue(code);
        f("name")->setValue(QStringLiteral("员工") + code);
        f("status")->setValue(QStringLiteral("在职"));
        if (age.isValid())
            f("age")->setValue(age);
        if (salary.isValid())
            f("salary")->setValue(salary);
        if (hired.isValid())
            f("hired")->setValue(hired);
        if (active.isValid())
            f("active")->setValue(active);
        if (!picture.isNull())
            f("photo")->setAsBytes(picture);
        if (!note.isNull())
            f("note")->setValue(note);
        t.post();
    };
    add(QStringLiteral("N1"), 41, 1234.5, QDateTime(QDate(2020, 2, 29), QTime(8, 30)), true, photo,
        QStringLiteral("第一行\r\n第二行"));
    add(QStringLiteral("N2"), {}, {}, {}, {}, {}, {});
    add(QStringLiteral("N3"), -7, 0.25, QDate(1999, 12, 31), false, {}, QStringLiteral("“引号”,逗号"));
    add(QStringLiteral("N4"), 0, {}, {}, {}, {}, QString());
    // The rows shown stay those before, the current record with them; one record still waits.
    QCOMPARE(t.state(), DataSet::State::Browse);
    QCOMPARE(t.recordCount(), before);
    QCOMPARE(t.recNo(), 2);
    QVERIFY(t.appendsLeftRows());
    // The post of N4 found three records waiting and wrote N1 to N3, so N4 is the one left.
    QCOMPARE(t.appendsPending(), 1);
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp")).toInt(), before + 3);

    // A record whose row the library fills in (a default) is written at once after those
    // waiting, and kept in the rows.
    t.append();
    f("code")->setValue(QStringLiteral("N5"));
    t.post();
    // N4 goes first and N5 after it, which keeps the order of the posts. Only N5 joins the rows,
    // as its values had to be read back, so the count grows by one and not by five.
    QCOMPARE(t.appendsPending(), 0);
    QCOMPARE(t.recordCount(), before + 1);
    QCOMPARE(f("code")->asString(), QStringLiteral("N5"));
    QCOMPARE(f("status")->asString(), QStringLiteral("在职"));

    // One more that waits goes with discardAppends, as when the caller undoes its transaction.
    add(QStringLiteral("N6"), 1, {}, {}, {}, {}, {});
    QCOMPARE(t.appendsPending(), 1);
    t.discardAppends();
    t.setAppendBatch(0);
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from emp")).toInt(), before + 5);

    t.refreshAsync();
    // The reading runs in the background, so counts and positions mean something only after this
    // wait. It starts on the first record and does not return to N5.
    t.waitForLoaded();
    QVERIFY(!t.appendsLeftRows());
    QCOMPARE(t.recordCount(), before + 5);
    QCOMPARE(t.recNo(), 1);
    QStringList codes;
    // The schema's rows fill the records up to before, so the first imported one is at before + 1.
    // The list proves that the mixture of batches and single inserts did not disturb the order.
    for (t.setRecNo(before + 1); !t.eof(); t.next())
        codes << f("code")->asString();
    QCOMPARE(codes, (QStringList{"N1", "N2", "N3", "N4", "N5"}));
    // The values as the library holds them, the same as a record posted one at a time.
    const auto read = [&](const char* column, const char* code) {
        return fx_->read(QStringLiteral("select %1 from emp where code = '%2'")
                             .arg(QString::fromUtf8(column), QString::fromUtf8(code)));
    };
    QCOMPARE(read("age", "N1").toInt(), 41);
    QCOMPARE(read("salary", "N1").toDouble(), 1234.5);
    QVERIFY(read("active", "N1").toBool());
    QVERIFY(!read("active", "N3").toBool());
    QCOMPARE(read("age", "N3").toInt(), -7);
    QCOMPARE(read("note", "N1").toString(), QStringLiteral("第一行\r\n第二行"));
    QCOMPARE(read("note", "N3").toString(), QStringLiteral("“引号”,逗号"));
    QCOMPARE(read("photo", "N1").toByteArray(), photo);
    QVERIFY(read("age", "N2").isNull());
    QVERIFY(read("photo", "N2").isNull());
    QCOMPARE(read("age", "N4").toInt(), 0);
    QCOMPARE(read("name", "N2").toString(), QStringLiteral("员工N2"));
    t.setRecNo(before + 1);
    // Read through the field and not through the file: the date and the bytes must come back as
    // the same typed values that were set, zero byte included.
    QCOMPARE(f("hired")->asDateTime(), QDateTime(QDate(2020, 2, 29), QTime(8, 30)));
    QCOMPARE(f("photo")->asBytes(), photo);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output has to be
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(DataSetTest)
#include "DataSetTest.moc"
