// The record form's small input and window rules without widgets: the range check of an edit, the
// engines IBus lists, the statistics command's branch and a picture's height at a width.

#include "recordform/core/FormAids.h"

#include <QTest>

using namespace zel::form;

// Qt Test runs a slot once per row of the slot of the same name ending in _data, and runs
// rangeOfEdit and statistics once, as they have none. The slots share no state, so rows can be
// added or reordered freely.
class FormAidsTest : public QObject {
    Q_OBJECT
private slots:
    // Bounds as the dictionary gives them, both included; an empty text passes; a text that is
    // not a number gets the range message like one outside.
    void rangeCheck_data()
    {
        // The values of a row must follow the order of these columns, and QFETCH must use their
        // names and types. The bounds are texts because the message repeats them exactly as given.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty") << ""
                               << "1"
                               << "100" << true;
        // A text of blanks alone counts as empty, so it passes instead of being refused as no
        // number.
        QTest::newRow("blanks") << "   "
                                << "1"
                                << "100" << true;
        QTest::newRow("inside") << "50"
                                << "1"
                                << "100" << true;
        QTest::newRow("minimum") << "1"
                                 << "1"
                                 << "100" << true;
        QTest::newRow("maximum") << "100"
                                 << "1"
                                 << "100" << true;
        // The comparison keeps fractions: 0.999 rounded to a whole number would be 1 and pass.
        QTest::newRow("just below") << "0.999"
                                    << "1"
                                    << "100" << false;
        QTest::newRow("just above") << "100.001"
                                    << "1"
                                    << "100" << false;
        QTest::newRow("fraction bounds") << "-2.5"
                                         << "-2.5"
                                         << "3.75" << true;
        QTest::newRow("below negative") << "-2.51"
                                        << "-2.5"
                                        << "3.75" << false;
        QTest::newRow("not a number") << "abc"
                                      << "1"
                                      << "100" << false;
        QTest::newRow("number and text") << "12kg"
                                         << "1"
                                         << "100" << false;
        // Infinity is refused even between bounds close to the limits of a double.
        QTest::newRow("infinite") << "inf"
                                  << "-1e308"
                                  << "1e308" << false;
        // Comparisons of NaN with a number are false, so testing only for below the minimum or
        // above the maximum would let it through.
        QTest::newRow("not a number value") << "nan"
                                            << "1"
                                            << "100" << false;
    }
    void rangeCheck()
    {
        QFETCH(QString, text);
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(bool, passes);
        // The result is the message itself: empty means that the value is accepted. The braces
        // give the minimum first, then the maximum.
        const QString message = CheckValueRange(text, {minimum, maximum});
        if (passes)
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QCOMPARE(message, QStringLiteral("输入值非法!其范围为:") + minimum + QStringLiteral("至") + maximum);
    }

    // The list holds three lines per edit; an edit not in it has no check.
    void rangeOfEdit()
    {
        // Each group is name, minimum, maximum: DBEdit3 stands at index 3, with "-5" and "5.5"
        // after it.
        const QStringList list{"DBEdit1", "1", "9", "DBEdit3", "-5", "5.5"};
        QCOMPARE(RangeOfEdit(list, QStringLiteral("DBEdit3"))->maximum, QStringLiteral("5.5"));
        QCOMPARE(RangeOfEdit(list, QStringLiteral("DBEdit1"))->minimum, QStringLiteral("1"));
        QVERIFY(!RangeOfEdit(list, QStringLiteral("DBEdit2")));
        // The text "1" does stand in the list, at index 1, so a search must look at every third
        // entry only.
        QVERIFY(!RangeOfEdit(list, QStringLiteral("1"))); // a bound is not a name
        // A group cut off before its maximum gives no range.
        QVERIFY(!RangeOfEdit({"DBEdit1", "1"}, QStringLiteral("DBEdit1")));
    }

