#pragma once
// An outlook bar: a column of group headers, each holding a list of buttons. One group is open
// at a time; clicking a header opens it (closing the others) or closes it when it is open.
// Headers and buttons show a picture of the bar's picture list, chosen by index. A header can
// carry a popup menu (right click). Four looks are offered, from the classic Outlook bar with
// large pictures above the captions to the explorer bars with small pictures beside them. A
// background picture can be tiled over the bar's ground, with the headers laid over it as a
// translucent colour.

#include <QAbstractScrollArea>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>

class QMenu;
class QToolButton;

namespace zel::ui {

class OutlookBar : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The looks, numbered as the settings files keep them.
    enum class Look {
        Outlook = 2,       // raised grey headers, large pictures on a dark ground
        Office2000 = 5,    // flat headers, large pictures on a light ground
        ExplorerBar = 8,   // gradient headers, small pictures beside the captions
        ExplorerBarXP = 9, // blue gradient headers and ground, small pictures
    };
    // The look of a stored number; any number that names no look gives ExplorerBar, with
    // *known set to false.
    static Look lookFromNumber(int number, bool* known = nullptr);

    explicit OutlookBar(QWidget* parent = nullptr);
    ~OutlookBar() override;

    // ---- Pictures ----
    void setPictures(const QList<QIcon>& pictures);
    QList<QIcon> pictures() const { return pictures_; }
    // Appends a picture; returns its index.
    int addPicture(const QIcon& picture);

    // ---- Groups ----
    // Appends a group; returns its index. An open group becomes the active one.
    int addGroup(const QString& caption, int picture = -1, QMenu* popupMenu = nullptr, bool open = false);
    int groupCount() const { return int(groups_.size()); }
    QString groupCaption(int group) const;
    int groupPicture(int group) const;
    QMenu* groupPopupMenu(int group) const;
    // Removes every group and its buttons.
    void clear();

    // The open group, or -1 when every group is closed.
    int activeGroup() const { return active_; }
    // Opens the group and closes the others; -1 (or an index out of range) closes every group.
    void setActiveGroup(int group);
    bool isGroupOpen(int group) const { return group >= 0 && group == active_; }
    void setGroupOpen(int group, bool open);
    // The group whose header was last right-clicked (for its popup menu's commands); -1 before.
    int contextGroup() const { return contextGroup_; }

    // ---- Buttons ----
    // Appends a button to a group; returns its index, or -1 when there is no such group. The
    // caption wraps at word (or, for Chinese text, character) boundaries.
    int addButton(int group, const QString& caption, int picture = -1, int tag = 0, const QVariant& data = {});
    int buttonCount(int group) const;
    QString buttonCaption(int group, int button) const;
    int buttonPicture(int group, int button) const;
    int buttonTag(int group, int button) const;
    QVariant buttonData(int group, int button) const;

    // ---- Look ----
    // Sets the look with its own colours (dropping a colour given by setNavigatorColor).
    void setLook(Look look);
    Look look() const { return look_; }
    // Headers become a gradient from white to the colour, the ground a gradient from the colour
    // to white, until the next setLook. An invalid colour returns to the look's own colours.
    void setNavigatorColor(const QColor& color);
    QColor navigatorColor() const { return navigatorColor_; }
    // As setNavigatorColor, with the ground running from a colour of its own to white.
    void setNavigatorColors(const QColor& header, const QColor& ground);
    QColor navigatorGround() const { return navigatorGround_.isValid() ? navigatorGround_ : navigatorColor_; }
    // Large pictures above the captions (Outlook, Office 2000) or small ones beside them.
    bool largeButtons() const;

    // ---- Background picture ----
    // The picture tiled over the ground while the background is shown (it scrolls with the
    // groups); a null picture leaves the ground as the look paints it.
    void setBackgroundPicture(const QPixmap& picture);
    QPixmap backgroundPicture() const { return background_; }
    void setBackgroundShown(bool shown);
    bool backgroundShown() const { return backgroundShown_; }
    // Whether a picture covers the ground now.
    bool backgroundVisible() const { return backgroundShown_ && !background_.isNull(); }
    // Headers painted as one colour with an alpha (0 clear .. 255 opaque) over whatever lies
    // behind them, in place of the look's headers; kept across looks. An invalid colour gives
    // the look's headers back.
    void setHeaderTint(const QColor& color, int alpha);
    QColor headerTint() const { return headerTint_; } // its alpha included

    // ---- Geometry, in viewport coordinates (empty when hidden or out of range) ----
    QRect headerRect(int group) const;
    QRect buttonRect(int group, int button) const;

    // The close button in the bar's top corner; it emits closeRequested.
    QToolButton* closeButton() const { return closeButton_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void buttonClicked(int group, int button);
    void activeGroupChanged(int group);
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    struct Button {
        QString caption;
        int picture = -1;
        int tag = 0;
        QVariant data;
        QRect rect; // content coordinates; empty while the group is closed
    };
    struct Group {
        QString caption;
        int picture = -1;
        QPointer<QMenu> popupMenu;
        QList<Button> buttons;
        QRect rect; // content coordinates
    };
    // What lies under a point: a header (button -1) or a button, or nothing (group -1).
    struct Hit {
        int group = -1;
        int button = -1;
        bool operator==(const Hit&) const = default;
    };
    struct Scheme;

    Scheme scheme() const;
    void relayout();
    Hit hitAt(const QPoint& viewportPos) const;
    QRect toViewport(const QRect& contentRect) const;
    int buttonHeight(const QString& caption, int width) const;
    QRect buttonTextRect(const QRect& buttonRect) const;
    QRect buttonIconRect(const QRect& buttonRect) const;
    void paintHeader(QPainter& p, const Group& g, int index, const Scheme& pal) const;
    void paintButton(QPainter& p, const Button& b, bool hovered, bool pressed, const Scheme& pal) const;
    QIcon picture(int index) const;

    QList<QIcon> pictures_;
    QList<Group> groups_;
    int active_ = -1;
    int contextGroup_ = -1;
    Look look_ = Look::ExplorerBar;
    QColor navigatorColor_;
    QColor navigatorGround_;
    QPixmap background_;
    bool backgroundShown_ = false;
    QColor headerTint_;
    Hit hover_;
    Hit pressed_;
    int contentHeight_ = 0;
    QToolButton* closeButton_ = nullptr;
};

} // namespace zel::ui
