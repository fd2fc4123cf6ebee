#pragma once
// The record search (TfrmLocate), find and replace (TfrmReplace), the query dialog (TfrmQuery) and
// the duplicate check (TfrmCheck) over a dataset; each search and replace dialog is kept by its
// holder object so that its settings are there the next time.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class QRadioButton;
namespace zel::db {
class DataSet;
class Query;
}

// Fills the window's seams of the dialogs.
void InstallFindDialogs();

// The fields the dialogs offer (not auto-increment; texts, numbers, Booleans, dates, bytes) with
// their captions for the application title.
void OfferedFields(zel::db::DataSet& dataSet, const QString& title, QStringList& names, QStringList& captions);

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

class TfrmQuery : public QDialog {
    Q_OBJECT
public:
    TfrmQuery(zel::db::DataSet* baseTable, const QString& baseTableName, zel::db::DataSet* fieldSource,
              zel::db::Query* resultQuery, const QString& rowFilter);
    QString BaseTableName;
    QString RowFilter; // the window's row filter: it stays on every result
    zel::db::Query* ResultQuery;
    int BaseRecordCount = 0;
    QStringList QueryFieldNames;
    QString QuoteChar = QStringLiteral("\"");
    bool QueryApplied = false;
    QComboBox* FieldComboBox;
    QComboBox* OpCombo;
    QLineEdit* LowEdit;
    QComboBox* MatchCombo;
    QRadioButton* orButton;
    QListWidget* ListBox1;
    QTextEdit* Memo1;
    QListWidget* UnsortListBox;
    QListWidget* SortListBox;
    void FieldComboBoxChange();
    bool Button1Click(); // false when the value was refused
    // Opens the result; false (with the message shown) when the statement fails.
    bool ApplyQuery();

private:
    QList<QPair<QString, int>> fieldTypes_;
    QStringList values_;
    QStringList resultColumns_; // every data field of the field source
};

// The query dialog kept for a result query (created on its first call); true when applied.
bool ShowQueryDialog(zel::db::DataSet* baseTable, const QString& baseTableName, zel::db::DataSet* fieldSource,
                     zel::db::Query* resultQuery, const QString& rowFilter);

// The duplicate check of a table.
void ShowDuplicateCheck(const QString& table, zel::db::DataSet* dataSet, bool readOnly);
