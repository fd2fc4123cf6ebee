#pragma once
// The start-up picture: a borderless window that closes on a click or after 3000 ms.

#include <QDialog>
#include <QPixmap>

class QFrame;
class QLabel;
class QTimer;

class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    // Loads a picture file into Image1; a missing file or one that is no picture leaves it blank.
    bool loadPicture(const QString& fileName);

    QFrame* Panel1;
    QLabel* Image1;
    QTimer* Timer1;

    void Image1Click();
    void Timer1Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Shows the splash modally at the given size; returns when it closes. Without a picture file
// that loads it shows the built-in picture.
void ShowSplash(int width, int height, const QString& fileName);

// The built-in start-up picture at a size: the system's name on the navigator's blue.
QPixmap DefaultSplashPicture(const QSize& size);
