// The page designer without widgets: grid snapping, what clicks, shift-clicks, drags and rubber
// bands select and move, the handles' colours, placement, hit tests and resizing, and a control
// that leaves the form while it is selected.

#include "recordform/core/DesignSurface.h"

#include <QTest>

using namespace zel::form;

namespace {

// The page used throughout. Child order on the surface: A, E, B, P (E lies below B but comes
// before it in the order).
//   S (1) the surface
//   A (2) (10,10 40x20)   E (7) (100,40 20x20)   B (3) (100,10 40x20)
//   P (4) panel (10,100 200x100) holding C (5) (10,10 30x20) and D (6) (60,10 30x20)
enum : ControlId { S = 1, A = 2, B = 3, P = 4, C = 5, D = 6, E = 7 };

// Parents go in before their children, and the order of the add calls gives the child order that
// band selection reports. Bounds are relative to the parent, so C at (10,10) in P lies at (20,110)
// on the surface. Designing is switched on last because presses are ignored without it. The tests
// repeat these rectangles as literals, so a change here has to be carried into their tables.
void build(DesignSurface& s)
{
    DesignTree& t = s.tree();
    t.add({S, QRect(0, 0, 400, 300), NoControl, true, true});
    t.add({A, QRect(10, 10, 40, 20), S, false, false});
    t.add({E, QRect(100, 40, 20, 20), S, false, false});
    t.add({B, QRect(100, 10, 40, 20), S, false, false});
    t.add({P, QRect(10, 100, 200, 100), S, true, false});
    t.add({C, QRect(10, 10, 30, 20), P, false, false});
    t.add({D, QRect(60, 10, 30, 20), P, false, false});
    s.SetDesigning(true);
}

// The reverse of names(): one letter to one id. A letter without a case, or a character outside
// Latin-1 (toLatin1 gives 0), ends as NoControl.
ControlId idOf(QChar c)
{
    switch (c.toLatin1()) {
    case 'S':
        return S;
    case 'A':
        return A;
    case 'B':
        return B;
    case 'P':
        return P;
    case 'C':
        return C;
    case 'D':
        return D;
    case 'E':
        return E;
    }
    return NoControl;
}

// Turns ids into letters in list order, so a test can compare both the members and their order
// with one string.
QString names(const QList<ControlId>& ids)
{
    QString out;
    // The id is the index into the letter string: A is 2 and picks the third letter. An id outside
    // 0 to 7 reads position 0 and shows as '?', so a stray entry makes the comparison fail instead
    // of indexing past the end. A new control needs a letter at its own position and a higher
    // limit.
    for (ControlId id : ids)
        out += QString("?SABPCDE").at(id >= 0 && id < 8 ? id : 0);
    return out;
}

// One letter per selected control: b black, g grey handles.
QString colours(const TMultiHandler* h)
{
    // Reads the first handle of each rectangle to stand for all four. A null handler gives an
    // empty string, the same as a handler without rectangles, so it can be compared with "" before
    // anything is selected.
    QString out;
    if (h)
        for (const THandlerRect& r : h->Rects())
            out += r.Handles[0].Color == clBlack ? 'b' : 'g';
    return out;
}

// Clicks "A +B A": a letter is a click on that control, '+' holds Shift.
void clicks(DesignSurface& s, const QString& script)
{
    // Skipping empty parts makes an empty script mean no click at all; the move and band tables
    // use that to start without a selection.
    for (const QString& word : script.split(' ', Qt::SkipEmptyParts)) {
        const bool shift = word.startsWith('+');
        const ControlId id = idOf(word.back());
        // The three flags are Shift, Ctrl and the pressed button. The release comes at the very
        // point of the press, so whatever drag the press begins has a delta of zero and the click
        // moves nothing.
        s.DesignMouseDown(id, id, {shift, false, true}, QPoint(1, 1));
        s.DesignMouseUp(id, QPoint(1, 1), {shift, false, false});
    }
}

// A listener that writes down what it is told.
class Recorder : public TReceiveTargets {
public:
    // Holds the calls in the order they arrive. A request that the list ignores leaves no entry,
    // so comparing the whole log also shows that nothing extra was sent.
    QStringList log;
    void RemoveAt(int i) override { log << QString("RemoveAt %1").arg(i); }
    void Add(ControlId c) override { log << QString("Add %1").arg(c); }
    void Clear() override { log << "Clear"; }
    void Delete(int i) override { log << QString("Delete %1").arg(i); }
    void Refresh() override { log << "Refresh"; }
};

} // namespace

