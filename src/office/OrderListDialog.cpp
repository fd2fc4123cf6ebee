/*
 * Shows a list whose selected line the two arrow buttons move by one place. The caller fills it
 * with addLine, runs the dialog and, after OK, reads the identifying values in their new order
 * from values(). The dialog stores nothing itself.
 */
#include "office/OrderListDialog.h"

#include "office/OfficeWidgets.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zel;

OrderListDialog::OrderListDialog(const char* name, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QStringLiteral("调整顺序"));
    resize(320, 340);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    btnUp = officeui::button(QStringLiteral("↑"), "btnUp", this, QStringLiteral("交换优先次序"));
    btnDown = officeui::button(QStringLiteral("↓"), "btnDown", this, QStringLiteral("交换优先次序"));
    btnOk = officeui::button(QStringLiteral("确定"), "btnOk", this);
    btnCancel = officeui::button(QStringLiteral("取消"), "btnCancel", this);
    // No line is selected yet; currentRowChanged switches the arrows on later.
    btnUp->setEnabled(false);
    btnDown->setEnabled(false);

    auto* side = new QVBoxLayout;
    side->addWidget(btnUp);
    side->addWidget(btnDown);
    side->addStretch(1);
    side->addWidget(btnOk);
    side->addWidget(btnCancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(side);

    connect(btnUp, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { updateArrows(); });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (ListBox1->count() <= 1)
            reject();
        else
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void OrderListDialog::addLine(const QString& text, const QVariant& value)
{
    // Passing the list as parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(text, ListBox1);
    item->setData(Qt::UserRole, value);
}

QVariantList OrderListDialog::values() const
{
    QVariantList out;
    for (int i = 0; i < ListBox1->count(); ++i)
        out << ListBox1->item(i)->data(Qt::UserRole);
    return out;
}

void OrderListDialog::moveSelected(int step)
{
    const int row = ListBox1->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= ListBox1->count())
        return;
    // takeItem releases the item and insertItem gives it back to the list, so its UserRole value
    // travels with it. The target index is right in both directions: moving B down in A, B, C
    // leaves A, C after the take, and inserting at 2 gives A, C, B.
    QListWidgetItem* item = ListBox1->takeItem(row);
    ListBox1->insertItem(target, item);
    ListBox1->setCurrentRow(target);
    // The current row may change while the list is one line short, so the arrows are worked out
    // again once it is complete.
    updateArrows();
}

void OrderListDialog::updateArrows()
{
    const int row = ListBox1->currentRow();
    // With three lines, row 0 allows only down, row 2 only up, and row -1 (no selection) neither.
    btnUp->setEnabled(row > 0);
    btnDown->setEnabled(row >= 0 && row < ListBox1->count() - 1);
}
