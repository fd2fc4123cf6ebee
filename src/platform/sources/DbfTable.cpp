/*
 * Reads and writes dBase and FoxPro tables in place, together with their memo file, and lists the
 * tables of a folder. Opening checks the header, turns the field descriptors into offsets within a
 * record and opens the memo file if a field needs it; reading and writing rely on those checks.
 * Cursors read raw records in chunks and decode a cell when it is asked for, while changes encode
 * a whole record and write it straight to the file. In an insert the order is memo block, record,
 * header count, so that nothing points at data not yet written. Several conditions found while
 * opening make the table read-only instead of failing.
 */
#include "platform/sources/DbfTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace zel::sources {

using zel::db::FieldType;

namespace {

// Built byte by byte, so the result does not depend on the alignment of the pointer or the byte
// order of the machine.
quint32 le32(const char* p)
{
    const uchar* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
quint16 le16(const char* p)
{
    const uchar* u = reinterpret_cast<const uchar*>(p);
    return quint16(u[0] | u[1] << 8);
}
quint32 be32(const char* p)
{
    const uchar* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[3]) | quint32(u[2]) << 8 | quint32(u[1]) << 16 | quint32(u[0]) << 24;
}
quint16 be16(const char* p)
{
    const uchar* u = reinterpret_cast<const uchar*>(p);
    return quint16(u[0] << 8 | u[1]);
}
void putLe32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
void putBe32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[3 - i] = char((v >> (8 * i)) & 0xFF);
}

bool isBlank(const char* p, int n)
{
    // NUL counts as blank too, since unused field bytes may hold either.
    for (int i = 0; i < n; ++i) {
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    }
    return true;
}

// The bytes without trailing blanks and NULs.
int trimmedLength(const char* p, int n)
{
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return n;
}

bool knownVersion(uchar v)
{
    switch (v) {
    case 0x03:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x8B:
    case 0xCB:
    case 0xF5:
    case 0xFB:
        return true;
    default:
        return false;
    }
}

bool knownType(char t)
{
    // strchr also finds the closing NUL of the list, so a zero type byte has to be excluded
    // separately.
    return std::strchr("CNFDLMGPBIYTVQW0", t) != nullptr && t != '\0';
}

QString dbfError(const QString& path, const QString& what)
{
    return QStringLiteral("文件“%1”不是有效的dBase表：%2。").arg(QDir::toNativeSeparators(path), what);
}

// Accepts a date, a date with time, or text in one of the listed forms. Text is cut at its first
// blank, so a time behind the date is dropped.
QDate parseDateValue(const QVariant& v, bool* ok)
{
    *ok = true;
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    for (const char* f : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(s.left(s.indexOf(u' ') < 0 ? s.size() : s.indexOf(u' ')), QLatin1String(f));
        if (d.isValid())
            return d;
    }
    *ok = false;
    return {};
}

// A date without a time becomes midnight, whether it comes as a date value or as text. This
// matches readCell(), which writes midnight as a date alone.
QDateTime parseDateTimeValue(const QVariant& v, bool* ok)
{
    *ok = true;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString s = v.toString().trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    const QDate d = parseDateValue(v, ok);
    return *ok ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// False for text that is not wholly a number, for empty text, and for infinities and NaN, so
// callers can format or range-check the result directly.
bool toNumber(const QVariant& v, double* out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        *out = v.toDouble();
        return std::isfinite(*out);
    default: {
        bool ok = false;
        *out = v.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(*out);
    }
    }
}

} // namespace

// Runs over the records in file order and passes over those marked deleted. Records are read in
// chunks, and one pointer marks the current record within the chunk. The record count is taken
// when the cursor is made, so rows appended later lie beyond its end.
class DbfCursor : public RowCursor {
public:
    // One buffer per column, so that converting one cell of a row does not overwrite the bytes of
    // another.
    explicit DbfCursor(std::shared_ptr<DbfTable> table)
        : t_(std::move(table)), count_(t_->recordCount_), scratch_(t_->fields_.size())
    {
        // About 1 MiB per read: with records of 100 bytes that is 10485 records. A record longer
        // than that would still be read one at a time.
        chunkRecords_ = std::max<qint64>(1, (1 << 20) / std::max<qint64>(1, t_->recordLength_));
    }

    bool next() override
    {
        while (++record_ <= count_) {
            load(record_);
            if (current_[0] != '*')
                return true;
        }
        // Pins the position just behind the last record, so further calls keep returning false and
        // cells read as Null.
        record_ = count_ + 1;
        return false;
    }

    qint64 rowId() const override { return record_; }

    Cell cell(int column) override
    {
        // Also covers the state before the first next(), when the record number is 0 and nothing
        // is loaded.
        if (column < 0 || column >= int(t_->fields_.size()) || record_ < 1 || record_ > count_)
            return Cell::null();
        return t_->readCell(record_, current_, t_->fields_[size_t(column)], scratch_[size_t(column)]);
    }

    bool seek(qint64 id) override
    {
        if (id < 1 || id > count_) {
            record_ = count_ + 1;
            return false;
        }
        record_ = id;
        load(id);
        // A deleted record counts as not found, and the cursor moves behind the end as for an id
        // out of range.
        if (current_[0] == '*') {
            record_ = count_ + 1;
            return false;
        }
        return true;
    }

private:
    void load(qint64 record)
    {
        // The chunk covers records first_ to first_ + loaded_ - 1; it starts empty, so the first
        // call reads. A seek outside it loads a new chunk that begins at the wanted record.
        if (record < first_ || record >= first_ + loaded_) {
            // The last chunk is cut to the records that remain, since the end of the file is not a
            // record.
            const qint64 n = std::min(chunkRecords_, count_ - record + 1);
            const qint64 bytes = n * t_->recordLength_;
            buffer_.resize(bytes);
            // pread takes its own offset and leaves the file position alone, so several cursors
            // can share the table's file.
            const qint64 got = ::pread(t_->file_.handle(), buffer_.data(), size_t(bytes),
                                       off_t(t_->recordOffset(record)));
            if (got != bytes)
                t_->fail(QStringLiteral("第%1条记录读不到（文件可能被截断）").arg(record));
            first_ = record;
            loaded_ = n;
        }
        // Points into the buffer and becomes invalid when the next chunk is loaded.
        current_ = buffer_.constData() + (record - first_) * t_->recordLength_;
    }

