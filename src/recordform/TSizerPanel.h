#pragma once
// The surface of a record form's page: controls are placed on it at absolute positions, and it
// scrolls when they reach beyond the visible area (it grows to hold its children).

#include <QScrollArea>

class TSizerPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit TSizerPanel(QWidget* parent = nullptr);

    // The widget the page's controls are children of.
    QWidget* surface() const { return surface_; }
    // Makes the surface large enough for every child (called after controls were placed or moved).
    void fitChildren();

    // The run-time designer is on (the design tools switch it).
    bool Designing = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* surface_;
};
