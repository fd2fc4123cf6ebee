/*
 * Lets the user compose conditions and a sort order for one table and opens the result in a query
 * supplied by the caller. Choosing a field loads its values and operators, Button1Click turns
 * field, operator and value into SQL text in Memo1, and ApplyQuery builds the statement from that
 * memo and the sort list. Memo1 is what gets executed; ListBox1 only shows the conditions in
 * words, though its count decides whether a condition is the first. The dialog lives as long as
 * the result query, so conditions and sort order are still there when it is shown again.
 */
#include "dataview/TfrmQuery.h"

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
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/ErrorText.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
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

TfrmQuery::TfrmQuery(DataSet* baseTable, const QString& baseTableName, DataSet* fieldSource,
                     zel::db::Query* resultQuery, const QString& rowFilter, const QString& title)
    : BaseTableName(baseTableName), RowFilter(rowFilter), ResultQuery(resultQuery)
{
    setObjectName(QStringLiteral("TfrmQuery"));
    setWindowTitle(QStringLiteral("查询"));
    resize(620, 460);
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    layout->addWidget(pages);
    auto* page = new QWidget;
    pages->addTab(page, QStringLiteral("查询"));
    auto* grid = new QGridLayout(page);
    FieldComboBox = new QComboBox(page);
    FieldComboBox->setObjectName(QStringLiteral("FieldComboBox"));
    FieldComboBox->setToolTip(QStringLiteral("可查询字段列表"));
    OpCombo = new QComboBox(page);
    OpCombo->setObjectName(QStringLiteral("OpCombo"));
    LowEdit = new QLineEdit(page);
    LowEdit->setObjectName(QStringLiteral("LowEdit"));
    MatchCombo = new QComboBox(page);
    MatchCombo->setObjectName(QStringLiteral("MatchCombo"));
    MatchCombo->setToolTip(QStringLiteral("查询字段可选值"));
    MatchCombo->setMinimumWidth(160);
    grid->addWidget(FieldComboBox, 0, 0);
    grid->addWidget(OpCombo, 0, 1);
    grid->addWidget(LowEdit, 0, 2);
    grid->addWidget(MatchCombo, 0, 3);
    auto* andButton = new QRadioButton(QStringLiteral("并且"), page);
    orButton = new QRadioButton(QStringLiteral("或者"), page);
    // Both radios share one parent and so exclude each other; reading orButton alone is enough to
    // know the joiner.
    orButton->setChecked(true);
    auto* add = new QPushButton(QStringLiteral("添加"), page);
    add->setObjectName(QStringLiteral("Button1"));
    auto* remove = new QPushButton(QStringLiteral("删除"), page);
    remove->setObjectName(QStringLiteral("Button5"));
    auto* row = new QHBoxLayout;
    row->addWidget(andButton);
    row->addWidget(orButton);
    row->addStretch();
    row->addWidget(add);
    row->addWidget(remove);
    grid->addLayout(row, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("条件列表"), page), 2, 0);
    ListBox1 = new QListWidget(page);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    grid->addWidget(ListBox1, 3, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("条件表达式"), page), 4, 0);
    auto* editButton = new QPushButton(QStringLiteral("编辑"), page);
    editButton->setObjectName(QStringLiteral("SpeedButton1"));
    editButton->setCheckable(true);
    grid->addWidget(editButton, 4, 3);
    Memo1 = new QTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setAcceptRichText(false);
    grid->addWidget(Memo1, 5, 0, 1, 4);

    auto* sortPage = new QWidget;
    pages->addTab(sortPage, QStringLiteral("排序"));
    auto* sortRow = new QHBoxLayout(sortPage);
    UnsortListBox = new QListWidget(sortPage);
    UnsortListBox->setObjectName(QStringLiteral("UnsortListBox"));
    SortListBox = new QListWidget(sortPage);
    SortListBox->setObjectName(QStringLiteral("SortListBox"));
    auto* moves = new QVBoxLayout;
    auto* right = AddFindButton(sortPage, moves, "RightBtn", QStringLiteral(">"));
    auto* allRight = AddFindButton(sortPage, moves, "AllRightBtn", QStringLiteral(">>"));
    auto* left = AddFindButton(sortPage, moves, "LeftBtn", QStringLiteral("<"));
    auto* allLeft = AddFindButton(sortPage, moves, "AllLeftBtn", QStringLiteral("<<"));
    auto* up = AddFindButton(sortPage, moves, "UpBtn", QStringLiteral("↑"));
    auto* down = AddFindButton(sortPage, moves, "DownBtn", QStringLiteral("↓"));
    sortRow->addWidget(UnsortListBox);
    sortRow->addLayout(moves);
    auto* sortSide = new QVBoxLayout;
    sortSide->addWidget(SortListBox);
    sortSide->addWidget(new QLabel(QStringLiteral("选中复选框字段降序，否则升序"), sortPage));
    sortRow->addLayout(sortSide);

    auto* buttons = new QDialogButtonBox(this);
    // ActionRole keeps the button box from signalling acceptance by itself. The dialog is accepted
    // only by the click handler below, after ApplyQuery has succeeded.
    auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::ActionRole);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(buttons);

    // The fields offered are those a user enters (not the internal ID); the result has them all.
    DataSet* source = fieldSource ? fieldSource : baseTable;
    if (source) {
        // Two sets come out of the loop: resultColumns_, the visible, non-calculated fields that
        // are selected, and the narrower set offered for conditions and sorting.
        const QStringList offered = CarryableFields(*source);
        for (Field* f : source->fields()) {
            if (f->isCalculated() || !f->isVisible())
                continue;
            resultColumns_ << f->name();
            if (!offered.contains(f->name()))
                continue;
            QString caption;
            CaptionOfField(title, f->name(), caption);
            FieldComboBox->addItem(caption);
            // QueryFieldNames and fieldTypes_ grow in step with FieldComboBox, so one combo index
            // addresses all three. Skipping or sorting entries in just one of them would attach
            // conditions to the wrong field.
            QueryFieldNames << f->name();
            fieldTypes_ << qMakePair(f->name(), int(f->type()));
            auto* item = new QListWidgetItem(caption, UnsortListBox);
            // The list shows the caption; the real field name travels with the item, and
            // ApplyQuery reads it for the order clause.
            item->setData(Qt::UserRole, f->name());
        }
    }
    // The count is taken once, here, and later decides whether FieldComboBoxChange loads the
    // distinct values.
    if (baseTable && baseTable->isActive())
        BaseRecordCount = baseTable->recordCount();

    // Moves one item between the two sort lists and selects it there. A row of -1, meaning no
    // selection, does nothing. takeItem hands over ownership, and addItem passes it to the other
    // list, so the item and its field name survive the move.
    auto moveItem = [](QListWidget* from, QListWidget* to, int row, bool checkable) {
        if (row < 0)
            return;
        QListWidgetItem* item = from->takeItem(row);
        // The check box marks descending order and belongs only to the sorted list. On the way
        // back the flag is removed and the check state set to an invalid value, because Qt draws a
        // box as long as a state is stored. Coming in again, the field starts as ascending.
        item->setFlags(checkable ? item->flags() | Qt::ItemIsUserCheckable : item->flags() & ~Qt::ItemIsUserCheckable);
        if (checkable)
            item->setCheckState(Qt::Unchecked);
        else
            item->setData(Qt::CheckStateRole, QVariant());
        to->addItem(item);
        to->setCurrentItem(item);
    };
    connect(right, &QPushButton::clicked, this,
            [=, this] { moveItem(UnsortListBox, SortListBox, UnsortListBox->currentRow(), true); });
    connect(UnsortListBox, &QListWidget::itemDoubleClicked, this,
            [=, this] { moveItem(UnsortListBox, SortListBox, UnsortListBox->currentRow(), true); });
    connect(left, &QPushButton::clicked, this,
            [=, this] { moveItem(SortListBox, UnsortListBox, SortListBox->currentRow(), false); });
    connect(allRight, &QPushButton::clicked, this, [=, this] {
        // Taking row 0 until the list is empty keeps the order: A, B, C arrive as A, B, C.
        while (UnsortListBox->count() > 0)
            moveItem(UnsortListBox, SortListBox, 0, true);
    });
    connect(allLeft, &QPushButton::clicked, this, [=, this] {
        while (SortListBox->count() > 0)
            moveItem(SortListBox, UnsortListBox, 0, false);
    });
    // Shifts the selected sort field by one place; at either end, or without a selection, nothing
    // happens. With A, B, C and B moved down, taking row 1 leaves A, C, and inserting at 2 gives
    // A, C, B.
    auto swap = [this](int delta) {
        const int r = SortListBox->currentRow();
        if (r < 0 || r + delta < 0 || r + delta >= SortListBox->count())
            return;
        QListWidgetItem* item = SortListBox->takeItem(r);
        SortListBox->insertItem(r + delta, item);
        SortListBox->setCurrentItem(item);
    };
    connect(up, &QPushButton::clicked, this, [=] { swap(-1); });
    connect(down, &QPushButton::clicked, this, [=] { swap(1); });

    connect(FieldComboBox, &QComboBox::currentIndexChanged, this, Guarded([this] { FieldComboBoxChange(); }));
    // textEdited fires only for typing, so the setText from MatchCombo and the clear() on a field
    // change do not filter the list again.
    connect(LowEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        QStringList shown = text.isEmpty() ? values_ : FilterByPinyinInitials(values_, text);
        // When nothing matches, the full list is offered rather than an empty one.
        if (shown.isEmpty())
            shown = values_;
        MatchCombo->blockSignals(true);
        MatchCombo->clear();
        MatchCombo->addItems(shown);
        MatchCombo->blockSignals(false);
    });
    connect(MatchCombo, &QComboBox::textActivated, LowEdit, &QLineEdit::setText);
    connect(add, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    // Removes all conditions, not the selected one. List and memo are emptied together because
    // Button1Click takes an empty list to mean that the next condition needs no joiner.
    connect(remove, &QPushButton::clicked, this, [this] {
        ListBox1->clear();
        Memo1->clear();
    });
    connect(editButton, &QPushButton::toggled, Memo1, [this](bool on) { Memo1->setReadOnly(!on); });
    connect(ok, &QPushButton::clicked, this, Guarded([this] {
                if (ApplyQuery())
                    accept();
            }));
    connect(cancel, &QPushButton::clicked, this, [this] {
        // The dialog object is reused, so the true of an earlier successful query has to be reset
        // here; ShowQueryDialog returns this flag.
        QueryApplied = false;
        reject();
    });
    // The combo selected its first entry while it was being filled, before the signal was
    // connected, so the first field is loaded by hand.
    FieldComboBoxChange();
}

