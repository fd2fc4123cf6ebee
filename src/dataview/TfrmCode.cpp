/*
 * Lets a user edit the lookup tables that the dictionary names for one application, one tab per
 * table. RightsOf works out what the user may do, the constructor shows the matching navigator
 * buttons, and LoadCodeTables opens the tables and fills Pages before the window is shown. Pages
 * and the tabs share one index: a switch of tab goes through pageChanged, which moves the single
 * navigator to that page's data source. Insert and Ctrl+Delete in a grid are turned into clicks on
 * the navigator's buttons.
 */
#include "dataview/TfrmCode.h"

#include "dataview/Pickers.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/output/ExcelOutput.h"
#include "library/records/DetailBinding.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbNavigator.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zel;
using zel::db::DataSet;
using zel::db::DbError;
using zel::ui::DbNavigator;

namespace {

// Most lookup tables of one window; the dictionary rows past it get no page.
constexpr int MaxCodeTables = 30;

} // namespace

TfrmCode::TfrmCode(const QString& title, const RecordEditRights& rights, QWidget* parent)
    : QDialog(parent), AppTitle(title), Rights(rights)
{
    setObjectName(QStringLiteral("TfrmCode"));
    setWindowTitle(title + QStringLiteral("-代码表维护"));
    resize(800, 560);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    DBNavigator1 = new DbNavigator([](const std::function<void()>& f) { RunGuarded(f); }, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setToolTip(QStringLiteral("数据管理"));
    // Post and Cancel serve both adding and changing, so either right brings them: a user who may
    // only add gets the moves, Insert, Post and Cancel, but neither Edit nor Delete.
    DbNavigator::Buttons shown = DbNavigator::Moves;
    if (Rights.add)
        shown |= DbNavigator::Insert;
    if (Rights.remove)
        shown |= DbNavigator::Delete;
    if (Rights.update)
        shown |= DbNavigator::Edit;
    if (Rights.add || Rights.update)
        shown |= DbNavigator::Post | DbNavigator::Cancel;
    DBNavigator1->setVisibleButtons(shown);
    DBNavigator1->useRecordHints();
    // The tables ask before a delete themselves.
    DBNavigator1->confirmDelete = [] { return true; };
    top->addWidget(DBNavigator1);
    top->addStretch();
    layout->addLayout(top);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);

    auto* row = new QHBoxLayout;
    row->addStretch();
    const auto button = [this, row](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // A push button in a QDialog is auto-default unless told otherwise, and Enter could then
        // press it.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    btnExcel = button("btnExcel", QStringLiteral("Excel"));
    btnPrint = button("btnPrint", QStringLiteral("打印"));
    BitBtn1 = button("BitBtn1", QStringLiteral("关闭"));
    layout->addLayout(row);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    connect(PageControl1, &QTabWidget::currentChanged, this, Guarded([this] { pageChanged(); }));
    connect(btnExcel, &QPushButton::clicked, this, Guarded([this] { btnExcelClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

RecordEditRights TfrmCode::RightsOf(const QString& title)
{
    // Level 0 and the external source mode get the rights as constructed, without a look into the
    // system tables. For other users a title without a matching row leaves id null, and the
    // defaults of TAppRights count.
    RecordEditRights out;
    if (session().UserLevel == 0 || session().ExternalSourceMode)
        return out;
    const QVariant id = LibraryConnection().scalar(
        QStringLiteral("select ID from usys_system where AppTitle=:HostTitle and (Flag='0' or Flag='1')"),
        {{QStringLiteral("HostTitle"), title}});
    TAppRights rights;
    if (!id.isNull())
        GetApplicationRights(QString::number(id.toInt()), ApplicationShared(id.toInt()), rights);
    out.add = rights.Add;
    out.update = rights.Update;
    out.remove = rights.Delete;
    return out;
}

void TfrmCode::LoadCodeTables()
{
    // The dictionary rows are copied first, and the block ends the statement before a lookup table
    // is opened on the same connection.
    QList<std::pair<QString, QString>> rows;
    {
        auto st = LibraryConnection().prepare(
            QStringLiteral(
                "Select FromTable,EField from usys_dict where TableName=:HostTitle and FromTable<>:HostFromTable "),
            {{QStringLiteral("HostTitle"), AppTitle}, {QStringLiteral("HostFromTable"), QString()}});
        // The step comes before the size test: with 30 rows stored, a 31st is still stepped to but
        // not stored.
        while (st.step() && rows.size() < MaxCodeTables)
            rows.append({st.value(0).toString().trimmed(), st.value(1).toString().trimmed()});
    }
    // The row guards hold this copy by value, so a later change of Rights does not reach tables
    // already opened.
    const RecordEditRights rights = Rights;
    for (const auto& [from, caption] : rows) {
        Page page;
        page.table = new zel::db::Table(&LibraryConnection(), this);
        page.table->setTableName(from);
        GuardDetailRows(*page.table, page.table, [rights] { return rights; });
        try {
            page.table->open();
        } catch (const DbError& e) {
            qWarning("code table %s: %s", qPrintable(from), qPrintable(e.message()));
            // The table is not in Pages yet and is tied to no source or grid, so it can go at
            // once.
            delete page.table;
            ShowMessageBox(
                QStringLiteral("代码表【%1】不能打开，请检查数据字典中字段【%2】的代码表名称!").arg(from, caption),
                MessageIcon::Error);
            break; // the pages made before it stay
        }
        page.source = new DataSource(page.table);
        page.source->setDataSet(page.table);
        page.grid = new zel::ui::DataGrid;
        page.grid->setObjectName(QStringLiteral("DBGrid%1").arg(Pages.size() + 1));
        // Either right opens the grid for typing, since a new row must be filled in too; the
        // rights given to GuardDetailRows keep adding and changing apart.
        page.grid->setReadOnly(!rights.add && !rights.update);
        page.grid->installEventFilter(this);
        std::vector<zel::ui::GridColumn> columns;
        for (const zel::db::Field* f : page.table->fields()) {
            zel::ui::GridColumn c;
            c.fieldName = f->name();
            c.title = f->name();
            columns.push_back(c);
        }
        page.grid->setDataSet(page.table);
        page.grid->setColumns(columns);
        QPalette fixed = page.grid->horizontalHeader()->palette();
        fixed.setColor(QPalette::Button, QColor(0xFF, 0xFB, 0xF0)); // the fixed cells' $F0FBFF
        page.grid->horizontalHeader()->setPalette(fixed);
        connect(page.source, &DataSource::dataChange, this, [this] { showCount(); });
        // Appended before addTab: the first tab becomes current at once and calls pageChanged,
        // which looks its index up in Pages.
        Pages.append(page);
        PageControl1->addTab(page.grid, caption);
    }
    // Without a page no tab change is signalled, so the navigator and the count are set here.
    pageChanged();
}

// The pages' tables are children of the window and go after it: their last signals must not reach
// a window that is half destroyed.
TfrmCode::~TfrmCode()
{
    for (const Page& page : Pages)
        if (page.source)
            page.source->disconnect(this);
}

zel::db::Table* TfrmCode::currentTable() const
{
    const int i = PageControl1->currentIndex();
    return i >= 0 && i < Pages.size() ? Pages.at(i).table : nullptr;
}

void TfrmCode::pageChanged()
{
    const int i = PageControl1->currentIndex();
    DBNavigator1->setDataSource(i >= 0 && i < Pages.size() ? Pages.at(i).source : nullptr);
    showCount();
}

void TfrmCode::showCount()
{
    // The dataChange signal calls this outside Guarded, so a standard exception is dropped here
    // and does not pass through the signal; the old message then stays.
    try {
        const zel::db::Table* t = currentTable();
        StatusBar1->showMessage(t && t->isActive() ? QString::number(t->recordCount()) : QString());
    } catch (const std::exception&) {
    }
}

void TfrmCode::btnExcelClick()
{
    if (zel::db::Table* t = currentTable(); t && AskYesNo(QStringLiteral("确定要保存数据到Excel吗?")))
        ExportDataSourceToExcel(t, QString(), QString());
}

bool TfrmCode::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // The grid's own keys for the navigator's 增加 and 删除.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys of the keypad carry an extra modifier; with it masked out, the keypad's Insert and
    // Delete work like the others.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    DbNavigator::Button which;
    if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier)
        which = DbNavigator::Insert;
    else if (key->key() == Qt::Key_Delete && mods == Qt::ControlModifier)
        which = DbNavigator::Delete;
    else
        return QDialog::eventFilter(watched, event);
    QToolButton* b = DBNavigator1->button(which);
    // Going through the button ties the key to the same rights and state: a button hidden for want
    // of a right is not clicked.
    if (b && !b->isHidden() && b->isEnabled())
        b->click();
    // The key is used up even when the button could not be clicked, so the grid does not act on it
    // by itself.
    return true;
}

// Returns 1 when the window was closed with 关闭 and 2 when it was left in another way, such as Esc.
int zel::ShowCodeTableWindow(const QString& title, const QString& /*second*/)
{
    TfrmCode window(title, TfrmCode::RightsOf(title));
    window.LoadCodeTables();
    return window.exec() == QDialog::Accepted ? 1 : 2;
}
