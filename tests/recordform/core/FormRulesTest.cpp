// Which buttons the record form shows for a user's rights in each mode, and what closing the form
// does with the record being entered, the changed layout and the closing question.

#include "recordform/core/FormRules.h"

#include <QTest>

using namespace zel::form;

// QTest's data tables can hold only types known to the meta-type system, so addColumn and QFETCH
// on these two structs would not compile without the declarations.
Q_DECLARE_METATYPE(zel::form::ButtonInput)
Q_DECLARE_METATYPE(zel::form::CloseFacts)

namespace {

// "add,del,modi,save,can,print|confirm,nav,files,menus,right" as 0/1 flags.
QString flags(const FormButtons& b)
{
    // The lambda returns characters rather than numbers, so the sum builds a string: six edit
    // buttons, a bar, then five form-wide flags.
    auto f = [](bool v) { return v ? QLatin1Char('1') : QLatin1Char('0'); };
    return QString() + f(b.add) + f(b.remove) + f(b.modify) + f(b.save) + f(b.cancel) + f(b.print) + '|'
        + f(b.confirmEnabled) + f(b.fullNavigator) + f(b.fileCommands) + f(b.editMenus) + f(b.toolBarRight);
}

// The defaults describe a form in neither query nor update mode with its top bar visible, so a row
// spells out a flag only where it departs from that.
ButtonInput input(int level, FormRights rights, FormMode mode, bool query = false, bool update = false,
                  bool coolBar = true)
{
    ButtonInput in;
    in.userLevel = level;
    in.rights = rights;
    in.mode = mode;
    in.queryMode = query;
    in.updateMode = update;
    in.coolBarVisible = coolBar;
    return in;
}

} // namespace

class FormRulesTest : public QObject {
    Q_OBJECT

private slots:
    // QTest pairs each slot with the one of the same name plus "_data" and runs it once for each
    // row, so both names must change together.
    void modeText_data();
    void modeText();
    void buttons_data();
    void buttons();
    void closing_data();
    void closing();
};

void FormRulesTest::modeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::newRow("add") << "add" << int(FormMode::Add);
    QTest::newRow("edit") << "edit" << int(FormMode::Edit);
    QTest::newRow("display") << "display" << int(FormMode::Display);
    QTest::newRow("empty") << "" << int(FormMode::Standalone);
    // Matching is case-sensitive: "Add" falls back to Standalone just as empty text does.
    QTest::newRow("other case is no mode") << "Add" << int(FormMode::Standalone);
}

void FormRulesTest::modeText()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QCOMPARE(int(FormModeFromText(text)), mode);
}

void FormRulesTest::buttons_data()
{
    QTest::addColumn<ButtonInput>("in");
    QTest::addColumn<QString>("expected");
    // The rows built on this expect all six edit flags to be 0, so they rely on a default
    // FormRights granting nothing.
    const FormRights none;
    const FormRights all{true, true, true, true};
    // The values are positional. This one yields "100110": adding also needs save and cancel,
    // while print stays off because it follows the fourth right.
    const FormRights addOnly{true, false, false, false};
    const FormRights updatePrint{false, false, true, true};
    // Level 0 gets all six buttons although no right is granted; the next row gives level 2 the
    // same empty rights and gets none.
    QTest::newRow("administrator ignores the rights row") << input(0, none, FormMode::Standalone) << "111111|11110";
    QTest::newRow("user without rights") << input(2, none, FormMode::Edit) << "000000|11110";
    QTest::newRow("user with every right") << input(1, all, FormMode::Add) << "111111|11110";
    QTest::newRow("add right saves and cancels") << input(2, addOnly, FormMode::Add) << "100110|11110";
    QTest::newRow("update right saves, no add") << input(2, updatePrint, FormMode::Edit) << "001111|11110";
    // Query mode outweighs even level 0 with full rights: of the eleven flags only print and
    // confirm stay on.
    QTest::newRow("query mode hides the edit buttons") << input(0, all, FormMode::Standalone, true) << "000001|10000";
    QTest::newRow("update mode: no adding or deleting") << input(2, all, FormMode::Edit, false, true) << "001111|11110";
    QTest::newRow("display disables confirming") << input(0, all, FormMode::Display) << "111111|01110";
    // The right tool bar needs both conditions, display mode and a hidden top bar. The rows before
    // and after this one each drop one of them and expect 0.
    QTest::newRow("display without the top bar shows the right one")
        << input(0, all, FormMode::Display, false, false, false) << "111111|01111";
    QTest::newRow("hidden top bar outside display keeps the right one hidden")
        << input(0, all, FormMode::Edit, false, false, false) << "111111|11110";
}

void FormRulesTest::buttons()
{
    QFETCH(ButtonInput, in);
    QFETCH(QString, expected);
    // Comparing one string makes a failure show the whole button set, not just the first flag that
    // differs.
    QCOMPARE(flags(DecideFormButtons(in)), expected);
}

