#pragma once
// The table model of a DataGrid: one row per row the dataset shows (its visible records and the
// record being inserted), one column per grid column. Cells are read from the dataset's column
// store when asked for; the dataset's row signals become the model's insert, remove, change and
// reset notifications, so views keep their selection and scroll position. Edits go through the
// dataset's edit and post with their events.

#include "platform/db/DbTypes.h"
#include "platform/ui/DataGrid.h"

#include <QAbstractTableModel>
#include <vector>

namespace zel::ui {

class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);
    ~DataGridModel() override;

    void setDataSet(zel::db::DataSet* dataSet);
    zel::db::DataSet* dataSet() const { return ds_; }

    // Without declared columns (an empty list) the model shows every visible field.
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    GridColumn& column(int index) { return columns_.at(size_t(index)); }
    zel::db::Field* field(int column) const; // nullptr when the dataset lacks the field

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    // Whether a value written into a saved record waits for the record's post (see
    // DataGrid::setHoldEdits) rather than being posted with it.
    void setHoldEdits(bool on) { holdEdits_ = on; }
    bool holdsEdits() const { return holdEdits_; }

    // The record position a row shows; -1 for the record being inserted or outside the rows.
    int positionOfRow(int row) const;
    // The row that shows a record position.
    int rowOfPosition(int position) const;
    // The row of the dataset's current record, -1 without one.
    int currentRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether the rows are being inserted, removed or reset just now (between the two halves
    // of a change): views must not move the dataset then.
    bool isChangingRows() const { return changing_; }

    // Whether a cell of this column shows a check box.
    bool isCheckColumn(int column) const;

    // Puts the record a row shows in the edit state (the dataset moved to it first); a record
    // being edited or inserted stays as it is. False, with editRefused, when it is refused.
    bool editRow(int row);

Q_SIGNALS:
    // An edit the dataset refused; empty message for a silent refusal by a handler.
    void editRefused(const QString& message);
    // The rows are about to change completely, and have changed (reset or reread).
    void rowsAboutToReset();
    void rowsWereReset();

private:
    void refreshFields();
    bool moveToRow(int row);
    bool beginEdit(bool& started);
    bool commitValue(int row, int column, const QVariant& value, bool check);

    zel::db::DataSet* ds_ = nullptr;
    std::vector<GridColumn> columns_;
    std::vector<zel::db::Field*> fields_; // per column, refreshed on every reset
    std::vector<QMetaObject::Connection> connections_;
    bool autoColumns_ = true; // no declared columns: the dataset's visible fields
    bool readOnly_ = false;
    bool holdEdits_ = false;
    bool resetting_ = false;
    bool changing_ = false;
};

} // namespace zel::ui
