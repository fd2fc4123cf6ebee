// The output of "ibus list-engine", read for the input-method menu: any output gives a list of
// one-word names, none twice and none that the switching command would take for an option.

#include "recordform/core/FormAids.h"

#include <QSet>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<zel::form::InputEngine> engines = zel::form::ParseIbusEngineList(bytes);
    QSet<QString> names;
    for (const zel::form::InputEngine& e : engines) {
        if (e.name.isEmpty() || e.name.startsWith(QLatin1Char('-')) || e.name.contains(QLatin1Char(' '))
            || names.contains(e.name))
            abort();
        names.insert(e.name);
    }
    return 0;
}
