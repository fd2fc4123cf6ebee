/*
 * Searches one field of a dataset for a text and moves the dataset to the record found. The
 * constructor fills the combo box with captions and FieldNames with the matching names, and the
 * shared index links the two. Both search buttons first place the dataset and then call FindMatch,
 * which searches from the current record on. The caller's own dataset is moved, so whatever shows
 * it follows the search.
 */
#include "dataview/TfrmLocate.h"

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

// The dataset is used but not owned and must outlive the dialog's use of it. A null target leaves
// the field list empty, and the search buttons then do nothing.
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
    chkMatch = AddFindCheck(this, checks, "chkMatch", QStringLiteral("模糊查找"), true, QStringLiteral("包含查找内容"));
    chkMatch1 = AddFindCheck(this, checks, "chkMatch1", QStringLiteral("前方一致"), true,
                             QStringLiteral("前方字符匹配"));
    chkMatch1->setEnabled(false);
    layout->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    auto* first = AddFindButton(this, buttons, "btnFirst", QStringLiteral("第一条"));
    auto* next = AddFindButton(this, buttons, "btnNext", QStringLiteral("下一条"));
    auto* close = AddFindButton(this, buttons, "btnClose", QStringLiteral("关闭"));
    layout->addLayout(buttons);
    // The prefix option can be changed only while the fuzzy search is off. Disabling it keeps its
    // check mark, and FindMatch passes both states on.
    connect(chkMatch, &QCheckBox::clicked, this, [this] { chkMatch1->setEnabled(!chkMatch->isChecked()); });
    connect(first, &QPushButton::clicked, this, Guarded([this] { btnFirstClick(); }));
    connect(next, &QPushButton::clicked, this, Guarded([this] { btnNextClick(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    QStringList captions;
    if (target)
        OfferedFields(*target, title, FieldNames, captions);
    FieldComboBox->addItems(captions);
    FieldComboBox->setCurrentIndex(captions.isEmpty() ? -1 : 0);
}

// Gives false without a selected field, for a field the dataset no longer has, and for an empty
// dataset. The current record is itself tested, so callers must step past it to get another match.
bool TfrmLocate::FindMatch()
{
    const int i = FieldComboBox->currentIndex();
    Field* f = TargetDataSet && i >= 0 && i < FieldNames.size() ? TargetDataSet->findField(FieldNames.at(i)) : nullptr;
    if (!f || TargetDataSet->isEmpty())
        return false;
    const QString text = edtValue->text();
    const bool fuzzy = chkMatch->isChecked(), prefix = chkMatch1->isChecked();
    const int p = FindFrom(*TargetDataSet, f, [&](const QString& v) { return LocateMatches(v, text, fuzzy, prefix); });
    // The position found counts from 0 and record numbers from 1, so position 4 becomes record 5.
    // A negative position means no match.
    if (p >= 0)
        TargetDataSet->setRecNo(p + 1);
    return p >= 0;
}

void TfrmLocate::btnFirstClick()
{
    if (!TargetDataSet || !TargetDataSet->isActive())
        return;
    // The search runs forward from the current record, so it has to start at the first one to
    // cover them all.
    TargetDataSet->first();
    if (!FindMatch())
        ShowMessageBox(QStringLiteral("对不起，没找到你指定的记录!"), MessageIcon::Information);
}

void TfrmLocate::btnNextClick()
{
    if (!TargetDataSet || !TargetDataSet->isActive())
        return;
    // Stepping on first keeps the record found last from matching again. Having no next record and
    // finding no match in the rest both lead to the question below.
    if (MoveNext(*TargetDataSet) && FindMatch())
        return;
    if (!AskYesNo(QStringLiteral("已到最后一条记录了，重新查找吗？"), MessageIcon::Information))
        return;
    // The second round covers the whole dataset, including the record the search began on, so a
    // single matching record is found again.
    TargetDataSet->first();
    if (!FindMatch())
        ShowMessageBox(QStringLiteral("对不起，没找到你指定的记录!"), MessageIcon::Information);
}

} // namespace zel
