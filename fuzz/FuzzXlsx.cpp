// Excel 2007 workbooks (XlsxSource): the input is the package's parts, the sheet first and each
// further part after a line "==<name>==" (xl/sharedStrings.xml, xl/styles.xml, xl/workbook.xml,
// a second sheet...). They are packed into an archive here, so that mutations reach the XML; a
// workbook part and its relationships naming xl/worksheets/sheet1.xml are added when the input
// has none. An input that is itself an archive ("PK") is opened as it is. The first four sheets
// are read with their progress, every cell of every row; a cell's kind follows its column's type
// and a text is UTF-8. A file that cannot be read must end in SourceError.

#include "platform/sources/ExternalTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <zip.h>

using namespace zel::sources;
using zel::db::FieldType;

namespace {

const QByteArray Workbook =
    "<workbook xmlns:r=\"r\"><sheets><sheet name=\"表1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray Relationships =
    "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

void writePackage(const QString& path, QByteArrayView input)
{
    QFile::remove(path);
    if (input.startsWith("PK")) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            abort();
        file.write(input.data(), input.size());
        return;
    }
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        abort();
    auto add = [z](const QByteArray& name, QByteArrayView data) {
        void* copy = data.isEmpty() ? nullptr : malloc(size_t(data.size()));
        if (copy)
            memcpy(copy, data.data(), size_t(data.size()));
        zip_source_t* s = zip_source_buffer(z, copy, zip_uint64_t(data.size()), copy != nullptr);
        const zip_int64_t at = zip_file_add(z, name.constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (at < 0)
            zip_source_free(s);
        else
            zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0); // quicker to pack and read
    };
    QByteArray name = "xl/worksheets/sheet1.xml";
    QByteArrayView rest = input;
    bool workbook = false, relationships = false;
    for (;;) {
        const qsizetype marker = rest.indexOf("\n==");
        const qsizetype close = marker < 0 ? -1 : rest.indexOf("==\n", marker + 3);
        const QByteArrayView part = close < 0 ? rest : rest.first(marker);
        workbook = workbook || name == "xl/workbook.xml";
        relationships = relationships || name == "xl/_rels/workbook.xml.rels";
        add(name, part);
        if (close < 0)
            break;
        name = rest.sliced(marker + 3, close - marker - 3).toByteArray();
        rest = rest.sliced(close + 3);
    }
    if (!workbook)
        add("xl/workbook.xml", Workbook);
    if (!relationships)
        add("xl/_rels/workbook.xml.rels", Relationships);
    if (zip_close(z) != 0)
        zip_discard(z);
}

void readTable(ExternalTable& t)
{
    const auto columns = t.columns();
    if (columns.isEmpty())
        abort(); // a sheet has at least the column F1
    qint64 rows = 0;
    const std::unique_ptr<RowCursor> cursor = t.rows();
    while (cursor->next()) {
        ++rows;
        for (int c = 0; c < columns.size(); ++c) {
            const Cell cell = cursor->cell(c);
            switch (cell.kind) {
            case Cell::Kind::Null:
                break;
            case Cell::Kind::Real:
                if (columns[c].type != FieldType::Float)
                    abort();
                break;
            case Cell::Kind::Integer:
                if (columns[c].type != FieldType::Boolean || (cell.integer != 0 && cell.integer != -1))
                    abort();
                break;
            case Cell::Kind::Text:
                if (columns[c].type == FieldType::Float || columns[c].type == FieldType::Boolean)
                    abort();
                if (QString::fromUtf8(cell.bytes).toUtf8() != cell.bytes)
                    abort(); // not UTF-8
                break;
            case Cell::Kind::Blob:
                abort();
            }
        }
        if (!cursor->cell(int(columns.size())).isNull())
            abort(); // a value beyond the columns
    }
    if (rows != t.rowCountHint())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString shm = QStringLiteral("/dev/shm");
    static const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/zel-fuzz-xlsx-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("工作簿.xlsx"));
    writePackage(path, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));

    try {
        const std::unique_ptr<ExternalSource> source = openSourceFile(path);
        const QStringList names = source->tableNames();
        for (qsizetype i = 0; i < names.size() && i < 4; ++i) {
            qint64 last = -1;
            try {
                const auto table = source->readTable(names[i], [&last](qint64 done, qint64) {
                    if (done < last)
                        abort(); // progress goes back
                    last = done;
                    return true;
                });
                readTable(*table);
            } catch (const SourceError&) {
            }
        }
    } catch (const SourceError&) {
    }
    return 0;
}
