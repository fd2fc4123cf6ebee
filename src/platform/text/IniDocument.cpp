#include "platform/text/IniDocument.h"

#include "platform/text/GbkCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSaveFile>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <vector>
#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#endif

namespace zel::text {

Q_LOGGING_CATEGORY(lcIniFile, "zel.text.inifile")

namespace {

// File time stamps can be coarse (down to whole seconds on some file systems): a file whose
// time stamp is this close to the moment its contents were last confirmed may have changed
// without a new stamp, so its contents are compared.
constexpr qint64 stampGranularityNs = 2'000'000'000;

// A local disk file system that keeps stamps to the nanosecond takes them from the kernel's
// clock tick (10 ms at the coarsest); a margin well beyond that.
constexpr qint64 localStampTickNs = 50'000'000;

// How close to a file's time stamp a write by someone else could still leave the stamp as it is.
// Only a local file system known to keep fine stamps, and a stamp that shows them (a whole
// second may come from an old layout with second stamps), get the short tick: a network file
// system takes its stamps from other computers' clocks and a FAT one in two-second steps.
qint64 stampTickNs(const QByteArray& nativePath, qint64 mtimeNs)
{
#if defined(Q_OS_LINUX)
    if (mtimeNs % 1'000'000'000 == 0)
        return stampGranularityNs;
    struct statfs fs;
    if (::statfs(nativePath.constData(), &fs) != 0)
        return stampGranularityNs;
    switch (quint32(fs.f_type)) {
    case 0xEF53u:     // ext2, ext3, ext4
    case 0x58465342u: // xfs
    case 0x9123683Eu: // btrfs
    case 0x01021994u: // tmpfs
    case 0xF2F52010u: // f2fs
        return localStampTickNs;
    default:
        return stampGranularityNs;
    }
#else
    Q_UNUSED(nativePath);
    Q_UNUSED(mtimeNs);
    return stampGranularityNs;
#endif
}

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// A line without its line end.
QByteArrayView body(const QByteArray& line)
{
    QByteArrayView v(line);
    if (v.endsWith('\n'))
        v.chop(1);
    if (v.endsWith('\r'))
        v.chop(1);
    return v;
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && IniDocument::isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && IniDocument::isBlank(v.back()))
        v.chop(1);
    return v;
}

bool isBlankLine(const QByteArray& line)
{
    return trimmed(body(line)).isEmpty();
}

void terminate(QByteArray& line)
{
    if (line.endsWith('\n'))
        return;
    if (line.endsWith('\r'))
        line.append('\n');
    else
        line.append("\r\n");
}

QString canonicalPath(const QString& fileName)
{
    if (fileName.isEmpty())
        return QString();
    const QFileInfo info(fileName);
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (dir.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return QDir(dir).filePath(info.fileName());
}

} // namespace

namespace {

char16_t asciiLower(char16_t c)
{
    return char16_t(c + (char16_t(c - u'A') < 26 ? u'a' - u'A' : 0));
}

// The same UTF-16 units: section names are short, and a call to Qt's comparison costs more than
// comparing them here.
bool sameUnits(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::equal(a.utf16(), a.utf16() + a.size(), b.utf16());
}

} // namespace

namespace {

// A hash of ASCII text as if it were in lower case, four characters at a time; nothing when the
// text holds a character beyond ASCII.
std::optional<size_t> asciiFoldedHash(const char16_t* p, qsizetype n)
{
    constexpr quint64 lanes = 0x0001000100010001ull;
    constexpr quint64 multiplier = 0x9E3779B97F4A7C15ull;
    quint64 h = quint64(n) * multiplier;
    quint64 beyondAscii = 0;
    auto mix = [&](quint64 block) {
        beyondAscii |= block;
        // Upper-case letters get the 0x20 bit: a lane is at or above 'A' and not above 'Z' (in a
        // lane below 0x80 no sum carries into the next lane; other lanes reject the name).
        const quint64 atLeastA = block + (0x80 - 'A') * lanes;
        const quint64 aboveZ = block + (0x80 - 'Z' - 1) * lanes;
        block |= (atLeastA & ~aboveZ & 0x80 * lanes) >> 2;
        h = (h ^ block) * multiplier;
        h ^= h >> 32;
    };
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 block;
        std::memcpy(&block, p + i, sizeof block);
        mix(block);
    }
    if (i < n) {
        // The last one to three characters, without a call to copy them.
        quint64 block = 0;
        for (int shift = 0; i < n; ++i, shift += 16)
            block |= quint64(p[i]) << shift;
        mix(block);
    }
    if (beyondAscii & 0xFF80 * lanes)
        return std::nullopt;
    return size_t(h);
}

} // namespace

size_t IniDocument::NameHash::operator()(QStringView name) const
{
    // Names are nearly always ASCII, which folds without Qt's tables. Other names are hashed by
    // their folded code points, as NameEqual compares them: a name that folds to ASCII only (as
    // the Kelvin sign folds to "k") hashes as that ASCII name.
    if (const auto h = asciiFoldedHash(name.utf16(), name.size()))
        return *h;

    const qsizetype n = name.size();
    const char16_t* p = name.utf16();
    QVarLengthArray<char16_t, 64> ascii;
    size_t h = 1469598103934665603ull; // FNV-1a over the folded code points
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
        c = QChar::toCaseFolded(c);
        if (ascii.size() == i && c < 0x80) // folded to ASCII so far
            ascii.append(char16_t(c));
        h = (h ^ c) * 1099511628211ull;
    }
    if (ascii.size() == n)
        return *asciiFoldedHash(ascii.constData(), ascii.size());
    return h;
}

