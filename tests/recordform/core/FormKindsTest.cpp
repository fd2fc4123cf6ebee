// The three configurations of the record-form engine, the display twin's record condition and the
// states of the automatic layout.

#include "recordform/core/FormKinds.h"

#include <QTest>

using namespace zel::form;

// Puts the form configurations, the parser of record conditions and the automatic layout through
// tables of expected results, without any window. The declarations here let QtTest carry these
// types as table columns. Configurations and conditions are single calls whose result is compared,
// while the layout test passes a state through a list of clicks, the result of one click being the
// input of the next.
Q_DECLARE_METATYPE(FormKind)
Q_DECLARE_METATYPE(RightsRule)
Q_DECLARE_METATYPE(EntryRules)
Q_DECLARE_METATYPE(DesignToolbar)
Q_DECLARE_METATYPE(NavigatorRule)
Q_DECLARE_METATYPE(GridLayouts)

class FormKindsTest : public QObject {
    Q_OBJECT

private slots:
    void configuration_data();
    void configuration();
    void recordCondition_data();
    void recordCondition();
    void autoLayout_data();
    void autoLayout();
};

void FormKindsTest::configuration_data()
{
    // Values in a row follow the order of these columns. QtTest compares types, not meanings, so
    // two neighbouring bools swapped in a row would go unnoticed until the comparison.
    QTest::addColumn<FormKind>("kind");
    QTest::addColumn<RightsRule>("rights");
    QTest::addColumn<EntryRules>("entry");
    QTest::addColumn<DesignToolbar>("toolbar");
    QTest::addColumn<NavigatorRule>("navigator");
    QTest::addColumn<GridLayouts>("grids");
    QTest::addColumn<QString>("layoutQuestion");
    QTest::addColumn<bool>("editQuestion");
    QTest::addColumn<bool>("editNoCancels");
    QTest::addColumn<bool>("boundsFromLayout");
    QTest::addColumn<bool>("titlePanel");
    QTest::addColumn<bool>("groupTree");
    QTest::addColumn<bool>("logRow");
    QTest::addColumn<int>("calcLeft");

    QTest::newRow("record form") << FormKind::Record << RightsRule::Application << EntryRules::All
                                 << DesignToolbar::OnRequest << NavigatorRule::Settings << GridLayouts::All
                                 << QStringLiteral("保存定义的屏幕吗?") << true << true << false << false << true
                                 << true << 160;
    // editQuestion is false while editNoCancels is true: the two are separate settings, and
    // neither follows from the other.
    QTest::newRow("design twin") << FormKind::Design << RightsRule::None << EntryRules::RequiredAndUnique
                                 << DesignToolbar::Visible << NavigatorRule::Settings << GridLayouts::None
                                 << QStringLiteral("窗体界面进行了修改，确认要保存吗?") << false << true << false
                                 << true << false << false << 40;
    // The empty layoutQuestion means this kind has no text for that question. It is also the one
    // kind here that takes its bounds from the layout.
    QTest::newRow("display twin") << FormKind::Display << RightsRule::Link << EntryRules::Display
                                  << DesignToolbar::Absent << NavigatorRule::WithoutRecordCondition
                                  << GridLayouts::DetailOnly << QString() << true << false << true << false << false
                                  << false << 160;
}

void FormKindsTest::configuration()
{
    QFETCH(FormKind, kind);
    const FormConfiguration c = ConfigurationOf(kind);
    QTEST(c.rights, "rights");
    QTEST(c.entryRules, "entry");
    QTEST(c.designToolbar, "toolbar");
    QTEST(c.navigator, "navigator");
    QTEST(c.gridLayouts, "grids");
    QTEST(c.layoutQuestion, "layoutQuestion");
    QTEST(c.editQuestion, "editQuestion");
    QTEST(c.editNoCancels, "editNoCancels");
    QTEST(c.boundsFromLayout, "boundsFromLayout");
    QTEST(c.titlePanel, "titlePanel");
    // designMenu has no column of its own; it is checked through titlePanel, which is true in the
    // design row alone.
    QCOMPARE(c.designMenu, c.titlePanel); // only the design twin lays its form out anew
    QTEST(c.groupTree, "groupTree");
    QTEST(c.logRow, "logRow");
    QTEST(c.calcFieldLeft, "calcLeft");
    // Every configuration narrows records by the user's department.
    QVERIFY(c.departmentCondition);
}

