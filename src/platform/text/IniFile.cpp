/*
 * Gives typed access to the values of an INI file by section and key name, on top of an
 * IniDocument. IniFile trims the names and passes each call to doc_; the bytes of a value are
 * decoded or parsed here, and the typed writers meet in writeBytes, which turns away names and
 * values that would not read back. section() instead hands out an IniSection, which keeps one
 * unchanging image and a section number in it. Its readers therefore work without the document's
 * lock, do not see later writes, and remember in near_ where the last key was found so that the
 * next search starts there.
 */
#include "platform/text/IniFile.h"

#include "platform/text/DelphiFormat.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniDocument.h"

#include <QLoggingCategory>

#include <cctype>
#include <charconv>
#include <limits>

namespace zel::text {

Q_DECLARE_LOGGING_CATEGORY(lcIniFile)

namespace {

// The blanks around a name dropped (the rare case, apart).
Q_NEVER_INLINE QStringView trimmedBlanks(QStringView name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    // The range test must come before the narrowing to char: U+0120 cut to its low byte would be
    // 0x20 and pass for a space.
    auto blank = [](QChar c) { return c.unicode() < 0x80 && IniDocument::isBlank(char(c.unicode())); };
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    // A name of blanks alone ends with begin == end and gives an empty view, which sectionBytes
    // and keyBytes then refuse.
    return name.sliced(begin, end - begin);
}

// Names are compared without the blanks around them, as the file's names are read. Names as
// programs spell them start and end with no blank.
inline QStringView trimmedName(QStringView name)
{
    // The characters isBlank accepts all lie at or below U+0020, so two ends above it prove that
    // there is nothing to trim. The empty test comes first because front() and back() need a
    // character.
    if (!name.isEmpty() && name.front().unicode() > u' ' && name.back().unicode() > u' ')
        return name;
    return trimmedBlanks(name);
}

bool hasLineBreakOrNul(QByteArrayView bytes)
{
    // Searching single bytes is enough here: the second byte of a GBK character is 0x40 or higher,
    // so it can't be mistaken for one of these three.
    return bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0');
}

// GBK bytes of a section name that can stand in a "[name]" line and reads back as itself.
std::optional<QByteArray> sectionBytes(QStringView section)
{
    bool exact = false;
    const QByteArray bytes = Gbk::encode(trimmedName(section).toString(), &exact);
    // "]" is 0x5D, which also occurs as the second byte of a GBK character, so a plain contains()
    // would refuse good names; indexOfBracket tells the two apart.
    if (!exact || bytes.isEmpty() || hasLineBreakOrNul(bytes) || IniDocument::indexOfBracket(bytes) >= 0)
        return std::nullopt;
    return bytes;
}

// GBK bytes of a key name that can stand before the "=" of a key line.
std::optional<QByteArray> keyBytes(QStringView key)
{
    bool exact = false;
    const QByteArray bytes = Gbk::encode(trimmedName(key).toString(), &exact);
    // "=" would end the name early, and a leading "[" or ";" would make the line a header or a
    // comment. The first byte can't be the second half of a character, so testing it directly is
    // sound; isEmpty() has to be tested before front().
    if (!exact || bytes.isEmpty() || hasLineBreakOrNul(bytes) || bytes.contains('=') || bytes.front() == '['
        || bytes.front() == ';')
        return std::nullopt;
    return bytes;
}

// A value as it must be written to read back unchanged: readers drop the blanks at its ends
// and one pair of enclosing quotes, so such a value is put between double quotes.
QByteArray quotedIfNeeded(const QByteArray& value)
{
    if (value.isEmpty())
        return value;
    const char first = value.front();
    const char last = value.back();
    // A lone quote is no pair, hence the size test. For example 'a' is written as "'a'": the
    // reader takes off the outer pair and gets 'a' back, while "a with no closing quote is written
    // as it is.
    const bool needed = IniDocument::isBlank(first) || IniDocument::isBlank(last)
        || (value.size() >= 2 && (first == '"' || first == '\'') && last == first);
    return needed ? '"' + value + '"' : value;
}

// Delphi's StrToIntDef as the INI reader uses it: optional sign, then decimal digits, or
// "$"/"0x" and hexadecimal digits of up to 32 bits (taken as a signed 32-bit pattern).
Q_NEVER_INLINE std::optional<int> parseIntegerInFull(QByteArrayView text)
{
    bool negative = false;
    // The sign is taken off before the base is chosen, so it stands in front of the prefix: "-$10"
    // gives -16.
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith('$')) {
        base = 16;
        text = text.sliced(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    // Parsing into an unsigned type makes from_chars refuse a further sign, so "--5" and "$-1"
    // give nothing. Requiring the end to be reached refuses trailing characters, as in "12abc".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (base == 16) {
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
        // The negation is done on unsigned bits, where wrapping is defined: "$FFFFFFFF" gives -1
        // and "-$FFFFFFFF" gives 1.
        const quint32 bits = quint32(value);
        return int(negative ? quint32(0) - bits : bits);
    }
    // The negative side reaches one further, to -2147483648. That magnitude does not fit an int,
    // so it is negated as a qint64 before the cast.
    if (value > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return negative ? int(-qint64(value)) : int(value);
}

// The same; nearly every value read as a number is a plain decimal of a few digits: nine digits
// and a minus at most cannot overflow, and are read here, without the call.
inline std::optional<int> parseInteger(QByteArrayView text)
{
    if (!text.isEmpty() && text.size() <= 10) {
        const char* p = text.data();
        const char* const end = p + text.size();
        const bool minus = *p == '-';
        p += minus ? 1 : 0;
        // Ten bytes without a minus can be ten digits, which might overflow; "1234567890"
        // therefore goes to the full parser.
        if (p != end && end - p <= 9) {
            int value = 0;
            for (; p != end; ++p) {
                // As unsigned, a character below "0" wraps to a huge number, so the one comparison
                // with 9 refuses characters on both sides of the digits.
                const unsigned digit = unsigned(uchar(*p)) - '0';
                if (digit > 9)
                    break;
                value = value * 10 + int(digit);
            }
            // A stop before the end, as for "+5", "$1F" or "0x1F", is not yet a failure: the full
            // parser starts again on the whole text.
            if (p == end)
                return minus ? -value : value;
        }
    }
    return parseIntegerInFull(text);
}

// Checks the shape of the text by hand before from_chars converts it, so that what counts as a
// number is settled here. The three special words match in either case and only as the whole text.
// The decimal separator is "." in any locale.
std::optional<double> parseFloat(QByteArrayView text)
{
    const QByteArray upper = text.toByteArray().toUpper();
    if (upper == "NAN")
        return std::numeric_limits<double>::quiet_NaN();
    if (upper == "INF" || upper == "+INF")
        return std::numeric_limits<double>::infinity();
    if (upper == "-INF")
        return -std::numeric_limits<double>::infinity();

    // Sign, digits with an optional "." and an optional exponent; nothing else.
    QByteArrayView digits = text;
    if (!digits.isEmpty() && digits.front() == '+')
        digits = digits.sliced(1);
    // The last character must be a digit or ".", which turns away words and an unfinished exponent
    // such as "1e" at once.
    if (digits.isEmpty() || !(std::isdigit(uchar(digits.back())) || digits.back() == '.'))
        return std::nullopt;
    qsizetype i = digits.startsWith('-') ? 1 : 0;
    // Set by a digit on either side of the point: "5." and ".5" pass, while "." and "-." do not.
    bool mantissa = false;
    while (i < digits.size() && std::isdigit(uchar(digits[i])))
        ++i, mantissa = true;
    if (i < digits.size() && digits[i] == '.') {
        ++i;
        while (i < digits.size() && std::isdigit(uchar(digits[i])))
            ++i, mantissa = true;
    }
    if (!mantissa)
        return std::nullopt;
    if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
        ++i;
        if (i < digits.size() && (digits[i] == '+' || digits[i] == '-'))
            ++i;
        if (i == digits.size())
            return std::nullopt;
        while (i < digits.size() && std::isdigit(uchar(digits[i])))
            ++i;
    }
    if (i != digits.size())
        return std::nullopt;
    // from_chars takes no "+" in the exponent either.
    QByteArray plain = digits.toByteArray();
    // After the scan above, a plus can remain only behind the exponent letter: "1.5e+3" becomes
    // "1.5e3" and gives 1500.
    plain.replace("e+", "e").replace("E+", "E");
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.constData(), plain.constData() + plain.size(), value);
    // A number outside the range of double, such as "1e999", also ends here, and the caller falls
    // back to its default.
    if (ec != std::errc() || end != plain.constData() + plain.size())
        return std::nullopt;
    return value;
}

} // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName), doc_(IniDocument::forFile(fileName)) {}

