/*
 * Builds and runs the table window's record search, find-and-replace, query and duplicate-check
 * dialogs. InstallFindDialogs puts them behind the window's seams and menu commands. The search
 * and replace dialogs live as long as a query object of the window and get the dataset afresh at
 * each opening; both walk that dataset from its current record. The query dialog instead writes a
 * select for a result query, and the duplicate check opens the table by name and runs SQL of its
 * own. Matching, expressions and conditions are worked out by helpers, while the code here moves
 * the cursor, handles the edit state and reports refusals.
 */
#include "tablewindow/FindDialogs.h"

#include "library/directory/Dictionary.h"
#include "library/query/FindRules.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/store/TDModule.h"
#include "library/core/TextUtils.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "tablewindow/CarryFields.h"
#include "tablewindow/DataSource.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

using zel::db::DataSet;
using zel::db::Field;

namespace {

// The parent owns the button and the layout only places it. The name is read as Latin-1, so it has
// to be plain text of that range.
QPushButton* addButton(QWidget* parent, QLayout* layout, const char* name, const QString& text,
                       const QString& hint = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    layout->addWidget(b);
    return b;
}

// The starting state is set before a caller can connect to the box, so it reaches no slot.
QCheckBox* addCheck(QWidget* parent, QLayout* layout, const char* name, const QString& text, bool checked,
                    const QString& hint)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    c->setToolTip(hint);
    layout->addWidget(c);
    return c;
}

// Runs fn with the dataset's controls disabled.
template <typename F>
auto withControlsDisabled(DataSet& ds, F&& fn)
{
    ds.disableControls();
    // The destructor enables the controls again on every way out, also when fn throws; without it
    // an exception would leave them disabled.
    struct Enable {
        DataSet& d;
        ~Enable() { d.enableControls(); }
    } enable{ds};
    return fn();
}

// Returns the zero-based position of the first matching record at or after the current one, or -1.
// Record numbers start at 1, so on record 3 the scan starts at position 2, which is the current
// record itself; max covers a record number of 0. Values are read by position, and moving the
// cursor to the hit is left to the callers.
int findFrom(DataSet& ds, Field* f, const std::function<bool(const QString&)>& matches)
{
    ds.waitForLoaded(); // the search goes through every record
    return withControlsDisabled(ds, [&] {
        const int count = ds.recordCount();
        for (int p = std::max(0, ds.recNo() - 1); p < count; ++p)
            if (matches(FindValueText(f->valueAt(p))))
                return p;
        return -1;
    });
}

// Moves to the next record; false at the last one, where the dataset stays.
bool moveNext(DataSet& ds)
{
    // A record number that next() leaves unchanged is the sign of the last record.
    const int before = ds.recNo();
    ds.next();
    return ds.recNo() != before;
}

zel::ui::GridColumn gridColumn(const QString& field, const QString& title)
{
    zel::ui::GridColumn c;
    c.fieldName = field;
    c.title = title;
    return c;
}

} // namespace

// Appends to both lists in step, so an index into the captions also picks the field name. Types
// outside the list below, such as AutoInc, Memo and Blob, are left out, and so are calculated
// fields. The lists are not cleared first.
void OfferedFields(DataSet& ds, const QString& title, QStringList& names, QStringList& captions)
{
    for (Field* f : ds.fields()) {
        const FieldType t = f->type();
        const bool offered = t == FieldType::String || t == FieldType::SmallInt || t == FieldType::Integer
            || t == FieldType::Word || t == FieldType::Boolean || t == FieldType::Float || t == FieldType::Currency
            || t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime || t == FieldType::Bytes
            || t == FieldType::FixedChar || t == FieldType::WideString;
        if (!offered || f->isCalculated())
            continue;
        QString caption;
        CaptionOfField(title, f->name(), caption);
        names << f->name();
        captions << caption;
    }
}

// ---- Record search ----

