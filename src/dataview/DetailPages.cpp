/*
 * Keeps one tab per detail table in step with the master record. load() discards the old pages,
 * reads the application's links and builds for each a tab with a reason label, a grid and a table,
 * then calls refilter(), which points every table at the master's current row. Both work on
 * pages_, whose positions match the tabs and are captured by the title-click handlers, so pages
 * are appended in load() and dropped together in clear(). Column setup also records display
 * formats, which refilter() puts back after a table is read again. Writes to a detail row go back
 * to the window through the host's before and after calls.
 */
#include "dataview/DetailPages.h"

#include "dataview/FieldEditorRegistry.h"

#include "dataview/ColumnPlan.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/SlotGuard.h"
#include "library/directory/AppContext.h"
#include "library/directory/Dictionary.h"
#include "library/records/AppComputations.h"
#include "library/store/TDModule.h"
#include "platform/db/Table.h"
#include "platform/text/DelphiColor.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::FieldType;
using zel::text::IniFile;

namespace zel {

bool TitleSortableType(FieldType type)
{
    switch (type) {
    case FieldType::Blob:
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Graphic:
        return false;
    default:
        return true;
    }
}

// Runs as the after-write step of a detail's post, so an error thrown by RepostMaster passes out
// through that post. With no master dataset nothing is posted.
void DetailHost::detailAfterWrite(const DetailLink& link, DataSet& row)
{
    Q_UNUSED(link);
    Q_UNUSED(row);
    if (!RepostsMasterAfterDetail(DetailWindowKind::TableWindow, detailContext().title))
        return;
    if (DataSet* master = detailMasterSource()->dataSet())
        RepostMaster(*master, masterRules());
}

// The window becomes the parent and so deletes this object. host_ is kept as a reference, so the
// host must outlive the pages.
DetailPages::DetailPages(DetailHost& host) : QObject(host.detailOwner()), host_(host)
{
    setObjectName(QStringLiteral("DetailPages"));
    // The detail grids take the main grid's fonts whenever it takes new ones.
    for (QWidget* w : host.detailFontWatched())
        w->installEventFilter(this);
}

// The event is only observed: it goes on to the base class, so the watched widget still handles
// its own font change.
bool DetailPages::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        for (Page& page : pages_)
            if (page.grid)
                host_.applyDetailFonts(*page.grid);
    return QObject::eventFilter(watched, event);
}

DetailPages* DetailPages::of(const QObject& window)
{
    // The name must match the one set in the constructor. Only direct children are searched, so
    // the pages of a window nested inside this one are not found by mistake.
    return window.findChild<DetailPages*>(QStringLiteral("DetailPages"), Qt::FindDirectChildrenOnly);
}

// Deletes the tabs with their grids first and the tables after them, so that no grid is left
// showing a deleted table. The area is touched only if it exists, because asking for the page
// control may create it.
void DetailPages::clear()
{
    if (host_.hasDetailArea()) {
        QTabWidget* tabs = host_.detailPageControl();
        // Counting down keeps the remaining indexes valid as tabs are removed.
        for (int i = tabs->count() - 1; i >= 0; --i) {
            QWidget* page = tabs->widget(i);
            tabs->removeTab(i);
            delete page; // with its grid
        }
    }
    for (Page& p : pages_) {
        // Settling a row still being edited may throw. The error is dropped so that this table is
        // still deleted and the loop reaches the others.
        try {
            if (p.table->isActive())
                p.table->checkBrowseMode();
        } catch (...) {
        }
        delete p.table;
    }
    pages_.clear();
}

