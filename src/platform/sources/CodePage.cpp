/*
 * Converts text between a file's code page and Unicode, and maps dBase language-driver bytes to
 * code pages. Code page 936 decodes through a table shared by all CodePage objects and encodes
 * through the GBK codec; other pages use iconv handles, opened once per page number and guarded by
 * a lock. decode is built on the strict appendUtf8 and falls back to a lenient reading when that
 * fails. A CodePage holds only its number, so copies are cheap and share the tables and handles.
 */
#include "platform/sources/CodePage.h"

#include "platform/text/GbkCodec.h"

#include <array>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zel::sources {

namespace {

using zel::text::Gbk;

// 191 columns per lead byte. The column of 0x7F is included to keep the index simple; its entries
// stay 0.
constexpr int TrailCount = 0xFF - 0x40; // trail bytes 0x40..0xFE

// GBK pairs to UTF-16, built once by decoding every well-formed pair with the GBK codec.
// 0 marks a pair that is not a character.
struct GbkTable {
    std::vector<char16_t> pairs = std::vector<char16_t>(size_t(126) * TrailCount, 0);
    char16_t byte80 = 0; // Windows' code page 936 has the euro sign at 0x80

    // Decodes all pairs in one call, each followed by a line feed, and then cuts the text at the
    // line feeds to match the results to their pairs.
    GbkTable()
    {
        QByteArray all;
        all.reserve(126 * TrailCount * 3);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                all.append(char(lead));
                all.append(char(trail));
                // A line feed is below 0x40 and so cannot be a trail byte. It marks where a pair's
                // result ends, whatever number of characters the codec gives.
                all.append('\n');
            }
        }
        const QString text = Gbk::decode(all);
        qsizetype pos = 0;
        // This walk must take the pairs in the same order as the first and skip the same ones, or
        // the results shift to other pairs.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                const qsizetype end = text.indexOf(u'\n', pos);
                if (end < 0)
                    return;
                // Only a single UTF-16 unit is stored. Any other result leaves the 0 that
                // gbkToUtf8 reads as U+FFFD.
                if (end - pos == 1 && text[pos].unicode() != 0xFFFD)
                    pairs[size_t(lead - 0x81) * TrailCount + size_t(trail - 0x40)] = text[pos].unicode();
                pos = end + 1;
            }
        }
        const QString euro = Gbk::decode(QByteArrayView("\x80", 1));
        if (euro.size() == 1 && euro[0].unicode() != 0xFFFD)
            byte80 = euro[0].unicode();
    }
};

const GbkTable& gbkTable()
{
    // Built on the first call, even when several threads arrive together, and only read
    // afterwards, so it needs no lock.
    static const GbkTable table;
    return table;
}

// One UTF-16 unit takes at most three bytes: U+20AC becomes E2 82 AC.
inline void putUtf8(char16_t u, QByteArray& out)
{
    if (u < 0x80) {
        out.append(char(u));
    } else if (u < 0x800) {
        const char b[2] = {char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))};
        out.append(b, 2);
    } else {
        const char b[3] = {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
        out.append(b, 3);
    }
}

bool gbkToUtf8(QByteArrayView bytes, QByteArray& out)
{
    const uchar* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = p + bytes.size();
    // Fetched at the first byte above 0x7F, so plain ASCII text never causes the table to be
    // built.
    const GbkTable* table = nullptr;
    while (p < end) {
        const uchar* run = p;
        while (p < end && *p < 0x80)
            ++p;
        if (p > run)
            out.append(reinterpret_cast<const char*>(run), p - run);
        if (p == end)
            break;
        if (!table)
            table = &gbkTable();
        const uchar lead = *p;
        if (lead == 0x80) {
            if (!table->byte80)
                return false;
            putUtf8(table->byte80, out);
            ++p;
            continue;
        }
        // The test for the end comes before p[1] is read: a lead byte that ends the input is an
        // error.
        if (!Gbk::isLeadByte(lead) || p + 1 == end || !Gbk::isTrailByte(p[1]))
            return false;
        // For the bytes B0 A1 the index is 47 * 191 + 97 = 9074.
        const char16_t u = table->pairs[size_t(lead - 0x81) * TrailCount + size_t(p[1] - 0x40)];
        // A well-formed pair without a character (user-defined areas) reads as U+FFFD, as the
        // GBK codec reads it.
        putUtf8(u ? u : char16_t(0xFFFD), out);
        p += 2;
    }
    return true;
}

// iconv handles per code page, for the other code pages (one thread at a time per handle).
struct IconvPair {
    // iconv_open reports failure as -1, so -1 also stands for a handle that is not open.
    iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);
    std::mutex lock;

    IconvPair() = default;
    IconvPair(const IconvPair&) = delete;
    IconvPair& operator=(const IconvPair&) = delete;
    ~IconvPair()
    {
        if (toUtf8 != reinterpret_cast<iconv_t>(-1))
            iconv_close(toUtf8);
        if (fromUtf8 != reinterpret_cast<iconv_t>(-1))
            iconv_close(fromUtf8);
    }
};

// Entries are never erased, so the returned pointer stays valid while the map grows: only the
// unique_ptr could move, not the pair. The caller takes the pair's own lock before converting.
IconvPair* iconvFor(int number)
{
    static std::mutex mapLock;
    static std::unordered_map<int, std::unique_ptr<IconvPair>> map;
    std::lock_guard guard(mapLock);
    auto& slot = map[number];
    if (!slot) {
        // The slot is kept even when iconv does not know the page, so a failed open is not tried
        // again on later calls.
        slot = std::make_unique<IconvPair>();
        const QByteArray name = "CP" + QByteArray::number(number);
        slot->toUtf8 = iconv_open("UTF-8", name.constData());
        slot->fromUtf8 = iconv_open(name.constData(), "UTF-8");
    }
    return slot.get();
}

