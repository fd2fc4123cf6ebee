/*
 * Builds the find-and-replace dialog and runs its searches and writes on the dataset given to the
 * constructor. A search moves the dataset's cursor to the match, and the replacement then goes
 * into whichever record is current, so finding comes before replacing. With the field box ticked
 * there is no search: the replacement text is an expression worked out from the current record.
 * Replacing everything repeats the same two steps inside one transaction. The options live in the
 * widgets and are read again at each call.
 */
#include "dataview/TfrmReplace.h"

#include "dataview/FindDialogs.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/directory/Dictionary.h"
#include "library/query/FindRules.h"
#include "library/records/CarryFields.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"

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

namespace zel {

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
    chkMatch = AddFindCheck(this, checks, "chkMatch", QStringLiteral("模糊查找"), false,
                            QStringLiteral("是否包含关系"));
    chkMatch1 = AddFindCheck(this, checks, "chkMatch1", QStringLiteral("区分大小写"), true,
                             QStringLiteral("是否大小写敏感"));
    chkMatch2 = AddFindCheck(this, checks, "chkMatch2", QStringLiteral("整个内容"), false,
                             QStringLiteral("是否替换值更新字段整个内容"));
    chkField = AddFindCheck(this, checks, "chkField", QStringLiteral("字段"), false,
                            QStringLiteral("是否是按指定的替换值来更新字段内容(无条件)"));
    layout->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    auto* first = AddFindButton(this, buttons, "btnFirst", QStringLiteral("第一条"));
    auto* next = AddFindButton(this, buttons, "btnNext", QStringLiteral("下一条"));
    btnReplace = AddFindButton(this, buttons, "btnReplace", QStringLiteral("替换"));
    btnReplaceAll = AddFindButton(this, buttons, "btnReplaceAll", QStringLiteral("全部替换"));
    auto* cancel = AddFindButton(this, buttons, "btnCancel", QStringLiteral("取消"),
                                 QStringLiteral("取消对当前记录的操作"));
    auto* close = AddFindButton(this, buttons, "btnClose", QStringLiteral("关闭"));
    // Both stay disabled until FindMatch lands on a record or field mode is switched on.
    btnReplace->setEnabled(false);
    btnReplaceAll->setEnabled(false);
    layout->addLayout(buttons);
    connect(first, &QPushButton::clicked, this, Guarded([this] { btnFirstClick(); }));
    connect(next, &QPushButton::clicked, this, Guarded([this] { btnNextClick(); }));
    connect(btnReplace, &QPushButton::clicked, this, Guarded([this] { btnReplaceClick(); }));
    connect(btnReplaceAll, &QPushButton::clicked, this, Guarded([this] {
                if (!AskYesNo(QStringLiteral("确定要替换当前集合的数据记录吗？")))
                    return;
                // -1 means nothing was kept, and ReplaceAll has shown a database error itself; 0
                // is a completed run and is still reported.
                const int n = ReplaceAll();
                if (n >= 0)
                    ShowMessageBox(QStringLiteral("有%1条数据被替换！").arg(n), MessageIcon::Information);
            }));
    // Drops the pending edit of the current record; the dialog stays open. Records already posted
    // are not touched.
    connect(cancel, &QPushButton::clicked, this, Guarded([this] {
                if (TargetDataSet && TargetDataSet->isActive())
                    TargetDataSet->cancel();
            }));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // QCheckBox emits clicked for user actions but not for setChecked, so code that ticks the box
    // itself has to call chkFieldClick as well.
    connect(chkField, &QCheckBox::clicked, this, [this] { chkFieldClick(); });
    // In field mode the disabled source box mirrors the chosen field. The lambda reads chkField,
    // so that box has to exist before the captions are added below and the index first changes.
    connect(FieldComboBox, &QComboBox::currentIndexChanged, this, [this] {
        if (chkField->isChecked())
            edtSource->setText(FieldComboBox->currentText());
    });
    QStringList captions;
    // FindMatch and ReplaceCurrent use the combo's index as an index into FieldNames, so names and
    // captions must stay in the same order; sorting the combo alone would make them work on
    // another field.
    if (target)
        OfferedFields(*target, title, FieldNames, captions);
    FieldComboBox->addItems(captions);
    FieldComboBox->setCurrentIndex(captions.isEmpty() ? -1 : 0);
}

// Switches between search mode and field mode, where the new value is an expression over the
// record's fields.
void TfrmReplace::chkFieldClick()
{
    const bool on = chkField->isChecked();
    if (on) {
        Label2->setText(QStringLiteral("替换字段"));
        edtSource->setText(FieldComboBox->currentText());
        edtTarget->setToolTip(
            QStringLiteral("字符串连接，如：字段A+字段B+...+字段串 \r数值字段四则运算，如:字段A+字段B*1.05"));
        // An expression result replaces the whole content, so the box is ticked here and locked
        // below.
        chkMatch2->setChecked(true);
        if (edtTarget->text().isEmpty())
            edtTarget->setText(FieldComboBox->currentText());
    } else {
        edtTarget->setToolTip(QStringLiteral("替换的值"));
        Label2->setText(QStringLiteral("查找内容"));
    }
    edtSource->setEnabled(!on);
    chkMatch2->setEnabled(!on);
    // Field mode needs no match, so replacing is possible at once; on leaving it the buttons wait
    // for the next successful FindMatch.
    btnReplace->setEnabled(on);
    btnReplaceAll->setEnabled(on);
}

