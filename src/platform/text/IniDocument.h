#pragma once
// The in-memory image of one INI file, shared by every IniFile on that file in this process, or a
// document held in memory only (no file behind it: reads and writes act on the lines alone).
// Internal to IniFile: all names here are already trimmed, values are raw GBK bytes.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace zel::text {

struct IniImage;

// A key made of a name and a suffix ("DBEdit3" and "_Left"), joined on the stack: for the reads
// by name and suffix that cannot compare the two where a stored key stands.
class JoinedKey {
public:
    JoinedKey(QStringView name, QStringView suffix) : chars_(name.size() + suffix.size())
    {
        std::copy(name.utf16(), name.utf16() + name.size(), chars_.begin());
        std::copy(suffix.utf16(), suffix.utf16() + suffix.size(), chars_.begin() + name.size());
    }
    operator QStringView() const { return QStringView(chars_.constData(), chars_.size()); }

private:
    QVarLengthArray<char16_t, 64> chars_;
};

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
    // The content as it is now and the first section of the name in it (null when there is
    // none): what a reader keeps to read that section without the lock.
    std::pair<std::shared_ptr<const IniImage>, int> image(QStringView section);
    // Key names and values of a section in file order, each key once.
    QList<std::pair<QString, QByteArray>> entries(QStringView section);
    // How many distinct keys a section holds.
    int keyCount(QStringView section);
    QStringList sectionNames();
    // The whole content, each line with its own line end.
    QByteArray content();

    // Writers; false when the file could not be written (nothing is changed then).
    bool setValue(QStringView section, const QByteArray& sectionBytes, QStringView key, const QByteArray& keyBytes,
                  const QByteArray& valueBytes);
    bool removeSection(QStringView section);
    bool removeKey(QStringView section, QStringView key);

    // Position of the first "]" that is a character of its own, not the second byte of a
    // GBK character (such as the one of "郵"); -1 when there is none.
    static qsizetype indexOfBracket(QByteArrayView bytes);

    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

    // Section and key names compare without case (Unicode simple case folding); the index is
    // searched with a view, so a lookup folds nothing into a new string.
    struct NameHash {
        size_t operator()(QStringView name) const;
    };
    struct NameEqual {
        bool operator()(QStringView a, QStringView b) const noexcept;
    };

    // Name -> a number (the position of the named entry or section), by open addressing over a
    // power-of-two table of hashes: a look-up reads one slot or a few beside it, and allocates
    // nothing. The names themselves stay with the entries; `nameOf(number)` gives them back.
    class NameIndex {
    public:
        qsizetype size() const { return count_; }
        void clear()
        {
            slots_.clear();
            count_ = 0;
        }
        // The number stored under the name, or -1.
        template <typename NameOf>
        int find(QStringView name, NameOf&& nameOf) const
        {
            if (slots_.isEmpty())
                return -1;
            const size_t hash = NameHash()(name);
            const size_t mask = size_t(slots_.size()) - 1;
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                const Slot& slot = slots_[qsizetype(i)];
                if (slot.number < 0)
                    return -1;
                if (slot.hash == hash && NameEqual()(nameOf(slot.number), name))
                    return slot.number;
            }
        }
        // Stores the number under the name unless the name is there already; true when stored.
        template <typename NameOf>
        bool insert(QStringView name, int number, NameOf&& nameOf)
        {
            if (2 * (count_ + 1) > slots_.size())
                grow();
            const size_t hash = NameHash()(name);
            const size_t mask = size_t(slots_.size()) - 1;
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                Slot& slot = slots_[qsizetype(i)];
                if (slot.number < 0) {
                    slot = Slot{hash, number};
                    ++count_;
                    return true;
                }
                if (slot.hash == hash && NameEqual()(nameOf(slot.number), name))
                    return false;
            }
        }

    private:
        struct Slot {
            size_t hash = 0;
            int number = -1; // -1: empty
        };
        void grow()
        {
            const QList<Slot> old = slots_;
            slots_ = QList<Slot>(qMax<qsizetype>(16, 2 * old.size()));
            const size_t mask = size_t(slots_.size()) - 1;
            for (const Slot& slot : old) {
                if (slot.number < 0)
                    continue;
                size_t i = slot.hash & mask;
                while (slots_[qsizetype(i)].number >= 0)
                    i = (i + 1) & mask;
                slots_[qsizetype(i)] = slot;
            }
        }
        QList<Slot> slots_;
        qsizetype count_ = 0;
    };

private:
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
    int findSection(QStringView section) const;
    std::optional<QByteArrayView> valueView(QStringView section, QStringView key) const;
    bool readStamp(FileStamp* stamp, bool* regular) const;

    QMutex mutex_;
    bool memoryOnly_ = false; // no file: nothing is read from or written to disk
    QString path_;
    QByteArray nativePath_;
    FileStamp stamp_;
    qint64 verifiedAtNs_ = 0;               // when the cached content was last confirmed against the file
    qint64 stampTickNs_ = 2'000'000'000;    // how long after its stamp the file could change unseen
    bool unreadable_ = false;               // the file is there but cannot be read: never overwrite it
    std::shared_ptr<const IniImage> image_; // replaced whole by every load
    mutable int lastSection_ = -1;          // the section findSection found last (under mutex_)
};