bool valid(iconv_t cd)
{
    return cd != reinterpret_cast<iconv_t>(-1);
}

// Converts all of in; false on a sequence that has no conversion.
bool convert(iconv_t cd, QByteArrayView in, QByteArray& out)
{
    // Resets the handle to its initial state, since an earlier conversion may have stopped
    // halfway.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = size_t(in.size());
    while (inLeft > 0) {
        const qsizetype start = out.size();
        // Room for four bytes per input byte and 16 more: 10 bytes left give 56. If that is too
        // little, the loop adds more.
        out.resize(start + qsizetype(inLeft) * 4 + 16);
        char* outPtr = out.data() + start;
        size_t outLeft = size_t(out.size() - start);
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.resize(outPtr - out.data());
        // E2BIG only means that the output was full; inPtr and inLeft have moved on and the next
        // round continues there. Other errors mean invalid or incomplete input.
        if (rc == size_t(-1) && errno != E2BIG)
            return false;
    }
    return true;
}

} // namespace

// The number is not checked here; one that iconv does not know shows up when text is converted.
CodePage::CodePage(int number) : number_(number) {}

bool CodePage::appendUtf8(QByteArrayView bytes, QByteArray& out) const
{
    if (number_ == 936)
        return gbkToUtf8(bytes, out);
    // ASCII bytes are copied as they are, without touching the handle or its lock. Such text
    // therefore succeeds even for a page that iconv does not know.
    bool ascii = true;
    for (char c : bytes) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        out.append(bytes.data(), bytes.size());
        return true;
    }
    IconvPair* pair = iconvFor(number_);
    if (!valid(pair->toUtf8))
        return false;
    std::lock_guard guard(pair->lock);
    return convert(pair->toUtf8, bytes, out);
}

QString CodePage::decode(QByteArrayView bytes, bool* ok) const
{
    QByteArray utf8;
    const bool good = appendUtf8(bytes, utf8);
    if (ok)
        *ok = good;
    if (good)
        return QString::fromUtf8(utf8);
    // The partial UTF-8 is dropped and all bytes are read again, by the GBK codec or as Latin-1,
    // which gives each byte one character.
    return number_ == 936 ? Gbk::decode(bytes) : QString::fromLatin1(bytes);
}

QByteArray CodePage::encode(const QString& text, bool* exact) const
{
    if (number_ == 936)
        return Gbk::encode(text, exact);
    if (exact)
        *exact = true;
    IconvPair* pair = iconvFor(number_);
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    if (valid(pair->fromUtf8)) {
        std::lock_guard guard(pair->lock);
        if (convert(pair->fromUtf8, utf8, out))
            return out;
    }
    if (exact)
        *exact = false;
    // convert may have left the first part of the text in out. The text is written again from its
    // start, with "?" for each UTF-16 unit outside ASCII, so a surrogate pair gives two.
    out.clear();
    for (QChar c : text)
        out.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    return out;
}

namespace {
struct DriverPage {
    uchar mark;
    int page;
};
// dBase language-driver bytes and their code pages.
constexpr std::array<DriverPage, 33> DriverPages = {{
    {0x01, 437}, {0x02, 850}, {0x03, 1252}, {0x04, 10000}, {0x08, 865}, {0x09, 437}, {0x0A, 850},
    {0x0B, 437}, {0x0D, 437}, {0x0E, 850},  {0x0F, 437},   {0x10, 850}, {0x11, 437}, {0x12, 850},
    {0x13, 932}, {0x14, 850}, {0x15, 437},  {0x16, 850},   {0x17, 865}, {0x18, 437}, {0x19, 437},
    {0x1A, 850}, {0x1B, 437}, {0x1C, 863},  {0x1D, 850},   {0x1F, 852}, {0x22, 852}, {0x23, 852},
    {0x24, 860}, {0x25, 850}, {0x26, 866},  {0x37, 850},   {0x40, 852},
}};
// The stated count must match the entries: a spare slot would be filled with zeros and make mark 0
// name page 0.
constexpr std::array<DriverPage, 24> DriverPages2 = {{
    {0x4D, 936}, {0x4E, 949}, {0x4F, 950},  {0x50, 874},  {0x57, 1252}, {0x58, 1252}, {0x59, 1252}, {0x64, 852},
    {0x65, 866}, {0x66, 865}, {0x67, 861},  {0x6A, 737},  {0x6B, 857},  {0x78, 950},  {0x79, 949},  {0x7A, 936},
    {0x7B, 932}, {0x7C, 874}, {0x7D, 1255}, {0x7E, 1256}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},
}};
} // namespace

int CodePage::fromDbfLanguageDriver(uchar mark)
{
    // No mark is in both tables, so the order of the two searches does not affect the result here.
    for (const DriverPage& d : DriverPages2) {
        if (d.mark == mark)
            return d.page;
    }
    for (const DriverPage& d : DriverPages) {
        if (d.mark == mark)
            return d.page;
    }
    return 936;
}

uchar CodePage::dbfLanguageDriver(int codePage)
{
    // The Windows marks first: they are what Visual FoxPro and python's dbf write.
    for (const DriverPage& d : DriverPages2) {
        if (d.page == codePage)
            return d.mark;
    }
    // Several marks can share a page and the earliest entry wins: 437 gives 0x01, although 0x09
    // names it too.
    for (const DriverPage& d : DriverPages) {
        if (d.page == codePage)
            return d.mark;
    }
    return 0;
}

} // namespace zel::sources
