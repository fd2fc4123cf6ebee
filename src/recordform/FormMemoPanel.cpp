/*
 * Adds a pop-up menu to the memo controls of a record form and runs the full-page editor opened
 * from it. The menu either loads a file straight into the memo or lays a panel over the current
 * page. The panel's editor is bound to the same field of DataSource1 as the memo, so the two share
 * the field and no text is copied between them here. Both ways of loading a file meet in loadFile,
 * which puts the record into edit mode before it replaces the text. Confirming writes the field,
 * hides the panel and restores the scroll position saved on opening.
 */
#include "recordform/FormMemoPanel.h"

#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/SlotGuard.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/FieldLink.h"
#include "recordform/FormDesigner.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/DesignElements.h"
#include "recordform/core/LayoutModel.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>

using namespace zel;

namespace {

// The whole of a file the user picked, or nothing after the message.
std::optional<QByteArray> readWhole(const QString& name)
{
    // An empty file gives an empty array rather than nullopt, so the caller can tell it from a
    // file that could not be opened.
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(QStringLiteral("无法打开文件: ") + name, MessageIcon::Error);
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

// The form is the QObject parent and deletes this part, which is why holding the form by reference
// is enough.
FormMemoPanel::FormMemoPanel(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormMemoPanel"));
    openFile = [this](const QString& filter) {
        return QFileDialog::getOpenFileName(&form_, QStringLiteral("打开"), QString(), filter);
    };
    saveFile = [this](const QString& filter) {
        return QFileDialog::getSaveFileName(&form_, QStringLiteral("保存"), QString(), filter);
    };
    ask = [](const QString& text) { return AskYesNo(text); };
}

void FormMemoPanel::install()
{
    // Both lists are parallel: index i names the same element in each. The loop ends with the
    // shorter one, so 5 widgets and 4 planned elements look at indexes 0 to 3. A widget already
    // gone casts to null and is skipped.
    for (qsizetype i = 0; i < form_.ElementWidgets.size() && i < form_.PlannedElements.size(); ++i) {
        auto* memo = qobject_cast<ui::DbMemo*>(form_.ElementWidgets[i].data());
        if (!memo || form_.PlannedElements[i].kind != form::ElementKind::Memo)
            continue;
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        // Each run of install() adds a connection, so it should run once for a given set of
        // controls. exec() returns null when the menu is dismissed, and then neither branch runs.
        connect(memo, &QWidget::customContextMenuRequested, this, [this, memo](const QPoint& at) {
            QMenu menu(memo);
            menu.setObjectName(QStringLiteral("PopupMenu_memo"));
            QAction* insert = menu.addAction(QStringLiteral("插入文件"));
            menu.addSeparator();
            QAction* window = menu.addAction(QStringLiteral("编辑窗口"));
            QAction* chosen = menu.exec(memo->mapToGlobal(at));
            if (chosen == insert)
                RunGuarded([this, memo] { N1Click(memo); });
            else if (chosen == window)
                RunGuarded([this, memo] { N2Click(memo); });
        });
    }
}

bool FormMemoPanel::designing() const
{
    return form_.Designer && form_.Designer->InDesignMode;
}

// A data set already in edit or insert state is left as it is, and so is a missing or closed one.
void FormMemoPanel::editRecord()
{
    db::DataSet* ds = form_.dataSet();
    if (ds && ds->isActive() && ds->state() == db::DataSet::State::Browse)
        ds->edit();
}

void FormMemoPanel::N1Click(ui::DbMemo* memo)
{
    if (designing() || !memo)
        return;
    loadFile(memo, QStringLiteral("文本 (*.txt)"));
}

void FormMemoPanel::loadFile(ui::DbMemo* target, const QString& filter)
{
    // A cancelled dialog or an unreadable file returns before editRecord(), so the record does not
    // enter edit mode for nothing.
    const QString name = openFile(filter);
    if (name.isEmpty())
        return;
    const std::optional<QByteArray> data = readWhole(name);
    if (!data)
        return;
    editRecord();
    // The file name's ending decides how the bytes are read, not the filter picked in the dialog:
    // "a.RTF" counts as RTF, "a.txt" as plain text.
    target->setPlainText(form::MemoFileText(*data, name.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive)));
}

void FormMemoPanel::build(TSizerPanel* page)
{
    // The parent is the viewport, so the panel's geometry is in the coordinates of the visible
    // area that N2Click gives it.
    MemoPanel = new QWidget(page->viewport());
    MemoPanel->setObjectName(QStringLiteral("MemoPanel"));
    MemoPanel->setAutoFillBackground(true);
    Memo = new ui::DbMemo(MemoPanel);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(8, 10, 642, 489);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(16);
    Memo->setFont(font);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap); // both scroll bars
    const auto button = [this](const char* name, const char* text, const char* hint, int top) {
        auto* b = new QPushButton(QString::fromUtf8(text), MemoPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setGeometry(681, top, 73, 25);
        return b;
    };
    btnLoad = button("btnLoad", "文件(&F)", "插入文本文件或RTF文件的内容", 24);
    btnSavetoFile = button("btnSavetoFile", "保存(&S)", "保存文本到文件", 56);
    BitBtn1 = button("BitBtn1", "确定(&O)", "保存修改值", 88);
    BitBtn1->setDefault(true);
    connect(btnLoad, &QPushButton::clicked, this, Guarded([this] { btnLoadClick(); }));
    connect(btnSavetoFile, &QPushButton::clicked, this, Guarded([this] { btnSavetoFileClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
}

void FormMemoPanel::N2Click(ui::DbMemo* memo)
{
    if (designing() || !memo || !memo->link())
        return;
    TSizerPanel* page = form_.Designer ? form_.Designer->currentSurface() : form_.SizerPanel1;
    if (!page)
        return;
    // The panel is a child of one page's viewport and cannot serve another page. Deleting it
    // deletes its editor and buttons too, and build() then assigns all those pointers anew.
    if (MemoPanel && page_ != page) {
        delete MemoPanel;
        MemoPanel = nullptr;
    }
    if (!MemoPanel)
        build(page);
    page_ = page;
    EditedMemo = memo;
    Memo->bind(form_.DataSource1, memo->link()->fieldName());
    // The position must be read before the bar is set to 0, or BitBtn1Click would always return
    // the page to its top.
    SavedScrollTop = page->verticalScrollBar()->value();
    page->verticalScrollBar()->setValue(0);
    MemoPanel->setGeometry(page->viewport()->rect()); // it fills the page
    MemoPanel->show();
    MemoPanel->raise();
    Memo->setFocus();
}

void FormMemoPanel::btnLoadClick()
{
    loadFile(Memo, QStringLiteral("文本 (*.txt);;RTF格式 (*.rtf)"));
}

void FormMemoPanel::btnSavetoFileClick()
{
    if (Memo->toPlainText().isEmpty())
        return;
    const QString name = saveFile(QStringLiteral("文本 (*.txt)"));
    if (name.isEmpty())
        return;
    const form::MemoFileBytes bytes = form::MemoSaveBytes(Memo->toPlainText());
    // The question comes before the file is opened, so answering no leaves an existing file
    // untouched.
    if (!bytes.exact && !ask(form::MemoNotGbkQuestion))
        return;
    // QSaveFile writes to a temporary file and replaces the target at commit(). A failed or short
    // write skips the commit, and the old file keeps its content.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.bytes) != bytes.bytes.size() || !file.commit())
        ShowMessageBox(QStringLiteral("无法写入文件: ") + name, MessageIcon::Error);
}

void FormMemoPanel::BitBtn1Click()
{
    // The editor writes the field it shares with the memo control, which shows it again.
    db::DataSet* ds = form_.dataSet();
    // The field is written only while the record is being edited or inserted. Nothing here posts
    // the record, so it stays in that state afterwards.
    if (Memo && Memo->link() && ds && ds->isActive() && ds->state() != db::DataSet::State::Browse)
        Memo->link()->write();
    MemoPanel->hide();
    if (page_)
        page_->verticalScrollBar()->setValue(SavedScrollTop);
}
