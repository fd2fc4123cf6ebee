#pragma once
// Windows INI files as the system's settings files are kept: GBK text, "[section]" lines and
// "key=value" lines, names compared without regard to case.
//
// Every read sees the file as it is now and every write goes to the file at once:
// - IniFile objects on the same file in this process share one in-memory document;
// - a change made by another process is noticed by the file's size, time stamp and identity
//   (and, while the time stamp is too recent to be trusted, by its contents);
// - a write replaces the file by a temporary file in the same folder, so a crash never leaves
//   half a file. Lines the write does not touch keep their bytes.
// Reading never creates the file; writing creates it but not its folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace zel::text {

class IniDocument;
struct IniImage;
class IniSection;

class IniFile {
public:
    explicit IniFile(const QString& fileName);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // A document held in memory only, read from text (lines separated by CR LF, LF or CR): reads
    // and writes act on it and never touch a file. Its fileName() is empty. The text is held as
    // GBK, as a file would hold it: a character GBK cannot hold reads back as "?".
    static std::unique_ptr<IniFile> fromText(const QString& text);
    // The document's lines joined by CR LF, each line ended by CR LF.
    QString text() const;

    QString fileName() const { return fileName_; }

    // Readers take their names as views: a name built on the stack is looked up without a copy.
    // Values are returned with the blanks around them removed and without one pair of
    // enclosing matching quotes ("..." or '...'). A missing file, section or key gives the
    // default.
    QString readString(QStringView section, QStringView key, const QString& defaultValue = QString()) const;
    // Decimal, or hexadecimal as "$FF", "0xFF" (up to 32 bits, read as signed: "$FF00000F" is
    // -16777201); anything else gives the default.
    int readInteger(QStringView section, QStringView key, int defaultValue) const;
    // True for an integer other than 0; a value that is no integer gives the default.
    bool readBool(QStringView section, QStringView key, bool defaultValue) const;
    double readFloat(QStringView section, QStringView key, double defaultValue) const;
    // The raw bytes of the value, not decoded.
    QByteArray readBytes(QStringView section, QStringView key, const QByteArray& defaultValue = QByteArray()) const;

    // The writers return false, changing nothing, when the file cannot be written, when a
    // name cannot stand in the file (empty, not representable in GBK, a key with "=" or
    // starting with "[" or ";", a section name with "]", any CR, LF or NUL) or when the value
    // holds CR, LF or NUL. A value that would not read back as written (blanks at its ends,
    // enclosing quotes) is written between double quotes.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value); // "1" / "0"
    bool writeFloat(const QString& section, const QString& key, double value);
    bool writeBytes(const QString& section, const QString& key, const QByteArray& value);

    // Key names of a section in file order (each name once).
    QStringList readSection(QStringView section) const;
    // How many keys a section holds (each name once); readSection(section).size() without the list.
    int keyCount(QStringView section) const;
    // Section names in file order (each name once).
    QStringList readSections() const;
    // "key=value" for each key of a section, values as readString gives them.
    QStringList readSectionValues(QStringView section) const;
    // A section exists when it holds at least one key.
    bool sectionExists(QStringView section) const;
    bool valueExists(QStringView section, QStringView key) const;

    // The section as it is now, to be read many times over without the document's lock.
    IniSection section(QStringView section) const;

    // Remove a section (every section of that name) or a key; true when it is gone afterwards.
    bool eraseSection(const QString& section);
    bool deleteKey(const QString& section, const QString& key);

private:
    explicit IniFile(std::shared_ptr<IniDocument> doc);

    QString fileName_;
    std::shared_ptr<IniDocument> doc_;
};

// One section of a document taken as it stood at IniFile::section(): its reads take no lock and
// do not see later changes to the file. For a reader asking for many keys of one section in a
// row, such as a form's layout. Names and values read as IniFile's readers give them; a missing
// section reads as empty.
class IniSection {
public:
    IniSection();
    ~IniSection();
    IniSection(const IniSection&);
    IniSection& operator=(const IniSection&);

    QString readString(QStringView key, const QString& defaultValue = QString()) const;
    int readInteger(QStringView key, int defaultValue) const;
    bool valueExists(QStringView key) const;
    // The raw bytes of a key's value, not decoded, or nothing; valid while this section is held.
    std::optional<QByteArrayView> view(QStringView key) const;
    // How many keys the section holds (each name once).
    int keyCount() const;

    // The same for the key `name` followed by `suffix` (ending in no blank), as "DBEdit3" and
    // "_Left": read without joining the two into a name of its own.
    int readInteger(QStringView name, QStringView suffix, int defaultValue) const;
    // Nothing when the key is not there; else as readInteger gives it.
    std::optional<int> readStoredInteger(QStringView name, QStringView suffix, int defaultValue) const;
    bool valueExists(QStringView name, QStringView suffix) const;
    std::optional<QByteArrayView> view(QStringView name, QStringView suffix) const;

private:
    friend class IniFile;

    std::optional<QByteArrayView> lookUp(QStringView key) const;
    std::optional<QByteArrayView> lookUp(QStringView name, QStringView suffix) const;

    std::shared_ptr<const IniImage> image_;
    int section_ = -1;
    // The entry found last: the next key asked for is looked for beside it first.
    mutable std::atomic<int> near_{-1};
};

// The lines of a text whose lines end in CR LF, LF or CR; a line end at the very end starts no
// further line.
QStringList IniTextLines(const QString& text);

} // namespace zel::text
