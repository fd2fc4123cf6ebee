// The texts of the record form's calculated fields and date picker, without widgets.

#include "recordform/core/CalcFieldText.h"
#include "library/core/CalcDefinition.h"
#include "recordform/core/DatePick.h"

#include <QTest>

using namespace zel::form;
using zel::db::FieldType;

// Feeds plain values to the functions behind calculated fields, row numbers, field definitions and
// the date picker, and compares the texts, flags and dates they return. Apart from rowNumber, a
// test takes its rows from the _data function of the same name, and QFETCH finds a column by name
// and type, so a change to a column has to be made in both. The current day is passed in as a
// constant, which keeps the results independent of the clock.
class CalcFieldTextTest : public QObject {
    Q_OBJECT

private slots:
    void valueText_data();
    void valueText();
    void rowNumber();
    void definitions_data();
    void definitions();
    void pickerStartDate_data();
    void pickerStartDate();
    void pickedDateText_data();
    void pickedDateText();
};

void CalcFieldTextTest::valueText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two decimals added") << 2.5 << "2.50";
    // The zero before the point is dropped, also after a minus sign (-0.25 gives -.25), while zero
    // itself stays "0".
    QTest::newRow("no leading zero") << 0.5 << ".50";
    QTest::newRow("whole number plain") << 3.0 << "3";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative fraction") << -0.25 << "-.25";
    // As a double, 1.005 lies slightly below its decimal value, so rounding the exact binary value
    // would give 1.00. The expected 1.01 pins rounding of the decimal form.
    QTest::newRow("rounded to two places") << 1.005 << "1.01";
    QTest::newRow("large whole number") << 123456789.0 << "123456789";
    QTest::newRow("exponent without a point") << 1e20 << "1E20";
}

void CalcFieldTextTest::valueText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(CalcFieldValueText(value), expected);
}

void CalcFieldTextTest::rowNumber()
{
    // Any negative-number text would be wrong here: -1 stands for a record without a position yet
    // and is shown as 1.
    QCOMPARE(RowNumberText(-1), QStringLiteral("1")); // a record being inserted
    QCOMPARE(RowNumberText(7), QStringLiteral("7"));
}

void CalcFieldTextTest::definitions_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("rowNumber");
    QTest::addColumn<bool>("valid");
    // The part before the colon is the title and may be missing. QtTest turns the literals into
    // QString for the column.
    QTest::newRow("title and expression") << "合计:单价*数量" << false << false << true;
    QTest::newRow("expression alone") << "单价*数量" << false << false << true;
    // The trailing blank does not hide the row number. A row number counts as not valid, so
    // callers have to ask isRowNumber separately from isValid.
    QTest::newRow("row number with a title") << "编号:序号 " << false << true << false;
    QTest::newRow("row number alone") << "序号" << false << true << false;
    // A title without an expression is invalid but not empty; blanks alone are empty.
    QTest::newRow("no expression after the title") << "合计:" << false << false << false;
    QTest::newRow("no expression") << "合计:单价*(" << false << false << false;
    QTest::newRow("blank") << "  " << true << false << false;
}

void CalcFieldTextTest::definitions()
{
    QFETCH(QString, stored);
    QFETCH(bool, empty);
    QFETCH(bool, rowNumber);
    QFETCH(bool, valid);
    const zel::CalcDefinition definition(stored);
    QCOMPARE(definition.isEmpty(), empty);
    QCOMPARE(definition.isRowNumber(), rowNumber);
    QCOMPARE(definition.isValid(), valid);
}

void CalcFieldTextTest::pickerStartDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    // The fallback for text without a usable date. It has to equal the day passed in
    // pickerStartDate, or the fallback rows fail.
    const QDate today(2024, 5, 6);
    QTest::newRow("yyyy-mm-dd") << "2023-12-31" << QDate(2023, 12, 31);
    QTest::newRow("slashes, short parts") << "2024/3/5" << QDate(2024, 3, 5);
    QTest::newRow("with a time") << "2024-02-29 08:30:00" << QDate(2024, 2, 29);
    // 2023 is not a leap year, so the day is refused and not moved to March 1.
    QTest::newRow("no such day") << "2023-02-29" << today;
    QTest::newRow("no date") << "明天" << today;
    QTest::newRow("empty") << "" << today;
    QTest::newRow("a time alone") << "08:30" << today;
}

void CalcFieldTextTest::pickerStartDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(PickerStartDate(text, QDate(2024, 5, 6)), expected);
}

void CalcFieldTextTest::pickedDateText_data()
{
    // The field type travels as an int, which needs no metatype declaration, and is cast back in
    // the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<QDateTime>("current");
    QTest::addColumn<QString>("expected");
    const QDateTime morning(QDate(2020, 1, 2), QTime(8, 30, 15));
    QTest::newRow("date field") << int(FieldType::Date) << morning << "2024-05-06";
    QTest::newRow("date-time keeps its time") << int(FieldType::DateTime) << morning << "2024-05-06 08:30:15";
    // With no time to keep, or with midnight as the time, the text is the date alone.
    QTest::newRow("empty date-time") << int(FieldType::DateTime) << QDateTime() << "2024-05-06";
    QTest::newRow("date-time at midnight")
        << int(FieldType::DateTime) << QDateTime(QDate(2020, 1, 2), QTime(0, 0)) << "2024-05-06";
    QTest::newRow("text field") << int(FieldType::String) << morning << "2024-05-06";
}

void CalcFieldTextTest::pickedDateText()
{
    QFETCH(int, type);
    QFETCH(QDateTime, current);
    QFETCH(QString, expected);
    QCOMPARE(PickedDateText(QDate(2024, 5, 6), FieldType(type), current), expected);
}

QTEST_GUILESS_MAIN(CalcFieldTextTest)
#include "CalcFieldTextTest.moc"
