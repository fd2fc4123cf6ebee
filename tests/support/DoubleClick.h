#pragma once
// A double-click as the windowing system delivers it to a widget: press, release, double-click,
// release. QTest::mouseDClick alone sends the double-click event without the press before it,
// which an item view takes for a press on a new item.

#include <QTest>
#include <QWidget>

namespace testsupport {

inline void doubleClick(QWidget* widget, QPoint pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

} // namespace testsupport
