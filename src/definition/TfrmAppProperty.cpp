/*
 * Builds the application properties dialog and carries its edits back through the zel::def
 * functions. The constructor reads the registry facts first, because the page builders fill their
 * widgets from them. It then stacks the tab control and the field-rights page in one
 * QStackedWidget and shows the pair of buttons that belongs to the visible one. Application rights
 * go from users_ into the TFrame1 rows and return by position in btnAppClick, which saves them
 * together with the properties. Field rights take a separate path: ShowFieldRights fills TFrame2
 * rows for one user, SaveFieldRights writes them at once, and showPages discards the rows before
 * the tabs return.
 */
#include "definition/TfrmAppProperty.h"

#include "definition/ValueLists.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "platform/db/DbTypes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zel;
using zel::def::AppRight;
using zel::def::AppRights;

namespace {

// Pixel sizes shared by the rows and the headings above them so that the columns line up. On the
// field page, for instance, the read heading and chkRead are both RightWidth * 2 = 112 wide.
constexpr int UserRowHeight = 30;
constexpr int FieldRowHeight = 22;
constexpr int NameWidth = 110;
constexpr int FieldNameWidth = 160;
constexpr int RightWidth = 56;

// The caption is converted as UTF-8 because it holds Chinese text, while the object name is plain
// ASCII. The fixed width keeps a right in the same column from one row to the next.
QCheckBox* rightBox(const char* caption, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedWidth(RightWidth);
    return box;
}

// A scrolled list of rows placed from the top; returns the widget the rows go in.
QWidget* rowList(QWidget* parent, QVBoxLayout* into)
{
    auto* scroll = new QScrollArea(parent);
    // Lets the rows widget follow the viewport's width; without it the widget would keep its own
    // size.
    scroll->setWidgetResizable(true);
    // Created without a parent: setWidget below hands it to the scroll area, which then owns it
    // together with its rows.
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This stretch must stay the last item: it pushes the rows to the top, and appendRow counts on
    // it when it works out where to insert.
    layout->addStretch();
    scroll->setWidget(rows);
    into->addWidget(scroll, 1);
    return rows;
}

// Adds a row to a list made by rowList, after the rows before it.
void appendRow(QWidget* rows, QWidget* row)
{
    // The cast is unchecked, so rows must be a widget returned by rowList, whose layout is a
    // QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(rows->layout());
    // Inserts just before the closing stretch. With two rows present the layout counts 3 items, so
    // the new row goes in at index 2 and the stretch moves to 3.
    layout->insertWidget(layout->count() - 1, row);
}

// A read-only line edit rather than a label, so that the value can still be selected and copied.
QLineEdit* readOnlyEdit(const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setReadOnly(true);
    return edit;
}

// A width of 0 leaves the label at its natural size; a positive width fixes it to match the column
// below.
QLabel* heading(const char* text, int width, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    if (width > 0)
        label->setFixedWidth(width);
    return label;
}

} // namespace

// ---- Rows --------------------------------------------------------------------------------------

