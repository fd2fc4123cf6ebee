/*
 * Creates and names the table manager's structure table, and gives field types their Chinese
 * captions. Creation and name lookup go through the same entry of SystemTableNames, so both refer
 * to one table. The captions depend on neither the table nor a connection.
 */
#include "definition/TableManager.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

using zel::db::Connection;
using zel::db::DbError;
using zel::db::FieldType;

using namespace zel;

namespace {

// The structure table's position in SystemTableNames.
constexpr size_t DbStruTable = 23;

} // namespace

QString DbStruTableName()
{
    return SystemTableNames[DbStruTable];
}

void CreateDbStruTable()
{
    // The key column's syntax differs by database: IDENTITY in network mode, AUTOINCREMENT
    // otherwise. Each fragment ends with a comma because the other columns are appended right
    // after it.
    const QString id = session().NetworkMode ? QStringLiteral("id  [int] IDENTITY (1, 1) NOT NULL, ")
                                             : QStringLiteral("id AUTOINCREMENT, ");
    // Made on first use, so the table usually exists; a table that can be neither found nor made
    // shows in the table manager's next statement on it.
    Connection* c = OpenLibraryConnection();
    // Without a library connection nothing is created and the caller is not told.
    if (!c)
        return;
    try {
        c->execute(QStringLiteral("Create Table ") + SystemTableNames[DbStruTable] + QStringLiteral(" (") + id
                   + QStringLiteral("tablename char(30), EField char(30), Type char(20), fieldsize integer)"));
    } catch (const DbError&) {
    }
}

void FieldTypeName(FieldType type, QString& text)
{
    // Several types share a caption, for example SmallInt, Integer and Word, so a caption cannot
    // be turned back into one type. A caller that reuses `text` for several fields has to reset it
    // first, or a type without a caption shows the previous field's.
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
        text = QStringLiteral("字符");
        break;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
        text = QStringLiteral("整数");
        break;
    case FieldType::Boolean:
        text = QStringLiteral("逻辑");
        break;
    case FieldType::Float:
        text = QStringLiteral("浮点");
        break;
    case FieldType::Currency:
        text = QStringLiteral("货币");
        break;
    case FieldType::BCD:
        text = QStringLiteral("BCD");
        break;
    case FieldType::Date:
        text = QStringLiteral("日期");
        break;
    case FieldType::Time:
        text = QStringLiteral("时间");
        break;
    case FieldType::DateTime:
        text = QStringLiteral("日期时间");
        break;
    case FieldType::Bytes:
        text = QStringLiteral("字节");
        break;
    case FieldType::VarBytes:
        text = QStringLiteral("变字节");
        break;
    case FieldType::AutoInc:
        text = QStringLiteral("自动");
        break;
    case FieldType::Blob:
        text = QStringLiteral("大对象");
        break;
    case FieldType::Memo:
        text = QStringLiteral("备注");
        break;
    case FieldType::Graphic:
        text = QStringLiteral("图片");
        break;
    default:
        break; // fixed char and the others have no name of their own
    }
}