// Each data-driven slot pairs with the slot of the same name plus _data, and Qt Test runs it once
// per row. Every run builds its own DesignSurface, so no row depends on what an earlier one left
// behind.
class DesignSurfaceTest : public QObject {
    Q_OBJECT

private slots:
    void snapping_data();
    void snapping();
    void selection_data();
    void selection();
    void move_data();
    void move();
    void band_data();
    void band();
    void bandLeavesHandlesDisabledUntilNextPress();
    void rightClick();
    void notificationsReachListeners();
    void handlerColours_data();
    void handlerColours();
    void handlePlacementAndHits();
    void resizeTable_data();
    void resizeTable();
    void resizeThroughHandle();
    void removedControl();
    void removedWhileDragging();
    void designModeOff();
};

// The two axes are snapped separately, and a step of zero or less leaves its axis as it is.
void DesignSurfaceTest::snapping_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("gridX");
    QTest::addColumn<int>("gridY");
    QTest::addColumn<QPoint>("snapped");
    QTest::newRow("one pixel") << QPoint(7, 13) << 1 << 1 << QPoint(7, 13);
    QTest::newRow("down to the step") << QPoint(7, 13) << 5 << 4 << QPoint(5, 12);
    // Whole-number division drops the fraction: -13 / 4 is -3, which gives -12. Rounding down
    // would give -16 and make a drag across zero jump unevenly.
    QTest::newRow("negative toward zero") << QPoint(-7, -13) << 5 << 4 << QPoint(-5, -12);
    QTest::newRow("step 0 is off") << QPoint(-7, 13) << 0 << 5 << QPoint(-7, 10);
    QTest::newRow("step -1 is off") << QPoint(7, -13) << 5 << -1 << QPoint(5, -13);
}

void DesignSurfaceTest::snapping()
{
    QFETCH(QPoint, snapped);
    QFETCH(QPoint, point);
    QFETCH(int, gridX);
    QFETCH(int, gridY);
    DesignSurface s;
    s.GridX = gridX;
    s.GridY = gridY;
    QCOMPARE(s.SnapToGrid(point), snapped);
}

// "selected" lists the selection in the order the controls were added, and its last letter is also
// the expected primary control. "handles" has one letter per rectangle: b for a single control, g
// for each one of several.
void DesignSurfaceTest::selection_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("handles");
    QTest::addColumn<bool>("oneParent");
    QTest::newRow("click") << "A"
                           << "A"
                           << "b" << true;
    QTest::newRow("click replaces") << "A B"
                                    << "B"
                                    << "b" << true;
    QTest::newRow("shift adds") << "A +B"
                                << "AB"
                                << "gg" << true;
    QTest::newRow("shift adds a third") << "A +B +E"
                                        << "ABE"
                                        << "ggg" << true;
    QTest::newRow("shift removes the second") << "A +B +B"
                                              << "A"
                                              << "b" << true;
    QTest::newRow("shift removes the first") << "A +B +A"
                                             << "B"
                                             << "b" << true;
    // Taking out the last control leaves an empty selection, which still counts as having one
    // parent.
    QTest::newRow("shift on the only one") << "A +A"
                                           << ""
                                           << "" << true;
    QTest::newRow("shift on nothing selected") << "+A"
                                               << "A"
                                               << "b" << true;
    // A plain press on a member keeps the group, otherwise a group could never be dragged. The
    // primary stays B, the last in the list, while the last target becomes A, so the two can
    // differ.
    QTest::newRow("click in a selection keeps it") << "A +B A"
                                                   << "AB"
                                                   << "gg" << true;
    QTest::newRow("click outside a selection") << "A +B E"
                                               << "E"
                                               << "b" << true;
    QTest::newRow("mixed parents") << "A +C"
                                   << "AC"
                                   << "gg" << false;
    // A lies on the surface and C in the panel. Their coordinates have different origins, and a
    // plain press on a member reduces such a mixed selection to the pressed control.
    QTest::newRow("click in a mixed selection replaces") << "A +C C"
                                                         << "C"
                                                         << "b" << true;
}

