/*
 * Presents a dataset as a flat table and carries edits from the cells back into its records. The
 * dataset's paired insert, remove and reset signals are wrapped in the model's begin and end
 * calls, with flags marking the time between. Columns and field pointers are two parallel lists
 * that refreshFields() renews together. A read goes from the row through positionOfRow() to a
 * field; a write goes from setData() through commitValue(), which moves to the record, starts the
 * edit, sets the value and posts it.
 */
#include "platform/ui/DataGridModel.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValues.h"

namespace zel::ui {

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;
using zel::db::FieldType;

namespace {

// Whether a column takes a text: any text, unless its list is closed; then an empty text or one
// of the list (trailing blanks and the letter case of ASCII ignored, as the library compares).
bool takesText(const GridColumn& column, const QString& text)
{
    if (!column.pickListOnly || column.pickList.isEmpty())
        return true;
    // Both sides are trimmed, so " abc " matches an item "ABC", and blanks alone count as an empty
    // text.
    const QString value = text.trimmed();
    if (value.isEmpty())
        return true;
    for (const QString& item : column.pickList)
        if (item.trimmed().compare(value, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

DataGridModel::~DataGridModel()
{
    // The lambdas use members that are gone before the QObject base cuts its connections, so they
    // are cut here first.
    for (const auto& c : connections_)
        disconnect(c);
}

// The switch is one model reset, so views drop their old indexes and read rows and columns anew.
// Passing the same dataset again refreshes nothing.
void DataGridModel::setDataSet(DataSet* dataSet)
{
    if (dataSet == ds_)
        return;
    beginResetModel();
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    ds_ = dataSet;
    if (ds_) {
        auto add = [this](auto signal, auto slot) { connections_.push_back(connect(ds_, signal, this, slot)); };
        // changing_ goes up before the begin call and down after the end call, because views react
        // inside both and must find isChangingRows() true there. Removal below keeps the same
        // order.
        add(&DataSet::rowsAboutToBeInserted, [this](int first, int last) {
            changing_ = true;
            beginInsertRows({}, first, last);
        });
        add(&DataSet::rowsInserted, [this](int, int) {
            endInsertRows();
            changing_ = false;
        });
        add(&DataSet::rowsAboutToBeRemoved, [this](int first, int last) {
            changing_ = true;
            beginRemoveRows({}, first, last);
        });
        add(&DataSet::rowsRemoved, [this](int, int) {
            endRemoveRows();
            changing_ = false;
        });
        add(&DataSet::rowsChanged, [this](int first, int last) {
            if (!columns_.empty() && first <= last)
                Q_EMIT dataChanged(index(first, 0), index(last, int(columns_.size()) - 1));
        });
        add(&DataSet::rowsAboutToBeReset, [this] {
            // Listeners are told while field() still answers; once resetting_ is set it gives
            // nullptr, as fields_ is not renewed before rowsReset.
            Q_EMIT rowsAboutToReset();
            resetting_ = changing_ = true;
            beginResetModel();
        });
        add(&DataSet::rowsReset, [this] {
            // Columns and fields are renewed and resetting_ dropped before endResetModel(),
            // because views read the model again inside that call. changing_ stays up until it
            // returns, so that they leave the dataset where it is.
            refreshFields();
            resetting_ = false;
            endResetModel();
            changing_ = false;
            Q_EMIT rowsWereReset();
        });
        add(&QObject::destroyed, [this] { setDataSet(nullptr); });
    }
    refreshFields();
    endResetModel();
}

void DataGridModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    autoColumns_ = columns.empty();
    columns_ = std::move(columns);
    refreshFields();
    endResetModel();
}

void DataGridModel::refreshFields()
{
    if (autoColumns_) {
        // Without declared columns: every visible field, kept while the fields stay the same.
        QStringList names;
        if (ds_)
            for (const Field* f : ds_->fields())
                if (f->isVisible())
                    names.append(f->name());
        QStringList shown;
        for (const GridColumn& c : columns_)
            shown.append(c.fieldName);
        // Changes made through column(), such as a new title, survive a reset while names and
        // order stay equal. One field more, less or moved rebuilds the whole list.
        if (names != shown) {
            columns_.clear();
            for (const QString& n : names) {
                GridColumn c;
                c.fieldName = n;
                c.title = ds_->findField(n)->displayLabel();
                columns_.push_back(c);
            }
        }
    }
    if (ds_) // a field the user may not read has no column, whatever the caller declared
        std::erase_if(columns_, [this](const GridColumn& c) {
            // A declared column whose name the dataset lacks is kept; its cells are empty.
            const Field* f = ds_->findField(c.fieldName);
            return f && !f->isVisible();
        });
    fields_.assign(columns_.size(), nullptr);
    if (!ds_)
        return;
    for (size_t i = 0; i < columns_.size(); ++i)
        fields_[i] = ds_->findField(columns_[i].fieldName);
}

Field* DataGridModel::field(int column) const
{
    if (resetting_ || column < 0 || column >= int(fields_.size()))
        return nullptr;
    return fields_[size_t(column)];
}

void DataGridModel::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

// The record being inserted takes up a row but has no position, so the rows below it are one
// ahead. With an insert position of 2, row 1 shows position 1, row 2 gives -1 and row 3 shows
// position 2.
int DataGridModel::positionOfRow(int row) const
{
    if (!ds_ || row < 0 || row >= ds_->displayRowCount())
        return -1;
    const int insertAt = ds_->insertPosition();
    if (insertAt < 0 || row < insertAt)
        return row;
    return row == insertAt ? -1 : row - 1;
}

// The reverse of positionOfRow(): with an insert position of 2, position 1 is row 1 and position 2
// is row 3. The upper end is not checked.
int DataGridModel::rowOfPosition(int position) const
{
    if (!ds_ || position < 0)
        return -1;
    const int insertAt = ds_->insertPosition();
    return insertAt >= 0 && position >= insertAt ? position + 1 : position;
}

int DataGridModel::currentRow() const
{
    if (!ds_ || !ds_->isActive())
        return -1;
    if (ds_->state() == DataSet::State::Insert)
        return ds_->insertPosition();
    // recNo() counts from 1 and positions from 0, so record 3 is position 2.
    return ds_->recNo() > 0 ? rowOfPosition(ds_->recNo() - 1) : -1;
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !ds_ ? 0 : ds_->displayRowCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

// A Boolean field with a pick list is handled as text instead. During a reset the answer is false,
// because field() gives nothing then.
bool DataGridModel::isCheckColumn(int column) const
{
    const Field* f = field(column);
    return f && f->type() == FieldType::Boolean && columns_[size_t(column)].pickList.isEmpty();
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const GridColumn& col = columns_[size_t(index.column())];
    Field* f = field(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (!f || isCheckColumn(index.column()))
            return {};
        const int p = positionOfRow(index.row());
        if (p < 0) // the record being inserted: the current record
            return role == Qt::DisplayRole ? f->displayText() : f->asString();
        return role == Qt::DisplayRole ? f->displayTextAt(p) : f->asStringAt(p);
    }
    case Qt::CheckStateRole: {
        // Any valid value here, even Unchecked, would make the view draw a box, so other columns
        // return an invalid one.
        if (!isCheckColumn(index.column()))
            return {};
        const int p = positionOfRow(index.row());
        const QVariant v = p < 0 ? f->value() : f->valueAt(p);
        return v.toBool() ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole: {
        Qt::Alignment a = col.alignment;
        // Each axis is completed on its own: a column that asks only for the top, over a numeric
        // field, ends up top and right.
        if (!(a & Qt::AlignHorizontal_Mask)) {
            if (isCheckColumn(index.column()))
                a |= Qt::AlignHCenter;
            else if (f && zel::db::isNumericType(f->type()))
                a |= Qt::AlignRight;
            else
                a |= Qt::AlignLeft;
        }
        if (!(a & Qt::AlignVertical_Mask))
            a |= Qt::AlignVCenter;
        return QVariant::fromValue(a);
    }
    case Qt::BackgroundRole:
        return col.background.isValid() ? QVariant(col.background) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Field* f = field(index.column());
    const bool editable = !readOnly_ && f && ds_ && ds_->canModify() && !ds_->isLoading()
        && !columns_[size_t(index.column())].readOnly && !f->isReadOnly() && !f->isCalculated()
        && !zel::db::isBlobType(f->type());
    // A check column does not get the editable flag, so no text editor opens over its box.
    // setData() tests these same flags before it writes.
    if (editable)
        fl |= isCheckColumn(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size()))
        return {};
    const GridColumn& col = columns_[size_t(section)];
    if (role == Qt::DisplayRole)
        return col.title.isEmpty() ? col.fieldName : col.title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(col.titleAlignment);
    return {};
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    if (role == Qt::CheckStateRole && isCheckColumn(index.column()))
        return commitValue(index.row(), index.column(), QVariant(value.value<Qt::CheckState>() == Qt::Checked), true);
    if (role == Qt::EditRole && !isCheckColumn(index.column())) {
        const GridColumn& column = columns_[size_t(index.column())];
        if (!takesText(column, value.toString())) {
            // The message names the lowest title level only: "a|b" gives "b".
            const QString title = column.title.isEmpty() ? column.fieldName : column.title.section(u'|', -1);
            Q_EMIT editRefused(
                QStringLiteral("【%1】只能从下拉列表中选择，“%2”不在列表中。").arg(title, value.toString().trimmed()));
            return false;
        }
        return commitValue(index.row(), index.column(), value, false);
    }
    return false;
}

// Makes the record of a row current; a refusal (a handler, a record that cannot be posted)
// sends editRefused.
bool DataGridModel::moveToRow(int row)
{
    // The row being inserted is current already and has no position to move to. Testing row >= 0
    // keeps a row of -1 from matching a negative insert position when nothing is being inserted.
    if (row == ds_->insertPosition() && row >= 0)
        return true;
    try {
        if (currentRow() != row) {
            const int p = positionOfRow(row);
            if (p < 0)
                return false;
            ds_->setRecNo(p + 1);
            // A return from setRecNo() is not taken as success: the current row is compared again,
            // and the empty message marks a silent refusal.
            if (currentRow() != row) {
                Q_EMIT editRefused(QString());
                return false;
            }
        }
    } catch (const DbError& e) {
        Q_EMIT editRefused(e.message());
        return false;
    }
    return true;
}

// The current record into the edit state unless it is edited or inserted already (started
// tells); a refusal sends editRefused.
bool DataGridModel::beginEdit(bool& started)
{
    started = false;
    // Only a browsing record needs edit(). In any other state started stays false, which keeps
    // commitValue() from posting or cancelling an edit that was open before.
    if (ds_->state() != DataSet::State::Browse)
        return true;
    try {
        ds_->edit();
    } catch (const DbError& e) {
        Q_EMIT editRefused(e.message());
        return false;
    }
    if (ds_->state() != DataSet::State::Edit) {
        Q_EMIT editRefused(QString());
        return false;
    }
    started = true;
    return true;
}

// Unlike commitValue(), this leaves the record in the edit state: started is ignored and nothing
// is posted.
bool DataGridModel::editRow(int row)
{
    bool started = false;
    return ds_ && ds_->isActive() && moveToRow(row) && beginEdit(started);
}

// Writes one cell into the record. A record in the browse state is put in the edit state for
// it and posted at once, unless edits are held (then it is posted when it is left or saved, as a
// record already being edited or inserted is). A refusal anywhere (a handler's Abort, a text
// that is no value of the field, a DbError of the post) changes nothing: a record put in the edit
// state for the value goes back to browsing, and the file stays as it was.
bool DataGridModel::commitValue(int row, int column, const QVariant& value, bool check)
{
    Field* f = field(column);
    if (!f || !ds_ || !moveToRow(row))
        return false;
    const QString text = value.toString();
    // The comparison needs moveToRow() done first, because the field reads the current record. A
    // null Boolean looks unchecked just like false, so isNull() is asked too: writing false over
    // null counts as a change.
    if (check ? f->asBoolean() == value.toBool() && !f->isNull() : f->asString() == text)
        return true; // unchanged
    bool started = false;
    if (!beginEdit(started))
        return false;
    // A record with earlier changes is modified whatever happens to this value. Only one that is
    // unmodified both before and after the write shows that the value did not arrive.
    const bool wasModified = ds_->isModified();
    try {
        if (check)
            f->setAsBoolean(value.toBool());
        else
            f->setValue(text);
        if (!ds_->isModified() && !wasModified && ds_->state() == DataSet::State::Edit) {
            // The field's own handler refused the value.
            if (started)
                ds_->cancel();
            Q_EMIT editRefused(QString());
            return false;
        }
        // Only an edit begun for this value is posted here; one that was open already goes on
        // collecting values.
        if (started && !holdEdits_) {
            ds_->post();
            if (ds_->state() != DataSet::State::Browse) {
                ds_->cancel();
                Q_EMIT editRefused(QString());
                return false;
            }
        }
    } catch (const DbError& e) {
        // Cancels only an edit that this call began and that is still open, so the other values of
        // an earlier edit are kept.
        if (started && ds_->state() == DataSet::State::Edit)
            ds_->cancel();
        Q_EMIT editRefused(e.message());
        return false;
    }
    return true;
}

} // namespace zel::ui
