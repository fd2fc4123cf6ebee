#pragma once
// Small helpers shared by the connection and dialect tests: a library (a file in a temporary
// folder, or a database on the test server) and a text rendering of query results.

#include "platform/db/Connection.h"
#include "support/TestLibrary.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

namespace dbtest {

inline QString libraryConnectionString(const QString& path)
{
    return testsupport::fileConnectionString(path);
}

// A value as text: NULL, True/False, dates as stored, numbers in their shortest form.
inline QString render(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QStringLiteral("<%1 bytes>").arg(v.toByteArray().size());
    default:
        return v.toString();
    }
}

// Rows joined by "|", columns by ",".
inline QString rows(zel::db::Connection& db, const QString& sql, const zel::db::Params& params = {})
{
    zel::db::Statement st = db.prepare(sql, params);
    QStringList out;
    while (st.step()) {
        QStringList cols;
        for (int i = 0; i < st.columnCount(); ++i)
            cols << render(st.value(i));
        out << cols.join(u',');
    }
    return out.join(u'|');
}

} // namespace dbtest
