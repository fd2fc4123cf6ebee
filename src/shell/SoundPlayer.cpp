/*
 * Plays one sound file at a time through a QMediaPlayer made on first use; pause() and resume() do
 * nothing before that, and a set PlayHook takes the file instead.
 */
#include "shell/SoundPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

void (*SoundPlayer::PlayHook)(const QString& file) = nullptr;

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::ensurePlayer()
{
    if (player_)
        return;
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    // A Qt 6 player without an audio output runs silently. Both objects are children of this one
    // and go with it.
    player_->setAudioOutput(output_);
}

void SoundPlayer::play(const QString& file)
{
    file_ = file;
    if (PlayHook) {
        PlayHook(file);
        return;
    }
    ensurePlayer();
    player_->setSource(QUrl::fromLocalFile(file));
    player_->setPosition(0);
    player_->play();
}

void SoundPlayer::pause()
{
    if (player_)
        player_->pause();
}

void SoundPlayer::resume()
{
    if (!player_ || file_.isEmpty())
        return;
    if (player_->mediaStatus() == QMediaPlayer::EndOfMedia)
        player_->setPosition(0);
    player_->play();
}
