/*
 * A scrolling bar of captioned groups, at most one of them open, whose buttons report clicks by
 * signal. relayout() gives the headers and the open group's buttons rectangles in content
 * coordinates; toViewport() shifts them by the scroll position, and both painting and hitAt() go
 * through it, so what is drawn and what is clicked agree. Anything that changes sizes, such as the
 * look, the font, the width, the groups or the open group, must end in relayout(), while a change
 * of colour or picture needs just a repaint. scheme() works out the colours anew for each layout
 * and each paint. Groups, buttons and pictures are addressed by index, so clear() also resets the
 * stored hover, press and context indices.
 */
#include "platform/ui/OutlookBar.h"

#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <qdrawutil.h>

namespace zel::ui {

namespace {

// buttonHeight(), buttonIconRect() and buttonTextRect() all build on these sizes and must stay in
// step.
constexpr int LargePicture = 32;
constexpr int SmallPicture = 16;
constexpr int CloseStrip = 20; // height of the strip that holds the close button

// Picks black or white text for a background. The lightness is the HSL one, the mean of the
// largest and smallest channel: (0, 0, 128) gives 64 and counts as dark.
bool isLight(const QColor& c)
{
    return c.lightness() >= 128;
}

} // namespace

// The colours and shapes of one look.
struct OutlookBar::Scheme {
    QColor headerStart; // left (or top) of a header
    QColor headerEnd;   // right (or bottom) of a header
    QColor headerText;
    QColor groundTop; // the bar's ground, top to bottom
    QColor groundBottom;
    QColor body; // behind the buttons of an open group (explorer looks); may be transparent
    QColor buttonText;
    // An invalid colour makes paintButton() draw a bevelled panel round a large picture instead of
    // a fill.
    QColor hover;        // behind a button under the mouse (small buttons)
    // Also centres the header captions, leaves out their open/close mark and moves the headers
    // after the open group to the foot.
    bool large = false;  // large pictures above the captions
    bool raised = false; // headers drawn as raised buttons
    // A nonzero value also rounds the header's top corners and insets the buttons by 4 more
    // pixels.
    int margin = 0;      // space around a group (explorer looks)
};

// Turns a plain number into a look. The number is compared with each look before the cast, so no
// value outside the enumeration gets through; an unknown one becomes ExplorerBar and sets *known
// to false. known may be null.
OutlookBar::Look OutlookBar::lookFromNumber(int number, bool* known)
{
    const bool ok = number == int(Look::Outlook) || number == int(Look::Office2000) || number == int(Look::ExplorerBar)
        || number == int(Look::ExplorerBarXP);
    if (known)
        *known = ok;
    return ok ? Look(number) : Look::ExplorerBar;
}

OutlookBar::OutlookBar(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(20);
    // Without tracking, move events come only while a button is held, and hovering would show
    // nothing.
    viewport()->setMouseTracking(true);
    // paintEvent() covers the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    setViewportMargins(0, CloseStrip, 0, 0); // the strip above the groups holds the close button

    // A child of the bar, not of the viewport, so it keeps its place while the groups scroll.
    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("btnClose"));
    closeButton_->setAutoRaise(true);
    closeButton_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton_->setToolTip(QStringLiteral("不显示资源窗口"));
    // The bar does not hide itself; whoever receives closeRequested decides.
    connect(closeButton_, &QToolButton::clicked, this, &OutlookBar::closeRequested);
}

OutlookBar::~OutlookBar() = default;

// ---- Pictures ----

void OutlookBar::setPictures(const QList<QIcon>& pictures)
{
    // Groups and buttons hold picture indices, so they take their pictures from the new list at
    // once. A repaint is enough because space for a button's picture is reserved whether or not it
    // has one.
    pictures_ = pictures;
    viewport()->update();
}

// Returns the index to pass to addGroup() or addButton(): with the ten navigator pictures loaded,
// the next one gets 10.
int OutlookBar::addPicture(const QIcon& picture)
{
    pictures_.append(picture);
    return int(pictures_.size()) - 1;
}

