/*
 * Prints the controls of a form, to the printer or to a preview, by walking its widgets and
 * placing each one by its class. PrintForm and RenderPreview both end in PrintTo, which sets up a
 * PrintPlacement over the given page sink and sends a FormPrintWalker through the control, so
 * paper and preview differ only in sink, scale and page height. Frames and panels that Qt's
 * classes can't tell apart are marked beforehand by the MarkPrint functions, whose dynamic
 * properties the walker reads. The margins live in an ini file, read by the constructor and
 * written back by the destructor.
 */
#include "platform/ui/PrintFormControl.h"

#include "platform/db/Field.h"
#include "platform/sys/Paths.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/FieldLink.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/TfrmPreviewControl.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <algorithm>

using namespace zel;

namespace zel::ui {

namespace {

const char* const kFormPrintBevelProperty = "zelPrintBevel";
const char* const kFormPrintShapeProperty = "zelPrintShape";
const char* const kFormPrintShapePenProperty = "zelPrintShapePen";
const char* const kFormPrintShapeBrushProperty = "zelPrintShapeBrush";
const char* const kFormPrintPanelProperty = "zelPrintPanel";

// A widget without the property gives 0, so it prints like any other; the walker skips only -1.
int printWidgetTag(const QWidget* w)
{
    return w->property("Tag").toInt();
}

// The child widgets that stand on a container (a scroll area's are on its content widget).
QList<QWidget*> printContentChildren(QWidget* container)
{
    // A scroll area without a content widget gives an empty list. Child windows such as dialogs
    // and menus are left out, since they belong to the container without standing on it. Hidden
    // children stay in the list and are dropped later by printByClass.
    QWidget* holder = container;
    if (auto* scroll = qobject_cast<QScrollArea*>(container))
        holder = scroll->widget();
    QList<QWidget*> out;
    if (!holder)
        return out;
    for (QObject* o : holder->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow())
            out.append(w);
    }
    return out;
}

// Top to bottom, then left to right.
QList<QWidget*> printReadingOrder(QList<QWidget*> widgets)
{
    // Only an equal y makes a row: a widget at y 11 comes after each one at y 10, however far left
    // it stands. Stable, so widgets at the same point keep their child order.
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
        if (a->y() != b->y())
            return a->y() < b->y();
        return a->x() < b->x();
    });
    return widgets;
}

// A font sized in points, so that it takes the printer's resolution.
QFont printPointFont(const QFont& font)
{
    // pixelSize() is -1 for a font already sized in points, which is returned as it is. Otherwise
    // 16 pixels on a 96 dpi screen become 16 * 72 / 96 = 12 points.
    if (font.pixelSize() <= 0)
        return font;
    QFont f = font;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    f.setPointSizeF(font.pixelSize() * 72.0 / dpi);
    return f;
}

QColor printTextColor(const QWidget* w)
{
    return w->palette().color(w->foregroundRole());
}

