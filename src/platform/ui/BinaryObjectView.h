#pragma once
// A blob field that is no picture (an embedded document): the control shows how large it is and
// offers to save it as a file or to open a copy of it with the desktop's program. The copy is
// written to the program's temporary folder.

#include <QFrame>
#include <functional>

class DataSource;
class QLabel;
class QPushButton;

namespace zel::ui {

class FieldLink;

class BinaryObjectView : public QFrame {
    Q_OBJECT
public:
    explicit BinaryObjectView(QWidget* parent = nullptr);
    void bind(DataSource* source, const QString& fieldName);
    FieldLink* link() const { return link_; }

    // Opens a file with the desktop's program (and refuses what must not be opened); false when
    // nothing opened it. Without it 打开 is hidden.
    std::function<bool(const QString& path)> openFile;

    // The text shown: the blob's size, or that the field is empty.
    QString sizeText() const;
    // Writes the blob to a file; false, with the reason, when it cannot.
    bool saveTo(const QString& path, QString* message = nullptr) const;
    // Writes the blob to a new file in the program's temporary folder and returns its path (the
    // extension guessed from the content); empty, with the reason, when it cannot.
    QString writeCopy(QString* message = nullptr) const;

    QPushButton* saveButton = nullptr;
    QPushButton* openButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QByteArray bytes() const;
    void saveAs();
    void openCopy();
    void showBlob();

    FieldLink* link_ = nullptr;
    QLabel* size_;
};

} // namespace zel::ui