// A null icon for an index outside the list, which the painting code skips; -1 can therefore stand
// for no picture.
QIcon OutlookBar::picture(int index) const
{
    return index >= 0 && index < pictures_.size() ? pictures_.at(index) : QIcon();
}

// ---- Groups ----

int OutlookBar::addGroup(const QString& caption, int picture, QMenu* popupMenu, bool open)
{
    Group g;
    g.caption = caption;
    g.picture = picture;
    g.popupMenu = popupMenu;
    groups_.append(g);
    const int index = int(groups_.size()) - 1;
    // Opening the new group closes the one open before. The new index cannot equal active_, so
    // setActiveGroup() does not return early and the layout is renewed on either branch.
    if (open)
        setActiveGroup(index);
    else
        relayout();
    return index;
}

// Like the two getters after it, answers an index out of range with a neutral value: an empty
// caption, picture -1 or a null menu.
QString OutlookBar::groupCaption(int group) const
{
    return group >= 0 && group < groups_.size() ? groups_.at(group).caption : QString();
}

int OutlookBar::groupPicture(int group) const
{
    return group >= 0 && group < groups_.size() ? groups_.at(group).picture : -1;
}

QMenu* OutlookBar::groupPopupMenu(int group) const
{
    return group >= 0 && group < groups_.size() ? groups_.at(group).popupMenu.data() : nullptr;
}

void OutlookBar::clear()
{
    const bool hadActive = active_ != -1;
    groups_.clear();
    active_ = -1;
    contextGroup_ = -1;
    // These hold indices into the list just emptied; left as they were, a later release or repaint
    // could match them to a new group.
    hover_ = pressed_ = Hit{};
    relayout();
    if (hadActive)
        emit activeGroupChanged(-1);
}

// Opens one group and so closes the other; any index out of range closes all. Nothing happens, and
// no signal is sent, when the state would not change. The signal comes last, so a receiver finds
// the new layout and scroll position.
void OutlookBar::setActiveGroup(int group)
{
    if (group < 0 || group >= groups_.size())
        group = -1;
    if (group == active_)
        return;
    active_ = group;
    // Must come before scrolling, which needs the new rectangle and the new scroll range.
    relayout();
    // Brings the opened header to the top as far as the range allows: a header at 300 with a
    // maximum of 120 scrolls to 120.
    if (active_ >= 0)
        verticalScrollBar()->setValue(groups_.at(active_).rect.top());
    emit activeGroupChanged(active_);
}

// Closing a group that is not open does nothing, so the open one stays open.
void OutlookBar::setGroupOpen(int group, bool open)
{
    if (group < 0 || group >= groups_.size())
        return;
    if (open)
        setActiveGroup(group);
    else if (group == active_)
        setActiveGroup(-1);
}

// ---- Buttons ----

int OutlookBar::addButton(int group, const QString& caption, int picture, int tag, const QVariant& data)
{
    if (group < 0 || group >= groups_.size())
        return -1;
    Button b;
    b.caption = caption;
    b.picture = picture;
    b.tag = tag;
    b.data = data;
    groups_[group].buttons.append(b);
    // Buttons of a closed group have no place on screen; they get their rectangles when the group
    // opens.
    if (group == active_)
        relayout();
    return int(groups_[group].buttons.size()) - 1;
}

// Returns 0 for a group out of range. The button getters rely on this: they test only the button
// index, and no index is below 0 buttons, so groups_.at() is not reached with a bad group.
int OutlookBar::buttonCount(int group) const
{
    return group >= 0 && group < groups_.size() ? int(groups_.at(group).buttons.size()) : 0;
}

QString OutlookBar::buttonCaption(int group, int button) const
{
    return button >= 0 && button < buttonCount(group) ? groups_.at(group).buttons.at(button).caption : QString();
}

int OutlookBar::buttonPicture(int group, int button) const
{
    return button >= 0 && button < buttonCount(group) ? groups_.at(group).buttons.at(button).picture : -1;
}

// 0 for a missing button, which cannot be told from a button whose tag is 0.
int OutlookBar::buttonTag(int group, int button) const
{
    return button >= 0 && button < buttonCount(group) ? groups_.at(group).buttons.at(button).tag : 0;
}

