#pragma once
// The calculated fields of a record form ("CalcField<c>", defined in the layout) and the computed
// defaults of its data fields: field objects of the form's dataset whose text is computed over the
// current record.

#include <QObject>

class TfrmMdiChildNew;

class FormCalcFields : public QObject {
    Q_OBJECT
public:
    explicit FormCalcFields(TfrmMdiChildNew& form);

    // Adds the layout's calculated fields to the form's query (before it is opened).
    void createCalcFields();
    // Gives the data fields with a computed default their computed text (the query may be open).
    void createPersistentFields();

private:
    TfrmMdiChildNew& form_;
};
