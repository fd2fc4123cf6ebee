#pragma once
// The picture viewer "图片": shows a picture with zoom, imports a picture file (within the import
// size limit), takes a frame from the camera (Qt Multimedia), saves the shown picture to a file,
// and hands the imported or taken picture back to the caller (导出图片).

#include <QByteArray>
#include <QDialog>
#include <QImage>

class QCamera;
class QComboBox;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QPushButton;
class QScrollArea;
class QVideoSink;

namespace zel {

class TfrmPicture : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPicture(QWidget* parent = nullptr);
    ~TfrmPicture() override;

    void setPicture(const QImage& image);
    QImage picture() const { return picture_; }
    // The picture to store after 导出图片: the imported file's bytes or the camera's JPEG.
    QByteArray pictureBytes() const { return bytes_; }

    // Zoom as a percentage of the natural size; a text that is no number changes nothing.
    void zoomText(const QString& percent);
    void grow(int pixels); // 放大 (+10) and 缩小 (-10)
    QSize imageSize() const;
    // 导入文件 with the file already chosen: false with a message when refused.
    bool importFile(const QString& path);
    // 开启摄像: false with "没有发现视频信息!" when there is no camera.
    bool startCamera();
    void saveTo(const QString& path);

    QLabel* Image1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // 导出图片
    QPushButton* BitBtn2 = nullptr; // 开启摄像

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void exportPicture();
    void centre();
    void stopCamera();

    QImage picture_;
    QByteArray bytes_;
    QCamera* camera_ = nullptr;
    QMediaCaptureSession* session_ = nullptr;
    QImageCapture* capture_ = nullptr;
    QVideoSink* sink_ = nullptr;
};

// Shows the picture in the viewer with the caption; true after 导出图片, with the bytes to store.
bool ShowPictureForm(const QImage& picture, const QString& caption, QByteArray& bytes, QWidget* parent = nullptr);

} // namespace zel
