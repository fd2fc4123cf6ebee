// The record form's design-mode switch: the page's controls stop taking input and the press goes
// to the designer; the tools are enabled only while designing; design off gives the controls back
// and keeps every control where it was; the page colour.

#include "FormFixture.h"

#include "platform/db/Table.h"
#include "platform/text/IniFile.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormFormatTools.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/DesignTools.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// Walks the line edits under the page surface and takes the first one that elementIndex knows as a
// form element; edits with a negative index are passed over. Gives null when no edit qualifies.
QLineEdit* firstFieldEdit(TfrmMdiChildNew& form)
{
    for (QLineEdit* e : form.SizerPanel1->surface()->findChildren<QLineEdit*>())
        if (form.elementIndex(e) >= 0)
            return e;
    return nullptr;
}

} // namespace

// Each slot builds its own FormFixture first and the form after it, so the form is destroyed
// before the library it was opened on, and no form carries over from one slot to the next.
class FormDesignerTest : public QObject {
    Q_OBJECT

private slots:
    void switchInAndOut()
    {
        FormFixture lib;
        // The flag is global, so it is raised just around the constructor and dropped again at
        // once; left true it would reach the forms that later slots open.
        ShowDesignToolbar = true; // as a new form opens
        TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
        ShowDesignToolbar = false;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        FormDesigner& d = *form.Designer;
        QVERIFY(d.Design1->isEnabled());
        QVERIFY(!d.Design4->isEnabled()); // only the switch until design mode is on
        QLineEdit* edit = firstFieldEdit(form);
        QVERIFY(edit);
        // Taken before design mode starts, because the checks after switching back compare against
        // these two values.
        const QRect bounds = edit->geometry();
        const Qt::FocusPolicy focus = edit->focusPolicy();

        // Qt gives keyboard focus to a widget only inside the active window, so without this wait
        // the hasFocus check on the font name box could fail for reasons outside the designer.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        d.Design1Click();
        QVERIFY(d.InDesignMode);
        QVERIFY(d.FormatTools->FontName->hasFocus()); // designing starts at the font name
        QVERIFY(form.LayoutChanged);
        QVERIFY(form.SizerPanel1->Designing);
        QVERIFY(d.Design4->isEnabled());
        QVERIFY(d.Timer1->isActive());
        QCOMPARE(form.CurrentPage, 1);
        // QTest sends the keys straight to the edit, focused or not, so unchanged text shows that
        // design mode itself holds input back and not merely that the edit lacks focus.
        const QString before = edit->text();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("xyz"));
        // The cast gives both sides the type QWidget*, which QCOMPARE needs to compare them.
        QCOMPARE(form.SizerPanel1->LastTarget.data(), static_cast<QWidget*>(edit));
        QCOMPARE(edit->text(), before);
        QVERIFY(!edit->hasFocus());

