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
    if (recordSize < 1 || blockSize < 1024 || blockSize > 32 * 1024 || fields < 1 || fields > 255)
        fail(QStringLiteral("文件头已损坏"));
    const int fieldInfo = version >= 5 ? 0x78 : 0x58;
    if (headerSize < fieldInfo + 2 * fields || headerSize > size)
        fail(QStringLiteral("文件头的长度与文件不符（文件可能被截断）"));
    if (le32(head, 0x5C) != 0)
        fail(QStringLiteral("表已加密"));
    file.seek(0);
    const QByteArray header = file.read(headerSize);
    int sum = 0;
    for (int i = 0; i < fields; ++i) {
        const int type = uchar(header[fieldInfo + 2 * i]);
        const int length = uchar(header[fieldInfo + 2 * i + 1]);
        static const QSet<int> known = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x09, 0x0C, 0x0D, 0x0E,
                                        0x0F, 0x10, 0x14, 0x15, 0x16, 0x17, 0x18};
        if (!known.contains(type) || length < 1)
            fail(QStringLiteral("第%1个字段的类型或长度不对").arg(i + 1));
        sum += length;
    }
    if (sum != recordSize)
        fail(QStringLiteral("字段长度之和与记录长度不符"));
    if (qint64(headerSize) + qint64(fileBlocks) * blockSize > size)
        fail(QStringLiteral("文件比文件头所说的短（文件可能被截断）"));
    // The data blocks: a chain from the first block, each block once.
    qint64 counted = 0;
    QSet<int> seen;
    for (int block = records > 0 ? firstBlock : 0; block != 0;) {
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
    case pxfAlpha: return FieldType::String;
    case pxfDate: return FieldType::Date;
    case pxfShort: return FieldType::SmallInt;
    case pxfLong: return FieldType::Integer;
    case pxfAutoInc: return FieldType::AutoInc;
    case pxfCurrency: return FieldType::Currency;
    case pxfNumber: return FieldType::Float;
    case pxfLogical: return FieldType::Boolean;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: return FieldType::Memo;
    case pxfTime: return FieldType::Time;
    case pxfTimestamp: return FieldType::DateTime;
    case pxfBCD: return FieldType::BCD;
    default: return FieldType::Blob;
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
    QList<QVariantList> rows;
    const int count = PX_get_num_records(doc);
    for (int r = 0; r < count; ++r) {
        pxval_t** vals = PX_retrieve_record(doc, r);
        if (!vals)
            throw SourceError(paradoxError(path, sink.message.isEmpty() ? QStringLiteral("第%1条记录读不出").arg(r + 1) : sink.message));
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
                    const QTime t = v->value.lval >= 0 && v->value.lval < 86400000 ? QTime::fromMSecsSinceStartOfDay(int(v->value.lval)) : QTime();
                    if (t.isValid())
                        value = t;
                    break;
                }
                case pxfTimestamp: {
                    const double ms = v->value.dval;
                    const long days = long(ms / 86400000.0);
                    const QDateTime dt(dateOfDays(days), QTime::fromMSecsSinceStartOfDay(int(qint64(ms) % 86400000)));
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
                if (v->value.str.val && (v->type == pxfAlpha || v->type == pxfBCD || v->type == pxfBytes
                                         || v->type == pxfMemoBLOb || v->type == pxfFmtMemoBLOb
                                         || v->type == pxfBLOb || v->type == pxfGraphic || v->type == pxfOLE))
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