QVariant OutlookBar::buttonData(int group, int button) const
{
    return button >= 0 && button < buttonCount(group) ? groups_.at(group).buttons.at(button).data : QVariant();
}

// ---- Look ----

void OutlookBar::setLook(Look look)
{
    look_ = look;
    // The navigator colours override those of the look in scheme(), so they are dropped here. To
    // combine both, set the look first and the colours after it. The header tint and the
    // background picture stay.
    navigatorColor_ = navigatorGround_ = QColor();
    relayout();
}

void OutlookBar::setNavigatorColor(const QColor& color)
{
    setNavigatorColors(color, QColor());
}

// An invalid header colour returns to the colours of the look, and the ground is then dropped too,
// since it has no effect alone. Sizes do not depend on these colours, so no layout is needed.
void OutlookBar::setNavigatorColors(const QColor& header, const QColor& ground)
{
    navigatorColor_ = header;
    navigatorGround_ = header.isValid() ? ground : QColor();
    viewport()->update();
}

void OutlookBar::setBackgroundPicture(const QPixmap& picture)
{
    background_ = picture;
    viewport()->update();
}

void OutlookBar::setBackgroundShown(bool shown)
{
    backgroundShown_ = shown;
    viewport()->update();
}

// An invalid colour switches the tint off. The alpha is clamped, so 300 becomes 255.
void OutlookBar::setHeaderTint(const QColor& color, int alpha)
{
    headerTint_ = color;
    if (headerTint_.isValid())
        headerTint_.setAlpha(qBound(0, alpha, 255));
    viewport()->update();
}

// Must name the same looks for which scheme() sets large: this one steers the measuring, the other
// the painting.
bool OutlookBar::largeButtons() const
{
    return look_ == Look::Outlook || look_ == Look::Office2000;
}

// Builds the scheme in three layers, each overriding the one before: the look, the navigator
// colours, the header tint. The two later layers leave large and margin alone, which is why their
// setters only repaint.
OutlookBar::Scheme OutlookBar::scheme() const
{
    Scheme p;
    switch (look_) {
    // hover and body stay invalid here: buttons under the mouse get a bevel, and no panel is drawn
    // behind the group.
    case Look::Outlook:
        p.headerStart = p.headerEnd = QColor(0xD4, 0xD0, 0xC8);
        p.headerText = Qt::black;
        p.groundTop = p.groundBottom = QColor(0x80, 0x80, 0x80);
        p.buttonText = Qt::white;
        p.large = true;
        p.raised = true;
        break;
    case Look::Office2000:
        p.headerStart = p.headerEnd = QColor(0xE4, 0xE2, 0xDC);
        p.headerText = Qt::black;
        p.groundTop = p.groundBottom = QColor(0xF4, 0xF3, 0xEE);
        p.buttonText = Qt::black;
        p.hover = QColor(0xC1, 0xD2, 0xEE);
        p.large = true;
        break;
    case Look::ExplorerBar:
        p.headerStart = Qt::white;
        p.headerEnd = QColor(0xD6, 0xD6, 0xD6);
        p.headerText = QColor(0x00, 0x00, 0x80);
        p.groundTop = QColor(0xEF, 0xEF, 0xEF);
        p.groundBottom = Qt::white;
        p.body = QColor(0xFA, 0xFA, 0xFA);
        p.buttonText = QColor(0x00, 0x00, 0x80);
        p.hover = QColor(0xE0, 0xE8, 0xF6);
        p.margin = 8;
        break;
    case Look::ExplorerBarXP:
        p.headerStart = Qt::white;
        p.headerEnd = QColor(0xC6, 0xD3, 0xF7);
        p.headerText = QColor(0x21, 0x5D, 0xC6);
        p.groundTop = QColor(0x7B, 0xA2, 0xE7);
        p.groundBottom = QColor(0x63, 0x75, 0xD6);
        p.body = QColor(0xD6, 0xDF, 0xF7);
        p.buttonText = QColor(0x21, 0x5D, 0xC6);
        p.hover = QColor(0xBF, 0xCF, 0xF2);
        p.margin = 8;
        break;
    }
    if (navigatorColor_.isValid()) {
        // Headers from white to the colour, the ground from the colour to white.
        p.headerStart = Qt::white;
        p.headerEnd = navigatorColor_;
        p.headerText = isLight(navigatorColor_) ? QColor(Qt::black) : QColor(Qt::white);
        p.groundTop = navigatorGround();
        p.groundBottom = Qt::white;
        // Translucent, so the ground's gradient shows through the body.
        p.body = QColor(255, 255, 255, 150);
        p.buttonText = QColor(0x00, 0x00, 0x80);
        p.hover = QColor(255, 255, 255, 200);
        // A raised header is filled with headerStart alone, which is white here; the flat branch
        // paints the gradient with the chosen colour.
        p.raised = false;
    }
    if (headerTint_.isValid()) {
        // One translucent colour over the ground; the text stands out from the colour when the
        // colour hides most of what lies behind it.
        p.headerStart = p.headerEnd = headerTint_;
        if (headerTint_.alpha() >= 128)
            p.headerText = isLight(headerTint_) ? QColor(Qt::black) : QColor(Qt::white);
        p.raised = false;
    }
    return p;
}

