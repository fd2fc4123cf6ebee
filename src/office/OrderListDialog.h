#pragma once
// The order dialog "调整顺序" of the navigator entries and of the departments: a list whose lines
// the arrows exchange with their neighbours. "确定" ends with OK only when there are at least two
// lines to order; the caller then stores the order.

#include <QDialog>
#include <QVariant>

class QListWidget;
class QPushButton;

class OrderListDialog : public QDialog {
    Q_OBJECT
public:
    OrderListDialog(const char* name, QWidget* parent = nullptr);

    // A line with the value that identifies it.
    void addLine(const QString& text, const QVariant& value);
    // The values of the lines in their order.
    QVariantList values() const;

    QListWidget* ListBox1 = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void moveSelected(int step);

private:
    void updateArrows();
};