IniFile::IniFile(std::shared_ptr<IniDocument> doc) : doc_(std::move(doc)) {}

IniFile::~IniFile() = default;

// The text is split and joined again, so CR, LF and CRLF all become CRLF, and a last line without
// a break gains one. text() returns this form and not the original line ends.
std::unique_ptr<IniFile> IniFile::fromText(const QString& text)
{
    const QStringList lines = IniTextLines(text);
    QByteArray content;
    for (const QString& line : lines)
        content += Gbk::encode(line) + "\r\n";
    return std::unique_ptr<IniFile>(new IniFile(IniDocument::inMemory(content)));
}

QString IniFile::text() const
{
    return Gbk::decode(doc_->content());
}

// Splits at CR, LF or CRLF and keeps empty lines between breaks: "a\r\nb\n\nc" gives "a", "b", ""
// and "c". A break at the very end adds no empty line, so "a\n" gives just "a".
QStringList IniTextLines(const QString& text)
{
    QStringList lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(begin, i - begin));
        // Steps over the LF of a CRLF pair, which would otherwise count as a second break and add
        // an empty line.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        begin = i + 1;
    }
    if (begin < text.size())
        lines.append(text.sliced(begin));
    return lines;
}

QString IniFile::readString(QStringView section, QStringView key, const QString& defaultValue) const
{
    QString result;
    // The value is decoded inside the callback because it is handed over uncopied, under the
    // document's lock; result carries the text out.
    if (!doc_->withValue(trimmedName(section), trimmedName(key),
                         [&](QByteArrayView value) { result = Gbk::decode(value); }))
        return defaultValue;
    return result;
}

