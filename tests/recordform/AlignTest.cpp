// "排列对象": the arithmetic of lining controls up and sizing them, and the dialog, which changes
// nothing on a bad size and cancels on Enter.

#include "library/core/Messages.h"
#include "recordform/TAlignForm.h"
#include "support/RecordedMessages.h"

#include <QButtonGroup>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using zel::form::AlignChoice;
using zel::form::AlignHorizontal;
using zel::form::AlignVertical;

// Lets a QVariant hold an AlignChoice, which the "choice" column of the data table needs.
Q_DECLARE_METATYPE(AlignChoice)

namespace {

// A choice: the two directions, and a width and height when given.
AlignChoice lined(AlignHorizontal h, AlignVertical v = AlignVertical::NoChange, const QString& width = {},
                  const QString& height = {})
{
    // A size counts as asked for just when its text is not empty, so a row that leaves out width
    // or height keeps that dimension.
    AlignChoice c;
    c.horizontal = h;
    c.vertical = v;
    c.setWidth = !width.isEmpty();
    c.widthText = width;
    c.setHeight = !height.isEmpty();
    c.heightText = height;
    return c;
}

} // namespace

// Checks the calculation without widgets first, through data tables that feed AlignBounds and
// AlignSize, then drives a TAlignForm over real child widgets. The first rectangle or control is
// the reference throughout: the others line up with it, and the dialog's size edits start from its
// size. Each _data slot fills the rows for the slot of the same name, which Qt Test runs once per
// row.
class AlignTest : public QObject {
    Q_OBJECT

private slots:
    void arithmetic_data()
    {
        // Column names and types must match the QFETCH lines in arithmetic().
        QTest::addColumn<QList<QRect>>("bounds");
        QTest::addColumn<AlignChoice>("choice");
        QTest::addColumn<QList<QRect>>("expected");
        // The odd sizes 51 and 11 leave odd differences from 100 and 20, which makes the rounding
        // visible.
        const QList<QRect> three{QRect(10, 5, 100, 20), QRect(200, 40, 50, 30), QRect(300, 80, 51, 11)};
        // Half the width difference is added to the first left edge: 10 + (100 - 50) / 2 = 35, and
        // 10 + (100 - 51) / 2 = 34, with 24.5 cut to 24.
        QTest::newRow("centres, truncated")
            << three << lined(AlignHorizontal::Centers)
            << QList<QRect>{QRect(10, 5, 100, 20), QRect(35, 40, 50, 30), QRect(34, 80, 51, 11)};
        QTest::newRow("left sides") << three << lined(AlignHorizontal::LeftSides)
                                    << QList<QRect>{QRect(10, 5, 100, 20), QRect(10, 40, 50, 30),
                                                    QRect(10, 80, 51, 11)};
        // The right edge is kept at 10 + 100 = 110, so a width of 150 starts at -40; negative
        // positions are not clamped.
        QTest::newRow("right sides, a wider one left of the first")
            << QList<QRect>{QRect(10, 5, 100, 20), QRect(200, 40, 150, 30)} << lined(AlignHorizontal::RightSides)
            << QList<QRect>{QRect(10, 5, 100, 20), QRect(-40, 40, 150, 30)};
        QTest::newRow("vertical centres and bottoms")
            << three << lined(AlignHorizontal::NoChange, AlignVertical::Centers)
            << QList<QRect>{QRect(10, 5, 100, 20), QRect(200, 0, 50, 30), QRect(300, 9, 51, 11)};
        // The shared bottom is 5 + 20 = 25, giving tops of 25 - 30 = -5 and 25 - 11 = 14.
        QTest::newRow("bottoms") << three << lined(AlignHorizontal::NoChange, AlignVertical::Bottoms)
                                 << QList<QRect>{QRect(10, 5, 100, 20), QRect(200, -5, 50, 30), QRect(300, 14, 51, 11)};
        // Centring uses the sizes before the new ones.
        QTest::newRow("centred, then one width and height")
            << three
            << lined(AlignHorizontal::Centers, AlignVertical::NoChange, QStringLiteral(" 60 "), QStringLiteral("25"))
            << QList<QRect>{QRect(10, 5, 60, 25), QRect(35, 40, 60, 25), QRect(34, 80, 60, 25)};
        QTest::newRow("one control: sizes only")
            << QList<QRect>{QRect(10, 5, 100, 20)}
            << lined(AlignHorizontal::RightSides, AlignVertical::Bottoms, QStringLiteral("40"))
            << QList<QRect>{QRect(10, 5, 40, 20)};
        QTest::newRow("nothing selected") << QList<QRect>{} << lined(AlignHorizontal::Centers) << QList<QRect>{};
    }
    void arithmetic()
    {
        QFETCH(QList<QRect>, bounds);
        QFETCH(AlignChoice, choice);
        QFETCH(QList<QRect>, expected);
        // Every row must hold an acceptable choice before its bounds are compared.
        QVERIFY(zel::form::AlignChoiceError(choice).isEmpty());
        QCOMPARE(zel::form::AlignBounds(bounds, choice), expected);
    }

