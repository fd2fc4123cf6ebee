/*
 * Plays a video file inside a frame, tying playback to the frame's visibility. The first show
 * event tries to create the player and its view; later ones only resume what hiding paused. If
 * that fails, or the player reports an error, both are dropped and the bare frame remains.
 */
#include "recordform/LayoutVideo.h"

#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

LayoutVideo::LayoutVideo(const QString& file, QWidget* parent) : QFrame(parent), file_(file)
{
    setFrameShape(QFrame::Box);
    setToolTip(QFileInfo(file).fileName());
}

void LayoutVideo::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    if (!tried_) {
        // Set before the attempt and never cleared, so a file that failed is not tried again on
        // later shows.
        tried_ = true;
        start();
    } else if (player_) {
        player_->play();
    }
}

void LayoutVideo::hideEvent(QHideEvent* event)
{
    if (player_)
        player_->pause();
    QFrame::hideEvent(event);
}

void LayoutVideo::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (view_)
        view_->setGeometry(contentsRect());
}

void LayoutVideo::start()
{
    const QFileInfo info(file_);
    if (!info.isFile() || !info.isReadable())
        return; // an empty frame
    player_ = new QMediaPlayer(this);
    if (!player_->isAvailable()) {
        dropPlayer();
        return;
    }
    view_ = new QVideoWidget(this);
    view_->setGeometry(contentsRect());
    // The view is part of the element: the designer and the form see the frame only.
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The frame is already being shown when this child is created, and Qt does not show such late
    // children by itself.
    view_->show();
    player_->setVideoOutput(view_);
    player_->setLoops(QMediaPlayer::Infinite); // no audio output: it plays without sound
    connect(player_, &QMediaPlayer::errorOccurred, this, [this] { dropPlayer(); });
    player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    player_->play();
}

void LayoutVideo::dropPlayer()
{
    if (player_) {
        // Disconnected first, so that stopping cannot call back into this function. Deletion is
        // deferred because the call may come from the player's own error signal.
        player_->disconnect(this);
        player_->stop();
        player_->deleteLater();
        player_ = nullptr;
    }
    if (view_) {
        view_->deleteLater();
        view_ = nullptr;
    }
}
