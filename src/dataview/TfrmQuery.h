#pragma once
// The query dialog "查询": conditions on the fields of a table, the sort order and the result in a
// query; the window's row filter stays on every result.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTextEdit;
namespace zel::db {
class DataSet;
class Query;
} // namespace zel::db

namespace zel {

class TfrmQuery : public QDialog {
    Q_OBJECT
public:
    TfrmQuery(zel::db::DataSet* baseTable, const QString& baseTableName, zel::db::DataSet* fieldSource,
              zel::db::Query* resultQuery, const QString& rowFilter, const QString& title);
    QString BaseTableName;
    QString RowFilter; // the window's row filter: it stays on every result
    zel::db::Query* ResultQuery;
    int BaseRecordCount = 0;
    QStringList QueryFieldNames;
    QString QuoteChar = QStringLiteral("\"");
    bool QueryApplied = false;
    // The user is no administrator: the condition text (which 编辑 lets them type) must keep to
    // the conditions the dialog builds over QueryFieldNames (TypedConditionRefusal).
    bool CheckTypedConditions = false;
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

// The query dialog kept for a result query (created on its first call), its fields captioned for the
// application title; true when applied.
bool ShowQueryDialog(zel::db::DataSet* baseTable, const QString& baseTableName, zel::db::DataSet* fieldSource,
                     zel::db::Query* resultQuery, const QString& rowFilter, const QString& title);

} // namespace zel
