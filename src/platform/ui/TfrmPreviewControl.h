#pragma once
// The preview window "预览窗口" of the form-printing component: its pages one below the other or
// one at a time with tabs, margins moved pixel by pixel, printer set-up and printing. Each page is
// recorded once per rendering and painted only when it comes into view.

#include "platform/ui/PrintPlacement.h"

#include <QColor>
#include <QDialog>
#include <QLine>
#include <QList>
#include <QPainter>

class QScrollArea;
class QSpinBox;
class QTabBar;
class QTimer;
class QToolButton;

namespace zel::ui {

class TPrintFormControl;
class PreviewPage;

class TfrmPreviewControl : public QDialog {
    Q_OBJECT
public:
    // The component renders into this window and stays its link for the window's life.
    explicit TfrmPreviewControl(TPrintFormControl& component, QWidget* parent = nullptr);
    ~TfrmPreviewControl() override;

    // One stroke of the page frame.
    struct FrameStroke {
        QLine line;
        QColor color;
        int width = 1;
    };
    // The frame of a page of width w and height h: black edges with a shadow on the right and at
    // the bottom, and silver corner marks 20 pixels in.
    static QList<FrameStroke> DrawFrame(int w, int h);

    // Starts the next page; the painter it returns draws the page's content.
    QPainter* NewPage();
    // Renders every page again.
    void RefreshPrinter();
    // The range fields follow the page count.
    void SetPrintRange();

    void Timer1Timer();
    void TabSet1Change(int index);
    // Moves the left margin by a button's Tag (-1 or 1).
    void SpeedButton1Click(int tag);
    // Moves the top margin by a button's Tag (-1 or 1).
    void SpeedButton3Click(int tag);
    // Switches between the continuous and the tabbed view.
    void SpeedButton5Click();
    void SpeedButton6Click(); // first page
    void SpeedButton7Click(); // previous page
    void SpeedButton8Click(); // next page
    void SpeedButton9Click(); // last page
    void PrinterSetupBtnClick();
    void PrintBtnClick();

    int pageCount() const { return int(pages_.size()); }
    // Page n (from 1), "Image<n>"; null when there is none.
    QWidget* page(int n) const;
    int currentTab() const { return currentTab_; }

    QScrollArea* ScrollBox1 = nullptr;
    QWidget* SpeedBar = nullptr;
    QToolButton* PrintBtn = nullptr;
    QToolButton* PrinterSetupBtn = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QToolButton* SpeedButton8 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QToolButton* CloseBtn = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QTabBar* TabSet1 = nullptr;
    QTimer* Timer1 = nullptr;

    double PageWidthPx = 0;
    double PageHeightPx = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setMarginHints();
    bool tabbed() const;
    void finishPages();

    TPrintFormControl& component_;
    QWidget* holder_ = nullptr; // the pages' parent inside ScrollBox1
    QList<PreviewPage*> pages_;
    QPainter painter_; // records the page being rendered
    PainterPageSink sink_;
    int currentTab_ = -1;
    bool shown_ = false;
};

} // namespace zel::ui
