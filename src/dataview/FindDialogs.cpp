/*
 * Gives the search dialogs their common ground: the list of fields to offer, uniformly named
 * buttons and check boxes, and a scan over a dataset's records. FindFrom reports a position
 * without moving the dataset itself, while MoveNext does move it.
 */
#include "dataview/FindDialogs.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/directory/Dictionary.h"
#include "library/query/FindRules.h"
#include "library/records/CarryFields.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

using zel::db::DataSet;
using zel::db::Field;

namespace zel {

// Names and captions are appended in step, so the same index in both lists describes the same
// field. The lists are not cleared first; entries the caller already has stay in front.
void OfferedFields(DataSet& ds, const QString& title, QStringList& names, QStringList& captions)
{
    for (Field* f : ds.fields()) {
        const FieldType t = f->type();
        // This is a list of admitted types: one that is not named here, such as AutoInc, is left
        // out.
        const bool offered = t == FieldType::String || t == FieldType::SmallInt || t == FieldType::Integer
            || t == FieldType::Word || t == FieldType::Boolean || t == FieldType::Float || t == FieldType::Currency
            || t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime || t == FieldType::Bytes
            || t == FieldType::FixedChar || t == FieldType::WideString;
        if (!offered || f->isCalculated() || !f->isVisible())
            continue;
        QString caption;
        CaptionOfField(title, f->name(), caption);
        names << f->name();
        captions << caption;
    }
}

QPushButton* AddFindButton(QWidget* parent, QLayout* layout, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    layout->addWidget(b);
    return b;
}

QCheckBox* AddFindCheck(QWidget* parent, QLayout* layout, const char* name, const QString& text, bool checked,
                        const QString& hint)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    c->setToolTip(hint);
    layout->addWidget(c);
    return c;
}

// The current record is part of the search, so a caller looking for a further match has to step on
// first or it gets the same record again.
int FindFrom(DataSet& ds, Field* f, const std::function<bool(const QString&)>& matches)
{
    ds.waitForLoaded(); // the search goes through every record
    return WithControlsDisabled(ds, [&] {
        const int count = ds.recordCount();
        // Record numbers count from one and positions from zero: at record 3 the scan starts at
        // position 2. The lower bound turns record number 0 into position 0 instead of -1.
        for (int p = std::max(0, ds.recNo() - 1); p < count; ++p)
            if (matches(FindValueText(f->valueAt(p))))
                return p;
        return -1;
    });
}

// Moves to the next record; false at the last one, where the dataset stays.
bool MoveNext(DataSet& ds)
{
    // An unchanged record number after next() is the sign that there was no further record.
    const int before = ds.recNo();
    ds.next();
    return ds.recNo() != before;
}

} // namespace zel
