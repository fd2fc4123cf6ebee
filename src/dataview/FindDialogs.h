#pragma once
// What the record search, find and replace, query and duplicate-check dialogs share: the fields
// they offer, their buttons and check boxes, and the search through a dataset's records.

#include "platform/db/DataSet.h"

#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLayout;
class QPushButton;
class QWidget;
namespace zel::db {
class Field;
}

namespace zel {

// The fields the dialogs offer (not auto-increment; texts, numbers, Booleans, dates, bytes) with
// their captions for the application title.
void OfferedFields(zel::db::DataSet& dataSet, const QString& title, QStringList& names, QStringList& captions);

// A named button or check box added to a layout.
QPushButton* AddFindButton(QWidget* parent, QLayout* layout, const char* name, const QString& text,
                           const QString& hint = QString());
QCheckBox* AddFindCheck(QWidget* parent, QLayout* layout, const char* name, const QString& text, bool checked,
                        const QString& hint);

// Runs fn with the dataset's controls disabled.
template <typename F>
auto WithControlsDisabled(zel::db::DataSet& ds, F&& fn)
{
    ds.disableControls();
    struct Enable {
        zel::db::DataSet& d;
        ~Enable() { d.enableControls(); }
    } enable{ds};
    return fn();
}

// The position of the first record from the current one on whose value matches; -1 when none.
int FindFrom(zel::db::DataSet& dataSet, zel::db::Field* field, const std::function<bool(const QString&)>& matches);

// Moves to the next record; false at the last one, where the dataset stays.
bool MoveNext(zel::db::DataSet& dataSet);

} // namespace zel
