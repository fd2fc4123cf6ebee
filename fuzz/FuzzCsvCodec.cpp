// CsvCodec's reader of decoded text: the input is a file's bytes, decoded from GBK. Reading its
// records must end, each record moving on; and the values read, written again as CSV lines (the
// way the program writes them) and read once more, must come back the same. A record of one empty
// value and an empty line read alike.

#include "platform/office/CsvCodec.h"

#include <cstdint>
#include <cstdlib>

using namespace zel::office;

namespace {

QList<QStringList> readAll(const QString& text)
{
    QList<QStringList> records;
    CsvReader reader(text);
    qsizetype guard = text.size() + 1;
    while (!reader.atEnd()) {
        if (--guard < 0)
            abort(); // a record that does not move the reader on
        QStringList values = reader.readRecord();
        if (values == QStringList{QString()})
            values.clear();
        records << values;
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = decodeCsv(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QList<QStringList> records = readAll(text);
    QString written;
    for (const QStringList& values : records)
        written += csvLine(values) + QStringLiteral("\r\n");
    if (readAll(written) != records)
        abort();
    return 0;
}
