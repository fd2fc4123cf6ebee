// The input of a designed page: the controls' own input is swallowed and reaches the designer
// (combo boxes do not drop down, edits take no focus), inner widgets act as their control, a
// control made later is taken over, a destroyed one is reported, and design off gives every
// control its focus, cursor and input back.

#include "recordform/DesignInput.h"
#include "recordform/TSizerPanel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

struct Call {
    QString what;
    QWidget* wrapped;
    QPoint at;
};

class Recorder : public DesignReceiver {
public:
    QList<Call> calls;
    QList<QWidget*> gone;
    void DesignMouseDown(QWidget* wrapped, QWidget*, Qt::KeyboardModifiers, QPoint at) override
    {
        calls << Call{QStringLiteral("down"), wrapped, at};
    }
    void DesignMouseMove(QWidget* wrapped, QPoint at, Qt::MouseButtons, Qt::KeyboardModifiers) override
    {
        calls << Call{QStringLiteral("move"), wrapped, at};
    }
    void DesignMouseUp(QWidget* wrapped, QPoint at, Qt::KeyboardModifiers) override
    {
        calls << Call{QStringLiteral("up"), wrapped, at};
    }
    void DesignRightClick(QWidget* wrapped, QWidget*, QPoint at) override
    {
        calls << Call{QStringLiteral("right"), wrapped, at};
    }
    void DesignControlGone(QWidget* control) override { gone << control; }
};

bool designed(const QWidget* w)
{
    return w->property("elementKind").isValid();
}

template <typename W>
W* placed(QWidget* surface, const QRect& bounds)
{
    auto* w = new W(surface);
    w->setProperty("elementKind", 1);
    w->setGeometry(bounds);
    w->show();
    return w;
}

} // namespace

class DesignInputTest : public QObject {
    Q_OBJECT

private slots:
    void takesOverAndGivesBack()
    {
        TSizerPanel page;
        page.resize(400, 300);
        auto* combo = placed<QComboBox>(page.surface(), QRect(10, 10, 150, 24));
        combo->setEditable(true);
        combo->addItems({QStringLiteral("一"), QStringLiteral("二")});
        auto* edit = placed<QLineEdit>(page.surface(), QRect(10, 60, 150, 24));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        Recorder designer;
        TpanelClient client(page.surface(), designed, &designer);
        client.install();

        // A click on the combo box's line edit is a click on the combo box, and nothing drops down.
        QLineEdit* inner = combo->lineEdit();
        QTest::mouseClick(inner, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(designer.calls.size(), 2);
        QCOMPARE(designer.calls[0].what, QStringLiteral("down"));
        QCOMPARE(designer.calls[0].wrapped, combo);
        QCOMPARE(designer.calls[0].at, inner->mapTo(combo, QPoint(5, 5)));
        QCOMPARE(designer.calls[1].what, QStringLiteral("up"));
        QVERIFY(!combo->view()->isVisible());
        QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 5, 5)); // its arrow
        QVERIFY(!combo->view()->isVisible());

        // An edit takes no focus and no keys.
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(!edit->hasFocus());
        QCOMPARE(edit->focusPolicy(), Qt::NoFocus);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(edit->cursor().shape(), Qt::ArrowCursor);

        // The empty surface, a right click.
        designer.calls.clear();
        QTest::mouseClick(page.surface(), Qt::RightButton, {}, QPoint(300, 200));
        QCOMPARE(designer.calls.size(), 1);
        QCOMPARE(designer.calls[0].what, QStringLiteral("right"));
        QCOMPARE(designer.calls[0].wrapped, page.surface());

        // Design off: the edit is itself again.
        client.uninstall();
        QCOMPARE(edit->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(edit->cursor().shape(), Qt::IBeamCursor);
        designer.calls.clear();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(edit->text(), QStringLiteral("abc"));
        QVERIFY(designer.calls.isEmpty());
    }

    void laterAndDestroyedControls()
    {
        TSizerPanel page;
        page.resize(400, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        Recorder designer;
        TpanelClient client(page.surface(), designed, &designer);
        client.install();

        // A control made while designing is taken over once built.
        auto* label = placed<QLabel>(page.surface(), QRect(20, 20, 80, 20));
        label->setText(QStringLiteral("新标签"));
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 4));
        QCOMPARE(designer.calls.value(0).wrapped, label);
        QCOMPARE(designer.calls.value(0).at, QPoint(3, 4));

        // A destroyed control is reported once, and design off does not touch it.
        delete label;
        QCOMPARE(designer.gone.size(), 1);
        client.uninstall();
    }
};

QTEST_MAIN(DesignInputTest)
#include "DesignInputTest.moc"