int DetailPages::load()
{
    if (host_.hasDetailArea())
        host_.detailGridPanel()->hide();
    clear();
    // tablesFound_ can be larger than the number of links, since it also counts the tables beyond
    // the limit.
    const QList<DetailLink> links = ReadDetailLinks(host_.detailContext().appId, &tablesFound_);
    for (const DetailLink& link : links) {
        Page page;
        page.link = link;
        auto* host = new QWidget;
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        page.reason = new QLabel(host);
        page.reason->setObjectName(QStringLiteral("DetailReason%1").arg(link.number));
        page.reason->setStyleSheet(QStringLiteral("color: #a00000; padding: 2px;"));
        page.reason->setWordWrap(true);
        page.reason->hide();
        layout->addWidget(page.reason);
        page.grid = new zel::ui::DataGrid(host);
        page.grid->setObjectName(QStringLiteral("GRID%1").arg(link.number));
        FieldEditorRegistry::standard().installOn(*page.grid); // pick lists, check boxes, pictures
        host_.applyDetailFonts(*page.grid);
        page.grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handler holds a copy of the QPointer, which turns null when the grid is deleted,
        // hence the test before use.
        connect(page.grid.data(), &QWidget::customContextMenuRequested, this,
                [this, grid = page.grid](const QPoint& at) {
                    if (!grid)
                        return;
                    grid->setFocus(Qt::PopupFocusReason); // the grid the menu's commands act on
                    host_.showDetailMenu(grid->viewport()->mapToGlobal(at));
                });
        // The grid's own title sorting is off; titleClicked() sorts through the table instead.
        page.grid->setTitleSort(false);
        if (!link.filter.isEmpty())
            page.grid->setToolTip(link.filter);
        layout->addWidget(page.grid);
        host_.attachDetailGrid(*page.grid);
        host_.detailPageControl()->addTab(host, link.title);

        page.table = new zel::db::Table(DModule->ADOConnection, this);
        page.table->setObjectName(QStringLiteral("Table%1").arg(link.number));
        page.table->setTableName(link.table);
        page.table->setHiddenFields(host_.detailContext().hiddenFields);
        // The link is captured by value, because the local page ends with this loop step and the
        // entries of pages_ move when the vector grows.
        page.table->onNewRecord.add(this, [this, link](DataSet& detail) {
            if (DataSet* master = host_.detailMasterSource()->dataSet())
                FillDetailKeys(link, *master, detail);
        });
        // Each detail post is one write with the master's post after it, for the applications
        // whose master computes from its details.
        page.posts = new DetailPosts(
            *page.table, link.table, [this, link](DataSet& row) { host_.detailAfterWrite(link, row); }, page.table,
            [this, link](DataSet& row) { host_.detailBeforeWrite(link, row); });
        GuardDetailRows(*page.table, page.table, [this] { return host_.detailRights(); });
        // Added after GuardDetailRows, so that the rights have allowed the insert before the
        // window does its preparing work.
        page.table->beforeInsert.add(page.table, [this](DataSet&) { host_.detailInsertStarting(); });
        const RecordEditRights rights = host_.detailRights();
        // The grid is locked only when both rights are missing. A user with just one of them can
        // still type, and the row guard refuses the other kind of change. The guard asks for the
        // rights afresh through its function, while this setting is made once per load.
        page.grid->setReadOnly(!rights.add && !rights.update);
        // Taken before push_back, so it equals the position the page is about to get: 0 for the
        // first page. The click handler keeps this number rather than a pointer, which a growing
        // vector would leave dangling.
        const int index = int(pages_.size());
        connect(page.grid.data(), &zel::ui::DataGrid::titleClicked, this,
                Guarded([this, index](int column) { titleClicked(index, column); }));
        pages_.push_back(page);
        // This reference holds only until the next push_back, so it must not be kept beyond the
        // loop step.
        Page& added = pages_.back();
        try {
            // Opened to know the table is there, reading none of its rows: the master's range
            // is read when the detail follows it.
            if (link.hasFirstLink())
                added.table->setRange(QStringLiteral("1=0"));
            added.table->open();
        } catch (const DbError&) {
            // The page stays even though its table is closed, which keeps tabs and pages_ in step.
            ShowMessageBox(QStringLiteral("打开数据表") + link.table + QStringLiteral("错误!"), MessageIcon::Warning);
        }
        added.grid->setDataSet(added.table);
        // Needs the open table for its field types, and the page already in pages_, because the
        // first page's link is taken from there.
        setupGridColumns(added);
    }
    // Tables opened with the empty range get their real rows here.
    refilter();

    const int count = int(pages_.size());
    if (count > 0 && !host_.placeDetailArea(count)) {
        host_.detailGridPanel()->show();
        const IniFile ini(settings::viewFilePath());
        const int top = ini.readInteger(host_.detailContext().title, QString::fromLatin1(settings::LineTopGridKey), -1);
        QSplitter* splitter = host_.detailSplitter();
        const QList<int> sizes = splitter->sizes();
        int total = 0;
        for (int s : sizes)
            total += s;
        // A saved height counts only if both parts keep more than 40 pixels. With a total of 800,
        // a saved 300 gives 300 and 500, while 780 fails because 800 is not above 820, and the
        // split becomes 480 and 320. A missing key reads as -1 and also gives three fifths; a
        // total of 0 leaves the splitter as it is.
        if (top > 40 && total > top + 40)
            splitter->setSizes({top, total - top});
        else if (total > 0)
            splitter->setSizes({total * 3 / 5, total - total * 3 / 5});
    }
    return count;
}