void DesignSurfaceTest::selection()
{
    QFETCH(bool, oneParent);
    QFETCH(QString, handles);
    QFETCH(QString, selected);
    QFETCH(QString, script);
    DesignSurface s;
    build(s);
    clicks(s, script);
    QCOMPARE(names(s.Selection()->items()), selected);
    QCOMPARE(colours(s.Handler()), handles);
    QCOMPARE(s.SelectionHasOneParent(), oneParent);
    const QString sel = names(s.Selection()->items());
    // The primary is the last entry of the list, or NoControl when the list is empty.
    QCOMPARE(s.Primary(), sel.isEmpty() ? NoControl : idOf(sel.back()));
    // The last target is the control pressed last, even when that press took it out of the
    // selection: after "A +A" nothing is selected and the last target is still A.
    QCOMPARE(s.LastTarget(), idOf(script.back()));
}

// Every row drags from A, with "from" and "to" in A's own coordinates; "a" and "b" are the bounds
// expected for A and B after the release.
void DesignSurfaceTest::move_data()
{
    QTest::addColumn<QString>("script"); // the selection before the drag
    QTest::addColumn<bool>("shift");     // held during the drag
    QTest::addColumn<int>("grid");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("a");
    QTest::addColumn<QRect>("b");
    // These must equal the bounds that build() gives A and B, since they stand for "not moved".
    const QRect a0(10, 10, 40, 20), b0(100, 10, 40, 20);
    QTest::newRow("single") << "" << false << 1 << QPoint(5, 5) << QPoint(10, 12) << QRect(15, 17, 40, 20) << b0;
    QTest::newRow("selection moves together")
        << "A +B" << false << 1 << QPoint(5, 5) << QPoint(0, 25) << QRect(5, 30, 40, 20) << QRect(95, 30, 40, 20);
    // A press with Shift changes the selection and starts no drag: A leaves the group, and neither
    // control moves.
    QTest::newRow("shift moves nothing") << "A +B" << true << 1 << QPoint(5, 5) << QPoint(0, 25) << a0 << b0;
    // Both ends are snapped before they are subtracted: (3,3) becomes (0,0) and (10,9) becomes
    // (8,8), so A moves by (8,8) to (18,18). The raw difference would be (7,6).
    QTest::newRow("snapped delta") << "" << false << 4 << QPoint(3, 3) << QPoint(10, 9) << QRect(18, 18, 40, 20) << b0;
    // (-3,-5) snaps toward zero to (0,-4), so A goes up by 4 and keeps its x.
    QTest::newRow("negative snapped delta")
        << "" << false << 4 << QPoint(3, 3) << QPoint(-3, -5) << QRect(10, 6, 40, 20) << b0;
    QTest::newRow("click without movement") << "" << false << 1 << QPoint(5, 5) << QPoint(5, 5) << a0 << b0;
    QTest::newRow("mixed selection moves the pressed one only")
        << "A +C" << false << 1 << QPoint(5, 5) << QPoint(6, 6) << QRect(11, 11, 40, 20) << b0;
}

// Runs press, move and release on A and looks at the surface between the steps, since the outlines
// exist only while the drag lasts.
void DesignSurfaceTest::move()
{
    QFETCH(QRect, b);
    QFETCH(QRect, a);
    QFETCH(QString, script);
    QFETCH(int, grid);
    QFETCH(bool, shift);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    DesignSurface s;
    build(s);
    s.GridX = s.GridY = grid;
    clicks(s, script);
    QList<ControlId> told;
    // Set after the preparing clicks, so that "told" holds just the notices of the drag itself.
    s.boundsChanged = [&](ControlId id, const QRect&) { told << id; };

    s.DesignMouseDown(A, A, {shift, false, true}, from);
    // The outline exists from the press on, before the mouse has moved, and a Shift press makes
    // none.
    QCOMPARE(s.DragOutline() != nullptr, !shift);
    s.DesignMouseMove(A, to, {shift, false, true});
    if (!shift) {
        // The outlines show where the selection would land, in the surface's coordinates.
        const QList<QRect> outlines = s.DragOutline()->Rects();
        QCOMPARE(outlines.size(), s.Selection()->Count());
        // The tree still holds the starting bounds at this point; they are written on release. For
        // "single" that is (10,10) + (10,12) - (5,5) = (15,17), the place where A ends up. No
        // parent offset is needed because the dragged controls are children of the surface.
        QCOMPARE(outlines.first().topLeft(),
                 s.tree().find(s.Selection()->Items(0))->bounds.topLeft() + s.SnapToGrid(to) - s.SnapToGrid(from));
    }
    s.DesignMouseUp(A, to, {shift, false, false});

    QCOMPARE(s.tree().find(A)->bounds, a);
    QCOMPARE(s.tree().find(B)->bounds, b);
    QVERIFY(!s.DragOutline());
    // A listener hears of a move exactly when A's bounds differ from the start, so a click without
    // movement stays silent.
    QCOMPARE(told.isEmpty(), s.tree().find(A)->bounds == QRect(10, 10, 40, 20));
    // The handles follow the controls.
    const THandlerRect& r = s.Handler()->Rects().first();
    // Handles[2] is the top-left one and sits 2 pixels outside the control's corner. The control
    // is looked up through the rectangle, because after the Shift row the first rectangle belongs
    // to B.
    QCOMPARE(r.Handles[2].rect.topLeft(), s.tree().find(r.SelectedControl)->bounds.topLeft() - QPoint(2, 2));
}

