#pragma once
// A grid's rows to a new Word document: one table, the column titles as its first row.

#include "platform/db/DataSet.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zel {

// A column of a grid as the output routines see it: its title and the field it shows.
struct GridColumnInfo {
    QString title;
    QString fieldName;
};

// A new document with a table of the grid's columns: the titles, then one row per record from
// the first. A column whose field is in the skip list (letter case ignored) stays empty; a blob
// or picture field shows "图象"; other values their text (memos as plain text, line breaks
// kept). Every value stays in its own cell, whatever it holds. The current record stays
// current. The document is shown; false after a message when it could not be written.
bool ExportGridToWord(const QList<GridColumnInfo>& columns, zel::db::DataSet* dataSet,
                      const QStringList& skipList = {});

} // namespace zel
