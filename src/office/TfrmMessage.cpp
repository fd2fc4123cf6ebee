/*
 * Loads the current user's received and sent messages into two queries and shows the one that
 * displayed_ points to in the grid, the navigator and the detail fields. setDisplayed switches
 * between them; when the shown query scrolls or changes its layout, showCurrent refills the
 * details from its current record. A click in a tree narrows the query behind it by a filter on
 * the title, and a change of page drops that filter and loads the list again. ShowMessages is the
 * way in: it creates or reuses the window and calls setMode, which does the first load, as the
 * constructor opens no query.
 */
#include "office/TfrmMessage.h"

#include "dataview/GridPages.h"
#include "dataview/GridPrintPreview.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/store/FileUtils.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "office/UserMessages.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PrintFormControl.h"
#include "platform/ui/RecordNavigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace zel;

// A QPointer turns null by itself when the window is destroyed, which the test in ShowMessages
// relies on.
QPointer<TfrmMessage> frmMessage;

namespace {

// Gives empty text for a null, closed or empty dataset and for an unknown field name, so
// showCurrent can call it before it knows whether there is a record.
QString fieldText(const zel::db::DataSet* data, const char* name)
{
    if (!data || !data->isActive() || data->isEmpty())
        return {};
    const zel::db::Field* f = data->findField(QString::fromLatin1(name));
    return f ? f->asString() : QString();
}

QString dateText(const zel::db::DataSet* data)
{
    if (!data || !data->isActive() || data->isEmpty())
        return {};
    const zel::db::Field* f = data->findField(QStringLiteral("InformDate"));
    // A missing or null date leaves the field blank. Otherwise the clock has 24 hours, as in
    // 2024-03-05 14:07:09.
    if (!f || f->isNull())
        return {};
    return f->asDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Keeps a dataset's controls quiet while it is walked; they hear of it once at the end.
struct QuietDataSet {
    // Disabling here and enabling in the destructor keeps the two calls paired on every way out of
    // the block, an exception included.
    explicit QuietDataSet(zel::db::DataSet& data) : data_(data) { data_.disableControls(); }
    ~QuietDataSet() { data_.enableControls(); }
    // A copy would enable the controls a second time for a single disable.
    QuietDataSet(const QuietDataSet&) = delete;
    QuietDataSet& operator=(const QuietDataSet&) = delete;
    zel::db::DataSet& data_;
};

QLineEdit* readOnlyEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    return edit;
}

} // namespace

