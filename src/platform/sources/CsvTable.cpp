/*
 * Loads GBK comma-separated text fully into memory and serves it as a read-only table. The bytes
 * are checked and converted to UTF-8 first, then one pass of parse() fills a shared text buffer
 * and three index vectors: the end of a value in the text, the first value of a row, and the
 * number of values in a row. Cursors hold the table by shared pointer and work out a cell from
 * those vectors without parsing again. Parsing must finish before a cursor is made, because
 * columns and their widths are known only after the last row.
 */
#include "platform/sources/CsvTable.h"

#include "platform/sources/CodePage.h"
#include "platform/text/GbkCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>

namespace zel::sources {

using zel::db::FieldType;

namespace {

// 2 GiB, tested before the file is read into memory.
constexpr qint64 MaxFileSize = qint64(1) << 31;

// As many columns as the import maps.
constexpr int MaxColumns = 1023;

// A well-formed GBK pair that has no character reads as U+FFFD: the text is refused at its line,
// never taken garbled (a UTF-8 line in a GBK file).
void refuseUnassigned(const QByteArray& utf8, const QString& where)
{
    // These three bytes are U+FFFD in UTF-8, the mark the conversion leaves for an unassigned
    // pair.
    const qsizetype at = utf8.indexOf("\xEF\xBF\xBD");
    if (at < 0)
        return;
    throw SourceError(
        QStringLiteral("%1的第%2行有不是GBK（代码页936）文字的字节（可能混有UTF-8文字，或者代码页不对）。")
            .arg(where)
            .arg(QByteArrayView(utf8).first(at).count('\n') + 1));
}

// The 1-based line of the first byte sequence that is not GBK.
int firstBadLine(const QByteArray& bytes)
{
    // Called after the conversion of the whole text has failed, to find the place. Each line is
    // converted alone; splitting at a line feed cannot cut a character, since the second byte of a
    // GBK pair is never that low.
    const CodePage gbk(936);
    int line = 1;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        // The converted text is thrown away; only success or failure counts here.
        QByteArray scratch;
        if (!gbk.appendUtf8(QByteArrayView(bytes.constData() + start, end - start), scratch))
            return line;
        ++line;
        start = end + 1;
    }
    return line;
}

inline bool isBlank(char c)
{
    // The cast matters: where char is signed, bytes from 0x80 up are negative and would count as
    // blanks. Line breaks are left out so that skipping blanks cannot run into the next record.
    return uchar(c) <= 0x20 && c != '\n' && c != '\r';
}

} // namespace

// Walks the rows by a 0-based index that starts before the first row; the row id is that index
// plus 1. Past the last row the index stays out of range and cells read as Null.
class CsvCursor : public RowCursor {
public:
    explicit CsvCursor(std::shared_ptr<CsvTable> t) : t_(std::move(t)) {}
    bool next() override { return ++row_ < qint64(t_->rowStart_.size()); }
    qint64 rowId() const override { return row_ + 1; }
    bool seek(qint64 id) override
    {
        row_ = id - 1;
        if (row_ < 0 || row_ >= qint64(t_->rowStart_.size())) {
            row_ = qint64(t_->rowStart_.size());
            return false;
        }
        return true;
    }
    Cell cell(int column) override
    {
        // A row shorter than the caption line has fewer values than there are columns, so its
        // missing cells end here as Null.
        if (row_ < 0 || row_ >= qint64(t_->rowStart_.size()) || column < 0 || column >= t_->rowValues_[size_t(row_)])
            return Cell::null();
        const size_t index = t_->rowStart_[size_t(row_)] + size_t(column);
        const quint32 end = t_->valueEnd_[index];
        // A value begins where the one before it ends, also across rows. For the values "ab", ""
        // and "cde" the ends are 2, 2 and 5: the second is empty and reads as Null, the third is
        // bytes 2 to 5.
        const quint32 begin = index == 0 ? 0 : t_->valueEnd_[index - 1];
        if (begin == end)
            return Cell::null();
        return Cell::fromText(QByteArrayView(t_->text_.constData() + begin, end - begin));
    }

private:
    std::shared_ptr<CsvTable> t_;
    qint64 row_ = -1;
};

