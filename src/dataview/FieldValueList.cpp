/*
 * Fetches the distinct values of one table column through the library connection, offers them in a
 * list dialog and hands back the text of the row picked. The dialog and its wiring are built
 * first, then the query fills the list, and the dialog is shown last, so the user meets a finished
 * list.
 */
#include "dataview/FieldValueList.h"

#include "library/core/SqlText.h"
#include "library/query/FindRules.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zel;

QString ShowFieldValueList(const QString& table, const QString& field, const QString& caption, const QString& rowFilter)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("TfrmBrowseFieldList"));
    dialog.setWindowTitle(QStringLiteral("选择:") + caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("ListBox1"));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);

    // The row filter (which may carry the department condition) always applies.
    const QString where = rowFilter.trimmed().isEmpty() ? QString() : QStringLiteral("\n where ") + rowFilter;
    zel::db::Connection* db = OpenLibraryConnection();
    // With the filter "n > 3" the statement ends in "where n > 3": the filter goes in as written,
    // while the two names pass through BracketName.
    auto st = db->prepare(QStringLiteral("select distinct ") + BracketName(field) + QStringLiteral(" from ")
                          + BracketName(table) + where);
    while (st.step())
        list->addItem(FindValueText(st.value(0)));
    // The first value is preselected, so accepting right away returns it. Without rows there is no
    // current item, and accepting gives the same empty string as cancelling.
    if (list->count() > 0)
        list->setCurrentRow(0);
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return QString();
    return list->currentItem()->text();
}