TFrame1::TFrame1(QWidget* parent) : QFrame(parent)
{
    setFixedHeight(UserRowHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFixedWidth(NameWidth);
    layout->addWidget(Label1);
    chkbrowse = rightBox("浏览", "chkbrowse", this);
    Chkadd = rightBox("添加", "Chkadd", this);
    chkupdate = rightBox("更新", "chkupdate", this);
    chkdel = rightBox("删除", "chkdel", this);
    chkprint = rightBox("打印", "chkprint", this);
    chkexport = rightBox("导出", "chkexport", this);
    chkexport->setToolTip(QStringLiteral("数据导出"));
    for (QCheckBox* b : {chkbrowse, Chkadd, chkupdate, chkdel, chkprint, chkexport})
        layout->addWidget(b);
    btnFieldRW = new QPushButton(QStringLiteral("字段..."), this);
    btnFieldRW->setObjectName(QStringLiteral("btnFieldRW"));
    layout->addWidget(btnFieldRW);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
    layout->addWidget(Label2);
    layout->addStretch();

    // Connects clicked rather than toggled: setRights changes the boxes with setChecked, which
    // emits toggled but not clicked, so the handler does not call itself again.
    for (AppRight r :
         {AppRight::Delete, AppRight::Print, AppRight::Export, AppRight::Browse, AppRight::Add, AppRight::Update})
        connect(box(r), &QCheckBox::clicked, this, [this, r](bool on) {
            // The clicked box already shows its new state here, so the set read back includes the
            // tick. TickAppRight works on that set and the result is written to all six boxes,
            // which lets one click change other rights too.
            AppRights now = rights();
            zel::def::TickAppRight(now, r, on);
            setRights(now);
        });
}

// The one place that ties a right to its check box; rights and setRights both go through it, so a
// new right needs a case here.
QCheckBox* TFrame1::box(AppRight right) const
{
    switch (right) {
    case AppRight::Add:
        return Chkadd;
    case AppRight::Delete:
        return chkdel;
    case AppRight::Browse:
        return chkbrowse;
    case AppRight::Update:
        return chkupdate;
    case AppRight::Print:
        return chkprint;
    case AppRight::Export:
        return chkexport;
    }
    // Reached only for a value outside the enumerators, which the casts from int in rights and
    // setRights would produce if AppRightCount outgrew the cases above.
    return chkbrowse;
}

// The array is indexed by the numeric value of AppRight, so the enumerators must run from 0 to
// AppRightCount - 1 without gaps.
AppRights TFrame1::rights() const
{
    AppRights r{};
    for (int i = 0; i < zel::def::AppRightCount; ++i)
        r[size_t(i)] = box(AppRight(i))->isChecked();
    return r;
}

// Shows the set exactly as given. TickAppRight is not applied here, so a combination read from
// storage is not altered by displaying it.
void TFrame1::setRights(const AppRights& rights)
{
    for (int i = 0; i < zel::def::AppRightCount; ++i)
        box(AppRight(i))->setChecked(rights[size_t(i)]);
}

// The two boxes are not linked to each other: ticking one leaves the other as it is, and the
// states are read only when SaveFieldRights runs.
TFrame2::TFrame2(QWidget* parent) : QFrame(parent)
{
    setFixedHeight(FieldRowHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    lblFieldName = new QLabel(this);
    lblFieldName->setObjectName(QStringLiteral("lblFieldName"));
    lblFieldName->setFixedWidth(FieldNameWidth);
    layout->addWidget(lblFieldName);
    chkRead = new QCheckBox(QStringLiteral("允许读"), this);
    chkRead->setObjectName(QStringLiteral("chkRead"));
    chkRead->setFixedWidth(RightWidth * 2);
    layout->addWidget(chkRead);
    chkWrite = new QCheckBox(QStringLiteral("允许写"), this);
    chkWrite->setObjectName(QStringLiteral("chkWrite"));
    layout->addWidget(chkWrite);
    layout->addStretch();
}

// ---- The dialog --------------------------------------------------------------------------------

TfrmAppProperty::TfrmAppProperty(const QString& title, int appId, bool dataWindow, QWidget* parent)
    : QDialog(parent), PropertiesTitle(title), PropertiesAppID(appId), PropertiesForDataWindow(dataWindow)
{
    setObjectName(QStringLiteral("frmAppProperty"));
    setWindowTitle(QStringLiteral("应用模块属性"));
    // The default question is a message box; the member can be replaced before chkShareClick needs
    // an answer.
    ask = [](const QString& text) { return AskYesNo(text, MessageIcon::Question, QStringLiteral("确认信息")); };
    // Must come before the build functions, which read facts_ and table_. A database error leaves
    // the constructor here, before any page exists.
    facts_ = zel::def::ReadAppRegistryFacts(appId);
    table_ = facts_.table.trimmed();

    auto* outer = new QVBoxLayout(this);
    Stack = new QStackedWidget(this);
    outer->addWidget(Stack, 1);
    // Has no parent yet; adding it to Stack below gives it one.
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    Stack->addWidget(PageControl1);
    TabGeneral = buildGeneralPage();
    TabProperties = buildPropertiesPage();
    TabRights = buildRightsPage();
    PageControl1->addTab(TabGeneral, QStringLiteral("常规"));
    PageControl1->addTab(TabProperties, QStringLiteral("模块属性"));
    PageControl1->addTab(TabRights, QStringLiteral("访问控制"));
    pnlFieldList = buildFieldPage();
    Stack->addWidget(pnlFieldList);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnApp = new QPushButton(QStringLiteral("确定"), this);
    btnApp->setObjectName(QStringLiteral("btnApp"));
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setToolTip(QStringLiteral("保存设置"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("取消当前的设置"));
    for (QPushButton* b : {btnApp, btnClose, btnOk, btnCancel})
        buttons->addWidget(b);
    // The second pair belongs to the field-rights page; ShowFieldRights and showPages swap the
    // pairs, so just one is offered at a time.
    btnOk->hide();
    btnCancel->hide();
    outer->addLayout(buttons);
    connect(btnApp, &QPushButton::clicked, this, Guarded([this] { btnAppClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { SaveFieldRights(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { CancelFieldRights(); }));
    connect(chkShare, &QCheckBox::clicked, this, Guarded([this] { chkShareClick(); }));

    // The trimmed table name decides the kind of application, so a name of blanks counts as none.
    // On this branch canEdit_ stays false and no users are listed, but btnApp stays visible and
    // simply closes the dialog.
    if (table_.isEmpty()) {
        // An external program, document or folder: its file instead of a table, no properties.
        lblTable->setText(QStringLiteral("文件名称:"));
        edtTable->setText(facts_.exeFileName.trimmed());
        // removeTab takes the page off the tab bar without deleting it, so the pointers to its
        // edits and check boxes stay valid.
        PageControl1->removeTab(PageControl1->indexOf(TabProperties));
    } else {
        // A user of level 0 passes without the ownership lookup, which runs only for the others.
        canEdit_ = session().UserLevel == 0 || zel::def::IsAppOwner(PropertiesAppID, session().CurrentUserName);
        if (canEdit_) {
            ListAppUsers();
        } else {
            // A user who may not edit keeps the general page and a rights page without rows; with
            // btnApp hidden, only btnClose remains to leave with.
            PageControl1->removeTab(PageControl1->indexOf(TabProperties));
            btnApp->hide();
        }
    }
    PageControl1->setCurrentWidget(TabGeneral);
    resize(640, 480);
}

QWidget* TfrmAppProperty::buildGeneralPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("模块名称:"), readOnlyEdit(PropertiesTitle.trimmed(), page));
    // Label and edit are kept as members because the constructor changes both when the application
    // has no table.
    lblTable = new QLabel(QStringLiteral("表名称:"), page);
    edtTable = readOnlyEdit(table_, page);
    edtTable->setToolTip(QStringLiteral("数据表名称"));
    form->addRow(lblTable, edtTable);
    form->addRow(QStringLiteral("创建时间:"), readOnlyEdit(facts_.createDate.trimmed(), page));
    form->addRow(QStringLiteral("创建者:"), readOnlyEdit(facts_.createPerson.trimmed(), page));
    auto* dsn = readOnlyEdit(facts_.databasAlias.trimmed(), page);
    dsn->setToolTip(QStringLiteral("ODBC的DSN名称"));
    form->addRow(QStringLiteral("数据库DSN:"), dsn);
    auto* owner = readOnlyEdit(facts_.owner.trimmed(), page);
    auto* changeOwner = new QPushButton(QStringLiteral("变更拥有者(&O)"), page);
    changeOwner->hide();
    auto* ownerRow = new QHBoxLayout;
    ownerRow->addWidget(owner, 1);
    ownerRow->addWidget(changeOwner);
    form->addRow(QStringLiteral("拥有者:"), ownerRow);
    auto* description = new QPlainTextEdit(facts_.description, page);
    description->setReadOnly(true);
    description->setToolTip(QStringLiteral("数据窗体描述"));
    form->addRow(QStringLiteral("说明:"), description);
    return page;
}

QWidget* TfrmAppProperty::buildPropertiesPage()
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("属性设置"), page);
    outer->addWidget(group);
    auto* form = new QFormLayout(group);
    // Each call appends one row to the form, so the order of the calls below is the order on the
    // page.
    const auto edit = [group, form](const char* caption, const char* name, const QString& text) {
        auto* e = new QLineEdit(text, group);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(QString::fromUtf8(caption), e);
        return e;
    };
    // The property texts are shown as read, without the trimming used on the general page, and
    // btnAppClick passes them on as they stand in the edits.
    edtGroupHints = edit("分组总目录:", "edtGroupHints", facts_.groupHints);
    edtRecordHints = edit("表格记录数:", "edtRecordHints", facts_.recordHints);
    edtFilter = edit("过滤条件:", "edtFilter", facts_.sFilter);
    edtReportTitle = edit("表格标题:", "edtReportTitle", facts_.reportTitle);
    edtDeptIDName = edit("部门管理:", "edtDeptIDName", facts_.deptIdName);
    edtDDLSQL = edit("关联操作:", "edtDDLSQL", facts_.ddlSql);
    edtDDLSQL->setToolTip(
        QStringLiteral("数据库关联操作。实现记录的关联更新。\n"
                       "如人员职务及部门调整：update 人员管理 set 部门=:新部门,职务=:新职务 where 人员编号=:人员编号\n"
                       "人员调出:delete from 人员管理 where 人员编号=:人员编号"));
    edtDDLHint = edit("操作提醒:", "edtDDLHint", facts_.ddlHint);
    edtFieldList = edit("字段列表:", "edtFieldList", facts_.fieldList);
    edtFieldList->setToolTip(QStringLiteral("模块中包含的字段(字段间,分割)，未设置，表示包含全部字段。\n"
                                            "形式如：\nID,编号,名称,使用部门,保管人,日期,备注"));
    // The stored grouping text goes through BoxListText to be shown one field per line; on the way
    // back btnAppClick takes the box's plain text and splits it with GroupingNames for the check.
    memGroupText = new QPlainTextEdit(zel::def::BoxListText(facts_.groupText), group);
    memGroupText->setObjectName(QStringLiteral("memGroupText"));
    memGroupText->setToolTip(QStringLiteral("分组字段列表,多个字段间要换行隔开。\n形式如：\n使用部门\n保管人"));
    form->addRow(QStringLiteral("分组字段:"), memGroupText);
    auto* modes = new QHBoxLayout;
    chkQuery = new QCheckBox(QStringLiteral("查询模式"), group);
    chkQuery->setObjectName(QStringLiteral("chkQuery"));
    chkUpdate = new QCheckBox(QStringLiteral("更新模式"), group);
    chkUpdate->setObjectName(QStringLiteral("chkUpdate"));
    chkShare = new QCheckBox(QStringLiteral("共享模式"), group);
    chkShare->setObjectName(QStringLiteral("chkShare"));
    chkQuery->setChecked(facts_.queryMode);
    chkUpdate->setChecked(facts_.updateMode);
    chkShare->setChecked(facts_.shareFlag); // asks nothing: only a click asks
    for (QCheckBox* b : {chkQuery, chkUpdate, chkShare})
        modes->addWidget(b);
    modes->addStretch();
    form->addRow(modes);
    return page;
}

QWidget* TfrmAppProperty::buildRightsPage()
{
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* headings = new QHBoxLayout;
    headings->setContentsMargins(4, 0, 4, 0);
    headings->addWidget(heading("用户名", NameWidth, page));
    headings->addWidget(heading("允许操作", 0, page));
    auto* fieldsHeading = heading("访问字段设置", 0, page);
    fieldsHeading->hide();
    headings->addWidget(fieldsHeading);
    headings->addStretch();
    outer->addLayout(headings);
    // UserRows is the inner widget of the scroll area, the one appendRow expects, not the scroll
    // area itself.
    UserRows = rowList(page, outer);
    UserRows->setObjectName(QStringLiteral("UserRows"));
    return page;
}

// Built once and without rows; ShowFieldRights sets the user name and adds the rows each time the
// page is opened.
QWidget* TfrmAppProperty::buildFieldPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pnlFieldList"));
    auto* outer = new QVBoxLayout(page);
    auto* user = new QHBoxLayout;
    user->addWidget(new QLabel(QStringLiteral("用户:"), page));
    lblUserName = new QLabel(page);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    user->addWidget(lblUserName);
    user->addStretch();
    outer->addLayout(user);
    auto* headings = new QHBoxLayout;
    headings->setContentsMargins(4, 0, 4, 0);
    headings->addWidget(heading("字段名称", FieldNameWidth, page));
    auto* read = heading("读权限", RightWidth * 2, page);
    read->setToolTip(QStringLiteral("是否显示字段内容"));
    headings->addWidget(read);
    auto* write = heading("写权限", 0, page);
    write->setToolTip(QStringLiteral("是否允许用户写字段"));
    headings->addWidget(write);
    headings->addStretch();
    outer->addLayout(headings);
    FieldRows = rowList(page, outer);
    FieldRows->setObjectName(QStringLiteral("FieldRows"));
    return page;
}

// Meant to run once per dialog: it replaces users_ but appends to UserFrames, and btnAppClick
// relies on entry i of one belonging to entry i of the other. The share flag passed is the stored
// one, not the state of chkShare.
void TfrmAppProperty::ListAppUsers()
{
    users_ = zel::def::ListAppUsers(PropertiesAppID, PropertiesTitle.trimmed(), facts_.shareFlag);
    UserRowCount = int(users_.size());
    for (const zel::def::AppUserRow& user : users_)
        AddUserRightsRow(user);
}

void TfrmAppProperty::AddUserRightsRow(const zel::def::AppUserRow& user)
{
    RightsBuffer = user.rights;
    auto* row = new TFrame1(UserRows);
    // Numbered from the rows already present, so the first is FieldEdit0, the next FieldEdit1.
    row->setObjectName(QStringLiteral("FieldEdit") + QString::number(UserFrames.size()));
    row->Label1->setText(user.uid);
    row->setRights(RightsBuffer);
    row->btnFieldRW->setToolTip(user.uid + QStringLiteral(":共享字段读写设置"));
    // Field rights can be opened only when the dialog was created for a data window.
    row->btnFieldRW->setVisible(PropertiesForDataWindow);
    row->Label2->setText(user.role());
    if (user.fixed()) {
        row->fixed = true;
        QPalette red = row->palette();
        // The Disabled group has to be set as well, since the row is disabled below and would
        // otherwise be drawn in the usual grey.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            red.setColor(g, QPalette::WindowText, Qt::red);
            red.setColor(g, QPalette::ButtonText, Qt::red);
            red.setColor(g, QPalette::Text, Qt::red);
        }
        row->setPalette(red);
        // Disabling the frame disables its children too, so neither the rights nor the field
        // button of a fixed user can be clicked. Calls to setRights still change the boxes.
        row->setEnabled(false);
    }
    // The captured row stays valid because UserRows owns it and user rows are not removed while
    // the dialog lives.
    connect(row->btnFieldRW, &QPushButton::clicked, this, Guarded([this, row] { ShowFieldRights(row); }));
    appendRow(UserRows, row);
    // Appended in step with users_, also for fixed users; skipping one would shift the pairing by
    // position in btnAppClick.
    UserFrames << row;
}