void FormKindsTest::recordCondition_data()
{
    // A blank condition and a refused one both come back without an id. The accepted flag is what
    // tells "every record" from "refused", so a caller must look at it before treating a missing
    // id as no restriction.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("id"); // -1: none

    QTest::newRow("every record") << QString() << true << qint64(-1);
    QTest::newRow("blanks") << QStringLiteral("  ") << true << qint64(-1);
    QTest::newRow("one record") << QStringLiteral(" where id =7") << true << qint64(7);
    QTest::newRow("any case and spacing") << QStringLiteral(" WHERE  ID = 12 ") << true << qint64(12);
    // The whole text has to match: a valid beginning such as "where id =7" does not carry what
    // follows it.
    QTest::newRow("more after the id") << QStringLiteral(" where id =7 or 1=1") << false << qint64(-1);
    QTest::newRow("not a number") << QStringLiteral(" where id =x") << false << qint64(-1);
    QTest::newRow("negative") << QStringLiteral(" where id =-1") << false << qint64(-1);
    // 22 digits exceed the largest qint64, 9223372036854775807, which has 19. The number is
    // refused, not cut short or wrapped.
    QTest::newRow("too long for an id") << QStringLiteral(" where id =1234567890123456789012") << false << qint64(-1);
    QTest::newRow("a number alone") << QStringLiteral("7") << false << qint64(-1);
    QTest::newRow("another field") << QStringLiteral(" where name='a'") << false << qint64(-1);
    QTest::newRow("a statement after") << QStringLiteral(" where id =7; delete from t") << false << qint64(-1);
}

void FormKindsTest::recordCondition()
{
    QFETCH(QString, condition);
    QFETCH(bool, accepted);
    QFETCH(qint64, id);
    const RecordCondition c = ParseRecordCondition(condition);
    QCOMPARE(c.accepted, accepted);
    // -1 can stand for "none" because a negative id is refused, so it never collides with an
    // accepted one.
    QCOMPARE(c.id.value_or(-1), id);
}

void FormKindsTest::autoLayout_data()
{
    // A click is a column count from 2 to 5, or -1 to drop the generated layout.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<bool>("designingBefore");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("generated");
    QTest::addColumn<bool>("discardEnabled");
    QTest::addColumn<bool>("layoutChanged");
    QTest::addColumn<bool>("designing");
    QTest::addColumn<bool>("lastClicksDesign");
    QTest::addColumn<QString>("section");

    QTest::newRow("generate") << QList<int>{3} << false << 3 << true << true << true << true << true
                              << QStringLiteral("NEW");
    // Design mode is already on, so the step does not click the design button, which would switch
    // it off.
    QTest::newRow("generate while designing")
        << QList<int>{2} << true << 2 << true << true << true << true << false << QStringLiteral("NEW");
    // The first click turned design mode on; the second changes the columns to 5 and leaves the
    // mode alone.
    QTest::newRow("regenerate") << QList<int>{3, 5} << false << 5 << true << true << true << true << false
                                << QStringLiteral("NEW");
    // Dropping clicks the design button again to leave design mode, and the section goes back to
    // the stored name. The columns stay at -1 afterwards, unlike the 0 of a state in which nothing
    // was generated.
    QTest::newRow("drop") << QList<int>{3, -1} << false << -1 << false << false << false << false << true
                          << QStringLiteral("设备-7");
    QTest::newRow("drop then generate") << QList<int>{4, -1, 5} << false << 5 << true << true << true << true << true
                                        << QStringLiteral("NEW");
    // With nothing generated there is nothing to drop: the click is refused and the columns keep
    // their initial 0, not -1.
    QTest::newRow("drop before generating")
        << QList<int>{-1} << false << 0 << false << false << false << false << false << QStringLiteral("设备-7");
    QTest::newRow("no such column count")
        << QList<int>{6} << false << 0 << false << false << false << false << false << QStringLiteral("设备-7");
}

void FormKindsTest::autoLayout()
{
    QFETCH(QList<int>, clicks);
    QFETCH(bool, designingBefore);
    AutoLayoutState state;
    state.designing = designingBefore;
    // Starts from the initial state, so the loop can feed step.state to the first click as to
    // later ones.
    AutoLayoutStep step{state, false, false};
    for (int columns : clicks) {
        step = AutoLayoutClick(step.state, columns);
        // Whenever the design button is clicked, design mode flips.
        if (step.clickDesign)
            QVERIFY(step.state.designing != state.designing);
        // Updated after the comparison above, which needs the mode from before the click. Moved
        // ahead of it, the check would compare the state with itself and fail.
        state = step.state;
    }
    QTEST(state.columns, "columns");
    QTEST(state.generated, "generated");
    QTEST(state.discardEnabled, "discardEnabled");
    QTEST(state.layoutChanged, "layoutChanged");
    QTEST(state.designing, "designing");
    // step holds the last click alone. For 4, -1, 5 that is the second generation, which turns
    // design mode on again after the drop.
    QTEST(step.clickDesign, "lastClicksDesign");
    // Only the two refused clicks do nothing.
    const QByteArray tag = QTest::currentDataTag();
    // Tied to the row names in autoLayout_data: renaming a refused row there, or adding another,
    // needs a change here.
    QCOMPARE(step.acts, tag != "drop before generating" && tag != "no such column count");
    // The name passed in comes back unless a layout is generated; then it is NEW, so the stored
    // section is not the one named.
    QTEST(AutoLayoutSection(state, QStringLiteral("设备-7")), "section");
}

QTEST_APPLESS_MAIN(FormKindsTest)
#include "FormKindsTest.moc"