        // The same call toggles: the first entered design mode, this one leaves it. The page must
        // then have its old focus policy and geometry back, while the last pressed control stays
        // remembered.
        d.Design1Click();
        QVERIFY(!d.InDesignMode);
        QVERIFY(!form.SizerPanel1->Designing);
        QVERIFY(!d.Design4->isEnabled());
        QVERIFY(!d.Timer1->isActive());
        QCOMPARE(edit->focusPolicy(), focus);
        QCOMPARE(edit->geometry(), bounds);
        QCOMPARE(form.SizerPanel1->LastTarget.data(), static_cast<QWidget*>(edit)); // kept
        delete edit;
        QVERIFY(form.SizerPanel1->LastTarget.isNull()); // never read once gone
    }

    void elementsAndDelete()
    {
        FormFixture lib;
        TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        FormDesigner& d = *form.Designer;
        QStringList asked;
        bool answer = false;
        // Stands in for the question box. It records each text and returns the current value of
        // answer by reference, so the test can turn No into Yes later without setting the hook
        // again.
        d.ask = [&](const QString& text) {
            asked << text;
            return answer;
        };
        d.Design1Click();
        QWidget* surface = form.SizerPanel1->surface();

        // Both frames get the same default place, so the second lies exactly over the first; they
        // are told apart by the number in their names.
        d.Design3Click();
        d.Design3Click();
        for (const char* name : {"BevelLine1", "BevelLine2"}) {
            auto* frame = surface->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(frame, name);
            QCOMPARE(frame->geometry(), QRect(10, 25, 100, 100));
        }
        // The default of 0 makes a missing key fail here: two frames must have left a count of 2
        // in the form's layout section.
        QCOMPARE(form.LayoutIni->readInteger(form.LayoutSection, QStringLiteral("PanelLine"), 0), 2);

        // A field's control is refused; a user label is deleted after the question, kept on No.
        QTest::mouseClick(firstFieldEdit(form), Qt::LeftButton);
        d.Design4Click();
        QCOMPARE(testsupport::messages.last().text, zel::form::DeleteRefusedMessage);
        // The refusal comes before the question, so the hook has not been called yet.
        QVERIFY(asked.isEmpty());
        d.Design2Click();
        auto* label = surface->findChild<QWidget*>(QStringLiteral("UserDefineLabel1"));
        QVERIFY(label);
        QVERIFY(label->width() > 0 && label->height() > 0);
        // Presses near the top left corner instead of the centre that QTest takes by default.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
        d.Design4Click();
        // The answer was No, so the label stays and is still the last target. That is why the next
        // Design4Click needs no new press to ask about the same label.
        QCOMPARE(asked.size(), 1);
        QVERIFY(surface->findChild<QWidget*>(QStringLiteral("UserDefineLabel1")));
        answer = true;
        d.Design4Click();
        QVERIFY(!surface->findChild<QWidget*>(QStringLiteral("UserDefineLabel1")));
        QVERIFY(form.SizerPanel1->LastTarget.isNull());
        d.Design4Click(); // nothing pressed any more: nothing happens
        // One question for the No and one for the Yes; the third call found no target and added
        // none.
        QCOMPARE(asked.size(), 2);

        // A picture that cannot be read adds nothing and says so.
        QFile bad(lib.dir.filePath(QStringLiteral("bad.png")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        // Replaces the file dialog and returns the unreadable file whatever title or filter it is
        // given. The file is closed beforehand so that its content is on disk when the designer
        // reads it.
        d.chooseFile = [&](const QString&, const QString&) { return bad.fileName(); };
        // Counting every widget below the surface also catches an empty picture frame left behind
        // by the failed load.
        const int before = surface->findChildren<QWidget*>().size();
        d.Design5Click();
        QCOMPARE(surface->findChildren<QWidget*>().size(), before);
        QVERIFY(form.StatusBar->currentMessage().contains(QStringLiteral("bad.png")));
    }

    void pageColour()
    {
        FormFixture lib;
        TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
        FormDesigner& d = *form.Designer;
        // Replaces the colour dialog. Design mode is not switched on in this slot, so the handler
        // is tried on its own.
        d.chooseColor = [](const QColor&) { return QColor(0x12, 0x34, 0x56); };
        d.btnBackColorClick();
        QCOMPARE(form.SizerPanel1->surface()->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
        // A child widget does not paint its palette's Window colour unless it fills its
        // background, so the palette alone would not make the colour visible.
        QVERIFY(form.SizerPanel1->surface()->autoFillBackground());
        d.chooseColor = [](const QColor&) { return QColor(); }; // cancelled
        d.btnBackColorClick();
        QCOMPARE(form.SizerPanel1->surface()->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
    }

    // The design tool bar's 主子表 opens the relation dialog of the form's application.
    void relationButton()
    {
        FormFixture lib;
        TfrmMdiChildNew form(lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")});
        form.show();
        FormDesigner& d = *form.Designer;
        d.Design1Click();
        QVERIFY(d.ToolButton31->isEnabled());
        QString shown;
        // Set up before the trigger, because the dialog is modal and the handler has to close it
        // for the test to go on. Name and title are joined so that one comparison checks both.
        testsupport::onModal([&](QWidget* w) {
            shown = w->objectName() + QLatin1Char('|') + w->windowTitle();
            w->close();
        });
        d.ToolButton31->trigger();
        QCOMPARE(shown, QStringLiteral("frmRelation|主子表关联定义"));
        d.Design1Click();
        // Entering design mode marks the layout as changed, so closing may ask about it; the hook
        // answers No in place of a dialog.
        form.askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
        form.close();
    }

    // Two new forms are both titled "创建数据窗口": each saves its layout into its own row, and a
    // table window of that title keeps its own.
    void layoutSavedIntoItsOwnRow()
    {
        FormFixture lib;
        // The two rows differ only in ID and child, so the title cannot tell them apart and the
        // save has to go by the application's ID.
        for (int id : {7, 8})
            lib.db().execute(QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag, parent, child) "
                                            "values (:id, '创建数据窗口', '设备', '0', '0', :c)"),
                             {{"id", id}, {"c", QString::number(id)}});
        // A table window of the same title has a row of its own, which keeps its layout.
        lib.db().execute(
            QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag, parent, child, FormData) "
                           "values (6, '创建数据窗口', '设备', '1', '0', '6', '[grid]')"));
        // Opened after the inserts, so that it holds all three rows of this title.
        zel::db::Table registry(&lib.db());
        registry.setTableName(QStringLiteral("usys_system"));
        registry.open();
        // The hook hands out a pointer to the local table. It is cleared below, after the form's
        // block has ended, so it does not outlive the table.
        RecordFormHost().registry = [&registry] { return &registry; };
        lib.openApplication(QStringLiteral("创建数据窗口"), 8, QStringLiteral("设备"));
        {
            TfrmMdiChildNew form(lib.app,
                                 FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("创建数据窗口")});
            // Set by hand, as no design step is made here that would mark the layout as changed.
            form.LayoutChanged = true;
            QVERIFY(form.SaveFormLayout());
        }
        RecordFormHost().registry = {};
        // Asks the database itself and not the open registry table, so the checks see what was
        // really stored.
        auto layoutOf = [&lib](int id) {
            return lib.db()
                .scalar(QStringLiteral("select FormData from usys_system where ID=:id"), {{"id", id}})
                .toString();
        };
        QVERIFY(layoutOf(7).isEmpty());
        // The layout text starts with its section name, made of the table and the application's
        // ID: 设备 and 8 give [设备-8]. Row 7 stays empty and row 6 keeps its [grid].
        QVERIFY(layoutOf(8).startsWith(QStringLiteral("[设备-8]")));
        QCOMPARE(layoutOf(6), QStringLiteral("[grid]"));
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(FormDesignerTest)
#include "FormDesignerTest.moc"
