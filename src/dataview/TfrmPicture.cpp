/*
 * Shows a picture that can be zoomed, replaced from a file or taken with a camera, and hands its
 * encoded bytes to the caller. Three pieces of state work together: picture_ holds the full-size
 * image for zooming and saving, bytes_ the encoded data for the caller, and Image1 what is on
 * screen. An import sets all three, setPicture leaves bytes_ alone, and live camera frames touch
 * only Image1. The camera objects live from startCamera to stopCamera, and a non-null camera_
 * makes exportPicture take a still instead of using bytes_.
 */
#include "dataview/TfrmPicture.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "library/records/FileFields.h"
#include "library/store/FileUtils.h"

#include <QCamera>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace zel {

TfrmPicture::TfrmPicture(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPicture"));
    setWindowTitle(QStringLiteral("图片"));
    resize(664, 468);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Otherwise Enter in the zoom box would press one of the buttons, since push buttons in a
        // dialog are auto-default.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    BitBtn2 = button("BitBtn2", QStringLiteral("开启摄像"));
    QPushButton* importButton = button("BitBtn7", QStringLiteral("导入文件"));
    BitBtn1 = button("BitBtn1", QStringLiteral("导出图片"));
    // There is nothing to hand over until a file is imported or the camera runs.
    BitBtn1->setEnabled(false);
    BitBtn1->setToolTip(QStringLiteral("导出视频图片"));
    QPushButton* larger = button("BitBtn3", QStringLiteral("放大"));
    QPushButton* smaller = button("BitBtn4", QStringLiteral("缩小"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setToolTip(QStringLiteral("缩放比例"));
    // Editable, so percentages between the listed ones can be typed.
    ComboBox1->setEditable(true);
    for (int p : {5, 10, 20, 25, 30, 40, 50, 60, 75, 80, 90, 100, 125, 150, 200, 300, 400})
        ComboBox1->addItem(QString::number(p));
    ComboBox1->setCurrentText(QStringLiteral("100"));
    bar->addWidget(ComboBox1);
    QPushButton* save = button("BitBtn5", QStringLiteral("保存"));
    QPushButton* closeButton = button("BitBtn6", QStringLiteral("关闭"));
    bar->addStretch();
    layout->addLayout(bar);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setAlignment(Qt::AlignCenter);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    // The label scales its pixmap, so zooming is just a resize of the label and the pixmap keeps
    // its full resolution.
    Image1->setScaledContents(true);
    Image1->resize(640, 480);
    ScrollBox1->setWidget(Image1);
    // The scroll area must not fit the label to its view, or the zoomed size would be lost.
    ScrollBox1->setWidgetResizable(false);
    layout->addWidget(ScrollBox1, 1);

    // Runs on each change of the text, so typing 150 zooms to 1, 15 and then 150 percent.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, Guarded([this](const QString& t) { zoomText(t); }));
    connect(larger, &QPushButton::clicked, this, Guarded([this] { grow(10); }));
    connect(smaller, &QPushButton::clicked, this, Guarded([this] { grow(-10); }));
    connect(importButton, &QPushButton::clicked, this, Guarded([this] {
                const QString path = QFileDialog::getOpenFileName(
                    this, QString(), QString(), QStringLiteral("All Picture Files (*.bmp *.jpg *.jpeg *.png *.gif)"));
                if (!path.isEmpty())
                    importFile(path);
            }));
    connect(BitBtn2, &QPushButton::clicked, this, Guarded([this] { startCamera(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { exportPicture(); }));
    connect(save, &QPushButton::clicked, this, Guarded([this] {
                const QString path = QFileDialog::getSaveFileName(
                    this, QString(), QString(),
                    QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;Bitmaps (*.bmp)"));
                if (!path.isEmpty())
                    saveTo(path);
            }));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Stops the camera and deletes its objects in a set order before the dialog's other children go.
TfrmPicture::~TfrmPicture()
{
    stopCamera();
}

// Shows an image at its own size. bytes_ is left as it is, so a picture passed in for viewing does
// not count as a new one for the caller. A null image gives an empty area of 640 by 480.
void TfrmPicture::setPicture(const QImage& image)
{
    picture_ = image;
    Image1->setPixmap(QPixmap::fromImage(image));
    Image1->resize(image.isNull() ? QSize(640, 480) : image.size());
    // The zoom box returns to 100 without running zoomText, as the label already has its size. The
    // former blocking state is put back afterwards.
    const bool blocked = ComboBox1->blockSignals(true);
    ComboBox1->setCurrentText(QStringLiteral("100"));
    ComboBox1->blockSignals(blocked);
    centre();
}

// Works from the size of picture_ and not of the label, so successive zooms do not add up: 640 by
// 480 at 75 gives 480 by 360, whatever was shown before. Text that is no positive whole number is
// ignored, which covers half-typed input.
void TfrmPicture::zoomText(const QString& percent)
{
    bool ok = false;
    const int p = percent.trimmed().toInt(&ok);
    if (!ok || p <= 0 || picture_.isNull())
        return;
    Image1->resize(picture_.width() * p / 100, picture_.height() * p / 100);
    centre();
}

// Adds pixels to both sides, not a percentage: 640 by 480 becomes 650 by 490. The zoom box keeps
// its text. A side never falls below 1, so 5 by 5 less 10 gives 1 by 1.
void TfrmPicture::grow(int pixels)
{
    const QSize s = Image1->size();
    Image1->resize(qMax(1, s.width() + pixels), qMax(1, s.height() + pixels));
    centre();
}

QSize TfrmPicture::imageSize() const
{
    return Image1->size();
}

// Checks the size limit before reading the file and decodes before changing any state, so a
// refused file leaves the former picture, its bytes and a running camera as they were.
bool TfrmPicture::importFile(const QString& path)
{
    try {
        int limitKB = 0;
        if (!FileWithinImportLimit(path, &limitKB)) {
            ShowMessageBox(QStringLiteral("文件大小不要超过%1K，请编辑后再上传!").arg(limitKB), MessageIcon::Warning);
            return false;
        }
    } catch (const FileError& e) {
        ShowMessageBox(e.message(), MessageIcon::Warning);
        return false;
    }
    QFile file(path);
    // A file that cannot be opened goes on as empty bytes to the same decoding step.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QImage image = DecodePicture(bytes);
    if (image.isNull()) {
        ShowMessageBox(QStringLiteral("文件不是可以显示的图片（JPEG、PNG、BMP或GIF）。"), MessageIcon::Warning);
        return false;
    }
    // A running camera would paint its next frame over the imported picture, and exportPicture
    // would take a still instead of using the imported bytes.
    stopCamera();
    // The file's own bytes are kept, so the caller gets them without a second encoding.
    bytes_ = bytes;
    setPicture(image);
    BitBtn1->setEnabled(true);
    BitBtn1->setToolTip(QStringLiteral("导出选择的") + QFileInfo(path).fileName() + QStringLiteral("文件"));
    Image1->setToolTip(path);
    return true;
}

// Uses the first camera found. True means only that starting was requested; a failure of the
// device arrives later through errorOccurred.
bool TfrmPicture::startCamera()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        ShowMessageBox(QStringLiteral("没有发现视频信息!"), MessageIcon::Information);
        BitBtn1->setEnabled(false);
        return false;
    }
    // Removes the objects of an earlier run, for instance one that ended in an error, before the
    // pointers are set anew.
    stopCamera();
    camera_ = new QCamera(cameras.first(), this);
    session_ = new QMediaCaptureSession(this);
    capture_ = new QImageCapture(this);
    sink_ = new QVideoSink(this);
    capture_->setFileFormat(QImageCapture::JPEG);
    session_->setCamera(camera_);
    session_->setImageCapture(capture_);
    session_->setVideoSink(sink_);
    // Live frames go to the label alone; picture_ and bytes_ change only with a still. The label
    // is resized only when its size differs from the frame's.
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        const QImage image = frame.toImage();
        if (!image.isNull()) {
            Image1->setPixmap(QPixmap::fromImage(image));
            if (Image1->size() != image.size()) {
                Image1->resize(image.size());
                centre();
            }
        }
    });
    connect(capture_, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
        bytes_ = EncodeCameraJpeg(image);
        picture_ = image;
        stopCamera();
        accept();
    });
    connect(capture_, &QImageCapture::errorOccurred, this,
            [](int, QImageCapture::Error, const QString& text) { ShowMessageBox(text, MessageIcon::Warning); });
    // Lets the user try again. The camera objects remain until the next startCamera or another
    // stopCamera clears them.
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
        ShowMessageBox(text.isEmpty() ? QStringLiteral("没有发现视频信息!") : text, MessageIcon::Warning);
        BitBtn1->setEnabled(false);
        BitBtn2->setEnabled(true);
    });
    // Started after the connections are made, so that early frames and errors are not missed.
    camera_->start();
    BitBtn2->setEnabled(false);
    BitBtn1->setEnabled(true);
    BitBtn1->setToolTip(QStringLiteral("导出视频图片"));
    return true;
}