QColor printBaseColor(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

// Gives the text as the label shows it: markup is stripped when the format calls for it or, under
// AutoText, when the text looks like markup. "<b>Total</b>" then gives "Total", while plain text
// keeps its characters untouched.
QString printLabelText(const QLabel* label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::PlainText || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    return QTextDocumentFragment::fromHtml(text).toPlainText();
}

// Walks a control's children and prints each by its class.
class FormPrintWalker {
public:
    FormPrintWalker(PrintPlacement& placement, double scale) : p_(placement), scale_(scale) {}

    // A control with children serves only as the ground: it isn't printed itself, and its
    // children's positions count from its own corner. A control without children, such as a single
    // label, is printed as an item at its position in its parent.
    void printRoot(QWidget* control)
    {
        const QList<QWidget*> children = printContentChildren(control);
        if (children.isEmpty()) {
            printByClass(control, control->x(), control->y());
            return;
        }
        for (QWidget* child : printReadingOrder(children))
            printByClass(child, child->x(), child->y());
    }

private:
    // The order of the tests matters, because qobject_cast also matches base classes: the Db
    // controls are tried before the general line edit and combo box, and the property marks count
    // only for widgets that no earlier class test took. x and y are the position to print at,
    // handed down because a nested widget's own x() and y() count from its parent.
    void printByClass(QWidget* w, int x, int y)
    {
        // isHidden() is true only for a widget hidden itself, so children of a form that isn't on
        // screen still print, which isVisible() would prevent. A skipped widget takes its children
        // with it.
        if (w->isHidden() || printWidgetTag(w) == -1)
            return;
        p_.beginItem(w->geometry());
        if (w->isWindow()) {
            for (QWidget* child : printReadingOrder(printContentChildren(w)))
                printByClass(child, child->x(), child->y());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            printLabel(label, x, y);
        } else if (auto* dbEdit = qobject_cast<DbEdit*>(w)) {
            p_.PrintEditText(x, y, w->height(), dbEdit->text(), printPointFont(w->font()), printTextColor(w),
                             printBaseColor(w));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // An attachment line, or a calculated field.
            QString text = edit->text();
            // This caption stands for "no attachment"; it turns the last argument of PrintEditText
            // to false.
            const bool none = text == QStringLiteral("无附件,鼠标右键编辑");
            const qsizetype at = text.indexOf(QStringLiteral("|双击打开"));
            // The hint is five characters long, the bar included, and is cut out so that only the
            // rest of the line prints.
            if (at >= 0)
                text.remove(at, 5);
            p_.PrintEditText(x, y, w->height(), text, printPointFont(w->font()), printTextColor(w), printBaseColor(w),
                             !none);
        } else if (auto* dbCombo = qobject_cast<DbComboBox*>(w)) {
            // Without a linked field nothing prints; the plain combo box branch below isn't tried,
            // as this one has already matched.
            if (dbCombo->link() && dbCombo->link()->field())
                p_.PrintEditText(x, y, w->height(), dbCombo->currentText(), printPointFont(w->font()),
                                 printTextColor(w), Qt::white);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            p_.PrintTextAligned(QRect(x, y, w->width(), w->height()), Qt::AlignCenter, combo->currentText(),
                                printPointFont(w->font()), printTextColor(w));
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            printMemo(w, x, y, plain->toPlainText(), plain->document()->defaultTextOption().alignment());
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            printMemo(w, x, y, rich->toPlainText(), rich->document()->defaultTextOption().alignment());
        } else if (auto* picture = qobject_cast<PictureBox*>(w)) {
            // The placeholder is for the screen only; a null image goes to the printer in its
            // place.
            p_.PrintImage(x, y, w->size(), picture->showsPlaceholder() ? QImage() : picture->picture());
        } else if (auto* radio = qobject_cast<DbRadioGroup*>(w)) {
            // Prints the value stored in the field, not the caption of the chosen button; without
            // a field the text is empty.
            const zel::db::Field* field = radio->link() ? radio->link()->field() : nullptr;
            p_.PrintRadioValue(x, y, w->height(), field ? field->asString() : QString(), printPointFont(w->font()),
                               printTextColor(w));
        } else if (auto* check = qobject_cast<DbCheckBox*>(w)) {
            p_.PrintText(x, y, check->isChecked() ? QStringLiteral("是") : QStringLiteral("否"),
                         printPointFont(w->font()), printTextColor(w));
        } else if (w->property(kFormPrintPanelProperty).toBool()) {
            p_.BeginPanel(printWidgetTag(w), w->height());
            // Offsets inside a panel are scaled here and cut to whole units: with the panel at x
            // 100, a child at x 15 and a scale of 1.5, the child prints at 100 + int(22.5) = 122.
            for (QWidget* child : printReadingOrder(printContentChildren(w)))
                printByClass(child, x + int(child->x() * scale_), y + int(child->y() * scale_));
        } else if (w->property(kFormPrintBevelProperty).isValid()) {
            // Validity is tested, not the number, so a shape stored as 0 still counts as a mark.
            p_.PrintBevel(x, y, w->size(), BevelShape(w->property(kFormPrintBevelProperty).toInt()));
        } else if (w->property(kFormPrintShapeProperty).isValid()) {
            p_.PrintShape(x, y, w->size(), ShapeKind(w->property(kFormPrintShapeProperty).toInt()),
                          w->property(kFormPrintShapePenProperty).value<QPen>(),
                          w->property(kFormPrintShapeBrushProperty).value<QBrush>());
        } else if (qobject_cast<QScrollArea*>(w)) {
            // A nested design surface.
            for (QWidget* child : printReadingOrder(printContentChildren(w)))
                printByClass(child, x + child->x(), y + child->y());
        }
        // Any other class (group boxes, buttons, grids, tab pages...) prints nothing, nor do its children.
    }

    void printLabel(QLabel* label, int x, int y)
    {
        // A picture wins over the text. Of the texts, only a wrapping one is given the label's
        // size to break its lines in.
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull()) {
            p_.PrintImage(x, y, label->size(), pixmap.toImage());
            return;
        }
        const QFont font = printPointFont(label->font());
        if (label->wordWrap())
            p_.PrintWrapped(x, y, label->size(), printLabelText(label), font, printTextColor(label));
        else
            p_.PrintText(x, y, printLabelText(label), font, printTextColor(label));
    }

    void printMemo(QWidget* w, int x, int y, const QString& text, Qt::Alignment alignment)
    {
        QStringList lines = text.split(QLatin1Char('\n'));
        // Splitting an empty string gives one empty line; an empty memo must have none.
        if (text.isEmpty())
            lines.clear();
        p_.PrintMemo(x, y, w->geometry(), lines, printPointFont(w->font()), alignment, printTextColor(w));
    }

    PrintPlacement& p_;
    double scale_;
};

