// INI files: the input is the file's content. Every section and key is read, then one key is
// rewritten, one removed and one section erased, as the settings code does.

#include "platform/text/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using zel::text::IniFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each write is synced to disk: on a memory file system that costs nothing.
    static const QString shm = QStringLiteral("/dev/shm");
    static const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/zel-fuzz-ini-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    IniFile ini(path);
    const QStringList sections = ini.readSections();
    for (const QString& section : sections) {
        ini.sectionExists(section);
        ini.readSectionValues(section);
        for (const QString& key : ini.readSection(section)) {
            ini.readString(section, key);
            ini.readInteger(section, key, 0);
            ini.readFloat(section, key, 0);
            ini.readBytes(section, key);
        }
    }
    if (!sections.isEmpty()) {
        const QString first = sections.first();
        const QStringList keys = ini.readSection(first);
        if (!keys.isEmpty()) {
            const QString value = QStringLiteral(" 值 \"x\" ");
            if (ini.writeString(first, keys.first(), value) && ini.readString(first, keys.first()) != value)
                abort(); // a written value reads back as written
            ini.deleteKey(first, keys.last());
        }
        ini.writeInteger(sections.last(), QStringLiteral("新键"), -7);
        ini.eraseSection(sections.last());
        if (ini.sectionExists(sections.last()))
            abort();
    }
    return 0;
}
