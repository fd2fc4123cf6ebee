#pragma once
// The portal's favourites, kept in "ini\zel2000.ini" as "[Favorites] caption=address". A key
// "folder\caption" files the entry in a folder (and "a\b\caption" in a folder within a folder).
// What the menu shows and the key a new entry gets are decided here, without widgets.

#include <QList>
#include <QString>
#include <QStringList>

// The caption a menu shows: cut to 25 characters followed by "..." when longer.
QString FavoriteMenuCaption(const QString& caption);

// The key a new favourite is kept under: the page's title, else the address's last part, else the
// address; with what an ini key cannot hold replaced ("=" by "-", a backslash by "-" so that a
// title files nothing in a folder, line breaks and tabs by blanks, characters GBK has no code for
// by "?", a leading "[" or ";" dropped), blanks simplified, and made unique among the existing
// keys (compared without regard to case, as the file does) by " (2)", " (3)" ...
QString NewFavoriteKey(const QString& title, const QString& address, const QStringList& existingKeys);

// The favourites as the menu lists them: the folders first, in the order they first appear, each
// arranged the same way, then the entries of this level in file order.
struct FavoriteFolder {
    QString name;
    QList<FavoriteFolder> folders;
    QStringList keys;     // the entries' full keys (to read their addresses)
    QStringList captions; // the entries' captions (the key's last part)
};
FavoriteFolder ArrangeFavorites(const QStringList& keys);
