/*
 * Lets the combos of a record form look values up in other tables. A chosen or typed entry goes
 * through DbComboChange, which copies fields from the matching row into the record and then
 * refreshes a dependent control by its cascade rule; the "more choices" entry opens a picker
 * instead, whose row fills only empty fields. written_ keeps, per combo field, what was copied, so
 * that text outside the list can take it back. install() needs the form's controls to exist, as it
 * registers them by field and takes over writing the choice from their links. Database errors in
 * these lookups leave the record usable and are not reported.
 */
#include "recordform/FormLookups.h"

#include "dataview/Pickers.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/directory/Dictionary.h"
#include "library/directory/OrgTree.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <memory>

using namespace zel;
using zel::db::DataSet;
using zel::db::Field;
using zel::db::Query;
using zel::form::ElementKind;
using zel::form::LookupKeyColumn;
using zel::form::MoreChoicesEntry;
using zel::form::SplitLookupEntry;
using zel::ui::DbComboBox;

namespace {

// A combo on this field is looked up even for text that is not in its list, see DbComboChange.
const QString BarcodeField = QStringLiteral("条形码");
const QString LookupTableColumn = QStringLiteral("表名");

// A null data set counts as not editing, so callers may pass the form's data set untested.
bool isEditing(const DataSet* ds)
{
    return ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
}

// A combo without the property gives an invalid variant, which reads as false.
bool isCoded(const DbComboBox* combo)
{
    return combo->property("moreChoices").toBool();
}

// Empty for a combo without a link; such combos are not registered by install().
QString fieldOf(const DbComboBox* combo)
{
    return combo->link() ? combo->link()->fieldName() : QString();
}

// The lookup table named by the looked-up row, with one blank ("" without such a column or row).
QString lookupTableName(const Query& q)
{
    const Field* f = q.findField(LookupTableColumn);
    return f && !q.isEmpty() ? f->asString() + QLatin1Char(' ') : QString();
}

// Runs a step whose failure the form ignores (a database error, a value refused by a handler);
// false when it failed.
template <typename F>
bool quietly(F&& step)
{
    // Only these two exception types are swallowed; others pass through. What the step did before
    // it failed is not undone, so each step is kept to a single field or action.
    try {
        step();
        return true;
    } catch (const zel::Error&) {
    } catch (const zel::db::Abort&) {
    }
    return false;
}

// A focus change that is the user moving between controls, not a menu, a pop-up or another
// window coming and going.
bool movesBetweenControls(QEvent* event)
{
    // The cast is unchecked: the caller must have made sure that this is a focus event.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

} // namespace

FormLookups::FormLookups(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormLookups"));
    // The title is read when the picker opens, not when this object is made.
    pickRecord = [this](const QString& table, const QString& condition, Query* query) {
        return ShowRecordPicker(form_.context().title, table, condition, query);
    };
}

FormLookups::~FormLookups()
{
    // Deleting a child widget also takes it out of the form's children, so the form does not
    // delete it again.
    delete SearchList;
}

QListWidget* FormLookups::searchList()
{
    // Most forms are never typed into a combo: the list is made on the first narrowing.
    if (!SearchList) {
        // A child of the form, not a window of its own: it lies over the other controls and is
        // placed in form coordinates.
        SearchList = new QListWidget(&form_);
        SearchList->setObjectName(QStringLiteral("SearchList"));
        SearchList->setToolTip(QStringLiteral("双击选择"));
        SearchList->hide();
        // One choice can send both signals, depending on the desktop's click setting. The second
        // call finds the list hidden and does nothing.
        connect(SearchList, &QListWidget::itemClicked, this,
                Guarded([this](QListWidgetItem* i) { chooseFromSearchList(i); }));
        connect(SearchList, &QListWidget::itemActivated, this,
                Guarded([this](QListWidgetItem* i) { chooseFromSearchList(i); }));
    }
    return SearchList;
}

void FormLookups::install()
{
    // The form's generated edits and combos in the order made.
    for (qsizetype i = 0; i < form_.ElementWidgets.size(); ++i) {
        QWidget* w = form_.ElementWidgets[i];
        const zel::form::LayoutElement& e = form_.PlannedElements[i];
        if (!w || (e.kind != ElementKind::DataEdit && e.kind != ElementKind::ComboBox))
            continue;
        const QString& field = e.field;
        // Keys are lower case, so later searches ignore case. When two controls show the same
        // field, the first one made is kept.
        if (!field.isEmpty() && !ControlFieldMap.contains(field.toLower()))
            ControlFieldMap.insert(field.toLower(), w);
        // Plain edits end here: they can be the target of a cascade but start no lookup.
        auto* combo = qobject_cast<DbComboBox*>(w);
        if (!combo || !combo->link())
            continue;
        combos_ << combo;
        // The code becomes the item's data while the entry's text stays as the user sees it.
        if (isCoded(combo)) {
            // A coded entry stands for its code: the field gets the code when it is chosen.
            for (int i = 0; i < combo->count(); ++i)
                if (const auto e = SplitLookupEntry(combo->itemText(i)); e.coded)
                    combo->setItemData(i, e.value);
            connect(combo, &DbComboBox::shown, this, [this, combo] { showCodedName(combo); });
            combo->link()->reset();
        }
        // Brings the combo's focus changes to eventFilter(), which runs the enter and exit steps.
        combo->installEventFilter(this);
        // The choice is written here, not by the link: "更多选择..." is no value of the field.
        disconnect(combo, &QComboBox::activated, combo->link(), &zel::ui::FieldLink::userChose);
        connect(combo, &QComboBox::activated, this, Guarded([this, combo](int index) { activated(combo, index); }));
        // textEdited comes from the user's typing only; text set by code, such as a description in
        // place of a code, starts no lookup.
        if (QLineEdit* edit = combo->lineEdit())
            connect(edit, &QLineEdit::textEdited, this, Guarded([this, combo] { DbComboChange(combo, true); }));
    }
    // What a lookup wrote is forgotten once the record is no longer edited.
    connect(form_.DataSource1, &DataSource::dataChange, this, [this] {
        // The signal also comes while the record is being edited, for instance after a lookup has
        // set a field, so the memory is cleared only outside an edit.
        if (!isEditing(form_.dataSet()))
            written_.clear();
    });
    connect(form_.DataSource1, &DataSource::dataSetChanged, this, [this] { written_.clear(); });
    LoadCascadeRules(form_.context().title);
}

// Returns false throughout: the combo still handles the focus event itself.
bool FormLookups::eventFilter(QObject* watched, QEvent* event)
{
    auto* combo = qobject_cast<DbComboBox*>(watched);
    // The type test must stand before movesBetweenControls(), which casts the event to a focus
    // event.
    if (!combo || (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        || !movesBetweenControls(event))
        return false;
    RunGuarded([&] {
        if (event->type() == QEvent::FocusIn)
            DbComboEnter(combo, static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason);
        else
            DbComboExit(combo);
    });
    return false;
}

// ---- Enter and exit ----

void FormLookups::DbComboEnter(DbComboBox* combo, bool byMouse)
{
    // Remembers whose list the search list is. By the time an item is clicked there, the focus has
    // left the combo, and chooseFromSearchList() finds it again by this field.
    if (combo->isEditable())
        ActiveComboField = fieldOf(combo);
    if (!isCoded(combo))
        return;
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    // Measured with the drop-down's own font, which can differ from the combo's.
    const QFontMetrics metrics(combo->view()->font());
    combo->view()->setMinimumWidth(
        zel::form::DropDownWidth(entries, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }));
    // A list opened here, before the click that gave the focus, would be closed by that click.
    if (!byMouse && !combo->view()->isVisible())
        combo->showPopup();
}

// Settles a coded combo when the user leaves it: the field ends up holding the code, while an
// editable combo shows the description. Outside an edit the record is not touched.
void FormLookups::DbComboExit(DbComboBox* combo)
{
    if (isCoded(combo) && isEditing(form_.dataSet())) {
        zel::ui::FieldLink* link = combo->link();
        // A value the field refuses stays in the combo; the link says why.
        if (link->write()) {
            const auto entry = SplitLookupEntry(combo->currentText());
            if (Field* f = link->field(); f && entry.coded) {
                // The link may have written something other than the code. The comparison spares
                // the field a change when it already holds the code.
                quietly([&] {
                    if (f->asString() != entry.value)
                        f->setValue(entry.value);
                });
                if (combo->isEditable())
                    combo->setEditText(entry.description);
            }
        }
    }
    // When the focus went into the list, it must stay: chooseFromSearchList() ignores a click once
    // the list is hidden. The member is used directly, so that leaving a combo does not create the
    // list.
    if (SearchList && !SearchList->hasFocus())
        SearchList->hide();
}

// ---- Change ----

void FormLookups::activated(DbComboBox* combo, int index)
{
    // Tested before anything is written, because this entry is a command and must not reach the
    // field.
    if (combo->itemText(index) == MoreChoicesEntry()) {
        chooseMore(combo);
        return;
    }
    // The edit starts before the lookup writes into the record; the entry is written after it,
    // while the combo still shows the entry chosen.
    combo->link()->userChanged();
    DbComboChange(combo, false);
    combo->link()->userChose();
}

// The common path for chosen and typed text: narrow the list while typing, then fill from the
// lookup or take back its earlier values, then apply the cascade. Writing the combo's own entry is
// left to the caller.
void FormLookups::DbComboChange(DbComboBox* combo, bool typed)
{
    if (combo->currentText() == MoreChoicesEntry()) {
        chooseMore(combo);
        return;
    }
    if (typed && combo->isEditable()) {
        // Typing starts the edit before the lookup writes into the record.
        combo->link()->userChanged();
        narrow(combo, combo->currentText());
    }
    const QString field = fieldOf(combo);
    // Read only after narrow(), which may have replaced the typed text: if the typing leaves a
    // single entry, it is that full entry that is looked up here.
    const QString text = combo->currentText();
    const QString value = SplitLookupEntry(text).value;
    // Only a text equal to an entry is looked up, so a half-typed word starts no query; barcodes
    // are the exception.
    const bool listed = combo->findText(text) >= 0 || field.compare(BarcodeField, Qt::CaseInsensitive) == 0;
    if (listed)
        fillFromLookup(combo, value);
    else
        clearWritten(field);
    // Runs for unlisted text as well, so the dependent control follows whatever the combo holds.
    if (const zel::form::CascadeRule* rule = zel::form::CascadeRuleFor(CascadeRules, field))
        ApplyCascade(*rule, value);
}

// Shows the entries that fit the typed text in a list below the combo. With one entry left the
// combo takes it and the list closes; with none it just closes. Empty text keeps the list open.
void FormLookups::narrow(DbComboBox* combo, const QString& typed)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) != MoreChoicesEntry()) // the picker is no value to narrow to
            entries << combo->itemText(i);
    const QStringList kept = FilterByPinyinInitials(entries, typed);

    // The lower left corner of the combo in form coordinates, since the list is a child of the
    // form.
    const QPoint under = combo->mapTo(&form_, QPoint(0, combo->height()));
    searchList()->setFont(combo->font());
    const int itemHeight = QFontMetrics(combo->font()).height() + 2;
    // The height follows the number of all entries, not of those kept, so the list does not change
    // its size while it narrows.
    SearchList->setGeometry(under.x(), under.y(), combo->width(),
                            zel::form::SearchListHeight(combo->count(), itemHeight));
    // Painting is held back so that the emptied list does not flash between two keys.
    SearchList->setUpdatesEnabled(false);
    SearchList->clear();
    SearchList->addItems(kept);
    SearchList->setUpdatesEnabled(true);
    SearchList->raise();
    SearchList->show();
    if (kept.size() <= 1 && !typed.isEmpty()) {
        // Setting the index from code does not send activated, so no second lookup starts;
        // DbComboChange goes on with the new text.
        if (kept.size() == 1)
            combo->setCurrentIndex(combo->findText(kept.first()));
        SearchList->hide();
    }
}

