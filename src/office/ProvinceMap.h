#pragma once
// A schematic map of China for the postcode lookup: a rough outline drawn by the widget and one
// button per provincial-level region, placed roughly where the region lies, whose text and hint
// are the region's name. The label "南海诸岛" in the corner is not a button.

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

class ProvinceMap : public QWidget {
    Q_OBJECT
public:
    explicit ProvinceMap(QWidget* parent = nullptr);

    // The 34 names, in the order of the buttons.
    static QStringList provinceNames();
    // The button of a region; null for a name that has none.
    QToolButton* provinceButton(const QString& name) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void provinceClicked(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPoint placeOf(double x, double y) const;
    void placeButtons();

    QList<QToolButton*> buttons_;
    QLabel* islands_ = nullptr;
};
