// The formatting controls of the design tool bar: the sync shows the control last pressed, each
// tool changes that control's element and puts it back on the widget, and nothing happens without
// a control to act on.

#include "FormFixture.h"

#include "platform/text/DelphiColor.h"
#include "recordform/DesignOverlay.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormFormatTools.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using zel::form::LayoutElement;

namespace {

// A record form of the fixture's table in design mode.
struct DesignedForm {
    // The members are built in this order and destroyed in reverse: form needs lib.app when it is
    // constructed, and designer and tools refer to objects reached through form.
    FormFixture lib;
    TfrmMdiChildNew form{lib.app, FormOpening{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")}};
    FormDesigner& designer = *form.Designer;
    FormFormatTools& tools = *form.Designer->FormatTools;

    DesignedForm() { designer.Design1Click(); }

    // The title label the layout puts on a form of no stored layout.
    QLabel* userLabel() const { return form.findChild<QLabel*>(QStringLiteral("UserDefineLabel1")); }
    // Looks for a line edit on the design surface that elementIndex also knows as one of the
    // form's elements, so a line edit that belongs to something else is passed over. The result is
    // null when there is none.
    QLineEdit* fieldEdit() const
    {
        for (QLineEdit* e : form.SizerPanel1->surface()->findChildren<QLineEdit*>())
            if (form.elementIndex(e) >= 0)
                return e;
        return nullptr;
    }
    // Presses the control on the page and lets the timer's sync run.
    void press(QWidget* control)
    {
        // Setting LastTarget directly and calling the sync by hand spares the tests a real mouse
        // press and a wait for the timer.
        form.SizerPanel1->LastTarget = control;
        tools.SyncDesignToolbar();
    }
    // Hands out a copy, so a test that changes it must give it back with PutElement. The control
    // has to be an element of the form, because the optional is dereferenced unchecked.
    LayoutElement element(QWidget* control) const { return *form.ElementOf(control); }
};

} // namespace

// Each test builds its own DesignedForm, so no pressed control or changed layout carries over from
// one to the next. The usual course is to press a control, use a tool, then compare both the
// stored element and the widget.
class FormFormatToolsTest : public QObject {
    Q_OBJECT

private slots:
    void syncShowsTheLabelPressed()
    {
        DesignedForm f;
        QLabel* label = f.userLabel();
        QVERIFY(label);
        QVERIFY(label->height() >= label->fontMetrics().height()); // the large title is not cut off
        LayoutElement e = f.element(label);
        e.font.size = 15;
        e.font.underline = true;
        // Alignment 1 is the value for which btnRight shows checked below; btnCenter stores 2.
        e.alignment = 1;
        f.form.PutElement(label, e);
        // Taken after PutElement, so that the comparison further down sees nothing but what the
        // sync itself might do to the label.
        const QFont before = label->font();

        f.press(label);
        QCOMPARE(f.tools.State.currentControlName, QStringLiteral("UserDefineLabel1"));
        QCOMPARE(f.tools.FontName->currentText(), e.font.name); // "宋体" shown even when not installed
        QCOMPARE(f.tools.FontSize->value(), 15);
        QVERIFY(f.tools.btnUnderline->isChecked());
        QVERIFY(!f.tools.btnBold->isChecked());
        QVERIFY(f.tools.btnRight->isChecked());
        QVERIFY(!f.tools.btnLeft->isChecked());
        QCOMPARE(f.tools.Label_Caption->text(), label->text());
        QVERIFY(f.tools.Label_Caption->isEnabled());
        QVERIFY(f.tools.btnEditStyle->isEnabled());
        // Showing the control does not change it.
        QCOMPARE(label->font(), before);
        QCOMPARE(f.element(label).font, e.font);

        // A size beyond the size box's range is shown as far as it goes, and kept.
        e.font.size = 120;
        // The edit is pressed in between so that the label is picked anew with its changed
        // element. If filling the size box counted as a user's change, the box's maximum would be
        // written back in place of 120.
        f.form.PutElement(label, e);
        f.press(f.fieldEdit());
        f.press(label);
        QCOMPARE(f.element(label).font.size, 120);
    }

    void boldOnBoldItalicKeepsItalic()
    {
        DesignedForm f;
        QLabel* label = f.userLabel();
        LayoutElement e = f.element(label);
        // Both styles start out set, so a tool that rebuilt the font from its own button alone
        // would lose the italic.
        e.font.bold = e.font.italic = true;
        f.form.PutElement(label, e);
        f.press(label);
        QVERIFY(f.tools.btnBold->isChecked());

        f.tools.btnBold->trigger();
        QVERIFY(!f.tools.btnBold->isChecked());
        QVERIFY(!f.element(label).font.bold);
        QVERIFY(f.element(label).font.italic);
        QVERIFY(!label->font().bold());
        QVERIFY(label->font().italic());

        // The second trigger must bring back exactly the starting state, in the element as well as
        // on the widget.
        f.tools.btnBold->trigger();
        QVERIFY(f.element(label).font.bold && f.element(label).font.italic);
        QVERIFY(label->font().bold() && label->font().italic());
    }

