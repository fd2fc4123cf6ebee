#pragma once
// The custom view dialog ("自定义视图"): the fields of a grid's dataset by caption (from the
// dictionary of the window's application), checked when
// the grid shows them, in the order the grid shows them; "确定" writes the view settings of the
// section (FieldList and the calculated columns).

#include "dataview/CalcColumnRules.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QToolButton;
namespace zel::db {
class DataSet;
}

class TfrmGridField : public QDialog {
    Q_OBJECT
public:
    TfrmGridField(const QString& appTitle, const QString& section, zel::db::DataSet* dataSet,
                  QWidget* parent = nullptr);

    QListWidget* FieldListBox = nullptr;
    QCheckBox* chkAll = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;

    // The entries as the list now shows them.
    QList<zel::ViewFieldEntry> entries() const;
    void move(int step);
    // "确定": writes the view and closes with 1.
    void btnOKClick();

private:
    void updateButtons();

    QString section_;
    QList<zel::ViewFieldEntry> entries_; // parallel to the list's rows when it was filled
    QList<zel::CalcColumn> calcColumns_;
};

// Shows the dialog for the section and the grid's dataset of a window of the application appTitle
// (empty: none; the captions are then the field names and the calculated columns those of the
// section); 1 after "确定". The flag is kept for the callers' sake and not used.
int ShowGridFieldView(const QString& appTitle, const QString& section, zel::db::DataSet* dataSet, bool flag,
                      QWidget* parent = nullptr);