void DetailPages::setupColumns(int index)
{
    if (index >= 0 && index < int(pages_.size()))
        setupGridColumns(pages_[size_t(index)]);
}

// Builds the columns from the saved field list, the table's visible fields and the dictionary.
// With a closed table it can still run: the host gets an empty field list, and any names it
// returns become columns without dictionary rules.
void DetailPages::setupGridColumns(Page& page)
{
    zel::ui::DataGrid* grid = page.grid;
    if (!grid)
        return;
    const IniFile ini(settings::viewFilePath());
    // The list is stored under the detail table's name, not under the window's title as the
    // splitter position is.
    const QString saved = ini.readString(page.link.table, QString::fromLatin1(settings::FieldListKey), QString());
    QList<DetailFieldInfo> fields;
    if (page.table->isActive()) {
        // The detail's numbers as its dictionary says, money with its cents, as in the main grid.
        try {
            ApplyDisplayFormats(page.table, page.link.table);
        } catch (const zel::Error&) {
        }
        // Collected after the dictionary formats are applied, so that refilter() restores those
        // and not the fields' earlier ones.
        page.formats.clear();
        for (int i = 0; i < page.table->fieldCount(); ++i)
            if (const zel::db::Field* f = page.table->field(i); !f->displayFormat().isEmpty())
                page.formats.insert(f->name(), f->displayFormat());
    }
    if (page.table->isActive())
        for (int i = 0; i < page.table->fieldCount(); ++i) {
            const zel::db::Field* f = page.table->field(i);
            if (f->isVisible())
                fields << DetailFieldInfo{f->name(), f->type() == FieldType::AutoInc, f->isCalculated()};
        }
    const DetailLink first = pages_.empty() ? DetailLink() : pages_.front().link;
    const QStringList names = host_.detailColumnFields(*grid, page.link.table, saved, fields, first);
    const bool centred = ini.readBool(QStringLiteral("Control"), QStringLiteral("GridTitleAlign"), true);
    // The space is shared evenly but never below 60 pixels: 900 pixels give 6 fields 150 each,
    // while 20 fields would get 45 and are raised to 60, making the columns wider than the space.
    // The test for an empty list avoids dividing by zero.
    const int width = names.isEmpty() ? 80 : qMax(60, host_.detailColumnSpace() / int(names.size()));
    std::vector<zel::ui::GridColumn> columns;
    for (const QString& name : names) {
        zel::ui::GridColumn c;
        c.fieldName = name;
        GridTitleOfField(page.link.table, name, c.title);
        if (c.title.isEmpty())
            c.title = name;
        c.width = width;
        if (centred)
            c.titleAlignment = Qt::AlignCenter;
        const zel::db::Field* f = page.table->isActive() ? page.table->findField(name) : nullptr;
        c.titleButton = !f || TitleSortableType(f->type());
        if (f) {
            // The dictionary of the detail table says as for the main grid's columns.
            ColumnPlanOptions options;
            // writeDenied stays unset, because the field rights name the main table's fields and
            // could hit a detail field of the same name.
            options.administrator = session().UserLevel == 0;
            options.app = LookupApp{host_.detailContext().title, host_.detailContext().appIdText};
            const ColumnRule rule = GridColumnRule(page.link.table, name, f->type(), options);
            c.pickList = rule.pickList;
            c.pickListOnly = rule.closedList;
            c.readOnly = rule.readOnly;
            if (rule.readOnly)
                c.background = zel::text::colorFromDelphi(ReadOnlyColumnColor);
        }
        columns.push_back(c);
    }
    grid->setColumns(std::move(columns));
}