QString printerIniName()
{
    return QStringLiteral("zel2000.Ini");
}

} // namespace

// The shape is stored as an int and cast back to BevelShape by the walker, so both sides must keep
// to that type.
void MarkPrintBevel(QFrame* frame, BevelShape shape)
{
    frame->setProperty(kFormPrintBevelProperty, int(shape));
}

void MarkPrintShape(QFrame* frame, ShapeKind kind, const QPen& pen, const QBrush& brush)
{
    frame->setProperty(kFormPrintShapeProperty, int(kind));
    frame->setProperty(kFormPrintShapePenProperty, QVariant::fromValue(pen));
    frame->setProperty(kFormPrintShapeBrushProperty, QVariant::fromValue(brush));
}

void MarkPrintPanel(QWidget* panel)
{
    panel->setProperty(kFormPrintPanelProperty, true);
}

// Width and height in tenths of a millimetre: A4 is 2100 x 2970. Each T size is its partner with
// the sides swapped. Default and Custom have no fixed size and give 0 x 0.
QSize PaperSizeTenths(TPaperSize size)
{
    switch (size) {
    case TPaperSize::A3:
        return {2970, 4200};
    case TPaperSize::A3T:
        return {4200, 2970};
    case TPaperSize::A4:
        return {2100, 2970};
    case TPaperSize::A4T:
        return {2970, 2100};
    case TPaperSize::A5:
        return {1480, 2100};
    case TPaperSize::A5T:
        return {2100, 1480};
    case TPaperSize::B4:
        return {2500, 3540};
    case TPaperSize::B4T:
        return {3540, 2500};
    case TPaperSize::B5:
        return {1820, 2570};
    case TPaperSize::B5T:
        return {2570, 1820};
    case TPaperSize::K16:
        return {1840, 2600};
    case TPaperSize::K16T:
        return {2600, 1840};
    case TPaperSize::K32:
        return {1300, 1840};
    case TPaperSize::K32T:
        return {1840, 1300};
    case TPaperSize::K32Big:
        return {1400, 2030};
    case TPaperSize::K32BigT:
        return {2030, 1400};
    case TPaperSize::Default:
    case TPaperSize::Custom:
        break;
    }
    return {0, 0};
}

