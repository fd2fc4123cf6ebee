/*
 * Lets a user define how detail tables hang on the master table of one application, as rows of
 * usys_mastdetail with that application's ID. The bound controls of the first page and the grid of
 * the second both work on Table1, the controls through DataSource1. Handlers on Table1 limit,
 * number and check the rows, so the rules hold whichever control starts the change. Choosing a
 * detail table or file first puts the row into edit state, then writes its name and refills the
 * lists of detail fields. The constructor attaches the handlers before it opens the table, and the
 * destructor detaches the table again.
 */
#include "definition/TfrmRelation.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/SlotGuard.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/LibraryQuery.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/sources/ExternalTable.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbNavigator.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zel;

using zel::db::DataSet;

namespace {

// Both the limit on rows per application and the highest DetailId. The warning shown in
// beforeInsert spells the 10 out in its text, so the two have to change together.
constexpr int MaxDetails = 10;

// The field names of a dBase (.dbf) or Paradox (.db) file, in column order. Throws what the
// reader throws when the file cannot be read.
QStringList FileFieldList(const QString& path)
{
    auto source = zel::sources::openSourceFile(path);
    QStringList names;
    for (const zel::sources::ExternalColumn& c : source->table(zel::sources::tableNameOfFile(path))->columns())
        names << c.name;
    return names;
}

} // namespace

// Gives the lowest number from 1 to MaxDetails that is not in use, so gaps left by deleted rows
// are filled first: {1, 2, 4} gives 3. The result is 0 when all ten are taken.
int NextDetailId(const QList<int>& used)
{
    for (int n = 1; n <= MaxDetails; ++n)
        if (!used.contains(n))
            return n;
    return 0;
}

// Column names of a table in the library database. A DbError is swallowed and gives an empty list,
// so the dialog still opens and the field names can have no suggestions; other exceptions pass
// through.
QStringList TfrmRelation::FillFieldList(const QString& table)
{
    QStringList names;
    try {
        for (const zel::db::ColumnInfo& c : LibraryConnection().columns(table.trimmed()))
            names << c.name;
    } catch (const zel::db::DbError&) {
    }
    return names;
}

