#pragma once
// The picture stored in a blob field, scaled to the control's size and drawn anew on every
// change of the record. An empty or undecodable blob shows the placeholder (nothing without one).
// It never writes: the window's picture commands store pictures.

#include <QFrame>
#include <QImage>
#include <functional>

class DataSource;

namespace zel::ui {

class FieldLink;

class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& fieldName);
    FieldLink* link() const { return link_; }

    // Turns a blob into a picture of at most the given size (larger pictures may be read scaled
    // down); without it the bytes are read by their content as Qt knows it.
    std::function<QImage(const QByteArray& bytes, const QSize& atMost)> decode;

    QImage picture() const { return picture_; }
    void setPicture(const QImage& picture);
    // What the box shows for a field without a picture.
    void setPlaceholder(const QImage& placeholder);
    // Whether the field's value gave no picture, so the placeholder is shown.
    bool showsPlaceholder() const { return showsPlaceholder_; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showBytes(const QByteArray& bytes);

    FieldLink* link_ = nullptr;
    QImage picture_;
    QImage placeholder_;
    bool showsPlaceholder_ = true;
    // What was decoded last, so that a change of another field decodes nothing again.
    QByteArray shownBytes_;
    QSize shownSize_;
};

} // namespace zel::ui
