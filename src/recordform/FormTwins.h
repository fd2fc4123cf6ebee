#pragma once
// What the twins of the record form have of their own around the engine: the design twin's title
// panel ("【<title>】模块窗体设计" with 关闭 and 说明), its explanation panel and its menu "设计" with
// the automatic layout in 2 to 5 columns.

#include "recordform/core/FormKinds.h"

#include <QObject>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QWidget;
class TfrmMdiChildNew;

class FormTwins : public QObject {
    Q_OBJECT
public:
    explicit FormTwins(TfrmMdiChildNew& form);

    // Builds the parts the form's configuration asks for.
    void install();

    void SpeedButton1Click(); // 关闭
    void btnDetailClick();    // 说明: shows or hides the explanation panel
    // "2列" to "5列" (columns 2 to 5) lay every page out anew in that many columns and switch
    // design mode on; "放弃生成" (-1) goes back to the stored layout. A layout that cannot be
    // made is said, and the stored one shown again.
    void AutoRowClick(int columns);

    QWidget* TopPanel = nullptr; // the display twin's: its title and BitBtn2 "关闭"
    QToolButton* BitBtn2 = nullptr;
    QWidget* PanelTop = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* TitleCaption = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* btnDetail = nullptr;
    QWidget* PanelSM = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QAction* AutoRow = nullptr;      // 2列
    QAction* N310 = nullptr;         // 3列
    QAction* N510 = nullptr;         // 4列
    QAction* N511 = nullptr;         // 5列
    QAction* DefaultModul = nullptr; // 放弃生成
    zel::form::AutoLayoutState AutoLayout;
    // Runs before the pages are made anew (tests make it fail).
    std::function<void(int columns)> beforeLayout;

private:
    void buildTitlePanel();
    void buildClosePanel();
    void buildDesignMenu();
    // The pages made from the layout section of the state; false after a said failure.
    bool rebuild(const zel::form::AutoLayoutState& state, int columns);

    TfrmMdiChildNew& form_;
    std::optional<quint8> openedFormStyle_; // the application's layout style before generating
};
