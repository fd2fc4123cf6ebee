#pragma once
// Types shared by the connection, the datasets and their callers.

#include "platform/base/Error.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace zel::db {

// A database error carrying the database's own message.
class DbError : public zel::Error {
public:
    using Error::Error;
};

// A post or delete that found its row changed or deleted by another user since it was read: the
// library is unchanged, and the dataset shows the record as it is stored now.
class RecordChangedError : public DbError {
public:
    using DbError::DbError;
};

// A value longer than its text column: nothing was written.
class ValueTooLongError : public DbError {
public:
    using DbError::DbError;
};

// A failure of a library server or of the connection to it, in the user's words: the server not
// reached, a wrong login or password, no such database, no rights, the connection lost, no
// answer in time. The server's own text and the statement go to standard error, never into the
// message.
class ServerFault : public DbError {
public:
    using DbError::DbError;
};

// A wait for another computer's write lock that the user stopped: nothing was written.
class LockWaitStopped : public DbError {
public:
    using DbError::DbError;
};

// The silent refusal of an operation by an event handler: the operation that fired the event
// catches it and changes nothing.
struct Abort {};

// Field types that the windows switch on (the ADO/VCL field types).
enum class FieldType {
    Unknown,
    String,
    FixedChar,
    WideString,
    SmallInt,
    Integer,
    Word,
    LargeInt,
    AutoInc,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    Memo,
    FmtMemo,
    Blob,
    Graphic,
};

enum class StorageClass { Null, Integer, Real, Text, Blob };

struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;         // characters for texts, 0 where it has no meaning
    QString declaredType; // as declared in the table (the Jet type name)
    QString table;        // source table, empty for an expression column
    QString sourceColumn; // source column name in that table
    bool notNull = false;
    bool primaryKey = false;
    bool autoIncrement = false;
};

// A bookmark is the stable id of a row inside an open dataset; it survives filter and sort changes.
using Bookmark = qint64;
inline constexpr Bookmark NoBookmark = -1;

// Named parameters in the order given; names are written without the leading ':'.
using Params = QList<QPair<QString, QVariant>>;

} // namespace zel::db
