#pragma once
// The template download settings ("模板下载"): the FTP server from which missing templates are
// fetched. 连接 tries the server and lists its files; every close stores the four values as
// typed and marks them confirmed.

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmDownload : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDownload(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;      // 主机地址
    QLineEdit* Edit4 = nullptr;      // 端口
    QLineEdit* Edit2 = nullptr;      // 用户名称
    QLineEdit* Edit3 = nullptr;      // 密码
    QPushButton* Button1 = nullptr;  // 连接
    QPushButton* Button3 = nullptr;  // 关闭
    QListWidget* ListBox1 = nullptr; // the server's files after 连接
    QLabel* Status = nullptr;

    void Button1Click();
    // FormClose: the values into [download], DOCDIR = True.
    void FormClose();

    void done(int result) override;
};

void ShowTemplateDownload(QWidget* parent = nullptr);
// A progress dialog for the download of the file; the function returned tells it the bytes
// and returns false when the user cancelled.
std::function<bool(qint64, qint64)> ShowDownloadProgress(const QString& fileName);
