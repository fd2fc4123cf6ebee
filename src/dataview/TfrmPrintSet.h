#pragma once
// The grid print setup ("表格打印设置"): the page header's and footer's texts and fonts and the
// rich texts printed before and after the grid. 确认 writes them into the printer's texts;
// 取消 leaves them as they were.

#include "platform/ui/GridPrintLayout.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace zel {

class TfrmPrintSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintSet(QWidget* parent = nullptr);

    GridPrintTexts* GridPrinter = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QPlainTextEdit* PageHeaderLeft = nullptr;
    QPlainTextEdit* PageHeaderCenter = nullptr;
    QPlainTextEdit* PageHeaderRight = nullptr;
    QPlainTextEdit* PageFooterLEft = nullptr;
    QPlainTextEdit* PageFooterCenter = nullptr;
    QPlainTextEdit* PageFooterRight = nullptr;
    QPushButton* HeaderFont = nullptr;
    QPushButton* FooterFont = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QTextEdit* RichEdit2 = nullptr;
    QPushButton* SpeedButton1 = nullptr; // 插入页码
    QPushButton* SpeedButton2 = nullptr; // 插入文件 before
    QPushButton* SpeedButton3 = nullptr; // 插入文件 after
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    // Takes the printer's texts into the controls.
    void FormActivate();
    // Writes the controls into the printer's texts.
    void BitBtn1Click();
    void HeaderFontClick(QPushButton* panel);
    // Types "&[page]" at the caret of the header or footer memo last edited.
    void SpeedButton1Click();
    void insertFile(QTextEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* lastMemo_ = nullptr;
};

// Shows the setup for the texts modally; true after 确认.
bool ShowGridPrintSetup(GridPrintTexts& printer, QWidget* parent = nullptr);

} // namespace zel
