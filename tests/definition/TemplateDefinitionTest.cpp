// The rules of the template definitions: the stored name of a chosen template file, a new
// template row, the generated field rows and the applications a user may give templates.

#include "../library/LibraryFixture.h"

#include "definition/TemplateDefinitions.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"

#include <QTest>

using namespace zel;
using zel::def::TemplateKind;

// The template kind is a column of several data tables below, whose cells travel through Qt's
// meta-type system.
Q_DECLARE_METATYPE(zel::def::TemplateKind)

namespace {

// "field:bookmark" for Word rows, "field:col" for Excel rows.
QStringList rowTexts(TemplateKind kind, const QList<zel::def::TemplateFieldRow>& rows)
{
    QStringList out;
    for (const zel::def::TemplateFieldRow& r : rows)
        out << r.field + QLatin1Char(':') + (kind == TemplateKind::Word ? r.bookmark : QString::number(r.col));
    return out;
}

// Reads back what was written for one template in the same "field:target" form as rowTexts, so
// both can be compared with the same kind of list. Excel rows are sorted by column number; Word
// rows have no number to sort by and come as the database returns them.
QStringList storedRows(LibraryFixture& lib, TemplateKind kind, int id)
{
    const QString sql = kind == TemplateKind::Word
        ? QStringLiteral("select [Field], BookMark from usys_dotab1 where Tableid=:id")
        : QStringLiteral("select [Field], col from usys_xlstab1 where Tableid=:id order by col");
    zel::db::Statement st = lib.db().prepare(sql, {{QStringLiteral("id"), id}});
    QStringList out;
    while (st.step())
        out << st.value(0).toString().trimmed() + QLatin1Char(':') + st.value(1).toString().trimmed();
    return out;
}

// A library whose usys_system table holds applications of several owners and flags, chosen so that
// each rule of the application list has an entry that passes it or fails it.
class ApplicationsFixture : public LibraryFixture {
public:
    ApplicationsFixture()
    {
        // The system tables must exist before the inserts below.
        CreateSystemTables();
        // The values are bound as parameters, so the owner with a quote in his name needs no
        // escaping here.
        const auto app = [this](const char* title, const char* table, const char* flag, const QString& owner) {
            db().execute(QStringLiteral("insert into usys_system (AppTitle, FirstTable, DatabasAlias, Flag, Owner) "
                                        "values (:t, :f, '', :flag, :o)"),
                         {{QStringLiteral("t"), QString::fromUtf8(title)},
                          {QStringLiteral("f"), QString::fromUtf8(table)},
                          {QStringLiteral("flag"), QString::fromUtf8(flag)},
                          {QStringLiteral("o"), owner}});
        };
        app("人员档案", "人员档案", "1", QStringLiteral("admin"));
        app("设备登记", "设备", "0", QStringLiteral("张三"));
        // With flag 1 a title ending in 统计 or 列表 marks a statistics or list window, which gets no
        // templates. The same ending under flag 0, as in 维修统计 below, is an ordinary record form.
        app("设备统计", "设备", "1", QStringLiteral("张三"));
        app("设备列表", "设备", "1", QStringLiteral("张三"));
        app("维修统计", "维修", "0", QStringLiteral("张三"));
        // Flag 0 alone would let this one through; it is refused by its title.
        app("信息统计", "", "0", QStringLiteral("张三"));
        // Flag 2 is a program entry, offered to nobody, not even to its owner.
        app("记事本", "", "2", QStringLiteral("王五"));
        app("来访登记", "来访", "0", QStringLiteral("李'四"));
    }
};

} // namespace

