// Two users on one library file: a post or delete writes only where the row still holds what
// was read, and otherwise changes nothing and shows the record as stored now. Texts longer than
// their column are refused before anything is written.

#include "DbFixture.h"

#include "platform/db/Table.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace zel::db;

namespace {

// Each case opens the two rows made here through a dataset, lets a second connection or program
// change the file, and then posts or deletes from the dataset, which still holds the values read
// earlier. That order, read first and foreign write second, is what makes a conflict. Results are
// checked twice: in the file through the fixture's own read, and in the record the dataset shows.
// The cases rely on ids 1 and 2 and on a count of two, so a further row here would change many
// expected numbers.
const QStringList Schema = {
    QStringLiteral("create table 人员 (id int identity(1,1) primary key, 编号 varchar(10), 姓名 varchar(20), "
                   "电话 varchar(20), 工资 currency, 年龄 integer, 生日 datetime, 照片 image, 备注 memo)"),
    QStringLiteral("insert into 人员 (编号, 姓名, 电话, 工资, 年龄, 生日, 备注) values "
                   "('0001', '张三', '5550001', 6800.5, 30, '1990-05-01', 'abc')"),
    QStringLiteral("insert into 人员 (编号, 姓名, 电话) values ('0002', '李四', null)"),
};

// What another computer does to the file, on its own connection.
void otherUser(DbFixture& fx, const QString& sql)
{
    // A local connection, gone when the function returns, so the other user's write is over before
    // the dataset posts.
    Connection other;
    other.open(fx.connectionString);
    other.execute(sql);
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so every row of a _data() table meets
// an untouched library.
class DataSetConflictTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void postMeetsAnotherUsersChange_data();
    void postMeetsAnotherUsersChange();
    void postAfterTheRowWasDeleted();
    void deleteMeetsAnotherUsersChange_data();
    void deleteMeetsAnotherUsersChange();
    void ownWritesAreNoConflict();
    void anotherProgramChangesTheRow();

    void textLongerThanItsColumn_data();
    void textLongerThanItsColumn();
    void longTextInAppendsInBatches();

private:
    // Declared before the table because the table holds a pointer to the database inside the
    // fixture: members are destroyed in reverse order, so the table goes first.
    std::unique_ptr<DbFixture> fx_;
    std::unique_ptr<Table> t_;
    Field* f(const char* name) { return t_->fieldByName(QString::fromUtf8(name)); }
    // Reads past the dataset, straight from the library, so a stale record can't hide what was
    // stored. The column name is put into the text because a parameter can stand only for a value;
    // the id is bound.
    QVariant stored(const char* column, int id = 1)
    {
        return fx_->read(QStringLiteral("select %1 from 人员 where id = :id").arg(QString::fromUtf8(column)),
                         {{QStringLiteral("id"), id}});
    }
};

void DataSetConflictTest::init()
{
    fx_ = std::make_unique<DbFixture>(Schema);
    t_ = std::make_unique<Table>(&fx_->db);
    t_->setTableName(QStringLiteral("人员"));
    t_->open();
}

void DataSetConflictTest::cleanup()
{
    // The table goes before the fixture whose database it points to.
    t_.reset();
    fx_.reset();
}

void DataSetConflictTest::postMeetsAnotherUsersChange_data()
{
    QTest::addColumn<QString>("other");  // what the other user runs after we read the row
    QTest::addColumn<QString>("column"); // the column we change
    QTest::addColumn<QString>("value");  // to this
    // True when the post must throw; the expected column is then the other user's value, otherwise
    // ours.
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("expected"); // the column in the file afterwards

    QTest::newRow("same column") << "update 人员 set 电话='2222' where id=1"
                                 << "电话"
                                 << "1111" << true << "2222";
    // A comparison that ignores case would take 'ABC' for the 'abc' that was read and overwrite
    // the other user's change.
    QTest::newRow("letter case only") << "update 人员 set 备注='ABC' where id=1"
                                      << "备注"
                                      << "x" << true << "ABC";
    // Eight characters against the seven that were read: the blank alone must count as a change.
    QTest::newRow("trailing blank only") << "update 人员 set 电话='5550001 ' where id=1"
                                         << "电话"
                                         << "1111" << true << "5550001 ";
    QTest::newRow("number column") << "update 人员 set 工资=7000 where id=1"
                                   << "工资"
                                   << "100" << true << "7000";
    QTest::newRow("date column") << "update 人员 set 生日='1991-01-01' where id=1"
                                 << "生日"
                                 << "2000-01-01" << true << "1991-01-01";
    // The post changes 电话 while the other user changed 姓名, so the two writes don't meet and both
    // may stand.
    QTest::newRow("another column") << "update 人员 set 姓名='张叁' where id=1"
                                    << "电话"
                                    << "1111" << false << "1111";
    // Values are compared, not the fact of a write: 5550001 became 9 and then 5550001 again, which
    // equals what was read.
    QTest::newRow("changed and changed back")
        << "update 人员 set 电话='9' where id=1;update 人员 set 电话='5550001' where id=1"
        << "电话"
        << "1111" << false << "1111";
}

void DataSetConflictTest::postMeetsAnotherUsersChange()
{
    QFETCH(QString, other);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    QFETCH(QString, expected);

    // The record must be read and in edit before the other user writes; otherwise the dataset
    // would already hold the new value and nothing would conflict.
    t_->first();
    t_->edit();
    t_->fieldByName(column)->setAsString(value);
    // Each statement runs on a connection of its own. The split is plain, so a statement in the
    // data can't have a semicolon inside a text.
    for (const QString& sql : other.split(u';'))
        otherUser(*fx_, sql);
    if (!refused) {
        t_->post();
        QCOMPARE(t_->state(), DataSet::State::Browse);
        // Ten characters keep the date of a date and time, such as 1991-01-01, and cut none of the
        // other expected values.
        QCOMPARE(stored(column.toUtf8().constData()).toString().left(10), expected);
        return;
    }
    try {
        t_->post();
        QFAIL("the post was not refused");
    } catch (const RecordChangedError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("其他用户修改")), qPrintable(e.message()));
    }
    // Nothing of ours is written, and the record shows what the file holds now.
    QCOMPARE(t_->state(), DataSet::State::Browse);
    QCOMPARE(stored(column.toUtf8().constData()).toString().left(10), expected);
    QCOMPARE(t_->fieldByName(column)->asString().left(10), expected);
    // The refreshed record takes the place of the old one; it is neither dropped nor added a
    // second time.
    QCOMPARE(t_->recordCount(), 2);
    // Seen as it is now, the record can be changed again.
    t_->edit();
    // The second post compares with the refreshed value. In the first data row that is 2222
    // instead of 5550001, so 1111 now goes in.
    t_->fieldByName(column)->setAsString(value);
    t_->post();
    QCOMPARE(stored(column.toUtf8().constData()).toString().left(10), value);
}

