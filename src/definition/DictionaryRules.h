#pragma once
// The rules of the data dictionary editor apart from its window: which applications its tree
// shows, the checks of a default value and of a number range, and the dictionary rows of an
// application written from its table's columns.
//
// QtCore only. Database errors throw zel::db::DbError.

#include <QString>

namespace zel::db {
class Connection;
}

// Whether the dictionary's tree shows an application row: not "信息统计", and not a row of flag
// "1" whose title ends in "统计" (the statistics entries of an application).
bool ShownInDictTree(const QString& title, const QString& flag);

// The message for a default value that the field's type (the row's stored type) cannot take, or
// an empty text when it is valid. An empty default is valid; dates take DATE and DATETIME in any
// case; numbers take an expression holding + - * /.
QString DictDefaultValueError(const QString& type, const QString& text);

// Whether the bounds of a number range are in order: true when either is empty or not a number.
bool DictRangeInOrder(const QString& minimum, const QString& maximum);

// The physical table of an application title: FirstTable of the first registry row of that
// title that has one; empty when none has.
QString DictTableOfTitle(zel::db::Connection& c, const QString& title);

// What WriteModuleDict did.
struct DictWriteCount {
    int added = 0;
    int updated = 0;
    int removed = 0;
};

// Writes the dictionary rows of the application title from its table's columns, in the caller's
// transaction (a savepoint of its own). Only the columns of the application's FirstFieldList are
// taken when it is set (whole items; an item "*" takes them all). Creating appends a row per column (caption = name, a value
// list kind, every flag off, the size where the column has one). Regenerating also removes the
// rows of columns the table no longer has and rewrites the type and size of the rows kept,
// appending rows for new columns with a size only for texts. Nothing happens when the title has
// no table.
enum class DictWrite { Create, Regenerate };
DictWriteCount WriteModuleDict(zel::db::Connection& c, const QString& title, DictWrite mode);

// Creates an empty library file (the dictionary export "dict.dat"); false when it cannot be made.
bool CreateDictFile(const QString& path);