std::shared_ptr<CsvTable> CsvTable::open(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceError(
            QStringLiteral("文件“%1”打不开：%2。").arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.size() > MaxFileSize)
        throw SourceError(QStringLiteral("文件“%1”太大，不能作为CSV文件读取。").arg(QDir::toNativeSeparators(path)));
    const QByteArray bytes = file.readAll();
    // A short read would otherwise pass as a complete file with fewer rows.
    if (bytes.size() != file.size())
        throw SourceError(
            QStringLiteral("文件“%1”读不完整：%2。").arg(QDir::toNativeSeparators(path), file.errorString()));
    std::shared_ptr<CsvTable> t(new CsvTable);
    t->name_ = QFileInfo(path).completeBaseName();
    const QString where = QStringLiteral("文件“%1”").arg(QDir::toNativeSeparators(path));
    if (std::memchr(bytes.constData(), '\0', size_t(bytes.size())))
        throw SourceError(QStringLiteral("%1不是文本文件。").arg(where));
    // This must come before the GBK conversion, because UTF-8 bytes can form well-formed GBK pairs
    // and would convert to wrong characters.
    if (zel::text::Gbk::isUtf8Text(bytes))
        throw SourceError(QStringLiteral("%1是UTF-8编码的，CSV文件应当是GBK（代码页936）编码。").arg(where));
    QByteArray utf8;
    // A two-byte GBK character usually takes three bytes in UTF-8, so half as much again avoids
    // most regrowth.
    utf8.reserve(bytes.size() + bytes.size() / 2);
    if (!CodePage(936).appendUtf8(bytes, utf8)) {
        throw SourceError(QStringLiteral("%1的第%2行不是GBK（代码页936）文字（文件可能被截断，或者代码页不对）。")
                              .arg(where)
                              .arg(firstBadLine(bytes)));
    }
    refuseUnassigned(utf8, where);
    t->parse(utf8, where);
    return t;
}

std::shared_ptr<CsvTable> CsvTable::fromBytes(const QByteArray& bytes, const QString& name)
{
    std::shared_ptr<CsvTable> t(new CsvTable);
    t->name_ = name;
    const QString where = QStringLiteral("CSV数据“%1”").arg(name);
    QByteArray utf8;
    // Of UTF-8 input, this test knows just the leading byte order mark; open() examines the whole
    // text.
    if (std::memchr(bytes.constData(), '\0', size_t(bytes.size())) || bytes.startsWith("\xEF\xBB\xBF")
        || !CodePage(936).appendUtf8(bytes, utf8))
        throw SourceError(QStringLiteral("%1不是GBK（代码页936）文字。").arg(where));
    refuseUnassigned(utf8, where);
    t->parse(utf8, where);
    return t;
}