void FormLookups::chooseFromSearchList(QListWidgetItem* item)
{
    if (!item || !SearchList || !SearchList->isVisible())
        return;
    SearchList->hide();
    // Null when the combo has gone since the list was opened.
    DbComboBox* combo = comboOf(ActiveComboField);
    if (!combo)
        return;
    // The combo's entries may have been replaced meanwhile, for instance by a cascade; an entry no
    // longer there is dropped.
    const int index = combo->findText(item->text());
    if (index < 0)
        return;
    // The index set from code sends no activated signal, so activated() is called by hand, after
    // the combo already shows the entry.
    combo->setCurrentIndex(index);
    combo->setFocus(Qt::OtherFocusReason);
    activated(combo, index);
}

// ---- Lookups ----

const FormLookups::LookupSource& FormLookups::lookupSource(const QString& field)
{
    // Each field's source is read from the dictionary once and then kept. A failed read is kept
    // too, as an empty source, so it is not tried again on the next key.
    auto it = sources_.find(field.toLower());
    if (it == sources_.end()) {
        LookupSource s;
        try {
            GetFieldLookupSource(s.table, s.fields, s.condition, form_.context().title, field);
        } catch (const zel::Error&) {
            s = LookupSource{}; // no dictionary: no lookup
        }
        // A table name of blanks becomes empty, which is how callers recognise a field without a
        // lookup.
        s.table = s.table.trimmed();
        it = sources_.insert(field.toLower(), s);
    }
    return *it;
}