// The naming, default and filter rules are tested on plain values. The tests that touch tables
// build their own LibraryFixture inside the function, so each data row starts with its own fixture
// and rows written for one do not count in another.
class TemplateDefinitionTest : public QObject {
    Q_OBJECT

private slots:
    // Below the program folder a file is stored relative with "\"; elsewhere as chosen. Only a
    // leading program folder is taken away.
    void storedName_data()
    {
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        const QString dir = QStringLiteral("/opt/zel2000/");
        QTest::newRow("in the folder") << dir << "/opt/zel2000/人员.doc"
                                       << "人员.doc";
        QTest::newRow("below the folder") << dir << "/opt/zel2000/模板/Word/人员.docx"
                                          << "模板\\Word\\人员.docx";
        // The separator between folder and rest is taken away even if the program folder is given
        // without one; otherwise the stored name would begin with a backslash.
        QTest::newRow("folder without separator") << "/opt/zel2000"
                                                  << "/opt/zel2000/模板/a.xlsx"
                                                  << "模板\\a.xlsx";
        QTest::newRow("outside") << dir << "/home/user/表格/统计.xls"
                                 << "/home/user/表格/统计.xls";
        // The folder is matched at the start of the path only, so a copy of the tree elsewhere
        // keeps its full path.
        QTest::newRow("folder name inside the path") << dir << "/backup/opt/zel2000/人员.doc"
                                                     << "/backup/opt/zel2000/人员.doc";
        // The match must end at a separator: /opt/zel2000 is a prefix of this path's text, but not
        // a folder above it.
        QTest::newRow("longer folder name") << dir << "/opt/zel2000old/人员.doc"
                                            << "/opt/zel2000old/人员.doc";
    }
    void storedName()
    {
        QFETCH(QString, programDir);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        QCOMPARE(zel::def::StoredTemplateName(chosen, programDir), stored);
    }

    // Both kinds take over the table and application name. Only an Excel row also gets a first
    // row, a sheet name and a report name, the last made from the application name with 统计表 added.
    void newRowDefaults()
    {
        const zel::def::NewTemplateRow excel = zel::def::NewTemplateDefaults(TemplateKind::Excel,
                                                                             QStringLiteral("人员"),
                                                                             QStringLiteral("人员表"));
        QCOMPARE(excel.tableName, QStringLiteral("人员表"));
        QCOMPARE(excel.appName, QStringLiteral("人员"));
        QCOMPARE(excel.firstRow, std::optional<int>(3));
        QCOMPARE(excel.sheetName, QStringLiteral("人员"));
        QCOMPARE(excel.reportName, QStringLiteral("人员统计表"));

        const zel::def::NewTemplateRow word = zel::def::NewTemplateDefaults(TemplateKind::Word, QStringLiteral("人员"),
                                                                            QStringLiteral("人员表"));
        QCOMPARE(word.tableName, QStringLiteral("人员表"));
        QCOMPARE(word.appName, QStringLiteral("人员"));
        // For Word the first row is absent, not 0: the optional holds no value.
        QVERIFY(!word.firstRow);
        QVERIFY(word.sheetName.isEmpty() && word.reportName.isEmpty());
    }

    // The expected texts are those of rowTexts: a Word row repeats the field name as its bookmark,
    // an Excel row carries its column number.
    void fieldRows_data()
    {
        QTest::addColumn<TemplateKind>("kind");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("fieldList");
        QTest::addColumn<QStringList>("rows");
        const QStringList people{"ID", "编号", "姓名", "部门"};
        QTest::newRow("word: every field, ID too")
            << TemplateKind::Word << people << "" << QStringList{"ID:ID", "编号:编号", "姓名:姓名", "部门:部门"};
        QTest::newRow("excel: ID left out, the rest from 1")
            << TemplateKind::Excel << people << "" << QStringList{"编号:1", "姓名:2", "部门:3"};
        // Columns are numbered after ID is dropped, so 姓名, third in the table, gets 2 and no gap
        // is left.
        QTest::newRow("excel: id in any case, anywhere")
            << TemplateKind::Excel << QStringList{"编号", "Id", "姓名"} << "" << QStringList{"编号:1", "姓名:2"};
        // The list only selects. Its blanks are trimmed, and its order does not count: 部门 is
        // listed first but comes after 姓名 in the table and so gets column 2.
        QTest::newRow("list limits, table order kept")
            << TemplateKind::Excel << people << " 部门 ,姓名" << QStringList{"姓名:1", "部门:2"};
        QTest::newRow("excel: a listed ID is still left out")
            << TemplateKind::Excel << people << "ID,部门" << QStringList{"部门:1"};
        // The field is found despite the letter case, and the row carries the table's spelling,
        // not the list's.
        QTest::newRow("word: list letter case ignored")
            << TemplateKind::Word << QStringList{"Name", "Age"} << "name" << QStringList{"Name:Name"};
        QTest::newRow("star: every field")
            << TemplateKind::Word << QStringList{"编号", "姓名"} << " * " << QStringList{"编号:编号", "姓名:姓名"};
        // A list that matches nothing gives no rows; it does not fall back to every field as the
        // star does.
        QTest::newRow("names no field") << TemplateKind::Word << people << "工资" << QStringList{};
        QTest::newRow("no fields") << TemplateKind::Excel << QStringList{} << "" << QStringList{};
    }
    void fieldRows()
    {
        QFETCH(TemplateKind, kind);
        QFETCH(QStringList, fields);
        QFETCH(QString, fieldList);
        QFETCH(QStringList, rows);
        QCOMPARE(rowTexts(kind, zel::def::TemplateFieldRows(kind, fields, fieldList)), rows);
    }

