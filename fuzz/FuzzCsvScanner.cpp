// The CSV import's own scanner (ImportCsv): the input is the records of a file, after a fixed
// caption line that names the four memo fields of a table. The import takes every record of GBK
// text (nothing in the table refuses a text), each holding the values CsvReader reads from the
// same text: the first four, an unquoted "#" as a line break; a file that is not GBK text is
// refused whole. Then the table is emptied for the next input.

#include "library/core/Messages.h"
#include "library/output/CsvExchange.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/office/CsvCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace zel;

using namespace zel::db;

namespace {

constexpr int Columns = 4;
const QByteArray Captions = "F1,F2,F3,F4\r\n";

Connection& library()
{
    static Connection db;
    static bool opened = [] {
        db.openFile(QStringLiteral(":memory:"), true);
        db.execute(QStringLiteral("create table t (ID counter, F1 memo, F2 memo, F3 memo, F4 memo)"));
        ShowMessageHook = [](const QString&, const QString&, MessageIcon) {};
        return true;
    }();
    (void)opened;
    return db;
}

// The records as CsvReader reads the text, as the import stores them.
QList<QStringList> expectedRecords(const QString& text)
{
    QList<QStringList> records;
    zel::office::CsvReader reader(text);
    reader.readRecord(); // the captions
    while (!reader.atEnd()) {
        QStringList values = reader.readRecord();
        QStringList record;
        for (int i = 0; i < Columns; ++i) {
            QString v = values.value(i);
            if (i < values.size() && !reader.quoted()[i])
                v.replace(QLatin1Char('#'), QStringLiteral("\r\n"));
            record << v;
        }
        records << record;
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString shm = QStringLiteral("/dev/shm");
    static const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/zel-fuzz-csvimport-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("导入.csv"));
    const QByteArray bytes = Captions + QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(bytes);
    }

    Connection& db = library();
    Query table(&db);
    table.setSql(QStringLiteral("select * from t order by ID"));
    table.open();
    if (!ImportCsv(path, &table)) {
        // Only text that is not GBK is refused, and then nothing is kept.
        if (db.scalar(QStringLiteral("select count(*) from t")).toLongLong() != 0)
            abort();
        return 0;
    }

    const QList<QStringList> expected = expectedRecords(zel::office::decodeCsv(bytes));
    Query stored(&db);
    stored.setSql(QStringLiteral("select F1, F2, F3, F4 from t order by ID"));
    stored.open();
    QList<QStringList> got;
    for (stored.first(); !stored.eof(); stored.next()) {
        QStringList record;
        for (int i = 0; i < Columns; ++i)
            record << stored.field(i)->asString();
        got << record;
    }
    if (got != expected)
        abort();
    db.execute(QStringLiteral("delete from t"));
    return 0;
}