// ---- Layout ----

int OutlookBar::buttonHeight(const QString& caption, int width) const
{
    const QFontMetrics fm(font());
    // The text is measured at the width buttonTextRect() will give it, so it wraps the same way
    // when painted. A large button with text 26 high is 6 + 32 + 4 + 26 + 8 = 76 high. The 100000
    // is just a height that does not limit the text.
    if (largeButtons()) {
        const int textWidth = qMax(1, width - 8);
        const int textHeight =
            fm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::AlignHCenter | Qt::TextWordWrap, caption).height();
        return 6 + LargePicture + 4 + textHeight + 8;
    }
    const int textWidth = qMax(1, width - (8 + SmallPicture + 6) - 4);
    const int textHeight = fm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::AlignLeft | Qt::TextWordWrap, caption)
                               .height();
    return qMax(SmallPicture, textHeight) + 8;
}

// Works within whatever rectangle it is given, so the result is in the same coordinates;
// paintButton() passes viewport ones.
QRect OutlookBar::buttonIconRect(const QRect& r) const
{
    if (largeButtons())
        return QRect(r.center().x() - LargePicture / 2, r.top() + 6, LargePicture, LargePicture);
    return QRect(r.left() + 8, r.top() + (r.height() - SmallPicture) / 2, SmallPicture, SmallPicture);
}

QRect OutlookBar::buttonTextRect(const QRect& r) const
{
    if (largeButtons())
        return QRect(r.left() + 4, r.top() + 6 + LargePicture + 4, r.width() - 8,
                     r.height() - (6 + LargePicture + 4) - 4);
    const int left = r.left() + 8 + SmallPicture + 6;
    // The + 1 is there because QRect::right() is the last column inside the rectangle, not the one
    // after it. The width comes to the button's width less 34, as in buttonHeight().
    return QRect(left, r.top() + 4, r.right() - 4 - left + 1, r.height() - 8);
}

