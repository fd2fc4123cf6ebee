/*
 * Gives fields of the form's query a text that is computed over a record instead of being stored.
 * Making a field parses its definition into a table keyed by the lower-case field name and hangs a
 * handler on the field object; when the field's text is wanted, the handler looks the definition
 * up and evaluates it over the field's dataset. The calculated-field edits use the same
 * evaluation, but over whatever dataset the form shows. The fields have to be made before the
 * edits are bound, because binding finds them by name in the query.
 */
#include "recordform/FormCalcFields.h"

#include "dataview/Pickers.h"

#include "library/core/CalcDefinition.h"
#include "library/core/Settings.h"
#include "library/directory/Dictionary.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataSource.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/CalcFieldText.h"
#include "recordform/core/LayoutModel.h"

#include <QLineEdit>

using namespace zel;
using zel::db::DataSet;
using zel::db::Field;

FormCalcFields::FormCalcFields(TfrmMdiChildNew& form) : QObject(&form), form_(form)
{
    setObjectName(QStringLiteral("FormCalcFields"));
}

FormCalcFields::~FormCalcFields() = default;

// Adds up the pages' counts first, then numbers the fields from 0 without regard to pages:
// CalcCount1=3 and CalcCount2=2 give CalcField0 to CalcField4. A page count of 0 or less is read
// as one page.
void FormCalcFields::createCalcFields()
{
    calcFieldCount_ = 0;
    if (!form_.Query1 || !form_.LayoutIni)
        return;
    const int pages = form_.context().pageCount <= 0 ? 1 : form_.context().pageCount;
    int total = 0;
    for (int p = 1; p <= pages && total < form::MaxCalcFields; ++p) {
        const int count = form_.LayoutIni->readInteger(form_.LayoutSection, QStringLiteral("CalcCount%1").arg(p), 0);
        // A negative count adds nothing and a count beyond the room left is cut, so the total
        // stays within MaxCalcFields.
        total += qBound(0, count, form::MaxCalcFields - total);
    }
    for (int c = 0; c < total; ++c) {
        CreateCalcField(c);
        // The number is used up even when CreateCalcField left a data column of that name alone.
        ++calcFieldCount_;
    }
}

void FormCalcFields::CreateCalcField(int c)
{
    const QString name = QStringLiteral("CalcField%1").arg(c);
    Field* field = form_.Query1->findField(name);
    if (field && !field->isCalculated())
        return; // the table has a column of that name: it stays a data field
    // A calculated field that is already there is used again; only its definition and handler are
    // replaced.
    if (!field)
        field = form_.Query1->addCalculatedField(name, nullptr);
    attach(*field, form_.LayoutIni->readString(QStringLiteral("CalcField"), name));
}

void FormCalcFields::createPersistentFields(const QList<std::pair<QString, QString>>* defaultRows)
{
    if (!form_.Query1)
        return;
    QStringList computed;
    if (defaultRows)
        WriteComputedDefaults(form_.context().title, *defaultRows, computed);
    else
        WriteComputedDefaults(form_.context().title, computed);
    if (computed.isEmpty())
        return;
    const zel::text::IniFile view(settings::viewFilePath());
    for (const QString& name : computed) {
        // A name the query has no column for is passed over, and a calculated field keeps its
        // definition from the layout.
        Field* field = form_.Query1->findField(name);
        if (field && !field->isCalculated())
            attach(*field, view.readString(form_.context().title, name));
    }
}

void FormCalcFields::attach(Field& field, const QString& definition)
{
    definitions_.insert(field.name().toLower(), std::make_shared<CalcDefinition>(definition));
    // The handler is kept in the field object, which may outlive this one; the guarded pointer
    // then gives an empty text instead of a call on a destroyed object.
    QPointer<FormCalcFields> self(this);
    field.getText = [self](Field& f) {
        return self && f.dataSet() ? self->CalcFieldGetText(f, *f.dataSet()) : QString();
    };
}

