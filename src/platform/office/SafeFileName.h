#pragma once
// File names built from data (a person's name, a field value) made safe to use as one name in
// a folder: they can never name another folder or a device.

#include <QString>

namespace zel::office {

// The text as a single file name: folder separators, the characters Windows reserves
// (<>:"|?*), control characters and ".." sequences become "_"; blanks and dots at either end
// are dropped; a reserved device name (CON, NUL, COM1 ...) gets a "_" in front; the name is cut
// to 120 characters (the extension kept). An empty result becomes "_".
QString safeFileName(const QString& text);

// The path of the name inside the folder, or empty when the name is not a plain name that stays
// inside it (for names that did not come through safeFileName).
QString pathInside(const QString& folder, const QString& name);

} // namespace zel::office
