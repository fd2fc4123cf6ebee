/*
 * Draws the navigator's ten pictures with painter calls, so no image files are needed.
 * NavigatorPicture checks the index and has pictureAt make one pixmap for each of four sizes;
 * pictureAt clears the pixmap, sets the scale and lets drawPicture paint in 32 by 32 units.
 * Nothing is kept between calls: each call paints its pixmaps again. QPixmap needs a running
 * QGuiApplication, so these functions cannot be used to fill static variables before main.
 */
#include "platform/ui/NavigatorPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

using namespace zel;

namespace {

// Every picture is drawn on a 32 by 32 grid and scaled to the size asked for.
void drawPicture(QPainter& p, int index)
{
    // The pen width is in grid units and scales with the picture: 0.6 pixels wide at size 16, 1.8
    // at size 48. Cases that change the pen in a loop set this one again before the next outlined
    // shape.
    const QPen outline(QColor(0x40, 0x40, 0x40), 1.2);
    p.setPen(outline);
    switch (index) {
    case 0: { // folder
        QPainterPath tab;
        tab.moveTo(3, 8);
        tab.lineTo(3, 5);
        tab.lineTo(12, 5);
        tab.lineTo(15, 8);
        tab.closeSubpath();
        p.setBrush(QColor(0xE8, 0xB8, 0x30));
        p.drawPath(tab);
        p.drawRoundedRect(QRectF(3, 8, 26, 19), 1.5, 1.5);
        p.setBrush(QColor(0xFF, 0xD8, 0x60));
        // Starts 4 units below the back drawn before it, so a strip of the darker colour stays
        // visible from 8 to 12 as the folder's rear.
        p.drawRoundedRect(QRectF(3, 12, 26, 15), 1.5, 1.5);
        break;
    }
    case 1: { // record form: labels and entry boxes on a page
        p.setBrush(QColor(0xF4, 0xF4, 0xF0));
        p.drawRect(QRectF(4, 3, 24, 26));
        p.setBrush(Qt::white);
        for (int row = 0; row < 4; ++row) {
            // The boxes start at 7, 12.5, 18 and 23.5; the last ends at 27, inside the page, whose
            // lower edge is at 29.
            const qreal y = 7 + row * 5.5;
            p.setPen(QPen(QColor(0x30, 0x50, 0x90), 2));
            p.drawLine(QPointF(7, y + 1.5), QPointF(12, y + 1.5));
            p.setPen(outline);
            p.drawRect(QRectF(14, y, 11, 3.5));
        }
        break;
    }
    case 2: { // built-in tool: a gear
        // The hint needs no reset: pictureAt makes a new painter for each pixmap.
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath gear;
        const QPointF c(16, 16);
        const int teeth = 8;
        // Sixteen sectors of 22.5 degrees each, alternating between radius 14 (tooth) and 10.5
        // (gap). Sector i ends at the angle where sector i + 1 starts, so the line joining the two
        // radii is the straight flank of a tooth.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal a0 = (i - 0.5) * M_PI / teeth;
            const qreal a1 = (i + 0.5) * M_PI / teeth;
            const qreal r = i % 2 ? 10.5 : 14;
            const QPointF p0 = c + QPointF(qCos(a0) * r, qSin(a0) * r);
            const QPointF p1 = c + QPointF(qCos(a1) * r, qSin(a1) * r);
            // The first point must be a moveTo: a path that begins with lineTo starts at (0, 0)
            // and would draw a spike from the corner.
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        gear.addEllipse(c, 4.5, 4.5);
        // A point in the hub lies inside both the outline and the circle, an even count, so the
        // hub stays unfilled and transparent.
        gear.setFillRule(Qt::OddEvenFill);
        p.setBrush(QColor(0x90, 0x98, 0xA8));
        p.drawPath(gear);
        break;
    }
    case 3: { // table window: a grid with a header row
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 5, 26, 22));
        // Inset by 0.6, half the 1.2 outline, so the fill does not paint over the frame. The
        // column lines below start at 10.6, where this header row ends.
        p.fillRect(QRectF(3.6, 5.6, 24.8, 5), QColor(0x50, 0x80, 0xC8));
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
        for (qreal y : {15.5, 21.0})
            p.drawLine(QPointF(3.6, y), QPointF(28.4, y));
        for (qreal x : {11.5, 20.0})
            p.drawLine(QPointF(x, 10.6), QPointF(x, 26.4));
        break;
    }
    case 4: { // plain window
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 5, 26, 22));
        p.fillRect(QRectF(3.6, 5.6, 24.8, 4), QColor(0x30, 0x50, 0x90));
        break;
    }
    case 5: { // statistics: bars on axes
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4, 4), QPointF(4, 28));
        p.drawLine(QPointF(4, 28), QPointF(29, 28));
        const QColor colours[] = {QColor(0x40, 0x80, 0xD0), QColor(0xE0, 0x60, 0x40), QColor(0x50, 0xB0, 0x50)};
        const qreal heights[] = {12, 20, 15};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(colours[i]);
            // y grows downwards, so a bar's top is the axis at 28 minus its height: height 20
            // starts at 8. Bars start at 7, 14.5 and 22 and leave gaps of 2.
            p.drawRect(QRectF(7 + i * 7.5, 28 - heights[i], 5.5, heights[i]));
        }
        break;
    }
    case 6: { // list: bullets and lines
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 3, 24, 26));
        for (int row = 0; row < 4; ++row) {
            const qreal y = 8.5 + row * 5.5;
            p.setBrush(QColor(0x30, 0x70, 0xC0));
            // Without a pen the bullet gets no outline; the line after it needs a pen again, so
            // both are set for each row.
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(9, y), 1.8, 1.8);
            p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
            p.drawLine(QPointF(13, y), QPointF(24, y));
        }
        break;
    }
    case 7: { // code table: codes in a coloured first column beside their names
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 5, 26, 22));
        p.fillRect(QRectF(3.6, 5.6, 8.4, 20.8), QColor(0xF0, 0xC8, 0x50));
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
        for (qreal y : {11.0, 16.5, 22.0})
            p.drawLine(QPointF(3.6, y), QPointF(28.4, y));
        p.drawLine(QPointF(12, 5.6), QPointF(12, 26.4));
        p.setPen(QPen(QColor(0x60, 0x40, 0x10), 1.4));
        for (qreal y : {8.3, 13.8, 19.3, 24.5})
            p.drawLine(QPointF(5.5, y), QPointF(10, y));
        break;
    }
    case 8: { // web page or document: a globe
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x60, 0xA8, 0xE8));
        p.drawEllipse(QPointF(16, 16), 12.5, 12.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0x20, 0x50, 0x90), 1.1));
        // This narrow ellipse has the globe's full height and touches it at both poles, which
        // makes it read as a meridian.
        p.drawEllipse(QPointF(16, 16), 5.5, 12.5);
        p.drawLine(QPointF(16, 3.5), QPointF(16, 28.5));
        p.drawLine(QPointF(3.5, 16), QPointF(28.5, 16));
        // At 6.5 above the centre the globe is about 10.7 wide on each side; the line reaches
        // 10.5, so it ends just inside the edge.
        p.drawLine(QPointF(5.5, 9.5), QPointF(26.5, 9.5));
        p.drawLine(QPointF(5.5, 22.5), QPointF(26.5, 22.5));
        break;
    }
    case 9: { // other program: a window with a start mark
        p.setBrush(QColor(0xF0, 0xF0, 0xF0));
        p.drawRect(QRectF(3, 5, 26, 22));
        p.fillRect(QRectF(3.6, 5.6, 24.8, 4), QColor(0x30, 0x50, 0x90));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x30, 0xA0, 0x40));
        QPainterPath play;
        play.moveTo(13, 13);
        play.lineTo(22, 18.5);
        play.lineTo(13, 24);
        play.closeSubpath();
        p.drawPath(play);
        break;
    }
    // Leaves the pixmap transparent. A new picture needs a case here and a higher
    // NavigatorPictureCount.
    default:
        break;
    }
}

QPixmap pictureAt(int index, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, and the pictures do not cover their corners, so it must
    // be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Maps the 32 unit grid onto the pixmap: a factor of 0.5 at size 16 and 1.5 at size 48.
    p.scale(size / 32.0, size / 32.0);
    drawPicture(p, index);
    return pixmap;
}

} // namespace

QIcon NavigatorPicture(int index)
{
    if (index < 0 || index >= NavigatorPictureCount)
        return QIcon();
    QIcon icon;
    // Each size is drawn from the shapes, not resampled from one bitmap, so lines stay sharp. 16
    // and 32 are the small and large picture sizes of the outlook bar.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(pictureAt(index, size));
    return icon;
}

// A picture's position in the list equals its index, so the list can go straight to
// OutlookBar::setPictures and the numbers stay valid.
QList<QIcon> NavigatorPictures()
{
    QList<QIcon> pictures;
    for (int i = 0; i < NavigatorPictureCount; ++i)
        pictures.append(NavigatorPicture(i));
    return pictures;
}
