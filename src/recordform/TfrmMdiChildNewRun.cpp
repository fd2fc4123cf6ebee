// The record form while it runs: activation (its start-up steps once), closing with its questions,
// the window settings of the web mode, the field combos, and the record commands of a data window.

#include "recordform/FormCarry.h"
#include "recordform/FormOutput.h"
#include "recordform/FormQuery.h"
#include "recordform/TfrmMdiChildNew.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Dictionary.h"
#include "library/directory/Users.h"
#include "library/store/LibraryQuery.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/RecordNavigator.h"
#include "recordform/TSizerPanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

using namespace zel;
using zel::db::DataSet;
using zel::form::Answer;
using zel::form::CloseStep;

namespace {

// A null dataset counts as not editing, so callers may pass dataSet() unchecked. A new record not
// yet posted (Insert) counts just like a changed one (Edit).
bool isEditing(const DataSet* ds)
{
    return ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
}

} // namespace

void TfrmMdiChildNew::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    holdPanning(false); // the controls are made and shown
    FormActivate();
}

void TfrmMdiChildNew::FormActivate()
{
    // The start-up steps run once: a dialog of the form that closes activates it again.
    if (startedUp_)
        return;
    // Set before startUp() runs, so an activation raised from inside it, or one after it has
    // failed, does not begin the steps again.
    startedUp_ = true;
    RunGuarded([this] { startUp(); });
}

// The grid is bound to the dataset only while its panel is visible; hidden, it gets a null dataset
// and no longer follows the records. gridView() runs before DBGridEh1 is read, because the pointer
// may still be null, as the test below allows.
void TfrmMdiChildNew::followGridView()
{
    const bool shown = GridPanel && GridPanel->isVisible();
    if (shown)
        gridView();
    if (DBGridEh1)
        DBGridEh1->setDataSet(shown ? DataSource1->dataSet() : nullptr);
}

