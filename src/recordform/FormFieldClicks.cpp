/*
 * Routes mouse presses, double clicks and menu choices on a record form's controls to the form's
 * picture, attachment and file commands. install() makes the status hint and the file menu, then
 * calls attach(), which wires the controls by their element's kind, either to a signal or to
 * eventFilter(). Both ways end in GeneratedControlClick(), PictureFieldClick() or
 * OpenFileFieldValue(), which call showStatus() before they act. While designing, the first two
 * stop after the status. The function members get their defaults in the constructor and can be
 * exchanged afterwards.
 */
#include "recordform/FormFieldClicks.h"

#include "dataview/FileCells.h"
#include "dataview/ScanDialog.h"
#include "dataview/TfrmPicture.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "library/records/FileFields.h"
#include "platform/db/DataSet.h"
#include "platform/ui/BinaryObjectView.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/PictureBox.h"
#include "recordform/FormAttachments.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormFormatTools.h"
#include "recordform/FormPictures.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/FieldClicks.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>

using namespace zel;
using zel::form::ElementKind;

// Only the seams are filled here; no control is touched before install(). The dialogs take the
// form as their parent, so they stay in front of its window.
FormFieldClicks::FormFieldClicks(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FieldClicks"));
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    chooseOpenFile = [this](const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(&form_, title, QString(), filter);
    };
    chooseSaveFile = [this](const QString& filter, const QString& suggested) {
        return QFileDialog::getSaveFileName(&form_, QString(), suggested, filter);
    };
    showPicture = [this](const QImage& picture, const QString& caption, QByteArray& bytes) {
        return ShowPictureForm(picture, caption, bytes, &form_);
    };
    // No scanner, or a scan that failed: the picture viewer (with its camera) stands in.
    scan = [this](QString& jpegPath) {
        // The two flags tell the false results apart: either one set gives Unavailable, both clear
        // means the user gave up, hence Cancelled.
        bool noDevice = false;
        bool failed = false;
        if (zel::ShowScanDialog(&form_, jpegPath, &noDevice, &failed))
            return ScanOutcome::Scanned;
        return noDevice || failed ? ScanOutcome::Unavailable : ScanOutcome::Cancelled;
    };
}

// A second run would add another hint panel, so controls made anew later go through attach()
// alone.
void FormFieldClicks::install()
{
    StatusHint = new QLabel(form_.StatusBar);
    StatusHint->setObjectName(QStringLiteral("StatusHint"));
    // A permanent widget sits at the right end of the status bar and is not covered by its
    // temporary messages.
    form_.StatusBar->addPermanentWidget(StatusHint);
    PopupMenu_OpenDoc = std::make_unique<LaterMenu>(&form_, QStringLiteral("PopupMenu_OpenDoc"));
    QAction* open = PopupMenu_OpenDoc->add(this, "OpenDoc", QStringLiteral("打开文件或目录(&O)"));
    // menuControl_ is a QPointer: when the field was destroyed after the menu opened, it reads
    // null and the choice does nothing.
    connect(open, &QAction::triggered, this, Guarded([this] {
                if (menuControl_)
                    OpenFileFieldValue(menuControl_);
            }));
    // The form is watched for its resizes, which set the hint panel's width.
    form_.installEventFilter(this);
    attach();
}

// Can be run repeatedly. ElementWidgets, PlannedElements and wired_ share one index: entry i is
// the control, its plan and the control last wired for the same element.
void FormFieldClicks::attach()
{
    const bool display = form_.Config.fileCommands == zel::form::FormKind::Display;
    wired_.resize(form_.ElementWidgets.size());
    for (qsizetype i = 0; i < form_.ElementWidgets.size(); ++i) {
        QWidget* w = form_.ElementWidgets[i];
        // Connecting a control twice would run its command twice per click. A destroyed control
        // leaves a null QPointer in wired_, so its replacement at the same index never compares
        // equal and gets wired.
        if (!w || wired_[i] == w)
            continue;
        const zel::form::LayoutElement& e = form_.PlannedElements[i];
        wired_[i] = w;
        switch (e.kind) {
        case ElementKind::FieldPicture:
            if (auto* box = qobject_cast<zel::ui::PictureBox*>(w)) {
                if (form_.PictureMenu)
                    form_.PictureMenu->attach(box);
                // The box of the field "二维码" gets no click command.
                if (!display && e.field != QStringLiteral("二维码"))
                    connect(box, &zel::ui::PictureBox::clicked, this, Guarded([this, box] { PictureFieldClick(box); }));
                else if (display)
                    box->installEventFilter(this); // its double click shows the picture
            }
            break;
        case ElementKind::AttachmentEdit:
            if (auto* edit = qobject_cast<zel::ui::AttachmentEdit*>(w)) {
                connect(edit, &zel::ui::AttachmentEdit::doubleClicked, this,
                        Guarded([this, edit] { GeneratedControlClick(edit); }));
                if (form_.Attachments)
                    form_.Attachments->attach(edit);
            }
            break;
        case ElementKind::OleContainer:
            if (form_.Attachments)
                form_.Attachments->attach(w);
            break;
        case ElementKind::DataEdit:
        case ElementKind::ComboBox:
        case ElementKind::Memo:
        case ElementKind::RadioGroup:
        case ElementKind::FieldLabel:
        case ElementKind::UserLabel:
            w->installEventFilter(this);
            // The inner line edit of an editable combo box receives the mouse events in the box's
            // stead, so it is watched too.
            if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
                combo->lineEdit()->installEventFilter(this);
            if (e.docFile && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) {
                // eventFilter() has no element at hand and looks up this property on a double
                // click. The custom policy below replaces the control's own context menu.
                w->setProperty("docFile", true);
                w->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
                    // popup() returns at once, so the field is remembered for the later choice.
                    // The position arrives in the control's own coordinates.
                    menuControl_ = w;
                    PopupMenu_OpenDoc->menu()->popup(w->mapToGlobal(at));
                });
            }
            break;
        default:
            break;
        }
    }
}

