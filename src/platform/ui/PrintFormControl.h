#pragma once
// Prints what a window shows: the child controls of one widget, each drawn by its class onto
// printer pages or onto the pages of the preview window, keeping the screen layout (converted to
// printer pixels) and breaking pages at the bottom margin (the rules are in PrintPlacement).
// A caller creates the component, sets Control, calls PreviewForm (the preview then renders,
// re-renders and prints) and deletes the component.
//
// Margins are kept in "zel2000.Ini" of the program folder: section from [Application] Name
// (default "PrintControl"), keys X and Y; read at creation and written back at destruction, so
// margins moved in the preview persist. The printer is Qt's: each job carries its page size.

#include "platform/ui/PrintPlacement.h"

#include <QObject>
#include <QPointer>
#include <QPrinter>
#include <functional>
#include <memory>

class QFrame;
class QWidget;

namespace zel::ui {

// How a QFrame that stands for a bevel or a shape prints (a QFrame alone does not say it).
void MarkPrintBevel(QFrame* frame, BevelShape shape);
void MarkPrintShape(QFrame* frame, ShapeKind kind, const QPen& pen, const QBrush& brush);
// A plain container printed by the panel rules (its "Tag" property: -8 keep together, -9 footer).
void MarkPrintPanel(QWidget* panel);

// Paper sizes; the "T" variants are the same sheets turned to landscape.
enum class TPaperSize {
    Default, // the printer's own
    A3,
    A3T,
    A4,
    A4T,
    A5,
    A5T,
    B4,
    B4T,
    B5,
    B5T,
    K16,
    K16T,
    K32,
    K32T,
    K32Big,
    K32BigT,
    Custom // PaperWidth x PaperHeight
};
// Width and height of a named size in tenths of a millimetre (0, 0 for Default and Custom).
QSize PaperSizeTenths(TPaperSize size);

// Page layout of the preview: all pages one below the other, or one page at a time with tabs.
enum class TPreviewWindow { prvWindow1, prvWindow2 };

class TPrintFormControl : public QObject {
    Q_OBJECT
public:
    // Reads the margins; warns when there is no printer at all.
    explicit TPrintFormControl(QObject* owner);
    // Writes the margins back.
    ~TPrintFormControl() override;

    // What is printed: the owner when it is a widget, else the application's main window.
    QWidget* Control() const { return control_; }
    // Null makes the owner the control again when it is a widget.
    void setControl(QWidget* control);

    int OffsetX = 25;      // left margin, screen pixels
    int OffsetY = 25;      // top margin, screen pixels
    int OffsetBottom = 30; // bottom margin, screen pixels
    // Applied to the positions of the children of panels and to the size of printed texts.
    double Scale = 1.0;
    TPreviewWindow PreviewWindow = TPreviewWindow::prvWindow1;

    TPaperSize PaperSize() const { return paperSize_; }
    // Default takes the printer's sheet into PaperWidth/PaperHeight; a named size sets the
    // printer's page size; Custom waits for PaperWidth and PaperHeight.
    void setPaperSize(TPaperSize size);
    // Tenths of a millimetre; settable only while PaperSize is Custom.
    int PaperWidth() const { return paperWidth_; }
    int PaperHeight() const { return paperHeight_; }
    void setPaperWidth(int tenths);
    void setPaperHeight(int tenths);

    // The job's printer: the caller sets or reads its orientation.
    QPrinter& Printer() { return *printer_; }

    // Shows the preview window modally (it is deleted when it closes); its result.
    int PreviewForm();
    // Draws Control onto preview pages of the given height (screen pixels).
    void RenderPreview(PageSink& pages, int pageHeight);
    // Prints Control on the printer, every page; false when the printer could not start.
    bool PrintForm();
    // One run onto any sink: scaleX, scaleY are target pixels per screen pixel, pageHeight the
    // usable page height in target pixels (the margins are taken off it). Returns the page count.
    int PrintTo(PageSink& pages, double scaleX, double scaleY, int pageHeight);

    // The settings file (in the program folder).
    QString SettingsFileName() const;
    // The program folder; empty means the executable's folder.
    static QString& ProgramFolder();

    // False (after nothing else) when Qt has no printer at all.
    static bool PrinterInstalled();
    // Replaced by tests: the printer names Qt offers (PDF file output always counts as one).
    static std::function<QStringList()>& PrinterNames();

private:
    void applyPaperSize();
    void printControl(PrintPlacement& placement);

    QObject* owner_;
    QPointer<QWidget> control_;
    std::unique_ptr<QPrinter> printer_;
    TPaperSize paperSize_ = TPaperSize::Default;
    int paperWidth_ = 0;
    int paperHeight_ = 0;
    QString section_;
};

} // namespace zel::ui