void DataSetConflictTest::postAfterTheRowWasDeleted()
{
    t_->first();
    t_->edit();
    f("电话")->setAsString(QStringLiteral("1111"));
    otherUser(*fx_, QStringLiteral("delete from 人员 where id=1"));
    QVERIFY_THROWS_EXCEPTION(RecordChangedError, t_->post());
    // The record is gone from the rows, and the post did not bring it back.
    QCOMPARE(t_->state(), DataSet::State::Browse);
    QCOMPARE(t_->recordCount(), 1);
    // With its own row gone, the dataset stands on the remaining one.
    QCOMPARE(f("编号")->asString(), QStringLiteral("0002"));
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from 人员")).toInt(), 1);
}

void DataSetConflictTest::deleteMeetsAnotherUsersChange_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("rowsLeft"); // in the file
    // Equal to rowsLeft in each data row: after a refusal too, the dataset shows as many records
    // as the file holds.
    QTest::addColumn<int>("recordsShown");

    QTest::newRow("untouched") << QString() << 1 << 1;
    // Nobody edits 备注 in the dataset, yet the delete is refused: a delete would lose the whole
    // row, so it also minds columns that a post would pass over.
    QTest::newRow("a column changed") << "update 人员 set 备注='新' where id=1" << 2 << 2;
    // From 30 to null. In SQL a comparison with null is neither true nor false, so this change
    // needs handling of its own to be noticed.
    QTest::newRow("a column emptied") << "update 人员 set 年龄=null where id=1" << 2 << 2;
    QTest::newRow("deleted already") << "delete from 人员 where id=1" << 1 << 1;
}

