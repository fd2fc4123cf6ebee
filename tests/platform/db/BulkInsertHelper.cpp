// Test helper: creates a table in a library file and inserts N rows in one transaction.
// Prints "begun" when the transaction has started and "committed" after the commit, then
// waits to be killed.

#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int rows = QString::fromLocal8Bit(argv[2]).toInt();
    try {
        zel::db::Connection db;
        db.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file, true);
        db.execute(QStringLiteral("create table 批量 (id counter, n integer, 名称 varchar(20), 备注 memo)"));
        db.beginTransaction();
        std::printf("begun\n");
        std::fflush(stdout);
        for (int i = 1; i <= rows; ++i)
            db.execute(QStringLiteral("insert into 批量 (n, 名称, 备注) values (:n, :name, :memo)"),
                       {{QStringLiteral("n"), i},
                        {QStringLiteral("name"), QStringLiteral("名称%1").arg(i)},
                        {QStringLiteral("memo"), QStringLiteral("一段中文备注文字")}});
        db.commit();
        std::printf("committed\n");
        std::fflush(stdout);
    } catch (const zel::db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    for (;;)
        QThread::sleep(1);
}
