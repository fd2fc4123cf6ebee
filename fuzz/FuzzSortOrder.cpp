// Sort orders: the input is a sort text ("a DESC, b"), applied to a table with a field of each
// kind as the grid applies a click on a column title. A text that cannot be read must end in
// DbError; one that reads must show every row of the table once.

#include "FuzzTables.h"

#include "platform/db/Field.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

using namespace zel;

using namespace zel::db;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Table& table = fuzztables::goods();
    const QString sort = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        table.setSort(sort);
    } catch (const DbError&) {
        table.setSort(QString());
        return 0;
    }
    QSet<qint64> ids;
    for (table.first(); !table.eof(); table.next())
        ids.insert(table.fieldByName(QStringLiteral("id"))->asInteger());
    if (ids.size() != table.recordCount() || ids.size() != 6)
        abort(); // a row lost or repeated by the order
    table.setSort(QString());
    return 0;
}
