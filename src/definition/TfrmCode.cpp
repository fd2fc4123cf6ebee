/*
 * Shows each value list of a title as a page with a text box and saves the edited boxes through
 * SaveListPages; both dialogs do this through a ListPages object. ListPages pairs boxes with the
 * pages it read by position, so both must stem from the same build. TfrmCode1 keeps one title and
 * closes after a successful save. TfrmCode2 switches titles from a tree and uses the enabled state
 * of btnSave as its record of unsaved typing: an edit enables it, while a save, a discard or a
 * newly shown title disables it. Switching and closing both pass through leaveTitle.
 */
#include "definition/TfrmCode.h"

#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/SlotGuard.h"
#include "library/store/FileUtils.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zel;

namespace zel::def {

void ListPages::build(QTabWidget* pages, const QString& title)
{
    while (pages->count() > 0) {
        // removeTab only takes the page off the control and does not destroy it, so the widget is
        // fetched first and deleted by hand. Index 0 is right each time because the remaining tabs
        // move down.
        QWidget* w = pages->widget(0);
        pages->removeTab(0);
        delete w;
    }
    // The pointers dangle once the tabs are gone, so the list is emptied before ReadListPages,
    // which may throw.
    boxes.clear();
    pages_ = ReadListPages(title);
    for (const ListPage& page : std::as_const(pages_)) {
        auto* box = new QPlainTextEdit(BoxListText(page.text));
        box->setToolTip(page.field);
        pages->addTab(box, page.caption);
        boxes << box;
    }
}

QList<ListPage> ListPages::edited() const
{
    // Works on a copy, so captions and fields travel along unchanged and pages_ keeps the text as
    // it was read.
    QList<ListPage> out = pages_;
    for (qsizetype i = 0; i < out.size() && i < boxes.size(); ++i)
        out[i].text = StoredListText(boxes[i]->toPlainText());
    return out;
}

} // namespace zel::def

// ---- TfrmCode1 ----

TfrmCode1::TfrmCode1(const QString& title, QWidget* parent) : QDialog(parent), ListEditorTitle(title)
{
    setObjectName(QStringLiteral("frmCode1"));
    setWindowTitle(title + QStringLiteral("-下拉列表维护"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("        数据模块下拉列表维护"), this));
    PageControl1 = new QTabWidget(this);
    outer->addWidget(PageControl1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确认"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The pages are built once, when the window is made.
    Lists.build(PageControl1, ListEditorTitle);
    resize(360, 440);
}

void TfrmCode1::btnOKClick()
{
    // An empty result means success; otherwise it is the message to show.
    const QString failed = zel::def::SaveListPages(ListEditorTitle, Lists.edited());
    if (!failed.isEmpty()) {
        ShowMessageBox(failed, MessageIcon::Error);
        return; // the window stays with what was typed
    }
    accept();
}

// ---- TfrmCode2 ----

TfrmCode2::TfrmCode2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCode2"));
    setWindowTitle(QStringLiteral("基本信息维护"));
    ask = [](const QString& text, const QString& caption) { return AskYesNo(text, caption); };
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("模块名称"), this));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setHeaderHidden(true);
    left->addWidget(TreeView1);
    body->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    TitleLabel = new QLabel(this);
    right->addWidget(TitleLabel);
    PageControl1 = new QTabWidget(this);
    right->addWidget(PageControl1, 1);
    body->addLayout(right, 3);
    outer->addLayout(body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("在数据字典中，已经定义了下拉选项，可用本模块进行维护！"), this), 1);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setToolTip(QStringLiteral("修改内容保存"));
    btnSave->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    buttons->addWidget(btnSave);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { btnSaveClick(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // A click on the title already shown is ignored, since rebuilding its pages would drop what
    // was typed.
    connect(TreeView1, &QTreeWidget::itemClicked, this, Guarded([this](QTreeWidgetItem* item) {
                if (item && item->text(0) != CurrentTitle && leaveTitle())
                    showTitle(item->text(0));
            }));
    resize(1000, 700);
    LoadListTree();
}

void TfrmCode2::LoadListTree()
{
    TreeView1->clear();
    QStringList titles;
    try {
        titles = zel::def::TitlesWithLists();
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
    for (const QString& title : std::as_const(titles)) {
        auto* item = new QTreeWidgetItem(TreeView1, {title});
        item->setData(0, Qt::UserRole, GetAppIconIndex(title, 1));
    }
    if (!titles.isEmpty())
        showTitle(titles.first());
}

void TfrmCode2::showTitle(const QString& title)
{
    // Set before the pages are built, because btnSaveClick stores the boxes under this title.
    CurrentTitle = title;
    TitleLabel->setText(title);
    try {
        Lists.build(PageControl1, title);
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
    // Every build makes new boxes, so they are connected anew; the old connections went with the
    // deleted boxes.
    for (QPlainTextEdit* box : std::as_const(Lists.boxes))
        connect(box, &QPlainTextEdit::textChanged, this, [this] { btnSave->setEnabled(true); });
    btnSave->setEnabled(false);
}

bool TfrmCode2::leaveTitle()
{
    if (!btnSave->isEnabled())
        return true;
    if (ask(QStringLiteral("〖") + CurrentTitle + QStringLiteral("〗基础数据已修改，需要保存吗"),
            QStringLiteral("保存提示 "))) {
        btnSaveClick();
        return !btnSave->isEnabled(); // a failed save keeps the title
    }
    // The answer was no: the typed text is given up by clearing the mark, and the caller then
    // rebuilds the pages or closes.
    btnSave->setEnabled(false);
    return true;
}

void TfrmCode2::btnSaveClick()
{
    const QString failed = zel::def::SaveListPages(CurrentTitle, Lists.edited());
    if (!failed.isEmpty()) {
        ShowMessageBox(failed, MessageIcon::Error);
        return;
    }
    ShowMessageBox(QStringLiteral("〖") + CurrentTitle + QStringLiteral("〗信息保存成功"), MessageIcon::Information);
    btnSave->setEnabled(false);
}

void TfrmCode2::closeEvent(QCloseEvent* event)
{
    bool leave = true;
    RunGuarded([&] { leave = leaveTitle(); });
    if (leave)
        event->accept();
    else
        event->ignore();
}

void TfrmCode2::reject()
{
    // Esc arrives here and is turned into a close, so it meets the same save question. closeEvent
    // does not call the QDialog version, which would call reject again.
    close();
}