QByteArray IniFile::readBytes(QStringView section, QStringView key, const QByteArray& defaultValue) const
{
    return doc_->value(trimmedName(section), trimmedName(key)).value_or(defaultValue);
}

int IniFile::readInteger(QStringView section, QStringView key, int defaultValue) const
{
    int result = defaultValue;
    // A value that is there but is no integer gives the default, just as a missing key does.
    doc_->withValue(trimmedName(section), trimmedName(key),
                    [&](QByteArrayView value) { result = parseInteger(value).value_or(defaultValue); });
    return result;
}

bool IniFile::readBool(QStringView section, QStringView key, bool defaultValue) const
{
    // Any integer but 0 is true. A word such as "true" does not parse as an integer and so gives
    // the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::readFloat(QStringView section, QStringView key, double defaultValue) const
{
    double result = defaultValue;
    doc_->withValue(trimmedName(section), trimmedName(key),
                    [&](QByteArrayView value) { result = parseFloat(value).value_or(defaultValue); });
    return result;
}

// The typed writers all end here, so these checks cover them too. False means that nothing was
// stored: a name or the value was refused, or the document could not write the file.
bool IniFile::writeBytes(const QString& section, const QString& key, const QByteArray& value)
{
    const auto sectionName = sectionBytes(section);
    const auto keyName = keyBytes(key);
    if (!sectionName || !keyName) {
        qCWarning(lcIniFile) << "not writing" << fileName_ << ": cannot name a key" << section << key;
        return false;
    }
    // Quotes would not help here: a line break inside the value would still split the line in the
    // file. That is why the value is refused before quotedIfNeeded sees it.
    if (hasLineBreakOrNul(value)) {
        qCWarning(lcIniFile) << "not writing" << fileName_ << section << key << ": the value holds a line break or NUL";
        return false;
    }
    return doc_->setValue(trimmedName(section), *sectionName, trimmedName(key), *keyName, quotedIfNeeded(value));
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    return writeBytes(section, key, Gbk::encode(value));
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeBytes(section, key, QByteArray::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeBytes(section, key, value ? "1" : "0");
}

bool IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    return writeBytes(section, key, floatToStr(value).toLatin1());
}

QStringList IniFile::readSection(QStringView section) const
{
    QStringList keys;
    for (const auto& [key, value] : doc_->entries(trimmedName(section)))
        keys.append(key);
    return keys;
}

int IniFile::keyCount(QStringView section) const
{
    return doc_->keyCount(trimmedName(section));
}

QStringList IniFile::readSections() const
{
    return doc_->sectionNames();
}

QStringList IniFile::readSectionValues(QStringView section) const
{
    QStringList lines;
    // The lines are rebuilt from the parsed parts, not copied from the file: a line A = "x" comes
    // out as A=x.
    for (const auto& [key, value] : doc_->entries(trimmedName(section)))
        lines.append(key + u'=' + Gbk::decode(value));
    return lines;
}

bool IniFile::sectionExists(QStringView section) const
{
    // A section that has a header but no keys counts as absent.
    return doc_->keyCount(trimmedName(section)) > 0;
}

bool IniFile::valueExists(QStringView section, QStringView key) const
{
    // The empty callback leaves just the answer whether the key was found; a key with an empty
    // value does exist.
    return doc_->withValue(trimmedName(section), trimmedName(key), [](QByteArrayView) {});
}

IniSection IniFile::section(QStringView section) const
{
    IniSection result;
    // The number is a position in the sections of this very image, so the two must come from the
    // same call and stay together. To see later changes, ask for the section again.
    std::tie(result.image_, result.section_) = doc_->image(trimmedName(section));
    return result;
}

IniSection::IniSection() = default;
IniSection::~IniSection() = default;

// An atomic can't be copied, so near_ is loaded by hand. Relaxed order is enough, as it is a mere
// hint of where to start searching; the copy has the same image and section, so the hint suits it
// as well.
IniSection::IniSection(const IniSection& other)
    : image_(other.image_), section_(other.section_), near_(other.near_.load(std::memory_order_relaxed))
{}

IniSection& IniSection::operator=(const IniSection& other)
{
    image_ = other.image_;
    section_ = other.section_;
    // The hint moves along with the image, since a position in the old section says nothing about
    // the new one.
    near_.store(other.near_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

// Inlined into the readers below: a form's layout reads over a thousand keys.
inline std::optional<QByteArrayView> IniSection::lookUp(QStringView key) const
{
    // Tested before image_ is touched, as the image may be null when there is no such section.
    if (section_ < 0)
        return std::nullopt;
    const IniImage::Section& section = image_->sections[section_];
    const int found = section.find(trimmedName(key), near_.load(std::memory_order_relaxed));
    if (found < 0)
        return std::nullopt;
    // Keys read in file order are found without hashing: after a hit at entry 5, the next search
    // tries entry 6 first. A miss leaves the hint where it was. The view returned points into the
    // image's lines, so it must not outlive the image.
    near_.store(found, std::memory_order_relaxed);
    return image_->valueOf(section.entries[found]);
}

// A name with a blank before it is joined and trimmed as any other key is.
Q_NEVER_INLINE static std::optional<QByteArrayView> lookUpJoined(const IniSection& section, QStringView name,
                                                                 QStringView suffix)
{
    // The joined key lives only until this statement ends. That is enough, because the view
    // returned points into the image and not into the key.
    return section.view(JoinedKey(name, suffix));
}

inline std::optional<QByteArrayView> IniSection::lookUp(QStringView name, QStringView suffix) const
{
    if (section_ < 0)
        return std::nullopt;
    // An empty name has no front() to test, and a leading blank would keep the name from matching
    // the trimmed keys in place. Both cases take the joined path, which trims the whole key.
    if (name.isEmpty() || name.front().unicode() <= u' ')
        return lookUpJoined(*this, name, suffix);
    const IniImage::Section& section = image_->sections[section_];
    const int found = section.find(name, suffix, near_.load(std::memory_order_relaxed));
    if (found < 0)
        return std::nullopt;
    near_.store(found, std::memory_order_relaxed);
    return image_->valueOf(section.entries[found]);
}

std::optional<QByteArrayView> IniSection::view(QStringView key) const
{
    return lookUp(key);
}

std::optional<QByteArrayView> IniSection::view(QStringView name, QStringView suffix) const
{
    return lookUp(name, suffix);
}

int IniSection::readInteger(QStringView name, QStringView suffix, int defaultValue) const
{
    const auto v = lookUp(name, suffix);
    return v ? parseInteger(*v).value_or(defaultValue) : defaultValue;
}

// Unlike readInteger, this tells a missing key from a bad value: no key gives nothing, while a key
// whose value is no integer gives the default.
std::optional<int> IniSection::readStoredInteger(QStringView name, QStringView suffix, int defaultValue) const
{
    const auto v = lookUp(name, suffix);
    return v ? std::optional<int>(parseInteger(*v).value_or(defaultValue)) : std::nullopt;
}

bool IniSection::valueExists(QStringView name, QStringView suffix) const
{
    return lookUp(name, suffix).has_value();
}

// The bytes are ASCII and spell the text: decoded, they would give the text itself.
static bool spellsAscii(QByteArrayView bytes, const QString& text)
{
    // In ASCII one byte is one unit, so different sizes settle the matter.
    if (bytes.size() != text.size())
        return false;
    const QChar* units = text.constData();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The 0x80 test is needed besides the comparison: byte 0xA9 equals the unit U+00A9 as a
        // number, but in GBK it begins a two-byte character.
        if (uchar(bytes[i]) >= 0x80 || units[i].unicode() != uchar(bytes[i]))
            return false;
    }
    return true;
}

QString IniSection::readString(QStringView key, const QString& defaultValue) const
{
    const auto v = lookUp(key);
    if (!v)
        return defaultValue;
    // A value that reads as the default (a label's stored caption, most often) shares its text.
    return spellsAscii(*v, defaultValue) ? defaultValue : Gbk::decode(*v);
}

int IniSection::readInteger(QStringView key, int defaultValue) const
{
    const auto v = lookUp(key);
    return v ? parseInteger(*v).value_or(defaultValue) : defaultValue;
}

bool IniSection::valueExists(QStringView key) const
{
    return lookUp(key).has_value();
}

int IniSection::keyCount() const
{
    // Counts the index and not the entries, so a key that stands twice in the section counts once.
    return section_ < 0 ? 0 : int(image_->sections[section_].keyIndex.size());
}

bool IniFile::eraseSection(const QString& section)
{
    // The name is looked up as text and needs no GBK form, so the checks of sectionBytes do not
    // apply here.
    return doc_->removeSection(trimmedName(section));
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    return doc_->removeKey(trimmedName(section), trimmedName(key));
}

} // namespace zel::text
