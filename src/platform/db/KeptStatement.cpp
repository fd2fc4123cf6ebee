// KeptStatement: a statement prepared once and run again with new values bound in place.

#include "platform/db/KeptStatement.h"

#include "platform/db/Backend.h"

#include <QDate>
#include <QStringEncoder>

namespace zel::db {

namespace {

// Binds a value as the connection does; false for a kind of value it binds differently (a
// Boolean, which may change the statement's text), so the caller prepares anew. Texts are
// encoded into `room`, kept from run to run, and bound without a copy.
bool bindValue(Cursor& cursor, int slot, const QVariant& value, QByteArray& room)
{
    if (!value.isValid() || value.isNull()) {
        cursor.bindNull(slot);
        return true;
    }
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
        cursor.bindInt(slot, value.toLongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        cursor.bindReal(slot, value.toDouble());
        return true;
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
    cursor.bindText(slot, QByteArrayView(room.constData(), size));
    return true;
}

} // namespace

KeptStatement::~KeptStatement()
{
    // The statement goes back to its connection's pool without the texts bound from room_.
    clearBindings();
}

void KeptStatement::clearBindings()
{
    if (statement_.cursor_)
        statement_.cursor_->clearBindings();
}

bool KeptStatement::bindInPlace(const Params& params)
{
    Cursor& cursor = *statement_.cursor_;
    if (cursor.parameterCount() != params.size())
        return false;
    if (room_.size() < size_t(params.size()))
        room_.resize(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i)
        if (!bindValue(cursor, i + 1, params[i].second, room_[size_t(i)]))
            return false;
    return true;
}

bool KeptStatement::run(Connection& connection, const Params& params)
{
    // The statement of the last run serves while the connection is the same opening of the
    // library.
    if (statement_.cursor_ && statement_.conn_ == &connection && statement_.opening_ == connection.opening_
        && connection.isOpen()) {
        statement_.cursor_->reset();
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
    if (statement_.cursor_)
        statement_.cursor_->reset();
}

} // namespace zel::db