bool IniDocument::NameEqual::operator()(QStringView a, QStringView b) const noexcept
{
    if (a.size() == b.size()) {
        if (sameUnits(a, b))
            return true;
        const char16_t* p = a.utf16();
        const char16_t* q = b.utf16();
        qsizetype i = 0;
        for (; i < a.size() && p[i] < 0x80 && q[i] < 0x80; ++i) {
            if (asciiLower(p[i]) != asciiLower(q[i]))
                return false;
        }
        if (i == a.size())
            return true;
    }
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::shared_ptr<IniDocument> IniDocument::forFile(const QString& fileName)
{
    static QMutex registryMutex;
    static QHash<QString, std::weak_ptr<IniDocument>> registry;

    // The canonical path of an absolute name seen before is taken from memory: resolving it costs
    // a system call for each folder of the path, and a settings file may be opened for every
    // record of a pass. (A relative name depends on the working folder: it is resolved each time.)
    static QHash<QString, QString> canonicalOf;
    const bool absolute = QDir::isAbsolutePath(fileName);
    QMutexLocker lock(&registryMutex);
    QString path = absolute ? canonicalOf.value(fileName) : QString();
    if (path.isEmpty()) {
        lock.unlock();
        path = canonicalPath(fileName);
        lock.relock();
        if (absolute) {
            if (canonicalOf.size() >= 256)
                canonicalOf.clear();
            canonicalOf.insert(fileName, path);
        }
    }
    // The documents used last stay in memory after their last holder goes: a window reads the
    // same settings file in many places, one after another, and a kept document is only checked
    // against the file's stamp rather than read and parsed again.
    static std::vector<std::shared_ptr<IniDocument>> recent;
    constexpr size_t keptDocuments = 8;
    const auto keep = [](const std::shared_ptr<IniDocument>& doc) {
        const auto it = std::find(recent.begin(), recent.end(), doc);
        if (it != recent.end())
            recent.erase(it);
        else if (recent.size() >= keptDocuments)
            recent.pop_back();
        recent.insert(recent.begin(), doc);
    };
    if (auto it = registry.constFind(path); it != registry.constEnd()) {
        if (auto doc = it->lock()) {
            keep(doc);
            return doc;
        }
    }
    for (auto it = registry.begin(); it != registry.end();)
        it = it.value().expired() ? registry.erase(it) : std::next(it);
    auto doc = std::make_shared<IniDocument>(path);
    registry.insert(path, doc);
    keep(doc);
    return doc;
}

qsizetype IniDocument::indexOfBracket(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        if (b == ']')
            return i;
        if (Gbk::isLeadByte(b))
            ++i;
    }
    return -1;
}

