#pragma once
// The clicks on a record form's generated controls: the control becomes the design tools' current
// control and its hint (its place and size while designing) shows in the status bar; a double
// click on an attachment line opens the attachment; a click on a picture shows or loads it; a
// double click or "打开文件或目录(&O)" on a file field opens the file, folder, web or mail address
// it holds. Also the seams through which the form's file, picture and attachment commands reach
// the desktop (file dialogs, the picture viewer, the scanner, the desktop's opener).

#include "recordform/LaterMenu.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QLabel;
class QMenu;
class QWidget;
class TfrmMdiChildNew;
namespace zel::ui {
class PictureBox;
}

// How a scan ended.
enum class ScanOutcome {
    Scanned,     // the page is in the file
    Cancelled,   // the user gave up: nothing changes
    Unavailable, // no scanner, or the scan failed: the picture viewer opens instead
};

class FormFieldClicks : public QObject {
    Q_OBJECT
public:
    explicit FormFieldClicks(TfrmMdiChildNew& form);

    // The status bar's hint panel, the file fields' menu, and the clicks of the controls made so
    // far (run again after the controls are made anew).
    void install();
    void attach();

    void GeneratedControlClick(QWidget* control);
    void PictureFieldClick(zel::ui::PictureBox* image);
    void OpenFileFieldValue(QWidget* control);
    void FormResize();

    // Opens what a file field's text names (nothing for an empty text; a program or script is
    // refused with a message).
    void openValue(const QString& value);

    // The control's hint (its status text) and that it is the current control.
    void showStatus(QWidget* control);

    QLabel* StatusHint = nullptr;                 // panel 0 of the status bar
    std::unique_ptr<LaterMenu> PopupMenu_OpenDoc; // made when first wanted

    // ---- Seams (replaced by tests) ----
    // Hands a file or address to the desktop.
    std::function<bool(const QUrl& url)> openUrl;
    // A file to read: empty when cancelled.
    std::function<QString(const QString& title, const QString& filter)> chooseOpenFile;
    // A file to write: empty when cancelled.
    std::function<QString(const QString& filter, const QString& suggested)> chooseSaveFile;
    // The picture viewer: true with the picture to store.
    std::function<bool(const QImage& picture, const QString& caption, QByteArray& bytes)> showPicture;
    // Scans one page into a JPEG file and gives its path.
    std::function<ScanOutcome(QString& jpegPath)> scan;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool designing() const;

    TfrmMdiChildNew& form_;
    QPointer<QWidget> menuControl_; // the file field the menu was opened on
    // The control of each element (by its index) already wired; a control made anew in its place
    // is not.
    QList<QPointer<QWidget>> wired_;
};