// Acts only when sharing is switched on; switching it off leaves the ticks in the rows as they
// are. Either way nothing is stored until btnAppClick.
void TfrmAppProperty::chkShareClick()
{
    if (!chkShare->isChecked())
        return;
    if (ask(QStringLiteral("将所有用户都设置为可以访问吗?"))) {
        AppRights all;
        all.fill(true);
        // Fixed rows get the full set as well, which affects only what they show.
        for (TFrame1* row : UserFrames)
            row->setRights(all);
    } else {
        // After a no, the access-control page comes forward so that the rights can be ticked user
        // by user.
        PageControl1->setCurrentWidget(TabRights);
    }
}

void TfrmAppProperty::ShowFieldRights(TFrame1* row)
{
    const QString uid = row->Label1->text();
    // Read before any widget changes, so a database error leaves the dialog on its tabs with the
    // first pair of buttons.
    const QList<zel::def::FieldRightRow> rights = zel::def::ReadFieldRights(uid, PropertiesAppID,
                                                                            PropertiesTitle.trimmed());
    lblUserName->setText(uid);
    setWindowTitle(QStringLiteral("字段授权:") + row->btnFieldRW->toolTip());
    // The rows are added to FieldFrames without clearing it, so the list must be empty on entry;
    // showPages sees to that whenever the field page is left.
    for (const zel::def::FieldRightRow& r : rights) {
        auto* field = new TFrame2(FieldRows);
        field->setObjectName(QStringLiteral("fldEdit") + QString::number(FieldFrames.size()));
        field->lblFieldName->setText(r.field);
        field->lblFieldName->setToolTip(r.field);
        field->chkRead->setChecked(r.read);
        field->chkWrite->setChecked(r.write);
        appendRow(FieldRows, field);
        FieldFrames << field;
    }
    FieldRowCount = int(FieldFrames.size());
    // While the field page is open, the dialog's own confirm and close buttons are out of reach,
    // so the page has to be saved or cancelled first.
    btnApp->hide();
    btnClose->hide();
    btnOk->show();
    btnCancel->show();
    Stack->setCurrentWidget(pnlFieldList);
}