// Puts a browsed record into edit state, or finds it there already. False when the data set is
// closed, when the edit is refused or when it is in another state; callers must then not write.
bool FormLookups::beginEdit() const
{
    DataSet* ds = form_.dataSet();
    if (!ds || !ds->isActive())
        return false;
    if (ds->state() == DataSet::State::Browse) {
        if (!quietly([ds] { ds->edit(); }))
            return false;
    }
    return isEditing(ds);
}

// Keeps one value per record field under each combo: a later lookup replaces the value, so
// clearWritten() compares with what was written last.
void FormLookups::remember(const QString& comboField, const QString& field, const QVariant& value)
{
    auto& list = written_[comboField.toLower()];
    for (auto& w : list)
        if (w.first.compare(field, Qt::CaseInsensitive) == 0) {
            w.second = value;
            return;
        }
    list.append({field, value});
}

// Looks the value up by the key column and copies the matching columns into the record. A filled
// field is overwritten, unlike in chooseMore().
void FormLookups::fillFromLookup(DbComboBox* combo, const QString& value)
{
    const QString field = fieldOf(combo);
    const LookupSource& source = lookupSource(field);
    if (source.table.isEmpty())
        return;
    try {
        auto q = std::make_unique<Query>(&LibraryConnection());
        Query* raw = q.get();
        OpenLookupQuery(raw, source.table, LookupKeyColumn(source.fields), value);
        // The filter is in place before the row is tested, so a row of another department counts
        // as not found. A user of level 0 sees the rows unfiltered.
        if (session().UserLevel != 0) {
            // An ordinary user takes values only from rows of the own department.
            BuildDeptFilter(form_.context().title, source.table, deptFilter_);
            if (!deptFilter_.isEmpty()) {
                q->setFilter(deptFilter_);
                q->setFiltered(true);
            }
        }
        // Stands before the return below, so that a lookup without a row also clears the table
        // name of the previous one.
        form_.SetLookupSelectedValue(lookupTableName(*q));
        DataSet* ds = form_.dataSet();
        if (q->isEmpty() || !isEditing(ds))
            return;
        // Auto-number columns are marked for the pairing, which otherwise sees only names.
        QList<zel::form::LookupColumn> columns;
        for (const Field* f : q->fields())
            columns << zel::form::LookupColumn{f->name(), f->type() == zel::db::FieldType::AutoInc};
        QStringList recordFields;
        for (const Field* f : ds->fields())
            recordFields << f->name();
        // In each pair, first is the column of the looked-up row and second is the field of the
        // record.
        for (const auto& pair : zel::form::LookupCopyPairs(columns, recordFields, field)) {
            // A column the field does not take is left out.
            quietly([&] {
                Field* f = ds->fieldByName(pair.second);
                f->setValue(q->fieldByName(pair.first)->value());
                // The value is read back from the field, because a field may convert what it is
                // given; clearWritten() later compares with the field's own value.
                remember(field, pair.second, f->value());
            });
        }
    } catch (const zel::Error&) {
        // A lookup that cannot be read leaves the record as it is.
    }
}

