#pragma once
// The message window "系统信息" ("最新消息" for new messages): the received and the sent messages
// in trees and a list, one message in detail with its recipients, readers and attached file.
// Not modal; there is one window, kept in frmMessage and reused by every ShowMessages.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel::db {
class DataSet;
class Query;
} // namespace zel::db
namespace zel::ui {
class DataGrid;
class RecordNavigator;
} // namespace zel::ui

class TfrmMessage : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMessage(QWidget* parent = nullptr);
    ~TfrmMessage() override;

    zel::db::Query* qryReceived = nullptr;
    zel::db::Query* qrySent = nullptr;

    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnSend = nullptr;
    QTabWidget* PageControl1 = nullptr; // 接收信息, 发送信息
    QTreeWidget* TreeView1 = nullptr;   // received
    QTreeWidget* TreeView2 = nullptr;   // sent
    QTabWidget* PageControl2 = nullptr; // 详细, 列表
    QLineEdit* edtTitle = nullptr;
    QPlainTextEdit* memContent = nullptr;
    QLineEdit* edtEditor = nullptr;
    QLineEdit* edtDate = nullptr;
    QLineEdit* edtSendTo = nullptr;
    QLabel* lblReaders = nullptr;
    QLineEdit* edtReaders = nullptr;
    QLabel* lblAttach = nullptr;
    QLineEdit* edtAttachName = nullptr;
    QPushButton* btnOpenAttach = nullptr;
    zel::ui::DataGrid* DBGrid1 = nullptr;
    QLabel* lblCount = nullptr;
    zel::ui::RecordNavigator* DBNavigator1 = nullptr;
    QCheckBox* chkReaders = nullptr;

    // 0 new messages, 1 history: sets the caption and loads the received messages.
    void setMode(int mode);
    int mode() const { return mode_; }
    zel::db::DataSet* displayed() const;

    void LoadReceivedMessages();
    void LoadSentMessages();
    void OpenAttachment();
    void DeleteCurrentMessage();
    void PrintMessage();

private:
    void fillTree(QTreeWidget* tree, zel::db::DataSet& data, bool sent);
    void treeClicked(QTreeWidgetItem* item, bool sent);
    void pageChanged(int index);
    void showCurrent();
    void setDisplayed(zel::db::Query* query);

    int mode_ = 1;
    zel::db::Query* displayed_ = nullptr;
};

// The open message window, or null.
extern QPointer<TfrmMessage> frmMessage;