// Reloads everything that depends on the chosen field: its known values, the operators for its
// type and an empty value edit. Conditions already added stay.
void TfrmQuery::FieldComboBoxChange()
{
    const int i = FieldComboBox->currentIndex();
    if (i < 0)
        return;
    const QString field = QueryFieldNames.at(i);
    const auto type = FieldType(fieldTypes_.at(i).second);
    values_.clear();
    // Reading distinct values is skipped for tables of more than 12000 records; the value list is
    // then empty and the user types the value.
    if (BaseRecordCount <= 12000) {
        // The row filter applies here too, so the list offers only values from rows the filter
        // lets through.
        const QString where = RowFilter.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + RowFilter;
        auto load = [&] {
            values_.clear();
            const QString q = QuoteChar;
            auto st = OpenLibraryConnection()->prepare(QStringLiteral("select distinct ") + BracketName(field)
                                                       + QStringLiteral(" from ") + q + BaseTableName + q
                                                       + QStringLiteral(" as T ") + where);
            // Reading stops after 5001 values, which bounds the list for fields with many
            // different values.
            while (st.step() && values_.size() < 5001)
                values_ << FindValueText(st.value(0));
        };
        // If the statement fails with the quote character around the table name, it is tried once
        // more without. QuoteChar stays empty afterwards, so later loads and ApplyQuery use the
        // bare name as well. load() clears values_ first, so rows read before the failure are not
        // doubled. A second failure goes to the caller.
        try {
            load();
        } catch (const std::exception&) {
            QuoteChar.clear();
            load();
        }
    }
    MatchCombo->clear();
    MatchCombo->addItems(values_);
    LowEdit->clear();
    OpCombo->clear();
    OpCombo->addItems(QueryOperatorCaptions(type));
    OpCombo->setCurrentIndex(0);
}