// Qt::Window makes this a top-level window even when a parent is given. The order matters at the
// end: the signals are connected once all widgets exist, and setDisplayed comes last because it
// uses the grid and the navigator.
TfrmMessage::TfrmMessage(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMessage"));
    setWindowTitle(QStringLiteral("系统信息"));
    SetStandardFormSize(*this);

    // Without a data module the queries get a null connection. ShowMessages later compares this
    // connection with the current one to decide whether the window can be reused.
    zel::db::Connection* connection = DModule ? DModule->ADOConnection : nullptr;
    qryReceived = new zel::db::Query(connection, this);
    qryReceived->setObjectName(QStringLiteral("qryReceived"));
    qrySent = new zel::db::Query(connection, this);
    qrySent->setObjectName(QStringLiteral("qrySent"));

    QFrame* title = officeui::titlePanel(QStringLiteral("系统信息查看与管理"), "Panel1", this);
    btnPrint = officeui::button(QStringLiteral("打印"), "btnPrint", title);
    btnClose = officeui::button(QStringLiteral("关闭"), "btnClose", title);
    btnSend = officeui::button(QStringLiteral("发信息"), "btnSend", title);
    // The cast is unchecked, so titlePanel has to return a frame whose layout is a QHBoxLayout.
    auto* titleLayout = static_cast<QHBoxLayout*>(title->layout());
    titleLayout->addWidget(btnPrint);
    titleLayout->addWidget(btnSend);
    titleLayout->addWidget(btnClose);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    auto makeTree = [this](const char* name) {
        auto* tree = new QTreeWidget(PageControl1);
        tree->setObjectName(QString::fromLatin1(name));
        tree->setHeaderHidden(true);
        return tree;
    };
    TreeView1 = makeTree("TreeView1");
    TreeView2 = makeTree("TreeView2");
    PageControl1->addTab(TreeView1, QStringLiteral("接收信息"));
    PageControl1->addTab(TreeView2, QStringLiteral("发送信息"));

    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    auto* details = new QWidget(PageControl2);
    details->setObjectName(QStringLiteral("Panel2"));
    edtTitle = readOnlyEdit("edtTitle", details);
    memContent = new QPlainTextEdit(details);
    memContent->setObjectName(QStringLiteral("memContent"));
    memContent->setReadOnly(true);
    edtEditor = readOnlyEdit("edtEditor", details);
    edtDate = readOnlyEdit("edtDate", details);
    edtSendTo = readOnlyEdit("edtSendTo", details);
    lblReaders = officeui::label(QStringLiteral("已收到"), "lblReaders", details);
    edtReaders = readOnlyEdit("edtReaders", details);
    lblAttach = officeui::label(QStringLiteral("附  件"), "lblAttach", details);
    edtAttachName = readOnlyEdit("edtAttachName", details);
    btnOpenAttach = officeui::button(QStringLiteral("打开"), "btnOpenAttach", details, QStringLiteral("打开附件"));
    auto* grid = new QGridLayout(details);
    grid->addWidget(new QLabel(QStringLiteral("标题"), details), 0, 0);
    grid->addWidget(edtTitle, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("内  容"), details), 1, 0, Qt::AlignTop);
    grid->addWidget(memContent, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("发送人"), details), 2, 0);
    grid->addWidget(edtEditor, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("发送时间"), details), 3, 0);
    grid->addWidget(edtDate, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("发送到"), details), 4, 0);
    grid->addWidget(edtSendTo, 4, 1, 1, 2);
    grid->addWidget(lblReaders, 5, 0);
    grid->addWidget(edtReaders, 5, 1, 1, 2);
    grid->addWidget(lblAttach, 6, 0);
    grid->addWidget(edtAttachName, 6, 1);
    grid->addWidget(btnOpenAttach, 6, 2);
    grid->setRowStretch(1, 1);
    // The details must stay page 0 and the grid page 1: PrintMessage chooses what to print by
    // these indexes.
    PageControl2->addTab(details, QStringLiteral("详细"));

    DBGrid1 = new zel::ui::DataGrid(PageControl2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    std::vector<zel::ui::GridColumn> columns(4);
    columns[0] = officeui::gridColumn(QStringLiteral("Title"), QStringLiteral("标题"), 143);
    columns[1] = officeui::gridColumn(QStringLiteral("content"), QStringLiteral("内容"), 243);
    columns[2] = officeui::gridColumn(QStringLiteral("InformDate"), QStringLiteral("发送日期"), 87);
    columns[3] = officeui::gridColumn(QStringLiteral("editor"), QStringLiteral("发送人"), 78);
    DBGrid1->setColumns(columns);
    PageControl2->addTab(DBGrid1, QStringLiteral("列表"));

    lblCount = officeui::label(QString(), "lblCount", this);
    DBNavigator1 = new zel::ui::RecordNavigator(officeui::RunCommand, this);
    DBNavigator1->hide();
    chkReaders = new QCheckBox(QStringLiteral("已收到用户"), this);
    chkReaders->setObjectName(QStringLiteral("chkReaders"));
    chkReaders->setToolTip(QStringLiteral("显示收到消息用户名"));
    // Set before toggled is connected, so the handler does not run; the reader widgets are visible
    // from the start and match the ticked box.
    chkReaders->setChecked(true);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(PageControl1);
    splitter->addWidget(PageControl2);
    // Extra width goes to the right pane when the window grows; the trees start with about 26%
    // (260 of 1000).
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 740});
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblCount);
    bottom->addWidget(DBNavigator1);
    bottom->addStretch(1);
    bottom->addWidget(chkReaders);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    // Both queries are connected for the life of the window, and the test against displayed_ drops
    // signals of the list that is not shown, which would otherwise refill the details for nothing.
    for (zel::db::Query* q : {qryReceived, qrySent}) {
        connect(q, &zel::db::DataSet::scrolled, this, [this, q] {
            if (q == displayed_)
                RunGuarded([this] { showCurrent(); });
        });
        connect(q, &zel::db::DataSet::layoutChanged, this, [this, q] {
            if (q == displayed_)
                RunGuarded([this] { showCurrent(); });
        });
    }
    // No Guarded wrapper is needed here, because treeClicked puts its own steps into RunGuarded.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { treeClicked(item, false); });
    connect(TreeView2, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { treeClicked(item, true); });
    connect(PageControl1, &QTabWidget::currentChanged, this, Guarded([this](int index) { pageChanged(index); }));
    // The box only hides the widgets. showCurrent fills edtReaders either way, so ticking it again
    // shows the names for the current message without a reload.
    connect(chkReaders, &QCheckBox::toggled, this, [this](bool on) {
        lblReaders->setVisible(on);
        edtReaders->setVisible(on);
    });
    connect(btnOpenAttach, &QPushButton::clicked, this, Guarded([this] { OpenAttachment(); }));
    connect(DBNavigator1, &zel::ui::RecordNavigator::deleteClicked, this, Guarded([this] { DeleteCurrentMessage(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { PrintMessage(); }));
    connect(btnSend, &QPushButton::clicked, this, Guarded([] { ShowMessageComposer(); }));
    // Closing only hides the window; its queries and widgets stay for the next ShowMessages.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::hide);

    zel::ui::followDataSet(DBGrid1, qryReceived, officeui::RunCommand);
    zel::ui::followDataSet(DBGrid1, qrySent, officeui::RunCommand);
    setDisplayed(qryReceived);
}

TfrmMessage::~TfrmMessage()
{
    // The queries are children of this window and are deleted after this body, by the base class.
    // Detaching them first keeps the grid and the navigator from holding a pointer to a deleted
    // query.
    DBGrid1->setDataSet(nullptr);
    DBNavigator1->setDataSet(nullptr);
}

zel::db::DataSet* TfrmMessage::displayed() const
{
    return displayed_;
}

// Moves displayed_, the grid and the navigator together; changing one alone would let the details
// and the grid show different lists. It neither loads data nor refills the details, so callers
// follow it with a load or with showCurrent.
void TfrmMessage::setDisplayed(zel::db::Query* query)
{
    displayed_ = query;
    DBGrid1->setDataSet(query);
    DBNavigator1->setDataSet(query);
}

void TfrmMessage::setMode(int mode)
{
    // Any value except 0 means history, so 5 is stored as 1.
    mode_ = mode == 0 ? 0 : 1;
    setWindowTitle(mode_ == 0 ? QStringLiteral("最新消息") : QStringLiteral("系统信息"));
    {
        // Without the blocker, going back from the sent page would emit currentChanged, and
        // pageChanged would load the received messages once more before the load below.
        const QSignalBlocker block(PageControl1);
        PageControl1->setCurrentIndex(0);
    }
    // A reused window may still carry the title filter of an earlier tree click, which would hide
    // messages of the new load.
    qryReceived->setFiltered(false);
    setDisplayed(qryReceived);
    LoadReceivedMessages();
}

// Runs the query for new messages or history according to mode_, then rebuilds the count, the tree
// and the details. In mode 0 loading has a lasting effect: every listed message is marked as read
// for this user, whether or not it is opened.
void TfrmMessage::LoadReceivedMessages()
{
    const MessageQuery query = ReceivedMessagesQuery(session().CurrentUserName, mode_ == 0);
    qryReceived->close();
    qryReceived->setSql(query.sql);
    // Old values are dropped before the new ones are set, so that no parameter of the previous
    // load stays behind.
    qryReceived->clearParams();
    for (const auto& [name, value] : query.params)
        qryReceived->setParam(name, value);
    qryReceived->open();
    if (mode_ == 0) {
        // Listed is read: the next poll does not report these messages again.
        const QuietDataSet quiet(*qryReceived);
        for (qryReceived->first(); !qryReceived->eof(); qryReceived->next())
            MarkMessageRead(qryReceived->fieldByName(QStringLiteral("ID"))->asInteger(), session().CurrentUserName);
        // The walk ends past the last row, so the first message is made current again while the
        // controls are still disabled.
        qryReceived->first();
    }
    const int count = qryReceived->recordCount();
    DBNavigator1->setVisible(count > 0);
    // Only users of level 0 see the delete button; DeleteCurrentMessage checks the level again
    // before it acts.
    DBNavigator1->setDeleteVisible(session().UserLevel == 0);
    // With 12 records the label reads 历史信息12条 in history mode and 共收到12条信息 for new messages.
    lblCount->setText(mode_ == 1 ? QStringLiteral("历史信息%1条").arg(count)
                                 : QStringLiteral("共收到%1条信息").arg(count));
    fillTree(TreeView1, *qryReceived, false);
    showCurrent();
}

// Does not switch the display itself: showCurrent at the end reads displayed_, so pageChanged
// calls setDisplayed(qrySent) first.
void TfrmMessage::LoadSentMessages()
{
    const MessageQuery query = SentMessagesQuery(session().CurrentUserName);
    qrySent->close();
    qrySent->setSql(query.sql);
    qrySent->clearParams();
    for (const auto& [name, value] : query.params)
        qrySent->setParam(name, value);
    qrySent->open();
    fillTree(TreeView2, *qrySent, true);
    // The navigator carries the delete command, which works on qryReceived, so it is not offered
    // beside the sent list.
    DBNavigator1->hide();
    lblCount->setText(QStringLiteral("发送信息%1条").arg(qrySent->recordCount()));
    showCurrent();
}

// Rebuilds the tree as one root with an item for each record the dataset lets through. The items
// hold only the trimmed title and no ID, which is why treeClicked has to find the message by its
// title.
void TfrmMessage::fillTree(QTreeWidget* tree, zel::db::DataSet& data, bool sent)
{
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {sent ? QStringLiteral("本人发送") : QStringLiteral("消息列表")});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    // The walk below moves the current record, so its place is kept and restored afterwards; an
    // empty dataset has no place to keep.
    const zel::db::Bookmark here = data.isEmpty() ? zel::db::NoBookmark : data.bookmark();
    const QuietDataSet quiet(data);
    for (data.first(); !data.eof(); data.next()) {
        auto* item = new QTreeWidgetItem(root, {data.fieldByName(QStringLiteral("Title"))->asString().trimmed()});
        // In the received list a message the user wrote himself gets the arrow icon as well, like
        // those in the sent tree.
        const bool own = sent
            || data.fieldByName(QStringLiteral("Editor"))->asString().trimmed() == session().CurrentUserName;
        item->setIcon(0, style()->standardIcon(own ? QStyle::SP_ArrowForward : QStyle::SP_MessageBoxInformation));
    }
    if (here != zel::db::NoBookmark && data.bookmarkValid(here))
        data.gotoBookmark(here);
    tree->expandAll();
}

