#pragma once
// A media player for the main window (background music, media entries of the navigator and the
// new-message sound), on Qt Multimedia. It is made when first used; a machine without a sound
// device or without a media backend plays nothing and reports nothing.

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // Loads the file and plays it from the start.
    void play(const QString& file);
    void pause();
    // Resumes a paused file; plays it from the start when it had reached its end.
    void resume();
    QString fileName() const { return file_; }

    // When set, play() records the file here and no media player is made (tests).
    static void (*PlayHook)(const QString& file);

private:
    void ensurePlayer();
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    QString file_;
};
