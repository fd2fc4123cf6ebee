// The age ranges of the statistics window: the input is a field's range texts (as the dictionary
// holds them, one a line) and the values of the field, split at the first NUL. A text may only be
// read as a range or as none, and a value may count at most once in each range.

#include "definition/StatisticsRules.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString rangeText = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString valueText = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList ranges = rangeText.split(lineBreak);
    const QStringList values = valueText.split(lineBreak);
    for (const QString& r : ranges) {
        const zel::StatRange range = zel::ParseStatRange(r);
        if (range.kind == zel::StatRangeKind::None && (range.lower || range.upper))
            abort(); // no range has no bounds
    }
    const QList<qint64> counts = zel::CountStatRanges(ranges, values, QDate(2024, 6, 15));
    if (counts.size() != ranges.size())
        abort();
    for (qint64 c : counts)
        if (c < 0 || c > values.size())
            abort();
    // The value list's unused entries come from the list, each once.
    QStringList unused = zel::StatUnusedValues(rangeText, values);
    if (unused.size() > ranges.size() || unused.removeDuplicates() != 0)
        abort();
    return 0;
}