bool FormFieldClicks::designing() const
{
    return form_.Designer && form_.Designer->InDesignMode;
}

void FormFieldClicks::showStatus(QWidget* control)
{
    // For the display twin only the hint changes, as it does not take part in the design tools.
    if (form_.Designer && form_.Config.fileCommands != zel::form::FormKind::Display) {
        if (FormFormatTools* tools = form_.Designer->FormatTools) {
            tools->State.currentControlName = control->objectName();
            tools->SyncDesignToolbar();
        }
    }
    if (StatusHint)
        StatusHint->setText(zel::form::ControlStatusText(control->toolTip(), control->geometry(), designing()));
}

// The status comes first because a press while designing must still make the control current; only
// the commands are left out then.
void FormFieldClicks::GeneratedControlClick(QWidget* control)
{
    if (!control)
        return;
    showStatus(control);
    if (designing())
        return;
    if (auto* edit = qobject_cast<zel::ui::AttachmentEdit*>(control); edit && form_.Attachments)
        form_.Attachments->openFromEdit(edit);
    else if (auto* box = qobject_cast<zel::ui::PictureBox*>(control); box && form_.PictureMenu)
        form_.PictureMenu->DisplayPictClick(box); // the display twin's double click
}

// In query mode a click does nothing at all, not even to the status. A box showing its placeholder
// leads to N5Click(), one with a picture to DisplayPictClick().
void FormFieldClicks::PictureFieldClick(zel::ui::PictureBox* image)
{
    if (!image || form_.context().queryMode)
        return;
    showStatus(image);
    if (designing() || !form_.PictureMenu)
        return;
    if (!image->showsPlaceholder())
        form_.PictureMenu->DisplayPictClick(image);
    else
        form_.PictureMenu->N5Click(image);
}

// A control that is neither a line edit nor a combo box leaves the value empty, and then nothing
// is opened.
void FormFieldClicks::OpenFileFieldValue(QWidget* control)
{
    if (!control)
        return;
    showStatus(control);
    QString value;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        value = edit->text();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        value = combo->currentText();
    openValue(value);
}

void FormFieldClicks::openValue(const QString& value)
{
    const DocumentTarget t = DocumentFieldTarget(value, ProgramDir);
    switch (t.kind) {
    case DocumentTarget::None:
        return;
    case DocumentTarget::Address:
        openUrl(QUrl(t.target));
        return;
    case DocumentTarget::File:
        break;
    }
    // True means the file was refused, and its path does not reach the desktop.
    if (RefuseExecutableFile(t.target))
        return;
    // A path needs fromLocalFile(): the plain QUrl constructor would take the "C" of "C:/a.doc"
    // for a scheme.
    openUrl(QUrl::fromLocalFile(t.target));
}

// The display twin's label keeps its natural width. qMax keeps the maximum from falling below the
// minimum of 1, even if a narrow bar gives the hint a share of 0.
void FormFieldClicks::FormResize()
{
    if (!StatusHint || form_.Config.fileCommands == zel::form::FormKind::Display)
        return;
    // At most its share, never a minimum: the window can still be made smaller.
    StatusHint->setMinimumWidth(1);
    StatusHint->setMaximumWidth(qMax(1, zel::form::StatusPanelWidths(form_.StatusBar->width()).hint));
}

// Returns false in every case, so the watched objects still handle their events as usual.
bool FormFieldClicks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &form_) {
        if (event->type() == QEvent::Resize)
            FormResize();
        return false;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    // An edit inside a combo box stands for the box.
    if (auto* combo = qobject_cast<QComboBox*>(w->parentWidget()); combo && combo->lineEdit() == w)
        w = combo;
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A picture box is left out here, since GeneratedControlClick() would open its picture on
        // the first press instead of on the double click.
        if (!qobject_cast<zel::ui::PictureBox*>(w))
            RunGuarded([this, w] { GeneratedControlClick(w); });
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // Qt sends a press before the double click, so the status is already set by now. The file
        // field is tested first because a combo box can be one, and then its file is to be opened.
        if (w->property("docFile").toBool())
            RunGuarded([this, w] { OpenFileFieldValue(w); });
        else if (qobject_cast<QComboBox*>(w) || qobject_cast<zel::ui::PictureBox*>(w))
            RunGuarded([this, w] { GeneratedControlClick(w); });
    }
    return false;
}