    void captionEditorChangesUserLabel()
    {
        DesignedForm f;
        QLabel* label = f.userLabel();
        f.press(label);
        f.tools.Label_Caption->setFocus();
        QTest::keyClicks(f.tools.Label_Caption, QStringLiteral("X"));
        QCOMPARE(label->text(), f.tools.Label_Caption->text()); // at each keystroke
        // setText emits textChanged but not textEdited, so this also holds the editor to following
        // text set by code and not just typed keys.
        f.tools.Label_Caption->setText(QStringLiteral("型号"));
        QCOMPARE(label->text(), QStringLiteral("型号"));
        f.tools.Label_Caption->clear();
        QCOMPARE(label->text(), QStringLiteral("型号")); // an empty text leaves the caption
        // A caption wider than the label wraps, and the label grows until it shows whole.
        const int width = label->width();
        // Twenty repeats give 60 characters with a space in every third place, where the text can
        // wrap.
        f.tools.Label_Caption->setText(QStringLiteral("型号 ").repeated(20));
        QCOMPARE(label->width(), width);
        QVERIFY(label->wordWrap());
        QVERIFY(label->height() >= label->heightForWidth(width));
        // The handles follow the label's new height.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
        f.tools.Label_Caption->setText(QStringLiteral("型号 ").repeated(30));
        // Starting from 0 makes the check fail for a label further down the page if the overlay
        // has no handles at all.
        int handlesBottom = 0;
        for (const OverlayHandle& h : f.form.SizerPanel1->overlay()->handles())
            handlesBottom = std::max(handlesBottom, h.rect.bottom());
        QVERIFY(handlesBottom >= label->geometry().bottom());
        f.tools.Label_Caption->setText(QStringLiteral("型号"));
        QCOMPARE(label->height(), label->fontMetrics().size(0, label->text()).height()); // and back to one line
        // The list is copied into a local because begin and end must come from the same container;
        // two calls of CurrentLayout could return two different ones.
        const auto page = f.form.CurrentLayout().pages.value(0).elements;
        const auto stored = std::find_if(page.begin(), page.end(), [](const LayoutElement& e) {
            return e.name == QStringLiteral("UserDefineLabel1");
        });
        QVERIFY(stored != page.end());
        QCOMPARE(stored->caption, QStringLiteral("型号"));
    }

    void fieldEditHasNoCaptionEditor()
    {
        DesignedForm f;
        QLabel* label = f.userLabel();
        QLineEdit* edit = f.fieldEdit();
        QVERIFY(edit);
        // The label goes first so that the caption box and the alignment buttons have something to
        // lose when the edit is pressed.
        f.press(label);
        f.press(edit);
        QCOMPARE(f.tools.State.currentControlName, edit->objectName());
        QVERIFY(!f.tools.Label_Caption->isEnabled());
        QVERIFY(f.tools.Label_Caption->text().isEmpty());
        QVERIFY(!f.tools.btnRight->isChecked() && !f.tools.btnCenter->isChecked() && !f.tools.btnLeft->isChecked());
        const QString before = label->text();
        // A disabled line edit still emits textChanged on setText, so this reaches the caption
        // handler, which must not write to the label pressed earlier.
        f.tools.Label_Caption->setText(QStringLiteral("改"));
        QCOMPARE(label->text(), before);
    }

    // The tool text picks the branch in the test below, and a text without a branch would check
    // nothing. onLabel must fit the branch too: "centre" casts the control to a label, "editStyle"
    // to a line edit.
    void toolsPutTheElementBack_data()
    {
        QTest::addColumn<bool>("onLabel");
        QTest::addColumn<QString>("tool");
        QTest::newRow("label font colour") << true << "fontColor";
        QTest::newRow("label alignment centre") << true << "centre";
        QTest::newRow("label font size") << true << "size";
        QTest::newRow("edit back colour") << false << "backColor";
        QTest::newRow("edit style off") << false << "editStyle";
        QTest::newRow("edit font name") << false << "fontName";
    }

