#pragma once
// The date edits of a record form: a calendar button at the edit's right end while it has the
// focus; a picked date is written into the field.

#include <QObject>

class TfrmMdiChildNew;

class FormDateEditors : public QObject {
    Q_OBJECT
public:
    explicit FormDateEditors(TfrmMdiChildNew& form);

    // Binds the form's date edits (after the controls are made).
    void install();

private:
    TfrmMdiChildNew& form_;
};
