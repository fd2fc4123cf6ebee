/*
 * Resolves the paths of the two settings files and carries out the typed reads and writes of the
 * key structs. A key hands its section and name to the IniFile it is given and does not know which
 * of the two files it belongs to, so the caller must pass the right one.
 */
#include "library/core/Settings.h"

#include "library/core/Globals.h"
#include "platform/sys/Paths.h"

namespace zel {

namespace settings {

using zel::text::IniFile;

namespace {

// Some defaults are Chinese text in UTF-8, which a Latin-1 conversion would garble.
QString text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

QString programFilePath(const QString& programDir)
{
    return zel::sys::nativePath(ProgramFileName, programDir.isEmpty() ? ProgramDir : programDir);
}

QString viewFilePath(const QString& programDir)
{
    return zel::sys::nativePath(ViewFileName, programDir.isEmpty() ? ProgramDir : programDir);
}

bool BoolKey::read(const IniFile& ini, bool def) const
{
    return ini.readBool(text(section), text(key), def);
}

bool BoolKey::write(IniFile& ini, bool value) const
{
    return ini.writeBool(text(section), text(key), value);
}

int IntKey::read(const IniFile& ini, int def) const
{
    return ini.readInteger(text(section), text(key), def);
}

bool IntKey::write(IniFile& ini, int value) const
{
    return ini.writeInteger(text(section), text(key), value);
}

QString TextKey::read(const IniFile& ini) const
{
    // The default is converted at each read because the constexpr keys hold it as a plain char
    // pointer.
    return read(ini, text(defaultValue));
}

QString TextKey::read(const IniFile& ini, const QString& def) const
{
    return ini.readString(text(section), text(key), def);
}

bool TextKey::write(IniFile& ini, const QString& value) const
{
    return ini.writeString(text(section), text(key), value);
}

} // namespace settings

} // namespace zel