// The parsed content of a document. Never changed once made, so that a reader holding it may
// read it without the document's lock while the document moves on to a newer image.
struct IniImage {
    struct Entry {
        QString key;
        int line;
        int valueBegin; // the value within the line: trimmed, without one pair of enclosing
        int valueSize;  // matching quotes
        bool first;     // the first entry of its key: the one readers see
    };
    struct Section {
        QString name;
        int header; // line of "[name]"
        int end;    // one past the last line before the next section
        QList<Entry> entries;
        IniDocument::NameIndex keyIndex; // key -> its first entry
        bool first;                      // the first section of its name: the one readers see
        auto keyName() const
        {
            return [this](int i) { return QStringView(entries[i].key); };
        }
        // The first entry of a key, or -1. `near` (when not -1) is an entry found just before:
        // readers ask for the keys of one element together and files keep them together, so
        // the entries around it are compared before the key is hashed.
        int find(QStringView key, int near = -1) const
        {
            // Most often the next entry or the same one again: tried here, without a call.
            if (near >= 0 && near < entries.size()) {
                if (near + 1 < entries.size() && isFirstOf(entries[near + 1], key))
                    return near + 1;
                if (isFirstOf(entries[near], key))
                    return near;
            }
            return findAround(key, near);
        }
        // The first entry of the key `name` followed by `suffix` ("DBEdit3" and "_Left"), or -1,
        // as find() gives it for the two joined. The entries beside `near` are compared with the
        // two where they stand; only a key found elsewhere is joined.
        int find(QStringView name, QStringView suffix, int near) const
        {
            // Most often the next entry: tried here, without a call.
            if (near >= 0 && near + 1 < entries.size() && isFirstOf(entries[near + 1], name, suffix))
                return near + 1;
            return findJoined(name, suffix, near);
        }
        // The entry is the first of exactly this key (the same units): what the index would give.
        Q_ALWAYS_INLINE static bool isFirstOf(const Entry& e, QStringView name, QStringView suffix)
        {
            const qsizetype n = name.size();
            const qsizetype m = suffix.size();
            if (e.key.size() != n + m || m == 0 || !e.first)
                return false;
            // The suffix first, from its last unit: the keys of one element differ there.
            const char16_t* p = QStringView(e.key).utf16();
            return p[n + m - 1] == suffix.utf16()[m - 1] && sameUnits(p + n, suffix.utf16(), m - 1)
                && sameUnits(p, name.utf16(), n);
        }
        // The n units at p and q are the same: four at a time (the last four overlapping the
        // ones before), as the names are short and a call costs more than the comparison.
        Q_ALWAYS_INLINE static bool sameUnits(const char16_t* p, const char16_t* q, qsizetype n)
        {
            const auto sameFour = [p, q](qsizetype k) {
                quint64 a, b;
                std::memcpy(&a, p + k, sizeof a);
                std::memcpy(&b, q + k, sizeof b);
                return a == b;
            };
            if (n < 4) {
                for (qsizetype k = 0; k < n; ++k) {
                    if (p[k] != q[k])
                        return false;
                }
                return true;
            }
            for (qsizetype k = 0; k < n - 4; k += 4) {
                if (!sameFour(k))
                    return false;
            }
            return sameFour(n - 4);
        }
        static bool isFirstOf(const Entry& e, QStringView key)
        {
            const qsizetype n = key.size();
            if (e.key.size() != n || n == 0 || !e.first)
                return false;
            // The last unit first (the keys of one element differ at their ends), then four
            // units at a time: the names are short, and a call costs more than the comparison.
            const char16_t* p = QStringView(e.key).utf16();
            const char16_t* q = key.utf16();
            if (p[n - 1] != q[n - 1])
                return false;
            qsizetype k = 0;
            for (; k + 4 <= n; k += 4) {
                quint64 a, b;
                std::memcpy(&a, p + k, sizeof a);
                std::memcpy(&b, q + k, sizeof b);
                if (a != b)
                    return false;
            }
            for (; k < n - 1; ++k) {
                if (p[k] != q[k])
                    return false;
            }
            return true;
        }

    private:
        int findAround(QStringView key, int near) const;
        int findJoined(QStringView name, QStringView suffix, int near) const;
    };
    QByteArrayView valueOf(const Entry& entry) const
    {
        return QByteArrayView(lines[entry.line].constData() + entry.valueBegin, entry.valueSize);
    }
    // The value of a key (blanks and one pair of enclosing quotes removed), or nothing.
    std::optional<QByteArrayView> value(const Section& section, QStringView key) const
    {
        const int found = section.find(key);
        return found < 0 ? std::nullopt : std::optional(valueOf(section.entries[found]));
    }

    QByteArray content;
    QList<QByteArray> lines; // each with its own line end, as in the file
    QList<Section> sections;
    IniDocument::NameIndex sectionIndex; // name -> first section of that name
};

} // namespace zel::text
