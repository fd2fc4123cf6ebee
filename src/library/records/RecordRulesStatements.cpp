#include "library/records/RecordRulesStatements.h"

#include <QDate>
#include <QDateTime>
#include <QStringEncoder>
#include <QTime>

#include <sqlite3.h>

using zel::db::Connection;
using zel::db::Params;
using zel::db::Statement;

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

bool bindAll(sqlite3_stmt* stmt, const Params& params, std::vector<QByteArray>& room)
{
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        return false;
    if (room.size() < size_t(params.size()))
        room.resize(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i)
        if (!bindValue(stmt, i + 1, params[i].second, room[size_t(i)]))
            return false;
    return true;
}

} // namespace

HeldStatements::~HeldStatements()
{
    clear();
}

// The statements go back to their connection's pool without the texts bound from this object.
void HeldStatements::dropAll()
{
    for (Held& h : held_)
        if (h.statement.handle())
            sqlite3_clear_bindings(h.statement.handle());
    held_.clear();
}

void HeldStatements::clear()
{
    dropAll();
    db_ = nullptr;
}

HeldStatements::Held* HeldStatements::find(const QString& jetSql)
{
    for (Held& h : held_)
        if (h.text.constData() == jetSql.constData() && h.text.size() == jetSql.size())
            return &h;
    for (Held& h : held_)
        if (h.text == jetSql)
            return &h;
    return nullptr;
}

Statement& HeldStatements::run(Connection& connection, const QString& jetSql, const Params& params, bool& hasRow)
{
    if (connection.handle() != db_) {
        // Another library (or the same one opened again): nothing held is of use.
        dropAll();
        db_ = connection.handle();
    }
    Held* h = find(jetSql);
    if (h && h->statement.isValid()) {
        sqlite3_stmt* stmt = h->statement.handle();
        sqlite3_reset(stmt);
        if (bindAll(stmt, params, h->room)) {
            hasRow = h->statement.step();
            return h->statement;
        }
    }
    if (h && h->statement.handle())
        sqlite3_clear_bindings(h->statement.handle());
    // First run: the connection translates, prepares and binds by name, checking the names.
    Statement st = connection.prepare(jetSql, params);
    if (!h) {
        // Texts that change from record to record (a rule whose text holds a value) would pile
        // up: a bounded number is kept.
        constexpr size_t MaxHeld = 32;
        if (held_.size() >= MaxHeld)
            dropAll();
        held_.push_back(Held{jetSql, Statement(), {}});
        h = &held_.back();
    }
    h->statement = std::move(st);
    hasRow = h->statement.step();
    return h->statement;
}

QVariant HeldStatements::scalar(Connection& connection, const QString& jetSql, const Params& params)
{
    bool hasRow = false;
    Statement& st = run(connection, jetSql, params, hasRow);
    QVariant v = hasRow ? st.value(0) : QVariant();
    if (st.handle())
        sqlite3_reset(st.handle());
    return v;
}

bool HeldStatements::exists(Connection& connection, const QString& jetSql, const Params& params)
{
    bool hasRow = false;
    Statement& st = run(connection, jetSql, params, hasRow);
    if (st.handle())
        sqlite3_reset(st.handle());
    return hasRow;
}
