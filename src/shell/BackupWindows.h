#pragma once
// The backup/restore window "数据备份/恢复" (Tfrmbfhf) and the system-file window "系统文件更新"
// (TfrmUpdateSystem).

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class Tfrmbfhf : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmbfhf(QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr; // the backup folder
    QLineEdit* Edit2 = nullptr; // the backup to restore
    QPushButton* btnBackup = nullptr;
    QPushButton* btnRestore = nullptr;
    // "开始恢复".
    void RestoreClick();
};

class TfrmUpdateSystem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpdateSystem(QWidget* parent = nullptr);
    QCheckBox* chkDict = nullptr;    // "数据字典"
    QCheckBox* chkModules = nullptr; // "模块数据表" (always on)
};

// On a library on the server, which the server's own tools back up and restore: shows that and
// returns true. False for a library file.
bool FileBackupRefused();

// What happens after a successful restore: the program ends (tests replace it).
extern std::function<void()> RestoreDoneHook;
// Asks a Yes/No question (tests replace it).
extern std::function<bool(const QString& text)> BackupQuestionHook;
