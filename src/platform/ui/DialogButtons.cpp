/*
 * Creates both buttons as children of the dialog, appends their row to the caller's layout and
 * returns the pointers for the caller to connect.
 */
#include "platform/ui/DialogButtons.h"

#include <QBoxLayout>
#include <QPushButton>

namespace zel::ui {

DialogButtons addDialogButtons(QWidget* dialog, QBoxLayout* layout, const QString& okText)
{
    DialogButtons b;
    auto* row = new QHBoxLayout;
    // The stretch takes the spare width and so pushes the buttons right.
    row->addStretch();
    b.ok = new QPushButton(okText, dialog);
    b.ok->setObjectName(QStringLiteral("BitBtn1"));
    b.ok->setDefault(true);
    b.cancel = new QPushButton(QStringLiteral("取消"), dialog);
    b.cancel->setObjectName(QStringLiteral("BitBtn2"));
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    layout->addLayout(row);
    return b;
}

} // namespace zel::ui
