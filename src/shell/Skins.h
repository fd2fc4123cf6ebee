#pragma once
// Skins are Qt style sheets shipped with the program (resources ":/skins/<name>.qss"), chosen by a
// skin number ([vobn] SkinID) or by a ".skn" file name of the same base name. "无.skn" is none.
// Also the mapping between the stored outlook style and the settings dialog's style list.

#include <QString>
#include <QStringList>

namespace skins {

// The base names of the shipped skins, in the order of their numbers (number 1 is the first).
QStringList shippedSkins();
// The skin of a number (0 or a number without a shipped skin: none, an empty name).
QString skinForNumber(int number);
// The skin of a ".skn" file name: its base name when such a skin is shipped, else none.
QString skinForFileName(const QString& fileName);
// The style sheet of a skin; empty for none or an unknown name.
QString styleSheet(const QString& skin);
// Applies a skin to the whole program (none restores the plain look).
void applySkin(const QString& skin);
QString currentSkin();

// [OutLook] style → the settings dialog's style item: 2 → 0 "Outlook风格", 5 → 1 "Office 2000风格",
// 9 → 3 "ExplorerBar XP风格", anything else → 2 "ExplorerBar风格".
int styleItemForStoredStyle(int style);
// The style item → the stored style number: 0 → 2, 1 → 5, 2 → 8, 3 → 9.
int storedStyleForItem(int item);

} // namespace skins
