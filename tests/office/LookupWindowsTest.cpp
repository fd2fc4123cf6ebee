// The postcode, mobile-number and identity-card windows on a fixture library: the province tree
// and the map buttons, the search with a quote, the list sorted by a column; a number looked up
// by its first seven digits once, unknown and short numbers, digits only; a valid and an invalid
// identity card.

#include "OfficeFixture.h"

#include "office/ProvinceMap.h"
#include "office/TfrmIDCard.h"
#include "office/TfrmMod.h"
#include "office/TfrmPostcode.h"
#include "platform/text/GbkCodec.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace zel;
using testsupport::messages;
using testsupport::messageTexts;

namespace {

// The library that the window tests read. The base fixture is constructed first, so run already
// has a library to work on.
struct Lookups : OfficeFixture {
    Lookups()
    {
        // The rows are chosen for the tests: 天津 has number 2 but is inserted last, the 河北 cities
        // mix cases and scripts for sorting, and one holds a quote, doubled for SQL. The phone
        // ranges are inclusive bounds of seven digits, and 廊坊 has no postcode row on purpose.
        run({
            "Create Table 邮编大全 (编号 integer NULL, 省份 varchar(20) NULL, 城市 varchar(30) NULL, 邮编 varchar(6) "
            "NULL, 区号 varchar(6) NULL)",
            "insert into 邮编大全 values (1, '北京', '北京', '100000', '010')",
            "insert into 邮编大全 values (3, '河北', '石家庄', '050000', '0311')",
            "insert into 邮编大全 values (3, '河北', 'baoding', '071000', '0312')",
            "insert into 邮编大全 values (3, '河北', 'Cangzhou', '061000', '0317')",
            "insert into 邮编大全 values (3, '河北', 'anguo''s', '071200', '0312')",
            "insert into 邮编大全 values (2, '天津', '天津', '300000', '022')",
            "Create Table 手机归属地 (start integer NULL, [end] integer NULL, city varchar(20) NULL, city1 varchar(20) "
            "NULL, url varchar(30) NULL)",
            "insert into 手机归属地 values (1300000, 1300999, '北京', '北京', '联通卡')",
            "insert into 手机归属地 values (1301000, 1301999, '河北', '廊坊', '联通如意通卡')",
        });
    }
};

QStringList column(const QTreeWidget* list, int c)
{
    // Reads the top-level rows in the order the list holds them, so comparing the result also
    // checks the sorting.
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

QStringList rowTexts(const QTreeWidget* list)
{
    // Joins the cells of each row with a bar, so one string comparison covers all columns and
    // their order.
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        out << cells.join(u'|');
    }
    return out;
}

} // namespace

// Each test that needs data declares its fixture before its window. The window then finds the
// tables when it starts, and is destroyed before the library it reads.
class LookupWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void postcodeTreeAndMap();
    void mapButtonsApart_data();
    void mapButtonsApart();
    void postcodeSearch_data();
    void postcodeSearch();
    void postcodeListSorts();
    void postcodeWithoutTable();
    void phoneLookup();
    void phoneEditTakesDigitsOnly();
    void phoneMemoSaved();
    void idCard_data();
    void idCard();
};

void LookupWindowsTest::postcodeTreeAndMap()
{
    Lookups lib;
    TfrmPostcode w;
    w.show();
    QTreeWidgetItem* root = w.TreeView1->topLevelItem(0);
    QVERIFY(root);
    QCOMPARE(root->text(0), QStringLiteral("全部"));
    QStringList provinces;
    for (int i = 0; i < root->childCount(); ++i)
        provinces << root->child(i)->text(0);
    // The order follows the numbers 1, 2, 3 of the rows, not their insertion: 天津 comes second. The
    // four 河北 rows give one node.
    QCOMPARE(provinces, (QStringList{"北京", "天津", "河北"}));

    // The map offers its 34 provinces regardless of the table, which holds three.
    QCOMPARE(ProvinceMap::provinceNames().size(), 34);
    QToolButton* hebei = w.Map->provinceButton(QStringLiteral("河北"));
    QVERIFY(hebei);
    QCOMPARE(hebei->toolTip(), QStringLiteral("河北"));
    hebei->click();
    // The cities come in the order of insertion, and column 1 is the city because the number of
    // the row is not shown.
    QCOMPARE(column(w.ListView1, 1), (QStringList{"石家庄", "baoding", "Cangzhou", "anguo's"}));
    QCOMPARE(rowTexts(w.ListView1).first(), QStringLiteral("河北|石家庄|050000|0311"));

    // A tree node lists its province, the root every row.
    w.TreeView1->itemClicked(root->child(1), 0);
    QCOMPARE(column(w.ListView1, 1), (QStringList{"天津"}));
    // Emitting the signal directly stands for a mouse click and needs no item coordinates.
    w.TreeView1->itemClicked(root, 0);
    QCOMPARE(w.ListView1->topLevelItemCount(), 6);
    QVERIFY(messages.isEmpty());
}