// "container" is the control whose children the band can select. The points belong to the control
// the drag starts on, so for a start on a child they are shifted by its position before they are
// compared with its siblings.
void DesignSurfaceTest::band_data()
{
    QTest::addColumn<QString>("before"); // the selection before the band
    QTest::addColumn<char>("startOn");   // the control the drag starts on
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QPoint>("from"); // in that control's coordinates
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<ControlId>("container");
    QTest::newRow("empty surface") << "" << 'S' << false << QPoint(0, 0) << QPoint(60, 35) << "A" << ControlId(S);
    QTest::newRow("up and to the left") << "" << 'S' << false << QPoint(60, 35) << QPoint(0, 0) << "A" << ControlId(S);
    // Overlap is enough: the band covers x 5 to 130 and y 5 to 50, while E reaches down to 60 and
    // B right to 140. The result follows the child order A, E, B and not the distance from the
    // starting point.
    QTest::newRow("in the parent's order")
        << "" << 'S' << false << QPoint(130, 50) << QPoint(5, 5) << "AEB" << ControlId(S);
    // A ends at x 50 and B begins at x 100. The band runs exactly between them and has no area in
    // common with either, so it selects neither.
    QTest::newRow("a shared edge alone") << "" << 'S' << false << QPoint(50, 10) << QPoint(100, 30) << ""
                                         << ControlId(S);
    QTest::newRow("one pixel over the edge")
        << "" << 'S' << false << QPoint(49, 10) << QPoint(100, 30) << "A" << ControlId(S);
    QTest::newRow("a click replaces by nothing")
        << "A +B" << 'S' << false << QPoint(200, 250) << QPoint(200, 250) << "" << ControlId(S);
    // A lies at (10,10), so the band covers (10,10) to (110,50) on the surface. That overlaps E
    // and B, which both begin at x 100, and stays above the panel at y 100.
    QTest::newRow("ctrl-drag on a control uses its parent")
        << "" << 'A' << true << QPoint(0, 0) << QPoint(100, 40) << "AEB" << ControlId(S);
    // C lies at (10,10) in the panel, so the band runs from (15,15) to (70,25) in P and reaches D,
    // which begins at x 60.
    QTest::newRow("ctrl-drag in a panel's control")
        << "" << 'C' << true << QPoint(5, 5) << QPoint(60, 15) << "CD" << ControlId(P);
    // A panel holds controls itself, so the band selects among its children and not among its
    // siblings. It ends at x 45 and so misses D.
    QTest::newRow("ctrl-drag on a panel stays inside it")
        << "" << 'P' << true << QPoint(0, 0) << QPoint(45, 35) << "C" << ControlId(P);
}

