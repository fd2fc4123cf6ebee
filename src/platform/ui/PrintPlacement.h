#pragma once
// Placement of a form's controls on printed pages: screen positions become page positions
// (scaled to the target's pixels, shifted by the margins), pages break where an item would come
// too close to the bottom margin, memos that run longer than their box push the items below them
// down, and panels keep together or sit at the page foot. Everything is drawn into a PageSink:
// a painter on printer pages or recorded preview pages, or a recording sink.
//
// Positions are in screen pixels relative to the printed control; the sink gets device pixels.
// Text heights and widths are measured at screen resolution (cached per font), so a page breaks
// at the same place on the screen preview and on the printer.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPen>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;

namespace zel::ui {

// Where placed items are drawn: pages one after another, in the target's device pixels.
class PageSink {
public:
    virtual ~PageSink();
    // Starts the next page (the first one too).
    virtual void newPage() = 0;
    // A line of text whose top-left corner is at `at`; the font is sized in points, so it takes
    // the device's resolution. A background other than white (the paper) is filled behind it.
    virtual void drawText(QPoint at, const QString& text, const QFont& font, const QColor& color,
                          const QColor& background) = 0;
    // Text broken into lines at word boundaries inside a rectangle.
    virtual void drawWrappedText(const QRect& rect, const QString& text, const QFont& font, const QColor& color) = 0;
    virtual void drawLine(QPoint from, QPoint to, const QPen& pen) = 0;
    // A rectangle, outlined with the pen (Qt::NoPen: none) and filled with the brush.
    virtual void drawRect(const QRect& rect, const QPen& pen, const QBrush& brush) = 0;
    // A rectangle with corners rounded by radii rx, ry.
    virtual void drawRoundedRect(const QRect& rect, int rx, int ry, const QPen& pen, const QBrush& brush) = 0;
    virtual void drawEllipse(const QRect& rect, const QPen& pen, const QBrush& brush) = 0;
    // A picture stretched over the rectangle.
    virtual void drawImage(const QRect& rect, const QImage& image) = 0;
};

// Draws on a painter: the printer's, a page picture's or a page image's. nextPage gives the
// painter of each new page; it stays valid until the next call.
class PainterPageSink : public PageSink {
public:
    explicit PainterPageSink(std::function<QPainter*()> nextPage);
    ~PainterPageSink() override;

    QPainter* painter() const { return painter_; }

    void newPage() override;
    void drawText(QPoint at, const QString& text, const QFont& font, const QColor& color,
                  const QColor& background) override;
    void drawWrappedText(const QRect& rect, const QString& text, const QFont& font, const QColor& color) override;
    void drawLine(QPoint from, QPoint to, const QPen& pen) override;
    void drawRect(const QRect& rect, const QPen& pen, const QBrush& brush) override;
    void drawRoundedRect(const QRect& rect, int rx, int ry, const QPen& pen, const QBrush& brush) override;
    void drawEllipse(const QRect& rect, const QPen& pen, const QBrush& brush) override;
    void drawImage(const QRect& rect, const QImage& image) override;

private:
    void useFont(const QFont& font);
    void usePen(const QPen& pen);
    void useBrush(const QBrush& brush);

    std::function<QPainter*()> nextPage_;
    QPainter* painter_ = nullptr;
    // Ascent of each font on the device (all pages of a sink share one resolution).
    QHash<QString, qreal> ascents_;
    QString fontKey_;
    qreal ascent_ = 0;
};

// Keeps every call, by page, so that it can be read or drawn again.
class RecordingPageSink : public PageSink {
public:
    enum class Kind { Text, WrappedText, Line, Rect, RoundedRect, Ellipse, Image };
    struct Item {
        Kind kind = Kind::Text;
        QRect rect; // text: its top-left corner; line: from topLeft to bottomRight
        QString text;
        QFont font;
        QColor color;
        QColor background;
        QPen pen;
        QBrush brush;
        int rx = 0, ry = 0;
        QImage image;
    };

    QList<QList<Item>> pages;

