#pragma once
// The record navigator of a data window's tool bar: the moves of RecordNavigator and insert,
// delete, edit, post, cancel and refresh on the dataset of a DataSource (followed across a
// switch). The buttons shown can be chosen; each is enabled only where its command applies.

#include "platform/ui/RecordNavigator.h"

#include <QFlags>
#include <QPointer>

class DataSource;

namespace zel::ui {

class DbNavigator : public RecordNavigator {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200,
        Moves = First | Prior | Next | Last,
        All = 0x3FF,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit DbNavigator(const CommandGuard& guard, QWidget* parent = nullptr);
    void setDataSource(DataSource* source);
    void setVisibleButtons(Buttons buttons);
    Buttons visibleButtons() const { return visible_; }
    QToolButton* button(Button which) const;

    // The hints of the definition windows' navigators: 第一条, 上一条, 下一条, 最后一条, 增加, 删除,
    // 修改, 确认, 取消.
    void useRecordHints();

    // Asked before a delete; without it a Yes/No box "删除记录吗？".
    std::function<bool()> confirmDelete;

    QToolButton* insertButton = nullptr;
    QToolButton* editButton = nullptr;
    QToolButton* postButton = nullptr;
    QToolButton* cancelButton = nullptr;
    QToolButton* refreshButton = nullptr;

private:
    void followSource();
    void updateButtons();
    void removeRecord();

    QPointer<DataSource> source_;
    Buttons visible_ = All;
};

} // namespace zel::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(zel::ui::DbNavigator::Buttons)