void LookupWindowsTest::mapButtonsApart_data()
{
    QTest::addColumn<QSize>("size");
    // This map is built just to ask for its size hints; the test makes its own for each row.
    const ProvinceMap map;
    QTest::newRow("smallest") << map.minimumSizeHint();
    QTest::newRow("usual") << map.sizeHint();
    QTest::newRow("large") << QSize(1200, 900);
}

// Every button lies inside the map and none covers another, from the smallest size up.
void LookupWindowsTest::mapButtonsApart()
{
    QFETCH(QSize, size);
    ProvinceMap map;
    map.resize(size);
    // Qt holds back the resize event of a hidden widget until it is shown, so the button positions
    // are read after this.
    map.show();
    const QStringList names = ProvinceMap::provinceNames();
    QList<QRect> rects;
    for (const QString& name : names)
        rects << map.provinceButton(name)->geometry();
    for (int i = 0; i < rects.size(); ++i) {
        QVERIFY2(map.rect().contains(rects[i]), qPrintable(names[i]));
        // Starting at i + 1 checks each pair once, 34 * 33 / 2 = 561 pairs. Buttons may touch,
        // since intersects needs a shared pixel.
        for (int j = i + 1; j < rects.size(); ++j)
            QVERIFY2(!rects[i].intersects(rects[j]), qPrintable(names[i] + u'/' + names[j]));
    }
}

void LookupWindowsTest::postcodeSearch_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("cities");

    QTest::newRow("a postcode over every field") << "100000"
                                                 << "全部" << QStringList{"北京"};
    // The quote has to reach the query as data. Pasted in unescaped, it would end the SQL string
    // and the search would fail with a message.
    QTest::newRow("a quote finds itself") << "'"
                                          << "全部" << QStringList{"anguo's"};
    QTest::newRow("an area code") << "0312"
                                  << "区号" << QStringList{"baoding", "anguo's"};
    // Finding nothing is a normal result: the list is empty and no message appears.
    QTest::newRow("a province's name is not a city") << "河北"
                                                     << "城市" << QStringList{};
    // An empty value drops the condition even though a field is chosen. 天津 comes last, as it was
    // inserted.
    QTest::newRow("empty: every row") << ""
                                      << "城市"
                                      << QStringList{"北京", "石家庄", "baoding", "Cangzhou", "anguo's", "天津"};
}

void LookupWindowsTest::postcodeSearch()
{
    QFETCH(QString, value);
    QFETCH(QString, choice);
    QFETCH(QStringList, cities);
    Lookups lib;
    TfrmPostcode w;
    w.show();
    // A new window searches over all fields until the user chooses one.
    QCOMPARE(w.cbField->currentText(), QStringLiteral("全部"));
    w.edtValue->setText(value);
    w.cbField->setCurrentText(choice);
    QTest::keyClick(w.edtValue, Qt::Key_Return); // the default button
    QCOMPARE(column(w.ListView1, 1), cities);
    QVERIFY2(messages.isEmpty(), qPrintable(messageTexts().join(u'\n')));
}

void LookupWindowsTest::postcodeListSorts()
{
    Lookups lib;
    TfrmPostcode w;
    w.show();
    w.Map->provinceButton(QStringLiteral("河北"))->click();
    w.SortByColumn(1);
    // Case is ignored: by character code the capital C would put Cangzhou before anguo's. The
    // Chinese name follows the Latin ones.
    QCOMPARE(column(w.ListView1, 1), (QStringList{"anguo's", "baoding", "Cangzhou", "石家庄"}));
    w.SortByColumn(2);
    // Changing the column sorts ascending again. The codes have equal length, so text order and
    // numeric order agree.
    QCOMPARE(column(w.ListView1, 2), (QStringList{"050000", "061000", "071000", "071200"}));
}

void LookupWindowsTest::postcodeWithoutTable()
{
    OfficeFixture lib; // no 邮编大全
    TfrmPostcode w;
    w.show();
    // Showing the window already fails to read the table and says so once. The click on the map
    // fails again with a second message, and the window stays usable with an empty list.
    QCOMPARE(messages.size(), 1);
    w.Map->provinceButton(QStringLiteral("北京"))->click();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(w.ListView1->topLevelItemCount(), 0);
}

