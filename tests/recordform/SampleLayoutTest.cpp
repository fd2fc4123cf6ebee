// The record forms of every application of the sample library, laid out as stored and generated
// in two to five columns: no control stands over another, so every control can be read and
// clicked. Lines and frames are drawn around controls on purpose and are left out.

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/directory/CurrentApplication.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/LayoutModel.h"
#include "support/RecordedMessages.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zel::form::ElementKind;

// Builds a sample library with the zelsql program, opens the record form of each listed
// application and compares the rectangles of its visible controls pair by pair. The setup leaves
// the open connection and the global settings in place for the whole run, and the data function
// reads its titles through that connection, so nothing works unless the setup has succeeded. One
// form serves a whole row: its stored layout is checked first, then the same window is rebuilt
// with two to five generated columns and checked after each rebuild.
class SampleLayoutTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Owns what the global DModule points to, so the global is cleared before this is reset.
    // Declared after dir, it is also destroyed before the folder that holds the library file.
    std::unique_ptr<TDModule> module;

    static QString rectText(const QRect& r)
    {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    // "a / b" for every two controls of a page that intersect.
    static QStringList overlaps(TfrmMdiChildNew& form)
    {
        QStringList found;
        // ElementWidgets and PlannedElements run in parallel: one index gives the widget and its
        // plan. An entry may be null. isVisibleTo the parent looks at the control's own hiding, so
        // controls on a page that is not in front still count.
        QList<QWidget*> controls;
        for (qsizetype i = 0; i < form.ElementWidgets.size(); ++i) {
            QWidget* w = form.ElementWidgets[i];
            const ElementKind kind = form.PlannedElements[i].kind;
            if (w && w->isVisibleTo(w->parentWidget()) && kind != ElementKind::Bevel && kind != ElementKind::Shape)
                controls << w;
        }
        // j starts after i, so a pair is reported once and no control meets itself. Geometry is
        // relative to the parent, hence the comparison of parents first. Controls that merely
        // touch pass: one at x 0 with width 10 covers 0 to 9 and does not intersect one starting
        // at 10.
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                if (controls[i]->parentWidget() == controls[j]->parentWidget()
                    && controls[i]->geometry().intersects(controls[j]->geometry()))
                    found << controls[i]->objectName() + QLatin1Char('(') + controls[i]->toolTip().section(u':', 0, 0)
                            + QStringLiteral(") / ") + controls[j]->objectName() + QLatin1Char('(')
                            + controls[j]->toolTip().section(u':', 0, 0) + QStringLiteral(") at ")
                            + rectText(controls[i]->geometry()) + QStringLiteral(" and ")
                            + rectText(controls[j]->geometry());
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ResetGlobalState();
        session().NetworkMode = false;
        // The sample library as the program folder's layout script builds it.
        const QString zelsql = QDir(qEnvironmentVariable("ZEL_BIN_DIR")).filePath(QStringLiteral("zelsql"));
        const QString library = dir.filePath(QStringLiteral("vobn.zel"));
        // One argument list for a single run: the library, then a -f pair for each script, sorted
        // by file name so that the order does not depend on the file system.
        QStringList scripts{library};
        for (const QFileInfo& f : QDir(QStringLiteral(ZEL_SOURCE_DIR "/data/sample"))
                                      .entryInfoList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            scripts << QStringLiteral("-f") << f.filePath();
        // The library has to be created before the scripts run on it, hence two runs in this
        // order.
        for (const QStringList& arguments : {QStringList{QStringLiteral("--create"), library}, scripts}) {
            QProcess run;
            run.start(zelsql, arguments);
            // Also false when the program cannot be started, so a wrong ZEL_BIN_DIR fails here. A
            // failure in initTestCase keeps QtTest from running the rows.
            QVERIFY(run.waitForFinished(120000));
            QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        }
        module = std::make_unique<TDModule>();
        DModule = module.get();
        module->ADOConnection->open(LibraryConnectionString(library), true);
        ProgramDir = dir.path() + QLatin1Char('/');
        QDir(dir.path()).mkpath(QStringLiteral("ini"));
        ShowMessageHook = testsupport::recordMessage;
        FullUIMode = true;
        session().UserLevel = 0;
    }
    void cleanupTestCase()
    {
        DModule = nullptr;
        module.reset();
    }

    void noControlOverlaps_data()
    {
        QTest::addColumn<QString>("title");
        QStringList titles;
        // The same flag value is passed to ReadApplication in the test, so a title found here can
        // be read back there.
        LibraryQuery q(QStringLiteral("select AppTitle, FirstTable from usys_system where Flag='0'"));
        for (q.first(); !q.eof(); q.next())
            if (!q.trimmed(QStringLiteral("FirstTable")).isEmpty()
                && !titles.contains(q.trimmed(QStringLiteral("AppTitle"))))
                titles << q.trimmed(QStringLiteral("AppTitle"));
        // Guards against passing on next to nothing: with an empty or nearly empty list the rows
        // would vanish without a failure.
        QVERIFY(titles.size() > 5);
        for (const QString& title : std::as_const(titles))
            QTest::newRow(title.toUtf8().constData()) << title;
    }
    void noControlOverlaps()
    {
        QFETCH(QString, title);
        const std::optional<ApplicationRow> row = ReadApplication(title, QStringLiteral("0"));
        QVERIFY(row);
        ::FormTableName = row->app.appTable;
        testsupport::messages.clear();
        TfrmMdiChildNew form(row->app, FormOpening{QString(), nullptr, zel::db::NoBookmark, title});
        // Answers No at once, so a question from the form cannot hold up the run.
        form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
        form.show();
        // A form without elements would have no overlaps and pass for the wrong reason.
        QVERIFY(!form.ElementWidgets.isEmpty());
        QVERIFY2(overlaps(form).isEmpty(), qPrintable(QStringLiteral("stored: ") + overlaps(form).join(u"; ")));

        // Generated, in the column style of a generated layout.
        form.context().formStyle = 1;
        // The automatic layout is switched on just for the rebuild and off again before the check.
        // NEW is the section name AutoLayoutSection gives a generated layout.
        for (int columns = 2; columns <= 5; ++columns) {
            form.AutoLayoutColumns = columns;
            form.AutoLayoutActive = true;
            form.LayoutSection = QStringLiteral("NEW");
            form.RebuildFormControls();
            form.AutoLayoutActive = false;
            QVERIFY2(overlaps(form).isEmpty(),
                     qPrintable(QString::number(columns) + QStringLiteral(" columns: ") + overlaps(form).join(u"; ")));
            // No generated field control or label starts at the surface's very edge.
            for (qsizetype i = 0; i < form.ElementWidgets.size(); ++i) {
                // Index 0 is a valid field, so the test is >= 0; elements without a field are left
                // out. An x of 0 or 1 fails, 2 passes.
                const QWidget* w = form.ElementWidgets[i];
                if (w && w->isVisibleTo(w->parentWidget()) && form.PlannedElements[i].fieldIndex >= 0)
                    QVERIFY2(w->x() >= 2, qPrintable(w->objectName()));
            }
        }
        form.close();
    }
};

QTEST_MAIN(SampleLayoutTest)
#include "SampleLayoutTest.moc"
