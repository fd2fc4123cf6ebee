#pragma once
// The generated combo boxes of a record form at run time: the drop-down as wide as its entries,
// the search list narrowed by pinyin initials, filling the record from the lookup table, the
// "更多选择..." record picker, "code|description" entries and cascades to dependent fields.
//
// A combo whose field offers the record picker (its "moreChoices" property) holds coded entries
// "code|description": the field keeps the code, the combo shows the description while it does
// not have the focus.

#include "recordform/core/LookupRules.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QListWidget;
class QListWidgetItem;
class TfrmMdiChildNew;

namespace zel::db {
class DataSet;
class Query;
} // namespace zel::db
namespace zel::ui {
class DbComboBox;
}

class FormLookups : public QObject {
    Q_OBJECT
public:
    explicit FormLookups(TfrmMdiChildNew& form);
    // The pop-up list goes with the part (a form that makes its controls anew makes a new part).
    ~FormLookups() override;

    // Binds the form's generated combo boxes, makes the search list and loads the cascade rules
    // (after the controls are made).
    void install();
    // Coded combos without the focus show the description of the code their field holds.
    void showCodedNames();

    // The record picker of "更多选择..." (lookup table, the window's row filter, the query on the
    // lookup table): true when the user chose a row, on which the query then stands. The data
    // view's picker unless replaced (tests).
    std::function<bool(const QString& table, const QString& condition, zel::db::Query* query)> pickRecord;

    // ---- Handlers ----
    // The combo takes the focus: an editable one becomes the active combo; a coded one opens its
    // drop-down, as wide as its widest entry.
    // byMouse: the focus came with a click, whose press opens the list itself.
    void DbComboEnter(zel::ui::DbComboBox* combo, bool byMouse = false);
    // The user typed (typed) or chose an entry: narrows the search list, fills the record from
    // the lookup table or clears what the combo's last lookup wrote, runs the cascade; the entry
    // "更多选择..." opens the record picker instead.
    void DbComboChange(zel::ui::DbComboBox* combo, bool typed);
    // The combo loses the focus: a coded one keeps the code in its field and shows the
    // description; the search list hides unless it took the focus.
    void DbComboExit(zel::ui::DbComboBox* combo);
    // The dictionary's cascades of the application; errors leave none.
    void LoadCascadeRules(const QString& title);
    // Refills the dependent field's control from the rule's table for the value.
    void ApplyCascade(const zel::form::CascadeRule& rule, const QString& value);

    // ---- State ----
    // The list under the combo being typed in, narrowed by pinyin initials; made when first
    // wanted (searchList()).
    QListWidget* SearchList = nullptr;
    QListWidget* searchList();
    // The field of the editable combo entered last.
    QString ActiveComboField;
    QList<zel::form::CascadeRule> CascadeRules;
    // The first edit or combo of every field (its name in lower case), in the order made.
    QHash<QString, QWidget*> ControlFieldMap;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LookupSource {
        QString table;
        QString fields;
        QString condition;
    };
    const LookupSource& lookupSource(const QString& field);
    zel::ui::DbComboBox* comboOf(const QString& field) const;
    void narrow(zel::ui::DbComboBox* combo, const QString& typed);
    void fillFromLookup(zel::ui::DbComboBox* combo, const QString& value);
    void clearWritten(const QString& comboField);
    void remember(const QString& comboField, const QString& field, const QVariant& value);
    void chooseMore(zel::ui::DbComboBox* combo);
    void chooseFromSearchList(QListWidgetItem* item);
    void showCodedName(zel::ui::DbComboBox* combo);
    void activated(zel::ui::DbComboBox* combo, int index);
    bool beginEdit() const;

    TfrmMdiChildNew& form_;
    QList<QPointer<zel::ui::DbComboBox>> combos_;
    QHash<QString, LookupSource> sources_;
    // What each combo's lookups wrote into the record being edited (by the combo's field):
    // field and value. Forgotten when the edit ends.
    QHash<QString, QList<QPair<QString, QVariant>>> written_;
    // The department filter of the last lookup.
    QString deptFilter_;
};
