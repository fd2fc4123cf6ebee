#pragma once
// The memo panel of a record form: the pop-up menu of every memo control ("插入文件", "编辑窗口")
// and the full-page editor it opens over the current page, which loads a text or RTF file, saves
// its text in GBK (asking first when GBK cannot hold it) and goes back with "确定(&O)".

#include <QObject>
#include <QPointer>
#include <functional>

class QPushButton;
class QWidget;
class TfrmMdiChildNew;
class TSizerPanel;
namespace zel::ui {
class DbMemo;
}

class FormMemoPanel : public QObject {
    Q_OBJECT
public:
    explicit FormMemoPanel(TfrmMdiChildNew& form);

    // Gives every memo control of the form its pop-up menu.
    void install();

    void N1Click(zel::ui::DbMemo* memo); // 插入文件
    void N2Click(zel::ui::DbMemo* memo); // 编辑窗口
    void btnLoadClick();                 // 文件(&F)
    void btnSavetoFileClick();           // 保存(&S)
    void BitBtn1Click();                 // 确定(&O)

    QWidget* MemoPanel = nullptr;
    zel::ui::DbMemo* Memo = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnSavetoFile = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPointer<zel::ui::DbMemo> EditedMemo;
    int SavedScrollTop = 0;

    // The file dialogs (filter → file) and the GBK question, replaced by tests.
    std::function<QString(const QString& filter)> openFile;
    std::function<QString(const QString& filter)> saveFile;
    std::function<bool(const QString& text)> ask;

private:
    void build(TSizerPanel* page);
    // A text or RTF file the user picks replaces the text of the box (an RTF file gives its plain
    // text); the record goes into edit mode first.
    void loadFile(zel::ui::DbMemo* target, const QString& filter);
    // The record goes into edit mode unless it is being edited or inserted.
    void editRecord();
    bool designing() const;

    TfrmMdiChildNew& form_;
    QPointer<TSizerPanel> page_;
};