// Stops the device, then deletes the capture and the sink before the session that uses them, and
// the camera last. Deleting null does nothing and the pointers are cleared, so repeated calls do
// no harm; exportPicture relies on the null to know that no camera is in use.
void TfrmPicture::stopCamera()
{
    if (camera_)
        camera_->stop();
    delete capture_;
    delete sink_;
    delete session_;
    delete camera_;
    capture_ = nullptr;
    sink_ = nullptr;
    session_ = nullptr;
    camera_ = nullptr;
}

void TfrmPicture::exportPicture()
{
    if (camera_ && capture_) {
        // The capture is asynchronous: this call returns at once, and the imageCaptured handler
        // stores the still and accepts the dialog.
        if (capture_->isReadyForCapture())
            capture_->capture();
        else
            ShowMessageBox(QStringLiteral("摄像头还没有准备好，请稍候再试。"), MessageIcon::Information);
        return;
    }
    // Without a camera the imported bytes are the result; with none the click has no effect and
    // the dialog stays open.
    if (!bytes_.isEmpty())
        accept();
}

// Saves the full-size picture and not the zoomed view. The image format follows from the suffix,
// so a name without one gets .bmp: photo becomes photo.bmp.
void TfrmPicture::saveTo(const QString& path)
{
    QString target = path;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".bmp");
    if (!picture_.save(target))
        ShowMessageBox(QStringLiteral("图片不能保存到") + target, MessageIcon::Warning);
}

void TfrmPicture::centre()
{
    // The scroll area centres a widget smaller than its view (setAlignment).
    Image1->updateGeometry();
}

void TfrmPicture::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    centre();
}

// The caller's bytes are touched only when the dialog is accepted, so closing it keeps the old
// value. True needs non-empty bytes as well. Without a picture the window keeps its general title
// and the caption is not used.
bool ShowPictureForm(const QImage& picture, const QString& caption, QByteArray& bytes, QWidget* parent)
{
    TfrmPicture form(parent);
    form.setPicture(picture);
    if (!picture.isNull())
        form.setWindowTitle(caption);
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    if (form.exec() != QDialog::Accepted)
        return false;
    bytes = form.pictureBytes();
    return !bytes.isEmpty();
}

} // namespace zel
