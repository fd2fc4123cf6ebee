// Dataset filters: the input is a filter text, applied to a table with a field of each kind.
// A filter that cannot be read must end in DbError, never in a crash.

#include "FuzzTables.h"

#include <cstdint>

using namespace zel;

using namespace zel::db;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Table& table = fuzztables::goods();
    const QString filter = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        table.setFilter(filter);
        table.setFiltered(true);
        for (table.first(); !table.eof(); table.next()) {
        }
    } catch (const DbError&) {
    }
    table.setFiltered(false);
    return 0;
}