void DataSetConflictTest::deleteMeetsAnotherUsersChange()
{
    QFETCH(QString, other);
    QFETCH(int, rowsLeft);
    QFETCH(int, recordsShown);

    t_->first();
    if (!other.isEmpty())
        otherUser(*fx_, other);
    // The first letter tells the cases apart: no statement means a plain delete that succeeds,
    // "delete" a refusal with the record gone, and "update" a refusal with the record kept.
    if (other.isEmpty() || other.startsWith(u'd')) {
        if (other.isEmpty())
            t_->remove();
        else
            QVERIFY_THROWS_EXCEPTION(RecordChangedError, t_->remove());
    } else {
        QVERIFY_THROWS_EXCEPTION(RecordChangedError, t_->remove());
        // The changed record stays, shown as it is now; deleting it again, knowingly, works.
        QCOMPARE(stored("id").toInt(), 1);
        if (other.contains(QStringLiteral("备注")))
            QCOMPARE(f("备注")->asString(), QStringLiteral("新"));
    }
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from 人员")).toInt(), rowsLeft);
    QCOMPARE(t_->recordCount(), recordsShown);
    // Two rows are left only after an update by the other user. The record now holds the new
    // values, so the same delete passes and the count falls from 2 to 1.
    if (rowsLeft == 2) {
        t_->first();
        t_->remove();
        QCOMPARE(fx_->read(QStringLiteral("select count(*) from 人员")).toInt(), 1);
    }
}

// What the dataset itself wrote (converted by the column's type, read back after an append) is
// what it compares with next time: no write of our own looks like another user's.
void DataSetConflictTest::ownWritesAreNoConflict()
{
    t_->append();
    f("编号")->setAsString(QStringLiteral("0003"));
    f("姓名")->setAsString(QStringLiteral("王五"));
    f("年龄")->setAsString(QStringLiteral("41"));
    // As a double this sum is 0.30000000000000004, so the stored currency value may differ from
    // the number handed in.
    f("工资")->setAsFloat(0.1 + 0.2);
    f("生日")->setAsDateTime(QDateTime(QDate(1985, 2, 3), QTime(4, 5, 6, 700)));
    // The length is given because the bytes begin with a zero, where a plain C string would end.
    f("照片")->setAsBytes(QByteArray("\x00\x01\xff", 3));
    // Digits in a text column: the leading zeros must survive, or the next comparison would fail.
    f("备注")->setAsString(QStringLiteral("00123"));
    t_->post();
    try {
        // The first round compares with what the append stored, the second with what the first
        // round's post stored. 备注 goes from 00123 to null and then from null to null.
        for (int round = 0; round < 2; ++round) {
            t_->edit();
            f("年龄")->setAsInteger(42 + round);
            f("工资")->setAsFloat(1.0 / 3 + round);
            f("生日")->setValue(QDate(1986 + round, 1, 1));
            f("照片")->setAsBytes(QByteArray(1000 + round, 'x'));
            f("备注")->clear();
            f("姓名")->setAsString(QStringLiteral("王五 "));
            t_->post();
        }
    } catch (const DbError& e) {
        QFAIL(qPrintable(e.message()));
    }
    // The last round wrote 42 + 1. The appended row has id 3, after the two of the schema.
    QCOMPARE(stored("年龄", 3).toInt(), 43);
    t_->remove();
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from 人员")).toInt(), 2);
}

