/*
 * Wires the record form's window actions to their handlers and carries them out: printing the grid
 * view, statistics, saving and closing. install() makes the connections and relies on the form's
 * actions, its configuration and, where present, its Output already being set up. Without
 * callerModes it stops after "确定" and the picture handling, so printing, statistics and the
 * special close are not connected. The handlers keep no data of their own beyond the print texts,
 * which the setup dialog edits and the preview reads; everything else is taken from the form at
 * the moment of the click.
 */
#include "recordform/FormWindowCommands.h"

#include "dataview/GridPages.h"
#include "dataview/GridPrintPreview.h"
#include "dataview/TfrmPrintSet.h"
#include "definition/DefinitionServices.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Dictionary.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbTypes.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/PictureBox.h"
#include "recordform/FormDetails.h"
#include "recordform/FormOutput.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/FormAids.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>

using namespace zel;

FormWindowCommands::FormWindowCommands(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    // Both hooks start out with the real functions. The hidden fields are read when the wizard is
    // called, not when the hook is set.
    statWizard = [this](const QString& text, const QString& condition, bool directSource) {
        ShowStatWizard(text, condition, form_.context().hiddenFields, directSource);
    };
    hasCountFields = [](const QString& caption) {
        QString captions, names;
        GetCountFields(caption, captions, names);
        return !names.trimmed().isEmpty();
    };
    // The centre heading starts as the form's AppCaption; the print setup works on this same
    // object.
    PrintDBGridEh1.headerCentre = form.AppCaption;
}

void FormWindowCommands::install()
{
    connect(form_.btns1, &QAction::triggered, this, Guarded([this] { btns1Click(); }));
    if (form_.Config.keepPictureAspect)
        connect(form_.DataSource1, &DataSource::dataChange, this, [this] { keepPictureAspects(); });
    if (!form_.Config.callerModes)
        return;
    if (FormOutput* out = form_.Output) {
        if (out->MenuItem1)
            connect(out->MenuItem1, &QAction::triggered, this, Guarded([this] { MenuItem1Click(); }));
        if (out->MenuItem3)
            connect(out->MenuItem3, &QAction::triggered, this, Guarded([this] { MenuItem3Click(); }));
        // "统计" follows "打印" in the menu "文件".
        if (out->FileMenu) {
            const QList<QAction*> items = out->FileMenu->actions();
            const qsizetype print = items.indexOf(out->N15);
            // With the entries [A, N15, B], print is 1 and the action goes before B. If N15 is
            // last or not in the menu, the null position makes insertAction append at the end.
            out->FileMenu->insertAction(print >= 0 && print + 1 < items.size() ? items[print + 1] : nullptr,
                                        form_.mnuStat);
        }
    }
    connect(form_.mnuStat, &QAction::triggered, this, Guarded([this] { mnuStatClick(); }));
    // The tool bar's "关闭" is closewindow: it alone keeps the detail area's top.
    form_.btnClose->setToolTip(QStringLiteral("关闭窗口"));
    // The form's own handler has to go first, or one click would run both it and closewindowClick.
    // Only connections received by the form are cut, so the one made next is unaffected.
    disconnect(form_.btnClose, &QAction::triggered, &form_, nullptr);
    connect(form_.btnClose, &QAction::triggered, this, Guarded([this] { closewindowClick(); }));
}

void FormWindowCommands::MenuItem1Click()
{
    zel::ui::DataGrid* grid = form_.gridView();
    zel::db::DataSet* ds = form_.dataSet();
    if (!grid || !ds || !ds->isActive())
        return;
    // The grid view holds the records only while it is shown: it is given them for the preview.
    const bool lent = grid->dataSet() == nullptr;
    if (lent)
        grid->setDataSet(ds);
    // Takes a lent dataset back on every way out, exceptions included. Being declared before the
    // layout and the preview, it is destroyed after them, so the grid keeps its records as long as
    // either exists.
    struct GiveBack {
        zel::ui::DataGrid* grid;
        bool lent;
        ~GiveBack()
        {
            if (lent)
                grid->setDataSet(nullptr);
        }
    } giveBack{grid, lent};
    auto layout = MakeGridPrintLayout(*grid, PrintDBGridEh1);
    GridPrintPreview preview(*layout, &form_);
    preview.setWindowTitle(QStringLiteral("打印预览 - %1").arg(form_.windowTitle()));
    preview.exec();
}

void FormWindowCommands::MenuItem3Click()
{
    ShowGridPrintSetup(PrintDBGridEh1, &form_);
}

void FormWindowCommands::mnuStatClick()
{
    const zel::form::StatisticsCall call = zel::form::DecideStatistics(hasCountFields(form_.AppCaption),
                                                                       form_.AppCaption, form_.FormTableName);
    // An empty question means there is nothing to confirm; otherwise any answer but Yes leaves
    // without opening the wizard.
    if (!call.question.isEmpty() && form_.askQuestion(call.question, false) != zel::form::Answer::Yes)
        return;
    // The wizard counts under the form's row filter.
    statWizard(call.text, form_.context().appRowFilter, call.directSource);
}

void FormWindowCommands::closewindowClick()
{
    // The top of the detail area, when it is shown, for the next opening.
    if (form_.Details && form_.Details->DetailGridPanel && form_.Details->DetailGridPanel->isVisibleTo(&form_)) {
        // As the detail loader reads it back: the room of the splitter's panes above the area.
        const QList<int> sizes = form_.Splitter1->sizes();
        // With pane sizes 120, 300 and 200 and the detail area at index 2, top becomes 420. An
        // area that is not directly in the splitter gives -1, so the loop does not run and 0 is
        // stored.
        const int at = form_.Splitter1->indexOf(form_.Details->DetailGridPanel);
        int top = 0;
        for (int i = 0; i < at && i < sizes.size(); ++i)
            top += sizes[i];
        zel::text::IniFile view(settings::viewFilePath());
        // Stored under the title of the form's application, so each title has its own value.
        view.writeInteger(form_.context().title, QStringLiteral("LineTopWindow"), top);
    }
    form_.close();
}

void FormWindowCommands::btns1Click()
{
    zel::db::DataSet* ds = form_.dataSet();
    // Asked again after the post, so it has to read the dataset's state anew each time; without a
    // dataset it is false and the form just closes.
    auto editing = [ds] {
        return ds && (ds->state() == zel::db::DataSet::State::Edit || ds->state() == zel::db::DataSet::State::Insert);
    };
    if (editing()) {
        try {
            ds->post();
        } catch (const zel::db::DbError& e) {
            ShowMessageBox(e.message(), MessageIcon::Error);
        }
        // The state decides, not the exception: a post that ends without an error but leaves the
        // record in editing also keeps the window open.
        if (editing())
            return; // refused: the record stays as typed, the window open
    }
    form_.close();
}

void FormWindowCommands::keepPictureAspects()
{
    // Runs on every dataChange of the form's data source and searches nested children too, so
    // boxes on inner pages are included.
    for (zel::ui::PictureBox* box : form_.findChildren<zel::ui::PictureBox*>()) {
        const QImage picture = box->picture();
        if (picture.isNull())
            continue;
        // The width stays fixed and only the height is recalculated, with the present height
        // passed in as well.
        box->resize(box->width(), zel::form::KeepPictureAspect(box->width(), picture.size(), box->height()));
    }
}
