#include "recordform/core/GridColumnRules.h"

namespace zel::form {

int LinkDetailOfGrid(const QString& gridName)
{
    const QString upper = gridName.toUpper();
    const QString rest = upper.contains(QLatin1String("DBGRIDEHDETAIL")) ? upper.mid(15) : upper.mid(8);
    if (rest.isEmpty())
        return 0;
    bool number = false;
    const int k = rest.toInt(&number);
    return number && k > 0 ? k : -1;
}

QStringList FormGridColumnFields(const QString& gridName, const QString& savedList, const QList<GridFieldInfo>& fields,
                                 const QList<DetailLinkFields>& links, const QString& caption, bool displayTwin)
{
    QStringList list;
    for (const QString& item : savedList.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            list << item.trimmed();
    if (list.isEmpty()) {
        auto exists = [&](const QString& name) {
            for (const GridFieldInfo& f : fields)
                if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        for (const GridFieldInfo& f : fields) {
            if (f.autoIncrement || f.calculated)
                continue;
            if (f.name.compare(QLatin1String("SHAREMEMO"), Qt::CaseInsensitive) == 0
                || f.name.compare(QLatin1String("USERID"), Qt::CaseInsensitive) == 0)
                continue;
            if (!displayTwin) {
                const int kzm = f.name.indexOf(QLatin1String("kzm"), 0, Qt::CaseInsensitive);
                if (kzm >= 0 && exists(f.name.left(kzm)))
                    continue;
            }
            list << f.name;
        }
    }

    const int detail = LinkDetailOfGrid(gridName);
    DetailLinkFields dropped;
    if (detail >= 0 && !(detail == 0 && !displayTwin && caption == QStringLiteral("培训资源")))
        dropped = links.value(qMax(detail, 1) - 1);
    auto isLink = [&](const QString& name) {
        return (!dropped.detailField1.isEmpty() && name.compare(dropped.detailField1, Qt::CaseInsensitive) == 0)
            || (!dropped.detailField2.isEmpty() && name.compare(dropped.detailField2, Qt::CaseInsensitive) == 0);
    };
    QStringList result;
    for (const QString& name : list) {
        if (!displayTwin
            && (name == QStringLiteral("单位名称") || name == QStringLiteral("二级单位")
                || name == QStringLiteral("三级单位")))
            continue;
        if (isLink(name))
            continue;
        result << name;
    }
    return result;
}

CalcColumn CalcColumnOf(const QString& definition, int positionOnPage)
{
    const int colon = definition.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {QStringLiteral("计算%1").arg(positionOnPage), -1};
    return {definition.left(colon), 70};
}

} // namespace zel::form