void DesignSurfaceTest::band()
{
    QFETCH(ControlId, container);
    QFETCH(bool, ctrl);
    QFETCH(char, startOn);
    QFETCH(QString, before);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    DesignSurface s;
    build(s);
    clicks(s, before);
    const ControlId on = idOf(QLatin1Char(startOn));
    s.DesignMouseDown(on, on, {false, ctrl, true}, from);
    QVERIFY(s.RubberBand());
    QCOMPARE(s.Container(), container);
    // Ctrl is no longer held here. The press has already decided that this is a band, and letting
    // go of the key does not end it.
    s.DesignMouseMove(on, to, {false, false, true});
    QCOMPARE(s.RubberBand()->Rects().size(), 1);
    s.DesignMouseUp(on, to, {false, false, false});
    QVERIFY(!s.RubberBand());
    QFETCH(QString, selected);
    QCOMPARE(names(s.Selection()->items()), selected);
    // With the selection in child order, the primary is the last child the band caught: B for
    // "AEB".
    QCOMPARE(s.Primary(), selected.isEmpty() ? NoControl : idOf(selected.back()));
    // Nothing moved.
    QCOMPARE(s.tree().find(A)->bounds, QRect(10, 10, 40, 20));
}

// Keeps two states apart: the handles a band brings up are black like those of a click, yet they
// do not react until a control has been pressed.
void DesignSurfaceTest::bandLeavesHandlesDisabledUntilNextPress()
{
    DesignSurface s;
    build(s);
    s.DesignMouseDown(S, S, {false, false, true}, QPoint(0, 0));
    // No move comes before this release, so the release point alone must complete the band.
    s.DesignMouseUp(S, QPoint(60, 35), {});
    QCOMPARE(colours(s.Handler()), QString("b"));
    const QPoint corner(49, 29); // inside A's bottom-right handle
    QVERIFY(!s.Handler()->HitTest(S, corner));
    s.DesignMouseDown(A, A, {false, false, true}, QPoint(1, 1));
    s.DesignMouseUp(A, QPoint(1, 1), {});
    QVERIFY(s.Handler()->HitTest(S, corner));
}

// A right click shows the dialog in all three cases. It keeps the selection on the surface or on a
// member, and replaces it on a control outside.
void DesignSurfaceTest::rightClick()
{
    DesignSurface s;
    build(s);
    int shown = 0;
    s.showAlignDialog = [&] { ++shown; };
    clicks(s, "A +B");
    s.DesignRightClick(S, S, QPoint(300, 200));
    QCOMPARE(names(s.Selection()->items()), QString("AB"));
    s.DesignRightClick(B, B, QPoint(1, 1));
    QCOMPARE(names(s.Selection()->items()), QString("AB"));
    s.DesignRightClick(E, E, QPoint(1, 1));
    QCOMPARE(names(s.Selection()->items()), QString("E"));
    QCOMPARE(s.Primary(), ControlId(E));
    QCOMPARE(shown, 3);
}

// Covers the list by itself: what it stores, what it passes on, and how a listener is let go.
void DesignSurfaceTest::notificationsReachListeners()
{
    // Created on the heap so that it can be deleted while the list still lives, which is what the
    // end of this test needs.
    auto* recorder = new Recorder;
    TTargetList list;
    list.Attach(recorder);
    QCOMPARE(recorder->listeners().size(), 1); // linked both ways
    list.Add(A);
    list.Add(B);
    list.Add(A); // already listed
    // RemoveAt blanks the entry and keeps its place, so later indexes do not shift; Delete then
    // takes the place out and B moves to index 0.
    list.RemoveAt(0);
    QCOMPARE(list.Items(0), NoControl);
    list.Delete(0);
    list.Refresh();
    QCOMPARE(names(list.items()), QString("B"));
    QCOMPARE(list.Items(5), NoControl);
    QCOMPARE(list.Items(-1), NoControl);
    list.Clear();
    QCOMPARE(list.Count(), 0);
    // The second Add of A is missing from the log, because a control already listed is neither
    // stored again nor announced. The ids 2 and 3 are A and B.
    QCOMPARE(recorder->log, QStringList({"Add 2", "Add 3", "RemoveAt 0", "Delete 0", "Refresh", "Clear"}));
    delete recorder;
    // The listener's destructor must undo the link, or the Add below would call a deleted object.
    QVERIFY(list.listeners().isEmpty());
    list.Add(A); // no listener left to reach
    QCOMPARE(list.Count(), 1);
}

