/*
 * Answers postcode lookups from three starting points: a click in the tree, a click on the map and
 * the find button each build a query, and all of them end in CreateListView, which replaces the
 * result list. The first show event loads the table's columns into fields_, which the find button
 * needs for its condition, and fills the tree. A click on a column title only reorders the rows
 * already listed and runs no query.
 */
#include "office/TfrmPostcode.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/query/Lookups.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "office/ProvinceMap.h"
#include "platform/db/Connection.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zel;

namespace {

// Only a caption: TreeView1Click recognises the root by its missing parent, not by this text.
const QString PostcodeRoot = QStringLiteral("全部");

// A list row that sorts by the text of the sorted column, letter case ignored.
class PostcodeItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Postcodes and area codes are compared as text as well, so "1000" sorts before "200". A row
    // that is not in a tree has no sort column and compares by column 0.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

TfrmPostcode::TfrmPostcode(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPostcode"));
    setWindowTitle(QStringLiteral("邮政编码区号查询系统"));
    resize(1000, 720);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setToolTip(QStringLiteral("单击查询"));

    Map = new ProvinceMap(this);

    auto* findBar = new QGroupBox(QStringLiteral("模糊查询"), this);
    findBar->setObjectName(QStringLiteral("GroupBox1"));
    edtValue = new QLineEdit(findBar);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->setToolTip(QStringLiteral("可以输入省份、城市、邮编或区号按回车进行查询"));
    auto* valueLabel = new QLabel(QStringLiteral("查询内容(&E)"), findBar);
    valueLabel->setBuddy(edtValue);
    cbField = new QComboBox(findBar);
    cbField->setObjectName(QStringLiteral("cbField"));
    cbField->addItems(PostcodeSearchChoices());
    cbField->setCurrentIndex(0);
    auto* fieldLabel = new QLabel(QStringLiteral("选择项目(&R)"), findBar);
    fieldLabel->setBuddy(cbField);
    btnQuery = officeui::button(QStringLiteral("查询(&S)"), "btnQuery", findBar);
    // As the default button it also answers the Enter key pressed in edtValue, so the edit needs
    // no connection of its own.
    btnQuery->setDefault(true);
    auto* findLayout = new QHBoxLayout(findBar);
    findLayout->addWidget(valueLabel);
    findLayout->addWidget(edtValue, 1);
    findLayout->addWidget(fieldLabel);
    findLayout->addWidget(cbField);
    findLayout->addWidget(btnQuery);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels(
        {QStringLiteral("省份"), QStringLiteral("城市"), QStringLiteral("邮编"), QStringLiteral("区号")});
    ListView1->setColumnWidth(0, 150);
    ListView1->setColumnWidth(1, 150);
    ListView1->setColumnWidth(2, 100);
    ListView1->setColumnWidth(3, 100);
    // A header view emits sectionClicked only for clickable sections; without this line the
    // connection to SortByColumn would never fire.
    ListView1->header()->setSectionsClickable(true);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(Map, 3);
    rightLayout->addWidget(findBar);
    rightLayout->addWidget(ListView1, 2);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(TreeView1);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 840});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(TreeView1, &QTreeWidget::itemClicked, this,
            Guarded([this](QTreeWidgetItem* item) { TreeView1Click(item); }));
    connect(Map, &ProvinceMap::provinceClicked, this,
            Guarded([this](const QString& name) { ShowProvincePostcodes(name); }));
    connect(btnQuery, &QPushButton::clicked, this, Guarded([this] { btnQueryClick(); }));
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
}

// Loads the data on the first show only. The flag is set before loading starts, so a later show
// does not load again even if the first attempt failed.
void TfrmPostcode::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    RunGuarded([this] {
        fields_.clear();
        for (const zel::db::ColumnInfo& c : LibraryConnection().columns(QStringLiteral("邮编大全")))
            fields_.append({c.name, c.type});
        FillProvinceTree();
    });
}

void TfrmPostcode::FillProvinceTree()
{
    // clear() deletes the old nodes; the new ones belong to the tree through the parent given to
    // their constructors, so nothing here has to be freed.
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, {PostcodeRoot});
    LibraryQuery q(ProvinceListSql());
    for (q.first(); !q.eof(); q.next())
        new QTreeWidgetItem(root, {q.trimmed(QStringLiteral("省份"))});
    TreeView1->expandAll();
}

void TfrmPostcode::TreeView1Click(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Just the province nodes have a parent. The root falls through to a search with an empty
    // condition instead of being looked up as a province name.
    if (item->parent()) {
        ShowProvincePostcodes(item->text(0));
        return;
    }
    LibraryQuery q(PostcodeSearchSql(QString()));
    CreateListView(q);
}

void TfrmPostcode::ShowProvincePostcodes(const QString& province)
{
    const LookupQuery query = ProvincePostcodesQuery(province);
    LibraryQuery q(query.sql, query.params);
    CreateListView(q);
}

void TfrmPostcode::btnQueryClick()
{
    // Depends on fields_, so the dialog must have been shown once before. The condition combines
    // the chosen item, the typed text and the SQL mode of the session.
    const QString condition = PostcodeCondition(fields_, cbField->currentText(), edtValue->text(),
                                                session().JetSqlMode);
    edtValue->setFocus();
    LibraryQuery q(PostcodeSearchSql(condition));
    CreateListView(q);
}

// Expects an open query and rewinds it, so its position on entry does not matter. The rows appear
// in the order of the query: automatic sorting is off, so an earlier click on a column title does
// not carry over to the new result.
void TfrmPostcode::CreateListView(LibraryQuery& q)
{
    ListView1->clear();
    // The rows are collected first and added in one call, so the view handles one insertion
    // instead of one per row.
    QList<QTreeWidgetItem*> items;
    for (q.first(); !q.eof(); q.next()) {
        items << new PostcodeItem(QStringList{q.trimmed(QStringLiteral("省份")), q.trimmed(QStringLiteral("城市")),
                                              q.trimmed(QStringLiteral("邮编")), q.trimmed(QStringLiteral("区号"))});
    }
    ListView1->addTopLevelItems(items);
}

void TfrmPostcode::SortByColumn(int column)
{
    ListView1->sortItems(column, Qt::AscendingOrder);
}

void ShowPostcodeLookup()
{
    TfrmPostcode dialog;
    dialog.exec();
}