    // The rows are written once; the field list is the application's, found by the template's
    // application title (here unlike its table's name).
    void generateRows_data()
    {
        QTest::addColumn<TemplateKind>("kind");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("word") << TemplateKind::Word << QStringList{"ID:ID", "姓名:姓名", "部门:部门"};
        QTest::newRow("excel") << TemplateKind::Excel << QStringList{"姓名:1", "部门:2"};
    }
    // Goes through the database: the application's field list is looked up, the table's fields are
    // read, and the rows are stored under the template's number, where storedRows reads them back.
    void generateRows()
    {
        QFETCH(TemplateKind, kind);
        QFETCH(QStringList, rows);
        LibraryFixture lib;
        CreateSystemTables();
        lib.db().execute(QStringLiteral("create table 人员表 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10), "
                                        "姓名 varchar(20), 部门 varchar(20))"));
        lib.db().execute(QStringLiteral("insert into usys_system (AppTitle, FirstTable, FirstFieldlist, Flag) "
                                        "values ('人员登记', '人员表', 'ID,姓名,部门', '0')"));
        // A decoy whose title equals the table name. A lookup by table instead of by application
        // title would find this entry and generate 编号 alone.
        lib.db().execute(QStringLiteral("insert into usys_system (AppTitle, FirstTable, FirstFieldlist, Flag) "
                                        "values ('人员表', '人员表', '编号', '0')"));

        // The blank after the table name is deliberate: names may come padded and must still find
        // the table. The return value is the number of rows written.
        QCOMPARE(zel::def::GenerateTemplateFieldRows(lib.db(), kind, 4, QStringLiteral("人员表 "),
                                                     QStringLiteral("人员登记")),
                 int(rows.size()));
        QCOMPARE(storedRows(lib, kind, 4), rows);

        // A second time nothing is added, also after the administrator changed the rows.
        lib.db().execute(kind == TemplateKind::Word ? QStringLiteral("delete from usys_dotab1 where [Field]='部门'")
                                                    : QStringLiteral("delete from usys_xlstab1 where [Field]='部门'"));
        // One existing row for the template is enough to stop the generation, so the deleted 部门
        // row is not brought back.
        QCOMPARE(zel::def::GenerateTemplateFieldRows(lib.db(), kind, 4, QStringLiteral("人员表"),
                                                     QStringLiteral("人员登记")),
                 0);
        QCOMPARE(storedRows(lib, kind, 4).size(), rows.size() - 1);

        // Another template's rows are its own; a table that does not exist writes nothing.
        QCOMPARE(zel::def::GenerateTemplateFieldRows(lib.db(), kind, 5, QStringLiteral("人员表"),
                                                     QStringLiteral("无此应用")),
                 kind == TemplateKind::Word ? 4 : 3);
        // The failure reaches the caller as an exception, and the check after it shows that no row
        // was stored before it was thrown.
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError,
                                 zel::def::GenerateTemplateFieldRows(lib.db(), kind, 6, QStringLiteral("已删除表"),
                                                                     QStringLiteral("人员登记")));
        QVERIFY(storedRows(lib, kind, 6).isEmpty());
    }

    // The administrator gets every record-form and table-window application; anyone else only
    // his own, whatever his name holds. Statistics and list windows are never offered.
    void applications_data()
    {
        // The administrator flag decides, not the name: "admin" with the flag off sees only the
        // one application that name owns.
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("administrator") << true << "admin"
                                       << QStringList{"人员档案", "来访登记", "维修统计", "设备登记"};
        QTest::newRow("owner") << false << "张三" << QStringList{"维修统计", "设备登记"};
        QTest::newRow("owner of a record form of no one else") << false << "admin" << QStringList{"人员档案"};
        QTest::newRow("owns only a program entry") << false << "王五" << QStringList{};
        QTest::newRow("quote in the name") << false << "李'四" << QStringList{"来访登记"};
        // Put into the SQL text, this name would make the condition true for every row. Bound as a
        // value it is compared as a whole and equals no owner.
        QTest::newRow("name made to look like SQL") << false << "x' or '1'='1" << QStringList{};
    }
    void applications()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, user);
        QFETCH(QStringList, titles);
        ApplicationsFixture lib;
        QStringList got;
        for (const zel::def::TemplateApplication& app :
             zel::def::ReadTemplateApplications(lib.db(), administrator, user))
            got << app.title;
        // Both lists are sorted because only the set of titles is tested, not the order in which
        // they are read.
        got.sort();
        titles.sort();
        QCOMPARE(got, titles);

        const zel::def::TemplateApplicationQuery q = zel::def::TemplateApplicationsQuery(administrator, user);
        // The name must reach the database as a parameter. The query for anyone but the
        // administrator has one parameter more.
        QVERIFY(!q.sql.contains(user));
        QCOMPARE(q.params.size(), administrator ? 2 : 3);
    }

    // The same title and flag rules as in the application list, asked here for a single
    // application without a database. Blanks around the title do not hide its ending, as the rows
    // for 设备列表 and 信息统计 show.
    void offered_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("offered");
        QTest::newRow("record form") << "设备登记"
                                     << "0" << true;
        QTest::newRow("record form named 统计") << "维修统计"
                                                << "0" << true;
        QTest::newRow("table window") << "人员档案"
                                      << "1" << true;
        QTest::newRow("table window 统计") << "设备统计"
                                           << "1" << false;
        QTest::newRow("table window 列表") << "设备列表 "
                                           << "1" << false;
        QTest::newRow("信息统计") << " 信息统计 "
                                  << "0" << false;
    }
    void offered()
    {
        QFETCH(QString, title);
        QFETCH(QString, flag);
        QFETCH(bool, offered);
        QCOMPARE(zel::def::OffersTemplates(title, flag), offered);
    }

    // The filter of the template list and the application tree go together: the administrator has
    // no filter and sees the tree, a user with applications has his own condition and the tree
    // too.
    void listFilter()
    {
        const QString owned = QStringLiteral("AppName='设备登记' or AppName='维修统计'");
        QCOMPARE(zel::def::TemplateListFilter(true, QString()), QString());
        QVERIFY(zel::def::ShowsApplicationTree(true, QString()));
        QCOMPARE(zel::def::TemplateListFilter(false, owned), owned);
        QVERIFY(zel::def::ShowsApplicationTree(false, owned));
        // An empty filter would show every template, as it does for the administrator. A user who
        // owns nothing must therefore get a condition that is not empty, and no tree.
        QVERIFY(!zel::def::TemplateListFilter(false, QString()).isEmpty());
        QVERIFY(!zel::def::ShowsApplicationTree(false, QString()));
        // The title becomes part of the condition's text here, so a quote in it is doubled to keep
        // the literal from ending early.
        QCOMPARE(zel::def::ApplicationTemplateFilter(QStringLiteral("O'Neil档案")),
                 QStringLiteral("AppName='O''Neil档案'"));
    }

    // Every missing template table is created; existing ones keep their rows.
    void missingTables()
    {
        LibraryFixture lib;
        // Only this one of the four template tables is made beforehand, so the other three are
        // reported missing, and its row shows whether the later creation leaves existing tables
        // alone.
        CreateDotabTable();
        lib.db().execute(
            QStringLiteral("insert into usys_dotab (TableName, AppName, DotName) values ('a', 'b', 'c.doc')"));
        QCOMPARE(zel::def::MissingTemplateTables(lib.db()),
                 (QStringList{"usys_dotab1", "usys_xlstab", "usys_xlstab1"}));
        zel::def::CreateTemplateTables();
        QVERIFY(zel::def::MissingTemplateTables(lib.db()).isEmpty());
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from usys_dotab")).toInt(), 1);
        QCOMPARE(lib.columnNames(QStringLiteral("usys_xlstab")),
                 (QStringList{"Tableid", "TableName", "AppName", "xlsFileName", "Firstrow", "sheetname",
                              "reportname"}));
        QCOMPARE(lib.columnNames(QStringLiteral("usys_xlstab1")), (QStringList{"Tableid", "Field", "col"}));
        // The insert gives no Tableid: the database must number the rows itself, beginning with 1.
        lib.db().execute(QStringLiteral("insert into usys_xlstab (AppName) values ('b')"));
        QCOMPARE(lib.db().scalar(QStringLiteral("select Tableid from usys_xlstab")).toInt(), 1);
    }
};

QTEST_MAIN(TemplateDefinitionTest)
#include "TemplateDefinitionTest.moc"