// The title serves twice: it is shown as the form name, and it stands in as the master table's
// name when the registry gives none.
TfrmRelation::TfrmRelation(int applicationId, const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRelation"));
    setWindowTitle(QStringLiteral("主子表关联定义"));
    MasterAppID = applicationId;

    Table1 = new zel::db::Table(&LibraryConnection(), this);
    Table1->setObjectName(QStringLiteral("Table1"));
    Table1->setTableName(QStringLiteral("usys_mastdetail"));
    // Limits the table to the rows of this application. The row count, the limit of ten and the
    // numbering therefore apply per application, not to the whole of usys_mastdetail.
    Table1->setRange(QStringLiteral("ID=:id"), {{QStringLiteral("id"), applicationId}});
    DataSource1 = new DataSource(this);

    auto* outer = new QVBoxLayout(this);
    DBNavigator1 = new zel::ui::DbNavigator([](const std::function<void()>& f) { RunGuarded(f); }, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->confirmDelete = [] { return true; }; // the table asks before a delete
    auto* top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch();
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    top->addWidget(close);
    outer->addLayout(top);

    PageControl1 = new QTabWidget(this);
    outer->addWidget(PageControl1);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    FormName = new QLineEdit(title, page);
    FormName->setReadOnly(true);
    form->addRow(QStringLiteral("窗体名称"), FormName);
    DetailIdEdit = new zel::ui::DbEdit(page);
    DetailIdEdit->bind(DataSource1, QStringLiteral("DetailId"));
    // Read-only because onNewRecord assigns the number.
    DetailIdEdit->setReadOnly(true);
    form->addRow(QStringLiteral("子表编号"), DetailIdEdit);
    SecondTable = new zel::ui::DbComboBox(page);
    SecondTable->bind(DataSource1, QStringLiteral("SecondTable"));
    ChooseFile = new QPushButton(QStringLiteral("..."), page);
    ChooseFile->hide();
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(SecondTable, 1);
    tableRow->addWidget(ChooseFile);
    form->addRow(QStringLiteral("子表名称"), tableRow);
    DetailTitle = new zel::ui::DbEdit(page);
    DetailTitle->bind(DataSource1, QStringLiteral("DetailTitle"));
    form->addRow(QStringLiteral("子表标题"), DetailTitle);
    const auto combo = [this, page](const char* field) {
        auto* c = new zel::ui::DbComboBox(page);
        c->bind(DataSource1, QString::fromUtf8(field));
        return c;
    };
    MField1 = combo("MField1");
    DField1 = combo("DField1");
    MField2 = combo("MField2");
    DField2 = combo("DField2");
    form->addRow(QStringLiteral("主表关联项1"), MField1);
    form->addRow(QStringLiteral("子表关联项1"), DField1);
    form->addRow(QStringLiteral("主表关联项2"), MField2);
    form->addRow(QStringLiteral("子表关联项2"), DField2);
    SFilter = new zel::ui::DbEdit(page);
    SFilter->bind(DataSource1, QStringLiteral("sFilter"));
    form->addRow(QStringLiteral("条件"), SFilter);
    form->addRow(new QLabel(QStringLiteral("(注:相关联的数据项应具有相同的数据类型)"), page));
    PageControl1->addTab(page, QStringLiteral("关系定义"));
    DBGrid1 = new zel::ui::DataGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    PageControl1->addTab(DBGrid1, QStringLiteral("已定义关系"));
    StatusBar1 = new QStatusBar(this);
    outer->addWidget(StatusBar1);

    // The master table: the application's own table, or a table named like the application.
    try {
        LibraryQuery q(QStringLiteral("select FirstTable from usys_system where ID=:id"),
                       {{QStringLiteral("id"), applicationId}});
        MasterTable = q.isEmpty() ? QString() : q.trimmed(QStringLiteral("FirstTable"));
    } catch (const zel::db::DbError&) {
    }
    // Reached with an empty name when the application has no registry row, when its FirstTable is
    // blank, or when the query failed.
    if (MasterTable.isEmpty())
        MasterTable = title;
    // Both master lists are filled once, here, since the master table stays the same while the
    // dialog is open; the detail lists are refilled with each choice of a table or file.
    const QStringList masterFields = FillFieldList(MasterTable);
    MField1->addItems(masterFields);
    MField2->addItems(masterFields);
    try {
        QStringList tables;
        for (const QString& t : LibraryConnection().tableNames())
            if (!zel::IsSystemTableName(t))
                tables << t;
        SecondTable->addItems(tables);
    } catch (const zel::db::DbError&) {
        ChooseFile->show(); // no table list: a file is chosen instead
    }
    connect(ChooseFile, &QPushButton::clicked, this, Guarded([this] { detailFileChosen(); }));
    // textActivated fires only when the user picks an entry, not when the program changes the
    // text. Showing another row therefore does not run detailTableChosen, which would overwrite
    // that row's title.
    connect(SecondTable, &QComboBox::textActivated, this, Guarded([this](const QString& t) { detailTableChosen(t); }));

    // The rules of the rows.
    Table1->beforeInsert.add(this, [](DataSet& ds) {
        // Tested before the new row exists: with nine rows the tenth is let through, with ten the
        // next one is refused.
        if (ds.recordCount() >= MaxDetails) {
            ShowMessageBox(QStringLiteral("子表个数定义只能是10个"), MessageIcon::Warning);
            throw zel::db::Abort{};
        }
    });
    Table1->onNewRecord.add(this, [this](DataSet& ds) {
        QList<int> used;
        const zel::db::Field* id = ds.fieldByName(QStringLiteral("DetailId"));
        for (int r = 0; r < ds.recordCount(); ++r)
            used << int(id->valueAt(r).toLongLong());
        // Without the master ID the new row would fall outside the range set on Table1 and belong
        // to no application.
        ds.fieldByName(QStringLiteral("ID"))->setAsInteger(MasterAppID);
        // beforeInsert lets a row through only below ten existing ones, so at least one number
        // from 1 to 10 is still free here.
        ds.fieldByName(QStringLiteral("DetailId"))->setAsInteger(NextDetailId(used));
    });
    // A row needs a detail table and a title that are not just blanks. The table is checked first,
    // and each refusal puts the focus on the control to fill in before Abort stops the post.
    Table1->beforePost.add(this, [this](DataSet& ds) {
        if (ds.fieldByName(QStringLiteral("SecondTable"))->asString().trimmed().isEmpty()) {
            ShowMessageBox(QStringLiteral("输入子表名称！"), MessageIcon::Warning);
            SecondTable->setFocus();
            throw zel::db::Abort{};
        }
        if (ds.fieldByName(QStringLiteral("DetailTitle"))->asString().trimmed().isEmpty()) {
            ShowMessageBox(QStringLiteral("输入子表标题！"), MessageIcon::Warning);
            DetailTitle->setFocus();
            throw zel::db::Abort{};
        }
    });
    Table1->beforeDelete.add(this, [](DataSet&) {
        if (!AskYesNo(QStringLiteral("确定要删除这条数据吗?")))
            throw zel::db::Abort{};
    });
    connect(DataSource1, &DataSource::dataChange, this, [this] { showCount(); });

    // Opened only now, with the handlers in place, and then handed to the data source and the
    // grid, which thus get an open table.
    Table1->open();
    DataSource1->setDataSet(Table1);
    DBNavigator1->setDataSource(DataSource1);
    DBGrid1->setDataSet(Table1);
    std::vector<zel::ui::GridColumn> columns;
    for (const auto& [field, caption] : {std::pair{"DetailTitle", "子表标题"},
                                         {"SecondTable", "子表名称"},
                                         {"MField1", "主表关联项1"},
                                         {"DField1", "子表关联项1"},
                                         {"MField2", "主表关联项2"},
                                         {"DField2", "子表关联项2"},
                                         {"sFilter", "条件"},
                                         {"DetailId", "子表编号"}}) {
        zel::ui::GridColumn c;
        c.fieldName = QString::fromUtf8(field);
        c.title = QString::fromUtf8(caption);
        columns.push_back(c);
    }
    DBGrid1->setColumns(std::move(columns));
    // Offers the fields of the first row's detail table at once; with no rows yet, the detail
    // lists stay empty until a table or file is chosen.
    if (!Table1->isEmpty())
        detailFieldsOf(Table1->fieldByName(QStringLiteral("SecondTable"))->asString());
    showCount();
    resize(560, 480);
}

// Table1 is the dialog's first child, and Qt deletes children in the order they were added, so it
// would go before the grid and the data source. Detaching both here keeps them from holding a
// deleted table.
TfrmRelation::~TfrmRelation()
{
    DBGrid1->setDataSet(nullptr);
    DataSource1->setDataSet(nullptr);
}

// Makes the current row writable before a field is set from code. A row already being edited or
// inserted is left alone, so its pending values survive; an empty table gets a new row, which runs
// the numbering in onNewRecord.
void TfrmRelation::editRow()
{
    if (Table1->state() != DataSet::State::Browse)
        return;
    if (Table1->isEmpty())
        Table1->append();
    else
        Table1->edit();
}

// The table name also becomes the title, replacing whatever title was there; the user can change
// it afterwards.
void TfrmRelation::detailTableChosen(const QString& table)
{
    editRow();
    Table1->fieldByName(QStringLiteral("SecondTable"))->setAsString(table);
    Table1->fieldByName(QStringLiteral("DetailTitle"))->setAsString(table);
    detailFieldsOf(table);
}

void TfrmRelation::detailFileChosen()
{
    zel::FileDialogRequest request;
    request.title = QStringLiteral("选择库文件");
    request.filter = QStringLiteral("数据库文件(*.db;*.dbf)|*.db;*.dbf");
    request.folder = ProgramDir;
    const QString chosen = zel::FileDialogHook(request);
    if (chosen.isEmpty())
        return;
    // The file is read before anything changes: one that cannot be read leaves the row as it was.
    QStringList fields;
    try {
        fields = FileFieldList(chosen);
    } catch (const std::exception& e) {
        ShowMessageBox(zel::sources::readErrorText(e, chosen), MessageIcon::Error);
        return;
    }
    QString file = chosen;
    // A file below the program folder is stored relative to it. cleanPath drops a trailing slash,
    // so exactly one is added: with ProgramDir "/app/", "/app/data/a.dbf" becomes "data/a.dbf". A
    // file elsewhere keeps its full path.
    const QString dir = QDir::cleanPath(ProgramDir) + QLatin1Char('/');
    if (file.startsWith(dir))
        file = file.mid(dir.size());
    editRow();
    Table1->fieldByName(QStringLiteral("SecondTable"))->setAsString(file);
    // Passes on the names already read from the file, because detailFieldsOf would look the name
    // up in the library database.
    fillDetailFields(fields);
}

void TfrmRelation::detailFieldsOf(const QString& table)
{
    fillDetailFields(FillFieldList(table));
}

// Replaces the choices of both detail field lists. Clearing a combo box also empties its edit
// text, so the text is saved first and put back, even when the new list does not contain it.
void TfrmRelation::fillDetailFields(const QStringList& fields)
{
    for (zel::ui::DbComboBox* c : {DField1, DField2}) {
        const QString text = c->currentText();
        c->clear();
        c->addItems(fields);
        c->setEditText(text);
    }
}

// Runs on each dataChange of DataSource1 and once at the end of the constructor. A closed table
// counts as 0 rows.
void TfrmRelation::showCount()
{
    StatusBar1->showMessage(QStringLiteral("[") + FormName->text() + QStringLiteral("]子表个数：")
                            + QString::number(Table1->isActive() ? Table1->recordCount() : 0));
}
