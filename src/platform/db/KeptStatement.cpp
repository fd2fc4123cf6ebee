// KeptStatement: a statement prepared once and run again with new values bound in place.

#include "platform/db/KeptStatement.h"

#include "platform/db/NativeHandle.h"

#include <QDate>
#include <QStringEncoder>

#include <sqlite3.h>

namespace zel::db {

namespace {

// Binds a value as the connection does; false for a kind of value it binds differently (a
// Boolean, which may change the statement's text), so the caller prepares anew. Texts are
// encoded into `room`, kept from run to run, and bound without a copy.
bool bindValue(sqlite3_stmt* stmt, int slot, const QVariant& value, QByteArray& room)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, slot) == SQLITE_OK;
    QString dateText;
    const QString* text = nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return false;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return sqlite3_bind_int64(stmt, slot, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, slot, value.toDouble()) == SQLITE_OK;
    case QMetaType::QString:
        text = static_cast<const QString*>(value.constData());
        break;
    case QMetaType::QDate:
        dateText = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        text = &dateText;
        break;
    default:
        return false;
    }
    room.resize(text->size() * 3);
    QStringEncoder utf8(QStringEncoder::Utf8);
    char* end = utf8.appendToBuffer(room.data(), *text);
    const int size = int(end - room.constData());
    return sqlite3_bind_text(stmt, slot, room.constData(), size, SQLITE_STATIC) == SQLITE_OK;
}

} // namespace

KeptStatement::~KeptStatement()
{
    // The statement goes back to its connection's pool without the texts bound from room_.
    clearBindings();
}

void KeptStatement::clearBindings()
{
    if (statement_.stmt_)
        sqlite3_clear_bindings(statement_.stmt_);
}

bool KeptStatement::bindInPlace(const Params& params)
{
    sqlite3_stmt* stmt = statement_.stmt_;
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        return false;
    if (room_.size() < size_t(params.size()))
        room_.resize(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i)
        if (!bindValue(stmt, i + 1, params[i].second, room_[size_t(i)]))
            return false;
    return true;
}

bool KeptStatement::run(Connection& connection, const Params& params)
{
    // A statement stays on a closed connection's handle until it is finalized, so the same
    // handle is the same opening of the library.
    if (statement_.stmt_ && sqlite3_db_handle(statement_.stmt_) == nativeHandle(connection)) {
        sqlite3_reset(statement_.stmt_);
        if (bindInPlace(params))
            return statement_.step();
    }
    clearBindings();
    // The connection translates, prepares and binds by name, checking the names.
    statement_ = connection.prepare(text_, params);
    return statement_.step();
}

void KeptStatement::reset()
{
    if (statement_.stmt_)
        sqlite3_reset(statement_.stmt_);
}

} // namespace zel::db