    void sizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::newRow("number") << "12" << 12;
        QTest::newRow("blanks") << " 7 " << 7;
        QTest::newRow("zero") << "0" << 0;
        // Zero also stands for text that gives no positive whole number, so callers cannot tell
        // "-3" from "abc" by the result.
        QTest::newRow("negative") << "-3" << 0;
        QTest::newRow("fraction") << "1.5" << 0;
        QTest::newRow("text") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void sizes()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QCOMPARE(zel::form::AlignSize(text), size);
    }

    void badSizeChangesNothing()
    {
        // Messages go to a shared list instead of the screen, so it is emptied before counting.
        zel::ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
        QWidget page;
        auto* a = new QWidget(&page);
        auto* b = new QWidget(&page);
        a->setGeometry(10, 5, 100, 20);
        b->setGeometry(200, 40, 50, 30);
        int refreshed = 0;
        TAlignForm dialog({a, b}, [&] { ++refreshed; });
        // Called directly because this dialog is never shown; it fills the edits from the first
        // control, a.
        dialog.FormActivate();
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("100"));
        QCOMPARE(dialog.Edit2->text(), QStringLiteral("20"));
        dialog.hLeftSides->setChecked(true);
        dialog.WidthItems->button(1)->setChecked(true);
        dialog.HeightItems->button(1)->setChecked(true);
        dialog.Edit2->setText(QStringLiteral("x"));
        dialog.OKButtonClick();
        QCOMPARE(testsupport::messages.size(), 1);
        QCOMPARE(testsupport::messages.first().caption, QStringLiteral("系统提示"));
        QCOMPARE(b->geometry(), QRect(200, 40, 50, 30)); // nothing moved
        // Rejected is also a new dialog's initial result, so this shows that the refused OK did
        // not accept.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(refreshed, 0);

        // A control destroyed meanwhile is left out; the rest is applied.
        dialog.Edit2->setText(QStringLiteral("30"));
        delete a;
        dialog.OKButtonClick();
        // With b alone there is nothing to line up with, so x stays 200 although left sides is
        // checked; the width becomes the 100 still in Edit1.
        QCOMPARE(b->geometry(), QRect(200, 40, 100, 30));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(refreshed, 1);
    }

    void enterCancels()
    {
        QWidget page;
        auto* a = new QWidget(&page);
        a->setGeometry(10, 5, 100, 20);
        TAlignForm dialog({a});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.WidthItems->button(1)->setChecked(true);
        dialog.Edit1->setFocus();
        QTest::keyClick(dialog.Edit1, Qt::Key_Return);
        // The result starts as Rejected, so the visibility check below is what proves that Enter
        // closed the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(a->width(), 100);
    }
};

QTEST_MAIN(AlignTest)
#include "AlignTest.moc"
