#include "platform/sources/ParadoxSource.h"

#include "platform/sources/CodePage.h"
#include "platform/sources/MemoryTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
extern "C" {
#include <paradox.h>
}

namespace zel::sources {

using zel::db::FieldType;

namespace {

quint16 le16(const QByteArray& b, int at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}
qint16 les16(const QByteArray& b, int at)
{
    return qint16(le16(b, at));
}
quint32 le32(const QByteArray& b, int at)
{
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

// The Julian day of 1 January of the year 1, the origin of Paradox dates.
constexpr long SdnOffset = 1721425;

QString paradoxError(const QString& path, const QString& what)
{
    return QStringLiteral("Paradox表“%1”不能读取：%2。").arg(QDir::toNativeSeparators(path), what);
}

// The bytes a field of the type takes in a record, as pxlib reads them, or -1 when the length
// byte does not fit the type: pxlib copies a number into a value of its own size, and a field
// of another length would make it write past that value.
int storedFieldSize(int type, int length)
{
    switch (type) {
    case 0x01:
    case 0x18: // alpha, bytes
        return length;
    case 0x02:
    case 0x04:
    case 0x14:
    case 0x16: // date, long, time, autoincrement
        return length == 4 ? 4 : -1;
    case 0x03: // short
        return length == 2 ? 2 : -1;
    case 0x05:
    case 0x06:
    case 0x15: // money, number, timestamp
        return length == 8 ? 8 : -1;
    case 0x09: // logical
        return length == 1 ? 1 : -1;
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10: // BLOb kinds: a leader, then 10 bytes of pointer
        return length >= 10 ? length : -1;
    case 0x17: // BCD: 17 bytes whatever the length byte, which holds the decimals
        return length <= 32 ? 17 : -1;
    default:
        return -1;
    }
}

// Checks what pxlib takes on trust: sizes, field list, and the chain of data blocks.
void checkFile(const QString& path)
{
    auto fail = [&](const QString& what) { throw SourceError(paradoxError(path, what)); };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
    const qint64 size = file.size();
    const QByteArray head = file.read(0x78);
    if (head.size() < 0x78)
        fail(QStringLiteral("文件头不完整（文件可能被截断）"));
    const int recordSize = le16(head, 0x00);
    const int headerSize = le16(head, 0x02);
    const int fileType = uchar(head[0x04]);
    const int blockSize = uchar(head[0x05]) * 1024;
    const qint64 records = le32(head, 0x06);
    const int fileBlocks = le16(head, 0x0C);
    const int firstBlock = le16(head, 0x0E);
    const int fields = le16(head, 0x21);
    const int version = uchar(head[0x39]);
    if (fileType != 0 && fileType != 2)
        fail(QStringLiteral("不是Paradox数据表"));
    // Paradox 3 to 7; pxlib takes another version's header in another layout than checked here.
    if (version < 3 || version > 12)
        fail(QStringLiteral("不认识的Paradox版本（%1）").arg(version));
    if (recordSize < 1 || blockSize < 1024 || blockSize > 32 * 1024 || fields < 1 || fields > 255)
        fail(QStringLiteral("文件头已损坏"));
    const int fieldInfo = version >= 5 ? 0x78 : 0x58;
    if (headerSize < fieldInfo + 2 * fields || headerSize > size)
        fail(QStringLiteral("文件头的长度与文件不符（文件可能被截断）"));
    // A password in either field (the first holds 0xFF00FF00 when there is none): pxlib would
    // decrypt the blocks, and without the password it reads them without end.
    const quint32 password = le32(head, 0x25);
    if ((password != 0 && password != 0xFF00FF00u) || le32(head, 0x5C) != 0)
        fail(QStringLiteral("表已加密"));
    file.seek(0);
    const QByteArray header = file.read(headerSize);
    int sum = 0;
    for (int i = 0; i < fields; ++i) {
        const int type = uchar(header[fieldInfo + 2 * i]);
        const int length = uchar(header[fieldInfo + 2 * i + 1]);
        const int stored = storedFieldSize(type, length);
        if (stored < 1)
            fail(QStringLiteral("第%1个字段的类型或长度不对").arg(i + 1));
        sum += stored;
    }
    if (sum != recordSize)
        fail(QStringLiteral("字段长度之和与记录长度不符"));
    if (qint64(headerSize) + qint64(fileBlocks) * blockSize > size)
        fail(QStringLiteral("文件比文件头所说的短（文件可能被截断）"));
    // The data blocks: a chain from the first block, each block once. pxlib follows the chain
    // also when the header says there are no records.
    qint64 counted = 0;
    QSet<int> seen;
    for (int block = firstBlock; block != 0;) {
        if (block < 1 || block > fileBlocks || seen.contains(block))
            fail(QStringLiteral("数据块链已损坏"));
        seen.insert(block);
        file.seek(qint64(headerSize) + qint64(block - 1) * blockSize);
        const QByteArray b = file.read(6);
        if (b.size() < 6)
            fail(QStringLiteral("数据块不完整（文件可能被截断）"));
        const int used = les16(b, 4);
        if (used >= 0) {
            if (used % recordSize != 0 || used + recordSize > blockSize - 6)
                fail(QStringLiteral("数据块已损坏"));
            counted += used / recordSize + 1;
        }
        block = le16(b, 0);
    }
    if (counted != records)
        fail(QStringLiteral("文件头说有%1条记录，数据块中却有%2条").arg(records).arg(counted));
}

struct ErrorSink {
    QString message;
};

void errorHandler(pxdoc_t*, int level, const char* msg, void* data)
{
    auto* sink = static_cast<ErrorSink*>(data);
    if (level != PX_Warning && sink && sink->message.isEmpty())
        sink->message = QString::fromLocal8Bit(msg);
}

FieldType fieldTypeOf(int type)
{
    switch (type) {
    case pxfAlpha:
        return FieldType::String;
    case pxfDate:
        return FieldType::Date;
    case pxfShort:
        return FieldType::SmallInt;
    case pxfLong:
        return FieldType::Integer;
    case pxfAutoInc:
        return FieldType::AutoInc;
    case pxfCurrency:
        return FieldType::Currency;
    case pxfNumber:
        return FieldType::Float;
    case pxfLogical:
        return FieldType::Boolean;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        return FieldType::Memo;
    case pxfTime:
        return FieldType::Time;
    case pxfTimestamp:
        return FieldType::DateTime;
    case pxfBCD:
        return FieldType::BCD;
    default:
        return FieldType::Blob;
    }
}

QDate dateOfDays(long days)
{
    int y = 0, m = 0, d = 0;
    PX_SdnToGregorian(days + SdnOffset, &y, &m, &d);
    return QDate(y, m, d);
}

} // namespace

ParadoxSource::ParadoxSource(const QString& folder) : folder_(folder)
{
    if (!QFileInfo(folder).isDir())
        throw SourceError(QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(folder)));
}

QStringList ParadoxSource::tableNames() const
{
    QStringList out;
    for (const QFileInfo& f : QDir(folder_).entryInfoList(QDir::Files, QDir::Name)) {
        if (f.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0)
            out.append(f.completeBaseName());
    }
    return out;
}

std::shared_ptr<ExternalTable> ParadoxSource::table(const QString& name)
{
    for (const QFileInfo& f : QDir(folder_).entryInfoList(QDir::Files, QDir::Name)) {
        if (f.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0
            && f.completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return openTable(f.filePath());
    }
    throw SourceError(QStringLiteral("文件夹“%1”中没有Paradox表“%2”。").arg(QDir::toNativeSeparators(folder_), name));
}

std::shared_ptr<ExternalTable> ParadoxSource::openTable(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw SourceError(QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    checkFile(path);
    ErrorSink sink;
    pxdoc_t* doc = PX_new3(errorHandler, nullptr, nullptr, nullptr, &sink);
    if (!doc)
        throw SourceError(paradoxError(path, QStringLiteral("内存不足")));
    FILE* fp = std::fopen(QFile::encodeName(path).constData(), "rb");
    struct Close {
        pxdoc_t* doc;
        FILE* fp;
        bool opened = false;
        ~Close()
        {
            if (opened)
                PX_close(doc);
            PX_delete(doc);
            if (fp)
                std::fclose(fp);
        }
    } guard{doc, fp};
    if (!fp || PX_open_fp(doc, fp) < 0)
        throw SourceError(paradoxError(path, sink.message.isEmpty() ? QStringLiteral("文件打不开") : sink.message));
    guard.opened = true;
    PX_set_targetencoding(doc, "UTF-8");
    const int fieldCount = PX_get_num_fields(doc);
    pxfield_t* fields = PX_get_fields(doc);
    if (fieldCount < 1 || !fields)
        throw SourceError(paradoxError(path, QStringLiteral("没有字段")));
    QStringList names;
    QList<ExternalColumn> columns;
    const int codePage = doc->px_head->px_doscodepage;
    for (int i = 0; i < fieldCount; ++i) {
        // Field names are in the table's code page too.
        const QByteArray raw(fields[i].px_fname ? fields[i].px_fname : "");
        QString name;
        QByteArray utf8;
        if (codePage > 0 && CodePage(codePage).appendUtf8(raw, utf8))
            name = QString::fromUtf8(utf8);
        else
            name = QString::fromLatin1(raw);
        names.append(name);
    }
    names = uniqueColumnNames(names);
    for (int i = 0; i < fieldCount; ++i) {
        ExternalColumn c;
        c.name = names[i];
        c.type = fieldTypeOf(uchar(fields[i].px_ftype));
        c.size = fields[i].px_flen;
        c.decimals = fields[i].px_ftype == pxfBCD ? fields[i].px_fdc : 0;
        columns.append(c);
    }
    // pxlib leaks the text of a BCD value whose decimals differ from its field's: such a value
    // is refused before pxlib reads it.
    QList<std::pair<int, int>> bcdFields; // offset in the record, decimals
    for (int i = 0, offset = 0; i < fieldCount; offset += fields[i].px_flen, ++i) {
        if (uchar(fields[i].px_ftype) == pxfBCD)
            bcdFields.append({offset, fields[i].px_fdc});
    }
    QByteArray record(doc->px_head->px_recordsize, '\0');
    QList<QVariantList> rows;
    const int count = PX_get_num_records(doc);
    for (int r = 0; r < count; ++r) {
        if (!bcdFields.isEmpty()) {
            if (!PX_get_record(doc, r, record.data()))
                throw SourceError(paradoxError(path, QStringLiteral("第%1条记录读不出").arg(r + 1)));
            for (const auto& [offset, decimals] : bcdFields) {
                const uchar head = uchar(record[offset]);
                if (head != 0 && (head & 0x3F) != decimals)
                    throw SourceError(paradoxError(path, QStringLiteral("第%1条记录的数值已损坏").arg(r + 1)));
            }
        }
        pxval_t** vals = PX_retrieve_record(doc, r);
        if (!vals)
            throw SourceError(
                paradoxError(path,
                             sink.message.isEmpty() ? QStringLiteral("第%1条记录读不出").arg(r + 1) : sink.message));
        QVariantList row;
        for (int i = 0; i < fieldCount; ++i) {
            pxval_t* v = vals[i];
            QVariant value;
            if (v && !v->isnull) {
                switch (uchar(fields[i].px_ftype)) {
                case pxfAlpha:
                case pxfMemoBLOb:
                case pxfFmtMemoBLOb:
                    value = QString::fromUtf8(v->value.str.val, v->value.str.len).trimmed();
                    break;
                case pxfBCD:
                    value = QString::fromLatin1(v->value.str.val).toDouble();
                    break;
                case pxfDate: {
                    const QDate d = v->value.lval > 0 ? dateOfDays(v->value.lval) : QDate();
                    if (d.isValid())
                        value = d;
                    break;
                }
                case pxfTime: {
                    const QTime t = v->value.lval >= 0 && v->value.lval < 86400000
                        ? QTime::fromMSecsSinceStartOfDay(int(v->value.lval))
                        : QTime();
                    if (t.isValid())
                        value = t;
                    break;
                }
                case pxfTimestamp: {
                    // Milliseconds since 1 January of the year 1; beyond the year 9999 (or no
                    // number at all) there is no date.
                    const double ms = v->value.dval;
                    if (!(ms >= 0 && ms < 3652059.0 * 86400000.0))
                        break;
                    const qint64 whole = qint64(ms);
                    const QDateTime dt(dateOfDays(long(whole / 86400000)),
                                       QTime::fromMSecsSinceStartOfDay(int(whole % 86400000)));
                    value = dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
                    break;
                }
                case pxfShort:
                case pxfLong:
                case pxfAutoInc:
                    value = qint64(v->value.lval);
                    break;
                case pxfLogical:
                    value = v->value.lval != 0;
                    break;
                case pxfCurrency:
                case pxfNumber:
                    value = v->value.dval;
                    break;
                default:
                    if (v->value.str.val)
                        value = QByteArray(v->value.str.val, v->value.str.len);
                    break;
                }
                if (v->value.str.val
                    && (v->type == pxfAlpha || v->type == pxfBCD || v->type == pxfBytes || v->type == pxfMemoBLOb
                        || v->type == pxfFmtMemoBLOb || v->type == pxfBLOb || v->type == pxfGraphic
                        || v->type == pxfOLE))
                    doc->free(doc, v->value.str.val);
            }
            if (v)
                doc->free(doc, v);
            row.append(value);
        }
        doc->free(doc, vals);
        rows.append(row);
    }
    return std::make_shared<MemoryTable>(QFileInfo(path).completeBaseName(), columns, rows,
                                         QStringLiteral("Paradox表只能读取"));
}

} // namespace zel::sources
