#pragma once
// The parts of a zip package (docx, xlsx) held in memory: read from a file, changed, and written
// again as a whole. Parts keep their order; new parts are added at the end.
//
// A package is read only when each part expands to 128 MB at most, all of them to 256 MB, and a
// part above 1 MB to at most 100 times its packed size; the sizes the archive states are checked
// before anything is expanded, and no part expands beyond the size it states.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace zel::office {

class ZipPackage {
public:
    ZipPackage() = default;

    // Throw OfficeError naming the file when it cannot be read, is no zip archive or expands
    // beyond the limits.
    static ZipPackage load(const QString& path);
    static ZipPackage fromBytes(const QByteArray& bytes, const QString& nameForMessages);

    // The archive as bytes, or written to a file (atomically); both throw OfficeError.
    QByteArray toBytes() const;
    void save(const QString& path) const;

    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    // The part's bytes; empty when there is no such part.
    QByteArray part(const QString& name) const;
    // Replaces the part or adds it at the end.
    void setPart(const QString& name, const QByteArray& bytes);
    QStringList partNames() const;

private:
    int indexOf(const QString& name) const;

    std::vector<std::pair<QString, QByteArray>> parts_;
};

} // namespace zel::office