// Stacks everything from top to bottom, with y as the next free row. Two closed groups with margin
// 8 and headers 24 high: the first header starts at 8, the second at 40, and the content is 72
// high.
void OutlookBar::relayout()
{
    const Scheme pal = scheme();
    const QFontMetrics fm(font());
    const int width = viewport()->width();
    // A font 13 high gives the minimum of 24, one 18 high gives 28.
    const int headerHeight = qMax(24, fm.height() + 10);
    const int m = pal.margin;
    int y = m;
    for (int gi = 0; gi < groups_.size(); ++gi) {
        Group& g = groups_[gi];
        g.rect = QRect(m, y, qMax(1, width - 2 * m), headerHeight);
        y += headerHeight;
        const bool open = gi == active_;
        if (open)
            y += m ? 4 : 2;
        for (Button& b : g.buttons) {
            if (!open) {
                // Clears the position from the time the group was open.
                b.rect = QRect();
                continue;
            }
            // With margin 8 the buttons start at 12, so in a viewport 180 wide they are 156 wide,
            // inside the header's 164.
            const int x = m + (m ? 4 : 0);
            const int w = qMax(1, width - 2 * x);
            const int h = buttonHeight(b.caption, w);
            b.rect = QRect(x, y, w, h);
            y += h;
        }
        if (open)
            y += m ? 4 : 2;
        y += m;
    }
    contentHeight_ = y;

    // Outlook looks keep the headers after the open group at the foot of the bar.
    const int viewHeight = viewport()->height();
    if (pal.large && active_ >= 0 && contentHeight_ < viewHeight) {
        // With content 200 high in a view of 300, the later headers move down by 100 and the
        // content then counts as 300 high, so there is nothing to scroll.
        const int shift = viewHeight - contentHeight_;
        for (int gi = active_ + 1; gi < groups_.size(); ++gi)
            groups_[gi].rect.translate(0, shift);
        contentHeight_ = viewHeight;
    }

    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(qMax(1, viewHeight));
    // Content 500 high in a view of 300 scrolls from 0 to 200. The new range can show or hide the
    // scroll bar, which changes the viewport's width and calls this method again through
    // resizeEvent().
    bar->setRange(0, qMax(0, contentHeight_ - viewHeight));

    // The close button sits in the strip above the groups, left of a shown scroll bar.
    const int side = CloseStrip - 2;
    const int scrollBarWidth = contentHeight_ > viewHeight
        ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar)
        : 0;
    // The button is 18 high in a strip of 20, with one pixel free above and below. In a bar 180
    // wide without a scroll bar its left edge is at 160.
    closeButton_->setGeometry(this->width() - scrollBarWidth - side - 2, 1, side, side);
    closeButton_->raise();
    viewport()->update();
}

// With the bar scrolled by 100, content row 120 appears at row 20.
QRect OutlookBar::toViewport(const QRect& contentRect) const
{
    return contentRect.translated(0, -verticalScrollBar()->value());
}

QRect OutlookBar::headerRect(int group) const
{
    if (group < 0 || group >= groups_.size())
        return QRect();
    return toViewport(groups_.at(group).rect);
}

// A button of a closed group has an empty rectangle, which contains no point and so cannot be hit.
QRect OutlookBar::buttonRect(int group, int button) const
{
    if (button < 0 || button >= buttonCount(group) || group != active_)
        return QRect();
    return toViewport(groups_.at(group).buttons.at(button).rect);
}

// Takes viewport coordinates. A header is reported with button -1, and the callers read a negative
// group as nothing hit.
OutlookBar::Hit OutlookBar::hitAt(const QPoint& pos) const
{
    for (int gi = 0; gi < groups_.size(); ++gi) {
        if (headerRect(gi).contains(pos))
            return Hit{gi, -1};
    }
    if (active_ >= 0) {
        for (int bi = 0; bi < groups_.at(active_).buttons.size(); ++bi) {
            if (buttonRect(active_, bi).contains(pos))
                return Hit{active_, bi};
        }
    }
    return Hit{};
}

// ---- Painting ----