// Undoes the last lookup of this combo. If it wrote 12 and the field still holds 12, the field
// becomes null; if the user has made it 15, it stays.
void FormLookups::clearWritten(const QString& comboField)
{
    // take() also removes the entries, so they are forgotten even when the record is not being
    // edited.
    const auto written = written_.take(comboField.toLower());
    DataSet* ds = form_.dataSet();
    if (!isEditing(ds))
        return;
    for (const auto& entry : written) {
        // A value the user has changed since is the user's.
        quietly([&] {
            if (Field* f = ds->findField(entry.first); f && f->value() == entry.second)
                f->setValue(QVariant());
        });
    }
}

// Opens the picker on the combo's lookup table and brings the picked row into the record. Each way
// out without a row ends in link->reset(), which undoes the blanking of the combo done first.
void FormLookups::chooseMore(DbComboBox* combo)
{
    const QString field = fieldOf(combo);
    zel::ui::FieldLink* link = combo->link();
    // Takes the "more choices" text out of the combo at once, so that it cannot be mistaken for a
    // value while the picker is open.
    if (combo->isEditable())
        combo->setEditText(QString());
    else
        combo->setCurrentIndex(-1);
    const LookupSource& source = lookupSource(field);
    if (source.table.isEmpty()) {
        link->reset();
        return;
    }
    auto q = std::make_unique<Query>(&LibraryConnection());
    const QString condition = form_.context().appRowFilter;
    const QString whole = QStringLiteral("select * from ") + source.table;
    bool chosen = false;
    try {
        const QString sql = zel::form::SubstituteDeptId(source.condition, QuotedStr(session().CurrentUserGroup),
                                                        session().UserLevel);
        // Without a statement of its own the field offers the whole table, and the row filter is
        // not set on the query.
        if (sql.trimmed().isEmpty()) {
            q->setSql(whole);
            q->open();
        } else {
            // A stored statement that does not run falls back to the whole table; if that fails
            // too, the outer handler treats it as no choice.
            try {
                q->setSql(sql);
                q->open();
            } catch (const zel::Error&) {
                q->close();
                q->setSql(whole);
                q->open();
            }
            // The filter may name columns that these rows do not have. It is then switched off and
            // the rows are offered without it.
            try {
                q->setFilter(condition);
                q->setFiltered(!condition.trimmed().isEmpty());
            } catch (const zel::Error&) {
                q->setFiltered(false);
                q->setFilter(QString());
            }
        }
        // The picker leaves the query on the chosen row; the code below reads its current row.
        chosen = pickRecord(source.table, condition, q.get());
    } catch (const zel::Error&) {
        chosen = false;
    }
    // Closed without a choice: the record and the combo stay as they were.
    if (!chosen || !q->isActive() || q->isEmpty() || !beginEdit()) {
        link->reset();
        return;
    }
    DataSet* ds = form_.dataSet();
    // Only the record's empty fields take the row's values.
    for (const Field* column : q->fields()) {
        // An auto-number belongs to the table it comes from and means nothing in this record.
        if (column->type() == zel::db::FieldType::AutoInc)
            continue;
        quietly([&] {
            Field* f = ds->findField(column->name());
            if (!f || !(f->isNull() || f->asString().isEmpty()))
                return;
            f->setValue(column->value());
            // Remembered under this combo, so that unlisted text typed later takes these values
            // back as well.
            remember(field, f->name(), f->value());
        });
    }
    // The chosen key becomes the combo's entry and the field's value.
    if (const Field* key = q->findField(LookupKeyColumn(source.fields))) {
        const QString value = key->asString().trimmed();
        // A key without an entry in the combo is added as one, so that there is an index to
        // select.
        int index = combo->findValue(value);
        if (index < 0) {
            combo->addItem(value);
            index = combo->count() - 1;
        }
        combo->setCurrentIndex(index);
        // Writes the selected entry, so it must follow setCurrentIndex().
        link->userChose();
    } else {
        link->reset();
    }
    form_.SetLookupSelectedValue(lookupTableName(*q));
}

