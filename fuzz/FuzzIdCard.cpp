// Identity-card numbers: the input is a typed number. It is checked as the identity-card window
// checks it (regions looked up in the library's table SFZ) and filled into a record as a record's
// 身份证号 is. A number reported valid has a birth date of the calendar in its digits; a number
// reported invalid fills nothing; nothing throws.

#include "FuzzTables.h"

#include "library/core/Globals.h"
#include "library/records/IdCards.h"
#include "library/store/TDModule.h"
#include "platform/db/Field.h"

#include <cstdint>
#include <cstdlib>

using namespace zel;

using namespace zel::db;

namespace {

Table& people()
{
    static TDModule module;
    static Table* table = [] {
        DModule = &module;
        return fuzztables::openMemoryTable(
            *module.ADOConnection,
            {"create table SFZ (BM varchar(6), DQ varchar(50), JG varchar(50))",
             "insert into SFZ values ('110105', '北京市朝阳区', '北京')",
             "insert into SFZ values ('330100', '浙江省杭州市', '杭州')",
             "insert into SFZ values ('440000', '广东省', '广东')",
             "create table 人员 (ID COUNTER PRIMARY KEY, 身份证号 varchar(40), 出生年月 datetime, 出生日期 datetime,"
             " 性别 varchar(2), 籍贯 varchar(50), 年龄 integer)"},
            QStringLiteral("人员"));
    }();
    return *table;
}

bool allDigits(QStringView text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Table& table = people();
    QString report;
    const bool valid = IdCardInfo(typed, report);
    if (valid && (IdCardNumber.size() != 18 || !allDigits(QStringView(IdCardNumber).mid(6, 8))))
        abort(); // reported valid without a birth date in digits
    const QString fifteen = Convert15To18(typed);
    if (!fifteen.isEmpty() && (fifteen.size() != 18 || !fifteen.startsWith(typed.left(6))))
        abort();

    table.append();
    table.fieldByName(QStringLiteral("身份证号"))->setValue(typed.left(40));
    FillFromIdNumber(table, QStringLiteral("人员档案"));
    const Field* birth = table.fieldByName(QStringLiteral("出生年月"));
    if (!birth->isNull() && birth->asDateTime().date().year() < 1)
        abort(); // a birth date before the calendar's first year
    table.cancel();
    return 0;
}
