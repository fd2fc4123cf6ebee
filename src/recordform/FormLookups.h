#pragma once
// The generated combo boxes of a record form at run time: the drop-down as wide as its entries,
// the search list narrowed by pinyin initials, filling the record from the lookup table, the
// "更多选择..." record picker, "code|description" entries and cascades to dependent fields.

#include <QObject>

class TfrmMdiChildNew;

class FormLookups : public QObject {
    Q_OBJECT
public:
    explicit FormLookups(TfrmMdiChildNew& form);

    // Binds the form's generated combo boxes and loads the cascade rules (after the controls are
    // made).
    void install();
    // Coded combos show the name behind their code (not while the record is edited).
    void showCodedNames();

private:
    TfrmMdiChildNew& form_;
};
