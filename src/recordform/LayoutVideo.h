#pragma once
// A video of a page: the file plays in a loop without sound while the page is shown. Without a
// player for it (no media backend, a file that cannot be read or played) the element stays an
// empty frame that keeps its place, size and file.

#include <QFrame>

class QMediaPlayer;
class QVideoWidget;

class LayoutVideo : public QFrame {
    Q_OBJECT
public:
    LayoutVideo(const QString& file, QWidget* parent = nullptr);

    QString file() const { return file_; }
    // Whether a player took the file.
    bool hasPlayer() const { return player_ != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    void dropPlayer();

    QString file_;
    QMediaPlayer* player_ = nullptr;
    QVideoWidget* view_ = nullptr;
    bool tried_ = false;
};
