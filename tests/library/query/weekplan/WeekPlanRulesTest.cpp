// The week plan's rules: the weeks of a year (week 1 may start in December, the last holds
// 31 December), stepping across the turn of the year, the texts above and in the grid, what
// saving a day column does, and the week written as a workbook and read back.

#include "library/output/WeekPlanWorkbook.h"
#include "library/query/WeekPlan.h"
#include "platform/office/OfficeError.h"
#include "platform/office/XlsxDocument.h"
#include "platform/office/ZipPackage.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zel;

// Checks the numbering of a year's weeks, the texts built from it, the choice of what saving a day
// does and the workbook a week is written to. The week functions are tested against each other:
// the Monday of a week, its seven days and the week of a day must agree for each week of the years
// listed. One calendar week at the turn of the year can bear two names, the last of the old year
// and the first of the new, and many of the rows turn on which name is expected. The workbook
// tests go through a real file, read back by cell and as raw XML.
Q_DECLARE_METATYPE(zel::PlanWeek)
Q_DECLARE_METATYPE(zel::PlanDayAction)

class WeekPlanRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Weeks run from Monday to Sunday, and week 1 is the one holding 1 January, however few of its
    // days lie in the year. That gives 53 weeks here, or 54 for a leap year starting on a Sunday.
    void weeksOfYear_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDate>("firstMonday");
        QTest::addColumn<QDate>("lastMonday");
        // 1 January on a Thursday: week 1 starts on Monday 29 December of the year before.
        QTest::newRow("2026 Thursday") << 2026 << 53 << QDate(2025, 12, 29) << QDate(2026, 12, 28);
        QTest::newRow("2015 Thursday") << 2015 << 53 << QDate(2014, 12, 29) << QDate(2015, 12, 28);
        // A leap year starting on a Sunday: 31 December is a Tuesday of a 54th week.
        QTest::newRow("2012 leap Sunday") << 2012 << 54 << QDate(2011, 12, 26) << QDate(2012, 12, 31);
        QTest::newRow("2040 leap Sunday") << 2040 << 54 << QDate(2039, 12, 26) << QDate(2040, 12, 31);
        // The year starts on a Monday, so week 1 has no days of the year before; the last week
        // holds just 30 and 31 December.
        QTest::newRow("2024 Monday") << 2024 << 53 << QDate(2024, 1, 1) << QDate(2024, 12, 30);
        // 1 January is the only day of 2023 in week 1, and the last week ends exactly on 31
        // December.
        QTest::newRow("2023 Sunday") << 2023 << 53 << QDate(2022, 12, 26) << QDate(2023, 12, 25);
    }
    void weeksOfYear()
    {
        QFETCH(int, year);
        QFETCH(int, count);
        QFETCH(QDate, firstMonday);
        QFETCH(QDate, lastMonday);
        QCOMPARE(PlanWeekCount(year), count);
        QCOMPARE(PlanWeekMonday({year, 1}), firstMonday);
        QCOMPARE(PlanWeekMonday({year, count}), lastMonday);
        // The last week must reach the end of the year; a count one too small would fail here. For
        // 2026 it runs from 28 December to 3 January.
        QVERIFY(PlanWeekMonday({year, count}).addDays(6) >= QDate(year, 12, 31));
        // Seven real dates, Monday to Sunday, for every week of the list.
        for (int n = 1; n <= count; ++n) {
            const auto days = PlanWeekDays({year, n});
            for (int i = 0; i < 7; ++i) {
                // The array starts at 0 with Monday, while Qt counts Monday as 1.
                QCOMPARE(days[size_t(i)].dayOfWeek(), i + 1);
                // Weeks follow each other without a gap: week 53 of 2026 starts 364 days after 29
                // December 2025, on 28 December 2026.
                QCOMPARE(days[size_t(i)], firstMonday.addDays(7 * (n - 1) + i));
            }
            for (const QDate& day : days) {
                // Days of the neighbouring year are skipped, because PlanWeekOf() names a week
                // after the day's own year: 29 December 2025 lies in week 1 of 2026 but is
                // answered as week 53 of 2025.
                if (day.year() == year)
                    QCOMPARE(PlanWeekOf(day), (PlanWeek{year, n}));
            }
        }
    }

    void weekOfDay_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<PlanWeek>("week");
        // From 29 December 2025 to this Monday are 350 days, 50 full weeks, so it opens week 51.
        QTest::newRow("Monday") << QDate(2026, 12, 14) << PlanWeek{2026, 51};
        QTest::newRow("Sunday ends the week") << QDate(2026, 12, 20) << PlanWeek{2026, 51};
        QTest::newRow("1 January, Thursday") << QDate(2026, 1, 1) << PlanWeek{2026, 1};
        QTest::newRow("first Sunday") << QDate(2026, 1, 4) << PlanWeek{2026, 1};
        // This day shares its calendar week with 1 January 2026, which two rows above is week 1 of
        // 2026. The year of the day decides.
        QTest::newRow("31 December in its own year") << QDate(2025, 12, 31) << PlanWeek{2025, 53};
        QTest::newRow("leap Sunday year's last day") << QDate(2012, 12, 31) << PlanWeek{2012, 54};
        QTest::newRow("1 January on a Sunday") << QDate(2012, 1, 1) << PlanWeek{2012, 1};
        // Week 1 of 2012 ended with its only day of that year, so the very next day is already
        // week 2.
        QTest::newRow("Monday after it") << QDate(2012, 1, 2) << PlanWeek{2012, 2};
    }
    void weekOfDay()
    {
        QFETCH(QDate, day);
        QFETCH(PlanWeek, week);
        QCOMPARE(PlanWeekOf(day), week);
        const auto days = PlanWeekDays(week);
        // Whatever name the week gets, its seven days must contain the day asked for.
        QVERIFY(days[0] <= day && day <= days[6]);
    }

    void stepAcrossYears_data()
    {
        QTest::addColumn<PlanWeek>("from");
        QTest::addColumn<int>("delta");
        QTest::addColumn<PlanWeek>("to");
        QTest::addColumn<QDate>("monday");
        QTest::newRow("next inside the year") << PlanWeek{2026, 52} << 1 << PlanWeek{2026, 53} << QDate(2026, 12, 28);
        // Week 1 of 2027 is the same seven days as week 53 of 2026. Going there would show the
        // same week twice, so the step lands on week 2.
        QTest::newRow("next after the last week") << PlanWeek{2026, 53} << 1 << PlanWeek{2027, 2} << QDate(2027, 1, 4);
        // The same rule backwards: week 53 of 2025 is the week being left, so the step goes on to
        // week 52.
        QTest::newRow("before week 1") << PlanWeek{2026, 1} << -1 << PlanWeek{2025, 52} << QDate(2025, 12, 22);
        // The shared week keeps the year one came from: it is week 1 of 2027 here, though its
        // Monday lies in 2026.
        QTest::newRow("back into the shared week")
            << PlanWeek{2027, 2} << -1 << PlanWeek{2027, 1} << QDate(2026, 12, 28);
        QTest::newRow("after week 54") << PlanWeek{2012, 54} << 1 << PlanWeek{2013, 2} << QDate(2013, 1, 7);
    }
    void stepAcrossYears()
    {
        QFETCH(PlanWeek, from);
        QFETCH(int, delta);
        QFETCH(PlanWeek, to);
        QFETCH(QDate, monday);
        QCOMPARE(PlanWeekStep(from, delta), to);
        QCOMPARE(PlanWeekMonday(to), monday);
        // Whatever the names do, a step must move the Monday by exactly 7 days.
        QCOMPARE(PlanWeekMonday(from).daysTo(monday), 7 * delta);
    }

    void texts()
    {
        // The names start with Sunday at index 1 and end with Saturday at 7, unlike Qt's
        // dayOfWeek(), which gives Sunday 7. A day number must be converted before it is used as
        // an index.
        QCOMPARE(PlanWeekDayNames()[1], QStringLiteral("星期日"));
        QCOMPARE(PlanWeekDayNames()[7], QStringLiteral("星期六"));
        // The flag adds the date on a second line; without it the header is the weekday alone.
        QCOMPARE(PlanDayHeader(QDate(2025, 12, 29), true), QStringLiteral("星期一\n2025-12-29"));
        QCOMPARE(PlanDayHeader(QDate(2026, 1, 4), false), QStringLiteral("星期日"));
        // Week 1 of 2026 keeps its year although it starts in December.
        QCOMPARE(PlanWeekTitle({2026, 1}, QDate(2025, 12, 29), QDate(2026, 1, 2)),
                 QStringLiteral("2026年第1周一周工作安排(12月29日-01月02日)"));
        QCOMPARE(PlanTodayText(QDate(2026, 12, 14)), QStringLiteral("2026年12月14日   星期一"));
    }

    // The action follows from comparing what was shown with what was edited, and then from how
    // many rows the day has stored now. That number can differ from what was shown, as in the rows
    // "gone meanwhile".
    void saveDecision_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("note");
        QTest::addColumn<PlanDayAction>("action");
        // shown/edited: morning|afternoon
        QTest::newRow("untouched row") << "会议|"
                                       << "会议|" << 1 << false << PlanDayAction::None;
        QTest::newRow("two rows shown empty, untouched") << "|"
                                                         << "|" << 2 << false << PlanDayAction::None;
        QTest::newRow("typed into an empty day") << "|"
                                                 << "|出差" << 0 << false << PlanDayAction::Insert;
        // Blanks and line breaks count as empty, so they do not create a row.
        QTest::newRow("blanks into an empty day") << "|"
                                                  << "  |\n"
                                                  << 0 << false << PlanDayAction::None;
        QTest::newRow("changed row") << "会议|"
                                     << "会议|培训" << 1 << false << PlanDayAction::Update;
        // Two stored rows are shown as an empty day, yet typing into it changes what is stored and
        // adds no third row.
        QTest::newRow("typed into a day of two rows") << "|"
                                                      << "值班|" << 2 << false << PlanDayAction::Update;
        QTest::newRow("cleared row") << "会议|培训"
                                     << "|" << 1 << false << PlanDayAction::Delete;
        QTest::newRow("cleared to blanks") << "会议|"
                                           << " |" << 1 << false << PlanDayAction::Delete;
        // A note hangs on the stored row and would be lost with it, so the texts are emptied and
        // the row stays.
        QTest::newRow("cleared row keeps its note") << "会议|"
                                                    << "|" << 1 << true << PlanDayAction::Clear;
        // Nothing is left to delete, so clearing needs no action; an edited text in the same
        // situation is inserted anew.
        QTest::newRow("cleared, row gone meanwhile") << "会议|"
                                                     << "|" << 0 << false << PlanDayAction::None;
        QTest::newRow("edited, row gone meanwhile") << "会议|"
                                                    << "会谈|" << 0 << false << PlanDayAction::Insert;
    }
    void saveDecision()
    {
        QFETCH(QString, shown);
        QFETCH(QString, edited);
        QFETCH(int, rows);
        QFETCH(bool, note);
        QFETCH(PlanDayAction, action);
        // The text before the bar is the morning, the one after it the afternoon. The bar must be
        // there even for an empty day, as both parts are read.
        auto texts = [](const QString& s) {
            const QStringList parts = s.split(u'|');
            return PlanDayTexts{parts[0], parts[1]};
        };
        QCOMPARE(DecidePlanDay(texts(shown), texts(edited), rows, note), action);
    }

    // The number of columns includes the label column, 1 + 7 or 1 + 5, and the title is merged
    // across all of them.
    void workbook_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("merge");
        QTest::newRow("7 days") << 8 << "A1:H1";
        QTest::newRow("5 days") << 6 << "A1:F1";
    }
    void workbook()
    {
        QFETCH(int, columns);
        QFETCH(QString, merge);
        // Three rows: the headers, the mornings and the afternoons, each with its label or an
        // empty corner in front.
        QList<QStringList> cells(3);
        cells[0] << QString();
        cells[1] << QStringLiteral("       上      午");
        cells[2] << QStringLiteral("       下      午");
        for (int c = 1; c < columns; ++c) {
            // The base date is a Sunday, so column 1 becomes Monday, 14 December.
            cells[0] << PlanDayHeader(QDate(2026, 12, 13).addDays(c), false);
            cells[1] << QStringLiteral("  上午%1 ").arg(c);
            // One empty cell in the middle of the grid, checked further down for its text and its
            // frame.
            cells[2] << (c == 3 ? QString() : QStringLiteral("下午%1").arg(c));
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("周工作安排.xlsx"));
        const QString title = QStringLiteral("2026年第51周一周工作安排(12月14日-12月20日)");
        WriteWeekPlanWorkbook(file, title, cells);

        auto book = office::XlsxDocument::load(file);
        QCOMPARE(book.sheetNames(), QStringList{QStringLiteral("sheet1")});
        // The sheet is counted from 0, rows and columns from 1. The title takes row 1, so row r of
        // the cells is found in row r + 2.
        QCOMPARE(book.cellText(0, 1, 1), title);
        QCOMPARE(book.cellText(0, 2, 2), QStringLiteral("星期一"));
        QCOMPARE(book.cellText(0, 3, 1), QStringLiteral("上      午")); // trimmed
        QCOMPARE(book.cellText(0, 3, 2), QStringLiteral("上午1"));
        // The cell left empty above: column index 3 is the sheet's fourth column.
        QCOMPARE(book.cellText(0, 4, 4), QString());
        QCOMPARE(book.cellText(0, 3, columns), QStringLiteral("上午%1").arg(columns - 1));
        QCOMPARE(book.cellText(0, 3, columns + 1), QString());
        // The whole grid is framed, an empty cell too, nothing beside it.
        QVERIFY(book.hasAllBorders(0, 2, 1));
        // A frame drawn only around cells with text would miss this one.
        QVERIFY(book.hasAllBorders(0, 4, 4));
        QVERIFY(book.hasAllBorders(0, 4, columns));
        // Row 5 and the column after the last lie just outside the grid and must stay unframed.
        QVERIFY(!book.hasAllBorders(0, 5, 1));
        QVERIFY(!book.hasAllBorders(0, 2, columns + 1));

        const auto zip = office::ZipPackage::load(file);
        const QByteArray sheet = zip.part(QStringLiteral("xl/worksheets/sheet1.xml"));
        // The merged range is looked up in the sheet's XML itself; on failure the whole XML is
        // printed.
        QVERIFY2(sheet.contains("<mergeCell ref=\"" + merge.toLatin1() + "\"/>"), sheet.constData());
        QVERIFY(sheet.contains("width=\"10.7109375\""));
        const QByteArray styles = zip.part(QStringLiteral("xl/styles.xml"));
        // Both colours belong to the table of 7 days: they must be in the styles with 8 columns
        // and absent with 6.
        QCOMPARE(styles.contains("FF0000FF"), columns == 8);
        QCOMPARE(styles.contains("FFFF0000"), columns == 8);
        QVERIFY(styles.contains("wrapText=\"1\""));
    }

    void workbookInMissingFolder()
    {
        QTemporaryDir dir;
        // The folder "none" is not created on the way; writing into it has to end in an
        // OfficeError, which a caller can catch.
        QVERIFY_THROWS_EXCEPTION(zel::office::OfficeError,
                                 WriteWeekPlanWorkbook(dir.filePath(QStringLiteral("none/x.xlsx")), QStringLiteral("t"),
                                                       {{QStringLiteral("a")}}));
    }
};

// Like the statistics test, this runs without a GUI application.
QTEST_GUILESS_MAIN(WeekPlanRulesTest)
#include "WeekPlanRulesTest.moc"
