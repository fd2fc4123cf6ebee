#pragma once
// The calculated fields of a record form ("CalcField<c>", defined in the layout) and the computed
// defaults of its data fields: field objects of the form's query whose text is computed over the
// current record. The definitions are read and parsed once, when the fields are made.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class QLineEdit;
class TfrmMdiChildNew;
namespace zel {
class CalcDefinition;
}
namespace zel::db {
class DataSet;
class Field;
} // namespace zel::db

class FormCalcFields : public QObject {
    Q_OBJECT
public:
    explicit FormCalcFields(TfrmMdiChildNew& form);
    ~FormCalcFields() override;

    // Adds the layout's calculated fields to the form's query, which is still closed: CalcCount<p>
    // of every page ("CalcCount1" for a one-page form), numbered on from page to page.
    void createCalcFields();
    // Gives the query's data fields with a computed default their computed text (the query may
    // be open; it stays so). The dictionary's rows of defaults are read unless given.
    void createPersistentFields(const QList<std::pair<QString, QString>>* defaultRows = nullptr);
    // Binds the layout's calculated-field edits (made with the controls) to their fields; they
    // show the form's current record from then on.
    void bindEdits();
    // Shows the current record's values in the calculated-field edits.
    void showValues();

    // The text of a calculated field or of a field with a computed default over the current (or
    // painted) record of the dataset: empty when the dataset is not open or the field has no
    // definition, the record number for "序号", else the expression's value ("0" for an error).
    QString CalcFieldGetText(const zel::db::Field& field, const zel::db::DataSet& dataSet);

    // The calculated fields made (the next one's number).
    int CalcFieldCount() const { return calcFieldCount_; }

    // EditCalcField (a double click on a calculated field's edit in design mode): the definition
    // "<title>:<expression>" in the calculated-field dialog; after OK it is written into the
    // layout at once and the edit's hint carries it. Outside design mode nothing happens.
    void EditCalcField(QLineEdit* edit);

private:
    void CreateCalcField(int c);
    // The handler the field objects take.
    void attach(zel::db::Field& field, const QString& definition);
    // The form's pages are being designed: the fields show nothing meanwhile.
    bool designing() const;

    TfrmMdiChildNew& form_;
    int calcFieldCount_ = 0;
    // The parsed definitions, by field name in lower case.
    QHash<QString, std::shared_ptr<zel::CalcDefinition>> definitions_;
    struct BoundEdit {
        QPointer<QLineEdit> edit;
        zel::db::Field* field = nullptr;
    };
    QList<BoundEdit> edits_;
};