// Without a master dataset the details are closed; otherwise RefilterDetail sets each one and
// returns a text when it shows no rows. While any page is posting, all pages are left alone, not
// just that one.
void DetailPages::refilter()
{
    // A detail being posted posts its master again, which must not reopen the detail midway.
    for (const Page& page : pages_)
        if (page.posts && page.posts->posting())
            return;
    DataSet* master = host_.detailMasterSource() ? host_.detailMasterSource()->dataSet() : nullptr;
    for (Page& page : pages_) {
        QString reason;
        if (!master) {
            if (page.table->isActive())
                page.table->close();
        } else {
            reason = RefilterDetail(page.link, *master, *page.table);
            if (page.table->isActive())
                for (auto f = page.formats.cbegin(); f != page.formats.cend(); ++f)
                    if (zel::db::Field* field = page.table->findField(f.key()))
                        field->setDisplayFormat(f.value());
        }
        if (page.reason) {
            // An empty reason clears the label and hides it, so an earlier explanation does not
            // linger.
            page.reason->setText(reason.isEmpty() ? QString() : QStringLiteral("子表不显示记录：") + reason);
            page.reason->setVisible(!reason.isEmpty());
        }
    }
}

void DetailPages::titleClicked(int index, int column)
{
    // The index was captured when the page was built, so it is checked against the present pages.
    if (index < 0 || index >= int(pages_.size()))
        return;
    Page& page = pages_[size_t(index)];
    if (!page.grid || !page.table->isActive() || column < 0 || column >= page.grid->gridColumnCount())
        return;
    const zel::db::Field* f = page.grid->columnField(column);
    if (!f || f->isCalculated() || !TitleSortableType(f->type()))
        return;
    // Must run before sortField is updated, since it compares with the previous field. Clicking A
    // gives descending, A again ascending, then B descending; going back to A starts at
    // descending, as only the last field is remembered.
    page.sortDescending = page.sortField == f->name() ? !page.sortDescending : true;
    page.sortField = f->name();
    page.table->setSort(DetailTitleSort(f->name(), page.sortDescending));
    page.grid->setSortMarker(column,
                             page.sortDescending ? zel::ui::SortMarker::Descending : zel::ui::SortMarker::Ascending);
}

// The tab's text is the layout's key, so page i must be tab i. load() keeps this by adding one tab
// and one page per link.
void DetailPages::restoreLayouts()
{
    const IniFile ini(settings::viewFilePath());
    for (int i = 0; i < int(pages_.size()); ++i)
        if (pages_[size_t(i)].grid)
            pages_[size_t(i)].grid->restoreLayout(ini, host_.detailPageControl()->tabText(i));
}

// Uses the same tab texts as restoreLayouts(), so a tab renamed in between would not find its
// saved layout.
void DetailPages::saveLayouts()
{
    IniFile ini(settings::viewFilePath());
    for (int i = 0; i < int(pages_.size()); ++i)
        if (pages_[size_t(i)].grid)
            pages_[size_t(i)].grid->saveLayout(ini, host_.detailPageControl()->tabText(i));
}

} // namespace zel
