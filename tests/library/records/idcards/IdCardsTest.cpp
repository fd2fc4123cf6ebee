// Identity-card numbers: the check and its report (regions from the SFZ table at six, four and
// two digits), the fifteen-digit conversion with its check character, the person fields filled
// into a record, and ages counted against a fixed clock.

#include "../../LibraryFixture.h"

#include "library/core/Clock.h"
#include "library/core/TextUtils.h"
#include "library/records/IdCards.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <QTest>

using zel::db::Connection;

using namespace zel;

namespace {

// Tests the reading of identity-card numbers from the bare text up to the stored record. Each run
// starts with a small region table, an empty 人员 table and a clock fixed on one day, so regions and
// ages come out the same whenever the tests run. The first tests call the conversion, the check
// character and the report directly. The later ones append a record, let the fill derive its
// person fields from the number and compare the row. The number and region of the last report are
// kept in globals, which the tests read after each call.
const QString Regions = QStringLiteral("create table SFZ (BM varchar(6), DQ varchar(50), JG varchar(50));"
                                       "insert into SFZ values ('110000', '北京市', '北京');"
                                       "insert into SFZ values ('110105', '北京市朝阳区', '北京朝阳');"
                                       "insert into SFZ values ('130000', '河北省', '河北');"
                                       "insert into SFZ values ('130100', '河北省石家庄市', '河北石家庄');"
                                       "insert into SFZ values ('440000', '广东省', '广东');"
                                       "insert into SFZ values ('450000', '广西壮族自治区', '广西')");

// Both birth columns are there, so one number has to fill them both. 退休时间 is text, unlike the
// other dates, so its exact spelling is part of what the tests compare.
const QString People = QStringLiteral(
    "create table 人员 (身份证号 varchar(18), 出生年月 datetime, 出生日期 datetime, 籍贯 varchar(20), "
    "性别 varchar(2), 年龄 integer, 工作时间 datetime, 工龄 integer, 退休时间 varchar(12))");

// The script is cut at every semicolon, quoted or not, so a value in it must not contain one.
// Blank pieces, such as a line break after the last statement, are skipped.
void runScript(Connection& db, const QString& script)
{
    for (const QString& statement : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!statement.trimmed().isEmpty())
            db.execute(statement);
}

// The day is captured by value, so the hook can outlive the argument. It stays in force until it
// is replaced or cleanup removes it.
void setToday(const QDate& today)
{
    ClockHook = [today] { return QDateTime(today, QTime(8, 0)); };
}

// The stored row of the table as "field=value" texts, empty values left out.
QStringList storedRow(Connection& db, const QString& table)
{
    // Reads just the first row and lists its fields in column order, so expected lists must follow
    // the order of the create statement and not the order in which values were typed. Null and
    // empty text are both left out.
    QStringList values;
    zel::db::Statement st = db.prepare(QStringLiteral("select * from ") + table);
    if (!st.step())
        return values;
    for (int i = 0; i < st.columnCount(); ++i) {
        const QString v = st.value(i).toString();
        if (!v.isEmpty())
            values << st.columnName(i) + QLatin1Char('=') + v;
    }
    return values;
}

} // namespace

class TestIdCards : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LibraryFixture> lib;

    // Adds a row with the given values (field=value), runs the fill on it and posts it.
    QStringList fillRow(const QString& table, const QStringList& values, const QString& title = QString())
    {
        zel::db::Table t(&lib->db());
        t.setTableName(table);
        t.open();
        t.append();
        // The typed values go in before the fill, because it reads the number from the record and
        // must respect what is already there.
        for (const QString& v : values)
            t.fieldByName(v.section('=', 0, 0))->setValue(v.section('=', 1));
        FillFromIdNumber(t, title);
        t.post();
        // The row is read back after the post through a separate statement, so the comparison
        // covers what was stored and not the edit buffer.
        return storedRow(lib->db(), table);
    }

