#pragma once
// Private to the connection's implementation (platform/db): not for use elsewhere.

#include "platform/db/Connection.h"
#include "platform/db/JetTranslator.h"

#include <QHash>
#include <QString>
#include <list>
#include <utility>

namespace zel::db {

// The translations of the most recently used statement texts, least recently used dropped.
struct Connection::TranslationCache {
    static constexpr int Capacity = 512;
    std::list<std::pair<QString, JetTranslation>> entries; // most recent first
    QHash<QString, std::list<std::pair<QString, JetTranslation>>::iterator> index;

    // The translation of a statement text, translated on first use. Throws DbError on a
    // syntax error (nothing is kept then).
    const JetTranslation& get(const QString& sql, SqlTarget target = SqlTarget::SQLite,
                              const JetCatalog* catalog = nullptr);
    void clear()
    {
        entries.clear();
        index.clear();
    }
};

} // namespace zel::db
