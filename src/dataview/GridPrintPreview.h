#pragma once
// The print preview of a grid: one page at a time, drawn when it is shown, with page set-up,
// printing and PDF output of the same pages.

#include <QDialog>

class GridPrintLayout;
class QLabel;
class QScrollArea;
class QSpinBox;
class QComboBox;

namespace zel {

class GridPrintPreview : public QDialog {
    Q_OBJECT
public:
    // The layout stays the caller's and must outlive the dialog.
    explicit GridPrintPreview(GridPrintLayout& layout, QWidget* parent = nullptr);

    int currentPage() const { return page_; } // 0-based
    void showPage(int page);
    // The page as a picture at the preview's zoom.
    QImage renderPage(int page, qreal zoom) const;

    void pageSetup();
    void print();
    void exportPdf();

private:
    void refresh();

    GridPrintLayout& layout_;
    int page_ = 0;
    qreal zoom_ = 1.0;
    QScrollArea* scroll_ = nullptr;
    QLabel* picture_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
};

} // namespace zel
