#pragma once
// Find and replace "数据替换" over a dataset: the next match, the current record, or every match in
// one transaction.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace zel::db {
class DataSet;
class Query;
} // namespace zel::db

namespace zel {

class TfrmReplace : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReplace(zel::db::DataSet* target, const QString& title);
    zel::db::DataSet* TargetDataSet;
    QStringList FieldNames;
    QComboBox* FieldComboBox;
    QLabel* Label2;
    QLineEdit* edtSource;
    QLineEdit* edtTarget;
    QCheckBox* chkMatch;  // 模糊查找
    QCheckBox* chkMatch1; // 区分大小写
    QCheckBox* chkMatch2; // 整个内容
    QCheckBox* chkField;  // 字段
    QPushButton* btnReplace;
    QPushButton* btnReplaceAll;
    bool FindMatch();
    void btnFirstClick();
    void btnNextClick();
    // The new value written into the current record; false when the user stopped or it failed.
    bool ReplaceCurrent();
    void btnReplaceClick();
    // Every matching record (every record in field mode) in one transaction; the count.
    int ReplaceAll();
    void chkFieldClick();
};

} // namespace zel
