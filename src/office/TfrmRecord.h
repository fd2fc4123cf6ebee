#pragma once
// The recipient chooser "选择接收消息用户": one check box per user (page "用户") and per department
// (page "用户组"), 20 to a column.

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QPushButton;
class QTabWidget;

class TfrmRecord : public QDialog {
    Q_OBJECT
public:
    // seed: the names ticked at the start (compared trimmed); viewOnly shows them without a choice.
    TfrmRecord(const QStringList& seed, bool viewOnly, QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QList<QCheckBox*> userBoxes;
    QList<QCheckBox*> groupBoxes;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // The ticked users padded, an empty line, the ticked departments padded.
    QStringList CollectPickedNames() const;

    // The place of the n-th box (from 0) on its page.
    static QPoint boxPosition(int n);
};

// Shows the chooser seeded with the list; on OK the list becomes the chooser's result and the
// result is true.
bool PickUsersAndGroups(QStringList& list, bool viewOnly);
