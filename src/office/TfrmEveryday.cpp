/*
 * Shows the tips of a database table one at a time, together with the check box for showing the
 * window at program start. The constructor builds the widgets and takes the check box state from
 * the settings file; the show event loads the tips into tips_, where current_ is the index of the
 * one on display. The paging buttons go through step() and showTip(), and the close button writes
 * the check box back.
 */
#include "office/TfrmEveryday.h"

#include "library/core/Messages.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/store/LibraryQuery.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "platform/db/DbTypes.h"
#include "platform/text/IniFile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace zel;

TfrmEveryday::TfrmEveryday(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEveryday"));
    setWindowTitle(QStringLiteral("每日一帖"));
    resize(460, 260);

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    Label1 = officeui::label(QStringLiteral("你知道吗?"), "Label1", this);
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    Label1->setFont(bold);
    lblHint = officeui::label(QString(), "lblHint", this);
    lblHint->setWordWrap(true);
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHint->setMinimumHeight(120);
    CheckBox1 = new QCheckBox(QStringLiteral("启动时显示每日一帖"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    {
        const zel::text::IniFile ini(settings::programFilePath());
        CheckBox1->setChecked(settings::ApplicationEveryday.read(ini));
    }
    btnPrior = officeui::button(QStringLiteral("上一帖(&P)"), "btnPrior", this);
    btnNext = officeui::button(QStringLiteral("下一帖(&N)"), "btnNext", this);
    btnClose = officeui::button(QStringLiteral("关闭(&C)"), "btnClose", this);

    auto* text = new QVBoxLayout;
    text->addWidget(Label1);
    text->addWidget(lblHint, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(picture, 0, Qt::AlignTop);
    body->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addStretch(1);
    buttons->addWidget(btnPrior);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(btnPrior, &QPushButton::clicked, this, [this] { step(-1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { step(1); });
    connect(btnClose, &QPushButton::clicked, this, Guarded([this] { btnCloseClick(); }));
}

// Show events also arrive when a minimised window is restored. opened_ then keeps the tips from
// being appended to tips_ again and the reader from being sent back to the first one.
void TfrmEveryday::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (opened_)
        return;
    try {
        LibraryQuery q(QStringLiteral("select hints from usys_everyday order by ID"));
        for (q.first(); !q.eof(); q.next())
            tips_ << q.text(QStringLiteral("hints"));
        // Set after the reading loop, so a show whose query failed leaves it false and the next
        // show tries again.
        opened_ = true;
    } catch (const zel::db::DbError&) {
        // Without the tip table the window shows no tip; the check box still works.
    }
    current_ = 0;
    showTip();
}

// With no tips both the label and its tooltip are cleared; otherwise both get the same text,
// indented by four spaces.
void TfrmEveryday::showTip()
{
    const QString tip = tips_.isEmpty() ? QString() : QStringLiteral("    ") + tips_.value(current_);
    lblHint->setText(tip);
    lblHint->setToolTip(tip);
}

void TfrmEveryday::step(int direction)
{
    // With an empty list the remainder below would divide by zero.
    if (tips_.isEmpty())
        return;
    // Adding the size keeps the remainder from going negative. With 5 tips, back from 0 gives (0 -
    // 1 + 5) % 5 = 4, and forward from 4 gives (4 + 1 + 5) % 5 = 0.
    current_ = (current_ + direction + int(tips_.size())) % int(tips_.size());
    showTip();
}

// The setting is stored here and not when the box is toggled, so leaving with Esc drops the
// change. A failed write is reported and the window closes all the same.
void TfrmEveryday::btnCloseClick()
{
    zel::text::IniFile ini(settings::programFilePath());
    if (!settings::ApplicationEveryday.write(ini, CheckBox1->isChecked()))
        ShowMessageBox(QStringLiteral("设置文件【%1】不能写入，每日一帖的设置没有保存").arg(ini.fileName()),
                       MessageIcon::Warning);
    accept();
}

void ShowDailyTip()
{
    TfrmEveryday dialog;
    dialog.exec();
}