std::shared_ptr<IniDocument> IniDocument::inMemory(const QByteArray& content)
{
    auto doc = std::make_shared<IniDocument>(QString());
    doc->memoryOnly_ = true;
    doc->load(content);
    return doc;
}

IniDocument::IniDocument(const QString& path)
    : path_(path), nativePath_(QFile::encodeName(path)), image_(std::make_shared<IniImage>())
{}

bool IniDocument::readStamp(FileStamp* stamp, bool* regular) const
{
    struct stat st;
    if (nativePath_.isEmpty() || ::stat(nativePath_.constData(), &st) != 0)
        return false;
    stamp->exists = true;
    stamp->device = quint64(st.st_dev);
    stamp->inode = quint64(st.st_ino);
    stamp->size = qint64(st.st_size);
    stamp->mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp->ctimeNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    *regular = S_ISREG(st.st_mode);
    return true;
}

// Brings the cached content up to date with the file.
void IniDocument::refresh()
{
    if (memoryOnly_)
        return;
    FileStamp stamp;
    bool regular = false;
    if (!readStamp(&stamp, &regular)) {
        const bool missing = errno == ENOENT || errno == ENOTDIR || nativePath_.isEmpty();
        if (!stamp_.exists && unreadable_ == !missing && image_->content.isEmpty())
            return;
        stamp_ = FileStamp();
        unreadable_ = !missing;
        load(QByteArray());
        return;
    }
    if (!regular) {
        stamp_ = FileStamp();
        unreadable_ = true;
        load(QByteArray());
        return;
    }
    if (stamp == stamp_ && !unreadable_ && verifiedAtNs_ - stamp_.mtimeNs > stampTickNs_)
        return;

    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcIniFile) << "cannot read" << path_ << file.errorString();
        stamp_ = FileStamp();
        unreadable_ = true;
        load(QByteArray());
        return;
    }
    const QByteArray content = file.readAll();
    verifiedAtNs_ = nowNs();
    if (!(stamp == stamp_))
        stampTickNs_ = stampTickNs(nativePath_, stamp.mtimeNs);
    stamp_ = stamp;
    unreadable_ = false;
    if (content != image_->content)
        load(content);
}