void FormRulesTest::closing_data()
{
    // The answers and outcomes are given in order; the steps taken are compared as letters:
    // R ask record, P post, C cancel record, L ask layout, S save layout, Q ask confirm,
    // K keep open, X close.
    QTest::addColumn<CloseFacts>("facts");
    // Each letter is used up by one call on the machine. Cancelling the record takes no letter, so
    // "n" alone is enough for the steps "RCX".
    QTest::addColumn<QString>("script"); // y/n/c answers, p/r post done/refused, s/f saved/failed
    QTest::addColumn<QString>("steps");
    QTest::newRow("nothing to ask") << CloseFacts{} << ""
                                    << "X";
    QTest::newRow("editing, yes posts and closes") << CloseFacts{true} << "yp"
                                                   << "RPX";
    QTest::newRow("editing, yes but the post is refused") << CloseFacts{true} << "yr"
                                                          << "RPK";
    QTest::newRow("editing, no cancels the record") << CloseFacts{true} << "n"
                                                    << "RCX";
    QTest::newRow("editing, cancel keeps the record") << CloseFacts{true} << "c"
                                                      << "RK";
    QTest::newRow("layout changed, yes saves") << CloseFacts{false, true} << "ys"
                                               << "LSX";
    QTest::newRow("layout changed, saving fails") << CloseFacts{false, true} << "yf"
                                                  << "LSK";
    QTest::newRow("layout changed, no closes unsaved") << CloseFacts{false, true} << "n"
                                                       << "LX";
    QTest::newRow("layout changed, cancel") << CloseFacts{false, true} << "c"
                                            << "LK";
    // Traced: R is answered y and gives P, p gives L, y gives S, s gives X. The third fact is set
    // too, yet no Q appears, because the layout question replaces it.
    QTest::newRow("record, then layout") << CloseFacts{true, true, true} << "ypys"
                                         << "RPLSX";
    QTest::newRow("refused post never asks for the layout") << CloseFacts{true, true} << "yr"
                                                            << "RPK";
    // Even an answer of no, which leaves the layout unsaved, does not bring the closing question
    // back.
    QTest::newRow("changed layout skips the closing question") << CloseFacts{false, true, true} << "n"
                                                               << "LX";
    QTest::newRow("closing question yes") << CloseFacts{false, false, true} << "y"
                                          << "QX";
    // Here no keeps the form open, unlike the record and layout questions, where no still leads to
    // closing and cancel keeps it open.
    QTest::newRow("closing question no") << CloseFacts{false, false, true} << "n"
                                         << "QK";
    QTest::newRow("relogin skips the closing question") << CloseFacts{false, false, true, true} << ""
                                                        << "X";
    QTest::newRow("relogin still asks for the record") << CloseFacts{true, false, true, true} << "n"
                                                       << "RCX";
}

void FormRulesTest::closing()
{
    QFETCH(CloseFacts, facts);
    QFETCH(QString, script);
    QFETCH(QString, steps);

    // The enumerator's number is the index into this string, so the letters must stay in the order
    // in which CloseStep declares its steps.
    auto letter = [](CloseStep s) { return QString("RPCLSQKX").at(int(s)); };
    ClosingMachine m(facts);
    QString taken(letter(m.start()));
    int i = 0;
    // The loop tests next() again on each pass, so the test relies on that call reporting the
    // current step without advancing.
    while (m.next() != CloseStep::Close && m.next() != CloseStep::KeepOpen) {
        CloseStep s = m.next();
        if (s == CloseStep::CancelRecord) {
            s = m.recordCancelled();
        } else {
            // A machine that asks for more than the row foresees fails here with the steps so far,
            // instead of reading past the end of the script.
            QVERIFY2(i < script.size(), qPrintable("script ended at " + taken));
            const QChar c = script.at(i++);
            // The letter, not the current step, selects the call, so a row's letters must be of
            // the kind the machine is waiting for at that point.
            if (c == 'y' || c == 'n' || c == 'c')
                s = m.answer(c == 'y' ? Answer::Yes : c == 'n' ? Answer::No : Answer::Cancel);
            else if (c == 'p' || c == 'r')
                s = m.postDone(c == 'p');
            else
                s = m.layoutSaved(c == 's');
        }
        // What is recorded is the step returned by the call, while the loop goes by next(); a row
        // passes only when the two agree.
        taken += letter(s);
    }
    QCOMPARE(taken, steps);
    // Leftover letters mean the machine finished before asking everything the row expected, which
    // the steps alone might not make clear.
    QCOMPARE(i, script.size());
}

QTEST_GUILESS_MAIN(FormRulesTest)
#include "FormRulesTest.moc"