    void toolsPutTheElementBack()
    {
        QFETCH(bool, onLabel);
        QFETCH(QString, tool);
        DesignedForm f;
        QWidget* control = onLabel ? static_cast<QWidget*>(f.userLabel()) : f.fieldEdit();
        f.press(control);
        // The three channels differ, so red and blue swapped on the way through the element to the
        // palette would be noticed.
        const QColor chosen(0x12, 0x34, 0x56);
        f.tools.chooseColor = [&](const QColor&) { return chosen; };
        const LayoutElement before = f.element(control);
        if (tool == "fontColor") {
            f.tools.ToolButton5->trigger();
            QCOMPARE(f.element(control).font.color, zel::text::colorToDelphi(chosen));
            QCOMPARE(control->palette().color(QPalette::WindowText), chosen);
        } else if (tool == "centre") {
            f.tools.btnCenter->trigger();
            QCOMPARE(f.element(control).alignment, 2);
            QCOMPARE(static_cast<QLabel*>(control)->alignment(), Qt::AlignCenter);
            QVERIFY(f.tools.btnCenter->isChecked() && !f.tools.btnLeft->isChecked());
        } else if (tool == "size") {
            // Adding 3 makes it a real change, as a spin box emits nothing when set to the value
            // it has. The sum must lie within the box's range, or it would be clamped and the
            // comparison would fail.
            f.tools.FontSize->setValue(before.font.size + 3);
            QCOMPARE(f.element(control).font.size, before.font.size + 3);
            QCOMPARE(control->font().pointSize(), before.font.size + 3);
            QVERIFY(f.form.SizerPanel1->Designing); // the page is still being designed
        } else if (tool == "backColor") {
            f.tools.ToolButton14->trigger();
            QCOMPARE(f.element(control).backColor, zel::text::colorToDelphi(chosen));
            QCOMPARE(control->palette().color(QPalette::Base), chosen);
        } else if (tool == "editStyle") {
            // The button is checked when the frame is off: the first trigger stores borderStyle 0
            // and removes the frame, the second brings it back.
            QVERIFY(!f.tools.btnEditStyle->isChecked());
            f.tools.btnEditStyle->trigger();
            QCOMPARE(f.element(control).borderStyle, 0);
            QVERIFY(!static_cast<QLineEdit*>(control)->hasFrame());
            f.tools.btnEditStyle->trigger();
            QVERIFY(static_cast<QLineEdit*>(control)->hasFrame());
        } else if (tool == "fontName") {
            // A combo box that is not editable accepts just the texts in its list, so the name is
            // added first. The font need not be installed, since family() returns the name asked
            // for.
            f.tools.FontName->addItem(QStringLiteral("黑体"));
            f.tools.FontName->setCurrentText(QStringLiteral("黑体"));
            QCOMPARE(f.element(control).font.name, QStringLiteral("黑体"));
            QCOMPARE(control->font().family(), QStringLiteral("黑体"));
        }
    }

    void nothingWithoutATarget()
    {
        DesignedForm f;
        int asked = 0;
        f.tools.chooseColor = [&](const QColor&) {
            ++asked;
            return QColor(Qt::red);
        };
        // Runs twice, before a control was pressed and after the pressed one was freed. Between
        // the runs, the press fills the tools from the label, so setting the caption text again is
        // a real change.
        const auto act = [&f] {
            f.tools.SyncDesignToolbar();
            f.tools.btnBold->trigger();
            f.tools.btnRight->trigger();
            f.tools.btnEditStyle->trigger();
            f.tools.FontSize->setValue(30);
            f.tools.Label_Caption->setText(QStringLiteral("改"));
            f.tools.ToolButton5->trigger();
            f.tools.ToolButton14->trigger();
        };
        const auto before = f.form.CurrentLayout().pages.value(0).elements;
        act(); // no control pressed yet
        QVERIFY(f.tools.State.currentControlName.isEmpty());

        // The control the tool bar follows is freed: it is never read again.
        QLabel* label = f.userLabel();
        f.press(label);
        delete label;
        act();
        // Both colour tools must give up before asking for a colour, not merely drop the answer.
        QCOMPARE(asked, 0);
        auto after = f.form.CurrentLayout().pages.value(0).elements;
        // The freed label's element is gone from the layout, and with it one entry; the rest are
        // matched by name because positions may have shifted.
        QCOMPARE(after.size(), before.size() - 1);
        for (const LayoutElement& e : after) {
            const auto was = std::find_if(before.begin(), before.end(),
                                          [&e](const LayoutElement& b) { return b.name == e.name; });
            QVERIFY(was != before.end());
            QCOMPARE(e.font, was->font);
            QCOMPARE(e.caption, was->caption);
            QCOMPARE(e.alignment, was->alignment);
            QCOMPARE(e.borderStyle, was->borderStyle);
        }
    }
};

// QTEST_MAIN supplies the QApplication the widgets need. The moc file is included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(FormFormatToolsTest)
#include "FormFormatToolsTest.moc"