// Adds the condition in the edits to Memo1 as SQL and to ListBox1 in words. False means nothing
// was added: either there is no field, or the value could not be converted.
bool TfrmQuery::Button1Click()
{
    const int i = FieldComboBox->currentIndex();
    if (i < 0)
        return false;
    const QString value = LowEdit->text();
    const FindField field{QueryFieldNames.at(i), FieldType(fieldTypes_.at(i).second)};
    const bool orJoin = orButton->isChecked();
    QString condition;
    try {
        // The combo index is cast straight to QueryOperator, so the captions must stand in the
        // order of that enum; an index of -1 becomes 0. BuildCondition also learns whether this is
        // the first condition, so that it can leave out the joiner.
        condition = BuildCondition(field, QueryOperator(std::max(0, OpCombo->currentIndex())), value,
                                   ListBox1->count() == 0, orJoin, session().JetSqlMode, session().OracleMode);
    } catch (const ConversionError& e) {
        // A value that is no number or date of the field: said, and left in the edit to correct.
        ShowMessageBox(e.message(), MessageIcon::Warning);
        LowEdit->setFocus();
        return false;
    }
    const QString prefix = ListBox1->count() == 0 ? QString()
        : orJoin                                  ? QStringLiteral("或者")
                                                  : QStringLiteral("并且");
    // With the caption 姓名, the value 张 and 或者 chosen, a second condition reads 或者姓名, then the
    // operator, then 张. An empty value is shown as " 空".
    ListBox1->addItem(prefix + FieldComboBox->currentText() + OpCombo->currentText() + value
                      + (value.isEmpty() ? QStringLiteral(" 空") : QString()));
    Memo1->append(condition);
    return true;
}

