#pragma once
// A library with the system tables and helpers that add registry, rights and dictionary rows.

#include "../../library/LibraryFixture.h"

#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"

#include <QVariantMap>

using namespace zel;

class RegistryFixture : public LibraryFixture {
public:
    RegistryFixture()
    {
        CreateSystemTables();
        ProgramDir = dir.path() + QLatin1Char('/');
    }

    // Inserts a row from column/value pairs; returns the new id.
    int insert(const QString& table, const QVariantMap& row)
    {
        QStringList names;
        QStringList markers;
        zel::db::Params params;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << it.key();
            markers << QLatin1Char(':') + it.key();
            params << qMakePair(it.key(), it.value());
        }
        db().execute(QStringLiteral("insert into %1 (%2) values (%3)")
                         .arg(table, names.join(QLatin1Char(',')), markers.join(QLatin1Char(','))),
                     params);
        return int(db().lastInsertId());
    }

    // A registry row below a parent code; the display order follows the order of the calls.
    int app(const QString& parent, const QString& child, const QString& title, const QString& firstTable = QString(),
            const QString& flag = QString(), QVariantMap more = {})
    {
        more.insert(QStringLiteral("Parent"), parent);
        more.insert(QStringLiteral("child"), child);
        more.insert(QStringLiteral("AppTitle"), title);
        more.insert(QStringLiteral("FirstTable"), firstTable);
        more.insert(QStringLiteral("Flag"), flag);
        more.insert(QStringLiteral("dispID"), ++order_);
        if (!more.contains(QStringLiteral("Owner")))
            more.insert(QStringLiteral("Owner"), QStringLiteral("admin"));
        return insert(QStringLiteral("usys_system"), more);
    }

    // A directory (no table, no flag).
    int folder(const QString& parent, const QString& child, const QString& title) { return app(parent, child, title); }

    // A rights row; browse and update as given, the other four rights granted.
    void rights(int appId, const QString& user, bool browse, bool update)
    {
        insert(QStringLiteral("usys_displist"),
               {{"Appid", appId},
                {"UserID", user},
                {"browseRight", browse},
                {"updateRight", update},
                {"addRight", true},
                {"deleteRight", true},
                {"printRight", true},
                {"exportRight", true}});
    }

private:
    int order_ = 0;
};
