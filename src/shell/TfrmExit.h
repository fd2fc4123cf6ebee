#pragma once
// The exit dialog "退出提醒" shown when the main window closes during a session on a library
// file: exit, back the library up, or cancel. However it closes, a library whose last automatic
// backup is more than 30 days old is first copied into the program's "backup" folder.

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmExit : public QDialog {
    Q_OBJECT
public:
    // The modal results of the buttons.
    static constexpr int ResultExit = QDialog::Accepted;
    static constexpr int ResultAbort = 3;

    explicit TfrmExit(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "退出(&Y)"
    QPushButton* BitBtn2 = nullptr; // "备份(&B)"
    QPushButton* BitBtn3 = nullptr; // "取消(&N)"

public Q_SLOTS:
    // Backs the library up into a chosen file; a successful copy stamps the backup date.
    void BitBtn2Click();
    void done(int result) override;

protected:
    // The automatic backup when one is due; the date is stamped only after a copy was made.
    void FormClose();
};

// Shows the exit dialog modally; true when it was closed with the exit button.
bool ShowExitPrompt();
