/*
 * Works out which fields carry mode offers and which are ticked, and how a new record starts. The
 * offered names come from the dataset, the stored setting is cut down against them, and the ticked
 * names are joined with the same comma the setting is split at.
 */
#include "library/records/CarryFields.h"

#include "library/core/TextUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace zel {

QStringList CarryableFields(const zel::db::DataSet& dataSet)
{
    QStringList names;
    for (zel::db::Field* f : dataSet.fields()) {
        if (f->isCalculated() || f->type() == zel::db::FieldType::AutoInc)
            continue;
        const QString upper = f->name().toUpper();
        if (upper == QLatin1String("SHAREMEMO") || upper == QLatin1String("USERID"))
            continue;
        names << f->name();
    }
    return names;
}

QStringList CarriedFromSetting(const QString& setting, const QStringList& fields)
{
    QStringList out;
    if (setting.isEmpty())
        return out;
    // With the fields a and b, the setting "a,x,b" gives only a, because stopping at x drops b
    // too.
    for (const QString& name : SplitString(setting, QLatin1Char(','))) {
        if (!fields.contains(name))
            break;
        out << name;
    }
    return out;
}

QString CarrySetting(const QStringList& ticked)
{
    return ticked.join(QLatin1Char(','));
}

NewRecordStart DecideNewRecordStart(bool carryMode, bool copyMode, bool insertCommand)
{
    if (carryMode)
        return NewRecordStart::Carry;
    if (copyMode)
        return insertCommand ? NewRecordStart::CopyInsert : NewRecordStart::CopyAppend;
    return insertCommand ? NewRecordStart::Insert : NewRecordStart::Append;
}

} // namespace zel
