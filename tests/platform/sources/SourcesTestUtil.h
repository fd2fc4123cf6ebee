/*
 * Turns the rows of an external table into plain text, so that a test can compare a whole table
 * with a list of strings: allRows reads the table, rowText joins one row and text writes one
 * value. It also finds the shared fixtures and lets a test skip itself without them.
 */
#pragma once
// Helpers of the external-source tests: where the shared fixtures are, and rows as text.

#include "platform/sources/ExternalTable.h"

#include <QDir>
#include <QStringList>
#include <QtTest>

namespace sourcestest {

// The shared import fixtures, or empty when they are not beside the repository.
inline QString importFixtures()
{
    // The environment variable wins over the path compiled in.
    QString dir = qEnvironmentVariable("ZEL_SHARED_FIXTURES");
    if (dir.isEmpty())
        dir = QStringLiteral(ZEL_SHARED_FIXTURES);
    dir += QStringLiteral("/import");
    return QDir(dir).exists() ? QDir(dir).absolutePath() : QString();
}

// Declares a local variable and may return through QSKIP, so it belongs directly in the body of a
// test function.
#define REQUIRE_FIXTURES(dir)                                                                                          \
    const QString dir = sourcestest::importFixtures();                                                                 \
    if (dir.isEmpty())                                                                                                 \
        QSKIP("the shared fixtures are not beside the repository");

inline QString text(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    // Fifteen digits hide binary rounding: 0.1 + 0.2 gives 0.3.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("<%1 bytes>").arg(v.toByteArray().size());
    return v.toString();
}

inline QString rowText(const QVariantList& row)
{
    QStringList out;
    for (const QVariant& v : row)
        out.append(text(v));
    return out.join(u'|');
}

inline QStringList allRows(zel::sources::ExternalTable& table)
{
    QStringList out;
    for (const QVariantList& row : table.readAll())
        out.append(rowText(row));
    return out;
}

inline QStringList columnNames(const zel::sources::ExternalTable& table)
{
    QStringList out;
    for (const auto& c : table.columns())
        out.append(c.name);
    return out;
}

} // namespace sourcestest