TfrmLocate::TfrmLocate(DataSet* target, const QString& title) : TargetDataSet(target)
{
    setObjectName(QStringLiteral("TfrmLocate"));
    setWindowTitle(QStringLiteral("记录查找"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    FieldComboBox = new QComboBox(this);
    FieldComboBox->setObjectName(QStringLiteral("FieldComboBox"));
    FieldComboBox->setToolTip(QStringLiteral("查找字段列表"));
    edtValue = new QLineEdit(this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->setToolTip(QStringLiteral("要查找内容"));
    form->addRow(QStringLiteral("查找字段"), FieldComboBox);
    form->addRow(QStringLiteral("查找内容"), edtValue);
    layout->addLayout(form);
    auto* checks = new QHBoxLayout;
    chkMatch = addCheck(this, checks, "chkMatch", QStringLiteral("模糊查找"), true, QStringLiteral("包含查找内容"));
    chkMatch1 = addCheck(this, checks, "chkMatch1", QStringLiteral("前方一致"), true, QStringLiteral("前方字符匹配"));
    // The prefix box can be changed only while the contains box is off, so it starts disabled
    // beside the checked chkMatch. It keeps its own check meanwhile, and FindMatch passes on both
    // states.
    chkMatch1->setEnabled(false);
    layout->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    auto* first = addButton(this, buttons, "btnFirst", QStringLiteral("第一条"));
    auto* next = addButton(this, buttons, "btnNext", QStringLiteral("下一条"));
    auto* close = addButton(this, buttons, "btnClose", QStringLiteral("关闭"));
    layout->addLayout(buttons);
    connect(chkMatch, &QCheckBox::clicked, this, [this] { chkMatch1->setEnabled(!chkMatch->isChecked()); });
    connect(first, &QPushButton::clicked, this, Guarded([this] { btnFirstClick(); }));
    connect(next, &QPushButton::clicked, this, Guarded([this] { btnNextClick(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    QStringList captions;
    // Without a target the field list stays empty and the index is -1, which FindMatch answers
    // with false.
    if (target)
        OfferedFields(*target, title, FieldNames, captions);
    FieldComboBox->addItems(captions);
    FieldComboBox->setCurrentIndex(captions.isEmpty() ? -1 : 0);
}

// Searches from the current record on, that record included, and moves the dataset only on a hit.
// A combo index of -1, a field name the dataset does not have and an empty dataset all give false.
// The text and the boxes are read once, so the whole scan uses the same settings.
bool TfrmLocate::FindMatch()
{
    const int i = FieldComboBox->currentIndex();
    Field* f = TargetDataSet && i >= 0 && i < FieldNames.size() ? TargetDataSet->findField(FieldNames.at(i)) : nullptr;
    if (!f || TargetDataSet->isEmpty())
        return false;
    const QString text = edtValue->text();
    const bool fuzzy = chkMatch->isChecked(), prefix = chkMatch1->isChecked();
    const int p = findFrom(*TargetDataSet, f, [&](const QString& v) { return LocateMatches(v, text, fuzzy, prefix); });
    // findFrom counts from 0 and record numbers from 1: position 4 is record 5.
    if (p >= 0)
        TargetDataSet->setRecNo(p + 1);
    return p >= 0;
}

void TfrmLocate::btnFirstClick()
{
    if (!TargetDataSet || !TargetDataSet->isActive())
        return;
    // Has to come before the search, because FindMatch starts at the current record.
    TargetDataSet->first();
    if (!FindMatch())
        ShowMessageBox(QStringLiteral("对不起，没找到你指定的记录!"), MessageIcon::Information);
}

void TfrmLocate::btnNextClick()
{
    if (!TargetDataSet || !TargetDataSet->isActive())
        return;
    // Steps off the current record first, or FindMatch would stop on it again. On the last record
    // there is no step, the search is skipped and the question follows at once.
    if (moveNext(*TargetDataSet) && FindMatch())
        return;
    if (!AskYesNo(QStringLiteral("已到最后一条记录了，重新查找吗？"), MessageIcon::Information))
        return;
    // Starting over takes in the record the user came from, so a sole match is found again.
    TargetDataSet->first();
    if (!FindMatch())
        ShowMessageBox(QStringLiteral("对不起，没找到你指定的记录!"), MessageIcon::Information);
}

// ---- Find and replace ----

TfrmReplace::TfrmReplace(DataSet* target, const QString& title) : TargetDataSet(target)
{
    setObjectName(QStringLiteral("TfrmReplace"));
    setWindowTitle(QStringLiteral("数据替换"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    FieldComboBox = new QComboBox(this);
    FieldComboBox->setObjectName(QStringLiteral("FieldComboBox"));
    FieldComboBox->setToolTip(QStringLiteral("字段列表"));
    Label2 = new QLabel(QStringLiteral("查找内容"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtSource = new QLineEdit(this);
    edtSource->setObjectName(QStringLiteral("edtSource"));
    edtTarget = new QLineEdit(this);
    edtTarget->setObjectName(QStringLiteral("edtTarget"));
    edtTarget->setToolTip(QStringLiteral("替换的值"));
    grid->addWidget(new QLabel(QStringLiteral("字段"), this), 0, 0);
    grid->addWidget(FieldComboBox, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edtSource, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("替换值"), this), 2, 0);
    grid->addWidget(edtTarget, 2, 1);
    layout->addLayout(grid);
    auto* checks = new QHBoxLayout;
    chkMatch = addCheck(this, checks, "chkMatch", QStringLiteral("模糊查找"), false, QStringLiteral("是否包含关系"));
    chkMatch1 = addCheck(this, checks, "chkMatch1", QStringLiteral("区分大小写"), true, QStringLiteral("是否大小写敏感"));
    chkMatch2 = addCheck(this, checks, "chkMatch2", QStringLiteral("整个内容"), false,
                         QStringLiteral("是否替换值更新字段整个内容"));
    chkField = addCheck(this, checks, "chkField", QStringLiteral("字段"), false,
                        QStringLiteral("是否是按指定的替换值来更新字段内容(无条件)"));
    layout->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    auto* first = addButton(this, buttons, "btnFirst", QStringLiteral("第一条"));
    auto* next = addButton(this, buttons, "btnNext", QStringLiteral("下一条"));
    btnReplace = addButton(this, buttons, "btnReplace", QStringLiteral("替换"));
    btnReplaceAll = addButton(this, buttons, "btnReplaceAll", QStringLiteral("全部替换"));
    auto* cancel = addButton(this, buttons, "btnCancel", QStringLiteral("取消"), QStringLiteral("取消对当前记录的操作"));
    auto* close = addButton(this, buttons, "btnClose", QStringLiteral("关闭"));
    // Both buttons stay off until a search has found a record or chkField is switched on;
    // FindMatch and chkFieldClick set them from then on.
    btnReplace->setEnabled(false);
    btnReplaceAll->setEnabled(false);
    layout->addLayout(buttons);
    connect(first, &QPushButton::clicked, this, Guarded([this] { btnFirstClick(); }));
    connect(next, &QPushButton::clicked, this, Guarded([this] { btnNextClick(); }));
    connect(btnReplace, &QPushButton::clicked, this, Guarded([this] { btnReplaceClick(); }));
    connect(btnReplaceAll, &QPushButton::clicked, this, Guarded([this] {
        if (!AskYesNo(QStringLiteral("确定要替换当前集合的数据记录吗？")))
            return;
        const int n = ReplaceAll();
        // A negative result means that nothing was kept, so no count is shown; 0 is a real count
        // and is shown.
        if (n >= 0)
            ShowMessageBox(QStringLiteral("有%1条数据被替换！").arg(n), MessageIcon::Information);
    }));
    connect(cancel, &QPushButton::clicked, this, Guarded([this] {
        // Drops an edit that ReplaceCurrent has left unposted in the current record.
        if (TargetDataSet && TargetDataSet->isActive())
            TargetDataSet->cancel();
    }));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(chkField, &QCheckBox::clicked, this, [this] { chkFieldClick(); });
    connect(FieldComboBox, &QComboBox::currentIndexChanged, this, [this] {
        // In field mode edtSource is disabled and only mirrors the chosen field, so it has to
        // follow the combo box.
        if (chkField->isChecked())
            edtSource->setText(FieldComboBox->currentText());
    });
    QStringList captions;
    if (target)
        OfferedFields(*target, title, FieldNames, captions);
    FieldComboBox->addItems(captions);
    FieldComboBox->setCurrentIndex(captions.isEmpty() ? -1 : 0);
}

// Switches between replacing a found text and computing the field from an expression. Field mode
// needs no search, so both replace buttons are enabled at once and edtSource only shows which
// field is written. Leaving the mode disables them until FindMatch succeeds.
void TfrmReplace::chkFieldClick()
{
    const bool on = chkField->isChecked();
    if (on) {
        Label2->setText(QStringLiteral("替换字段"));
        edtSource->setText(FieldComboBox->currentText());
        edtTarget->setToolTip(
            QStringLiteral("字符串连接，如：字段A+字段B+...+字段串 \r数值字段四则运算，如:字段A+字段B*1.05"));
        chkMatch2->setChecked(true);
        // Only an empty target is prefilled, so an expression typed earlier is not overwritten.
        if (edtTarget->text().isEmpty())
            edtTarget->setText(FieldComboBox->currentText());
    } else {
        edtTarget->setToolTip(QStringLiteral("替换的值"));
        Label2->setText(QStringLiteral("查找内容"));
    }
    edtSource->setEnabled(!on);
    chkMatch2->setEnabled(!on);
    btnReplace->setEnabled(on);
    btnReplaceAll->setEnabled(on);
}

// Walks the dataset like the record search, current record included, but tests with
// ReplaceMatches. It also sets the replace buttons by the outcome, so that a replacement follows a
// hit. The early return below leaves the buttons as they were.
bool TfrmReplace::FindMatch()
{
    const int i = FieldComboBox->currentIndex();
    Field* f = TargetDataSet && i >= 0 && i < FieldNames.size() ? TargetDataSet->findField(FieldNames.at(i)) : nullptr;
    if (!f || TargetDataSet->isEmpty())
        return false;
    const QString text = edtSource->text();
    const bool fuzzy = chkMatch->isChecked(), cs = chkMatch1->isChecked();
    const int p = findFrom(*TargetDataSet, f, [&](const QString& v) { return ReplaceMatches(v, text, fuzzy, cs); });
    if (p >= 0)
        TargetDataSet->setRecNo(p + 1);
    btnReplace->setEnabled(p >= 0);
    btnReplaceAll->setEnabled(p >= 0);
    return p >= 0;
}

void TfrmReplace::btnFirstClick()
{
    if (!TargetDataSet || !TargetDataSet->isActive())
        return;
    TargetDataSet->first();
    // In field mode there is nothing to search for, and the button only goes to the first record.
    if (!chkField->isChecked() && !FindMatch())
        ShowMessageBox(QStringLiteral("对不起，没找到你指定的记录!"), MessageIcon::Information);
}

void TfrmReplace::btnNextClick()
{
    if (!TargetDataSet || !TargetDataSet->isActive())
        return;
    // The step is made before the mode is looked at: field mode wants just the step, while search
    // mode needs it to keep FindMatch off the record already shown. When nothing moved, the search
    // is skipped and the user is asked about starting over.
    const bool moved = moveNext(*TargetDataSet);
    if (chkField->isChecked() || (moved && FindMatch()))
        return;
    if (!AskYesNo(QStringLiteral("已到最后一条记录了，从新查找吗？"), MessageIcon::Information))
        return;
    TargetDataSet->first();
    if (!FindMatch())
        ShowMessageBox(QStringLiteral("对不起，没找到你指定的记录!"), MessageIcon::Information);
}

// Puts the new value into the current record and leaves it in edit state. Posting is the caller's
// part, so a single replacement can still be dropped with the cancel button. True also covers a
// record in which the text does not occur, and no edit is begun there. False means there is no
// usable field or record, the user declined the length question, or the dataset refused the edit;
// ReplaceAll then undoes everything.
bool TfrmReplace::ReplaceCurrent()
{
    const int i = FieldComboBox->currentIndex();
    DataSet* ds = TargetDataSet;
    Field* f = ds && i >= 0 && i < FieldNames.size() ? ds->findField(FieldNames.at(i)) : nullptr;
    if (!f || !ds->isActive() || ds->isEmpty())
        return false;
    QString value;
    if (chkField->isChecked()) {
        // Resolves a name in the expression to the current record's text, comparing field names
        // without regard to case: with a field PRICE holding 10, the name price gives 10. An empty
        // optional reports that no field has that name.
        value = FieldExpressionValue(edtTarget->text(), [ds](const QString& name) -> std::optional<QString> {
            for (Field* g : ds->fields())
                if (g->name().compare(name, Qt::CaseInsensitive) == 0)
                    return g->asString();
            return std::nullopt;
        });
    } else {
        const auto replaced = ReplacedValue(f->asString(), edtSource->text(), edtTarget->text(),
                                            chkMatch1->isChecked(), chkMatch2->isChecked());
        if (!replaced)
            return true; // the search text does not occur: nothing to replace here
        value = *replaced;
    }
    // Asked only for String fields with a known size: a size of 10 and a value of 12 characters
    // brings the question, a size of 0 does not. Answering yes only lets the write go on; the
    // database may still refuse it when the record is posted.
    if (f->type() == FieldType::String && f->size() > 0 && value.size() > f->size()
        && !AskYesNo(QStringLiteral("替换的值超出字段的长度，继续吗？"), MessageIcon::Warning))
        return false;
    try {
        // The value is assigned only after edit() has succeeded, so a refusal here leaves the
        // record untouched.
        ds->edit();
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("数据浏览状态，不能更改数据！"), MessageIcon::Warning);
        return false;
    }
    f->setAsString(value);
    return true;
}

void TfrmReplace::btnReplaceClick()
{
    ReplaceCurrent();
}

// Replaces in every matching record, or in every record in field mode, as one transaction. Returns
// the number of records gone through, or -1 when nothing was kept. The loop finds a record,
// replaces, posts and steps on. done turns true only when the loop has run out of matches or
// records; the other ways out leave it false and end in the undo below.
int TfrmReplace::ReplaceAll()
{
    DataSet* ds = TargetDataSet;
    if (!ds || !ds->isActive() || !ds->connection())
        return -1;
    // An edit left by a single replacement is posted before the transaction begins, so undoing the
    // mass replacement does not take it back.
    if (ds->state() != zel::db::DataSet::State::Browse)
        ds->post();
    int n = 0;
    bool done = false;
    QString refusal;
    try {
        // Lives inside the try block so that it has ended, committed or not, before the requery
        // below reads the rows again.
        zel::db::Transaction transaction(*ds->connection());
        withControlsDisabled(*ds, [&] {
            ds->first();
            while (!ds->eof()) {
                // FindMatch jumps straight to the next hit, so records between hits are passed
                // over. Finding no further hit is the normal end of the loop, not a failure.
                if (!chkField->isChecked() && !FindMatch())
                    break;
                if (!ReplaceCurrent()) {
                    if (ds->state() != zel::db::DataSet::State::Browse)
                        ds->cancel();
                    // Leaves only the lambda: the controls are enabled again, done is still false
                    // and the commit is skipped.
                    return;
                }
                // ReplaceCurrent can return true without having begun an edit, so the post depends
                // on the state.
                if (ds->state() != zel::db::DataSet::State::Browse)
                    ds->post();
                ++n;
                // Needed because FindMatch starts at the current record. When a is replaced by aa
                // the new text still matches a contains search, and without this step the loop
                // would stay on the same record.
                ds->next();
            }
            done = true;
        });
        if (done)
            transaction.commit();
    } catch (const zel::db::DbError& e) {
        // A record that cannot be written (a text too long, a record another user changed)
        // undoes the whole replacement.
        done = false;
        refusal = e.message();
    }
    if (!done) {
        // A post that threw can leave the record in edit state, and that edit has to go before the
        // rows are read again.
        if (ds->state() != zel::db::DataSet::State::Browse)
            ds->cancel();
        ds->requery(); // the rows written so far were undone
        // The text is filled by a database error only. When ReplaceCurrent stops over its length
        // question or a refused edit, the user has already been asked or told there.
        if (!refusal.isEmpty())
            ShowMessageBox(refusal + QStringLiteral("\n\n全部替换已撤消，没有记录被修改。"), MessageIcon::Warning);
        return -1;
    }
    return n;
}

// ---- Query dialog ----

TfrmQuery::TfrmQuery(DataSet* baseTable, const QString& baseTableName, DataSet* fieldSource,
                     zel::db::Query* resultQuery, const QString& rowFilter)
    : BaseTableName(baseTableName), RowFilter(rowFilter), ResultQuery(resultQuery)
{
    setObjectName(QStringLiteral("TfrmQuery"));
    setWindowTitle(QStringLiteral("查询"));
    resize(620, 460);
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    layout->addWidget(pages);
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("查询"));
    auto* grid = new QGridLayout(page);
    FieldComboBox = new QComboBox(page);
    FieldComboBox->setObjectName(QStringLiteral("FieldComboBox"));
    FieldComboBox->setToolTip(QStringLiteral("可查询字段列表"));
    OpCombo = new QComboBox(page);
    OpCombo->setObjectName(QStringLiteral("OpCombo"));
    LowEdit = new QLineEdit(page);
    LowEdit->setObjectName(QStringLiteral("LowEdit"));
    MatchCombo = new QComboBox(page);
    MatchCombo->setObjectName(QStringLiteral("MatchCombo"));
    MatchCombo->setToolTip(QStringLiteral("查询字段可选值"));
    MatchCombo->setMinimumWidth(160);
    grid->addWidget(FieldComboBox, 0, 0);
    grid->addWidget(OpCombo, 0, 1);
    grid->addWidget(LowEdit, 0, 2);
    grid->addWidget(MatchCombo, 0, 3);
    auto* andButton = new QRadioButton(QStringLiteral("并且"), page);
    orButton = new QRadioButton(QStringLiteral("或者"), page);
    orButton->setChecked(true);
    auto* add = new QPushButton(QStringLiteral("添加"), page);
    add->setObjectName(QStringLiteral("Button1"));
    auto* remove = new QPushButton(QStringLiteral("删除"), page);
    remove->setObjectName(QStringLiteral("Button5"));
    auto* row = new QHBoxLayout;
    row->addWidget(andButton);
    row->addWidget(orButton);
    row->addStretch();
    row->addWidget(add);
    row->addWidget(remove);
    grid->addLayout(row, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("条件列表"), page), 2, 0);
    ListBox1 = new QListWidget(page);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    grid->addWidget(ListBox1, 3, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("条件表达式"), page), 4, 0);
    auto* editButton = new QPushButton(QStringLiteral("编辑"), page);
    editButton->setObjectName(QStringLiteral("SpeedButton1"));
    editButton->setCheckable(true);
    grid->addWidget(editButton, 4, 3);
    Memo1 = new QTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Read-only until the edit button is pressed; ApplyQuery takes the text as it stands either
    // way.
    Memo1->setReadOnly(true);
    // Pasted text must lose its formatting, since the content becomes part of the SQL.
    Memo1->setAcceptRichText(false);
    grid->addWidget(Memo1, 5, 0, 1, 4);

    auto* sortPage = new QWidget;
    pages->addTab(sortPage, QStringLiteral("排序"));
    auto* sortRow = new QHBoxLayout(sortPage);
    UnsortListBox = new QListWidget(sortPage);
    UnsortListBox->setObjectName(QStringLiteral("UnsortListBox"));
    SortListBox = new QListWidget(sortPage);
    SortListBox->setObjectName(QStringLiteral("SortListBox"));
    auto* moves = new QVBoxLayout;
    auto* right = addButton(sortPage, moves, "RightBtn", QStringLiteral(">"));
    auto* allRight = addButton(sortPage, moves, "AllRightBtn", QStringLiteral(">>"));
    auto* left = addButton(sortPage, moves, "LeftBtn", QStringLiteral("<"));
    auto* allLeft = addButton(sortPage, moves, "AllLeftBtn", QStringLiteral("<<"));
    auto* up = addButton(sortPage, moves, "UpBtn", QStringLiteral("↑"));
    auto* down = addButton(sortPage, moves, "DownBtn", QStringLiteral("↓"));
    sortRow->addWidget(UnsortListBox);
    sortRow->addLayout(moves);
    auto* sortSide = new QVBoxLayout;
    sortSide->addWidget(SortListBox);
    sortSide->addWidget(new QLabel(QStringLiteral("选中复选框字段降序，否则升序"), sortPage));
    sortRow->addLayout(sortSide);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::ActionRole);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(buttons);

    // The fields offered are those a user enters (not the internal ID); the result has them all.
    DataSet* source = fieldSource ? fieldSource : baseTable;
    // With neither dataset the field lists stay empty, and ApplyQuery then selects * instead of
    // named columns.
    if (source) {
        const QStringList offered = CarryableFields(*source);
        for (Field* f : source->fields()) {
            if (f->isCalculated())
                continue;
            resultColumns_ << f->name();
            if (!offered.contains(f->name()))
                continue;
            QString caption;
            CaptionOfField(CurAppTitle, f->name(), caption);
            // The combo entry, QueryFieldNames and fieldTypes_ grow together, because one combo
            // index later picks from all three.
            FieldComboBox->addItem(caption);
            QueryFieldNames << f->name();
            fieldTypes_ << qMakePair(f->name(), int(f->type()));
            auto* item = new QListWidgetItem(caption, UnsortListBox);
            // The item carries its field name from list to list; the caption is only for display,
            // and ApplyQuery reads this role for the sort.
            item->setData(Qt::UserRole, f->name());
        }
    }
    // Has to be known before the FieldComboBoxChange call at the end of the constructor, which
    // decides by this count whether to load values.
    if (baseTable && baseTable->isActive())
        BaseRecordCount = baseTable->recordCount();

    // Moves one item between the two sort lists. takeItem gives up ownership and addItem hands it
    // to the other list, so the item is never left without an owner. On the sort side it gets an
    // unchecked box, which means ascending. On the way back the check state is removed altogether,
    // because a list draws a box wherever that role holds a value. A row of -1, with nothing
    // selected, does nothing.
    auto moveItem = [](QListWidget* from, QListWidget* to, int row, bool checkable) {
        if (row < 0)
            return;
        QListWidgetItem* item = from->takeItem(row);
        item->setFlags(checkable ? item->flags() | Qt::ItemIsUserCheckable : item->flags() & ~Qt::ItemIsUserCheckable);
        if (checkable)
            item->setCheckState(Qt::Unchecked);
        else
            item->setData(Qt::CheckStateRole, QVariant());
        to->addItem(item);
        to->setCurrentItem(item);
    };
    connect(right, &QPushButton::clicked, this, [=, this] { moveItem(UnsortListBox, SortListBox, UnsortListBox->currentRow(), true); });
    connect(UnsortListBox, &QListWidget::itemDoubleClicked, this,
            [=, this] { moveItem(UnsortListBox, SortListBox, UnsortListBox->currentRow(), true); });
    connect(left, &QPushButton::clicked, this, [=, this] { moveItem(SortListBox, UnsortListBox, SortListBox->currentRow(), false); });
    connect(allRight, &QPushButton::clicked, this, [=, this] {
        // Taking row 0 each time keeps the order of the fields, and the loop ends because each
        // move shortens the list.
        while (UnsortListBox->count() > 0)
            moveItem(UnsortListBox, SortListBox, 0, true);
    });
    connect(allLeft, &QPushButton::clicked, this, [=, this] {
        while (SortListBox->count() > 0)
            moveItem(SortListBox, UnsortListBox, 0, false);
    });
    // Shifts the current sort field by one place; a step past either end is ignored. The target
    // row counts after the removal: in a list of three, row 1 with delta 1 is taken out, two items
    // remain, and inserting at 2 puts it last. Selecting it again lets the user press the button
    // repeatedly.
    auto swap = [this](int delta) {
        const int r = SortListBox->currentRow();
        if (r < 0 || r + delta < 0 || r + delta >= SortListBox->count())
            return;
        QListWidgetItem* item = SortListBox->takeItem(r);
        SortListBox->insertItem(r + delta, item);
        SortListBox->setCurrentItem(item);
    };
    // The lambda is captured by value, as moveItem is above, because the local variable is gone
    // when the constructor returns.
    connect(up, &QPushButton::clicked, this, [=] { swap(-1); });
    connect(down, &QPushButton::clicked, this, [=] { swap(1); });

    connect(FieldComboBox, &QComboBox::currentIndexChanged, this, Guarded([this] { FieldComboBoxChange(); }));
    // textEdited comes from typing only, so a value picked in MatchCombo or the clearing on a
    // change of field does not narrow the list.
    connect(LowEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        QStringList shown = text.isEmpty() ? values_ : FilterByPinyinInitials(values_, text);
        // When no value fits the typed text, the full list is shown again instead of an empty one.
        if (shown.isEmpty())
            shown = values_;
        MatchCombo->blockSignals(true);
        MatchCombo->clear();
        MatchCombo->addItems(shown);
        MatchCombo->blockSignals(false);
    });
    connect(MatchCombo, &QComboBox::textActivated, LowEdit, &QLineEdit::setText);
    connect(add, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(remove, &QPushButton::clicked, this, [this] {
        // List and expression are emptied together. Button1Click takes an empty ListBox1 as the
        // sign of a first condition, which has no join in front, so clearing just one of them
        // would spoil the next condition.
        ListBox1->clear();
        Memo1->clear();
    });
    connect(editButton, &QPushButton::toggled, Memo1, [this](bool on) { Memo1->setReadOnly(!on); });
    // A failed query leaves the dialog open with its conditions, so that they can be corrected.
    connect(ok, &QPushButton::clicked, this, Guarded([this] {
        if (ApplyQuery())
            accept();
    }));
    connect(cancel, &QPushButton::clicked, this, [this] {
        // The dialog object is kept between openings and could still hold true from an earlier
        // query, which ShowQueryDialog would return.
        QueryApplied = false;
        reject();
    });
    // The combo box was filled before its signal was connected, so the first field's values and
    // operators are loaded by this call.
    FieldComboBoxChange();
}

// Loads what belongs to the chosen field: the values to pick from and the operators its type
// allows. The typed value is cleared, since it was meant for the former field.
void TfrmQuery::FieldComboBoxChange()
{
    const int i = FieldComboBox->currentIndex();
    if (i < 0)
        return;
    const QString field = QueryFieldNames.at(i);
    const auto type = FieldType(fieldTypes_.at(i).second);
    values_.clear();
    // Distinct values are read only from a table of up to 12000 records; with 12001 the list stays
    // empty and the value has to be typed. The window's row filter applies here too, so only
    // values from rows it admits are offered.
    if (BaseRecordCount <= 12000) {
        const QString where = RowFilter.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + RowFilter;
        // Can run twice, so it empties the list first and reads QuoteChar anew on each call; the
        // second run then sees the cleared quote.
        auto load = [&] {
            values_.clear();
            const QString q = QuoteChar;
            auto st = OpenLibraryConnection()->prepare(QStringLiteral("select distinct ") + BracketName(field)
                                                       + QStringLiteral(" from ") + q + BaseTableName + q
                                                       + QStringLiteral(" as T ") + where);
            // Stops once 5001 values are held, which bounds the list for a field with many
            // different values.
            while (st.step() && values_.size() < 5001)
                values_ << FindValueText(st.value(0));
        };
        try {
            load();
        } catch (const std::exception&) {
            // The table name is tried once more without quotes. The change outlasts this call:
            // ApplyQuery builds its SQL with the same QuoteChar. If the second try fails as well,
            // the exception leaves the method.
            QuoteChar.clear();
            load();
        }
    }
    MatchCombo->clear();
    MatchCombo->addItems(values_);
    LowEdit->clear();
    OpCombo->clear();
    // Button1Click turns the index in this list straight into a QueryOperator, so the captions
    // have to come in the order of that enumeration.
    OpCombo->addItems(QueryOperatorCaptions(type));
    OpCombo->setCurrentIndex(0);
}

// Turns field, operator and value into one condition and appends it to both the readable list and
// the SQL expression. Returns false without adding anything when no field is chosen or the value
// does not convert to the field's type.
bool TfrmQuery::Button1Click()
{
    const int i = FieldComboBox->currentIndex();
    if (i < 0)
        return false;
    const QString value = LowEdit->text();
    const FindField field{QueryFieldNames.at(i), FieldType(fieldTypes_.at(i).second)};
    const bool orJoin = orButton->isChecked();
    QString condition;
    try {
        // An operator index of -1 is taken as the first operator. The count test tells
        // BuildCondition whether this is the first condition, where no join is wanted.
        condition = BuildCondition(field, QueryOperator(std::max(0, OpCombo->currentIndex())), value,
                                   ListBox1->count() == 0, orJoin, JetSqlMode, OracleMode);
    } catch (const ConversionError& e) {
        // A value that is no number or date of the field: said, and left in the edit to correct.
        ShowMessageBox(e.message(), MessageIcon::Warning);
        LowEdit->setFocus();
        return false;
    }
    // The readable entry follows the same rule as the SQL: no join word for the first condition.
    // An empty value is shown as 空, so the line does not seem cut off.
    const QString prefix = ListBox1->count() == 0 ? QString() : orJoin ? QStringLiteral("或者") : QStringLiteral("并且");
    ListBox1->addItem(prefix + FieldComboBox->currentText() + OpCombo->currentText() + value
                      + (value.isEmpty() ? QStringLiteral(" 空") : QString()));
    // This text is what ApplyQuery runs; ListBox1 only shows the conditions to the user and serves
    // to count them.
    Memo1->append(condition);
    return true;
}

// Builds the select from the stored columns, the expression and the sort list, then opens it in
// ResultQuery. Returns true once an attempt has opened and sets QueryApplied to match. With an
// empty expression there is no where part, and the query returns all rows that the row filter
// admits.
bool TfrmQuery::ApplyQuery()
{
    // A value still in the edit becomes the condition; a refused one leaves the result as it is.
    if (Memo1->toPlainText().trimmed().isEmpty() && !LowEdit->text().isEmpty() && !Button1Click())
        return false;
    zel::db::Query* q = ResultQuery;
    // Closed before its connection and SQL are changed, so the former result is gone even if the
    // new query then fails.
    q->close();
    q->setConnection(OpenLibraryConnection());
    QStringList columns;
    for (const QString& name : resultColumns_)
        columns << BracketName(name);
    QString sql = QStringLiteral("Select ") + (columns.isEmpty() ? QStringLiteral("*") : columns.join(u','))
        + QStringLiteral(" from ") + QuoteChar + BaseTableName + QuoteChar + QStringLiteral(" T ");
    const QString memo = Memo1->toPlainText().trimmed();
    if (!memo.isEmpty())
        sql += QStringLiteral("\n where ") + memo;
    // The list order is the order of the sort keys, and a checked item sorts descending. With the
    // first field unchecked and the second checked, the pairs are first/false and second/true.
    QList<QPair<QString, bool>> sort;
    for (int r = 0; r < SortListBox->count(); ++r)
        sort << qMakePair(SortListBox->item(r)->data(Qt::UserRole).toString(),
                          SortListBox->item(r)->checkState() == Qt::Checked);
    const QString order = QueryOrderClause(sort, QuoteChar);
    if (!order.isEmpty())
        sql += u'\n' + order;
    // The same statement is tried as built and then with every double quote removed; the first
    // that opens is used. The error is shown only after both have failed.
    QStringList attempts = {sql};
    QString plain = sql;
    plain.remove(u'"');
    attempts << plain;
    // The department condition and the application's filter stay on every result.
    q->setFilter(RowFilter);
    // Kept on the query object and out of the where text, so a condition joined with 或者 cannot
    // widen it. A blank filter switches filtering off, which also clears the state left by an
    // earlier run.
    q->setFiltered(!RowFilter.trimmed().isEmpty());
    for (const QString& text : attempts) {
        try {
            q->setSql(text);
            q->open();
            QueryRecordCount = q->recordCount();
            QueryApplied = true;
            return true;
        } catch (const std::exception&) {
            // The next attempt sets new SQL and needs the query closed again.
            q->close();
        }
    }
    QueryApplied = false;
    ShowMessageBox(QStringLiteral("输入的查询条件错误!"), MessageIcon::Error);
    return false;
}

// Keeps one dialog for each result query, stored as its property and deleted with it, so
// conditions and sort order are still there at the next opening. resultQuery must not be null. The
// fields and the record count are taken when the dialog is first made; later calls pass on only
// the row filter.
bool ShowQueryDialog(DataSet* baseTable, const QString& baseTableName, DataSet* fieldSource,
                     zel::db::Query* resultQuery, const QString& rowFilter)
{
    auto* dialog = qobject_cast<TfrmQuery*>(resultQuery->property("TfrmQuery").value<QObject*>());
    if (!dialog) {
        dialog = new TfrmQuery(baseTable, baseTableName, fieldSource, resultQuery, rowFilter);
        QObject::connect(resultQuery, &QObject::destroyed, dialog, &QObject::deleteLater);
        resultQuery->setProperty("TfrmQuery", QVariant::fromValue(static_cast<QObject*>(dialog)));
    }
    // A kept dialog would otherwise still use the filter of its previous opening.
    dialog->RowFilter = rowFilter;
    dialog->exec();
    return dialog->QueryApplied;
}

// ---- Duplicate check ----

namespace {

// Finds groups of records that agree in the checked fields. The pages follow the work: the table,
// the fields to compare, the groups found and the rows of one group. runCheck fills the third
// page, a double click there fills the fourth through showGroup, and deleteSurplus removes the
// extra rows and checks again. Several slots address the pages by number, so the order of the
// addTab calls must stay as it is.
class TfrmCheck : public QDialog {
public:
    TfrmCheck(const QString& table, bool readOnly) : table_(table), readOnly_(readOnly)
    {
        setObjectName(QStringLiteral("TfrmCheck"));
        setWindowTitle(QStringLiteral("数据查重"));
        resize(1000, 700);
        auto* layout = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        auto* heading = new QLabel(CurAppTitle.isEmpty() ? QStringLiteral("数据查重")
                                                         : QStringLiteral("    ") + CurAppTitle + QStringLiteral("模块数据查重"),
                                   this);
        top->addWidget(heading, 1);
        auto* close = addButton(this, top, "BitBtn2", QStringLiteral("关闭"), QStringLiteral("关闭数据查重窗口"));
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        layout->addLayout(top);
        auto* body = new QHBoxLayout;
        pages_ = new QTabWidget(this);
        pages_->setObjectName(QStringLiteral("PageControl1"));
        body->addWidget(pages_, 1);
        auto* side = new QVBoxLayout;
        auto* check = addButton(this, side, "btnCheck", QStringLiteral("查重"), QStringLiteral("单个数据表查重"));
        includeUnique_ = addCheck(this, side, "CheckBox2", QStringLiteral("包括不重复"), false,
                                  QStringLiteral("查重结果包括不重复的记录"));
        delete_ = addButton(this, side, "btnDelete", QStringLiteral("删除"),
                            QStringLiteral("删除查重结果重复的记录，只保留最开始的一条！"));
        delete_->hide();
        side->addStretch();
        body->addLayout(side);
        layout->addLayout(body);
        status_ = new QStatusBar(this);
        layout->addWidget(status_);

        // The table is opened by name on the library connection, apart from the grid's own
        // dataset, so the window's cursor and filter are not touched. The three datasets have the
        // dialog as parent and go with it.
        zel::db::Connection* db = OpenLibraryConnection();
        table1_ = new zel::db::Table(db, this);
        table1_->setTableName(table);
        table1_->open();
        result_ = new zel::db::Query(db, this);
        group_ = new zel::db::Query(db, this);

        auto* grid1 = new zel::ui::DataGrid;
        grid1->setReadOnly(true);
        grid1->setDataSet(table1_);
        pages_->addTab(grid1, QStringLiteral("数据表"));
        auto* boxPage = new QWidget;
        auto* boxes = new QGridLayout(boxPage);
        int i = 0;
        for (Field* f : table1_->fields()) {
            QString caption;
            CaptionOfField(CurAppTitle, f->name(), caption);
            auto* box = new QCheckBox(caption, boxPage);
            // The tooltip also holds the field name for checkedFields, since the caption may
            // differ from it.
            box->setToolTip(f->name());
            const FieldType t = f->type();
            // An AutoInc value differs in each record, so comparing it would hide all duplicates.
            // That type and the large or binary ones listed here cannot be checked, not even by
            // the select-all box.
            const bool usable = !(t == FieldType::AutoInc || t == FieldType::Blob || t == FieldType::Memo
                                  || t == FieldType::Graphic || t == FieldType::FmtMemo || t == FieldType::VarBytes);
            box->setEnabled(usable);
            box->setChecked(usable);
            // Twelve boxes go into a column before the next begins: box 14 lands in row 2 of
            // column 1. The select-all box takes row 12, just below the first column.
            boxes->addWidget(box, i % 12, i / 12);
            boxes_ << box;
            grid1->addColumn(gridColumn(f->name(), caption));
            ++i;
        }
        auto* all = new QCheckBox(QStringLiteral("全选"), boxPage);
        all->setChecked(true);
        boxes->addWidget(all, 12, 0);
        connect(all, &QCheckBox::clicked, this, [this](bool on) {
            for (QCheckBox* b : boxes_)
                if (b->isEnabled())
                    b->setChecked(on);
        });
        auto* scroll = new QScrollArea;
        scroll->setWidget(boxPage);
        pages_->addTab(scroll, QStringLiteral("查重字段"));
        resultGrid_ = new zel::ui::DataGrid;
        resultGrid_->setReadOnly(true);
        resultGrid_->setToolTip(QStringLiteral("双击显示重复的记录"));
        pages_->addTab(resultGrid_, QStringLiteral("查重结果"));
        groupGrid_ = new zel::ui::DataGrid;
        // Rows of a group can be edited only when the caller allows writing and UserLevel is 0.
        groupGrid_->setReadOnly(readOnly || UserLevel != 0);
        pages_->addTab(groupGrid_, QStringLiteral("重复数据"));
        // Page 3 has nothing to show until a check has found groups.
        pages_->setTabVisible(3, false);
        status_->showMessage(QStringLiteral("数据表1:%1").arg(table1_->recordCount()));

        // Connected after the pages and the queries exist, because the slot calls hasResult, which
        // reads result_. The option for single records can be changed only on the field page, and
        // deleting is offered only beside a result.
        connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
            includeUnique_->setEnabled(page == 1);
            delete_->setVisible(page == 2 && hasResult() && !readOnly_);
        });
        includeUnique_->setEnabled(false);
        connect(check, &QPushButton::clicked, this, Guarded([this] { runCheck(); }));
        connect(resultGrid_, &QAbstractItemView::doubleClicked, this, Guarded([this](const QModelIndex& index) {
            // The clicked row is made the current record first, because showGroup reads its values
            // from there. Rows count from 0 and records from 1, so row 2 is record 3.
            if (hasResult() && index.isValid() && index.row() < result_->recordCount())
                result_->setRecNo(index.row() + 1);
            showGroup();
        }));
        connect(delete_, &QPushButton::clicked, this, Guarded([this] { deleteSurplus(); }));
    }

    // An opened result without rows counts as none, which keeps the delete button and the group
    // page hidden.
    bool hasResult() const { return result_->isActive() && !result_->isEmpty(); }

    QStringList checkedFields() const
    {
        QStringList fields;
        for (QCheckBox* b : boxes_)
            if (b->isEnabled() && b->isChecked())
                fields << b->toolTip();
        return fields;
    }

    // Runs the grouping query over the checked fields and shows its result. Without a checked
    // field it turns to the field page and leaves the last result alone.
    void runCheck()
    {
        fields_ = checkedFields();
        if (fields_.isEmpty()) {
            ShowMessageBox(QStringLiteral("请选择查重字段!"), MessageIcon::Information);
            pages_->setCurrentIndex(1);
            return;
        }
        result_->close();
        result_->setSql(DuplicateGroupSql(BracketName(table_), fields_, includeUnique_->isChecked()));
        result_->open();
        std::vector<zel::ui::GridColumn> columns;
        for (int c = 0; c < result_->fieldCount(); ++c) {
            QString caption = QStringLiteral("记录数");
            // The query gives the compared fields in their order and the record count last. With
            // two fields there are three columns: the first two get field captions, the third
            // keeps 记录数.
            if (c + 1 < result_->fieldCount())
                CaptionOfField(CurAppTitle, result_->field(c)->name(), caption);
            columns.push_back(gridColumn(result_->field(c)->name(), caption));
        }
        resultGrid_->setDataSet(result_);
        resultGrid_->setColumns(columns);
        pages_->setCurrentIndex(2);
        pages_->setTabVisible(3, hasResult());
        // Set here as well as in the page slot, because currentChanged does not fire when the
        // check is run with page 2 already open.
        delete_->setVisible(hasResult() && !readOnly_);
        status_->showMessage(QStringLiteral("查重结果:%1").arg(result_->recordCount()));
    }

    // Shows the records behind the current result row. Its field values, without the count column
    // at the end, become a filter over the whole table.
    void showGroup()
    {
        if (!hasResult())
            return;
        QList<FindField> columns;
        QList<QVariant> values;
        for (int c = 0; c + 1 < result_->fieldCount(); ++c) {
            columns << FindField{fields_.value(c), result_->field(c)->type()};
            values << result_->field(c)->value();
        }
        group_->close();
        group_->setSql(QStringLiteral("select * from ") + BracketName(table_));
        group_->setFilter(DuplicateGroupFilter(columns, values));
        group_->setFiltered(true);
        group_->open();
        std::vector<zel::ui::GridColumn> cols;
        // A select * returns the columns in table order, and boxes_ has one box for each table
        // field in the same order, so index c gives the caption. The bound guards against a column
        // without a box.
        for (int c = 0; c < group_->fieldCount() && c < boxes_.size(); ++c)
            cols.push_back(gridColumn(group_->field(c)->name(), boxes_.at(c)->text()));
        groupGrid_->setDataSet(group_);
        groupGrid_->setColumns(cols);
        pages_->setCurrentIndex(3);
    }

    // Keeps the first row of each group in table order; every other row of the group goes, in one
    // transaction.
    void deleteSurplus()
    {
        if (!AskYesNo(QStringLiteral("是否确定要删除查重的记录吗？")))
            return;
        zel::db::Connection* db = OpenLibraryConnection();
        int count = 0;
        {
            // The block ends the transaction before the message box below waits for the user; held
            // longer, it would stay open for as long as the message is on screen.
            zel::db::Transaction transaction(*db);
            // Uses the fields of the check on display, not the boxes, which the user may have
            // changed since.
            count = db->execute(DuplicateSurplusDeleteSql(BracketName(table_), fields_));
            transaction.commit();
        }
        status_->showMessage(QStringLiteral("已删除重复记录%1条!").arg(count));
        ShowMessageBox(QStringLiteral("共删除记录%1条!").arg(count), MessageIcon::Information);
        // Both the table page and the groups still show deleted rows, so the table is read again
        // and the check repeated.
        table1_->requery();
        runCheck();
    }

    QString table_;
    bool readOnly_;
    // Fields of the last check, in the order of the result's columns. showGroup and deleteSurplus
    // rely on them matching the result shown.
    QStringList fields_;
    QTabWidget* pages_;
    QCheckBox* includeUnique_;
    QPushButton* delete_;
    QStatusBar* status_;
    zel::db::Table* table1_;
    zel::db::Query* result_;
    zel::db::Query* group_;
    zel::ui::DataGrid* resultGrid_;
    zel::ui::DataGrid* groupGrid_;
    // Holds the disabled boxes too, so positions agree with the table's fields.
    QList<QCheckBox*> boxes_;
};

// Makes the dialog without a parent and ties its life to the holder through the destroyed signal.
// It is stored under its class name as a plain QObject pointer, the type heldDialog reads back.
template <typename D>
D* keptDialog(QObject* holder, DataSet* target, const QString& title)
{
    auto* dialog = new D(target, title);
    QObject::connect(holder, &QObject::destroyed, dialog, &QObject::deleteLater);
    holder->setProperty(D::staticMetaObject.className(), QVariant::fromValue(static_cast<QObject*>(dialog)));
    return dialog;
}

// Gives null when the holder has no such property yet, which makes showKept create the dialog.
template <typename D>
D* heldDialog(QObject* holder)
{
    return qobject_cast<D*>(holder->property(D::staticMetaObject.className()).template value<QObject*>());
}

template <typename D>
void showKept(QObject* holder, DataSet* target, const QString& title)
{
    D* dialog = heldDialog<D>(holder);
    if (!dialog)
        dialog = keptDialog<D>(holder, target, title);
    // The dialog outlasts one opening while the grid's dataset may change, so the target is set
    // each time before the dialog runs.
    dialog->TargetDataSet = target;
    dialog->exec();
}

} // namespace

// The dataset serves only as a sign that a table is open; the dialog works from the table name. It
// is built on the stack and starts afresh each time, unlike the search dialogs.
void ShowDuplicateCheck(const QString& table, DataSet* dataSet, bool readOnly)
{
    if (!dataSet) {
        ShowMessageBox(QStringLiteral("请先选择数据表!"), MessageIcon::Information);
        return;
    }
    TfrmCheck dialog(table, readOnly);
    dialog.exec();
}

// Fills the seams through which the window opens these dialogs and registers the menu commands,
// which call the window's own methods. QueryLocate and QueryTmp only hold the kept dialogs here;
// the records searched are those of DataSource1.
void InstallFindDialogs()
{
    TableWindowSeams& seams = GridSeams();
    seams.showLocateDialog = [](TfrmDBGrid& w) {
        w.context().publish();
        showKept<TfrmLocate>(w.QueryLocate, w.DataSource1->dataSet(), w.context().title);
    };
    seams.showReplaceDialog = [](TfrmDBGrid& w) {
        w.context().publish();
        showKept<TfrmReplace>(w.QueryTmp, w.DataSource1->dataSet(), w.context().title);
    };
    seams.showQueryDialog = [](TfrmDBGrid& w) {
        w.context().publish();
        return ShowQueryDialog(w.ADOTable1, w.context().openedTable, w.DataSource1->dataSet(), w.ADOQuery1,
                               w.context().gridRowFilter);
    };
    seams.showDuplicateCheck = ShowDuplicateCheck;
    GridCommands().insert(QStringLiteral("mnuRep"), [](TfrmDBGrid& w) { w.ShowReplaceDialog(); });
    // The query panel and both find bars are hidden before the modal dialog opens, so just one way
    // of searching is on screen. Two menu entries share this command.
    auto locate = [](TfrmDBGrid& w) {
        w.QueryScrollBox->hide();
        w.FindPanel->hide();
        w.FindPanel1->hide();
        w.ShowLocateDialog();
    };
    GridCommands().insert(QStringLiteral("mnuFind1"), locate);
    GridCommands().insert(QStringLiteral("N64"), locate);
}