void TfrmAppProperty::SaveFieldRights()
{
    // Collects every row, changed or not, so the call below receives the user's complete set of
    // field rights.
    QList<zel::def::FieldRightRow> rows;
    for (const TFrame2* f : FieldFrames)
        rows.append({f->lblFieldName->text(), f->chkRead->isChecked(), f->chkWrite->isChecked()});
    try {
        // The user is taken from the label that ShowFieldRights filled. This save stands apart
        // from btnAppClick: closing the dialog with btnClose afterwards does not take it back.
        zel::def::SaveFieldRights(lblUserName->text(), PropertiesAppID, rows);
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error); // the page stays, with the user's ticks
        return;
    }
    showPages();
}

void TfrmAppProperty::CancelFieldRights()
{
    showPages();
}

// Deleting a row widget also removes it from its parent and layout. The list must be cleared
// afterwards, because qDeleteAll leaves the dead pointers in it and SaveFieldRights would read
// them.
void TfrmAppProperty::FreeFieldRightsRows()
{
    qDeleteAll(FieldFrames);
    FieldFrames.clear();
    FieldRowCount = 0;
}

// The common way back from the field page, after a successful save and after a cancel. Unsaved
// ticks are lost with the rows.
void TfrmAppProperty::showPages()
{
    FreeFieldRightsRows();
    Stack->setCurrentWidget(PageControl1);
    btnOk->hide();
    btnCancel->hide();
    // Repeats the constructor's decision: the button stays hidden only for an application that has
    // a table and that this user may not edit.
    btnApp->setVisible(canEdit_ || table_.isEmpty());
    btnClose->show();
    setWindowTitle(QStringLiteral("应用窗体属性"));
}