// Filters the list behind the clicked tree. Messages with the same title share one filter: if two
// are called 周会, a click on either item leaves both in the grid, and the details show the current
// one.
void TfrmMessage::treeClicked(QTreeWidgetItem* item, bool sent)
{
    zel::db::Query* list = sent ? qrySent : qryReceived;
    if (sent)
        setDisplayed(qrySent);
    // Filter errors change nothing shown.
    RunGuarded([&] {
        // The root has no parent item; clicking it removes the filter and brings back the whole
        // list.
        if (!item->parent()) {
            list->setFiltered(false);
        } else {
            list->setFilter(BracketName(QStringLiteral("Title")) + QLatin1Char('=') + QuotedStr(item->text(0)));
            list->setFiltered(true);
        }
    });
    RunGuarded([this] { showCurrent(); });
}

void TfrmMessage::pageChanged(int index)
{
    if (index == 1) {
        qrySent->setFiltered(false);
        // Must come before the load, which ends in showCurrent and would otherwise show the
        // details of the other list.
        setDisplayed(qrySent);
        LoadSentMessages();
    } else {
        qryReceived->setFiltered(false);
        setDisplayed(qryReceived);
        // mode_ is not changed by turning pages, so coming back asks for new messages or history
        // as before.
        LoadReceivedMessages();
    }
}