    std::shared_ptr<DbfTable> t_;
    qint64 count_;
    qint64 record_ = 0;
    qint64 chunkRecords_ = 1;
    QByteArray buffer_;
    qint64 first_ = 0;
    qint64 loaded_ = 0;
    const char* current_ = nullptr;
    std::vector<QByteArray> scratch_;
};

DbfTable::~DbfTable() = default;

// Does not return; the checks that call it rely on this and go on as if the condition were false.
void DbfTable::fail(const QString& what) const
{
    throw SourceError(dbfError(path_, what));
}

void DbfTable::failRecord(qint64 record, const Field& field, const QString& what) const
{
    fail(QStringLiteral("第%1条记录的字段“%2”%3").arg(record).arg(field.name, what));
}

std::shared_ptr<DbfTable> DbfTable::open(const QString& path)
{
    std::shared_ptr<DbfTable> t(new DbfTable);
    t->path_ = path;
    t->name_ = QFileInfo(path).completeBaseName();
    t->file_.setFileName(path);
    // Tested first because opening a missing file for reading and writing would create an empty
    // one.
    if (!QFileInfo(path).isFile())
        throw SourceError(QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    // A file that cannot be written is still opened for reading, and the reason is kept for
    // attempts to change it.
    if (!t->file_.open(QIODevice::ReadWrite)) {
        if (!t->file_.open(QIODevice::ReadOnly))
            throw SourceError(
                QStringLiteral("文件“%1”打不开：%2。").arg(QDir::toNativeSeparators(path), t->file_.errorString()));
        t->readOnlyReason_ = QStringLiteral("文件是只读的");
    }
    t->readHeader();
    return t;
}

// Checks the header against the file size and builds the field list. Each later step uses values
// tested earlier, so the order of the checks matters.
void DbfTable::readHeader()
{
    const qint64 size = file_.size();
    QByteArray head = file_.read(32);
    if (head.size() < 32)
        fail(QStringLiteral("文件头不完整（文件可能被截断）"));
    version_ = uchar(head[0]);
    if ((version_ & 0x07) == 0x04)
        fail(QStringLiteral("dBase 7 格式的表不能读取"));
    if (!knownVersion(version_))
        fail(QStringLiteral("版本字节0x%1不是dBase或FoxPro表的").arg(int(version_), 2, 16, QLatin1Char('0')));
    // These versions give type 'B' another meaning and add null flags, so this must be known
    // before the descriptors are read.
    visualFoxPro_ = version_ == 0x30 || version_ == 0x31 || version_ == 0x32;
    recordCount_ = le32(head.constData() + 4);
    headerLength_ = le16(head.constData() + 8);
    recordLength_ = le16(head.constData() + 10);
    codePage_ = CodePage(CodePage::fromDbfLanguageDriver(uchar(head[29])));
    // The smallest header is 65 bytes: 32 fixed, one descriptor of 32 and the end mark.
    if (headerLength_ < 65 || headerLength_ > size)
        fail(QStringLiteral("文件头的长度（%1字节）与文件不符（文件可能被截断）").arg(headerLength_));
    head += file_.read(headerLength_ - 32);
    if (head.size() != headerLength_)
        fail(QStringLiteral("文件头不完整（文件可能被截断）"));

    // Byte 0 of a record is the deletion mark, so fields begin at 1. Two fields of width 10 and 8
    // lie at 1 and 11 and make a record of 19 bytes.
    qint64 offset = 1;
    int nullBits = 0;
    bool terminated = false;
    bool writableTypes = true;
    for (qint64 pos = 32; pos < headerLength_; pos += 32) {
        // The end mark stops the list; header bytes behind it are not taken as descriptors.
        if (head[pos] == '\r') {
            terminated = true;
            break;
        }
        // A cut-off descriptor leaves the list unterminated, and that is refused below.
        if (pos + 32 > headerLength_)
            break;
        const char* d = head.constData() + pos;
        Field f;
        // The name may fill all 11 bytes without a closing NUL, so the length is bounded.
        const int nameLength = int(qstrnlen(d, 11));
        bool nameOk = true;
        f.name = codePage_.decode(QByteArrayView(d, nameLength), &nameOk).trimmed();
        f.type = char(std::toupper(uchar(d[11])));
        f.length = uchar(d[16]);
        f.decimals = uchar(d[17]);
        const uchar flags = uchar(d[18]);
        // A width byte of 44 with 1 in the decimals byte means 1 * 256 + 44 = 300 characters.
        if (f.type == 'C' && !visualFoxPro_ && f.decimals > 0) {
            // Clipper and FoxPro keep the high byte of a long character field's width here.
            f.length += f.decimals * 256;
            f.decimals = 0;
        }
        if (!knownType(f.type))
            fail(QStringLiteral("字段“%1”的类型“%2”不能读取").arg(f.name, QString(QLatin1Char(f.type))));
        if (f.length <= 0)
            fail(QStringLiteral("字段“%1”的长度为0").arg(f.name));
        // The position is summed from the widths rather than taken from the descriptor; the sum is
        // compared with the record length after the loop.
        f.offset = int(offset);
        offset += f.length;
        if (f.type == '0') {
            // Visual FoxPro's hidden _NullFlags field.
            nullFlagsOffset_ = f.offset;
            nullFlagsLength_ = f.length;
            // The hidden field takes room in the record but is not shown as a column; it has
            // already been added to the offset.
            continue;
        }
        // Bits are numbered in field order among the fields that have this flag, so the third of
        // them gets bit 2.
        if (visualFoxPro_ && (flags & 0x02))
            f.nullBit = nullBits++;
        // 'B' is a memo holding binary data in dBase tables, but an 8-byte number stored in the
        // record in Visual FoxPro.
        f.binaryMemo = f.type == 'G' || f.type == 'P' || f.type == 'W' || (f.type == 'B' && !visualFoxPro_);
        if (f.type == 'B' && visualFoxPro_ && f.length != 8)
            fail(QStringLiteral("字段“%1”的长度与类型不符").arg(f.name));
        // readCell() and encodeField() access these types with fixed sizes, so another width would
        // reach into the neighbouring field.
        if ((f.type == 'I' && f.length != 4) || (f.type == 'Y' && f.length != 8) || (f.type == 'T' && f.length != 8)
            || (f.type == 'D' && f.length != 8))
            fail(QStringLiteral("字段“%1”的长度与类型不符").arg(f.name));
        // Such fields do not prevent reading; they make the whole table read-only further down.
        if (std::strchr("GPWVQ", f.type) || (f.type == 'B' && !visualFoxPro_)
            || (f.type == 'I' && (flags & 0x0C) == 0x0C))
            writableTypes = false;
        fields_.push_back(f);
    }
    if (!terminated)
        fail(QStringLiteral("字段说明没有结束标记"));
    if (fields_.empty())
        fail(QStringLiteral("表中没有字段"));
    // With at least one field the sum is 2 or more, so equality also proves that the record length
    // is not 0 before the division below.
    if (offset != recordLength_)
        fail(QStringLiteral("字段宽度之和（%1）与文件头的记录长度（%2）不符").arg(offset).arg(recordLength_));
    // Dividing what is left of the file gives the number of whole records it can hold. More bytes
    // than needed are accepted, such as an end mark.
    if (recordCount_ > (size - headerLength_) / recordLength_)
        fail(QStringLiteral("文件头说有%1条记录，文件却没有这么长（文件可能被截断）").arg(recordCount_));
    for (const Field& f : fields_) {
        // Ensures that isNullByFlags() stays inside the hidden field. A flags field of 1 byte
        // holds bits 0 to 7, so bit 8 is refused.
        if (f.nullBit >= 0 && (nullFlagsOffset_ < 0 || f.nullBit >= nullFlagsLength_ * 8))
            fail(QStringLiteral("字段“%1”的空值标记不存在").arg(f.name));
    }
    // Needs the version and the field list, and may itself set the read-only reason.
    openMemo();
    if (readOnlyReason_.isEmpty() && !writableTypes)
        readOnlyReason_ = QStringLiteral("表中有本程序不能写入的字段类型");
}

bool DbfTable::isMemoField(const Field& f) const
{
    return f.type == 'M' || f.binaryMemo;
}

// Finds and opens the memo file beside the table and settles its format and block size. Tables
// without memo fields need no such file.
void DbfTable::openMemo()
{
    bool needed = false;
    for (const Field& f : fields_)
        needed = needed || isMemoField(f);
    if (!needed)
        return;
    const QFileInfo info(path_);
    const bool fox = visualFoxPro_ || version_ == 0xF5 || version_ == 0xFB;
    QString found;
    // The extension usual for the table's version is tried first, the other as a fallback.
    const QStringList wanted = fox ? QStringList{QStringLiteral("fpt"), QStringLiteral("dbt")}
                                   : QStringList{QStringLiteral("dbt"), QStringLiteral("fpt")};
    const QFileInfoList entries = info.dir().entryInfoList(QDir::Files);
    for (const QString& ext : wanted) {
        for (const QFileInfo& e : entries) {
            // The extension may be in either letter case, as file systems can tell them apart; the
            // base name has to match exactly.
            if (e.completeBaseName() == info.completeBaseName() && e.suffix().compare(ext, Qt::CaseInsensitive) == 0) {
                found = e.filePath();
                break;
            }
        }
        if (!found.isEmpty())
            break;
    }
    if (found.isEmpty())
        fail(QStringLiteral("备注文件（%1.%2）不存在")
                 .arg(info.completeBaseName(), fox ? QStringLiteral("fpt") : QStringLiteral("dbt")));
    memo_.setFileName(found);
    // Opened for writing only if the table itself can be written. If that fails, the table becomes
    // read-only too, since a changed memo could not be saved.
    if (!memo_.open(readOnlyReason_.isEmpty() ? QIODevice::ReadWrite : QIODevice::ReadOnly)) {
        if (!memo_.open(QIODevice::ReadOnly))
            fail(QStringLiteral("备注文件打不开"));
        if (readOnlyReason_.isEmpty())
            readOnlyReason_ = QStringLiteral("备注文件是只读的");
    }
    const QByteArray head = memo_.read(512);
    if (head.size() < 512)
        fail(QStringLiteral("备注文件不完整（文件可能被截断）"));
    // An fpt extension decides the format regardless of the table's version; for dbt the version
    // separates the two dBase layouts.
    if (QFileInfo(found).suffix().compare(QLatin1String("fpt"), Qt::CaseInsensitive) == 0) {
        memoKind_ = MemoKind::FoxPro;
        // FoxPro keeps its numbers in the memo file high byte first, unlike the table file.
        memoBlockSize_ = be16(head.constData() + 6);
    } else if (version_ == 0x8B || version_ == 0xCB) {
        memoKind_ = MemoKind::DBase4;
        memoBlockSize_ = le16(head.constData() + 20);
        if (memoBlockSize_ == 0)
            memoBlockSize_ = 512;
    } else {
        memoKind_ = MemoKind::DBase3;
        memoBlockSize_ = 512;
    }
    // readMemo() and writeMemo() divide by the block size.
    if (memoBlockSize_ <= 0)
        fail(QStringLiteral("备注文件的块长度为0"));
}

bool DbfTable::isNullByFlags(const char* data, const Field& field) const
{
    if (field.nullBit < 0)
        return false;
    // Bit 10, for example, is bit 2 of the second flag byte.
    const uchar byte = uchar(data[nullFlagsOffset_ + field.nullBit / 8]);
    return (byte >> (field.nullBit % 8)) & 1;
}

// Returns the bytes of the memo that starts at the given block. The record and field are needed
// just for the error messages.
QByteArray DbfTable::readMemo(qint64 record, const Field& field, qint64 block)
{
    const qint64 size = memo_.size();
    // Compared by division first, so that a huge pointer cannot overflow the product.
    if (block < 1 || block > size / memoBlockSize_ || block * memoBlockSize_ >= size)
        failRecord(record, field, QStringLiteral("的备注指针超出备注文件"));
    const qint64 pos = block * memoBlockSize_;
    if (!memo_.seek(pos))
        failRecord(record, field, QStringLiteral("的备注读不出"));
    const QByteArray head = memo_.read(8);
    if (head.size() < 8)
        failRecord(record, field, QStringLiteral("的备注不完整"));
    // Stays -1 when the block carries no length, and the text is then read up to its end mark.
    qint64 length = -1;
    qint64 start = pos + 8;
    if (memoKind_ == MemoKind::FoxPro) {
        length = be32(head.constData() + 4);
    } else if (uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
        // The stored length includes the 8 header bytes: 108 means 100 bytes of text.
        length = qint64(le32(head.constData() + 4)) - 8;
    }
    if (length >= 0) {
        // Checked before reading, so a damaged length cannot ask for gigabytes or return a
        // shortened memo.
        if (start + length > size)
            failRecord(record, field, QStringLiteral("的备注长度超出备注文件（文件可能被截断）"));
        memo_.seek(start);
        return memo_.read(length);
    }
    // dBase III: the text runs to the end mark 0x1A.
    memo_.seek(pos);
    QByteArray out;
    while (true) {
        const QByteArray chunk = memo_.read(4096);
        // The end of the file also ends the text when no mark is found.
        if (chunk.isEmpty())
            break;
        const qsizetype end = chunk.indexOf('\x1A');
        if (end >= 0) {
            out += chunk.left(end);
            break;
        }
        out += chunk;
    }
    return out;
}

// Decodes one field of a raw record. Converted text and memo bytes go into scratch, which the
// caller keeps and the next call with the same buffer overwrites. Damaged content throws with the
// record and field instead of giving a substitute value.
Cell DbfTable::readCell(qint64 record, const char* data, const Field& f, QByteArray& scratch)
{
    if (isNullByFlags(data, f))
        return Cell::null();
    const char* p = data + f.offset;
    switch (f.type) {
    case 'C':
    case 'V': {
        const int n = trimmedLength(p, f.length);
        // A field of blanks alone is Null, so empty text cannot be told from a missing value here.
        if (n == 0)
            return Cell::null();
        scratch.resize(0);
        if (!codePage_.appendUtf8(QByteArrayView(p, n), scratch))
            failRecord(record, f, QStringLiteral("不是代码页%1的文字（文件的代码页可能不对）").arg(codePage_.number()));
        return Cell::fromText(scratch);
    }
    case 'N':
    case 'F': {
        int b = 0, e = f.length;
        while (b < e && p[b] == ' ')
            ++b;
        while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
            --e;
        if (b == e)
            return Cell::null();
        char buf[64];
        const int n = std::min(e - b, 63);
        std::memcpy(buf, p + b, size_t(n));
        buf[n] = '\0';
        if (buf[0] == '*')
            return Cell::null(); // a value too wide for the field, as dBase marks it
        char* end = nullptr;
        // 18 digits fit in 64 bits. Integers take this path to stay exact, as a double loses
        // digits beyond about 15; a value with a point or exponent goes on to strtod.
        if (f.decimals == 0 && f.type == 'N' && n <= 18 && !std::strpbrk(buf, ".eE")) {
            const long long v = std::strtoll(buf, &end, 10);
            if (end == buf + n)
                return Cell::fromInteger(v);
        }
        const double v = std::strtod(buf, &end);
        // The whole text must be used up, so "12x" is refused and not read as 12.
        if (end != buf + n || !std::isfinite(v))
            failRecord(record, f, QStringLiteral("不是数字"));
        return Cell::fromReal(v);
    }
    case 'D': {
        // Both blanks and eight zeros stand for no date.
        if (isBlank(p, 8) || std::memcmp(p, "00000000", 8) == 0)
            return Cell::null();
        for (int i = 0; i < 8; ++i) {
            if (p[i] < '0' || p[i] > '9')
                failRecord(record, f, QStringLiteral("不是日期"));
        }
        const int y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
        const int m = (p[4] - '0') * 10 + (p[5] - '0');
        const int d = (p[6] - '0') * 10 + (p[7] - '0');
        if (!QDate::isValid(y, m, d))
            failRecord(record, f, QStringLiteral("不是日期"));
        // The eight digits are copied into ten characters with dashes after the year and the
        // month.
        scratch.resize(10);
        char* o = scratch.data();
        std::memcpy(o, p, 4);
        o[4] = '-';
        std::memcpy(o + 5, p + 4, 2);
        o[7] = '-';
        std::memcpy(o + 8, p + 6, 2);
        return Cell::fromText(scratch);
    }
    case 'L':
        switch (p[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            // True is -1, and encodeField() takes a number other than 0 as true, so the value
            // survives being written back.
            return Cell::fromInteger(-1);
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return Cell::fromInteger(0);
        default:
            // Includes '?' and a blank, the marks of a logical field without a value.
            return Cell::null();
        }
    case 'I':
        return Cell::fromInteger(qint32(le32(p)));
    case 'Y': {
        qint64 v;
        std::memcpy(&v, p, 8);
        // The amount is stored as a whole number of ten-thousandths: 12345 reads as 1.2345.
        return Cell::fromReal(double(qFromLittleEndian(v)) / 10000.0);
    }
    case 'B':
        if (!f.binaryMemo) {
            double v;
            std::memcpy(&v, p, 8);
            return Cell::fromReal(v);
        }
        [[fallthrough]];
    case 'M':
    case 'G':
    case 'P':
    case 'W': {
        qint64 block = 0;
        // A 4-byte pointer is binary; a wider one is decimal text padded with blanks.
        if (f.length == 4) {
            block = le32(p);
        } else {
            int b = 0, e = f.length;
            while (b < e && p[b] == ' ')
                ++b;
            e = b + trimmedLength(p + b, e - b);
            for (int i = b; i < e; ++i) {
                if (p[i] < '0' || p[i] > '9')
                    failRecord(record, f, QStringLiteral("的备注指针不是数字"));
                // Tested before the multiplication, so a long row of digits cannot overflow the
                // block number.
                if (block > (std::numeric_limits<qint64>::max() - 9) / 10)
                    failRecord(record, f, QStringLiteral("的备注指针超出备注文件"));
                block = block * 10 + (p[i] - '0');
            }
        }
        // Block 0 is the memo file's header, so 0 or a blank pointer means no memo.
        if (block == 0)
            return Cell::null();
        QByteArray bytes = readMemo(record, f, block);
        scratch.resize(0);
        if (f.binaryMemo) {
            scratch = bytes;
            return Cell::fromBlob(scratch);
        }
        int n = int(bytes.size());
        // Fill bytes and end marks are stripped from text alone; binary memos returned above keep
        // each byte.
        while (n > 0 && (bytes[n - 1] == '\0' || bytes[n - 1] == '\x1A'))
            --n;
        if (!codePage_.appendUtf8(QByteArrayView(bytes.constData(), n), scratch))
            failRecord(record, f, QStringLiteral("不是代码页%1的文字（文件的代码页可能不对）").arg(codePage_.number()));
        return Cell::fromText(scratch);
    }
    case 'T': {
        // The first four bytes are a Julian day number, the last four the milliseconds since
        // midnight.
        const qint32 day = qint32(le32(p));
        const qint32 ms = qint32(le32(p + 4));
        if (day == 0 && ms == 0)
            return Cell::null();
        const QDate date = QDate::fromJulianDay(day);
        if (!date.isValid() || ms < 0 || ms >= 86400000)
            failRecord(record, f, QStringLiteral("不是日期时间"));
        const QTime time = QTime::fromMSecsSinceStartOfDay(ms);
        // Midnight is written as a date without a time.
        const QString text = time.second() == 0 && time.minute() == 0 && time.hour() == 0
            ? date.toString(QStringLiteral("yyyy-MM-dd"))
            : date.toString(QStringLiteral("yyyy-MM-dd ")) + time.toString(QStringLiteral("HH:mm:ss"));
        scratch = text.toLatin1();
        return Cell::fromText(scratch);
    }
    case 'Q':
        scratch = QByteArray(p, trimmedLength(p, f.length));
        return Cell::fromBlob(scratch);
    default:
        return Cell::null();
    }
}

QString DbfTable::name() const
{
    return name_;
}

QList<ExternalColumn> DbfTable::columns() const
{
    // Maps the field types to the program's types in the order of fields_, which is also the
    // column index that the cursor uses.
    QList<ExternalColumn> out;
    for (const Field& f : fields_) {
        ExternalColumn c;
        c.name = f.name;
        c.size = f.length;
        c.decimals = f.decimals;
        switch (f.type) {
        case 'C':
        case 'V':
            c.type = FieldType::String;
            break;
        case 'N':
            if (f.decimals > 0)
                c.type = FieldType::BCD;
            else
                c.type = f.length <= 9 ? FieldType::Integer : FieldType::LargeInt;
            break;
        case 'F':
            c.type = FieldType::Float;
            break;
        case 'D':
            c.type = FieldType::Date;
            break;
        case 'L':
            c.type = FieldType::Boolean;
            break;
        case 'M':
            c.type = FieldType::Memo;
            break;
        case 'I':
            c.type = FieldType::Integer;
            break;
        case 'Y':
            c.type = FieldType::Currency;
            break;
        case 'T':
            c.type = FieldType::DateTime;
            break;
        case 'B':
            c.type = f.binaryMemo ? FieldType::Blob : FieldType::Float;
            break;
        case 'Q':
            c.type = FieldType::VarBytes;
            break;
        default:
            c.type = FieldType::Blob;
            break;
        }
        out.append(c);
    }
    return out;
}

std::unique_ptr<RowCursor> DbfTable::rows()
{
    // The cursor keeps the table and its open files alive.
    return std::make_unique<DbfCursor>(shared_from_this());
}

// Writing.

void DbfTable::checkWritable() const
{
    if (!readOnlyReason_.isEmpty())
        refuseChange();
}

void DbfTable::writeAt(QFile& file, qint64 offset, const QByteArray& bytes)
{
    // The flush is needed because cursors and readRecord() use pread on the file handle, which
    // does not see bytes still in QFile's buffer.
    if (!file.seek(offset) || file.write(bytes) != bytes.size() || !file.flush())
        throw SourceError(QStringLiteral("写入文件“%1”失败：%2。")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

// Writes header bytes 1 to 7 in one piece: year less 1900, month, day and the 4-byte record count.
// The count must be up to date before the call.
void DbfTable::stampHeader()
{
    const QDate today = QDate::currentDate();
    char head[7];
    head[0] = char(today.year() - 1900);
    head[1] = char(today.month());
    head[2] = char(today.day());
    putLe32(head + 3, quint32(recordCount_));
    writeAt(file_, 1, QByteArray(head, 7));
}

// Fetches a record that is about to be changed. Numbers out of range and records already deleted
// are refused, so neither can be updated or removed.
QByteArray DbfTable::readRecord(qint64 record)
{
    if (record < 1 || record > recordCount_)
        throw SourceError(QStringLiteral("数据表“%1”中没有第%2条记录。").arg(name_).arg(record));
    QByteArray data(recordLength_, Qt::Uninitialized);
    if (::pread(file_.handle(), data.data(), size_t(recordLength_), off_t(recordOffset(record))) != recordLength_)
        fail(QStringLiteral("第%1条记录读不到（文件可能被截断）").arg(record));
    if (data[0] == '*')
        throw SourceError(QStringLiteral("数据表“%1”的第%2条记录已经删除。").arg(name_).arg(record));
    return data;
}

// Appends a memo and returns its first block for the record to point at. Existing blocks are not
// reused, so a record's old memo stays intact until the record itself is rewritten.
qint64 DbfTable::writeMemo(const QByteArray& bytes, bool text)
{
    QByteArray head = memo_.size() >= 512 ? (memo_.seek(0), memo_.read(8)) : QByteArray();
    if (head.size() < 8)
        fail(QStringLiteral("备注文件不完整"));
    qint64 next = memoKind_ == MemoKind::FoxPro ? be32(head.constData()) : le32(head.constData());
    const qint64 endBlock = (memo_.size() + memoBlockSize_ - 1) / memoBlockSize_;
    // The larger of the header's next free block and the end of the file is taken, so a header
    // that lags behind cannot lead to overwriting a memo. Block 0 stays reserved for the header.
    next = std::max(next, std::max<qint64>(endBlock, 1));
    QByteArray block;
    switch (memoKind_) {
    case MemoKind::FoxPro: {
        char h[8];
        putBe32(h, text ? 1 : 0);
        putBe32(h + 4, quint32(bytes.size()));
        block = QByteArray(h, 8) + bytes;
        break;
    }
    case MemoKind::DBase4: {
        char h[8] = {char(0xFF), char(0xFF), 0x08, 0x00, 0, 0, 0, 0};
        // The length counts its own 8-byte header, which readMemo() subtracts again.
        putLe32(h + 4, quint32(bytes.size() + 8));
        block = QByteArray(h, 8) + bytes;
        break;
    }
    case MemoKind::DBase3:
    case MemoKind::None:
        block = bytes + QByteArray("\x1A\x1A", 2);
        break;
    }
    const qint64 blocks = (block.size() + memoBlockSize_ - 1) / memoBlockSize_;
    // Filled up to whole blocks. With 64-byte blocks, 100 bytes of FoxPro text make 108 with the
    // header, so 2 blocks and 20 NULs; a memo placed at block 8 leaves 10 as the next free one.
    block.append(QByteArray(blocks * memoBlockSize_ - block.size(), '\0'));
    // The block is written before the next-free number. If the second write fails, the block is
    // merely unused, and the file size still keeps the next memo off it.
    writeAt(memo_, next * memoBlockSize_, block);
    char n[4];
    if (memoKind_ == MemoKind::FoxPro)
        putBe32(n, quint32(next + blocks));
    else
        putLe32(n, quint32(next + blocks));
    writeAt(memo_, 0, QByteArray(n, 4));
    return next;
}

// Writes one value into its place in the record, filling the field's full width so that nothing of
// an earlier value remains. A value that does not fit throws and is not cut or replaced.
void DbfTable::encodeField(char* data, const Field& f, const QVariant& value, char* nullFlags)
{
    char* p = data + f.offset;
    // Blank text means Null for types other than 'C' and 'M', where it is an ordinary value.
    const bool isNull = !value.isValid() || value.isNull()
        || (f.type != 'C' && f.type != 'M' && value.typeId() == QMetaType::QString
            && value.toString().trimmed().isEmpty());
    auto refuse = [&](const QString& what) {
        throw SourceError(QStringLiteral("字段“%1”不能保存值“%2”：%3。").arg(f.name, value.toString(), what));
    };
    // The bit is cleared as well as set, because the record may be a copy of one where the field
    // was Null.
    if (f.nullBit >= 0 && nullFlags) {
        char& byte = nullFlags[f.nullBit / 8];
        if (isNull)
            byte = char(uchar(byte) | (1u << (f.nullBit % 8)));
        else
            byte = char(uchar(byte) & ~(1u << (f.nullBit % 8)));
    }
    switch (f.type) {
    case 'C': {
        std::memset(p, ' ', size_t(f.length));
        if (isNull)
            return;
        bool exact = true;
        const QByteArray bytes = codePage_.encode(value.toString(), &exact);
        if (!exact)
            refuse(QStringLiteral("其中有代码页%1不能表示的字符").arg(codePage_.number()));
        // The width counts bytes in the table's code page, so a two-byte character takes two of
        // them.
        if (bytes.size() > f.length)
            refuse(QStringLiteral("超出字段宽度%1").arg(f.length));
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        return;
    }
    case 'N':
    case 'F': {
        std::memset(p, ' ', size_t(f.length));
        if (isNull)
            return;
        double v = 0;
        if (!toNumber(value, &v))
            refuse(QStringLiteral("不是数字"));
        // Rounded to the field's decimals: 3.14159 with 2 decimals becomes "3.14".
        QByteArray text = QByteArray::number(v, 'f', f.decimals);
        // The sign goes when zeros and the point make up the rest: "-0.00" has 3 zeros and 1 point
        // against 5 - 1 characters, while "-0.01" has 3 against 4 and keeps it.
        if (text.startsWith('-') && text.count('0') + text.count('.') == text.size() - 1)
            text.remove(0, 1); // no "-0.00"
        if (text.size() > f.length)
            refuse(QStringLiteral("超出字段宽度%1").arg(f.length));
        // Numbers stand at the right end of the field, with the blanks before them.
        std::memcpy(p + f.length - text.size(), text.constData(), size_t(text.size()));
        return;
    }
    case 'D': {
        std::memset(p, ' ', 8);
        if (isNull)
            return;
        bool ok = false;
        const QDate d = parseDateValue(value, &ok);
        // The field has room for exactly four digits of the year.
        if (!ok || d.year() < 1 || d.year() > 9999)
            refuse(QStringLiteral("不是日期"));
        const QByteArray text = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(p, text.constData(), 8);
        return;
    }
    case 'L': {
        if (isNull) {
            // readCell() gives Null for this mark, so a missing value does not turn into false.
            p[0] = '?';
            return;
        }
        const QString s = value.toString().trimmed().toUpper();
        bool truth;
        if (value.typeId() == QMetaType::Bool)
            truth = value.toBool();
        else if (s == u"T" || s == u"Y" || s == u"TRUE" || s == u"是")
            truth = true;
        else if (s == u"F" || s == u"N" || s == u"FALSE" || s == u"否")
            truth = false;
        else {
            double v = 0;
            if (!toNumber(value, &v))
                refuse(QStringLiteral("不是逻辑值"));
            truth = v != 0;
        }
        p[0] = truth ? 'T' : 'F';
        return;
    }
    case 'M': {
        const QString text = isNull ? QString() : value.toString();
        // Stays 0 for empty text, which needs no block in the memo file.
        qint64 block = 0;
        if (!text.isEmpty()) {
            bool exact = true;
            const QByteArray bytes = codePage_.encode(text, &exact);
            if (!exact)
                refuse(QStringLiteral("其中有代码页%1不能表示的字符").arg(codePage_.number()));
            block = writeMemo(bytes, true);
        }
        if (f.length == 4) {
            putLe32(p, quint32(block));
        } else {
            std::memset(p, ' ', size_t(f.length));
            if (block > 0) {
                const QByteArray digits = QByteArray::number(block);
                // Block 12 in a 10-byte field becomes eight blanks and "12".
                std::memcpy(p + f.length - digits.size(), digits.constData(), size_t(digits.size()));
            }
        }
        return;
    }
    case 'I': {
        double v = 0;
        if (isNull) {
            putLe32(p, 0);
            return;
        }
        // Fractions are refused and not rounded, and the range is tested before the cast, which
        // would be undefined outside it.
        if (!toNumber(value, &v) || v != std::floor(v) || v < std::numeric_limits<qint32>::min()
            || v > std::numeric_limits<qint32>::max())
            refuse(QStringLiteral("不是整数"));
        putLe32(p, quint32(qint32(v)));
        return;
    }
    case 'Y': {
        double v = 0;
        if (!isNull && !toNumber(value, &v))
            refuse(QStringLiteral("不是数字"));
        // Rounded to ten-thousandths, since the product of a decimal fraction may lie just below
        // the whole number. Null is stored as 0, with the null bit set where the field has one.
        const qint64 units = qToLittleEndian(qint64(std::llround(v * 10000.0)));
        std::memcpy(p, &units, 8);
        return;
    }
    case 'B': {
        double v = 0;
        if (!isNull && !toNumber(value, &v))
            refuse(QStringLiteral("不是数字"));
        std::memcpy(p, &v, 8);
        return;
    }
    case 'T': {
        if (isNull) {
            std::memset(p, 0, 8);
            return;
        }
        bool ok = false;
        const QDateTime dt = parseDateTimeValue(value, &ok);
        if (!ok)
            refuse(QStringLiteral("不是日期时间"));
        putLe32(p, quint32(qint32(dt.date().toJulianDay())));
        putLe32(p + 4, quint32(dt.time().msecsSinceStartOfDay()));
        return;
    }
    default:
        refuseChange();
    }
}

// Builds the full bytes of a record from one value per field. With the old record given, its bytes
// are the starting point, so unchanged memo pointers carry over; without it the record starts
// blank.
QByteArray DbfTable::encodeRecord(const QVariantList& values, const QByteArray& old)
{
    if (values.size() != qsizetype(fields_.size()))
        throw SourceError(QStringLiteral("数据表“%1”有%2个字段，给出的值却有%3个。")
                              .arg(name_)
                              .arg(fields_.size())
                              .arg(values.size()));
    QByteArray probe = old.isEmpty() ? QByteArray(recordLength_, ' ') : old;
    // data() gives probe its own copy of the bytes, so old stays unchanged and the memos can still
    // be compared with it below.
    char* const record = probe.data();
    record[0] = ' ';
    char* nullFlags = nullFlagsOffset_ >= 0 ? record + nullFlagsOffset_ : nullptr;
    // The blanks that fill a new record are 0x20, which as flags would set bit 5 and mark a field
    // as Null.
    if (old.isEmpty() && nullFlags)
        std::memset(nullFlags, 0, size_t(nullFlagsLength_));
    // Every value is checked before a memo is written, so a refused value leaves no memo
    // block behind; memo texts that did not change keep their block.
    std::vector<bool> memoChanged(fields_.size(), false);
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        const QVariant& value = values[qsizetype(i)];
        if (f.type != 'M') {
            encodeField(record, f, value, nullFlags);
            continue;
        }
        const QString now = value.isNull() ? QString() : value.toString();
        QString before;
        if (!old.isEmpty()) {
            QByteArray scratch;
            const Cell c = readCell(0, old.constData(), f, scratch);
            before = c.isNull() ? QString() : QString::fromUtf8(c.bytes);
        }
        // Null and empty text count as equal here, so changing one to the other does not touch the
        // pointer.
        memoChanged[i] = now != before;
        if (memoChanged[i] && !now.isEmpty()) {
            bool exact = true;
            codePage_.encode(now, &exact);
            if (!exact)
                throw SourceError(QStringLiteral("字段“%1”不能保存值“%2”：其中有代码页%3不能表示的字符。")
                                      .arg(f.name, now)
                                      .arg(codePage_.number()));
        }
        // A 4-byte pointer must be binary 0, because four blanks would read as a huge block
        // number.
        if (old.isEmpty() && !memoChanged[i])
            std::memset(record + f.offset, f.length == 4 ? 0 : ' ', size_t(f.length));
    }
    // A memo that was emptied also comes through here: its pointer is cleared and no block is
    // written.
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (memoChanged[i])
            encodeField(record, fields_[i], values[qsizetype(i)], nullFlags);
    }
    return probe;
}

qint64 DbfTable::insertRow(const QVariantList& values)
{
    checkWritable();
    const QByteArray data = encodeRecord(values, {});
    const qint64 record = recordCount_ + 1;
    // The record goes where the old end mark stood and brings a new one with it. The count follows
    // afterwards, so after a failed write the header does not claim a record that is incomplete.
    writeAt(file_, recordOffset(record), data + QByteArray(1, '\x1A'));
    recordCount_ = record;
    stampHeader();
    return record;
}

void DbfTable::updateRow(qint64 rowId, const QVariantList& values)
{
    checkWritable();
    // The old bytes are needed to tell which memos changed, and reading them also refuses a
    // deleted or missing record before a write.
    const QByteArray old = readRecord(rowId);
    writeAt(file_, recordOffset(rowId), encodeRecord(values, old));
    stampHeader();
}

void DbfTable::removeRow(qint64 rowId)
{
    checkWritable();
    // Called for its checks; the bytes are not needed.
    readRecord(rowId);
    // Just the mark is set. The record keeps its place and the count stays, so the ids of the
    // other rows do not shift.
    writeAt(file_, recordOffset(rowId), QByteArray(1, '*'));
    stampHeader();
}

// Creates an empty table, and its memo file if a field needs one, then opens it like an existing
// table. The field list is checked in full before a file is created, so a refused field leaves
// nothing on disk.
std::shared_ptr<DbfTable> DbfTable::create(const QString& path, const QList<FieldSpec>& fields, Format format,
                                           int codePage)
{
    const CodePage cp(codePage);
    auto refuse = [&](const QString& what) {
        throw SourceError(QStringLiteral("不能建立dBase表“%1”：%2。").arg(QDir::toNativeSeparators(path), what));
    };
    if (fields.isEmpty() || fields.size() > 255)
        refuse(QStringLiteral("字段数必须在1到255之间"));
    if (QFileInfo::exists(path))
        refuse(QStringLiteral("文件已经存在"));
    bool memo = false;
    qint64 recordLength = 1;
    QByteArray descriptors;
    for (const FieldSpec& f : fields) {
        bool exact = true;
        const QByteArray name = cp.encode(f.name, &exact);
        // The descriptor has 11 bytes for the name, and the last is kept for the closing NUL.
        if (!exact || name.isEmpty() || name.size() > 10)
            refuse(QStringLiteral("字段名“%1”不能用（最多10个字节）").arg(f.name));
        int length = f.length;
        int decimals = f.decimals;
        switch (f.type) {
        case 'C':
            if (length < 1 || length > 254)
                refuse(QStringLiteral("字符字段“%1”的宽度必须在1到254之间").arg(f.name));
            decimals = 0;
            break;
        case 'N':
        case 'F':
            // Decimals need room for the point and one digit before it: width 5 allows at most 3,
            // as in "9.999".
            if (length < 1 || length > 20 || decimals < 0 || (decimals > 0 && decimals > length - 2))
                refuse(QStringLiteral("数值字段“%1”的宽度或小数位数不对").arg(f.name));
            break;
        case 'D':
            length = 8;
            decimals = 0;
            break;
        case 'L':
            length = 1;
            decimals = 0;
            break;
        case 'M':
            // Memo pointers are written as ten decimal digits, the form encodeField() uses for
            // fields that are not 4 bytes wide.
            length = 10;
            decimals = 0;
            memo = true;
            break;
        default:
            refuse(QStringLiteral("字段“%1”的类型“%2”不能建立").arg(f.name, QString(QLatin1Char(f.type))));
        }
        // Zeroed so that the rest of the name and the unused bytes are NUL.
        char d[32] = {};
        std::memcpy(d, name.constData(), size_t(name.size()));
        d[11] = f.type;
        putLe32(d + 12, quint32(recordLength));
        d[16] = char(length);
        d[17] = char(decimals);
        descriptors.append(d, 32);
        recordLength += length;
    }
    // The header has two bytes for the record length.
    if (recordLength > 65535)
        refuse(QStringLiteral("记录太长"));
    uchar version = 0x03;
    // openMemo() picks the memo layout with the help of this byte, so it has to agree with the
    // memo file written below. Without memo fields the formats share one version.
    if (memo)
        version = format == Format::DBase3 ? 0x83 : format == Format::DBase4 ? 0x8B : 0xF5;
    // The added byte is the end mark of the descriptors; the end-of-file mark written after it is
    // not part of the header.
    const qint64 headerLength = 32 + descriptors.size() + 1;
    QByteArray head(32, '\0');
    const QDate today = QDate::currentDate();
    head[0] = char(version);
    head[1] = char(today.year() - 1900);
    head[2] = char(today.month());
    head[3] = char(today.day());
    head[8] = char(headerLength & 0xFF);
    head[9] = char(headerLength >> 8);
    head[10] = char(recordLength & 0xFF);
    head[11] = char(recordLength >> 8);
    head[29] = char(CodePage::dbfLanguageDriver(codePage));
    QFile file(path);
    // NewOnly makes this fail if a file of that name has appeared since the check above, so an
    // existing table is not overwritten.
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        refuse(file.errorString());
    const QByteArray bytes = head + descriptors + QByteArray("\r\x1A", 2);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Half a header would look like a damaged table and block the name for another attempt.
        file.remove();
        refuse(file.errorString());
    }
    file.close();
    if (memo) {
        const QFileInfo info(path);
        const QString memoPath = info.dir().filePath(
            info.completeBaseName() + (format == Format::FoxPro ? QStringLiteral(".fpt") : QStringLiteral(".dbt")));
        // openMemo() refuses a memo file shorter than 512 bytes, so the empty one has its full
        // header.
        QByteArray mh(512, '\0');
        if (format == Format::FoxPro) {
            putBe32(mh.data(), 8); // blocks of 64 bytes: the 512-byte header takes 8
            mh[6] = 0;
            mh[7] = 64;
        } else {
            // Block 1 is the first free one, right behind the header.
            putLe32(mh.data(), 1);
            if (format == Format::DBase4) {
                mh[20] = char(512 & 0xFF);
                mh[21] = char(512 >> 8);
            } else {
                mh[16] = 0x03;
            }
        }
        QFile m(memoPath);
        if (!m.open(QIODevice::WriteOnly | QIODevice::Truncate) || m.write(mh) != mh.size()) {
            // Without its memo file the new table could not be opened, so it is removed again.
            QFile::remove(path);
            refuse(m.errorString());
        }
    }
    return open(path);
}

// The folder source.

DbfSource::DbfSource(const QString& folder) : folder_(folder)
{
    if (!QFileInfo(folder).isDir())
        throw SourceError(QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(folder)));
}

// Gives the base names without extension, sorted by name; the extension matches in either letter
// case.
QStringList DbfSource::tableNames() const
{
    QStringList out;
    const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        if (f.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0)
            out.append(f.completeBaseName());
    }
    return out;
}

// Lists the folder anew on each call, so tables added meanwhile are found. Letter case is ignored;
// if two files differ in case alone, the first in the sorted list is opened.
std::shared_ptr<ExternalTable> DbfSource::table(const QString& name)
{
    const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        if (f.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0
            && f.completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return DbfTable::open(f.filePath());
    }
    throw SourceError(QStringLiteral("文件夹“%1”中没有dBase表“%2”。").arg(QDir::toNativeSeparators(folder_), name));
}

} // namespace zel::sources