void TfrmAppProperty::btnAppClick()
{
    if (!canEdit_) {
        accept(); // an application without a table: nothing here to write, its rights stay
        return;
    }
    const QString list = edtFieldList->text();
    // A blank list skips the check, since no list stands for all fields. Otherwise its names are
    // checked against the table as it was when the dialog opened.
    if (!list.trimmed().isEmpty() && !zel::def::CheckFieldList(zel::def::FieldListNames(list), table_)) {
        ShowMessageBox(QStringLiteral("字段列表 ") + list + QStringLiteral(" 错误,请检查！"), MessageIcon::Error);
        // Brings the page with the rejected list forward first, so that the focus set next is
        // visible. Nothing has been copied or saved yet.
        PageControl1->setCurrentWidget(TabProperties);
        edtFieldList->setFocus();
        return;
    }
    const QString groups = memGroupText->toPlainText();
    // The same rule for the grouping fields, with their own splitter because they are entered one
    // per line rather than separated by commas.
    if (!groups.trimmed().isEmpty() && !zel::def::CheckFieldList(zel::def::GroupingNames(groups), table_)) {
        ShowMessageBox(QStringLiteral("字段分组 ") + groups + QStringLiteral(" 错误,请检查！"), MessageIcon::Error);
        PageControl1->setCurrentWidget(TabProperties);
        memGroupText->setFocus();
        return;
    }
    // Copies the ticks back by position, the third row into users_[2]. If the save fails users_
    // keeps these values, which does no harm because the next attempt copies them again from the
    // rows.
    for (int i = 0; i < users_.size() && i < UserFrames.size(); ++i)
        users_[i].rights = UserFrames[i]->rights();
    zel::def::AppPropertyValues v;
    v.groupHints = edtGroupHints->text();
    v.recordHints = edtRecordHints->text();
    v.sFilter = edtFilter->text();
    v.reportTitle = edtReportTitle->text();
    v.deptIdName = edtDeptIDName->text();
    v.ddlSql = edtDDLSQL->text();
    v.ddlHint = edtDDLHint->text();
    v.fieldList = list;
    v.groupText = groups;
    v.queryMode = chkQuery->isChecked();
    v.updateMode = chkUpdate->isChecked();
    v.shareFlag = chkShare->isChecked();
    try {
        // Rights and properties go in one call, so that a failure cannot leave one stored without
        // the other.
        zel::def::SaveAppSettings(PropertiesAppID, PropertiesTitle, users_, v);
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error); // nothing was written; the dialog stays
        return;
    }
    // Reached only after the save succeeded, so for an editable application an accepted dialog
    // means its settings were stored.
    accept();
}
