#pragma once
// The in-memory image of one INI file, shared by every IniFile on that file in this process, or a
// document held in memory only (no file behind it: reads and writes act on the lines alone).
// Internal to IniFile: all names here are already trimmed, values are raw GBK bytes.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <unordered_map>

namespace zel::text {

class IniDocument {
public:
    // The document of a file, shared with every other holder of the same file.
    static std::shared_ptr<IniDocument> forFile(const QString& fileName);

    // A document of the given content that lives in memory only.
    static std::shared_ptr<IniDocument> inMemory(const QByteArray& content);

    explicit IniDocument(const QString& path);
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    // The value of a key (blanks and one pair of enclosing quotes removed), or nothing.
    std::optional<QByteArray> value(QStringView section, QStringView key);
    // Hands the value of a key to `use` without copying it; false (and `use` not called) when
    // the key is not there. `use` runs under the document's lock: it must not call back.
    template <typename Use>
    bool withValue(QStringView section, QStringView key, Use&& use)
    {
        QMutexLocker lock(&mutex_);
        refresh();
        const auto v = valueView(section, key);
        if (v)
            use(*v);
        return v.has_value();
    }
    // Key names and values of a section in file order, each key once.
    QList<std::pair<QString, QByteArray>> entries(QStringView section);
    // How many distinct keys a section holds.
    int keyCount(QStringView section);
    QStringList sectionNames();
    // The whole content, each line with its own line end.
    QByteArray content();

    // Writers; false when the file could not be written (nothing is changed then).
    bool setValue(QStringView section, const QByteArray& sectionBytes, QStringView key,
                  const QByteArray& keyBytes, const QByteArray& valueBytes);
    bool removeSection(QStringView section);
    bool removeKey(QStringView section, QStringView key);

    // Position of the first "]" that is a character of its own, not the second byte of a
    // GBK character (such as the one of "郵"); -1 when there is none.
    static qsizetype indexOfBracket(QByteArrayView bytes);

    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

    // Section and key names compare without case (Unicode simple case folding); the index is
    // searched with a view, so a lookup folds nothing into a new string.
    struct NameHash {
        using is_transparent = void;
        // Not noexcept: the map then keeps each name's hash beside it, so a search passes over
        // other names in its bucket without comparing them.
        size_t operator()(QStringView name) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept;
    };
    using NameIndex = std::unordered_map<QString, int, NameHash, NameEqual>;

private:
    struct Entry {
        QString key;
        int line;
        bool first; // the first entry of its key: the one readers see
    };
    struct Section {
        QString name;
        int header; // line of "[name]"
        int end;    // one past the last line before the next section
        QList<Entry> entries;
        NameIndex keyIndex; // key -> its first entry
        bool first;         // the first section of its name: the one readers see
    };
    struct FileStamp {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void refresh();
    void load(const QByteArray& content);
    bool save(const QList<QByteArray>& lines);
    const Section* findSection(QStringView section) const;
    std::optional<QByteArrayView> valueView(QStringView section, QStringView key) const;
    bool readStamp(FileStamp* stamp, bool* regular) const;

    QMutex mutex_;
    bool memoryOnly_ = false; // no file: nothing is read from or written to disk
    QString path_;
    QByteArray nativePath_;
    FileStamp stamp_;
    qint64 verifiedAtNs_ = 0; // when the cached content was last confirmed against the file
    bool unreadable_ = false; // the file is there but cannot be read: never overwrite it
    QByteArray content_;
    QList<QByteArray> lines_; // each with its own line end, as in the file
    QList<Section> sections_;
    NameIndex sectionIndex_;       // name -> first section of that name
    mutable int lastSection_ = -1; // the section findSection found last (under mutex_)
};

} // namespace zel::text
