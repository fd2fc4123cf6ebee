/*
 * Builds the rights dialog as a list of frames, each holding its own copy of a RightsRow, and
 * saves the copies together. A click changes the copy through the tick rules and the boxes are
 * then redrawn from it, so the copy decides and the boxes only show it. btnSaveClick gathers the
 * copies in load order and hands them to SaveUserRights for the login id given at the start;
 * btnClose rejects the dialog and the copies go with it.
 */
#include "office/TfrmUserRight.h"

#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "office/OfficeWidgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace zel;

TFormFrame::TFormFrame(int n, const RightsRow& row, QWidget* parent) : QFrame(parent), row_(row)
{
    setObjectName(QStringLiteral("FieldEdit%1").arg(n));
    setProperty("Tag", row.appId);
    setFixedHeight(30);
    ChkAll = new QCheckBox(this);
    ChkAll->setObjectName(QStringLiteral("ChkAll"));
    ChkAll->setToolTip(QStringLiteral("全选"));
    Appname = officeui::label(row.title, "Appname", this);
    Appname->setMinimumWidth(180);
    if (row.shared) {
        QPalette p = Appname->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        Appname->setPalette(p);
        Appname->setToolTip(QStringLiteral("共享窗体"));
    }
    auto check = [this](const QString& text, const char* name) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    chkbrowse = check(QStringLiteral("浏览"), "chkbrowse");
    Chkadd = check(QStringLiteral("添加"), "Chkadd");
    chkupdate = check(QStringLiteral("更新"), "chkupdate");
    chkdel = check(QStringLiteral("删除"), "chkdel");
    chkprint = check(QStringLiteral("打印"), "chkprint");
    chkexport = check(QStringLiteral("导出"), "chkexport");
    chkexport->setToolTip(QStringLiteral("数据导出"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(ChkAll);
    layout->addWidget(Appname);
    for (QCheckBox* b : {chkbrowse, Chkadd, chkupdate, chkdel, chkprint, chkexport})
        layout->addWidget(b);
    layout->addStretch(1);

    // The boxes are filled before the clicks are connected. clicked fires when the user clicks,
    // not on setChecked, so showRow can set boxes from inside a handler without starting another.
    showRow(row_);
    for (int i = 0; i < RightCount; ++i) {
        const Right right = Right(i);
        connect(box(right), &QCheckBox::clicked, this, [this, right](bool on) {
            TickRight(row_, right, on);
            // The whole row is redrawn, since TickRight works on the row and may change more than
            // the clicked right.
            showRow(row_);
        });
    }
    connect(ChkAll, &QCheckBox::clicked, this, [this](bool on) { setAll(on); });
}

QCheckBox* TFormFrame::box(Right right) const
{
    switch (right) {
    case Right::Browse:
        return chkbrowse;
    case Right::Add:
        return Chkadd;
    case Right::Update:
        return chkupdate;
    case Right::Delete:
        return chkdel;
    case Right::Print:
        return chkprint;
    case Right::Export:
        return chkexport;
    }
    // Reached only by a value outside the cases above; it keeps the result defined.
    return chkbrowse;
}

// Shared by the row's own box and btnAllClick, so both go through TickAllRights.
void TFormFrame::setAll(bool on)
{
    TickAllRights(row_, on);
    showRow(row_);
}

void TFormFrame::showRow(const RightsRow& row)
{
    ChkAll->setChecked(row.all);
    // The values 0 to RightCount - 1 serve both as Right and as index into row.rights, so box()
    // needs a case for each.
    for (int i = 0; i < RightCount; ++i)
        box(Right(i))->setChecked(row.rights[size_t(i)]);
}

TfrmUserRight::TfrmUserRight(const QString& loginId, QWidget* parent) : QDialog(parent), loginId_(loginId)
{
    setObjectName(QStringLiteral("frmUserRight"));
    setWindowTitle(QStringLiteral("权限设置"));
    resize(720, 480);

    Label1 = officeui::label(QStringLiteral("当前用户:"), "Label1", this);
    UserID = officeui::label(loginId, "UserID", this);
    QFont bold = UserID->font();
    bold.setBold(true);
    UserID->setFont(bold);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    auto* rows = new QWidget(ScrollBox1);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    const QList<RightsRow> loaded = LoadRightsRows(loginId);
    // The frames belong to the rows widget by parentage; frames_ only points to them, in load
    // order.
    for (int n = 0; n < loaded.size(); ++n) {
        auto* frame = new TFormFrame(n, loaded[n], rows);
        frames_ << frame;
        rowsLayout->addWidget(frame);
    }
    // The stretch takes the spare height, so that a few rows stay together at the top.
    rowsLayout->addStretch(1);
    ScrollBox1->setWidget(rows);

    btnAll = officeui::button(QStringLiteral("全选"), "btnAll", this);
    btnSave = officeui::button(QStringLiteral("保存"), "btnSave", this);
    btnClose = officeui::button(QStringLiteral("关闭"), "btnClose", this);

    auto* head = new QHBoxLayout;
    head->addWidget(Label1);
    head->addWidget(UserID);
    head->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAll);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(ScrollBox1, 1);
    layout->addLayout(buttons);

    connect(btnAll, &QPushButton::clicked, this, Guarded([this] { btnAllClick(); }));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { btnSaveClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmUserRight::btnAllClick()
{
    // The caption is the button's state: 全选 means this click ticks everything, after which it
    // reads 全清 and the next click clears. Rows changed singly in between do not alter it.
    const bool on = btnAll->text() == QStringLiteral("全选");
    for (TFormFrame* frame : frames_)
        frame->setAll(on);
    btnAll->setText(on ? QStringLiteral("全清") : QStringLiteral("全选"));
}

void TfrmUserRight::btnSaveClick()
{
    QList<RightsRow> rows;
    // Rows are passed whether changed or not.
    for (const TFormFrame* frame : frames_)
        rows << frame->row();
    SaveUserRights(loginId_, rows);
    ShowMessageBox(QStringLiteral("用户%1权限设置保存完成!").arg(loginId_), MessageIcon::Information);
    // Reached only when SaveUserRights returns without throwing.
    accept();
}

void ShowUserRights(const QString& loginId)
{
    TfrmUserRight dialog(loginId);
    dialog.exec();
}
