/*
 * Turns adding, altering or dropping a table column into SQL text for the chosen dialect; it runs
 * nothing itself. Refused input comes back as an error text with no statements, so a caller looks
 * at the error first. An attachment is a pair of columns, the binary one and a short text
 * companion whose name is derived from it, and the statements take care of both. Where a change
 * yields several statements, they are meant to run in list order.
 */
#include "definition/ColumnStatements.h"

#include "library/core/SqlText.h"

namespace zel::def {

// The position is the ColumnType value, since ColumnTypeFromCaption casts the index: a new type
// needs its caption at the matching place.
const std::array<QString, 9> ColumnTypeCaptions = {
    QStringLiteral("字符"), QStringLiteral("备注"),   QStringLiteral("日期时间"),
    QStringLiteral("整数"), QStringLiteral("浮点"),   QStringLiteral("货币"),
    QStringLiteral("逻辑"), QStringLiteral("大对象"), QStringLiteral("附件"),
};

std::optional<ColumnType> ColumnTypeFromCaption(const QString& caption)
{
    // The caption is trimmed before comparing, so " 整数 " is found at index 3 and becomes
    // ColumnType(3); an unknown caption gives no type.
    for (size_t i = 0; i < ColumnTypeCaptions.size(); ++i)
        if (ColumnTypeCaptions[i] == caption.trimmed())
            return ColumnType(i);
    return std::nullopt;
}

// size matters for Text alone and is not checked here; BuildColumnStatements checks its range
// beforehand.
QString ColumnTypeSql(SqlDialect dialect, ColumnType type, int size)
{
    const bool oracle = dialect == SqlDialect::Oracle;
    const bool server = dialect == SqlDialect::SqlServer;
    switch (type) {
    // A size of 50 gives varchar2(50) for Oracle and varchar(50) for the others.
    case ColumnType::Text:
        return (oracle ? QStringLiteral("varchar2(") : QStringLiteral("varchar(")) + QString::number(size)
            + QLatin1Char(')');
    case ColumnType::Memo:
        return oracle ? QStringLiteral("clob") : QStringLiteral("text");
    case ColumnType::DateTime:
        return oracle ? QStringLiteral("date") : QStringLiteral("datetime");
    case ColumnType::Integer:
        return oracle ? QStringLiteral("number(10)") : server ? QStringLiteral("int") : QStringLiteral("integer");
    case ColumnType::Float:
        return oracle ? QStringLiteral("binary_double") : QStringLiteral("float");
    case ColumnType::Currency:
        return oracle ? QStringLiteral("number(19,4)") : server ? QStringLiteral("money") : QStringLiteral("currency");
    case ColumnType::Boolean:
        return oracle ? QStringLiteral("number(1)") : QStringLiteral("bit");
    case ColumnType::Blob:
    // An attachment is stored like a plain blob; what sets it apart is the companion column, which
    // gets its own definition.
    case ColumnType::Attachment:
        return oracle ? QStringLiteral("blob") : QStringLiteral("image");
    }
    return {};
}

QString UnusableNameMessage(const QString& name, const QString& what)
{
    // An empty result means the name can be used. The test applies to each dialect, although the
    // brackets are used outside Oracle.
    if (!name.contains(QLatin1Char(']')))
        return {};
    return QStringLiteral("%1“%2”中有“]”，不能用作名称，请换一个名称。").arg(what, name);
}

QString CompanionColumn(const QString& field)
{
    // "照片" gives "照片kzm". Trimming first keeps a trailing space from ending up inside the new
    // name.
    return field.trimmed() + QStringLiteral("kzm");
}

namespace {

QString quotedName(SqlDialect dialect, const QString& name)
{
    if (dialect != SqlDialect::Oracle)
        return BracketName(name.trimmed());
    QString s = name.trimmed();
    // A quote inside the name is doubled: a"b becomes "a""b". Oracle treats quoted names as
    // case-sensitive, so the name has to be given in its stored case.
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

ColumnStatements BuildColumnStatements(SqlDialect dialect, ColumnChange change, ColumnType type, const QString& table,
                                       const QString& field, int size, bool companionExists)
{
    ColumnStatements out;
    // Dropping skips this check, so a column whose name contains "]" still gets its statement.
    if (change != ColumnChange::Drop) {
        out.error = UnusableNameMessage(field.trimmed(), QStringLiteral("字段名称"));
        if (out.error.isEmpty())
            out.error = UnusableNameMessage(table.trimmed(), QStringLiteral("数据表名"));
        if (!out.error.isEmpty())
            return out;
    }
    // Both ends are allowed: 255 passes, 0 and 256 are refused. Other types ignore size, so any
    // value may come with them.
    if (change != ColumnChange::Drop && type == ColumnType::Text && (size < 1 || size > 255)) {
        out.error = QStringLiteral("长度范围1-255");
        return out;
    }
    const bool oracle = dialect == SqlDialect::Oracle;
    const QString t = quotedName(dialect, table);
    const QString f = quotedName(dialect, field);
    const QString companion = quotedName(dialect, CompanionColumn(field));
    const QString companionType = ColumnTypeSql(dialect, ColumnType::Text, 20);
    const QString columnType = ColumnTypeSql(dialect, type, size);
    const bool attachment = type == ColumnType::Attachment;
    const QString alterTable = QStringLiteral("alter table ") + t;
    switch (change) {
    case ColumnChange::Add:
        if (oracle) {
            // Oracle commits each statement by itself: both columns go in one.
            QString columns = f + QLatin1Char(' ') + columnType;
            if (attachment)
                columns += QStringLiteral(", ") + companion + QLatin1Char(' ') + companionType;
            // An attachment F gives add ("F" blob, "Fkzm" varchar2(20)), so that either both
            // columns appear or neither.
            out.statements << alterTable + QStringLiteral(" add (") + columns + QLatin1Char(')');
        } else {
            // Outside Oracle the companion is a second statement, so the caller needs a
            // transaction if both are to succeed or fail together.
            out.statements << alterTable + QStringLiteral(" add ") + f + QLatin1Char(' ') + columnType
                    + QStringLiteral(" null");
            if (attachment)
                out.statements << alterTable + QStringLiteral(" add ") + companion + QLatin1Char(' ') + companionType
                        + QStringLiteral(" null");
        }
        break;
    case ColumnChange::Alter:
        out.statements << (oracle ? alterTable + QStringLiteral(" modify (") + f + QLatin1Char(' ') + columnType
                                   + QLatin1Char(')')
                                  : alterTable + QStringLiteral(" alter column ") + f + QLatin1Char(' ') + columnType);
        // The companion is added only when it is missing, since adding an existing column would
        // fail. Altering to a type other than Attachment leaves an existing companion in place.
        if (attachment && !companionExists)
            out.statements << (oracle ? alterTable + QStringLiteral(" add (") + companion + QLatin1Char(' ')
                                       + companionType + QLatin1Char(')')
                                      : alterTable + QStringLiteral(" add ") + companion + QLatin1Char(' ')
                                       + companionType + QStringLiteral(" null"));
        break;
    case ColumnChange::Drop:
        // Here type is the type of the column being dropped: unless it is Attachment, the
        // companion stays. Oracle drops the pair in one statement, for the same reason as in Add.
        if (oracle && attachment && companionExists) {
            out.statements << alterTable + QStringLiteral(" drop (") + f + QStringLiteral(", ") + companion
                    + QLatin1Char(')');
            break;
        }
        out.statements << alterTable + QStringLiteral(" drop column ") + f;
        // companionExists guards this, because dropping a column that is not there would fail
        // after the main one is already gone.
        if (attachment && companionExists)
            out.statements << alterTable + QStringLiteral(" drop column ") + companion;
        break;
    }
    return out;
}

} // namespace zel::def
