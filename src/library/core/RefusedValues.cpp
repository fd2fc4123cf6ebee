/*
 * Counts every refused value but keeps only the first ten places, so the message stays short.
 */
#include "library/core/RefusedValues.h"

namespace zel {

void RefusedValues::add(qint64 record, const QString& field)
{
    ++count_;
    if (places_.size() < ShownPlaces)
        places_ << QStringLiteral("第%1条记录的“%2”").arg(record).arg(field);
}

QString RefusedValues::text() const
{
    if (count_ == 0)
        return {};
    // Both texts go in with one call, so a "%3" inside a caption is not replaced.
    return QStringLiteral("有%1个值不能存入对应的字段，没有导入：%2%3。")
        .arg(count_)
        .arg(places_.join(QStringLiteral("、")), count_ > places_.size() ? QStringLiteral("等") : QString());
}

} // namespace zel