    void ibusEngines_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("descriptions");
        // Engine lines are indented and language lines are not. A colon can't tell them apart,
        // since the name xkb:us::eng holds colons too.
        QTest::newRow("languages") << QByteArray("language: Chinese\n  pinyin - Pinyin\n  libpinyin - 智能拼音\n"
                                                 "language: English\n  xkb:us::eng - English (US)\n")
                                   << QStringList{"pinyin", "libpinyin", "xkb:us::eng"}
                                   << QStringList{"Pinyin", QStringLiteral("智能拼音"), "English (US)"};
        // A line without " - " is all name and leaves the description empty. The carriage return
        // and the blank after Anthy are dropped.
        QTest::newRow("CR LF, tabs, no description") << QByteArray("language: Other\r\n\trime\r\n  anthy - Anthy \r\n")
                                                     << QStringList{"rime", "anthy"} << QStringList{"", "Anthy"};
        QTest::newRow("nothing") << QByteArray() << QStringList{} << QStringList{};
        QTest::newRow("an error text") << QByteArray("Can't connect to IBus.\n") << QStringList{} << QStringList{};
        // The first pinyin wins, with description "a". Names that start with a dash or hold a
        // blank are left out, as is the blank line.
        QTest::newRow("twice, option-like, blanks")
            << QByteArray("  pinyin - a\n  pinyin - b\n  --help - x\n   \n  two words - y\n") << QStringList{"pinyin"}
            << QStringList{"a"};
    }
    void ibusEngines()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, names);
        QFETCH(QStringList, descriptions);
        QStringList gotNames, gotDescriptions;
        for (const InputEngine& e : ParseIbusEngineList(output)) {
            gotNames << e.name;
            gotDescriptions << e.description;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotDescriptions, descriptions);
    }

    void statistics()
    {
        // With true there is nothing to ask and the text is the second argument; with false there
        // is a question, the text is the third argument and directSource is set.
        const StatisticsCall withFields = DecideStatistics(true, QStringLiteral("设备登记"), QStringLiteral("设备"));
        QVERIFY(withFields.question.isEmpty());
        QCOMPARE(withFields.text, QStringLiteral("设备登记"));
        QVERIFY(!withFields.directSource);
        const StatisticsCall none = DecideStatistics(false, QStringLiteral("设备登记"), QStringLiteral("设备"));
        QCOMPARE(none.question,
                 QStringLiteral(
                     "没有定义统计项（定义方法：\"系统\"菜单下\"数据字典\"命令）。可以对所有字段进行统计，确定吗？"));
        QCOMPARE(none.text, QStringLiteral("设备"));
        QVERIFY(none.directSource);
    }

    void pictureAspect_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("expected");
        // 120 * 400 / 300 = 160; the height passed in, 50, plays no part.
        QTest::newRow("portrait") << 120 << QSize(300, 400) << 50 << 160;
        // 100 * 2 / 3 is 66.67, which must round to 67; cutting off the fraction would give 66.
        QTest::newRow("landscape, rounded") << 100 << QSize(3, 2) << 50 << 67;
        QTest::newRow("same width") << 64 << QSize(64, 48) << 10 << 48;
        // A width of 0 can't be divided by, so the height passed in comes back. The next row does
        // the same with a default QSize, whose sides are both -1.
        QTest::newRow("no picture width") << 100 << QSize(0, 40) << 77 << 77;
        QTest::newRow("no picture") << 100 << QSize() << 77 << 77;
        // The height would be 2000000 * 100000 = 200000000000, too large for a 32-bit int, so the
        // height passed in is kept.
        QTest::newRow("one pixel wide, very tall") << 2000000 << QSize(1, 100000) << 77 << 77;
    }
    void pictureAspect()
    {
        QFETCH(int, width);
        QFETCH(QSize, natural);
        QFETCH(int, height);
        QFETCH(int, expected);
        QCOMPARE(KeepPictureAspect(width, natural, height), expected);
    }
};

// The guiless main creates no GUI application, so widgets can't be used in these tests. The moc
// file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(FormAidsTest)
#include "FormAidsTest.moc"
