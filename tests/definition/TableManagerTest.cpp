// The table manager's structure table and the names of field types.

#include "../library/LibraryFixture.h"

#include "definition/TableManager.h"
#include "library/core/Session.h"
#include "platform/db/Connection.h"

#include <QTest>

using zel::db::FieldType;

using namespace zel;

// The field type is a column of the data table below, whose cells travel through Qt's meta-type
// system.
Q_DECLARE_METATYPE(FieldType)

class TableManagerTest : public QObject {
    Q_OBJECT

private slots:
    void dbStruTableInEitherDialect_data()
    {
        QTest::addColumn<bool>("network");
        QTest::newRow("library file") << false;
        QTest::newRow("server") << true;
    }

    void dbStruTableInEitherDialect()
    {
        QFETCH(bool, network);
        LibraryFixture lib;
        // Only the creation runs in the row's mode, and both modes work on the fixture's own
        // library. The mode is set back before the checks because a failing QCOMPARE returns at
        // once and would skip a later reset.
        session().NetworkMode = network;
        CreateDbStruTable();
        CreateDbStruTable(); // exists: the error is ignored
        session().NetworkMode = false;
        QCOMPARE(lib.columnNames(QStringLiteral("USYS_DBStru")),
                 QStringLiteral("id tablename EField Type fieldsize").split(QLatin1Char(' ')));
        // The id column must number itself in both dialects, not merely exist under that name.
        QCOMPARE(lib.db().columns(QStringLiteral("USYS_DBStru")).at(0).type, FieldType::AutoInc);
    }

    void fieldTypeNames_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string") << FieldType::String << "字符";
        QTest::newRow("wide string") << FieldType::WideString << "字符";
        QTest::newRow("word") << FieldType::Word << "整数";
        QTest::newRow("date-time") << FieldType::DateTime << "日期时间";
        QTest::newRow("var-bytes") << FieldType::VarBytes << "变字节";
        QTest::newRow("auto-increment") << FieldType::AutoInc << "自动";
        QTest::newRow("graphic") << FieldType::Graphic << "图片";
        // Types without a name of their own leave the caller's text as it was, so the expected
        // value is the text set before the call.
        QTest::newRow("fixed char: unchanged") << FieldType::FixedChar << "原文";
        QTest::newRow("large integer: unchanged") << FieldType::LargeInt << "原文";
    }

    void fieldTypeNames()
    {
        QFETCH(FieldType, type);
        QFETCH(QString, expected);
        // FieldTypeName writes through its second argument. Starting from a known text shows
        // whether it was replaced or left alone.
        QString text = QStringLiteral("原文");
        FieldTypeName(type, text);
        QCOMPARE(text, expected);
    }
};

QTEST_GUILESS_MAIN(TableManagerTest)
#include "TableManagerTest.moc"
