#pragma once
// The detail tables of a record form: one tab per detail below the layout pages (or the first two
// embedded in the layout), following the master record, with the detail tool bar's commands.

#include <QObject>

class TfrmMdiChildNew;

class FormDetails : public QObject {
    Q_OBJECT
public:
    explicit FormDetails(TfrmMdiChildNew& form);

    // Builds the detail tabs and grids from the application's detail rows; returns their number.
    int load();

private:
    TfrmMdiChildNew& form_;
};
