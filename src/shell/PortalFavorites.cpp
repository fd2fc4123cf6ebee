/*
 * Works out ini keys for the portal's favourites and sorts existing keys into a folder tree.
 * NewFavoriteKey cleans each candidate text with keyText, takes the first that is not empty, then
 * numbers it until it is free. ArrangeFavorites goes the other way, splitting keys at backslashes;
 * as keyText replaces backslashes, a new key lands at the top level.
 */
#include "shell/PortalFavorites.h"

#include "platform/text/GbkCodec.h"

#include <QUrl>

using namespace zel;

QString FavoriteMenuCaption(const QString& caption)
{
    return caption.size() > 25 ? caption.left(25) + QStringLiteral("...") : caption;
}

namespace {

QString keyText(QString text)
{
    text.replace(QLatin1Char('='), QLatin1Char('-'));
    text.replace(QLatin1Char('\\'), QLatin1Char('-'));
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c == QChar(0x7F))
            c = QLatin1Char(' ');
    bool exact = true;
    const QByteArray bytes = zel::text::Gbk::encode(text, &exact);
    // The key becomes what its GBK bytes read back as, so the search for duplicates compares the
    // form that can be stored.
    if (!exact)
        text = zel::text::Gbk::decode(bytes);
    text = text.simplified();
    // Dropping one mark can expose another, hence the loop: "[; News" ends as "News".
    while (text.startsWith(QLatin1Char('[')) || text.startsWith(QLatin1Char(';')))
        text = text.mid(1).trimmed();
    return text;
}

bool taken(const QString& key, const QStringList& keys)
{
    return keys.contains(key, Qt::CaseInsensitive);
}

} // namespace

QString NewFavoriteKey(const QString& title, const QString& address, const QStringList& existingKeys)
{
    QString key = keyText(title);
    if (key.isEmpty()) {
        const QUrl url = QUrl::fromUserInput(address);
        QString last = url.isLocalFile() ? url.toLocalFile() : url.path();
        while (last.endsWith(QLatin1Char('/')))
            last.chop(1);
        key = keyText(last.mid(last.lastIndexOf(QLatin1Char('/')) + 1));
    }
    if (key.isEmpty())
        key = keyText(address);
    if (key.isEmpty())
        key = QStringLiteral("收藏");
    if (!taken(key, existingKeys))
        return key;
    for (int n = 2;; ++n) {
        const QString numbered = key + QStringLiteral(" (%1)").arg(n);
        if (!taken(numbered, existingKeys))
            return numbered;
    }
}

FavoriteFolder ArrangeFavorites(const QStringList& keys)
{
    FavoriteFolder root;
    for (const QString& key : keys) {
        const QStringList parts = key.split(QLatin1Char('\\'));
        FavoriteFolder* at = &root;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const QString name = parts.at(i).trimmed();
            if (name.isEmpty())
                continue;
            FavoriteFolder* found = nullptr;
            for (FavoriteFolder& f : at->folders)
                if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                    found = &f;
            if (!found) {
                at->folders.append(FavoriteFolder{name, {}, {}, {}});
                found = &at->folders.last();
            }
            // The walk restarts at the root for each key and later appends go to deeper lists, so
            // this pointer stays valid while it is used.
            at = found;
        }
        const QString caption = parts.last().trimmed();
        if (caption.isEmpty())
            continue;
        // Both lists grow together, so one index serves key and caption.
        at->keys << key;
        at->captions << caption;
    }
    return root;
}
