#pragma once
// The record search "记录查找" over a dataset: a field, a value, and the first or next matching
// record.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
namespace zel::db {
class DataSet;
class Query;
} // namespace zel::db

namespace zel {

class TfrmLocate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLocate(zel::db::DataSet* target, const QString& title);
    zel::db::DataSet* TargetDataSet;
    QStringList FieldNames;
    QComboBox* FieldComboBox;
    QLineEdit* edtValue;
    QCheckBox* chkMatch;
    QCheckBox* chkMatch1;
    // From the current record on; true when a record matched (the dataset is left on it).
    bool FindMatch();
    void btnFirstClick();
    void btnNextClick();
};

} // namespace zel
