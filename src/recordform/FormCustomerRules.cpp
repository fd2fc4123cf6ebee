/*
 * Adds the special behaviour that some window captions ask for: two confirm-and-save commands, and
 * for the window of retired persons a docked panel through which changes and deaths are
 * registered. In that window an attempt to edit a record is turned into opening the panel, and the
 * panel's save raises a flag that lets its own edits pass. Opening the panel always resets its
 * inputs and sets the type from the way it was entered. Saving checks the input, then writes
 * through one of four branches, and the panel closes only when the write succeeded.
 */
#include "recordform/FormCustomerRules.h"

#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/records/RecordRules.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/text/DelphiFormat.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace zel;
using zel::db::DataSet;
using zel::db::DbError;

namespace {

const QString RetireesTitle = QStringLiteral("退休在册人员");

bool editingRecord(const DataSet& ds)
{
    return ds.state() == DataSet::State::Edit || ds.state() == DataSet::State::Insert;
}

// Sets a flag for as long as it lives.
class Raised {
public:
    // Clearing in the destructor covers each early return and each exception. Copying is forbidden
    // because the copy's end would clear the flag while the first object still needs it.
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

} // namespace

FormCustomerRules::FormCustomerRules(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormCustomerRules"));
}

bool FormCustomerRules::retirees() const
{
    return form_.AppCaption == RetireesTitle;
}

void FormCustomerRules::install()
{
    // These two buttons are connected for every caption; followRecord and the commands themselves
    // look at the record. What comes after the caption test belongs to the window of retired
    // persons only.
    connect(form_.btnFz, &QAction::triggered, this, [this] { RunGuarded([this] { btnFzClick(); }); });
    connect(form_.btnAjsb, &QAction::triggered, this, [this] { RunGuarded([this] { btnAjsbClick(); }); });
    if (!retirees() || form_.Config.entryRules != zel::form::EntryRules::All)
        return;

    btnyd = new QAction(QStringLiteral("死亡"), this);
    btnyd->setObjectName(QStringLiteral("btnyd"));
    btnyd->setToolTip(QStringLiteral("死亡异动"));
    // Hidden until followRecord finds a record that may be changed.
    btnyd->setVisible(false);
    form_.addCustomerButton(btnyd, form_.btnFz);
    connect(btnyd, &QAction::triggered, this, [this] { RunGuarded([this] { btnydClick(); }); });
    buildPanel();

    // Every edit of a person is a registered change: it goes through the panel. The panel's own
    // saves pass.
    auto redirect = [this](DataSet&) {
        if (RetireePanelSaving)
            return;
        openPanel(RetireeEntry::Change);
        // The exception leaves the handler before the record enters the edit state, so the user
        // meets the panel instead of an open record.
        throw zel::db::Abort{};
    };
    form_.Query1->beforeEdit.add(this, redirect);
    // The form may show the caller's dataset instead of its own query, so both need the handler.
    if (form_.CallerDataSet)
        form_.CallerDataSet->beforeEdit.add(this, redirect);
}

// Builds the panel once and leaves it hidden. The signals are connected last, after the lists are
// filled and the sub-panels exist, so that no handler runs on a half-built panel.
void FormCustomerRules::buildPanel()
{
    PanelYD = new QDockWidget(form_.MainArea);
    PanelYD->setObjectName(QStringLiteral("PanelYD"));
    PanelYD->setFeatures(QDockWidget::NoDockWidgetFeatures);
    PanelYD->setTitleBarWidget(new QWidget(PanelYD));
    auto* body = new QWidget(PanelYD);
    auto* outer = new QVBoxLayout(body);
    auto* title = new QLabel(QStringLiteral("-------- 退休在册人员异动情况登记--------"), body);
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    auto label = [body](const QString& text) { return new QLabel(text, body); };
    auto boundEdit = [&](const char* name, const QString& field) {
        auto* e = new zel::ui::DbEdit(body);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        // Bound to the form's data source, so name and numbers follow the current record; the user
        // cannot change them here.
        e->bind(form_.DataSource1, field);
        return e;
    };
    DBXM = boundEdit("DBXM", QStringLiteral("姓名"));
    DBCBBH = boundEdit("DBCBBH", QStringLiteral("参保编号"));
    DBSFZH = boundEdit("DBSFZH", QStringLiteral("身份证号"));
    grid->addWidget(label(QStringLiteral("姓    名")), 0, 0);
    grid->addWidget(DBXM, 0, 1);
    grid->addWidget(label(QStringLiteral("参保编号")), 0, 2);
    grid->addWidget(DBCBBH, 0, 3);
    grid->addWidget(label(QStringLiteral("身份证号")), 0, 4);
    grid->addWidget(DBSFZH, 0, 5);

    ComboBox1 = new QComboBox(body);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("新增"), QStringLiteral("死亡"), QStringLiteral("变更信息")});
    Edit1 = new QLineEdit(body);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    grid->addWidget(label(QStringLiteral("异动类型")), 1, 0);
    grid->addWidget(ComboBox1, 1, 1);
    grid->addWidget(label(QStringLiteral("异动时间")), 1, 2);
    grid->addWidget(Edit1, 1, 3);

    PanelBG = new QWidget(body);
    PanelBG->setObjectName(QStringLiteral("PanelBG"));
    auto* change = new QHBoxLayout(PanelBG);
    change->setContentsMargins(0, 0, 0, 0);
    QComboBox* fields = form_.FieldComboBox2();
    // The combo box belongs to the form and is only moved into this panel. Giving a widget a new
    // parent hides it, hence the show() that follows.
    fields->setParent(PanelBG);
    fields->show();
    Edit4 = new QLineEdit(PanelBG);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    // Shows the value before the change, filled by FieldComboBox2Change, and is not meant for
    // input.
    Edit4->setReadOnly(true);
    Edit5 = new QLineEdit(PanelBG);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    change->addWidget(new QLabel(QStringLiteral("变更字段"), PanelBG));
    change->addWidget(fields, 1);
    change->addWidget(new QLabel(QStringLiteral("变 更 前"), PanelBG));
    change->addWidget(Edit4, 2);
    change->addWidget(new QLabel(QStringLiteral("变 更 后"), PanelBG));
    change->addWidget(Edit5, 2);
    outer->addWidget(PanelBG);

    PanelSW = new QWidget(body);
    PanelSW->setObjectName(QStringLiteral("PanelSW"));
    auto* death = new QHBoxLayout(PanelSW);
    death->setContentsMargins(0, 0, 0, 0);
    DateTimePicker3 = new QDateTimeEdit(PanelSW);
    DateTimePicker3->setObjectName(QStringLiteral("DateTimePicker3"));
    DateTimePicker3->setCalendarPopup(true);
    DateTimePicker3->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    death->addWidget(new QLabel(QStringLiteral("死亡时间"), PanelSW));
    death->addWidget(DateTimePicker3);
    death->addStretch(1);
    outer->addWidget(PanelSW);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn2 = new QPushButton(QStringLiteral("保存"), body);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    btnQX = new QPushButton(QStringLiteral("取消"), body);
    btnQX->setObjectName(QStringLiteral("btnQX"));
    buttons->addWidget(BitBtn2);
    buttons->addWidget(btnQX);
    outer->addLayout(buttons);

    PanelYD->setWidget(body);
    form_.MainArea->addDockWidget(Qt::TopDockWidgetArea, PanelYD);
    PanelYD->hide();

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(fields, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { FieldComboBox2Change(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { RunGuarded([this] { BitBtn2Click(); }); });
    connect(btnQX, &QPushButton::clicked, this, [this] { btnQXClick(); });
}

// Brings the buttons in line with the current record; an empty or closed dataset hides or disables
// them. The death button also needs the change button enabled and the add button visible.
void FormCustomerRules::followRecord()
{
    DataSet* ds = form_.dataSet();
    const bool hasRecords = ds && ds->isActive() && !ds->isEmpty();
    // The button exists only in the window of retired persons, so it is null elsewhere.
    if (btnyd)
        btnyd->setVisible(hasRecords && form_.btnModi->isEnabled() && form_.btnAdd->isVisible());
    if (form_.AppCaption == QStringLiteral("拟入党信息表"))
        form_.btnFz->setEnabled(hasRecords);
    if (form_.AppCaption == QStringLiteral("信息上报") || form_.AppCaption == QStringLiteral("信息分类"))
        form_.btnAjsb->setEnabled(hasRecords);
}

zel::RecordRules& FormCustomerRules::rulesOf(DataSet& ds) const
{
    // Rules attached to the dataset itself go first, so that a dataset brought along by the caller
    // is saved under its own rules.
    if (RecordRules* attached = RecordRules::attachedTo(ds))
        return *attached;
    return *form_.Rules; // made with the form's controls, before any part is installed
}

bool FormCustomerRules::ask(const QString& question) const
{
    // Without a question handler the answer counts as no, so nothing is written unasked.
    return form_.askQuestion && form_.askQuestion(question, false) == zel::form::Answer::Yes;
}

// ---- 转正, 案件上报 ----

void FormCustomerRules::btnFzClick()
{
    DataSet* ds = form_.dataSet();
    if (!ds || !ds->isActive() || ds->isEmpty())
        return;
    if (!ask(QStringLiteral("确定要将该同志提交到党员信息表中吗？")))
        return;
    // A record already being edited is not opened again; its unsaved changes are posted together
    // with the new state.
    if (!editingRecord(*ds))
        ds->edit();
    if (!editingRecord(*ds))
        return; // the user may not change records
    ds->fieldByName(QStringLiteral("状态"))->setAsString(QStringLiteral("正式"));
    ds->post();
}

void FormCustomerRules::btnAjsbClick()
{
    // A record still being edited is left alone: the command works on saved records only.
    DataSet* ds = form_.dataSet();
    if (!ds || !ds->isActive() || ds->isEmpty() || editingRecord(*ds))
        return;
    // The button's caption picks the question, the date field, the confirmation and whether the
    // record is saved first.
    const CaseDispatch dispatch = CaseDispatchFor(form_.btnAjsb->text());
    if (dispatch.saveFirst) {
        // Saved as it is, so that its save rules run even when the answer is no.
        ds->edit();
        if (!editingRecord(*ds))
            return; // the user may not change records
        ds->post();
        if (editingRecord(*ds))
            return; // refused, with its message
    }
    if (!ask(dispatch.question))
        return;
    // Opened anew, because the save above ended the edit. Answering no before this point leaves
    // the date field as it was.
    ds->edit();
    if (!editingRecord(*ds))
        return;
    ds->fieldByName(dispatch.dateField)->setAsDateTime(CurrentDateTime());
    ds->post();
    // Back in the browse state means the post went through; otherwise no confirmation is shown.
    if (ds->state() == DataSet::State::Browse)
        ShowMessageBox(dispatch.confirmation, MessageIcon::Information);
}

// ---- Saving a record ----

void FormCustomerRules::btnSaveClick()
{
    DataSet* ds = form_.dataSet();
    if (!ds || !ds->isActive())
        return;
    // Read before the post, since a successful post leaves the insert state and the question could
    // not be answered afterwards.
    SavingNewRecord = ds->state() == DataSet::State::Insert;
    // Resets the flag also when post() throws.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{SavingNewRecord};
    ds->post();
    // A new retired person is registered at once: the panel opens in "新增".
    if (SavingNewRecord && retirees() && ds->state() == DataSet::State::Browse)
        openPanel(RetireeEntry::New);
}

// ---- The change and death panel ----

void FormCustomerRules::btnydClick()
{
    if (!PanelYD)
        return;
    // Noted before openPanel, which shows the panel in any case. A panel that was open is thus
    // hidden by a second click, one that was hidden stays open.
    const bool show = PanelYD->isHidden();
    openPanel(RetireeEntry::Death);
    PanelYD->setVisible(show);
}

void FormCustomerRules::openPanel(RetireeEntry entry)
{
    if (!PanelYD)
        return;
    // Both dates start at the present moment: the picker for the date of death, which the user may
    // change, and the read-only date of registration.
    DateTimePicker3->setDateTime(CurrentDateTime());
    // "ddddd" is the Delphi pattern for the short date format.
    Edit1->setText(zel::text::formatDateTime(QStringLiteral("ddddd"), CurrentDateTime()));
    {
        // With signals on, resetting the index would run FieldComboBox2Change in the middle of the
        // reset.
        const QSignalBlocker quiet(form_.FieldComboBox2());
        form_.FieldComboBox2()->setCurrentIndex(-1); // the field is chosen each time
    }
    Edit4->clear();
    Edit5->clear();
    showState(RetireePanelFor(entry));
    PanelYD->show();
}

void FormCustomerRules::showState(const RetireePanelState& state)
{
    {
        // The sub-panels are set from the state below, so the combo box must not set them as well
        // through ComboBox1Change.
        const QSignalBlocker quiet(ComboBox1);
        ComboBox1->setCurrentText(state.type);
    }
    // The way the panel was opened fixes the type; the user sees it but cannot choose another.
    ComboBox1->setEnabled(false);
    PanelBG->setVisible(state.changePanel);
    PanelSW->setVisible(state.deathPanel);
    btnQX->setEnabled(state.cancelEnabled);
}

void FormCustomerRules::ComboBox1Change()
{
    const RetireeSubPanels panels = RetireeSubPanelsFor(ComboBox1->currentText());
    PanelBG->setVisible(panels.changePanel);
    PanelSW->setVisible(panels.deathPanel);
}

// Turns the entry chosen in the combo box into a field name of the current dataset, using the
// form's captions. Callers take an empty result as "no such field".
QString FormCustomerRules::changeField() const
{
    const DataSet* ds = form_.dataSet();
    if (!ds)
        return {};
    QStringList names;
    for (const zel::db::Field* f : ds->fields())
        names << f->name();
    return ChangeFieldOfEntry(form_.CaptionMap, names, form_.FieldComboBox2()->currentText());
}

void FormCustomerRules::FieldComboBox2Change()
{
    if (!Edit4)
        return;
    // Cleared first, so that a return below or a failed read does not leave the former field's
    // value standing as the one before the change.
    Edit4->clear();
    const DataSet* ds = form_.dataSet();
    const QString field = changeField();
    if (!ds || !ds->isActive() || ds->isEmpty() || field.isEmpty())
        return;
    try {
        Edit4->setText(ds->fieldByName(field)->asString());
    } catch (const DbError&) {
    }
}

void FormCustomerRules::btnQXClick()
{
    if (PanelYD)
        PanelYD->hide();
}

void FormCustomerRules::BitBtn2Click()
{
    DataSet* ds = form_.dataSet();
    if (!PanelYD || !ds || !ds->isActive() || ds->isEmpty())
        return;
    const QString type = ComboBox1->currentText();
    // isHidden() asks for the sub-panel's own state, which showState set, and does not depend on
    // whether its parents are on screen.
    const bool changePanel = !PanelBG->isHidden();
    const QString entry = form_.FieldComboBox2()->currentText();
    // The check returns the message to show, and an empty text lets the save go on. Nothing has
    // been written up to here.
    const QString check = RetireePanelCheck(type, changePanel, entry, Edit5->text());
    if (!check.isEmpty()) {
        ShowMessageBox(check, MessageIcon::Warning);
        return;
    }
    const bool died = type == QStringLiteral("死亡");
    // Read now for the question and for the closing message, because after a death is registered
    // the current record may be another person.
    const QString name = ds->fieldByName(QStringLiteral("姓名"))->asString();
    if (died && !ask(QStringLiteral("确定【") + name + QStringLiteral("】死亡吗？该人员信息将被移入死亡人员数据库！")))
        return;

    // From here to the end of the method, on every way out, edits pass the beforeEdit handler.
    // Without it the edit below would only open the panel again.
    const Raised saving(RetireePanelSaving);
    // Takes the inputs once, so that the branches below work with the same trimmed values and the
    // same date.
    RetireeChange change{type,
                         changePanel,
                         entry,
                         Edit4->text().trimmed(),
                         Edit5->text().trimmed(),
                         zel::text::formatDateTime(QStringLiteral("ddddd"), CurrentDateTime())};
    RecordRules& rules = rulesOf(*ds);
    if (changePanel) {
        const QString field = changeField();
        // The check above looked at the entry's text only; here it must also lead to a field of
        // this dataset.
        if (field.isEmpty()) {
            ShowMessageBox(QStringLiteral("没有字段【") + entry + QStringLiteral("】，异动情况没有登记。"),
                           MessageIcon::Warning);
            return;
        }
        if (IsRunningRecordField(field)) {
            // The running records collect entries: no change row is written.
            if (!editingRecord(*ds))
                ds->edit();
            if (!editingRecord(*ds))
                return; // the user may not change records
            zel::db::Field* f = ds->fieldByName(field);
            // The new text is joined to what the field already holds, so earlier entries are kept.
            f->setAsString(AppendRunningRecord(f->asString(), Edit5->text()));
            // Posting through the rules tells by its result whether the record was saved. After a
            // refusal the edit is cancelled, so the record is not left open, and the panel stays
            // up with the input for another try.
            if (rules.post(*ds))
                PanelYD->hide();
            else if (editingRecord(*ds))
                ds->cancel();
            // Ends here on success too, so this branch shows no closing message.
            return;
        }
        try {
            // Gets both the field name for the record and the whole change for its registration.
            // False and an exception alike leave the panel open with the input.
            if (!RegisterRetireeChange(*ds, rules, field, change.after, change))
                return; // its message was shown; nothing is written
        } catch (const DbError& e) {
            ShowMessageBox(QStringLiteral("变更后信息“") + change.after + QStringLiteral("”不能写入【") + entry
                               + QStringLiteral("】：") + e.message(),
                           MessageIcon::Warning);
            return;
        }
    } else if (died) {
        try {
            // Uses the date from the picker, which may differ from the date of registration held
            // in change.
            if (!RegisterRetireeDeath(*ds, rules, change, DateTimePicker3->dateTime()))
                return;
        } catch (const DbError& e) {
            ShowMessageBox(QStringLiteral("死亡登记没有完成，人员信息没有改变：") + e.message(), MessageIcon::Error);
            return;
        }
    } else {
        try {
            // Reached when the type is not a death and the change sub-panel is hidden, as for a
            // new person: a row is added to the table, and the person's record is not edited.
            InsertRow(*ds->connection(), QStringLiteral("异动情况"), RetireeChangeRow(*ds, change));
        } catch (const DbError& e) {
            ShowMessageBox(QStringLiteral("异动情况没有登记：") + e.message(), MessageIcon::Error);
            return;
        }
    }
    // Only a branch that finished its write comes this far; the others have returned with their
    // own message.
    ShowMessageBox(QStringLiteral("【") + name
                       + (died ? QStringLiteral("】异动情况以及人员死亡登记完成!")
                               : QStringLiteral("】异动情况登记完成!")),
                   MessageIcon::Information);
    PanelYD->hide();
    PanelSW->hide();
}
