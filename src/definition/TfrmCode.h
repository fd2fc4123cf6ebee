#pragma once
// The value-list editors: TfrmCode1 "<title>-下拉列表维护" edits the lists of one application,
// TfrmCode2 "基本信息维护" those of every application, one title at a time. A page per list, a
// plain box per page; all pages of a title are saved together or not at all.

#include "definition/ValueLists.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel::def {

// Pages and boxes of one title on a page control.
class ListPages {
public:
    void build(QTabWidget* pages, const QString& title);
    QList<ListPage> edited() const;
    QList<QPlainTextEdit*> boxes;

private:
    QList<ListPage> pages_;
};

} // namespace zel::def

class TfrmCode1 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCode1(const QString& title, QWidget* parent = nullptr);

    void btnOKClick(); // 确认

    QString ListEditorTitle;
    QTabWidget* PageControl1 = nullptr;
    zel::def::ListPages Lists;
};

class TfrmCode2 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCode2(QWidget* parent = nullptr);

    void LoadListTree();
    void showTitle(const QString& title);
    // Asks to save the changes of the shown title, when there are any; false keeps it.
    bool leaveTitle();
    void btnSaveClick(); // 保存

    // Asks a yes/no question (replaced by tests).
    std::function<bool(const QString& text, const QString& caption)> ask;

    QString CurrentTitle;
    QTreeWidget* TreeView1 = nullptr;
    QLabel* TitleLabel = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton* btnSave = nullptr;
    zel::def::ListPages Lists;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
};