private slots:
    void init()
    {
        lib = std::make_unique<LibraryFixture>();
        runScript(lib->db(), Regions);
        runScript(lib->db(), People);
        // The ages expected below depend on this day, 2 March 2018. Moving it means working them
        // out again.
        setToday(QDate(2018, 3, 2));
    }
    void cleanup()
    {
        lib.reset();
        // The hook is global, so it is removed to keep the fixed day from reaching code that runs
        // after the test.
        ClockHook = nullptr;
    }

    void convert15To18_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("converted");
        // 19 goes in before the two-digit year and the check character is added at the end: 110105
        // 491231 002 becomes 110105 19491231 002 and x. The conversion writes the x in lower case.
        QTest::newRow("check character x") << "110105491231002"
                                           << "11010519491231002x";
        QTest::newRow("check digit") << "450300600307002"
                                     << "450300196003070029";
        // The century is 19 for low years too, so 05 becomes 1905 and not 2005.
        QTest::newRow("year 05 is still 1905") << "110105051231002"
                                               << "110105190512310022";
        // Anything but fifteen digits gives an empty text, which is the sign that nothing was
        // converted.
        QTest::newRow("a letter") << "11010549123100A"
                                  << "";
        QTest::newRow("fourteen digits") << "11010549123100"
                                         << "";
    }
    void convert15To18()
    {
        QFETCH(QString, number);
        QFETCH(QString, converted);
        QCOMPARE(Convert15To18(number), converted);
    }

    void checkCharacterWrong_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("wrong");
        QTest::newRow("X right") << "11010519491231002X" << false;
        // Blanks around the number are ignored, and a small x counts as the check character X.
        QTest::newRow("x right, lower case") << " 11010519491231002x " << false;
        QTest::newRow("digit right") << "450300196003070029" << false;
        QTest::newRow("digit wrong") << "450300196003070021" << true;
        QTest::newRow("X where a digit belongs") << "45030019600307002X" << true;
        // False covers two cases: the character is right, or the number is not of the form this
        // check handles. It must not be read as proof that the number is valid.
        QTest::newRow("seventeen digits: not for this check") << "45030019600307002" << false;
        QTest::newRow("a letter inside: not for this check") << "4503001960030700A9" << false;
    }
    void checkCharacterWrong()
    {
        QFETCH(QString, number);
        QFETCH(bool, wrong);
        QCOMPARE(IdCardCheckCharacterWrong(number), wrong);
    }

    void idCardInfo_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("number18");
        QTest::addColumn<QString>("region");

        // The last digit before the check character gives the sex: the 2 in 002 is even, so 女. In
        // the report that line has a half-width colon for 女 and a full-width one for 男, and the
        // comparison is exact.
        QTest::newRow("eighteen digits, check X, district found")
            << " 11010519491231002X " << true
            << "查身份证：11010519491231002X\r\n原户籍地：北京市朝阳区\r\n出生日期：1949年12月31日\r\n性　  别: 女"
            << "11010519491231002X"
            << "北京朝阳";
        QTest::newRow("lower-case x")
            << "11010519491231002x" << true
            << "查身份证：11010519491231002x\r\n原户籍地：北京市朝阳区\r\n出生日期：1949年12月31日\r\n性　  别: 女"
            << "11010519491231002x"
            << "北京朝阳";
        // 130101 is not in the table, but its first four digits lead to 130100. A fifteen-digit
        // number gets an extra line with its new form, and that form is also what IdCardNumber
        // holds afterwards.
        QTest::newRow("fifteen digits, city found by four digits")
            << "130101850317123" << true
            << "查身份证：130101850317123\r\n原户籍地：河北省石家庄市\r\n出生日期：1985年03月17日\r\n"
               "新身份证：13010119850317123x\r\n性　  别：男"
            << "13010119850317123x"
            << "河北石家庄";
        // Neither 450300 nor a code for 4503 is in the table, so the search ends at the province,
        // 450000.
        QTest::newRow("province found by two digits")
            << "450300196003070029" << true
            << "查身份证：450300196003070029\r\n原户籍地：广西壮族自治区\r\n出生日期：1960年03月07日\r\n性　  别: 女"
            << "450300196003070029"
            << "广西";
        // A region that cannot be found does not make the number invalid. The report leaves out
        // its line and IdCardRegion is empty.
        QTest::newRow("unknown region") << "990100198001010018" << true
                                        << "查身份证：990100198001010018\r\n出生日期：1980年01月01日\r\n性　  别：男"
                                        << "990100198001010018"
                                        << "";
        QTest::newRow("X in the middle passes")
            << "11010519491231X02X" << true
            << "查身份证：11010519491231X02X\r\n原户籍地：北京市朝阳区\r\n出生日期：1949年12月31日\r\n性　  别: 女"
            << "11010519491231X02X"
            << "北京朝阳";
        // The X stands in the year, so no date can be made and the answer is false. The report,
        // number and region are filled in all the same, so callers have to go by the returned
        // value and not by whether there is text.
        QTest::newRow("X in the year is no date")
            << "110105X9491231002X" << false
            << "查身份证：110105X9491231002X\r\n原户籍地：北京市朝阳区\r\n出生日期：X949年12月31日\r\n性　  别: 女"
            << "110105X9491231002X"
            << "北京朝阳";
        // Day 30 is within 1 to 31, so the number gets past the range check that stops month 13
        // and day 32 below. The calendar then rejects it: false, but with a full report.
        QTest::newRow("not a calendar date")
            << "11010519490230002X" << false
            << "查身份证：11010519490230002X\r\n原户籍地：北京市朝阳区\r\n出生日期：1949年02月30日\r\n性　  别: 女"
            << "11010519490230002X"
            << "北京朝阳";

        const QString length = QStringLiteral("输入的身份证号码不对，应该是15或者18位");
        const QString invalid = QStringLiteral("输入身份证号码无效，请检查");
        QTest::newRow("seventeen digits") << "11010519491231002" << false << length << ""
                                          << "";
        QTest::newRow("empty") << "" << false << length << ""
                               << "";
        // Fifteen characters with a letter among them get the message about the length, not the
        // one about an invalid number.
        QTest::newRow("fifteen with a letter") << "13010185031712A" << false << length << ""
                                               << "";
        QTest::newRow("month 13") << "11010519491331002X" << false << invalid << ""
                                  << "";
        QTest::newRow("day 00") << "11010519491200002X" << false << invalid << ""
                                << "";
        QTest::newRow("day 32") << "11010519491232002X" << false << invalid << ""
                                << "";
        QTest::newRow("month with a letter") << "1101051949X231002X" << false << invalid << ""
                                             << "";
        QTest::newRow("a letter other than X") << "1101051949123100AX" << false << invalid << ""
                                               << "";
        // An X may stand in the serial digits, as in the row with X in the middle, but not in the
        // seventeenth place, where the sex is read.
        QTest::newRow("no sex digit") << "1101051949123100XX" << false << invalid << ""
                                      << "";
    }
    void idCardInfo()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QFETCH(QString, report);
        QFETCH(QString, number18);
        QFETCH(QString, region);

        // Old values are put into both globals first. They must be overwritten on every call, and
        // emptied when the number is refused, or the region of one person could end up in the next
        // record.
        IdCardNumber = QStringLiteral("from before");
        IdCardRegion = QStringLiteral("from before");
        QString text;
        QCOMPARE(IdCardInfo(number, text), valid);
        QCOMPARE(text, report);
        QCOMPARE(IdCardNumber, number18);
        QCOMPARE(IdCardRegion, region);
    }

    void idCardInfoWithoutRegionTable()
    {
        // Without the table the lookup finds nothing and raises no error: the number is still
        // valid and just the region line is missing.
        lib->db().execute(QStringLiteral("drop table SFZ"));
        QString text;
        QVERIFY(IdCardInfo(QStringLiteral("11010519491231002X"), text));
        QCOMPARE(text, QStringLiteral("查身份证：11010519491231002X\r\n出生日期：1949年12月31日\r\n性　  别: 女"));
        QCOMPARE(IdCardRegion, QString());
    }

    // The sample library's region table knows every province-level region, so any plausible
    // number resolves at least its province.
    void sampleRegionsCoverEveryProvince()
    {
        QFile script(QStringLiteral(ZEL_SOURCE_DIR "/data/sample/06-regions.sql"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QStringList lines;
        // Comment lines are taken out before the text is cut into statements, since a semicolon
        // inside one would split it in the wrong place.
        for (const QString& line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n')))
            if (!line.startsWith(QStringLiteral("--")))
                lines << line;
        // The small table from init has to go first, so that the regions found below come from the
        // sample script alone.
        lib->db().execute(QStringLiteral("drop table SFZ"));
        runScript(lib->db(), lines.join(QLatin1Char('\n')).trimmed());

        const QList<int> provinces{11, 12, 13, 14, 15, 21, 22, 23, 31, 32, 33, 34, 35, 36, 37, 41, 42,
                                   43, 44, 45, 46, 50, 51, 52, 53, 54, 61, 62, 63, 64, 65, 71, 81, 82};
        for (const int province : provinces) {
            QString report;
            // 9999 after the province makes codes such as 119999, and the rest is a valid birth
            // date and serial. The last digit is the same for all provinces and so cannot be the
            // right check character for each; IdCardInfo does not judge it, which is the task of
            // IdCardCheckCharacterWrong.
            QVERIFY(IdCardInfo(QString::number(province) + QStringLiteral("9999198001010011"), report));
            QVERIFY2(report.contains(QStringLiteral("原户籍地：")), qPrintable(report));
            QVERIFY(!IdCardRegion.isEmpty());
        }
    }

    void yearsToToday_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("years");
        // A year counts as soon as it has begun. By 1 February 2018 17 full years have passed and
        // the eighteenth is running, so 18. The anniversary itself still gives 18, and one day
        // later it is 19.
        QTest::newRow("before the anniversary") << QDate(2000, 3, 1) << QDate(2018, 2, 1) << 18;
        QTest::newRow("on the anniversary") << QDate(2000, 3, 1) << QDate(2018, 3, 1) << 18;
        QTest::newRow("after the anniversary") << QDate(2000, 3, 1) << QDate(2018, 3, 2) << 19;
        QTest::newRow("later month") << QDate(2000, 3, 1) << QDate(2018, 12, 1) << 19;
        QTest::newRow("29 February") << QDate(2000, 2, 29) << QDate(2018, 2, 28) << 18;
        // On the day itself no year has begun, so the result is 0.
        QTest::newRow("born today") << QDate(2018, 3, 2) << QDate(2018, 3, 2) << 0;
    }
    void yearsToToday()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, today);
        QFETCH(int, years);
        setToday(today);
        QCOMPARE(YearsToToday(date), years);
    }

    // An invalid date throws and does not count as 0 years, so a caller has to check for an empty
    // date first.
    void yearsToTodayRefusesAnInvalidDate() { QVERIFY_THROWS_EXCEPTION(ConversionError, YearsToToday(QDate())); }

    // The person fields of a new record, filled before it is posted.
    void fillFromIdNumber_data()
    {
        QTest::addColumn<QString>("title"); // the window's application
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("typed"); // values the user typed
        QTest::addColumn<QStringList>("stored");

        // On 2 March 2018 someone born on 31 December 1949 is in the 69th year. Work begun on 1
        // March 1970 is 48 years and a day ago, so 工龄 is 49.
        QTest::newRow("all person fields")
            << ""
            << "人员" << QStringList{"身份证号=11010519491231002X", "工作时间=1970-03-01"}
            << QStringList{"身份证号=11010519491231002X",
                           "出生年月=1949-12-31",
                           "出生日期=1949-12-31",
                           "籍贯=北京朝阳",
                           "性别=女",
                           "年龄=69",
                           "工作时间=1970-03-01",
                           "工龄=49"};
        QTest::newRow("fifteen digits, city")
            << ""
            << "人员" << QStringList{"身份证号=130101850317123"} << QStringList{"身份证号=130101850317123",
                                                                                "出生年月=1985-03-17",
                                                                                "出生日期=1985-03-17",
                                                                                "籍贯=河北石家庄",
                                                                                "性别=男",
                                                                                "年龄=33"};
        // The region is unknown, so the 上海 the user typed is kept and not overwritten with an
        // empty text.
        QTest::newRow("no region keeps the native place")
            << ""
            << "人员" << QStringList{"身份证号=990100198001010018", "籍贯=上海"}
            << QStringList{"身份证号=990100198001010018",
                           "出生年月=1980-01-01",
                           "出生日期=1980-01-01",
                           "籍贯=上海",
                           "性别=男",
                           "年龄=39"};
        // A refused number stops the whole fill. Even 年龄 stays empty, although the typed 出生日期
        // would be enough to work it out.
        QTest::newRow("invalid number: nothing written")
            << ""
            << "人员" << QStringList{"身份证号=11010519491331002X", "出生日期=1990-01-01", "性别=男"}
            << QStringList{"身份证号=11010519491331002X", "出生日期=1990-01-01", "性别=男"};
        // IdCardInfo does find a region for this number, but it answers false, so 籍贯 is not
        // written either.
        QTest::newRow("X in the year: nothing written")
            << ""
            << "人员" << QStringList{"身份证号=110105X9491231002X"} << QStringList{"身份证号=110105X9491231002X"};
        QTest::newRow("no number: nothing written")
            << ""
            << "人员" << QStringList{"出生日期=1990-01-01"} << QStringList{"出生日期=1990-01-01"};
        // A man's retirement is set 60 years after birth: 7 March 1960 gives 2020/3/7, written
        // without leading zeros. In the next row a woman gets 50 years, 2010/3/7.
        QTest::newRow("retirement of a man in 人员档案") << "人员档案"
                                                         << "人员" << QStringList{"身份证号=440300196003070019"}
                                                         << QStringList{"身份证号=440300196003070019",
                                                                        "出生年月=1960-03-07",
                                                                        "出生日期=1960-03-07",
                                                                        "籍贯=广东",
                                                                        "性别=男",
                                                                        "年龄=58",
                                                                        "退休时间=2020/3/7"};
        QTest::newRow("retirement of a woman in 人员档案") << "人员档案"
                                                           << "人员" << QStringList{"身份证号=450300196003070029"}
                                                           << QStringList{"身份证号=450300196003070029",
                                                                          "出生年月=1960-03-07",
                                                                          "出生日期=1960-03-07",
                                                                          "籍贯=广西",
                                                                          "性别=女",
                                                                          "年龄=58",
                                                                          "退休时间=2010/3/7"};
        // The same man as above under another title: every other field is filled, but 退休时间 stays
        // empty.
        QTest::newRow("no retirement elsewhere")
            << "通讯录"
            << "人员" << QStringList{"身份证号=440300196003070019"} << QStringList{"身份证号=440300196003070019",
                                                                                   "出生年月=1960-03-07",
                                                                                   "出生日期=1960-03-07",
                                                                                   "籍贯=广东",
                                                                                   "性别=男",
                                                                                   "年龄=58"};
        // This table has no 出生年月 or 籍贯. Fields that are missing are passed over, and the age is
        // taken from 出生日期.
        QTest::newRow("age from 出生日期 without 出生年月")
            << ""
            << "简表" << QStringList{"身份证号=11010519491231002X"}
            << QStringList{"身份证号=11010519491231002X", "出生日期=1949-12-31", "性别=女", "年龄=69"};
        // Here the number field does not exist at all, which differs from an empty one: the ages
        // are still worked out from the dates. 参加工作时间 serves for 工龄, and exactly one year gives 1.
        QTest::newRow("without a number field the ages still count")
            << ""
            << "无号表" << QStringList{"出生日期=2000-03-01", "参加工作时间=2017-03-02"}
            << QStringList{"出生日期=2000-03-01", "年龄=19", "参加工作时间=2017-03-02", "工龄=1"};
    }
    void fillFromIdNumber()
    {
        QFETCH(QString, title);
        QFETCH(QString, table);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        runScript(lib->db(),
                  QStringLiteral(
                      "create table 简表 (身份证号 varchar(18), 出生日期 datetime, 性别 varchar(2), 年龄 integer);"
                      "create table 无号表 (出生日期 datetime, 年龄 integer, 参加工作时间 datetime, 工龄 integer)"));
        QCOMPARE(fillRow(table, typed, title), stored);
    }

    void ageFromTheFirstFilledBirthDate()
    {
        // 出生年月 is there but empty: the age comes from 出生日期.
        zel::db::Table t(&lib->db());
        t.setTableName(QStringLiteral("人员"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("出生日期"))->setValue(QDate(2000, 3, 1));
        FillAgeAndSeniority(t);
        QCOMPARE(t.fieldByName(QStringLiteral("年龄"))->asInteger(), 19);
        // No starting date of work is filled in, so 工龄 stays null instead of becoming 0.
        QVERIFY(t.fieldByName(QStringLiteral("工龄"))->isNull());
    }

    void fieldReadable()
    {
        zel::db::Table t(&lib->db());
        t.setTableName(QStringLiteral("人员"));
        QVERIFY(!FieldReadable(QStringLiteral("年龄"), t)); // closed
        t.open();
        // 人员 has no rows here, so a field is readable once the table is open and has that column,
        // even without a record.
        QVERIFY(FieldReadable(QStringLiteral("年龄"), t));
        QVERIFY(!FieldReadable(QStringLiteral("工资"), t));
    }
};

QTEST_GUILESS_MAIN(TestIdCards)
#include "IdCardsTest.moc"
