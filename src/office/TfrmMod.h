#pragma once
// The mobile-number location lookup "手机号码归属地V2.0": the range of a number's first seven
// digits in 手机归属地 with the postcode and area code of its city (or province) from 邮编大全,
// added to the list and the memo. The edit takes digits only.

#include <QDialog>

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace zel {
struct PhoneLocation;
}

class TfrmMod : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMod(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QPushButton* btnQuery = nullptr; // 查询
    QTreeWidget* ListView1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Clear1 = nullptr; // 清除
    QAction* Save1 = nullptr;  // 保存

    // Looks the edit's number up (typing seven digits, Enter and "查询").
    void LookUp();
    // Adds a located number to the list and the memo.
    void ShowPhoneLocation(const zel::PhoneLocation& location);
    // Writes the memo's lines to a file (GBK, CR LF); false with a message when it cannot.
    bool SaveMemo(const QString& fileName);

private:
    void Save1Click();

    QString last_; // the number last looked up
};