void LookupWindowsTest::phoneLookup()
{
    Lookups lib;
    TfrmMod w;
    w.show();
    // The field starts with the "1" that mobile numbers begin with, so the tests type what comes
    // after it.
    QCOMPARE(w.Edit1->text(), QStringLiteral("1"));
    QCOMPARE(w.Edit1->maxLength(), 11);

    // The seventh digit runs the lookup; the postcode of 廊坊, not in the table, is 河北's first.
    QTest::keyClicks(w.Edit1, QStringLiteral("301500"));
    // The typed digits make 1301500, which lies in 1301000 to 1301999 and so gives 廊坊. Without a
    // postcode row for that city, the first 河北 row, 石家庄, lends its 050000 and 0311.
    QCOMPARE(rowTexts(w.ListView1), (QStringList{"1301500|河北|廊坊|联通如意通卡|050000|0311"}));
    QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("手机号:1301500 省份:河北 城市:廊坊 邮编:050000 区号:0311"));
    // The same number again adds nothing.
    w.btnQuery->click();
    // Numbers already listed are recognised, so a repeated query leaves one row.
    QCOMPARE(w.ListView1->topLevelItemCount(), 1);
    // Eleven digits: looked up by the first seven, listed as typed.
    QTest::keyClicks(w.Edit1, QStringLiteral("1234"));
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    // No row appears for the eight, nine or ten digits passed on the way to eleven.
    QCOMPARE(column(w.ListView1, 0), (QStringList{"1301500", "13015001234"}));
    QVERIFY(messages.isEmpty());

    // Five digits start no lookup on their own; the message comes from the button.
    w.Edit1->setText(QStringLiteral("13999"));
    w.btnQuery->click();
    QCOMPARE(messageTexts(), (QStringList{"系统提示:请输入至少七位手机号码!"}));
    messages.clear();
    // Reaching seven digits runs the lookup without the button. 1399999 lies in neither range, so
    // this gives a warning and adds no row.
    w.Edit1->setText(QStringLiteral("1399999"));
    QCOMPARE(messageTexts(), (QStringList{"系统提示！:输入的手机号码没有包含在该系统中!"}));
    QCOMPARE(messages.first().icon, MessageIcon::Warning);
    QCOMPARE(w.ListView1->topLevelItemCount(), 2);

    w.Clear1->trigger();
    QCOMPARE(w.ListView1->topLevelItemCount(), 0);
}

void LookupWindowsTest::phoneEditTakesDigitsOnly()
{
    Lookups lib;
    TfrmMod w;
    w.show();
    w.Edit1->clear();
    // Thirteen digits are typed among the other characters. The letters, quote, space and dash are
    // dropped, and the limit of eleven cuts off the final 4 and 5. The lookup ran once, at the
    // seventh digit, with 1300099.
    QTest::keyClicks(w.Edit1, QStringLiteral("13a0'0 -0999x12345"));
    QCOMPARE(w.Edit1->text(), QStringLiteral("13000999123"));
    QCOMPARE(column(w.ListView1, 0), (QStringList{"1300099"}));
}

void LookupWindowsTest::phoneMemoSaved()
{
    Lookups lib;
    TfrmMod w;
    // Setting the text is enough to run the lookup and fill the memo, even in a window that was
    // never shown.
    w.Edit1->setText(QStringLiteral("1300123"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("号码.txt"));
    QVERIFY(w.SaveMemo(file));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The file is written in GBK with a Windows line end, so the bytes are decoded before the
    // comparison.
    QCOMPARE(zel::text::Gbk::decode(in.readAll()),
             QStringLiteral("手机号:1300123 省份:北京 城市:北京 邮编:100000 区号:010\r\n"));
    // The folder does not exist, so saving returns false and reports it. A total of one message
    // also shows that the first save was silent.
    QVERIFY(!w.SaveMemo(dir.filePath(QStringLiteral("无此目录/号码.txt"))));
    QCOMPARE(messages.size(), 1);
}

void LookupWindowsTest::idCard_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shown");

    // The last character checks the 17 digits before it: their weighted sum is 167, and 167 mod 11
    // = 2 stands for X. That is why the row ending in 1 is told to expect X.
    QTest::newRow("valid") << "11010519491231002X"
                           << "查身份证：11010519491231002X\n";
    // A small x is accepted as the check character and is shown as typed.
    QTest::newRow("valid, lower-case x") << "11010519491231002x"
                                         << "查身份证：11010519491231002x\n";
    // A wrong check character is said first; what the number says still follows.
    QTest::newRow("wrong check character")
        << "110105194912310021"
        << "校验码错误：最后一位应为“X”，输入的是“1”，这个身份证号码无效！\n查身份证：110105194912310021\n";
    // The birth date is in digits 7 to 14, here 19491331, so the month is 13. Unlike a wrong check
    // character, this ends with the error alone.
    QTest::newRow("month out of range") << "110105194913310020"
                                        << "错误的省份证信息!";
    QTest::newRow("wrong length") << "1101051949"
                                  << "错误的省份证信息!";
}

void LookupWindowsTest::idCard()
{
    QFETCH(QString, number);
    QFETCH(QString, shown);
    Lookups lib;
    TfrmIDCard w;
    w.show();
    w.edtCard->setText(number);
    QTest::keyClick(w.edtCard, Qt::Key_Return);
    // More lines may follow the expected ones, so the comparison covers just the start of the
    // memo.
    QVERIFY2(w.Memo1->toPlainText().startsWith(shown), qPrintable(w.Memo1->toPlainText()));
    // The date must appear whenever the number was read, also after the complaint about the check
    // character: 19491231 becomes 1949年12月31日.
    if (shown.contains(QStringLiteral("查身份证")))
        QVERIFY(w.Memo1->toPlainText().contains(QStringLiteral("出生日期：1949年12月31日")));
}

// The windows are widgets and need a QApplication, which this macro creates before it runs the
// tests.
QTEST_MAIN(LookupWindowsTest)
#include "LookupWindowsTest.moc"