// ---- Coded names ----

void FormLookups::showCodedNames()
{
    // The pointers turn null when their combos are destroyed, and those are skipped.
    for (const QPointer<DbComboBox>& combo : std::as_const(combos_))
        if (combo && isCoded(combo))
            showCodedName(combo);
}

void FormLookups::showCodedName(DbComboBox* combo)
{
    // A combo that has the focus or holds an unwritten change is left alone, or the description
    // would replace what the user is typing. A combo that is not editable cannot show free text.
    if (!combo->isEditable() || combo->hasFocus() || combo->link()->isModified())
        return;
    const Field* f = combo->link()->field();
    const QString code = f ? f->asString().trimmed() : QString();
    if (code.isEmpty())
        return;
    // A code without a matching entry stays visible as it is.
    for (int i = 0; i < combo->count(); ++i)
        if (const auto e = SplitLookupEntry(combo->itemText(i)); e.coded && e.value == code) {
            combo->setEditText(e.description);
            return;
        }
}

// ---- Cascades ----

void FormLookups::LoadCascadeRules(const QString& title)
{
    // Emptied first, so that loading again for another title does not add to the old rules.
    CascadeRules.clear();
    try {
        LibraryQuery q(QStringLiteral("Select EField,FromTable,FromFieldName,ChildField,RField from usys_dict "
                                      "where TableName=:HostTableName and RField<>'' and ChildField<>''"),
                       {{QStringLiteral("HostTableName"), title}});
        // A row that gives no valid rule is skipped and the rest are still used.
        for (q.first(); !q.eof(); q.next())
            if (const auto rule = zel::form::MakeCascadeRule(q.text(QStringLiteral("EField")),
                                                             q.text(QStringLiteral("FromTable")),
                                                             q.text(QStringLiteral("FromFieldName")),
                                                             q.text(QStringLiteral("ChildField")),
                                                             q.text(QStringLiteral("RField"))))
                CascadeRules << *rule;
    } catch (const zel::Error&) {
        // Also drops the rules read before the failure, so the set is either complete or empty.
        CascadeRules.clear(); // a library without the columns has no cascades
    }
}

