#pragma once
// The navigator tree of the main window: one node per registry row (NavigatorNode roles), renamed
// in place and rearranged by drag and drop. The decisions are the main window's: a drop only moves
// the node when dropHandler says so, and a finished edit goes to editedHandler.

#include <QTreeWidget>
#include <functional>

namespace NavigatorNode {
inline constexpr int IdRole = Qt::UserRole + 1;      // the row's id
inline constexpr int PictureRole = Qt::UserRole + 2; // the picture number (0 folder, 1 record form, ...)
inline constexpr int TitleRole = Qt::UserRole + 3;   // the title the row has in the registry
} // namespace NavigatorNode

class NavigatorTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit NavigatorTree(QWidget* parent = nullptr);

    // A node: text and tooltip the title, the id, the picture number and its picture.
    static QTreeWidgetItem* makeNode(const QString& title, int id, int picture);
    static int nodeId(const QTreeWidgetItem* item);
    static int nodePicture(const QTreeWidgetItem* item);

    // Called on a drop with the dragged node and the node under the mouse (null for none); the
    // node moves only when it returns true (the handler moves it).
    std::function<bool(QTreeWidgetItem* dragged, QTreeWidgetItem* target)> dropHandler;
    // Called when the user finished editing a node's text with the old and the new text.
    std::function<void(QTreeWidgetItem* item, const QString& oldText, const QString& newText)> editedHandler;
    // Called on a mouse press that should show the tree's menu (see mousePressEvent).
    std::function<void(const QPoint& globalPos, Qt::MouseButton button)> pressHandler;

    // Starts editing the node's text in place.
    void editNode(QTreeWidgetItem* item);

protected:
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

signals:
    void enterPressed();

private:
    void itemTextChanged(QTreeWidgetItem* item, int column);
};