void OutlookBar::paintHeader(QPainter& p, const Group& g, int index, const Scheme& pal) const
{
    const QRect r = toViewport(g.rect);
    const bool hovered = hover_ == Hit{index, -1};
    if (pal.raised) {
        // The bevel is drawn over the fill, sunken while the header is held down.
        p.fillRect(r, pal.headerStart);
        qDrawShadePanel(&p, r, QWidget::palette(), pressed_ == Hit{index, -1}, 1);
    } else {
        QLinearGradient grad(r.topLeft(), r.topRight());
        grad.setColorAt(0, pal.headerStart);
        grad.setColorAt(1, pal.headerEnd);
        QPainterPath path;
        if (pal.margin) {
            // Rounded top corners, square bottom.
            const qreal radius = 4;
            // The + 1 on right and bottom reaches the outer edge of the last pixel, since QRect
            // gives the last pixel inside.
            path.moveTo(r.left(), r.bottom() + 1);
            path.lineTo(r.left(), r.top() + radius);
            path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
            path.lineTo(r.right() + 1 - radius, r.top());
            path.quadTo(r.right() + 1, r.top(), r.right() + 1, r.top() + radius);
            path.lineTo(r.right() + 1, r.bottom() + 1);
            path.closeSubpath();
        } else {
            path.addRect(r);
        }
        // Keeps the smoothing and the pen from reaching what is painted next with the same
        // painter.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, grad);
        if (!pal.margin) {
            p.setPen(pal.headerEnd.darker(130));
            p.drawLine(r.bottomLeft(), r.bottomRight());
        }
        p.restore();
    }

    int textLeft = r.left() + 6;
    const QIcon icon = picture(g.picture);
    if (!icon.isNull()) {
        icon.paint(&p, QRect(textLeft, r.top() + (r.height() - SmallPicture) / 2, SmallPicture, SmallPicture));
        textLeft += SmallPicture + 6;
    }

    // The open/close mark at the right of explorer headers.
    int textRight = r.right() - 6;
    if (!pal.large) {
        const QPoint c(r.right() - 12, r.center().y());
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.headerText, 1.5));
        const int d = index == active_ ? -1 : 1; // points up when open
        // Two chevrons, for k = -3 and k = 1. Closed, their tips lie 3 rows below their ends, at
        // c.y() and c.y() + 4; open, d = -1 mirrors them upwards.
        for (int k = -3; k <= 1; k += 4) {
            const int y = c.y() + k * d;
            p.drawLine(QPointF(c.x() - 4, y), QPointF(c.x(), y + 3 * d));
            p.drawLine(QPointF(c.x(), y + 3 * d), QPointF(c.x() + 4, y));
        }
        p.restore();
        textRight -= 20;
    }

    QFont f = font();
    if (!pal.large)
        f.setBold(true);
    f.setUnderline(hovered && !pal.large);
    p.setFont(f);
    p.setPen(pal.headerText);
    const QRect textRect(textLeft, r.top(), qMax(0, textRight - textLeft + 1), r.height());
    // Measured with the font set above: bold text is wider, and the plain font's metrics would
    // shorten the caption too late.
    const QString text = QFontMetrics(f).elidedText(g.caption, Qt::ElideRight, textRect.width());
    p.drawText(textRect, (pal.large ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, text);
    p.setFont(font());
}

void OutlookBar::paintButton(QPainter& p, const Button& b, bool hovered, bool pressed, const Scheme& pal) const
{
    const QRect r = toViewport(b.rect);
    const QRect iconRect = buttonIconRect(r);
    if (pal.large) {
        // The highlight reaches 3 pixels beyond the picture, which fits in the 6 left above it.
        // The small looks highlight the whole row instead.
        if (hovered && pal.hover.isValid())
            p.fillRect(iconRect.adjusted(-3, -3, 3, 3), pal.hover);
        else if (hovered)
            qDrawShadePanel(&p, iconRect.adjusted(-3, -3, 3, 3), QWidget::palette(), pressed, 1);
    } else if (hovered) {
        p.fillRect(r, pal.hover);
    }
    const QIcon icon = picture(b.picture);
    if (!icon.isNull())
        icon.paint(&p, pressed ? iconRect.translated(1, 1) : iconRect);

    QFont f = font();
    f.setUnderline(hovered && !pal.large);
    p.setFont(f);
    p.setPen(pal.buttonText);
    p.drawText(buttonTextRect(r),
               (pal.large ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextWordWrap,
               b.caption);
    p.setFont(font());
}

void OutlookBar::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const Scheme pal = scheme();
    const QRect all = viewport()->rect();
    // Looks with a single ground colour need no gradient.
    if (pal.groundTop == pal.groundBottom) {
        p.fillRect(all, pal.groundTop);
    } else {
        QLinearGradient grad(all.topLeft(), all.bottomLeft());
        grad.setColorAt(0, pal.groundTop);
        grad.setColorAt(1, pal.groundBottom);
        p.fillRect(all, grad);
    }
    const bool picture = backgroundVisible();
    // The offset makes the tiles move with the content: scrolled by 150, a picture 64 high starts
    // at its row 22. backgroundVisible() must be false for an empty picture, whose height of 0
    // cannot divide.
    if (picture)
        p.drawTiledPixmap(all, background_, QPoint(0, verticalScrollBar()->value() % background_.height()));

    for (int gi = 0; gi < groups_.size(); ++gi) {
        const Group& g = groups_.at(gi);
        // The open group's body is left clear over a picture.
        if (gi == active_ && !picture && !g.buttons.isEmpty() && pal.body.isValid() && pal.body.alpha() > 0) {
            const QRect head = toViewport(g.rect);
            const QRect last = toViewport(g.buttons.last().rect);
            // From the row below the header to 4 rows below the last button, the space relayout()
            // adds after an open group with a margin. A header ending at 31 and a last button
            // ending at 100 give rows 32 to 104.
            const QRect body(head.left(), head.bottom() + 1, head.width(), last.bottom() + 4 - head.bottom());
            p.fillRect(body, pal.body);
        }
        if (gi == active_) {
            for (int bi = 0; bi < g.buttons.size(); ++bi) {
                const Button& b = g.buttons.at(bi);
                if (!toViewport(b.rect).intersects(all))
                    continue;
                const Hit here{gi, bi};
                // A held button looks pressed only while the mouse is over it, which shows that
                // letting go elsewhere does nothing.
                paintButton(p, b, hover_ == here, pressed_ == here && hover_ == here, pal);
            }
        }
        if (toViewport(g.rect).intersects(all))
            paintHeader(p, g, gi, pal);
    }
}