QString FormCalcFields::CalcFieldGetText(const Field& field, const DataSet& dataSet)
{
    if (!dataSet.isActive() || designing())
        return {};
    // A copy of the shared pointer, so the definition stays alive during the evaluation even if
    // the table entry is replaced meanwhile.
    const std::shared_ptr<CalcDefinition> definition = definitions_.value(field.name().toLower());
    if (!definition || definition->isEmpty())
        return {};
    if (definition->isRowNumber()) {
        // The number of the record shown (or painted); a record being inserted has none yet.
        const int position = dataSet.readPosition();
        // The read position counts from 0, so position 0 shows as 1; a negative position means
        // recNo() is used.
        return form::RowNumberText(position >= 0 ? position + 1 : dataSet.recNo());
    }
    double value = 0;
    try {
        value = definition->evaluate(dataSet);
    } catch (const std::exception&) {
        value = 0; // an expression that does not parse or evaluate reads 0
    }
    // An amount of money shows its cents: a computed money field with its display format, a
    // calculated field from money fields with two decimals.
    if (field.type() == zel::db::FieldType::Currency)
        return form::CalcMoneyText(value, field.displayFormat());
    if (definition->readsMoney(dataSet))
        return form::CalcMoneyText(value, QString());
    return form::CalcFieldValueText(value);
}

bool FormCalcFields::designing() const
{
    for (const TSizerPanel* panel : form_.PagePanels)
        if (panel && panel->Designing)
            return true;
    return false;
}

void FormCalcFields::bindEdits()
{
    edits_.clear();
    // ElementWidgets and PlannedElements run in parallel: the same index has to mean the same
    // element in both.
    for (qsizetype i = 0; i < form_.ElementWidgets.size(); ++i) {
        const form::LayoutElement& e = form_.PlannedElements[i];
        auto* edit = qobject_cast<QLineEdit*>(form_.ElementWidgets[i].data());
        if (!edit || e.kind != form::ElementKind::CalcField)
            continue;
        Field* field = form_.Query1 ? form_.Query1->findField(e.field) : nullptr;
        edit->setReadOnly(true);
        // An edit whose name turned out to be a data column, or is not in the query, is bound to
        // no field and stays blank.
        edits_.append({edit, field && field->isCalculated() ? field : nullptr});
    }
    for (TSizerPanel* panel : std::as_const(form_.PagePanels))
        if (panel)
            panel->controlDoubleClicked = [this](QWidget* control) {
                auto* edit = qobject_cast<QLineEdit*>(control);
                for (const BoundEdit& b : std::as_const(edits_))
                    if (edit && b.edit == edit)
                        EditCalcField(edit);
            };
    // The edits follow the form's data source, whichever dataset it shows: in the caller modes
    // that is the table window's, whose fields the form cannot add to.
    disconnect(form_.DataSource1, nullptr, this, nullptr);
    // The disconnect before this keeps a second binding from running showValues twice for each
    // change.
    connect(form_.DataSource1, &DataSource::dataChange, this, &FormCalcFields::showValues);
    connect(form_.DataSource1, &DataSource::dataSetChanged, this, &FormCalcFields::showValues);
    showValues();
}

void FormCalcFields::showValues()
{
    const DataSet* ds = form_.dataSet();
    const bool hasRecord = ds && ds->isActive() && !ds->isEmpty();
    for (const BoundEdit& b : edits_) {
        if (!b.edit)
            continue;
        // The field supplies only its name, type and display format here; the values come from the
        // dataset shown, which may be another than the field's own.
        b.edit->setText(hasRecord && b.field ? CalcFieldGetText(*b.field, *ds) : QString());
        b.edit->setCursorPosition(0);
    }
}

void FormCalcFields::EditCalcField(QLineEdit* edit)
{
    if (!edit || !designing())
        return;
    const QString hint = edit->toolTip();
    QString title = QStringLiteral("新字段");
    QString expression = hint;
    // Only the first colon separates: "T:a:b" gives the title "T" and the expression "a:b".
    // Without a colon the whole hint is the expression.
    if (const qsizetype colon = hint.indexOf(QLatin1Char(':')); colon >= 0) {
        title = hint.left(colon);
        expression = hint.mid(colon + 1);
    }
    bool round = true; // the edit's Tag (100) is above 0
    if (!ShowCalcFieldDialog(title, expression, round))
        return;
    const QString definition = title + QLatin1Char(':') + expression;
    const QString name = edit->objectName();
    if (form_.LayoutIni)
        form_.LayoutIni->writeString(QStringLiteral("CalcField"), name, definition);
    // The hint is what the layout writer stores.
    edit->setToolTip(definition + QLatin1Char(' '));
    if (auto e = form_.ElementOf(edit)) {
        e->hint = edit->toolTip();
        e->toolTip = e->hint;
        form_.PutElement(edit, *e);
    }
    // The field's handler looks the definition up at each call, so replacing the entry is enough
    // and the handler need not be attached again.
    if (Field* field = form_.Query1 ? form_.Query1->findField(name) : nullptr; field && field->isCalculated())
        definitions_.insert(name.toLower(), std::make_shared<CalcDefinition>(definition));
    form_.LayoutChanged = true;
}