// Refills every detail field from the current record of displayed_. With no record the fields
// become blank and the attachment row disappears, so nothing of the previous message remains.
void TfrmMessage::showCurrent()
{
    const zel::db::DataSet* data = displayed_;
    const bool any = data && data->isActive() && !data->isEmpty();
    edtTitle->setText(fieldText(data, "Title"));
    memContent->setPlainText(fieldText(data, "Content"));
    edtEditor->setText(fieldText(data, "Editor"));
    edtDate->setText(dateText(data));
    const QString sendTo = any ? RecipientsDisplay(fieldText(data, "ShareMemo")) : QString();
    edtSendTo->setText(sendTo);
    edtSendTo->setToolTip(sendTo);
    // The test of any comes first because data may be null or without a record, and fieldByName is
    // called on it directly.
    const QString readers = any ? MessageReaders(data->fieldByName(QStringLiteral("ID"))->asInteger()).join(u';')
                                : QString();
    edtReaders->setText(readers);
    edtReaders->setToolTip(readers);
    const QString attachment = fieldText(data, "attatchFilename").trimmed();
    edtAttachName->setText(attachment);
    // The row depends on the file name alone, while OpenAttachment looks at the bytes: a record
    // with a name but no content shows the button and then reports 无附件. The casts give the list
    // one element type, which the loop needs.
    for (QWidget* w :
         {static_cast<QWidget*>(lblAttach), static_cast<QWidget*>(edtAttachName), static_cast<QWidget*>(btnOpenAttach)})
        w->setVisible(!attachment.isEmpty());
}

