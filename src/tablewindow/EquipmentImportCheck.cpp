/*
 * Checks a stock-in sheet against the known categories and brands and only reads from the
 * database. CheckEquipmentImport walks the rows and calls RecordExists for each value to be looked
 * up, one count query per call. The department condition is put into the SQL as text, so its
 * values must already be quoted, as EquipmentDeptCondition does; the looked-up value is bound.
 */
#include "tablewindow/EquipmentImportCheck.h"

#include "library/core/SqlText.h"
#include "platform/db/Connection.h"

using namespace zel;

QString EquipmentDeptCondition(const QStringList& chain)
{
    if (chain.isEmpty() || chain.size() > 3)
        return {};
    // The chain {A, B} gives 部门='A' and 二级部门='B'.
    QString c = QStringLiteral("部门=") + QuotedStr(chain[0]);
    if (chain.size() > 1)
        c += QStringLiteral(" and 二级部门=") + QuotedStr(chain[1]);
    if (chain.size() > 2)
        c += QStringLiteral(" and 三级部门=") + QuotedStr(chain[2]);
    return c;
}

bool RecordExists(zel::db::Connection& connection, const QString& deptCondition, const QString& table,
                  const QString& column, const QString& value)
{
    try {
        // Table and column names cannot be bound as parameters, hence the brackets.
        QString sql = QStringLiteral("select count(*) from ") + BracketName(table) + QStringLiteral(" where ");
        if (!deptCondition.isEmpty())
            sql += deptCondition + QStringLiteral(" and ");
        sql += BracketName(column) + QStringLiteral("=:hostvalue");
        return connection.scalar(sql, {{QStringLiteral("hostvalue"), value}}).toInt() > 0;
    } catch (const zel::db::DbError&) {
        // A failed query counts as "not found", so the sheet's value is reported as an error and
        // the check goes on.
        return false;
    }
}

int CheckEquipmentImport(zel::sources::ExternalTable& sheet, zel::db::Connection& connection,
                         const QString& deptCondition, const QString& fileName, QStringList& errors,
                         QStringList& missingColumns)
{
    errors.clear();
    missingColumns.clear();
    QHash<QString, int> at;
    const auto columns = sheet.columns();
    for (int i = 0; i < columns.size(); ++i)
        at.insert(columns[i].name, i);
    // Missing columns do not stop the check. Without 类别 or 品牌 each row then fails that lookup with
    // an empty text, while the other three are skipped.
    for (const char* n : {"类别", "二级分类", "三级分类", "品牌", "型号"})
        if (!at.contains(QString::fromUtf8(n)))
            missingColumns << QString::fromUtf8(n);
    errors << fileName;
    int count = 0;
    try {
        auto cursor = sheet.rows();
        // Raised before use, so the first row read is reported as 2.
        int line = 1;
        while (cursor->next()) {
            ++line;
            QStringList lines{QStringLiteral("行号:%1").arg(line)};
            auto value = [&](const char* name) {
                const int i = at.value(QString::fromUtf8(name), -1);
                return i < 0 ? QVariant() : cursor->value(i);
            };
            auto check = [&](const char* column, const char* table, const char* label, bool nullAllowed) {
                const QVariant v = value(column);
                if (nullAllowed && !v.isValid())
                    return;
                const QString text = v.isValid() ? v.toString() : QString();
                if (!RecordExists(connection, deptCondition, QString::fromUtf8(table), QString::fromUtf8(column), text))
                    lines << QString::fromUtf8(label) + text;
            };
            check("类别", "设备分类", "类别:", false);
            check("二级分类", "设备分类", "二级分类:", true);
            check("三级分类", "设备分类", "三级分:", true);
            check("品牌", "品牌型号", "品牌:", false);
            check("型号", "品牌型号", "型号:", true);
            const QVariant q = value("数量");
            // Exactly 300 passes, 301 is reported.
            if (q.isValid() && q.toDouble() > 300)
                lines << QStringLiteral("数量最大300:") + q.toString();
            if (lines.size() > 1) {
                // The first entry is the row label: with three failing values the list has four
                // entries and the count rises by 3.
                count += int(lines.size()) - 1;
                errors << lines;
            }
        }
    } catch (const std::exception& e) {
        // Errors gathered before the failure stay in the list, with the reason as the last entry.
        errors << zel::sources::readErrorText(e, fileName);
        return -1;
    }
    return count;
}