// Reads the values that belong to the changed field's value and offers them in the dependent
// control: a combo gets them as its new entries, another control gets the first one as its field's
// value.
void FormLookups::ApplyCascade(const zel::form::CascadeRule& rule, const QString& value)
{
    QWidget* control = ControlFieldMap.value(rule.dependentField.toLower());
    if (!control)
        return;
    try {
        Query q(&LibraryConnection());
        // Names cannot be bound as parameters, so they are put into the text; the value itself is
        // bound and needs no quoting.
        q.setSql(QStringLiteral("Select distinct ") + BracketName(rule.childColumn) + QStringLiteral(" from ")
                 + rule.table + QStringLiteral(" where ") + BracketName(rule.keyColumn)
                 + QStringLiteral("=:HostField"));
        q.setParam(QStringLiteral("HostField"), value);
        q.open();
        DataSet* ds = form_.dataSet();
        // Null outside an edit: a dependent combo still gets its new entries, but the record is
        // not changed.
        Field* dependent = isEditing(ds) ? ds->findField(rule.dependentField) : nullptr;
        if (auto* combo = qobject_cast<DbComboBox*>(control)) {
            QStringList values;
            for (q.first(); !q.eof(); q.next())
                values << q.field(0)->asString();
            // Replaces all entries, including a "more choices" entry and the codes that install()
            // attached.
            combo->clear();
            combo->addItems(values);
            // A single value leaves nothing to choose and is taken. With three, the field keeps
            // its value until the user picks.
            if (values.size() == 1 && dependent)
                quietly([&] { dependent->setValue(values.first()); });
            // Clearing the list also changed the combo's current entry; the reset follows the
            // record's field again.
            if (combo->link())
                combo->link()->reset();
        } else if (dependent) {
            q.first();
            // No matching row gives null, so a value belonging to the former choice does not
            // remain.
            const QVariant first = q.isEmpty() ? QVariant() : q.field(0)->value();
            quietly([&] { dependent->setValue(first); });
        }
    } catch (const zel::Error&) {
        // A cascade that cannot be read leaves the dependent field as it is.
    }
}

// Compares without regard to case and returns the first match in the order made, or null when no
// living combo shows the field.
DbComboBox* FormLookups::comboOf(const QString& field) const
{
    for (const QPointer<DbComboBox>& combo : combos_)
        if (combo && fieldOf(combo).compare(field, Qt::CaseInsensitive) == 0)
            return combo;
    return nullptr;
}