// Returned by reference, so a caller can put another source of names in place of the default one,
// which asks Qt for the printers and adds "PDF" at the end.
std::function<QStringList()>& TPrintFormControl::PrinterNames()
{
    static std::function<QStringList()> names = [] {
        QStringList list = QPrinterInfo::availablePrinterNames();
        list.append(QStringLiteral("PDF"));
        return list;
    };
    return names;
}

// The default source lists at least "PDF", so false comes only from a replaced source that is
// empty or returns no names.
bool TPrintFormControl::PrinterInstalled()
{
    const auto& names = PrinterNames();
    return names && !names().isEmpty();
}

// A settable folder for the settings file; while it is empty, SettingsFileName uses the folder of
// the executable. Set it before a control is constructed, since the constructor reads the file at
// once.
QString& TPrintFormControl::ProgramFolder()
{
    static QString folder;
    return folder;
}

QString TPrintFormControl::SettingsFileName() const
{
    const QString folder = ProgramFolder().isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder();
    return zel::sys::nativePath(printerIniName(), folder);
}

TPrintFormControl::TPrintFormControl(QObject* owner) : QObject(owner), owner_(owner)
{
    // Takes the owner when it is a widget. For any other owner the loop below picks the first main
    // window among the top-level widgets, and without one control_ stays null and nothing is
    // printed.
    setControl(nullptr);
    if (!control_) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(top)) {
                control_ = top;
                break;
            }
        }
    }
    const zel::text::IniFile ini(SettingsFileName());
    // The section name has to be known before the margins, which are read from that section here
    // and written back to it by the destructor.
    section_ = ini.readString(QStringLiteral("Application"), QStringLiteral("Name"), QStringLiteral("PrintControl"));
    if (section_.isEmpty())
        section_ = QStringLiteral("PrintControl");
    OffsetX = ini.readInteger(section_, QStringLiteral("X"), 25);
    OffsetY = ini.readInteger(section_, QStringLiteral("Y"), 25);

    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!PrinterInstalled()) {
        QWidget* parent = qobject_cast<QWidget*>(owner);
        QMessageBox::warning(
            parent ? parent->window() : nullptr, QStringLiteral("系统提示"),
            QStringLiteral("打印之前必须已经安装打印机。\n要安装打印机，请选择控制面板中的打印机，然后进行“添加”。"));
    }
}

TPrintFormControl::~TPrintFormControl()
{
    // Margins moved in the preview are kept for the next print; a folder that cannot be
    // written keeps the old ones.
    zel::text::IniFile ini(SettingsFileName());
    ini.writeInteger(section_, QStringLiteral("X"), OffsetX);
    ini.writeInteger(section_, QStringLiteral("Y"), OffsetY);
}

void TPrintFormControl::setControl(QWidget* control)
{
    if (!control)
        control = qobject_cast<QWidget*>(owner_);
    control_ = control;
}

void TPrintFormControl::setPaperSize(TPaperSize size)
{
    // Takes over the page size the printer has now, without setting it: 210 mm becomes 2100. This
    // stands before the test for an unchanged size, so asking for Default again reads the printer
    // anew.
    if (size == TPaperSize::Default) {
        const QSizeF mm = printer_->pageLayout().fullRect(QPageLayout::Millimeter).size();
        paperSize_ = size;
        paperWidth_ = qRound(mm.width() * 10);
        paperHeight_ = qRound(mm.height() * 10);
        return;
    }
    if (size == paperSize_)
        return;
    paperSize_ = size;
    // The sides keep their last values and the printer its page until setPaperWidth or
    // setPaperHeight brings a change.
    if (size == TPaperSize::Custom)
        return;
    const QSize tenths = PaperSizeTenths(size);
    paperWidth_ = tenths.width();
    paperHeight_ = tenths.height();
    applyPaperSize();
}

