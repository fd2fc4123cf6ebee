// The CSV import of the table window: the input is the file's bytes, imported into a table of text,
// number, money, memo, yes/no and date columns. The import keeps all of the file's records or none
// (one transaction), and no value it keeps holds a character that stands for bytes that were not
// GBK text. A file it cannot take must end in a message, never a crash.

#include "library/core/Messages.h"
#include "library/output/CsvExchange.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace zel;

namespace {

zel::db::Connection& library()
{
    static zel::db::Connection* db = [] {
        ShowMessageHook = [](const QString&, const QString&, MessageIcon) {};
        auto* c = new zel::db::Connection;
        c->openFile(QStringLiteral(":memory:"), true);
        c->execute(QStringLiteral("create table 人员 (ID counter, 姓名 varchar(20), 电话 varchar(20), 工资 Currency, "
                                  "备注 Memo, 在职 bit, 生日 datetime)"));
        return c;
    }();
    return *db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString shm = QStringLiteral("/dev/shm");
    static const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/zel-fuzz-csvimport-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("人员.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    zel::db::Connection& db = library();
    zel::db::Query target(&db);
    target.setSql(QStringLiteral("select * from 人员"));
    target.open();
    const bool imported = ImportCsv(path, &target);
    target.close();

    const qint64 rows = db.scalar(QStringLiteral("select count(*) from 人员")).toLongLong();
    if (!imported && rows != 0)
        abort(); // a refused import keeps nothing
    zel::db::Statement st = db.prepare(QStringLiteral("select 姓名, 电话, 备注 from 人员"));
    while (st.step())
        for (int c = 0; c < 3; ++c)
            if (st.value(c).toString().contains(QChar::ReplacementCharacter))
                abort(); // bytes that were not GBK kept as a stand-in character
    db.execute(QStringLiteral("delete from 人员"));
    return 0;
}