// Takes the bytes from the current record and goes one of two ways: executable content can only be
// saved under a name the user picks, anything else is written to a file and handed to the
// desktop's program for it.
void TfrmMessage::OpenAttachment()
{
    zel::db::DataSet* data = displayed_;
    const QByteArray content = data && data->isActive() && !data->isEmpty()
        ? data->fieldByName(QStringLiteral("attatch"))->asBytes()
        : QByteArray();
    if (content.isEmpty()) {
        ShowMessageBox(QStringLiteral("无附件"), MessageIcon::Question);
        return;
    }
    const QString name = fieldText(data, "attatchFilename").trimmed();
    if (IsExecutableAttachment(name, content)) {
        // A program or script is never started from a message: it may only be saved.
        ShowMessageBox(
            QStringLiteral("附件【%1】是可以运行的程序或脚本，为了安全不能直接打开，请把它保存成文件。").arg(name),
            MessageIcon::Warning);
        const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("保存附件"),
                                                            QDir::home().filePath(SanitizedAttachmentName(name)));
        if (target.isEmpty())
            return;
        // QSaveFile replaces the target only in commit, so a failed or short write leaves an
        // existing file as it was.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
            throw FileError(
                QStringLiteral("附件文件【%1】不能写入：%2").arg(QDir::toNativeSeparators(target), file.errorString()));
        // Returning here keeps executable content away from openUrl below.
        return;
    }
    const QString path = WriteAttachmentFile(name, content);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowMessageBox(QStringLiteral("附件已保存到【%1】，没有找到打开它的程序。").arg(QDir::toNativeSeparators(path)),
                       MessageIcon::Information);
}

// Works on qryReceived whatever list is displayed, and does nothing for other user levels or
// without a record.
void TfrmMessage::DeleteCurrentMessage()
{
    if (session().UserLevel != 0 || !qryReceived->isActive() || qryReceived->isEmpty())
        return;
    if (!officeui::askYesNo(QStringLiteral("确定要删除这条数据吗?"), QStringLiteral("系统信息"), this))
        return;
    const qint64 id = qryReceived->fieldByName(QStringLiteral("ID"))->asInteger();
    // False means that no record was deleted, for instance because another user was quicker. The
    // list is queried again in both cases, so the stale row goes too.
    if (!DeleteMessage(id))
        ShowMessageBox(QStringLiteral("这条消息已不存在，没有删除任何记录"), MessageIcon::Information);
    qryReceived->requery();
    lblCount->setText(QStringLiteral("历史信息%1条").arg(qryReceived->recordCount()));
    fillTree(TreeView1, *qryReceived, false);
    showCurrent();
}

// Prints what the open tab shows: the grid on page 1, otherwise the details page.
void TfrmMessage::PrintMessage()
{
    if (PageControl2->currentIndex() == 1) {
        // The list: the grid's own print preview.
        if (!zel::ui::TPrintFormControl::PrinterInstalled())
            ShowMessageBox(
                QStringLiteral(
                    "打印之前必须已经安装打印机。\n要安装打印机，请选择控制面板中的打印机，然后进行“添加”。"),
                MessageIcon::Warning);
        GridPrintTexts texts;
        texts.headerCentre = windowTitle();
        // The preview gets the layout by reference, so the layout is declared first and outlives
        // it.
        auto layout = MakeGridPrintLayout(*DBGrid1, texts);
        GridPrintPreview preview(*layout, this);
        preview.exec();
        return;
    }
    // The details as the window shows them (the component warns itself when there is no printer).
    zel::ui::TPrintFormControl print(this);
    print.Printer().setPageOrientation(QPageLayout::Portrait);
    print.setControl(PageControl2->widget(0));
    print.PreviewForm();
}

void ShowMessages(quint8 mode)
{
    // A window made for a library connection that is gone is not reused.
    if (frmMessage && frmMessage->qryReceived->connection() != (DModule ? DModule->ADOConnection : nullptr))
        delete frmMessage.data();
    // Also true right after the delete above, since the pointer has cleared itself.
    if (!frmMessage) {
        frmMessage = new TfrmMessage;
        // The window has no parent to delete it, so it is tied to the end of the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, frmMessage.data(), &QObject::deleteLater);
    }
    frmMessage->setMode(mode == 0 ? 0 : 1);
    frmMessage->show();
    // show alone does not bring forward a window that is already open behind others.
    frmMessage->raise();
    frmMessage->activateWindow();
}
