/*
 * Finds rows of one table that agree in the chosen fields, shows them and can delete the surplus
 * ones. The dialog opens its own table by name and makes one check box per visible field; runCheck
 * turns the ticked boxes into a grouping query with one row per group. A double click on such a
 * row has showGroup list the rows behind it, and deleteSurplus removes the extra rows and runs the
 * check again. The field list stored by runCheck ties these steps together, so a check must run
 * before either of the others.
 */
#include "dataview/TfrmCheck.h"

#include "dataview/FindDialogs.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/directory/Dictionary.h"
#include "library/query/FindRules.h"
#include "library/records/CarryFields.h"
#include "library/records/DetailBinding.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

using zel::db::DataSet;
using zel::db::Field;

namespace zel {

namespace {

// A page of a grid under its record navigator over a dataset; a dataset the user may not change
// gets the moves only, and asks before a row is deleted.
zel::ui::DbNavigator* navigatedPage(QWidget* page, zel::ui::DataGrid* grid, DataSet* dataSet, bool changes,
                                    const char* name)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    const zel::ui::CommandGuard guard = [](const std::function<void()>& f) { RunGuarded(f); };
    auto* navigator = new zel::ui::DbNavigator(guard, page);
    navigator->setObjectName(QString::fromLatin1(name));
    // Refresh is taken out of the full set by masking its bit. The navigator is returned so that a
    // caller can put another set in place, as the table page does.
    navigator->setVisibleButtons(changes ? zel::ui::DbNavigator::Buttons(zel::ui::DbNavigator::All)
                                         & ~zel::ui::DbNavigator::Buttons(zel::ui::DbNavigator::Refresh)
                                         : zel::ui::DbNavigator::Buttons(zel::ui::DbNavigator::Moves));
    navigator->useRecordHints();
    navigator->confirmDelete = [] { return true; }; // the dataset asks
    GuardDetailRows(*dataSet, dataSet, [changes] { return RecordEditRights{changes, changes, changes}; });
    auto* source = new DataSource(page);
    source->setDataSet(dataSet);
    navigator->setDataSource(source);
    layout->addWidget(navigator);
    layout->addWidget(grid, 1);
    return navigator;
}

zel::ui::GridColumn gridColumn(const QString& field, const QString& title)
{
    zel::ui::GridColumn c;
    c.fieldName = field;
    c.title = title;
    return c;
}

class TfrmCheck : public QDialog {
public:
    TfrmCheck(const QString& table, bool readOnly, const QString& title)
        : table_(table), title_(title), readOnly_(readOnly)
    {
        setObjectName(QStringLiteral("TfrmCheck"));
        setWindowTitle(QStringLiteral("数据查重"));
        resize(1000, 700);
        auto* layout = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        auto* heading = new QLabel(title_.isEmpty() ? QStringLiteral("数据查重")
                                                    : QStringLiteral("    ") + title_ + QStringLiteral("模块数据查重"),
                                   this);
        top->addWidget(heading, 1);
        auto* close = AddFindButton(this, top, "BitBtn2", QStringLiteral("关闭"), QStringLiteral("关闭数据查重窗口"));
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        layout->addLayout(top);
        auto* body = new QHBoxLayout;
        // The pages are addressed by number elsewhere: 0 the table, 1 the fields, 2 the result, 3
        // the rows of one group. A change in the order of the addTab calls must be carried into
        // those numbers.
        pages_ = new QTabWidget(this);
        pages_->setObjectName(QStringLiteral("PageControl1"));
        body->addWidget(pages_, 1);
        auto* side = new QVBoxLayout;
        auto* check = AddFindButton(this, side, "btnCheck", QStringLiteral("查重"), QStringLiteral("单个数据表查重"));
        includeUnique_ = AddFindCheck(this, side, "CheckBox2", QStringLiteral("包括不重复"), false,
                                      QStringLiteral("查重结果包括不重复的记录"));
        delete_ = AddFindButton(this, side, "btnDelete", QStringLiteral("删除"),
                                QStringLiteral("删除查重结果重复的记录，只保留最开始的一条！"));
        delete_->hide();
        side->addStretch();
        body->addLayout(side);
        layout->addLayout(body);
        status_ = new QStatusBar(this);
        layout->addWidget(status_);

        // The table and both queries are children of the dialog and go with it. The table is
        // opened already here, because the check boxes are made from its fields.
        zel::db::Connection* db = OpenLibraryConnection();
        table1_ = new zel::db::Table(db, this);
        table1_->setTableName(table);
        table1_->open();
        result_ = new zel::db::Query(db, this);
        group_ = new zel::db::Query(db, this);

        auto* grid1 = new zel::ui::DataGrid;
        grid1->setReadOnly(true);
        grid1->setDataSet(table1_);
        auto* tablePage = new QWidget;
        // The table's grid takes no typing: its navigator moves and, for a user who may, deletes.
        navigatedPage(tablePage, grid1, table1_, !readOnly_, "DBNavigator2")
            ->setVisibleButtons(readOnly_ ? zel::ui::DbNavigator::Buttons(zel::ui::DbNavigator::Moves)
                                          : zel::ui::DbNavigator::Moves | zel::ui::DbNavigator::Delete);
        pages_->addTab(tablePage, QStringLiteral("数据表"));
        auto* boxPage = new QWidget;
        auto* boxes = new QGridLayout(boxPage);
        int i = 0;
        for (Field* f : table1_->fields()) {
            if (!f->isVisible())
                continue;
            QString caption;
            CaptionOfField(title_, f->name(), caption);
            auto* box = new QCheckBox(caption, boxPage);
            // The tool tip holds the real field name; checkedFields reads it back from there,
            // since the text of the box is only a caption.
            box->setToolTip(f->name());
            const FieldType t = f->type();
            // An auto-increment value normally differs in every row, so grouping by it would find
            // no duplicates; the long text and binary types are left out as well. Such a box is
            // disabled and unticked, and 全选 passes over it.
            const bool usable = !(t == FieldType::AutoInc || t == FieldType::Blob || t == FieldType::Memo
                                  || t == FieldType::Graphic || t == FieldType::FmtMemo || t == FieldType::VarBytes);
            box->setEnabled(usable);
            box->setChecked(usable);
            // Twelve boxes to a column, filled downwards: the fourteenth box has i = 13 and lands
            // in row 1 of column 1. Row 12, below them, is left for 全选.
            boxes->addWidget(box, i % 12, i / 12);
            boxes_ << box;
            grid1->addColumn(gridColumn(f->name(), caption));
            ++i;
        }
        auto* all = new QCheckBox(QStringLiteral("全选"), boxPage);
        all->setChecked(true);
        boxes->addWidget(all, 12, 0);
        connect(all, &QCheckBox::clicked, this, [this](bool on) {
            for (QCheckBox* b : boxes_)
                if (b->isEnabled())
                    b->setChecked(on);
        });
        auto* scroll = new QScrollArea;
        scroll->setWidget(boxPage);
        pages_->addTab(scroll, QStringLiteral("查重字段"));
        resultGrid_ = new zel::ui::DataGrid;
        resultGrid_->setReadOnly(true);
        resultGrid_->setToolTip(QStringLiteral("双击显示重复的记录"));
        pages_->addTab(resultGrid_, QStringLiteral("查重结果"));
        groupGrid_ = new zel::ui::DataGrid;
        // Typing into the rows of a group takes more than the right to change the table: the user
        // level must be 0 too.
        groupGrid_->setReadOnly(readOnly || session().UserLevel != 0);
        auto* groupPage = new QWidget;
        navigatedPage(groupPage, groupGrid_, group_, !groupGrid_->isReadOnly(), "DBNavigator1");
        pages_->addTab(groupPage, QStringLiteral("重复数据"));
        pages_->setTabVisible(3, false);
        status_->showMessage(QStringLiteral("数据表1:%1").arg(table1_->recordCount()));

        connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
            includeUnique_->setEnabled(page == 1);
            delete_->setVisible(page == 2 && hasResult() && !readOnly_);
        });
        // The first page became current before the connection above was made, so its state is set
        // by hand.
        includeUnique_->setEnabled(false);
        connect(check, &QPushButton::clicked, this, Guarded([this] { runCheck(); }));
        connect(resultGrid_, &QAbstractItemView::doubleClicked, this, Guarded([this](const QModelIndex& index) {
                    // Grid rows count from 0 and record numbers from 1, so row 4 is record 5. The
                    // test against recordCount keeps out a row past the end of the result.
                    if (hasResult() && index.isValid() && index.row() < result_->recordCount())
                        result_->setRecNo(index.row() + 1);
                    showGroup();
                }));
        connect(delete_, &QPushButton::clicked, this, Guarded([this] { deleteSurplus(); }));
    }

    bool hasResult() const { return result_->isActive() && !result_->isEmpty(); }

    QStringList checkedFields() const
    {
        QStringList fields;
        for (QCheckBox* b : boxes_)
            if (b->isEnabled() && b->isChecked())
                fields << b->toolTip();
        return fields;
    }

    void runCheck()
    {
        // Kept beyond this call: showGroup and deleteSurplus go by this list and not by the boxes,
        // which the user may have changed since.
        fields_ = checkedFields();
        if (fields_.isEmpty()) {
            ShowMessageBox(QStringLiteral("请选择查重字段!"), MessageIcon::Information);
            pages_->setCurrentIndex(1);
            return;
        }
        result_->close();
        result_->setSql(DuplicateGroupSql(BracketName(table_), fields_, includeUnique_->isChecked()));
        result_->open();
        std::vector<zel::ui::GridColumn> columns;
        // The last column is the count of the group, and those before it are the checked fields.
        // With two fields there are three columns, and c = 2 keeps the caption 记录数.
        for (int c = 0; c < result_->fieldCount(); ++c) {
            QString caption = QStringLiteral("记录数");
            if (c + 1 < result_->fieldCount())
                CaptionOfField(title_, result_->field(c)->name(), caption);
            columns.push_back(gridColumn(result_->field(c)->name(), caption));
        }
        resultGrid_->setDataSet(result_);
        resultGrid_->setColumns(columns);
        pages_->setCurrentIndex(2);
        pages_->setTabVisible(3, hasResult());
        // Set here as well as in the page handler, because currentChanged is not sent when the
        // result page is already the one shown, as after a deletion.
        delete_->setVisible(hasResult() && !readOnly_);
        status_->showMessage(QStringLiteral("查重结果:%1").arg(result_->recordCount()));
    }

    // Builds a filter from the current record of result_: the field names come from fields_, the
    // values and types from the result's columns. Column c of the result must therefore stand for
    // entry c of fields_, and the loop stops before the count column, which is no field of the
    // table.
    void showGroup()
    {
        if (!hasResult())
            return;
        QList<FindField> columns;
        QList<QVariant> values;
        for (int c = 0; c + 1 < result_->fieldCount(); ++c) {
            columns << FindField{fields_.value(c), result_->field(c)->type()};
            values << result_->field(c)->value();
        }
        group_->close();
        group_->setSql(QStringLiteral("select * from ") + BracketName(table_));
        group_->setFilter(DuplicateGroupFilter(columns, values));
        group_->setFiltered(true);
        group_->open();
        std::vector<zel::ui::GridColumn> cols;
        for (int c = 0; c < group_->fieldCount() && c < boxes_.size(); ++c)
            cols.push_back(gridColumn(group_->field(c)->name(), boxes_.at(c)->text()));
        groupGrid_->setDataSet(group_);
        groupGrid_->setColumns(cols);
        pages_->setCurrentIndex(3);
    }

    // Keeps the first row of each group in table order; every other row of the group goes, in one
    // transaction.
    void deleteSurplus()
    {
        if (!AskYesNo(QStringLiteral("是否确定要删除查重的记录吗？")))
            return;
        zel::db::Connection* db = OpenLibraryConnection();
        int count = 0;
        {
            // The inner block ends the transaction before the table is read again below. The
            // commit is reached only if the delete did not throw.
            zel::db::Transaction transaction(*db);
            count = db->execute(DuplicateSurplusDeleteSql(BracketName(table_), fields_));
            transaction.commit();
        }
        status_->showMessage(QStringLiteral("已删除重复记录%1条!").arg(count));
        ShowMessageBox(QStringLiteral("共删除记录%1条!").arg(count), MessageIcon::Information);
        // The table is read again first, so that its grid drops the deleted rows; the check then
        // replaces the old result, which still lists groups that are gone.
        table1_->requery();
        runCheck();
    }

    QString table_;

    QString title_;
    bool readOnly_;
    // The fields taken by the last runCheck, in the order of the result's leading columns.
    QStringList fields_;
    QTabWidget* pages_;
    QCheckBox* includeUnique_;
    QPushButton* delete_;
    QStatusBar* status_;
    zel::db::Table* table1_;
    zel::db::Query* result_;
    zel::db::Query* group_;
    zel::ui::DataGrid* resultGrid_;
    zel::ui::DataGrid* groupGrid_;
    // One box per visible field of the table, in field order, the disabled ones included.
    QList<QCheckBox*> boxes_;
};

} // namespace

// The dataset is only tested for null, as a sign that a table is chosen; the dialog opens the
// table by name on its own. The call returns when the dialog is closed.
void ShowDuplicateCheck(const QString& table, DataSet* dataSet, bool readOnly, const QString& title)
{
    if (!dataSet) {
        ShowMessageBox(QStringLiteral("请先选择数据表!"), MessageIcon::Information);
        return;
    }
    TfrmCheck dialog(table, readOnly, title);
    dialog.exec();
}

} // namespace zel
