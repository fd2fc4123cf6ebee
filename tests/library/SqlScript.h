#pragma once
// A fixture library's tables and rows written as SQL text: statements separated by ";" at the
// end of a line, run in one transaction on the connection.

#include "platform/db/Connection.h"

#include <QRegularExpression>
#include <QString>

using namespace zel;

inline void RunSqlScript(zel::db::Connection& db, const QString& script)
{
    static const QRegularExpression end(QStringLiteral(";\\s*(\\n|$)"));
    zel::db::Transaction work(db);
    for (const QString& statement : script.split(end)) {
        if (!statement.trimmed().isEmpty())
            db.execute(statement.trimmed());
    }
    work.commit();
}