    void newPage() override { pages.append(QList<Item>()); }
    void drawText(QPoint at, const QString& text, const QFont& font, const QColor& color,
                  const QColor& background) override;
    void drawWrappedText(const QRect& rect, const QString& text, const QFont& font, const QColor& color) override;
    void drawLine(QPoint from, QPoint to, const QPen& pen) override;
    void drawRect(const QRect& rect, const QPen& pen, const QBrush& brush) override;
    void drawRoundedRect(const QRect& rect, int rx, int ry, const QPen& pen, const QBrush& brush) override;
    void drawEllipse(const QRect& rect, const QPen& pen, const QBrush& brush) override;
    void drawImage(const QRect& rect, const QImage& image) override;

    // Draws the recorded pages again into another sink.
    void replay(PageSink& sink) const;
    // The text items of a page (1-based), in drawing order.
    QList<Item> texts(int page) const;

private:
    Item& add(Kind kind);
};

// How a bevel prints.
enum class BevelShape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };
// How a shape prints.
enum class ShapeKind { Rectangle, Square, RoundRect, RoundSquare, Ellipse, Circle };

// The state of one run (a preview rendering or a print job) and the placement rules.
class PrintPlacement {
public:
    PrintPlacement(PageSink& sink, int offsetX, int offsetY, double scale);

    // Starts the run: page 1 is begun on the sink.
    void begin(double scaleX, double scaleY, int pageBottom);

    // The item of a control starts: whether it is displaced by the memos printed before it
    // (bounds: the control's own bounds within its parent).
    void beginItem(const QRect& ownBounds);

    // The page position of an item at screen position (x, y), breaking the page when its text
    // would come within 32 screen pixels of the bottom margin.
    QPoint ToPage(int x, int y);
    // The page rectangle of a rectangle in screen pixels (before any page break).
    QRect PageRect(const QRect& screen) const;

    // A line of text with its top-left corner at (x, y).
    void PrintText(int x, int y, const QString& text, const QFont& font, const QColor& color,
                   const QColor& background = Qt::white);
    // A line of text aligned in a rectangle (screen pixels).
    void PrintTextAligned(const QRect& rect, Qt::Alignment alignment, const QString& text, const QFont& font,
                          const QColor& color);
    // The text of an edit: placed by the height of "Yy", vertically centred by its font height.
    // print false: placed (the page may break) but nothing written.
    void PrintEditText(int x, int y, int height, const QString& text, const QFont& font, const QColor& color,
                       const QColor& background, bool print = true);
    // The value of a radio group, at the group's middle.
    void PrintRadioValue(int x, int y, int height, const QString& text, const QFont& font, const QColor& color);
    // A word-wrapped text in the rectangle at (x, y) of the given size.
    void PrintWrapped(int x, int y, QSize size, const QString& text, const QFont& font, const QColor& color);
    // The lines of a memo in its box at (x, y); a memo longer than its box displaces what follows.
    void PrintMemo(int x, int y, const QRect& ownBounds, const QStringList& lines, const QFont& font,
                   Qt::Alignment alignment, const QColor& color);
    // A picture stretched over the item at (x, y) of the given size (screen pixels).
    void PrintImage(int x, int y, QSize size, const QImage& image);
    void PrintBevel(int x, int y, QSize size, BevelShape shape);
    void PrintShape(int x, int y, QSize size, ShapeKind kind, const QPen& pen, const QBrush& brush);
    // A panel with Tag -8 keeps together, -9 sits at the page foot; called before its children.
    void BeginPanel(int tag, int height);

    // Measures at screen resolution, cached per font.
    const QFontMetrics& metrics(const QFont& font);
    // The font a text is drawn in: its size multiplied by Scale.
    QFont scaled(const QFont& font) const;

    // The run's state.
    double ScaleX = 1.0, ScaleY = 1.0;
    int PageBottom = 0;
    int PageNumber = 1;
    int PageOffset = 0;
    int ItemShift = 0;
    bool ShiftThisItem = false;
    int ItemTextHeight = 0;
    int LastBottom = 0;
    int PanelTail = 0;
    QRect MemoRect; // bounds of the last memo printed (empty: none yet)
    int LineGap = 1;

private:
    int textHeight(const QFont& font) { return metrics(font).height(); }
    QPen scaledPen(const QPen& pen) const;

    PageSink& sink_;
    int offsetX_;
    int offsetY_;
    double scale_;
    QHash<QString, QFontMetrics> metrics_;
};

// round() of the placement: halves to the even neighbour.
int RoundEven(double value);

} // namespace zel::ui
