/*
 * Turns button clicks into commands on a dataset and keeps the buttons in step with it. A click
 * goes through the command guard and looks the dataset up only when the command runs. In the other
 * direction, the source's signals lead to followSource() and updateButtons(), which work out the
 * enabled states afresh from the dataset. Visibility is separate: setVisibleButtons() decides it,
 * and no dataset change touches it.
 */
#include "platform/ui/DbNavigator.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataSource.h"

#include <QMessageBox>
#include <QToolButton>

namespace zel::ui {

using zel::db::DataSet;

DbNavigator::DbNavigator(const CommandGuard& guard, QWidget* parent) : RecordNavigator(guard, parent)
{
    insertButton = addButton(QStyle::SP_FileDialogNewFolder, "nbInsert", QStringLiteral("插入"));
    editButton = addButton(QStyle::SP_FileDialogDetailedView, "nbEdit", QStringLiteral("编辑"));
    postButton = addButton(QStyle::SP_DialogApplyButton, "nbPost", QStringLiteral("保存"));
    cancelButton = addButton(QStyle::SP_DialogCancelButton, "nbCancel", QStringLiteral("取消"));
    refreshButton = addButton(QStyle::SP_BrowserReload, "nbRefresh", QStringLiteral("刷新"));
    // Makes a click handler from a DataSet member. The active check sits inside the guarded call,
    // so it judges the dataset at the moment the command runs, not the one known when the button
    // was connected.
    auto run = [this](void (DataSet::*command)()) {
        return [this, command] {
            this->guard()([this, command] {
                if (dataSet() && dataSet()->isActive())
                    (dataSet()->*command)();
            });
        };
    };
    connect(insertButton, &QToolButton::clicked, this, run(&DataSet::insert));
    connect(editButton, &QToolButton::clicked, this, run(&DataSet::edit));
    connect(postButton, &QToolButton::clicked, this, run(&DataSet::post));
    connect(cancelButton, &QToolButton::clicked, this, run(&DataSet::cancel));
    connect(refreshButton, &QToolButton::clicked, this, run(&DataSet::refresh));
    // Delete does not go through run() because it has to ask before it removes.
    connect(this, &RecordNavigator::deleteClicked, this, &DbNavigator::removeRecord);
    // Has to follow the addButton() calls: it dereferences what button() returns for every bit.
    setVisibleButtons(All);
}

// Takes a single button's flag. Combinations such as Moves or All match no case and give nullptr,
// which the callers here dereference unchecked.
QToolButton* DbNavigator::button(Button which) const
{
    switch (which) {
    case First:
        return firstButton;
    case Prior:
        return priorButton;
    case Next:
        return nextButton;
    case Last:
        return lastButton;
    case Insert:
        return insertButton;
    case Delete:
        return deleteButton;
    case Edit:
        return editButton;
    case Post:
        return postButton;
    case Cancel:
        return cancelButton;
    case Refresh:
        return refreshButton;
    default:
        return nullptr;
    }
}

void DbNavigator::useRecordHints()
{
    const std::pair<Button, const char*> hints[] = {{First, "第一条"},  {Prior, "上一条"}, {Next, "下一条"},
                                                    {Last, "最后一条"}, {Insert, "增加"},  {Delete, "删除"},
                                                    {Edit, "修改"},     {Post, "确认"},    {Cancel, "取消"}};
    for (const auto& [which, hint] : hints)
        button(which)->setToolTip(QString::fromUtf8(hint));
}

void DbNavigator::setDataSource(DataSource* source)
{
    // Dropping the old connections keeps a former source from driving the buttons, and keeps the
    // same source set twice from being connected twice.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source) {
        connect(source, &DataSource::dataSetChanged, this, &DbNavigator::followSource);
        connect(source, &DataSource::dataChange, this, &DbNavigator::updateButtons);
    }
    // Connecting brings no signal for the state the source is already in, so it is taken over by
    // hand.
    followSource();
}

void DbNavigator::setVisibleButtons(Buttons buttons)
{
    visible_ = buttons;
    // Walks the single bits from 0x1 to 0x200. A new button needs the next free bit, a case in
    // button() and the loop's end moved to it.
    for (int bit = First; bit <= Refresh; bit <<= 1)
        button(Button(bit))->setVisible(buttons.testFlag(Button(bit)));
}

void DbNavigator::followSource()
{
    setDataSet(source_ ? source_->dataSet() : nullptr);
    updateButtons();
}

void DbNavigator::updateButtons()
{
    const DataSet* ds = source_ ? source_->dataSet() : nullptr;
    const bool active = ds && ds->isActive();
    const bool browsing = active && ds->state() == DataSet::State::Browse;
    // Any active state other than Browse counts as editing.
    const bool editing = active && !browsing;
    const bool modifiable = active && ds->canModify();
    const bool records = active && !ds->isEmpty();
    // The ends count only while browsing: on record 1 of 5 First and Prior are disabled in Browse,
    // but during an edit all four moves stay enabled.
    const bool atFirst = records && browsing && ds->recNo() <= 1;
    const bool atLast = records && browsing && ds->recNo() >= ds->recordCount();
    firstButton->setEnabled(records && !atFirst);
    priorButton->setEnabled(records && !atFirst);
    nextButton->setEnabled(records && !atLast);
    lastButton->setEnabled(records && !atLast);
    insertButton->setEnabled(modifiable);
    deleteButton->setEnabled(modifiable && records);
    editButton->setEnabled(modifiable && browsing && records);
    postButton->setEnabled(editing);
    cancelButton->setEnabled(editing);
    refreshButton->setEnabled(active);
}

void DbNavigator::removeRecord()
{
    guard()([this] {
        DataSet* ds = dataSet();
        if (!ds || !ds->isActive() || ds->isEmpty())
            return;
        // A confirmDelete set by the window replaces the question box entirely; its answer alone
        // decides.
        const bool yes = confirmDelete
            ? confirmDelete()
            : QMessageBox::question(this, QStringLiteral("系统提示"), QStringLiteral("删除记录吗？"))
                == QMessageBox::Yes;
        if (yes)
            ds->remove();
    });
}

} // namespace zel::ui