// Two or more rectangles are grey, and a single one is black. Dropping to one therefore has to
// recolour the rectangle that stays, whichever end of the list it came from.
void DesignSurfaceTest::handlerColours_data()
{
    QTest::addColumn<QString>(
        "ops"); // "A B" adds, "-1" deletes index 1, "!0" blanks index 0, "xB" removes B from the tree
    QTest::addColumn<QString>("handles");
    QTest::addColumn<QString>("selected");
    QTest::newRow("one") << "A"
                         << "b"
                         << "A";
    QTest::newRow("two") << "A B"
                         << "gg"
                         << "AB";
    QTest::newRow("three") << "A B E"
                           << "ggg"
                           << "ABE";
    QTest::newRow("three less one") << "A B E -2"
                                    << "gg"
                                    << "AB";
    QTest::newRow("the last left gets black") << "A B -1"
                                              << "b"
                                              << "A";
    QTest::newRow("the first removed") << "A B -0"
                                       << "b"
                                       << "B";
    QTest::newRow("blanked then deleted") << "A B !0 -0"
                                          << "b"
                                          << "B";
    // B is gone from the tree but still listed. When A is deleted the list holds one entry, yet
    // the handles stay grey, since the control they belong to can no longer be found.
    QTest::newRow("the last left is gone") << "A B xB -0"
                                           << "g"
                                           << "B";
    QTest::newRow("all gone") << "A -0"
                              << ""
                              << "";
}

void DesignSurfaceTest::handlerColours()
{
    QFETCH(QString, selected);
    QFETCH(QString, handles);
    QFETCH(QString, ops);
    DesignSurface s;
    build(s);
    TTargetList list;
    // Declared after the list and the surface, so it is destroyed before both: it is linked to the
    // list and was given a pointer to the surface's tree.
    auto handler = std::make_unique<TMultiHandler>(&s.tree());
    list.Attach(handler.get());
    // Empty parts are not skipped here, so a row needs at least one operation and single spaces;
    // an empty one would reach op.front() without a character.
    for (const QString& op : ops.split(' ')) {
        if (op.startsWith('-'))
            list.Delete(op.mid(1).toInt());
        else if (op.startsWith('!'))
            list.RemoveAt(op.mid(1).toInt());
        else if (op.startsWith('x'))
            s.tree().remove(idOf(op.back()));
        else
            list.Add(idOf(op.front()));
    }
    QCOMPARE(colours(handler.get()), handles);
    QCOMPARE(names(list.items()), selected);
    // Every handle starts disabled.
    for (const THandlerRect& r : handler->Rects())
        for (const TSmallRect& h : r.Handles)
            QVERIFY(!h.HandlesEnabled);
}

void DesignSurfaceTest::handlePlacementAndHits()
{
    const QRect bounds(10, 20, 40, 30);
    // A handle of 6 reaches 2 pixels outside the edge and 4 inside. Left is 10 - 2 = 8; the right
    // edge lies at 10 + 40 = 50, so the right handles begin at 50 - 4 = 46.
    QCOMPARE(PlaceHandle(HandleCorner::TopLeft, bounds, 6), QRect(8, 18, 6, 6));
    QCOMPARE(PlaceHandle(HandleCorner::TopRight, bounds, 6), QRect(46, 18, 6, 6));
    QCOMPARE(PlaceHandle(HandleCorner::BottomLeft, bounds, 6), QRect(8, 46, 6, 6));
    QCOMPARE(PlaceHandle(HandleCorner::BottomRight, bounds, 6), QRect(46, 46, 6, 6));

    DesignSurface s;
    build(s);
    clicks(s, "A"); // A: (10,10 40x20), handles enabled by the press
    const TMultiHandler* h = s.Handler();
    struct Probe {
        QPoint at;
        int corner; // -1: no handle
    };
    // The handles are half-open squares: the top-left one covers 8 to 13, so 13 hits and 14
    // misses. The right ones cover x 46 to 51 and the lower ones y 26 to 31, which puts (52,32)
    // just outside.
    const Probe probes[] = {{{8, 8}, int(HandleCorner::TopLeft)},
                            {{13, 13}, int(HandleCorner::TopLeft)},
                            {{14, 14}, -1},
                            {{51, 8}, int(HandleCorner::TopRight)},
                            {{8, 31}, int(HandleCorner::BottomLeft)},
                            {{51, 31}, int(HandleCorner::BottomRight)},
                            {{52, 32}, -1},
                            {{30, 20}, -1}};
    for (const Probe& p : probes) {
        const auto hit = h->HitTest(S, p.at);
        QCOMPARE(hit ? int(hit->corner) : -1, p.corner);
    }
    QVERIFY(!h->HitTest(P, QPoint(8, 8))); // another parent's coordinates
    QCOMPARE(HandleCursor(h->Rects()[0].Handles[2], clBlack), Qt::SizeFDiagCursor);
    QCOMPARE(HandleCursor(h->Rects()[0].Handles[1], clBlack), Qt::SizeBDiagCursor);

    // Grey handles neither hit nor show a sizing cursor.
    clicks(s, "+B");
    // The pointer taken before the second click is used again: the surface keeps one handler while
    // the selection changes.
    QVERIFY(!h->HitTest(S, QPoint(8, 8)));
    QCOMPARE(HandleCursor(h->Rects()[0].Handles[2], clBlack), Qt::ArrowCursor);
    QVERIFY(!s.Handler()->BeginResize({0, HandleCorner::TopLeft}, QPoint(1, 1)));
}