bool TfrmReplace::FindMatch()
{
    const int i = FieldComboBox->currentIndex();
    // The index is -1 when no field is offered, so the range is checked before FieldNames is read.
    Field* f = TargetDataSet && i >= 0 && i < FieldNames.size() ? TargetDataSet->findField(FieldNames.at(i)) : nullptr;
    if (!f || TargetDataSet->isEmpty())
        return false;
    const QString text = edtSource->text();
    const bool fuzzy = chkMatch->isChecked(), cs = chkMatch1->isChecked();
    // The text and both options are copied before the scan, so each record is tested against the
    // same values.
    const int p = FindFrom(*TargetDataSet, f, [&](const QString& v) { return ReplaceMatches(v, text, fuzzy, cs); });
    // FindFrom counts from 0 and record numbers from 1: a match at position 4 makes record 5
    // current.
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
    // In field mode the move to the first record is all that happens; FindMatch is skipped.
    if (!chkField->isChecked() && !FindMatch())
        ShowMessageBox(QStringLiteral("对不起，没找到你指定的记录!"), MessageIcon::Information);
}

void TfrmReplace::btnNextClick()
{
    if (!TargetDataSet || !TargetDataSet->isActive())
        return;
    // The step forward comes before the search, otherwise the record already found would match
    // again.
    const bool moved = MoveNext(*TargetDataSet);
    if (chkField->isChecked() || (moved && FindMatch()))
        return;
    if (!AskYesNo(QStringLiteral("已到最后一条记录了，从新查找吗？"), MessageIcon::Information))
        return;
    // Reached when there was no next record or no further match, and the user agreed to start over
    // from the top.
    TargetDataSet->first();
    if (!FindMatch())
        ShowMessageBox(QStringLiteral("对不起，没找到你指定的记录!"), MessageIcon::Information);
}

// Writes into the current record without posting it: on success the dataset is normally left in
// edit state, and the caller decides between post and cancel.
bool TfrmReplace::ReplaceCurrent()
{
    const int i = FieldComboBox->currentIndex();
    DataSet* ds = TargetDataSet;
    Field* f = ds && i >= 0 && i < FieldNames.size() ? ds->findField(FieldNames.at(i)) : nullptr;
    if (!f || !ds->isActive() || ds->isEmpty())
        return false;
    QString value;
    if (chkField->isChecked()) {
        // Resolves a name in the expression to the current record's text, ignoring case. A hidden
        // or unknown field gives no value.
        value = FieldExpressionValue(edtTarget->text(), [ds](const QString& name) -> std::optional<QString> {
            for (Field* g : ds->fields())
                if (g->isVisible() && g->name().compare(name, Qt::CaseInsensitive) == 0)
                    return g->asString();
            return std::nullopt;
        });
    } else {
        const auto replaced = ReplacedValue(f->asString(), edtSource->text(), edtTarget->text(), chkMatch1->isChecked(),
                                            chkMatch2->isChecked());
        if (!replaced)
            return true; // the search text does not occur: nothing to replace here
        value = *replaced;
    }
    // Only text fields with a declared size are checked: with size 10, a value of 12 characters
    // asks first, and "no" leaves the record as it was.
    if (f->type() == FieldType::String && f->size() > 0 && value.size() > f->size()
        && !AskYesNo(QStringLiteral("替换的值超出字段的长度，继续吗？"), MessageIcon::Warning))
        return false;
    // A dataset that refuses editing ends in a message here. An error from setAsString below is
    // not caught and goes on to the caller.
    try {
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
    // The result is not needed, since a refusal was handled inside; the change stays pending, so
    // 取消 can still drop it.
    ReplaceCurrent();
}

int TfrmReplace::ReplaceAll()
{
    DataSet* ds = TargetDataSet;
    if (!ds || !ds->isActive() || !ds->connection())
        return -1;
    // An edit left open by a single replacement is posted before the transaction begins, so
    // undoing the run does not undo that edit.
    if (ds->state() != zel::db::DataSet::State::Browse)
        ds->post();
    int n = 0;
    bool done = false;
    QString refusal;
    try {
        zel::db::Transaction transaction(*ds->connection());
        // A return inside this lambda leaves only the lambda. done tells a finished run from a
        // stopped one afterwards.
        WithControlsDisabled(*ds, [&] {
            ds->first();
            while (!ds->eof()) {
                // Running out of matches is the normal end: break still reaches done = true, while
                // the return below skips it.
                if (!chkField->isChecked() && !FindMatch())
                    break;
                if (!ReplaceCurrent()) {
                    if (ds->state() != zel::db::DataSet::State::Browse)
                        ds->cancel();
                    return;
                }
                // The state is still Browse when ReplaceCurrent found nothing to change, and then
                // there is nothing to post.
                if (ds->state() != zel::db::DataSet::State::Browse)
                    ds->post();
                ++n;
                // Without this step a new value that still matches would be found again: replacing
                // "a" by "aa" would go on forever.
                ds->next();
            }
            done = true;
        });
        // The commit stands inside the try, so a database error raised by it is handled like a
        // failed record.
        if (done)
            transaction.commit();
    } catch (const zel::db::DbError& e) {
        // A record that cannot be written (a text too long, a record another user changed)
        // undoes the whole replacement.
        done = false;
        refusal = e.message();
    }
    if (!done) {
        // A failed post can leave the record in edit state; that edit is dropped before the rows
        // are read again.
        if (ds->state() != zel::db::DataSet::State::Browse)
            ds->cancel();
        ds->requery(); // the rows written so far were undone
        // refusal is set only by a database error. A stop inside ReplaceCurrent undoes the rows
        // without this second message.
        if (!refusal.isEmpty())
            ShowMessageBox(refusal + QStringLiteral("\n\n全部替换已撤消，没有记录被修改。"), MessageIcon::Warning);
        return -1;
    }
    return n;
}

} // namespace zel