// Builds the statement and opens it in ResultQuery. Refusals before the close() leave the previous
// result open; a statement that fails to open leaves the query closed. True is returned only after
// open() has succeeded.
bool TfrmQuery::ApplyQuery()
{
    // A value still in the edit becomes the condition; a refused one leaves the result as it is.
    if (Memo1->toPlainText().trimmed().isEmpty() && !LowEdit->text().isEmpty() && !Button1Click())
        return false;
    // Read again because Button1Click may just have filled the memo. If it is still empty, the
    // statement gets no where clause.
    const QString memo = Memo1->toPlainText().trimmed();
    // ShowQueryDialog switches this check on for users whose level is not 0. It covers the whole
    // memo, generated conditions as well as typed ones.
    if (CheckTypedConditions) {
        const QString refusal = TypedConditionRefusal(memo, QueryFieldNames);
        if (!refusal.isEmpty()) {
            ShowMessageBox(refusal, MessageIcon::Error);
            Memo1->setFocus();
            return false; // the text stays to be corrected
        }
    }
    zel::db::Query* q = ResultQuery;
    // The old result is closed before connection, statement and filter are replaced.
    q->close();
    q->setConnection(OpenLibraryConnection());
    QStringList columns;
    for (const QString& name : resultColumns_)
        columns << BracketName(name);
    // Columns are named one by one in the order of the source fields; "*" is used only when no
    // field qualified.
    QString sql = QStringLiteral("Select ") + (columns.isEmpty() ? QStringLiteral("*") : columns.join(u','))
        + QStringLiteral(" from ") + QuoteChar + BaseTableName + QuoteChar + QStringLiteral(" T ");
    if (!memo.isEmpty())
        sql += QStringLiteral("\n where ") + memo;
    // The order of the list is the sort priority, first entry first; true in the pair stands for a
    // checked box, that is descending.
    QList<QPair<QString, bool>> sort;
    for (int r = 0; r < SortListBox->count(); ++r)
        sort << qMakePair(SortListBox->item(r)->data(Qt::UserRole).toString(),
                          SortListBox->item(r)->checkState() == Qt::Checked);
    const QString order = QueryOrderClause(sort, QuoteChar);
    if (!order.isEmpty())
        sql += u'\n' + order;
    // The department condition and the application's filter stay on every result.
    q->setFilter(RowFilter);
    // A filter made only of blanks is switched off. The filter is also kept out of the where text:
    // in "a or b and filter" the and would bind to b alone, and rows matching a would escape it.
    q->setFiltered(!RowFilter.trimmed().isEmpty());
    try {
        q->setSql(sql);
        q->open();
        QueryApplied = true;
        return true;
    } catch (const std::exception& e) {
        // The statement as it is is the user's: it runs once, never changed behind their back.
        qWarning("查询失败: %s\n%s", qUtf8Printable(zel::db::errorText(e)), qUtf8Printable(sql));
        q->close();
    }
    // Returning false keeps the dialog open with memo and sort list intact, so the user can
    // correct the condition and try again.
    QueryApplied = false;
    ShowMessageBox(QStringLiteral("输入的查询条件错误!"), MessageIcon::Error);
    return false;
}

// Shows the query dialog that belongs to resultQuery, creating it on the first call. Table, field
// source and title are used only at creation; later calls renew just the row filter and the
// condition check. The result is QueryApplied rather than the return value of exec().
bool ShowQueryDialog(DataSet* baseTable, const QString& baseTableName, DataSet* fieldSource,
                     zel::db::Query* resultQuery, const QString& rowFilter, const QString& title)
{
    // The dialog is found through a dynamic property of the query. On the first call the property
    // is missing, the cast gives null, and a new dialog is made.
    auto* dialog = qobject_cast<TfrmQuery*>(resultQuery->property("TfrmQuery").value<QObject*>());
    if (!dialog) {
        dialog = new TfrmQuery(baseTable, baseTableName, fieldSource, resultQuery, rowFilter, title);
        // The dialog has no parent, so its lifetime is tied to the query here; without this
        // connection it would outlive the ResultQuery it points to.
        QObject::connect(resultQuery, &QObject::destroyed, dialog, &QObject::deleteLater);
        resultQuery->setProperty("TfrmQuery", QVariant::fromValue(static_cast<QObject*>(dialog)));
    }
    // Set on every call because the filter can differ from the one the dialog was created with,
    // and ApplyQuery reads it when the query is run.
    dialog->RowFilter = rowFilter;
    dialog->CheckTypedConditions = session().UserLevel != 0;
    dialog->exec();
    return dialog->QueryApplied;
}

} // namespace zel
