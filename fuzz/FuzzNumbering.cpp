// Record numbers: the input is up to four lines: two stored numbers, the number a new record
// proposes and a prefix. IncrementCode counts each on; then for every kind of number rule the
// number a posted record takes (TakeNextNumber, inside its write transaction) must be free in
// the table, whatever the stored numbers hold. A rule that cannot give a number ends in DbError.

#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/TextUtils.h"
#include "library/directory/OrgTree.h"
#include "library/records/Numbering.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/text/GbkCodec.h"

#include <cstdint>
#include <cstdlib>

using namespace zel;

using namespace zel::db;

namespace {

Connection& library()
{
    static TDModule module;
    static Connection* db = [] {
        DModule = &module;
        Connection& c = *module.ADOConnection;
        c.openFile(QStringLiteral(":memory:"), true);
        CreateSystemTables();
        CreateOrgTables();
        c.execute(
            QStringLiteral("insert into usys_org (Parent, child, NAME, orderid) values ('1', '11', '信息处', 1)"));
        c.execute(QStringLiteral(
            "create table 登记表 (编号 varchar(30), 序号 varchar(30), 填表日期 datetime, 案件编号 varchar(30),"
            " 登记日期 datetime)"));
        c.execute(QStringLiteral("create table 设备管理 (编号 varchar(30), 设备名称 varchar(40))"));
        ClockHook = [] { return QDateTime(QDate(2024, 5, 6), QTime(9, 30)); };
        session().UserDeptChain = QStringList{QStringLiteral("信息处")};
        return &c;
    }();
    return *db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    const QString first = lines.value(0), second = lines.value(1), proposed = lines.value(2), prefix = lines.value(3);
    // The next code is as wide as the code at least (in GBK bytes, as the library counts).
    for (const QString& code : {first, second, proposed}) {
        const QString next = IncrementCode(code);
        if (next.isEmpty() || zel::text::Gbk::byteLength(next) < zel::text::Gbk::byteLength(code))
            abort();
    }

    Connection& db = library();
    db.execute(QStringLiteral("delete from 登记表"));
    db.execute(QStringLiteral("delete from 设备管理"));
    for (const QString& stored : {first, second}) {
        db.execute(QStringLiteral("insert into 登记表 values (:n, :n, :d, :n, :d)"),
                   {{QStringLiteral("n"), stored}, {QStringLiteral("d"), QDate(2024, 5, 6)}});
        db.execute(QStringLiteral("insert into 设备管理 (编号) values (:n)"), {{QStringLiteral("n"), stored}});
    }
    using K = NumberRule::Kind;
    const std::pair<K, const char*> rules[] = {{K::Highest, "编号"},  {K::Dated, "编号"},
                                               {K::Daily, "编号"},    {K::MonthlySerial, "序号"},
                                               {K::Case, "案件编号"}, {K::Equipment, "编号"}};
    for (const auto& [kind, field] : rules) {
        NumberRule rule;
        rule.kind = kind;
        rule.table = kind == K::Equipment ? QStringLiteral("设备管理") : QStringLiteral("登记表");
        rule.field = QString::fromUtf8(field);
        rule.prefix = prefix;
        rule.wholeTable = true;
        try {
            Transaction post(db);
            const QString number = TakeNextNumber(db, rule, proposed);
            const QString held = QStringLiteral("select count(*) from [%1] where [%2] = :n")
                                     .arg(rule.table, rule.field);
            if (db.scalar(held, {{QStringLiteral("n"), number}}).toInt() != 0)
                abort(); // the number a record takes is held already
        } catch (const DbError&) {
        }
    }
    return 0;
}