// The other user as a separate program (the command-line tool), as on another computer.
void DataSetConflictTest::anotherProgramChangesTheRow()
{
    const QString tool = QDir(qEnvironmentVariable("ZEL_BIN_DIR")).filePath(QStringLiteral("zelsql"));
    if (!QFileInfo(tool).isExecutable())
        QSKIP("zelsql is not built");
    ZEL_FILE_LIBRARY_ONLY("zelsql is given a library file");
    t_->first();
    t_->edit();
    f("电话")->setAsString(QStringLiteral("1111"));
    QProcess p;
    p.start(tool, {fx_->path, QStringLiteral("update 人员 set 电话='2222' where 编号='0001'")});
    // The program must have ended before the post, or the two writes would race. A program that
    // can't start fails here as well.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY_THROWS_EXCEPTION(RecordChangedError, t_->post());
    QCOMPARE(stored("电话").toString(), QStringLiteral("2222"));
    QCOMPARE(f("电话")->asString(), QStringLiteral("2222"));
}

void DataSetConflictTest::textLongerThanItsColumn_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("value"); // into 编号, varchar(10)
    QTest::addColumn<bool>("refused");

    // Ten characters but 30 bytes in UTF-8; being accepted, they show that the width counts
    // characters, not bytes.
    const QString ten = QStringLiteral("一二三四五六七八九十");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    QTest::newRow("ten characters") << false << ten << false;
    QTest::newRow("eleven characters") << false << ten + u'a' << true;
    QTest::newRow("5000 characters") << false << QString(5000, u'职') << true;
    // Ten characters in 20 UTF-16 units, so a check on the length of the QString would wrongly
    // refuse them.
    QTest::newRow("ten characters beyond the basic plane") << false << emoji.repeated(10) << false;
    QTest::newRow("eleven beyond the basic plane") << false << emoji.repeated(11) << true;
    QTest::newRow("new record, eleven") << true << ten + u'a' << true;
    QTest::newRow("new record, ten") << true << ten << false;
}

void DataSetConflictTest::textLongerThanItsColumn()
{
    QFETCH(bool, insert);
    QFETCH(QString, value);
    QFETCH(bool, refused);

    // The refusal has to name the field by this label, which is what the user sees, and give the
    // width of 10.
    f("编号")->setDisplayLabel(QStringLiteral("人员编号"));
    if (insert)
        t_->append();
    else
        t_->edit();
    f("编号")->setAsString(value);
    if (!refused) {
        t_->post();
        QCOMPARE(fx_->read(QStringLiteral("select count(*) from 人员 where 编号 = :v"), {{QStringLiteral("v"), value}})
                     .toInt(),
                 1);
        return;
    }
    try {
        t_->post();
        QFAIL("the post was not refused");
    } catch (const ValueTooLongError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("人员编号")) && e.message().contains(QStringLiteral("10")),
                 qPrintable(e.message()));
    }
    // Nothing is written and nothing is cut: the record keeps what was typed, for the user to mend.
    QCOMPARE(t_->state(), insert ? DataSet::State::Insert : DataSet::State::Edit);
    QCOMPARE(f("编号")->asString(), value);
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from 人员")).toInt(), 2);
    QCOMPARE(stored("编号").toString(), QStringLiteral("0001"));
}

void DataSetConflictTest::longTextInAppendsInBatches()
{
    // Two appends can't fill a batch of 64, so the counts below wait for flushAppends().
    t_->setAppendBatch(64);
    t_->append();
    f("编号")->setAsString(QStringLiteral("0003"));
    t_->post();
    t_->append();
    f("编号")->setAsString(QString(11, u'x'));
    // The length is checked at the post, while the user is still at the record, and not when the
    // batch is written.
    QVERIFY_THROWS_EXCEPTION(ValueTooLongError, t_->post());
    // Drops the refused record, so that the flush writes only 0003.
    t_->cancel();
    t_->flushAppends();
    QCOMPARE(fx_->read(QStringLiteral("select count(*) from 人员")).toInt(), 3);
    // Four is the length of 0001 to 0003; a text cut to fit would give 10.
    QCOMPARE(fx_->read(QStringLiteral("select max(len(编号)) from 人员")).toInt(), 4);
}

QTEST_GUILESS_MAIN(DataSetConflictTest)
#include "DataSetConflictTest.moc"
