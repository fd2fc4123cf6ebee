/*
 * Gives a table window columns whose text is worked out on demand from parsed expressions.
 * RebuildCalcFields closes the dataset, lets CreateCalcField add each field and attach its
 * expression, and reopens. From then on a field's getText leads to CalcFieldGetText, which
 * evaluates the expression found in CalcState. That state is a child object of the window and is
 * keyed by the field's address, so a field shows text only after attach has run for it.
 * InstallCalcColumns ties these functions to the window's seams and to the command N46.
 */
#include "tablewindow/CalcColumns.h"

#include "dataview/CalcColumnRules.h"
#include "dataview/TfrmGridField.h"
#include "library/core/CalcDefinition.h"
#include "library/core/Settings.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

using zel::db::DataSet;
using zel::db::Field;

using namespace zel;

namespace {

// The expressions of one window, by field.
class CalcState : public QObject {
public:
    explicit CalcState(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("CalcColumnsState")); }
    QHash<const Field*, std::shared_ptr<CalcDefinition>> texts;
    int CalcFieldCounter = 0;

    static CalcState& of(TfrmDBGrid& w)
    {
        // Found by object name and cast without a check, so no other direct child of the window
        // may bear this name.
        if (auto* s = w.findChild<QObject*>(QStringLiteral("CalcColumnsState"), Qt::FindDirectChildrenOnly))
            return *static_cast<CalcState*>(s);
        return *new CalcState(&w);
    }
};

// Reads the field's setting (the key named by the field in the application's section) and
// parses its expression once.
std::shared_ptr<CalcDefinition> prepare(TfrmDBGrid& w, const Field& field)
{
    const zel::text::IniFile ini(settings::viewFilePath());
    return std::make_shared<CalcDefinition>(ini.readString(w.context().title, field.name()));
}

void attach(TfrmDBGrid& w, Field& field)
{
    CalcState& state = CalcState::of(w);
    // Attaching a field again replaces its entry, so a changed setting takes effect at the next
    // rebuild.
    state.texts.insert(&field, prepare(w, field));
    QPointer<TfrmDBGrid> window(&w);
    // The field may be asked for text after the window is gone; the guarded pointer then yields an
    // empty string.
    field.getText = [window](Field& f) { return window ? CalcFieldGetText(*window, f) : QString(); };
}

} // namespace

QString CalcFieldGetText(TfrmDBGrid& w, Field& field)
{
    DataSet* ds = field.dataSet();
    if (!ds || !ds->isActive() || ds->isEmpty())
        return {};
    const std::shared_ptr<CalcDefinition> text = CalcState::of(w).texts.value(&field);
    if (!text)
        return {};
    if (text->isRowNumber()) {
        // The number of the row being drawn; the whole column is blank while a record is being
        // edited or inserted.
        if (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert)
            return {};
        // Positions count from 0, so the first row shows 1; a negative position shows nothing.
        const int position = ds->readPosition();
        return position >= 0 ? QString::number(position + 1) : QString();
    }
    if (!text->isValid())
        return {}; // an expression that does not parse shows nothing
    try {
        return CalcValueText(text->evaluate(*ds));
    } catch (const std::exception&) {
        return {}; // any fault of the evaluation reads 0, shown as nothing
    }
}

bool CreateCalcField(TfrmDBGrid& w, int n)
{
    if (n < 0 || n >= MaxCalcFields)
        return false;
    DataSet* ds = w.DataSource1->dataSet();
    if (!ds)
        return false;
    const QString name = QStringLiteral("CalcField%1").arg(n);
    try {
        Field* f = ds->findField(name);
        // A field of this name that is not calculated belongs to the table itself and is left as
        // it is.
        if (f && !f->isCalculated())
            return false;
        if (!f)
            f = ds->addCalculatedField(name, nullptr);
        attach(w, *f);
        ++CalcState::of(w).CalcFieldCounter;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void FreeCalcFields(TfrmDBGrid& w)
{
    CalcState& state = CalcState::of(w);
    for (DataSet* ds : {static_cast<DataSet*>(w.ADOQuery), static_cast<DataSet*>(w.ADOQuery1)}) {
        for (int n = 0; n < MaxCalcFields; ++n) {
            Field* f = ds->findField(QStringLiteral("CalcField%1").arg(n));
            // The numbers are taken to run from 0 without a gap, so the first missing one ends the
            // sweep. RebuildCalcFields keeps to this by stopping at its first failure.
            if (!f || !f->isCalculated())
                break;
            f->getText = nullptr;
            // The text function and the map entry go together; the field itself stays in the
            // dataset for CreateCalcField to find again.
            state.texts.remove(f);
        }
    }
}

void RebuildCalcFields(TfrmDBGrid& w)
{
    CalcState::of(w).CalcFieldCounter = 0;
    try {
        w.CreatePersistentFields(w.context().openedTable);
    } catch (const std::exception&) {
    }
    DataSet* ds = w.DataSource1->dataSet();
    if (!ds)
        return;
    const zel::text::IniFile ini(settings::viewFilePath());
    // Clamped to 0..MaxCalcFields: a stored -1 creates no field, and a count that is too large
    // stops at the limit.
    const int count = qBound(0, ini.readInteger(w.context().title, QString::fromLatin1(settings::CalcFieldCountKey), 0),
                             MaxCalcFields);
    // CreateCalcField needs a closed dataset, so the close comes before the loop and the reopen
    // after it, even when the count is 0.
    ds->close();
    for (int n = 0; n < count; ++n)
        if (!CreateCalcField(w, n))
            break;
    try {
        ds->open();
        ds->first();
    } catch (const std::exception&) {
        // The window shows no rows and its status says so.
    }
}

void InstallCalcColumns()
{
    TableWindowSeams& seams = GridSeams();
    seams.createCalcField = [](TfrmDBGrid& w, int n) { return CreateCalcField(w, n); };
    seams.freeCalcFields = [](TfrmDBGrid& w) { FreeCalcFields(w); };
    seams.rebuildCalcFields = [](TfrmDBGrid& w) { RebuildCalcFields(w); };
    // A computed default is an existing field, so it is only attached: no field is added and the
    // counter stays as it is.
    seams.bindComputedDefault = [](TfrmDBGrid& w, Field& field) { attach(w, field); };
    seams.showGridFieldView = [](TfrmDBGrid& w) {
        return ShowGridFieldView(w.context().title, w.windowTitle(), w.DataSource1->dataSet(), false, &w);
    };
    GridCommands().insert(QStringLiteral("N46"), [](TfrmDBGrid& w) {
        // Only the result 1 rebuilds the columns; after any other result the grid keeps them as
        // they are.
        if (w.ShowGridFieldView() != 1)
            return;
        w.SkipLayoutRestore = true;
        w.BuildGridColumns(w.windowTitle());
        w.SkipLayoutRestore = false;
    });
}