bool TfrmMdiChildNew::eventFilter(QObject* watched, QEvent* event)
{
    // Only the panel's own show and hide rebind the grid. The event is passed on to QDialog in
    // either case, so watching it does not swallow it.
    if (watched == GridPanel && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        followGridView();
    return QDialog::eventFilter(watched, event);
}

void TfrmMdiChildNew::startUp()
{
    static const QStringList labelPrinting{QStringLiteral("固定资产"), QStringLiteral("资产登记"),
                                           QStringLiteral("计算机类资产")};
    // Title rules of the customer applications (their commands come with those applications).
    if (Config.activationRules) {
        btnFz->setVisible(AppCaption == QStringLiteral("拟入党信息表")
                          && (session().UserLevel == 0 || session().UserLevel == 1));
        btnAjsb->setVisible(AppCaption == QStringLiteral("信息上报") || AppCaption == QStringLiteral("信息分类"));
        if (AppCaption == QStringLiteral("信息分类"))
            btnAjsb->setText(QStringLiteral("案件下发"));
    }
    FormPrint->setText(labelPrinting.contains(AppCaption) ? QStringLiteral("标签打印") : QStringLiteral("窗体打印"));
    Activated = true;

    // The caller's dataset goes in before the mode is handled, so ds below is that dataset, and
    // Edit mode edits the record the caller chose. The bookmark is tested first because it need
    // not be valid in the dataset any more.
    if (CallerDataSet) {
        DataSource1->setDataSet(CallerDataSet);
        followGridView();
        DBNavigator2->setDataSet(CallerDataSet);
        if (StartRecord != zel::db::NoBookmark && CallerDataSet->bookmarkValid(StartRecord))
            CallerDataSet->gotoBookmark(StartRecord);
    }
    DataSet* ds = dataSet();
    switch (zel::form::FormModeFromText(OpenMode)) {
    case zel::form::FormMode::Add:
        if (ds && ds->isActive())
            ds->append();
        break;
    // An empty dataset has no record to edit, so the form then opens without entering edit state.
    case zel::form::FormMode::Edit:
        if (ds && ds->isActive() && !ds->isEmpty())
            ds->edit();
        break;
    case zel::form::FormMode::Display:
        // The right bar stands in for the main toolbar, so it is brought up only when that one is
        // hidden.
        if (CoolBar->isHidden())
            rightBar()->show();
        break;
    case zel::form::FormMode::Standalone:
        StandaloneBrowse = true;
        if (ds && ds->isActive()) {
            ds->first();
            // The new record of this application comes after the move, so no empty record is
            // posted by the move.
            if (context_.title == QStringLiteral("人事档案登记")) {
                // A refused new record does not stop the start-up: the error is dropped here and
                // the record count and the buttons are still set.
                try {
                    ds->append();
                } catch (const zel::db::DbError&) {
                }
            }
        }
        showRecordCount();
        break;
    }
    // The record shown when the form opened came before the form followed its changes: its
    // attachment lines are said now, once the buttons are known.
    if (!Config.activationRules) {
        applyButtons();
        showAttachmentTexts();
        return;
    }
    // isHidden() tells whether the bar itself was hidden, whatever the state of its parent window,
    // which isVisible() would mix in. The statistics entry is enabled only if count fields are
    // found; a database error counts as none.
    if (!CoolBar->isHidden()) {
        try {
            QString captions, names;
            GetCountFields(AppCaption, captions, names);
            mnuStat->setEnabled(!names.trimmed().isEmpty());
        } catch (const zel::db::DbError&) {
            mnuStat->setEnabled(false);
        }
    }
    setWindowTitle(AppCaption + RunModeCaption);
    ToolButton12->trigger();
    applyButtons();
    showAttachmentTexts();
    if ((AppCaption == QStringLiteral("退休在册人员") || AppCaption == QStringLiteral("二线退休干部"))
        && session().UserLevel != 0)
        showMaximized();
}

void TfrmMdiChildNew::showRecordCount()
{
    DataSet* ds = dataSet();
    // With no recordHints and 12 records the text is "记录数:12". A missing or inactive dataset shows
    // 0.
    const QString hint = context_.recordHints.isEmpty() ? QStringLiteral("记录数") : context_.recordHints;
    showCounter(hint + QLatin1Char(':') + QString::number(ds && ds->isActive() ? ds->recordCount() : 0));
}

void TfrmMdiChildNew::showCounter(const QString& text)
{
    // A QStatusBar message gives way to the next one, so the text is also kept in counterText_.
    counterText_ = text;
    StatusBar->showMessage(text);
}

// Applies the settings row whose title is the caption and whose flag is 0. In full UI mode, or
// with no such row, the window stays as it is.
void TfrmMdiChildNew::LoadWindowSettings(const QString& caption)
{
    if (FullUIMode)
        return;
    try {
        LibraryQuery q(QStringLiteral("select * from usys_system  where apptitle=:HostTitle and flag=:Hostflag "),
                       {{QStringLiteral("HostTitle"), caption}, {QStringLiteral("Hostflag"), 0}});
        if (q.isEmpty())
            return;
        // A column that is missing reads as empty text, the same as a blank setting. Without a
        // ToolBar column, for example, the main toolbar is shown.
        auto text = [&q](const char* name) {
            const zel::db::Field* f = q.findField(QLatin1String(name));
            return f ? f->asString().trimmed() : QString();
        };
        const QString toolBar = text("ToolBar");
        // Blank or 0 shows the main toolbar where it is, 3 moves it to the bottom, 1 and 2 use the
        // right bar in its place, and 4 the bottom bar. Other values hide the main toolbar without
        // a replacement.
        CoolBar->setVisible(toolBar == QLatin1String("0") || toolBar.isEmpty() || toolBar == QLatin1String("3"));
        if (toolBar == QLatin1String("3")) {
            MainArea->removeToolBar(CoolBar);
            MainArea->addToolBar(Qt::BottomToolBarArea, CoolBar);
            // removeToolBar() hides the bar it takes out, and adding it again does not show it, so
            // this call is needed.
            CoolBar->show();
        }
        if (toolBar == QLatin1String("1") || toolBar == QLatin1String("2"))
            rightBar()->show();
        else if (ToolBarRight)
            ToolBarRight->hide();
        if (toolBar == QLatin1String("4"))
            bottomBar()->show();
        const QString style = text("WindowStyle");
        // bsNone gives a window without a frame, bsDialog and bsSingle only a title and a close
        // button. Any other style, blank included, also gets the minimize and maximize buttons.
        Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (style == QLatin1String("bsNone"))
            flags = Qt::Dialog | Qt::FramelessWindowHint;
        else if (style != QLatin1String("bsDialog") && style != QLatin1String("bsSingle"))
            flags |= Qt::WindowMinMaxButtonsHint;
        // Qt hides a window that is already visible when its flags change, so a caller doing this
        // after the form is shown must show it again.
        setWindowFlags(flags);
        DBNavigator2->setVisible(text("Navigator") == QLatin1String("1"));
    } catch (const zel::db::DbError&) {
    }
}

// Builds four lists from the visible, stored fields. For string fields A and B with a memo M
// between them, lists 0 and 3 hold the captions of A and B, list 1 puts "全部" before those, and
// list 2 holds A, M and B in dataset order.
void TfrmMdiChildNew::FillFieldCombos()
{
    using zel::db::FieldType;
    // Entry i of this list belongs to entry i of lists 0 and 3, and to entry i + 1 of list 1. It
    // is emptied before the dataset is tested, so no names of an earlier dataset remain.
    FindFieldNames.clear();
    // The lists are made first and given to each box at once: a box takes a list in one step. A
    // box not made yet takes its list when it is.
    auto fill = [this](int which, const QStringList& items) {
        fieldComboItems_[which] = items;
        if (QComboBox* box = fieldCombos_[which]) {
            box->clear();
            box->addItems(items);
        }
    };
    DataSet* ds = DataSource1->dataSet();
    if (!ds) {
        for (int i : {0, 2, 3})
            fill(i, {});
        fill(1, {QStringLiteral("全部")});
        return;
    }
    QStringList captions;
    QStringList searched{QStringLiteral("全部")};
    QStringList withMemos;
    for (zel::db::Field* f : ds->fields()) {
        // A calculated field is no column of the table: a search or grouping by it could only fail.
        if (!f->isVisible() || f->isCalculated())
            continue;
        switch (f->type()) {
        case FieldType::String:
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::Boolean:
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
        case FieldType::Bytes:
        case FieldType::FixedChar:
        case FieldType::WideString: {
            QString caption;
            CaptionFromValueList(CaptionMap, f->name(), caption);
            caption = caption.trimmed();
            // The name and the caption are added together even if the caption is empty; skipping
            // one of them would shift the indexes of all later fields.
            FindFieldNames << f->name();
            captions << caption;
            searched << caption;
            withMemos << caption;
            break;
        }
        case FieldType::Memo:
            // A memo is listed by its field name, not a caption, and gets no entry in
            // FindFieldNames, so positions in list 2 cannot be used as indexes into it.
            withMemos << f->name();
            break;
        default:
            break;
        }
    }
    fill(0, captions);
    fill(1, searched);
    fill(2, withMemos);
    fill(3, captions);
    if (fieldCombos_[1])
        fieldCombos_[1]->setCurrentIndex(0);
}

// Escape in a dialog ends in reject(). Sending it through close() leads to closeEvent(), so the
// closing questions are asked on this way out too.
void TfrmMdiChildNew::reject()
{
    close();
}

void TfrmMdiChildNew::closeEvent(QCloseEvent* event)
{
    // Starts as true, so if FormClose() ends without giving an answer, the window closes instead
    // of staying open for good.
    bool close = true;
    RunGuarded([&] { close = FormClose(); });
    if (close) {
        event->accept();
        // Calls done() of the base class directly, since reject() here would call close() again.
        QDialog::done(QDialog::Rejected);
    } else {
        event->ignore();
    }
}

// Returns true if the form may close. The machine chooses each step; this loop carries it out and
// hands the result back to get the next one, until KeepOpen or Close ends it.
bool TfrmMdiChildNew::FormClose()
{
    DataSet* ds = dataSet();
    const zel::text::IniFile viewRead(settings::viewFilePath());
    zel::form::CloseFacts facts;
    // Without editQuestion an open edit is not reported to the machine. In the same way an empty
    // layoutQuestion keeps a changed layout from being reported.
    facts.editing = Config.editQuestion && isEditing(ds);
    facts.layoutChanged = LayoutChanged && !Config.layoutQuestion.isEmpty();
    facts.confirmClose = settings::ViewCloseDataWindow.read(viewRead);
    facts.closingForRelogin = closingForRelogin;
    zel::form::ClosingMachine machine(facts);
    for (CloseStep step = machine.start();;) {
        switch (step) {
        case CloseStep::AskSaveRecord:
            step = machine.answer(askQuestion(QStringLiteral("正在编辑当前的数据记录，要保存退出吗?"), true));
            break;
        case CloseStep::PostRecord: {
            // A post the entry rules refuse leaves the record in edit state: the form stays open
            // with it, so nothing the user typed is lost.
            try {
                // ds is not tested here: this relies on PostRecord coming only when facts.editing
                // was true, which needs a dataset.
                ds->post();
            } catch (const zel::db::DbError& e) {
                ShowMessageBox(e.message(), MessageIcon::Error);
            }
            step = machine.postDone(!isEditing(ds));
            break;
        }
        case CloseStep::CancelRecord:
            // Where "No" only closes, the edit is left to the dataset's closing.
            if (Config.editNoCancels)
                cancelRecord();
            step = machine.recordCancelled();
            break;
        case CloseStep::AskSaveLayout:
            // Done before the question, so that SaveFormLayout() finds the panels scrolled to
            // their top left corner.
            for (TSizerPanel* panel : PagePanels)
                panel->ensureVisible(0, 0);
            step = machine.answer(askQuestion(Config.layoutQuestion, true));
            break;
        case CloseStep::SaveLayout:
            step = machine.layoutSaved(SaveFormLayout());
            break;
        case CloseStep::AskConfirm:
            step = machine.answer(askQuestion(QStringLiteral("是否确定关闭窗体?"), false));
            break;
        case CloseStep::KeepOpen:
            return false;
        case CloseStep::Close: {
            {
                // The tabs' look, as plain tabs on top where the form has none.
                zel::text::IniFile view(settings::viewFilePath());
                const bool flat = PageControl2 && PageControl2->documentMode();
                view.writeString(AppCaption, QLatin1String(settings::TabStyleKey),
                                 flat ? QStringLiteral("2") : QStringLiteral("0"));
                static const char* positions[] = {"0", "1", "2", "3"};
                // Qt numbers the tab positions North 0, South 1, West 2 and East 3, which fits the
                // four entries above. Tabs at the bottom are thus written as "1", and a form
                // without tabs as "0".
                const int position = PageControl2 ? int(PageControl2->tabPosition()) : 0;
                view.writeString(AppCaption, QLatin1String(settings::TabPositionKey),
                                 QLatin1String(positions[position]));
            }
            showCounter(QStringLiteral("记录数"));
            if (Config.browseState && Carry)
                Carry->SaveCarryFields();
            if (Config.logRow)
                WriteLog(QStringLiteral("退出"), AppCaption);
            return true;
        }
        }
    }
}

// ---- DataWindow ----

DataSet* TfrmMdiChildNew::dataSet() const
{
    // Null when there is no data source or it has no dataset; the record commands below test for
    // this and then do nothing.
    return DataSource1 ? DataSource1->dataSet() : nullptr;
}

QAction* TfrmMdiChildNew::item(const QString& name) const
{
    // The match is exact and case-sensitive. The first action with the name wins, and an unknown
    // name gives null, which callers must expect.
    for (QAction* a : actions_)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void TfrmMdiChildNew::firstRecord()
{
    if (DataSet* ds = dataSet(); ds && ds->isActive())
        ds->first();
}

void TfrmMdiChildNew::priorRecord()
{
    if (DataSet* ds = dataSet(); ds && ds->isActive())
        ds->prior();
}

void TfrmMdiChildNew::nextRecord()
{
    if (DataSet* ds = dataSet(); ds && ds->isActive())
        ds->next();
}

void TfrmMdiChildNew::lastRecord()
{
    if (DataSet* ds = dataSet(); ds && ds->isActive())
        ds->last();
}

void TfrmMdiChildNew::addRecord()
{
    // Where Carry exists it takes over the whole command, and the plain append below is not
    // reached; insertRecord() works the same way.
    if (Carry) {
        Carry->addClick();
        return;
    }
    if (DataSet* ds = dataSet(); ds && ds->isActive())
        ds->append();
}

void TfrmMdiChildNew::insertRecord()
{
    if (Carry) {
        Carry->insertClick();
        return;
    }
    if (DataSet* ds = dataSet(); ds && ds->isActive())
        ds->insert();
}

// The entry rules of the dataset ask before the record goes.
void TfrmMdiChildNew::deleteRecord()
{
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive() || ds->isEmpty())
        return;
    ds->remove();
}

void TfrmMdiChildNew::cancelRecord()
{
    if (DataSet* ds = dataSet(); ds && ds->isActive())
        ds->cancel();
}

void TfrmMdiChildNew::refreshRecords()
{
    if (DataSet* ds = dataSet(); ds && ds->isActive())
        ds->refresh();
}

// Only switches editing on: false does nothing, so it neither posts nor cancels. A record already
// in Edit or Insert state is left alone, and an empty dataset has nothing to edit.
void TfrmMdiChildNew::setEditMode(bool on)
{
    if (DataSet* ds = dataSet(); on && ds && ds->isActive() && !ds->isEmpty() && !isEditing(ds))
        ds->edit();
}

// Finding, replacing and querying.
void TfrmMdiChildNew::findRecord()
{
    // The three query commands are passed to Queries and do nothing while it is null.
    if (Queries)
        Queries->mnuFind1Click();
}

void TfrmMdiChildNew::replaceValues()
{
    if (Queries)
        Queries->mnuRepClick();
}

void TfrmMdiChildNew::queryRecords()
{
    if (Queries)
        Queries->mnuQueryClick();
}
// The flag is ignored: either value prints the form page, and nothing happens without Output.
void TfrmMdiChildNew::printRecords(bool)
{
    if (Output)
        Output->PrintFormPage();
}
