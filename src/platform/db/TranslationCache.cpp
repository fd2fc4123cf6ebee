// The translation cache: Jet statement texts and their SQLite translations.

#include "platform/db/TranslationCache.h"

#include "platform/db/JetTranslator.h"
#include "platform/db/ServerCatalog.h"

namespace zel::db {

const JetTranslation& Connection::TranslationCache::get(const QString& sql, SqlTarget target, const JetCatalog* catalog)
{
    const auto it = index.constFind(sql);
    if (it != index.constEnd()) {
        entries.splice(entries.begin(), entries, *it);
        return entries.front().second;
    }
    JetTranslation t = JetTranslator::translate(sql, target, catalog);
    entries.emplace_front(sql, std::move(t));
    index.insert(sql, entries.begin());
    if (int(entries.size()) > Capacity) {
        index.remove(entries.back().first);
        entries.pop_back();
    }
    return entries.front().second;
}

namespace {

// Whether a statement changes the library's tables (their names, columns or indexes).
bool changesTables(const QString& jetSql)
{
    const QStringView text = QStringView(jetSql).trimmed();
    for (const char* word : {"create", "alter", "drop"}) {
        const QLatin1StringView w(word);
        if (text.size() > w.size() && text.startsWith(w, Qt::CaseInsensitive) && text[w.size()].isSpace())
            return true;
    }
    return false;
}

} // namespace

const JetTranslation& Connection::translated(const QString& jetSql) const
{
    if (!catalog_)
        return cache_->get(jetSql);
    // On a server the translations depend on the catalog's names: a statement that changes the
    // tables makes both be read anew once it ran, that is before the next translation.
    if (catalogStale_) {
        catalog_->clear();
        cache_->clear();
        catalogStale_ = false;
    }
    if (changesTables(jetSql))
        catalogStale_ = true;
    return cache_->get(jetSql, SqlTarget::PostgreSQL, catalog_.get());
}

QString Connection::translate(const QString& jetSql) const
{
    const JetTranslation& t = translated(jetSql);
    switch (t.kind) {
    case JetTranslation::Kind::Statement:
        return QString::fromUtf8(t.sql);
    case JetTranslation::Kind::Script: {
        QStringList parts;
        for (const QByteArray& s : t.script)
            parts.append(QString::fromUtf8(s));
        return parts.join(QStringLiteral(";\n"));
    }
    case JetTranslation::Kind::SelectInto:
        return QStringLiteral("CREATE TABLE %1 AS %2").arg(JetTranslator::quoteName(t.table), QString::fromUtf8(t.sql));
    case JetTranslation::Kind::Rebuild: {
        QStringList parts;
        for (const JetColumnChange& c : t.changes) {
            const char* op = c.op == JetColumnChange::Add ? "ADD" : c.op == JetColumnChange::Alter ? "ALTER" : "DROP";
            parts.append(QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(op), JetTranslator::quoteName(c.column), c.definition)
                             .trimmed());
        }
        return QStringLiteral("-- rebuild %1: %2")
            .arg(JetTranslator::quoteName(t.table), parts.join(QStringLiteral(", ")));
    }
    }
    return {};
}

} // namespace zel::db
