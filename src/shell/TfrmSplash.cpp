/*
 * Shows a start-up picture in a modal frameless window until a mouse click or a timer closes it.
 * ShowSplash creates the window, tries the given picture file and falls back to a picture painted
 * by DefaultSplashPicture. Both Image1Click and Timer1Timer end in close(), which ends the exec()
 * that ShowSplash waits in.
 */
#include "shell/TfrmSplash.h"

#include "shell/LibraryOpening.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace zel;

TfrmSplash::TfrmSplash(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("frmSplash"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    layout->addWidget(Panel1);
    auto* inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    // QLabel has no clicked signal, so eventFilter watches the label and turns a mouse release
    // into Image1Click.
    Image1->installEventFilter(this);
    inner->addWidget(Image1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &TfrmSplash::Timer1Timer);
    // The time runs from construction, so loading or painting the picture in ShowSplash counts
    // towards the 3000 ms.
    Timer1->start();
}

bool TfrmSplash::loadPicture(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    QPixmap pixmap;
    if (!pixmap.load(fileName))
        return false;
    // Reached after the file has been decoded, so a failed load leaves the current picture in
    // place.
    Image1->setPixmap(pixmap);
    return true;
}

void TfrmSplash::Image1Click()
{
    close();
}

void TfrmSplash::Timer1Timer()
{
    Timer1->stop();
    close();
}

bool TfrmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        Image1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Centres the window again at each resize. A 450x300 window on an available area of 1920x1040 at
// the origin goes to (959,519) - (224,149) = (735,370).
void TfrmSplash::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void ShowSplash(int width, int height, const QString& fileName)
{
    TfrmSplash splash;
    splash.resize(width, height);
    if (!splash.loadPicture(fileName))
        splash.Image1->setPixmap(DefaultSplashPicture(QSize(width, height)));
    splash.exec();
}

QPixmap DefaultSplashPicture(const QSize& size)
{
    // The lower bound of 40x30 keeps the pixmap from being null for an empty size, which could not
    // be painted on.
    const QSize s = size.expandedTo(QSize(40, 30));
    QPixmap picture(s);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, s.width() * 0.4, s.height());
    ground.setColorAt(0, QColor(0x3A, 0x6E, 0xDC));
    ground.setColorAt(1, QColor(0x14, 0x30, 0x78));
    p.fillRect(picture.rect(), ground);
    // A light band across the lower part, under the name.
    QLinearGradient band(0, 0, s.width(), 0);
    band.setColorAt(0, QColor(255, 255, 255, 0));
    band.setColorAt(0.5, QColor(255, 255, 255, 70));
    band.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, s.height() * 0.62, s.width(), qMax(2.0, s.height() * 0.012)), band);

    QFont font = QApplication::font();
    font.setBold(true);
    // Takes the smaller of a height and a width limit, but at least 12 pixels. At 450x300 a
    // 20-character caption gets min(300/8 = 37, 450/22 = 20) = 20.
    font.setPixelSize(qMax(12, qMin(s.height() / 8, s.width() / (int(SystemCaption.size()) + 2))));
    p.setFont(font);
    const QRectF name(0, s.height() * 0.28, s.width(), s.height() * 0.3);
    // The dark copy, moved by 2 pixels, has to be drawn first so that the white text lies over its
    // own shadow.
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(name.translated(2, 2), Qt::AlignCenter, SystemCaption);
    p.setPen(Qt::white);
    p.drawText(name, Qt::AlignCenter, SystemCaption);
    return picture;
}