// ---- Events ----

void OutlookBar::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width wraps the captions differently and so changes the button heights.
    relayout();
}

void OutlookBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Only remembers the target; the action waits for the release.
    pressed_ = hitAt(event->position().toPoint());
    viewport()->update();
}

void OutlookBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // Copied and reset before anything is opened or signalled, so no handler finds an old press.
    const Hit pressed = pressed_;
    pressed_ = Hit{};
    viewport()->update();
    // Acts only when the release hits the same header or button as the press; moving off before
    // letting go cancels the click.
    if (pressed.group < 0 || !(hitAt(event->position().toPoint()) == pressed))
        return;
    if (pressed.button < 0) {
        setGroupOpen(pressed.group, !isGroupOpen(pressed.group));
        return;
    }
    // The receiver may rebuild the bar: nothing of this object is used after the signal.
    emit buttonClicked(pressed.group, pressed.button);
}

void OutlookBar::mouseMoveEvent(QMouseEvent* event)
{
    const Hit hit = hitAt(event->position().toPoint());
    // Repaints only when the target changes, not for each movement within one button.
    if (!(hit == hover_)) {
        hover_ = hit;
        viewport()->setCursor(hit.group >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void OutlookBar::leaveEvent(QEvent* event)
{
    // No move event arrives once the mouse is outside, so the highlight would otherwise stay.
    hover_ = Hit{};
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void OutlookBar::contextMenuEvent(QContextMenuEvent* event)
{
    const Hit hit = hitAt(event->pos());
    // Only headers have a menu; ignoring the event passes it on to the parent widget.
    if (hit.group < 0 || hit.button >= 0) {
        event->ignore();
        return;
    }
    // Set before the menu opens, because exec() returns only after it closes and its actions run
    // in between. The value stays until the next header menu or clear().
    contextGroup_ = hit.group;
    if (QMenu* menu = groups_.at(hit.group).popupMenu.data())
        menu->exec(event->globalPos());
    event->accept();
}

void OutlookBar::scrollContentsBy(int, int)
{
    // Repaints everything instead of shifting the pixels, because the ground's gradient is fixed
    // to the viewport and must not move with the groups.
    viewport()->update();
}

void OutlookBar::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Header and button heights come from the font, the room left for the scroll bar from the
    // style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        relayout();
}

QSize OutlookBar::sizeHint() const
{
    return QSize(180, 360);
}

QSize OutlookBar::minimumSizeHint() const
{
    return QSize(60, 80);
}

} // namespace zel::ui
