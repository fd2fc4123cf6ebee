/*
 * Reads the user and group names from the library and sets them out as check boxes at computed
 * positions, without a layout manager. The names in the seed start ticked. PickUsersAndGroups
 * replaces the caller's list only after OK; a cancelled or view-only dialog leaves it untouched.
 */
#include "office/TfrmRecord.h"

#include "library/store/LibraryQuery.h"
#include "office/OfficeWidgets.h"
#include "office/UserMessages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zel;

namespace {

// Blank names are dropped, as they would give boxes without a caption. The trimming matters for
// the seed, which is trimmed too before the two are compared.
QStringList readColumn(const QString& sql, const QString& column)
{
    QStringList values;
    LibraryQuery q(sql);
    for (q.first(); !q.eof(); q.next()) {
        const QString v = q.trimmed(column);
        if (!v.isEmpty())
            values << v;
    }
    return values;
}

// The caption of a box doubles as the name it stands for, so changing the caption would change the
// result.
QStringList ticked(const QList<QCheckBox*>& boxes)
{
    QStringList names;
    for (const QCheckBox* b : boxes)
        if (b->isChecked())
            names << b->text();
    return names;
}

} // namespace

QPoint TfrmRecord::boxPosition(int n)
{
    // Down a column of 20 boxes 20 pixels apart, the next column 120 pixels to the right; the first
    // column starts at top 10, the following ones at top 0.
    const int column = n / 20;
    // Box 5 is in column 0, row 5, at (10, 110); box 25 is in column 1, row 5, at (130, 100).
    const int row = n % 20;
    return QPoint(10 + 120 * column, (column == 0 ? 10 : 0) + 20 * row);
}

TfrmRecord::TfrmRecord(const QStringList& seed, bool viewOnly, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRecord"));
    setWindowTitle(QStringLiteral("选择接收消息用户"));
    resize(640, 500);

    QStringList chosen;
    for (const QString& s : seed)
        if (!s.trimmed().isEmpty())
            chosen << s.trimmed();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto page = [&](const QString& caption, const QStringList& names, QList<QCheckBox*>& boxes) {
        auto* scroll = new QScrollArea(PageControl1);
        auto* surface = new QWidget(scroll);
        for (int n = 0; n < names.size(); ++n) {
            auto* box = new QCheckBox(names[n], surface);
            box->move(boxPosition(n));
            box->resize(116, 20);
            box->setChecked(chosen.contains(names[n]));
            box->setEnabled(!viewOnly);
            boxes << box;
        }
        // qMax keeps the index at 0 for an empty page. Beyond 20 names the last box may sit high
        // in a new column, so the height is that of a full column: with 25 names the last box is
        // at (130, 80) and the surface measures 260 by 420.
        const QPoint last = boxPosition(qMax(0, int(names.size()) - 1));
        surface->setMinimumSize(last.x() + 130, names.size() > 20 ? 20 * 20 + 20 : last.y() + 40);
        scroll->setWidget(surface);
        PageControl1->addTab(scroll, caption);
    };
    page(QStringLiteral("用户"), readColumn(QStringLiteral("select Uid from usys_Users"), QStringLiteral("Uid")),
         userBoxes);
    page(QStringLiteral("用户组"),
         readColumn(QStringLiteral("select GroupName from usys_usergroup"), QStringLiteral("GroupName")), groupBoxes);

    btnOk = officeui::button(QStringLiteral("确认"), "btnOk", this);
    btnOk->setVisible(!viewOnly);
    btnCancel = officeui::button(QStringLiteral("取消"), "btnCancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList TfrmRecord::CollectPickedNames() const
{
    // The leading :: selects the free function; the member of the same name would otherwise hide
    // it.
    return ::CollectPickedNames(ticked(userBoxes), ticked(groupBoxes));
}

bool PickUsersAndGroups(QStringList& list, bool viewOnly)
{
    TfrmRecord dialog(list, viewOnly);
    if (dialog.exec() != QDialog::Accepted || viewOnly)
        return false;
    list = dialog.CollectPickedNames();
    return true;
}