void IniDocument::load(const QByteArray& content)
{
    auto image = std::make_shared<IniImage>();
    image->content = content;
    lastSection_ = -1;

    QList<QByteArray>& lines = image->lines;
    qsizetype pos = 0;
    while (pos < content.size()) {
        qsizetype next = content.indexOf('\n', pos);
        next = next < 0 ? content.size() : next + 1;
        lines.append(content.sliced(pos, next - pos));
        pos = next;
    }

    QList<IniImage::Section>& sections = image->sections;
    const auto sectionName = [&sections](int i) { return QStringView(sections[i].name); };
    IniImage::Section* current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = trimmed(body(lines[i]));
        if (line.startsWith('[')) {
            if (current)
                current->end = i;
            qsizetype close = indexOfBracket(line);
            if (close < 0)
                close = line.size();
            IniImage::Section section;
            section.name = Gbk::decode(trimmed(line.sliced(1, close - 1)));
            section.header = i;
            section.end = int(lines.size());
            // A repeated section name: readers see the first section of that name.
            section.first = image->sectionIndex.insert(section.name, int(sections.size()), sectionName);
            sections.append(section);
            current = &sections.last();
            continue;
        }
        if (!current || line.isEmpty() || line.front() == ';')
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = Gbk::decode(trimmed(line.first(eq)));
        if (key.isEmpty())
            continue;
        // The value as Windows returns it: trimmed, one pair of enclosing matching quotes removed.
        QByteArrayView value = trimmed(line.sliced(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.sliced(1, value.size() - 2);
        const bool first = current->keyIndex.insert(key, int(current->entries.size()), current->keyName());
        current->entries.append({key, i, int(value.data() - lines[i].constData()), int(value.size()), first});
    }
    image_ = std::move(image);
}

bool IniDocument::save(const QList<QByteArray>& lines)
{
    QByteArray content;
    for (const QByteArray& line : lines)
        content += line;
    if (memoryOnly_) {
        load(content);
        return true;
    }
    if (stamp_.exists && content == image_->content)
        return true;

    QSaveFile file(path_);
    if (path_.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        qCWarning(lcIniFile) << "cannot write" << path_ << file.errorString();
        return false;
    }
    if (file.write(content) != content.size() || !file.commit()) {
        qCWarning(lcIniFile) << "cannot write" << path_ << file.errorString();
        file.cancelWriting();
        return false;
    }
    load(content);
    bool regular = false;
    if (!readStamp(&stamp_, &regular))
        stamp_ = FileStamp();
    verifiedAtNs_ = nowNs();
    stampTickNs_ = stampTickNs(nativePath_, stamp_.mtimeNs);
    unreadable_ = false;
    return true;
}

int IniDocument::findSection(QStringView section) const
{
    // Readers ask for one section many times in a row: the last one found is checked first.
    const QList<IniImage::Section>& sections = image_->sections;
    if (lastSection_ >= 0 && sameUnits(sections[lastSection_].name, section))
        return lastSection_;
    const int found = image_->sectionIndex.find(section, [&sections](int i) { return QStringView(sections[i].name); });
    if (found >= 0)
        lastSection_ = found;
    return found;
}

// Past the entry found before and the one after it: the next element's keys often follow a few
// entries on; else the index.
int IniImage::Section::findAround(QStringView key, int near) const
{
    if (near >= 0 && near < entries.size()) {
        constexpr int Ahead = 12;
        constexpr int Behind = 8;
        const int last = int(entries.size()) - 1;
        for (int i = near + 2; i <= qMin(last, near + Ahead); ++i) {
            if (isFirstOf(entries[i], key))
                return i;
        }
        for (int i = near - 1; i >= qMax(0, near - Behind); --i) {
            if (isFirstOf(entries[i], key))
                return i;
        }
    }
    return keyIndex.find(key, keyName());
}

int IniImage::Section::findJoined(QStringView name, QStringView suffix, int near) const
{
    // Else most often the same entry again, or a key or two further on (one the reader
    // skipped): compared where it stands.
    if (near >= 0 && near < entries.size()) {
        if (isFirstOf(entries[near], name, suffix))
            return near;
        const int last = int(entries.size()) - 1;
        for (int i = near + 2; i <= qMin(last, near + 4); ++i) {
            if (isFirstOf(entries[i], name, suffix))
                return i;
        }
    }
    return findAround(JoinedKey(name, suffix), near);
}

std::optional<QByteArrayView> IniDocument::valueView(QStringView section, QStringView key) const
{
    const int s = findSection(section);
    if (s < 0)
        return std::nullopt;
    return image_->value(image_->sections[s], key);
}

std::pair<std::shared_ptr<const IniImage>, int> IniDocument::image(QStringView section)
{
    QMutexLocker lock(&mutex_);
    refresh();
    return {image_, findSection(section)};
}

std::optional<QByteArray> IniDocument::value(QStringView section, QStringView key)
{
    QMutexLocker lock(&mutex_);
    refresh();
    const auto v = valueView(section, key);
    return v ? std::optional<QByteArray>(v->toByteArray()) : std::nullopt;
}

QList<std::pair<QString, QByteArray>> IniDocument::entries(QStringView section)
{
    QMutexLocker lock(&mutex_);
    refresh();
    QList<std::pair<QString, QByteArray>> result;
    const int s = findSection(section);
    if (s < 0)
        return result;
    const IniImage::Section& found = image_->sections[s];
    result.reserve(found.keyIndex.size());
    for (const IniImage::Entry& e : found.entries) {
        // Each key once, with the value readers get (its first line).
        if (e.first)
            result.append({e.key, image_->valueOf(e).toByteArray()});
    }
    return result;
}

int IniDocument::keyCount(QStringView section)
{
    QMutexLocker lock(&mutex_);
    refresh();
    const int s = findSection(section);
    return s >= 0 ? int(image_->sections[s].keyIndex.size()) : 0;
}

QStringList IniDocument::sectionNames()
{
    QMutexLocker lock(&mutex_);
    refresh();
    QStringList names;
    for (const IniImage::Section& s : image_->sections) {
        if (s.first)
            names.append(s.name);
    }
    return names;
}

QByteArray IniDocument::content()
{
    QMutexLocker lock(&mutex_);
    refresh();
    return image_->content;
}

bool IniDocument::setValue(QStringView section, const QByteArray& sectionBytes, QStringView key,
                           const QByteArray& keyBytes, const QByteArray& valueBytes)
{
    QMutexLocker lock(&mutex_);
    refresh();
    if (unreadable_) {
        qCWarning(lcIniFile) << "not writing" << path_ << "which cannot be read";
        return false;
    }
    QList<QByteArray> lines = image_->lines;
    if (const int si = findSection(section); si >= 0) {
        const IniImage::Section* s = &image_->sections[si];
        const int found = s->keyIndex.find(key, s->keyName());
        if (found >= 0) {
            // Keep the line's own spelling of the key and the blanks around it.
            QByteArray& line = lines[s->entries[found].line];
            const QByteArrayView b = body(line);
            line = b.first(b.indexOf('=') + 1).toByteArray() + valueBytes + "\r\n";
        } else {
            // After the section's last line that is not blank.
            int last = s->header;
            for (int i = s->header + 1; i < s->end; ++i) {
                if (!isBlankLine(lines[i]))
                    last = i;
            }
            terminate(lines[last]);
            lines.insert(last + 1, keyBytes + '=' + valueBytes + "\r\n");
        }
    } else {
        if (!lines.isEmpty()) {
            terminate(lines.last());
            if (!isBlankLine(lines.last()))
                lines.append("\r\n");
        }
        lines.append('[' + sectionBytes + "]\r\n");
        lines.append(keyBytes + '=' + valueBytes + "\r\n");
    }
    return save(lines);
}

bool IniDocument::removeSection(QStringView section)
{
    QMutexLocker lock(&mutex_);
    refresh();
    if (unreadable_)
        return false;
    const QList<QByteArray>& old = image_->lines;
    QList<QByteArray> lines;
    bool found = false;
    int next = 0;
    for (const IniImage::Section& s : image_->sections) {
        if (!NameEqual()(s.name, section))
            continue;
        found = true;
        for (int i = next; i < s.header; ++i)
            lines.append(old[i]);
        next = s.end;
    }
    if (!found)
        return true;
    for (int i = next; i < old.size(); ++i)
        lines.append(old[i]);
    return save(lines);
}

bool IniDocument::removeKey(QStringView section, QStringView key)
{
    QMutexLocker lock(&mutex_);
    refresh();
    if (unreadable_)
        return false;
    const int si = findSection(section);
    if (si < 0)
        return true;
    const IniImage::Section* s = &image_->sections[si];
    QList<int> drop;
    for (const IniImage::Entry& e : s->entries) {
        if (NameEqual()(e.key, key))
            drop.append(e.line);
    }
    if (drop.isEmpty())
        return true;
    QList<QByteArray> lines = image_->lines;
    for (auto it = drop.crbegin(); it != drop.crend(); ++it)
        lines.removeAt(*it);
    return save(lines);
}

} // namespace zel::text