// The starting edges are left 10, top 10, right 50 and bottom 30. A corner moves its own two edges
// by the delta, edges that have crossed are swapped, and a side never gets smaller than 1.
void DesignSurfaceTest::resizeTable_data()
{
    QTest::addColumn<int>("corner");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("bounds"); // from (10,10 40x20)
    const int br = int(HandleCorner::BottomRight), tr = int(HandleCorner::TopRight), tl = int(HandleCorner::TopLeft),
              bl = int(HandleCorner::BottomLeft);
    QTest::newRow("bottom-right") << br << QPoint(5, 3) << QRect(10, 10, 45, 23);
    QTest::newRow("top-right") << tr << QPoint(5, 3) << QRect(10, 13, 45, 17);
    QTest::newRow("top-left") << tl << QPoint(5, 3) << QRect(15, 13, 35, 17);
    QTest::newRow("bottom-left") << bl << QPoint(5, 3) << QRect(15, 10, 35, 23);
    QTest::newRow("top-left past bottom-right") << tl << QPoint(50, 30) << QRect(50, 30, 10, 10);
    QTest::newRow("bottom-right past top-left") << br << QPoint(-45, -26) << QRect(5, 4, 5, 6);
    // The right edge goes to 50 - 42 = 8 and the top to 10 + 21 = 31. Both have crossed the
    // opposite edge, so the result spans x 8 to 10 and y 30 to 31.
    QTest::newRow("top-right past bottom-left") << tr << QPoint(-42, 21) << QRect(8, 30, 2, 1);
    // Both sides come out as 0 and are raised to 1, so the control does not vanish.
    QTest::newRow("flat on the opposite edge") << br << QPoint(-40, -20) << QRect(10, 10, 1, 1);
    QTest::newRow("left edge onto the right") << bl << QPoint(40, 0) << QRect(50, 10, 1, 20);
}

void DesignSurfaceTest::resizeTable()
{
    QFETCH(QRect, bounds);
    QFETCH(QPoint, delta);
    QFETCH(int, corner);
    QCOMPARE(ResizeBounds(HandleCorner(corner), QRect(10, 10, 40, 20), delta), bounds);
}

void DesignSurfaceTest::resizeThroughHandle()
{
    DesignSurface s;
    build(s);
    s.GridX = s.GridY = 5; // the handler takes the grid when the selection is made
    clicks(s, "A");
    TMultiHandler* h = s.Handler();
    QRect told;
    // A failed check in here leaves just the lambda; "told" then stays empty and the comparison
    // after the release fails as well.
    s.boundsChanged = [&](ControlId id, const QRect& r) {
        QCOMPARE(id, ControlId(A));
        told = r;
    };
    const auto hit = h->HitTest(S, QPoint(8, 8));
    QVERIFY(hit);
    // The delta is measured from this snapped point. With a step of 5 the press becomes (0,0) and
    // the release at (54,34) becomes (50,30), so the whole delta is (50,30).
    QVERIFY(h->BeginResize(*hit, QPoint(3, 4))); // snaps to 0,0
    // The outline shows the dragged rectangle before any mirroring: here past the bottom-right.
    h->ResizeMove(QPoint(54, 34)); // 50,30
    QCOMPARE(h->ResizeOutline()->Rects(), QList<QRect>({QRect(50, 30, 10, 10)}));
    h->EndResize(QPoint(54, 34));
    QVERIFY(!h->resizing());
    // The left edge goes to 60 and the top to 40, past the right edge 50 and the bottom 30.
    // Swapped, that is a 10 by 10 control at (50,30).
    QCOMPARE(s.tree().find(A)->bounds, QRect(50, 30, 10, 10));
    QCOMPARE(told, QRect(50, 30, 10, 10));
    // The tree, the saved bounds and the handle positions must all agree after a resize, or the
    // next one would start from the old rectangle.
    QCOMPARE(h->Rects()[0].Saved, QRect(50, 30, 10, 10));
    QCOMPARE(h->Rects()[0].Handles[2].rect, QRect(48, 28, 6, 6));

    // Without a drag a release changes nothing.
    QVERIFY(!h->EndResize(QPoint(100, 100)));
    QCOMPARE(s.tree().find(A)->bounds, QRect(50, 30, 10, 10));
}