void TPrintFormControl::setPaperWidth(int tenths)
{
    // The sides can be set only under Custom; for a named size the call is ignored.
    if (paperSize_ != TPaperSize::Custom || tenths == paperWidth_)
        return;
    paperWidth_ = tenths;
    applyPaperSize();
}

void TPrintFormControl::setPaperHeight(int tenths)
{
    if (paperSize_ != TPaperSize::Custom || tenths == paperHeight_)
        return;
    paperHeight_ = tenths;
    applyPaperSize();
}

void TPrintFormControl::applyPaperSize()
{
    // A size not set yet (a custom size waits for both sides) leaves the printer's.
    if (paperWidth_ <= 0 || paperHeight_ <= 0)
        return;
    // Tenths are divided as doubles so that a fraction of a millimetre survives: 2105 gives 210.5
    // mm.
    printer_->setPageSize(QPageSize(QSizeF(paperWidth_ / 10.0, paperHeight_ / 10.0), QPageSize::Millimeter));
}

int TPrintFormControl::PreviewForm()
{
    // The preview gets the control's top-level window as its parent, as the control itself may be
    // nested deep in it.
    QWidget* parent = control_ ? control_->window() : nullptr;
    // The window is deleted when it closes.
    TfrmPreviewControl preview(*this, parent);
    preview.setWindowState(Qt::WindowMaximized);
    return preview.exec();
}

void TPrintFormControl::printControl(PrintPlacement& placement)
{
    if (!control_)
        return;
    FormPrintWalker(placement, Scale).printRoot(control_);
}

// The scales turn screen pixels into the sink's units. The usable height is the page less the top
// and bottom margins: with a page of 1000, both margins 25 and scaleY 2, 1000 - (50 + 50) = 900
// remain. Returns the placement's page number after the last item.
int TPrintFormControl::PrintTo(PageSink& pages, double scaleX, double scaleY, int pageHeight)
{
    PrintPlacement placement(pages, OffsetX, OffsetY, Scale);
    placement.begin(scaleX, scaleY, pageHeight - RoundEven(OffsetY * scaleY + OffsetBottom * scaleY));
    printControl(placement);
    return placement.PageNumber;
}

void TPrintFormControl::RenderPreview(PageSink& pages, int pageHeight)
{
    PrintTo(pages, 1.0, 1.0, pageHeight);
}

// Returns false when the printer can't be started or refuses a page, and otherwise what ending the
// painter gives. That is false as well when no page was asked for, as the painter was then never
// begun.
bool TPrintFormControl::PrintForm()
{
    QPrinter& printer = *printer_;
    QPainter painter;
    bool started = false;
    bool failed = false;
    // Called by the sink for each page. The first call starts the print job, which already opens a
    // page, so newPage() is left to the later calls. A failure sticks: each call after it gives
    // null and doesn't touch the printer again.
    PainterPageSink sink([&]() -> QPainter* {
        if (!started) {
            started = true;
            if (!painter.begin(&printer))
                failed = true;
        } else if (!failed && !printer.newPage()) {
            failed = true;
        }
        return failed ? nullptr : &painter;
    });
    const QWidget* screenSide = control_ ? control_.data() : nullptr;
    // Widgets are measured in screen pixels, so a 1200 dpi printer and a 96 dpi screen give a
    // scale of 12.5. Both directions are worked out apart, as a screen's may differ.
    const double dpiX = screenSide ? screenSide->logicalDpiX() : 96.0;
    const double dpiY = screenSide ? screenSide->logicalDpiY() : 96.0;
    const double scaleX = printer.resolution() / dpiX;
    const double scaleY = printer.resolution() / dpiY;
    // The height is that of the printable area in the printer's own dots, the unit the scaled
    // positions are in.
    PrintTo(sink, scaleX, scaleY, printer.pageRect(QPrinter::DevicePixel).toRect().height());
    if (failed)
        return false;
    return painter.end();
}

} // namespace zel::ui
