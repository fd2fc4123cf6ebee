#pragma once
// The pictures of the navigator entries, drawn at run time: 0 folder, 1 record form, 2 built-in
// tool, 3 table window, 4 plain window, 5 statistics, 6 list, 7 code table, 8 web page or
// document, 9 other program. Menus, the outlook bar and the trees share this numbering.

#include <QIcon>
#include <QList>

inline constexpr int NavigatorPictureCount = 10;

// The picture of an index; an empty icon outside 0..9.
QIcon NavigatorPicture(int index);

// The ten pictures in index order.
QList<QIcon> NavigatorPictures();