// A removed control has to disappear from the tree, the selection, the handles, the primary and
// the last target together, because each of them refers to it by id.
void DesignSurfaceTest::removedControl()
{
    DesignSurface s;
    build(s);
    clicks(s, "A +B");
    s.RemoveControl(B);
    QVERIFY(!s.tree().contains(B));
    QCOMPARE(names(s.Selection()->items()), QString("A"));
    QCOMPARE(colours(s.Handler()), QString("b"));
    QCOMPARE(s.Primary(), ControlId(A));
    QCOMPARE(s.LastTarget(), NoControl); // B was pressed last

    // A panel takes its selected controls with it.
    clicks(s, "C +D");
    // C and D are never removed by name; they go because their parent does, and the selection must
    // lose both.
    s.RemoveControl(P);
    QCOMPARE(s.Selection()->Count(), 0);
    QCOMPARE(colours(s.Handler()), QString());
    QCOMPARE(s.Primary(), NoControl);
    QVERIFY(!s.tree().contains(C));

    // A control that is not selected leaves the selection alone.
    clicks(s, "A");
    s.RemoveControl(E);
    QCOMPARE(names(s.Selection()->items()), QString("A"));
    QCOMPARE(s.LastTarget(), ControlId(A));
}

void DesignSurfaceTest::removedWhileDragging()
{
    DesignSurface s;
    build(s);
    clicks(s, "A +B");
    s.DesignMouseDown(A, A, {false, false, true}, QPoint(1, 1));
    s.DesignMouseMove(A, QPoint(11, 1), {false, false, true});
    // The drag began with two controls. The release must cope with one of them missing and still
    // move A by (10,0) to (20,10).
    s.RemoveControl(B);
    s.DesignMouseUp(A, QPoint(11, 1), {});
    QCOMPARE(s.tree().find(A)->bounds, QRect(20, 10, 40, 20));

    // The panel a band is drawn in goes: the band ends without selecting.
    s.DesignMouseDown(P, P, {false, true, true}, QPoint(0, 0));
    s.RemoveControl(P);
    QVERIFY(!s.RubberBand());
    // With its container gone the band has already ended, so this release finds nothing to finish
    // and the earlier selection of A stays.
    s.DesignMouseUp(S, QPoint(300, 300), {});
    QCOMPARE(names(s.Selection()->items()), QString("A"));
}

void DesignSurfaceTest::designModeOff()
{
    DesignSurface s;
    build(s);
    clicks(s, "A +B");
    s.SetDesigning(false);
    QVERIFY(!s.Designing());
    QVERIFY(!s.Selection());
    QVERIFY(!s.Handler());
    // The last target outlives the selection and the handler, which are both null once designing
    // is off.
    QCOMPARE(s.LastTarget(), ControlId(B));
    // No longer designing: presses are not taken.
    s.DesignMouseDown(A, A, {false, false, true}, QPoint(1, 1));
    QVERIFY(!s.Selection());
    s.SetDesigning(true);
    // Turning designing on does not create a selection, so callers have to allow for a null
    // pointer until the first press.
    QVERIFY(!s.Selection()); // made by the first click
    clicks(s, "E");
    QCOMPARE(colours(s.Handler()), QString("b"));
}

// Starts a QCoreApplication without a window system, so nothing in this test may create a widget.
QTEST_GUILESS_MAIN(DesignSurfaceTest)
#include "DesignSurfaceTest.moc"
