#pragma once
// Statements that the record rules run once per record (the highest number, whether a number or
// a unique value is held already): each text is kept by the engine (zel::db::KeptStatement),
// prepared once on its connection and run again with new values, so a run of a hundred thousand
// records translates and prepares nothing after its first record.
//
// The values are bound by position: a text's parameters are numbered in the order their names
// first appear in it, and the Params given must list each name once, in that order. A statement
// is reset after each run, so no read stays open between records.

#include "platform/db/Connection.h"
#include "platform/db/KeptStatement.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace zel {

class HeldStatements {
public:
    HeldStatements() = default;
    HeldStatements(const HeldStatements&) = delete;
    HeldStatements& operator=(const HeldStatements&) = delete;

    // The first column of the first row (an invalid QVariant without a row). Throws
    // zel::db::DbError when the statement fails, as Connection::scalar does.
    QVariant scalar(zel::db::Connection& connection, const QString& jetSql, const zel::db::Params& params);
    // Whether the statement gives a row.
    bool exists(zel::db::Connection& connection, const QString& jetSql, const zel::db::Params& params);

    // Drops every statement (they go back to their connection's pool).
    void clear() { held_.clear(); }

private:
    zel::db::KeptStatement& find(const QString& jetSql);

    // Few statements, looked up by the text's data first (the callers keep their texts, so a
    // lookup is mostly a pointer comparison), then by value.
    std::vector<zel::db::KeptStatement> held_;
};

} // namespace zel