void CsvTable::parse(const QByteArray& utf8, const QString& where)
{
    const char* const base = utf8.constData();
    const qsizetype n = utf8.size();
    qsizetype pos = 0;
    int line = 1;
    QStringList captions;
    bool header = true;
    text_.reserve(n);
    std::vector<qsizetype> widths;

    // The header flag forces one pass over empty input so that it is refused. A line break at the
    // very end leaves nothing to read and adds no row.
    while (pos < n || header) {
        if (pos >= n && header)
            throw SourceError(QStringLiteral("%1是空的，没有标题行。").arg(where));
        // One record.
        int values = 0;
        // Index of the record's first value; the captions are not stored in valueEnd_, so the
        // first row starts at 0.
        const size_t first = valueEnd_.size();
        while (true) {
            while (pos < n && isBlank(base[pos]))
                ++pos;
            const qsizetype valueStart = text_.size();
            if (pos < n && base[pos] == '"') {
                const int quoteLine = line;
                ++pos;
                while (true) {
                    // The loop copies piece by piece between quotes: "a""b" appends a, then one
                    // quote, then b.
                    const char* q = static_cast<const char*>(std::memchr(base + pos, '"', size_t(n - pos)));
                    if (!q)
                        throw SourceError(
                            QStringLiteral("%1第%2行的引号没有结束（文件可能被截断）。").arg(where).arg(quoteLine));
                    const qsizetype at = q - base;
                    // Line breaks inside quotes do not end the record, but still count for the
                    // line numbers in messages.
                    for (qsizetype i = pos; i < at; ++i)
                        line += base[i] == '\n';
                    text_.append(base + pos, at - pos);
                    pos = at + 1;
                    if (pos < n && base[pos] == '"') {
                        text_.append('"');
                        ++pos;
                        continue;
                    }
                    break;
                }
                // What follows the closing quote up to the separator is dropped.
                while (pos < n && base[pos] != ',' && base[pos] != '\n' && base[pos] != '\r')
                    ++pos;
                // A quoted value keeps its blanks, but is trimmed like any value.
                qsizetype b = valueStart, e = text_.size();
                // Unlike isBlank(), this also strips line breaks at both ends of the quoted text.
                while (b < e && uchar(text_[b]) <= 0x20)
                    ++b;
                while (e > b && uchar(text_[e - 1]) <= 0x20)
                    --e;
                if (b > valueStart || e < text_.size()) {
                    // Copied out first, because the text is about to be cut from the same buffer.
                    const QByteArray inner = text_.mid(b, e - b);
                    text_.truncate(valueStart);
                    text_.append(inner);
                }
            } else {
                const qsizetype start = pos;
                while (pos < n && base[pos] != ',' && base[pos] != '\n' && base[pos] != '\r')
                    ++pos;
                qsizetype e = pos;
                while (e > start && isBlank(base[e - 1]))
                    --e;
                text_.append(base + start, e - start);
            }
            if (header) {
                captions.append(QString::fromUtf8(text_.constData() + valueStart, text_.size() - valueStart));
                // Captions are taken back out, so the buffer holds row values alone and the first
                // of them begins at 0.
                text_.truncate(valueStart);
            } else if (values < columns_.size()) {
                // Offsets are kept in 32 bits; a larger one would wrap and point at the wrong
                // text.
                if (text_.size() > std::numeric_limits<quint32>::max())
                    throw SourceError(QStringLiteral("%1太大，不能读取。").arg(where));
                valueEnd_.push_back(quint32(text_.size()));
                qsizetype width = 0; // characters: the bytes that start one
                // UTF-8 continuation bytes are skipped: one three-byte character followed by a
                // letter is 4 bytes but width 2.
                for (qsizetype i = valueStart; i < text_.size(); ++i)
                    width += (uchar(text_[i]) & 0xC0) != 0x80;
                widths[size_t(values)] = std::max(widths[size_t(values)], width);
                ++values;
            } else {
                text_.truncate(valueStart); // beyond the captions: dropped
            }
            if (pos < n && base[pos] == ',') {
                ++pos;
                // A separator means another value follows, even at the end of the input: "1,"
                // gives two values, the second empty.
                continue;
            }
            // CR LF, a lone LF and a lone CR each end the record.
            if (pos < n && base[pos] == '\r')
                ++pos;
            if (pos < n && base[pos] == '\n')
                ++pos;
            ++line;
            break;
        }
        if (header) {
            header = false;
            // More columns than the import maps are refused, never dropped unseen.
            if (captions.size() > MaxColumns)
                throw SourceError(
                    QStringLiteral("%1有%2列，超过了%3列，不能读取。").arg(where).arg(captions.size()).arg(MaxColumns));
            const QStringList names = uniqueColumnNames(captions);
            widths.assign(size_t(names.size()), 0);
            for (const QString& name : names) {
                ExternalColumn c;
                c.name = name;
                c.type = FieldType::String;
                columns_.append(c);
            }
            // The caption line leaves no entry in the row vectors.
            continue;
        }
        rowStart_.push_back(first);
        rowValues_.push_back(quint16(std::min<int>(values, 65535)));
    }
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        const qsizetype w = widths[size_t(i)];
        // The size is kept within 1 to 255 characters: an empty column gets 1, and one with a
        // 300-character value gets 255 and becomes a memo.
        columns_[i].size = int(std::max<qsizetype>(1, std::min<qsizetype>(w, 255)));
        if (w > 255)
            columns_[i].type = FieldType::Memo;
    }
}

std::unique_ptr<RowCursor> CsvTable::rows()
{
    // The cursor shares ownership, so the table lives as long as its cursors. This needs a table
    // already held by a shared pointer, as open() and fromBytes() return it.
    return std::make_unique<CsvCursor>(shared_from_this());
}

} // namespace zel::sources
