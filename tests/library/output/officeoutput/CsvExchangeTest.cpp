// The program's CSV files: records out and back in unchanged (commas, quotes, line breaks,
// GBK-only characters), the title matching of imports, the older "#" memo line breaks, and
// failures that are reported and leave the table and the file as they were.

#include "OfficeLibrary.h"

#include "library/output/CsvExchange.h"
#include "library/records/RecordRules.h"
#include "platform/db/Field.h"
#include "platform/office/CsvCodec.h"
#include "platform/text/GbkCodec.h"

#include <QtTest>

using namespace zel;

using testsupport::messages;
using testsupport::OfficeLibrary;

namespace {

// Gives empty bytes for a file that cannot be opened, so callers compare with known content and do
// not take an empty result as proof of an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. A failing QVERIFY marks the test as failed but returns only from
// this helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reads the dataset from its first record to the end, giving one list of texts per record in the
// order of the fields asked for. It moves the dataset's position, so a test that checks the
// current record has to do so before calling this.
QList<QStringList> rowsOf(zel::db::DataSet& ds, const QStringList& fields)
{
    QList<QStringList> rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList r;
        for (const QString& f : fields)
            r << ds.fieldByName(f)->asString();
        rows << r;
    }
    return rows;
}

} // namespace

class CsvExchangeTest : public QObject {
    Q_OBJECT
private slots:
    void exportThenImportGivesTheSameRecords();
    void exportOfNoRecordsWritesNoFile();
    void failedExportIsReportedAndKeepsTheOldFile();
    void importMatchesTitlesAndReadsOlderFiles();
    void importWithoutMatchingTitleImportsNothing();
    void emptyLinesInARow();
    void failedImportUndoesTheWholeImport();
    void importRefusesWhatIsNotGbk_data();
    void importRefusesWhatIsNotGbk();
    void importPostsThroughTheAttachedRules_data();
    void importPostsThroughTheAttachedRules();
    void cancelledImportLeavesTheTable();
    void largeImportReadsTheTableAnew();
    void valuesLeftOutAreTold_data();
    void valuesLeftOutAreTold();
    void numbersReadAsTheFieldReadsThem_data();
    void numbersReadAsTheFieldReadsThem();
    void nextValue_data();
    void nextValue();
    void importReadsValuesAsTheReaderDoes_data();
    void importReadsValuesAsTheReaderDoes();
};

void CsvExchangeTest::exportThenImportGivesTheSameRecords()
{
    OfficeLibrary lib;
    // The three people cover the awkward cases between them: a comma in a memo, quotes with a line
    // break and a "#", an empty date or department, a character outside GB2312, and a picture with
    // its extension.
    lib.addPerson(QStringLiteral("刘洋"), QStringLiteral("男"), QStringLiteral("1985-02-03"), QStringLiteral("办公室"),
                  QStringLiteral("110105198502030011"), 5200.5, QStringLiteral("党员,优秀员工"));
    lib.addPerson(QStringLiteral("李娜"), QStringLiteral("女"), QString(), QStringLiteral("财务\"一\"科"),
                  QStringLiteral("11010519800501002X"), 4800, QStringLiteral("外号\"小李飞刀\"\r\n第二行 3#楼"));
    lib.addPerson(QStringLiteral("胡喆"), QStringLiteral("男"), QStringLiteral("1990-12-31"), QString(),
                  QStringLiteral("073184123456"), 0, QString(), testsupport::pictureBytes(), QStringLiteral(".png"));
    auto people = lib.people();
    // The file's titles are display labels and not field names, as the header check below shows.
    // The receiving dataset gets the same label, otherwise this column would find no match.
    people->fieldByName(QStringLiteral("部门"))->setDisplayLabel(QStringLiteral("所在部门"));
    // The export has to visit all records and then return to this one.
    people->setRecNo(2);
    const QString file = lib.dir.filePath(QStringLiteral("人员.csv"));
    QVERIFY(ExportCsv(people.get(), file));
    QVERIFY(messages.isEmpty());
    QCOMPARE(people->recNo(), 2);

    const QByteArray bytes = readFile(file);
    QVERIFY(bytes.startsWith(zel::text::Gbk::encode(QStringLiteral("ID,姓名,性别,出生年月,所在部门,职务,身份证号"))));
    // A value with a comma is put in quotes, and in the next check the quotes inside a value are
    // doubled, while its line break is written as it is.
    QVERIFY(bytes.contains(zel::text::Gbk::encode(QStringLiteral("\"党员,优秀员工\""))));
    QVERIFY(bytes.contains(zel::text::Gbk::encode(QStringLiteral("\"外号\"\"小李飞刀\"\"\r\n第二行 3#楼\""))));
    QVERIFY(bytes.contains("\x86\xB4")); // 喆
    QVERIFY(bytes.endsWith("\r\n"));

    lib.db().execute(
        QStringLiteral("create table 人员2 (ID counter, 姓名 varchar(20), 性别 varchar(2), 出生年月 datetime,"
                       " 部门 varchar(20), 职务 varchar(20), 身份证号 varchar(18), 工资 double, 单价 double,"
                       " 数量 double, 备注 memo, 照片 image, 照片kzm varchar(10))"));
    // The dataset is opened on the empty copy table. The comparison uses a second, fresh query, so
    // it sees what was written to the database and not merely what this dataset holds.
    auto copy = lib.people(QStringLiteral("select * from 人员2"));
    copy->fieldByName(QStringLiteral("部门"))->setDisplayLabel(QStringLiteral("所在部门"));
    QVERIFY(ImportCsv(file, copy.get()));
    QVERIFY(messages.isEmpty());
    // ID is left out because the copy numbers its own records. The picture's bytes are not
    // compared either, only its extension.
    const QStringList fields = {"姓名", "性别", "出生年月", "部门", "身份证号", "工资", "备注", "照片kzm"};
    auto reread = lib.people(QStringLiteral("select * from 人员2 order by ID"));
    QCOMPARE(rowsOf(*reread, fields), rowsOf(*people, fields));
}

// With nothing to export the result is false although no error occurred, and no message is shown.
// A caller cannot take false alone as a failure.
void CsvExchangeTest::exportOfNoRecordsWritesNoFile()
{
    OfficeLibrary lib;
    auto people = lib.people();
    const QString file = lib.dir.filePath(QStringLiteral("空.csv"));
    QVERIFY(!ExportCsv(people.get(), file));
    QVERIFY(!QFile::exists(file));
    QVERIFY(messages.isEmpty());
}

void CsvExchangeTest::failedExportIsReportedAndKeepsTheOldFile()
{
    OfficeLibrary lib;
    lib.addPerson(QStringLiteral("张三"), QStringLiteral("男"), QString(), QString(), QString(), 1);
    auto people = lib.people();
    // The folder no/folder does not exist and the export does not create it; one error message
    // names the file.
    QVERIFY(!ExportCsv(people.get(), lib.dir.filePath(QStringLiteral("no/folder/a.csv"))));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text.contains(QStringLiteral("a.csv")));
    QCOMPARE(messages[0].icon, MessageIcon::Error);

    // A folder where the file should be: the write fails and the folder stays.
    const QString taken = lib.dir.filePath(QStringLiteral("taken.csv"));
    // The folder inside keeps taken.csv from being empty, so it can neither be opened as a file
    // nor be replaced by a simple rename.
    QVERIFY(QDir().mkpath(taken + QStringLiteral("/inside")));
    messages.clear();
    QVERIFY(!ExportCsv(people.get(), taken));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text.contains(QStringLiteral("taken.csv")));
    QVERIFY(QFileInfo(taken + QStringLiteral("/inside")).isDir());

    // A file the user may not write: refused, kept as it was.
    const QString locked = lib.dir.filePath(QStringLiteral("locked.csv"));
    writeFile(locked, "old");
    QFile::setPermissions(locked, QFile::ReadOwner);
    // An account such as root can write in spite of the permissions, and then this part has no
    // meaning. The two parts above have already run when the test is skipped here.
    if (QFileInfo(locked).isWritable())
        QSKIP("running with rights that ignore file permissions");
    messages.clear();
    QVERIFY(!ExportCsv(people.get(), locked));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text.contains(QStringLiteral("locked.csv")));
    QCOMPARE(readFile(locked), QByteArray("old"));
}

void CsvExchangeTest::importMatchesTitlesAndReadsOlderFiles()
{
    OfficeLibrary lib;
    auto people = lib.people();
    const QString file = lib.dir.filePath(QStringLiteral("in.csv"));
    // The title 籍贯 has no field and its column is passed over. The unquoted "一行#二行" becomes two
    // lines, while the quoted "3#楼" keeps its mark. The fifth value in the 王,五 line has no title
    // and is dropped; the 赵六 line is short and leaves 备注 empty.
    writeFile(file,
              zel::text::Gbk::encode(QStringLiteral("姓名,籍贯,部门,备注\r\n"
                                                    "张三,湖南,办公室,一行#二行\r\n"
                                                    "\r\n"
                                                    "\"王,五\",湖北,\"财务科\",\"3#楼\",多余\r\n"
                                                    "赵六,,人事科\r\n")));
    QVERIFY(ImportCsv(file, people.get()));
    QVERIFY(messages.isEmpty());
    auto reread = lib.people();
    QCOMPARE(rowsOf(*reread, {"姓名", "部门", "备注"}),
             (QList<QStringList>{{"张三", "办公室", "一行\r\n二行"},
                                 {"", "", ""},
                                 {"王,五", "财务科", "3#楼"},
                                 {"赵六", "人事科", ""}}));
}

void CsvExchangeTest::importWithoutMatchingTitleImportsNothing()
{
    OfficeLibrary lib;
    auto people = lib.people();
    const QString file = lib.dir.filePath(QStringLiteral("other.csv"));
    // Neither 名称 nor 规格 is a field of 人员. One matching title would be enough for an import, as the
    // 籍贯 case above shows; with none the file is turned away with a warning.
    writeFile(file, zel::text::Gbk::encode(QStringLiteral("名称,规格\r\n螺丝,M3\r\n")));
    QVERIFY(!ImportCsv(file, people.get()));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("导入的数据和当前表数据结构不同，导入失败！"));
    QCOMPARE(messages[0].icon, MessageIcon::Warning);
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 人员")).toInt(), 0);
}

// Empty lines one after another (blank lines at the end of a file) are as many empty records; the
// rows without values written in one batch are each written.
void CsvExchangeTest::emptyLinesInARow()
{
    OfficeLibrary lib;
    auto people = lib.people();
    const QString file = lib.dir.filePath(QStringLiteral("blank.csv"));
    // Six records follow the title line: 张三, two empty ones, 李四 and two empty ones. The last line
    // end closes the sixth record and does not begin a seventh.
    writeFile(file, zel::text::Gbk::encode(QStringLiteral("姓名\r\n张三\r\n\r\n\r\n李四\r\n\r\n\r\n")));
    QVERIFY(ImportCsv(file, people.get()));
    QVERIFY(messages.isEmpty());
    QCOMPARE(rowsOf(*lib.people(QStringLiteral("select * from 人员 order by ID")), {"姓名"}),
             (QList<QStringList>{{"张三"}, {""}, {""}, {"李四"}, {""}, {""}}));
}

void CsvExchangeTest::failedImportUndoesTheWholeImport()
{
    OfficeLibrary lib;
    // The primary key on 代码 makes the database itself refuse a repeated value, without any record
    // rules.
    lib.db().execute(QStringLiteral("create table 编号 (代码 varchar(10) primary key, 名称 varchar(20))"));
    lib.db().execute(QStringLiteral("insert into 编号 values ('A', '旧')"));
    auto codes = lib.people(QStringLiteral("select * from 编号"));
    const QString file = lib.dir.filePath(QStringLiteral("codes.csv"));
    // The third record repeats the key of the row the table has.
    writeFile(file, zel::text::Gbk::encode(QStringLiteral("代码,名称\r\nB,乙\r\nC,丙\r\nA,丁\r\nE,戊\r\n")));
    // B and C are valid and come before the repeated A, so a count of 1 afterwards shows that they
    // were undone too. The dataset has to agree with the table and must not be left in the middle
    // of an insert.
    QVERIFY(!ImportCsv(file, codes.get()));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.startsWith(QStringLiteral("导入失败，没有导入任何记录")), qPrintable(messages[0].text));
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 编号")).toInt(), 1);
    QCOMPARE(codes->recordCount(), 1);
    QCOMPARE(codes->state(), zel::db::DataSet::State::Browse);

    messages.clear();
    // A file that cannot be read takes another path to failure; here the message names the file.
    QVERIFY(!ImportCsv(lib.dir.filePath(QStringLiteral("missing.csv")), codes.get()));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text.contains(QStringLiteral("missing.csv")));
}

// With the record rules attached to the dataset, each imported record gets its defaults and
// numbers and passes its checks; a refusal undoes the whole import.
// A file that is not GBK text is refused with a message that says so (never "数据结构不同"), and
// nothing of it is kept, also when the bytes go wrong past the first block read.
void CsvExchangeTest::importRefusesWhatIsNotGbk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    const QString text = QStringLiteral("姓名,部门\r\n张三,办公室\r\n");
    // Text that is UTF-8 throughout gets a message of its own that names the encoding. A single
    // bad line is reported by its number instead.
    QTest::newRow("UTF-8") << text.toUtf8() << QStringLiteral("是UTF-8编码的，CSV文件应当是GBK（代码页936）编码");
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8()
                                         << QStringLiteral("是UTF-8编码的");
    QTest::newRow("no GBK character") << zel::text::Gbk::encode(text) + QByteArray("\xFF\xFF,x\r\n")
                                      << QStringLiteral("的第3行不是GBK（代码页936）文字");
    // A UTF-8 line in a GBK file: "中文" reads as a pair that has no character between two that
    // have one.
    QTest::newRow("UTF-8 line in a GBK file") << zel::text::Gbk::encode(text) + QStringLiteral("李四,中文\r\n").toUtf8()
                                              << QStringLiteral("的第3行不是GBK（代码页936）文字");
    QByteArray large = zel::text::Gbk::encode(QStringLiteral("姓名,部门\r\n"));
    // One row takes 13 bytes in GBK: 4 for the name, 1 for the comma, 6 for the department and 2
    // for the line end.
    const QByteArray row = zel::text::Gbk::encode(QStringLiteral("张三,办公室\r\n"));
    for (int i = 0; i < 100000; ++i) // 1.3 MB: the bad line lies in the second block
        large += row;
    QTest::newRow("no GBK character far down")
        << large + QByteArray("\xFF\r\n") << QStringLiteral("的第100002行不是GBK（代码页936）文字");
}

void CsvExchangeTest::importRefusesWhatIsNotGbk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    OfficeLibrary lib;
    auto people = lib.people();
    const QString file = lib.dir.filePath(QStringLiteral("in.csv"));
    writeFile(file, bytes);
    QVERIFY(!ImportCsv(file, people.get()));
    QCOMPARE(messages.size(), 1);
    // The message must give both the reason and the file's name.
    QVERIFY2(messages[0].text.contains(says) && messages[0].text.contains(QStringLiteral("in.csv")),
             qPrintable(messages[0].text));
    QCOMPARE(messages[0].icon, MessageIcon::Error);
    // In the large case 100,000 good rows come before the bad one, and still none of them may
    // remain.
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 人员")).toInt(), 0);
    QCOMPARE(people->recordCount(), 0);
}

void CsvExchangeTest::importPostsThroughTheAttachedRules_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QList<QStringList>>("rows"); // 姓名, 职务, 备注, 编号 of the new rows
    QTest::addColumn<QStringList>("shown");       // the messages
    // The table already holds A001, so the two new records get A002 and A003. 职务 is not among the
    // titles and takes its default, 职员.
    QTest::newRow("defaults and numbers")
        << QStringLiteral("姓名,备注\r\n张三,甲\r\n李四,乙\r\n") << true
        << QList<QStringList>{{"张三", "职员", "甲", "A002"}, {"李四", "职员", "乙", "A003"}} << QStringList{};
    QTest::newRow("the file's value over the default")
        << QStringLiteral("姓名,职务\r\n张三,科长\r\n") << true << QList<QStringList>{{"张三", "科长", "", "A002"}}
        << QStringList{};
    // An empty line is a record like the others: it gets the default and uses up the number A003,
    // so 李四 follows with A004.
    QTest::newRow("an empty line") << QStringLiteral("姓名\r\n张三\r\n\r\n李四\r\n") << true
                                   << QList<QStringList>{{"张三", "职员", "", "A002"},
                                                         {"", "职员", "", "A003"},
                                                         {"李四", "职员", "", "A004"}}
                                   << QStringList{};
    // The quoted memo keeps its line break, its comma and its final "#", and doubled quotes become
    // single ones. The unquoted 三#四 is split into two lines.
    QTest::newRow("a quoted memo")
        << QStringLiteral("姓名,备注\r\n张三,\"一行\r\n二行, \"\"引\"\"#\"\r\n李四,三#四\r\n") << true
        << QList<QStringList>{{"张三", "职员", "一行\r\n二行, \"引\"#", "A002"}, {"李四", "职员", "三\r\n四", "A003"}}
        << QStringList{};
    // Two messages in this order: the rule says what is wrong, then the import says which record
    // stopped it. Records are counted without the title line, so both refused files fail at record
    // 2.
    const QStringList refused = {QStringLiteral("【姓名】字段内容不能重复,请检查!"),
                                 QStringLiteral("导入失败，没有导入任何记录：第 2 条记录不能保存。")};
    QTest::newRow("a value the table holds")
        << QStringLiteral("姓名\r\n张三\r\n王五\r\n李四\r\n") << false << QList<QStringList>{} << refused;
    // The first 张三 was posted within the same import that has not been completed yet; the check
    // for repeated values has to see it all the same.
    QTest::newRow("a value repeated in the file")
        << QStringLiteral("姓名\r\n张三\r\n张三\r\n") << false << QList<QStringList>{} << refused;
}

void CsvExchangeTest::importPostsThroughTheAttachedRules()
{
    QFETCH(QString, csv);
    QFETCH(bool, imported);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, shown);
    OfficeLibrary lib;
    lib.db().execute(QStringLiteral("create table 名册 (ID counter, 姓名 varchar(20), 职务 varchar(20), 备注 memo,"
                                    " 编号 varchar(10))"));
    // Written by SQL and so not through the rules: this row has no 职务, and it must still have none
    // after the import. Its A001 is where the numbering starts.
    lib.db().execute(QStringLiteral("insert into 名册 (姓名, 编号) values ('王五', 'A001')"));
    const QString all = QStringLiteral("select * from 名册 order by ID");
    auto people = lib.people(all);
    RecordRulesContext ctx;
    ctx.title = QStringLiteral("名册");
    ctx.table = QStringLiteral("名册");
    ctx.uniqueFields = QStringList{QStringLiteral("姓名")};
    ctx.autoAddFields = QStringList{QStringLiteral("编号")};
    // Field name and value follow each other in one flat list.
    ctx.defaultValues = QStringList{QStringLiteral("职务"), QStringLiteral("职员")};
    RecordRules rules(ctx, {});
    rules.attach(*people);
    const QString file = lib.dir.filePath(QStringLiteral("rules.csv"));
    writeFile(file, zel::text::Gbk::encode(csv));

    QCOMPARE(ImportCsv(file, people.get()), imported);
    QStringList texts;
    for (const auto& m : std::as_const(messages))
        texts << m.text;
    // Compares the complete list, so an additional message or another order fails as well.
    QCOMPARE(texts, shown);
    const QStringList fields = {"姓名", "职务", "备注", "编号"};
    const QList<QStringList> expected = QList<QStringList>{{"王五", "", "", "A001"}} + rows;
    QCOMPARE(rowsOf(*lib.people(all), fields), expected);
    // The dataset shows the table as it is.
    QCOMPARE(people->state(), zel::db::DataSet::State::Browse);
    // First a new query was compared and now the dataset that took part in the import; after
    // success and after refusal both have to show the same rows.
    QCOMPARE(rowsOf(*people, fields), expected);
}

void CsvExchangeTest::cancelledImportLeavesTheTable()
{
    OfficeLibrary lib;
    lib.addPerson(QStringLiteral("王五"), QStringLiteral("男"), QString(), QString(), QString(), 0);
    auto people = lib.people();
    QString csv = QStringLiteral("姓名,工资\r\n");
    // 2500 records are enough for several progress reports, which the cancelled import below
    // depends on.
    for (int i = 0; i < 2500; ++i)
        csv += QStringLiteral("人%1,%2\r\n").arg(i).arg(i);
    const QString file = lib.dir.filePath(QStringLiteral("many.csv"));
    writeFile(file, zel::text::Gbk::encode(csv));

    QList<std::pair<qint64, qint64>> told;
    QVERIFY(ImportCsv(file, people.get(), [&](qint64 done, qint64 total) {
        told.append({done, total});
        return true;
    }));
    // With at least three reports, the second one comes before the end, so cancelling there really
    // interrupts the work.
    QVERIFY(told.size() >= 3);
    // The last report says that the whole file is done, and each report has to be higher than the
    // one before it.
    QCOMPARE(told.last().first, told.last().second);
    for (qsizetype i = 1; i < told.size(); ++i)
        QVERIFY(told[i].first > told[i - 1].first);
    QCOMPARE(people->recordCount(), 2501);

    // Cancelled on the second report: nothing of this import stays, without a message.
    int calls = 0;
    // The first call returns true and the second false, which stops the import. The table already
    // holds 王五 and the 2500 records of the first run, so it has to stay at 2501.
    QVERIFY(!ImportCsv(file, people.get(), [&](qint64, qint64) { return ++calls < 2; }));
    QVERIFY(messages.isEmpty());
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 人员")).toInt(), 2501);
    QCOMPARE(people->recordCount(), 2501);
    QCOMPARE(people->state(), zel::db::DataSet::State::Browse);
}

// A large import keeps none of its rows in the dataset while they are written; the table is read
// anew at the end, its first and last rows at once (the last record imported current) and the
// rest behind.
void CsvExchangeTest::largeImportReadsTheTableAnew()
{
    OfficeLibrary lib;
    lib.addPerson(QStringLiteral("王五"), QStringLiteral("男"), QString(), QString(), QString(), 0);
    auto people = lib.people(QStringLiteral("select * from 人员"));
    // The number has to be high enough for the table to be still loading when isLoading() is
    // checked right after the import.
    constexpr int Rows = 70000;
    QString csv = QStringLiteral("姓名,工资\r\n");
    for (int i = 0; i < Rows; ++i)
        csv += QStringLiteral("人%1,%2.5\r\n").arg(i).arg(i);
    const QString file = lib.dir.filePath(QStringLiteral("large.csv"));
    writeFile(file, zel::text::Gbk::encode(csv));

    QVERIFY(ImportCsv(file, people.get()));
    QVERIFY(messages.isEmpty());
    QCOMPARE(people->state(), zel::db::DataSet::State::Browse);
    QVERIFY(people->isLoading());
    // The names count from 0, so the last record is 人69999. It has to be readable although the
    // rows in the middle may not have arrived yet.
    QCOMPARE(people->fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("人%1").arg(Rows - 1));
    // Counts and positions are compared only after this wait, because before it the dataset may
    // hold just a part of the table.
    people->waitForLoaded();
    QCOMPARE(people->recordCount(), Rows + 1);
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 人员")).toInt(), Rows + 1);
    // Record numbers start at 1 and 王五 is record 1, so 人0 is record 2 and 人i is record i + 2. For
    // the middle of the table that gives record 35002 with 人35000 and a wage of 35000.5.
    people->setRecNo(2);
    QCOMPARE(people->fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("人0"));
    people->setRecNo(Rows / 2 + 2);
    QCOMPARE(people->fieldByName(QStringLiteral("姓名"))->asString(), QStringLiteral("人%1").arg(Rows / 2));
    QCOMPARE(people->fieldByName(QStringLiteral("工资"))->asFloat(), Rows / 2 + 0.5);
}

// A number or yes/no field gets from the file what it gets from the same text typed in; a text
// it cannot read leaves it empty.
void CsvExchangeTest::numbersReadAsTheFieldReadsThem_data()
{
    QTest::addColumn<QString>("text");
    // Each text is also the name of its data row. The texts hold no commas, because the test puts
    // them into the line as they are.
    for (const char* t : {"12.50", "-3", "0.1", "007", "0", "0.00", "1e3", "1.", ".5", "-", "-0", "1.2.3",
                          "12345678901234567890.123", "0.30000000000000004", "abc", "\" 8.5 \"", "  7.25  ", "１２"})
        QTest::newRow(t) << QString::fromUtf8(t);
    // Whole numbers at the edges of what the direct reading takes.
    for (const char* t : {"+5", "-007", "999999999999999999", "-999999999999999999", "9223372036854775807",
                          "9223372036854775808", "-9223372036854775808", "2.5", "-2.5", "1 2"})
        QTest::newRow(t) << QString::fromUtf8(t);
}

// Puts one text into a double, a bit and an integer field by way of a file, then sets the same
// text on the fields directly. The field's own result is the expected value, so the test needs no
// table of correct answers.
void CsvExchangeTest::numbersReadAsTheFieldReadsThem()
{
    QFETCH(QString, text);
    OfficeLibrary lib;
    lib.db().execute(QStringLiteral("create table 数值 (ID counter, 工资 double, 在用 bit, 数量 integer)"));
    const QString all = QStringLiteral("select * from 数值");
    auto values = lib.people(all);
    const QString file = lib.dir.filePath(QStringLiteral("number.csv"));
    writeFile(file,
              zel::text::Gbk::encode(QStringLiteral("工资,在用,数量\r\n") + text + u',' + text + u',' + text
                                     + QStringLiteral("\r\n")));
    QVERIFY(ImportCsv(file, values.get()));

    // The same text typed into the fields (as the file gives it: unquoted and trimmed).
    QString typed = text.trimmed();
    // Removes only the outer quotes. The text " 8.5 " in quotes keeps its inner blanks, which are
    // then left for the field to deal with.
    if (typed.startsWith(u'"'))
        typed = typed.mid(1, typed.size() - 2);
    auto other = lib.people(all);
    // This record only serves to hold the typed values. It is never posted and is cancelled after
    // the loop, so the table keeps the one imported record.
    other->append();
    int refused = 0;
    for (const QString& name : {QStringLiteral("工资"), QStringLiteral("在用"), QStringLiteral("数量")}) {
        try {
            other->fieldByName(name)->setAsString(typed);
        } catch (const zel::db::DbError&) {
            // A refused text leaves the new record's field as it was, and the value read next is
            // what the import is measured against.
            ++refused;
        }
        const QVariant expected = other->fieldByName(name)->value();
        const QVariant got = lib.db().scalar(QStringLiteral("select ") + name + QStringLiteral(" from 数值"));
        QCOMPARE(got.isNull(), expected.isNull());
        // The integer field is compared as 64-bit numbers because a double would hide differences:
        // 999999999999999999 turns into 1000000000000000000 when converted.
        if (!expected.isNull() && name == QStringLiteral("数量"))
            QCOMPARE(got.toLongLong(), expected.toLongLong());
        else if (!expected.isNull())
            QCOMPARE(got.toDouble(), expected.toDouble());
    }
    other->cancel();
    // A text the fields refuse is told of.
    QCOMPARE(messages.size(), refused > 0 ? 1 : 0);
    if (refused > 0)
        QVERIFY2(messages[0].text.contains(QStringLiteral("有%1个值不能存入对应的字段").arg(refused)),
                 qPrintable(messages[0].text));
}

// Values the fields cannot take are left empty, and the import says how many and where (the
// first ten places).
void CsvExchangeTest::valuesLeftOutAreTold_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("counts"); // 数量 of the records imported
    // 三 and 很多 are not readable as numbers, so records 1 and 3 are named while record 2 keeps its
    // 4. The records themselves are imported, only these values are left empty.
    QTest::newRow("two of three") << QStringLiteral("姓名,数量\r\n甲,三\r\n乙,4\r\n丙,很多\r\n")
                                  << QStringLiteral("共导入数据3条\r\n有2个值不能存入对应的字段，没有导入："
                                                    "第1条记录的“数量”、第3条记录的“数量”。")
                                  << QStringList{"", "4", ""};
    QString many = QStringLiteral("姓名,数量,工资\r\n");
    // Six records with two unreadable values each make 12. The ten places listed are those of
    // records 1 to 5, in the order of the file's columns, and 等 stands for the remaining two.
    for (int i = 1; i <= 6; ++i)
        many += QStringLiteral("人%1,多,高\r\n").arg(i);
    QTest::newRow("more than ten") << many
                                   << QStringLiteral(
                                          "共导入数据6条\r\n有12个值不能存入对应的字段，没有导入："
                                          "第1条记录的“数量”、第1条记录的“工资”、第2条记录的“数量”、第2条记录的“工资”、"
                                          "第3条记录的“数量”、第3条记录的“工资”、第4条记录的“数量”、第4条记录的“工资”、"
                                          "第5条记录的“数量”、第5条记录的“工资”等。")
                                   << QStringList(6);
    // Titles beyond the 1,023 columns an import maps are said, never dropped unseen.
    QString wide = QStringLiteral("姓名,数量");
    // The loop adds 1023 titles to the first two, 1025 in all. Two lie beyond the limit, starting
    // with column 1024. The data line has just two values, so the warning depends on the titles
    // alone.
    for (int i = 3; i <= 1025; ++i)
        wide += QStringLiteral(",列%1").arg(i);
    QTest::newRow("1025 columns") << wide + QStringLiteral("\r\n甲,5\r\n")
                                  << QStringLiteral(
                                         "共导入数据1条\r\n文件有1025列，最多导入1023列：第1024列起的2列没有导入。")
                                  << QStringList{"5"};
}

void CsvExchangeTest::valuesLeftOutAreTold()
{
    QFETCH(QString, csv);
    QFETCH(QString, shown);
    QFETCH(QStringList, counts);
    OfficeLibrary lib;
    auto people = lib.people();
    const QString file = lib.dir.filePath(QStringLiteral("count.csv"));
    writeFile(file, zel::text::Gbk::encode(csv));
    // The import counts as successful although something was left out; the warning is what tells
    // the user.
    QVERIFY(ImportCsv(file, people.get()));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, shown);
    QCOMPARE(messages[0].icon, MessageIcon::Warning);
    QCOMPARE(messages[0].caption, QStringLiteral("系统提示"));
    QStringList got;
    for (const QStringList& r : rowsOf(*lib.people(QStringLiteral("select * from 人员 order by ID")), {"数量"}))
        got << r[0];
    QCOMPARE(got, counts);
}

// The rest column is what remains of the line after one value and its comma have been taken off.
void CsvExchangeTest::nextValue_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("rest");
    // Blanks around the value are dropped, but the rest keeps its leading blank; that is left to
    // the next call.
    QTest::newRow("plain") << QStringLiteral(" a , b,c") << QStringLiteral("a") << QStringLiteral(" b,c");
    QTest::newRow("last value") << QStringLiteral("abc ") << QStringLiteral("abc") << QString();
    QTest::newRow("empty") << QStringLiteral("   ") << QString() << QString();
    // The comma inside the quotes belongs to the value. What stands between the closing quote and
    // the next comma, here x, is dropped.
    QTest::newRow("quoted with comma") << QStringLiteral("\"a,b\"x,c") << QStringLiteral("a,b") << QStringLiteral("c");
    QTest::newRow("doubled quote") << QStringLiteral("\"称\"\"赵科\"\"\",d") << QStringLiteral("称\"赵科\"")
                                   << QStringLiteral("d");
    QTest::newRow("empty value") << QStringLiteral(",b") << QString() << QStringLiteral("b");
}

void CsvExchangeTest::nextValue()
{
    QFETCH(QString, line);
    QFETCH(QString, value);
    QFETCH(QString, rest);
    QString got;
    // The line is changed in place: the call removes the value it returns, so repeated calls walk
    // along the line.
    CsvNextValue(line, got);
    QCOMPARE(got, value);
    QCOMPARE(line, rest);
}

// The import reads a file with a scanner of its own (no list per record); the values it stores
// are the values the CSV reader of the previews gives, in awkward files as well.
void CsvExchangeTest::importReadsValuesAsTheReaderDoes_data()
{
    QTest::addColumn<QString>("records"); // after the header line "甲,乙,丙"
    // These rows give only the input. The expected values come from CsvReader when the test runs,
    // so a new awkward file needs no more than a row here.
    QTest::newRow("blanks around quotes") << QStringLiteral(" \"a,b\" , c ,\t\"d\"\t\r\n");
    QTest::newRow("text after the closing quote") << QStringLiteral("\"ab\"cd,\"e\"\"\"x,f\r\n");
    QTest::newRow("quote inside an unquoted value") << QStringLiteral("a\"b,c\"\"d,e\r\n");
    QTest::newRow("no closing quote") << QStringLiteral("x,\"open,still\r\nopen");
    // A lone carriage return, a lone line feed and the end of the file each end a record in this
    // row.
    QTest::newRow("line ends of one character") << QStringLiteral("a,b\rc,d\ne,f");
    QTest::newRow("empty values and lines") << QStringLiteral(",,\r\n\r\n , ,\r\n\"\",\"\"\r\n");
    QTest::newRow("more values than titles") << QStringLiteral("1,2,3,4,5\r\n6\r\n");
    QTest::newRow("memo line marks") << QStringLiteral("a#b,\"c#d\",e\r\n");
    QTest::newRow("no line end at the end") << QStringLiteral("a,b,c");
    // The file is read a megabyte at a time: records, quoted line breaks and a line longer than
    // that cross the block ends.
    QString many;
    // About 1.4 MB in GBK, with a quoted line break in each record, so the end of the first block
    // falls somewhere inside the repeated pattern.
    for (int i = 0; i < 40000; ++i)
        many += QStringLiteral("中文%1,\"多行\r\n值, %1\",x%1\r\n").arg(i);
    QTest::newRow("records across blocks") << many;
    // The first value takes about 1.7 MB, since each of its 700,000 Chinese characters needs two
    // bytes. The unquoted value of 1.2 MB and a short last record follow it.
    QTest::newRow("a value longer than a block") << QStringLiteral("\"") + QString(700000, u'长')
            + QStringLiteral("\r\n") + QString(300000, u'x') + QStringLiteral("\",b,c\r\n") + QString(1200000, u'y')
            + QStringLiteral(",d,e\r\nf,g,h\r\n");
}

void CsvExchangeTest::importReadsValuesAsTheReaderDoes()
{
    QFETCH(QString, records);
    OfficeLibrary lib;
    // Only 甲 is a memo field, so only there does an unquoted "#" stand for a line break; 乙 and 丙
    // keep it as a plain character.
    lib.db().execute(QStringLiteral("create table 三列 (ID counter, 甲 memo, 乙 varchar(50), 丙 varchar(50))"));
    auto table = lib.people(QStringLiteral("select * from 三列 order by ID"));
    const QString text = QStringLiteral("甲,乙,丙\r\n") + records;
    const QString file = lib.dir.filePath(QStringLiteral("awkward.csv"));
    writeFile(file, zel::text::Gbk::encode(text));
    QVERIFY(ImportCsv(file, table.get()));
    QVERIFY(messages.isEmpty());

    QList<QStringList> expected;
    zel::office::CsvReader reader(text);
    // Passes over the title line, which the import uses for matching and does not store.
    reader.readRecord();
    while (!reader.atEnd()) {
        QStringList values = reader.readRecord();
        // Brings each record to the three titles: "1,2,3,4,5" is cut to 1, 2 and 3, and "6" is
        // filled up with two empty values.
        values.resize(3);
        // The reader knows nothing of memo marks, so the test applies that rule itself, to the
        // first value and only when it was not quoted: a#b becomes two lines. value(0) gives false
        // where the record has no entry.
        if (!reader.quoted().value(0))
            values[0].replace(QLatin1Char('#'), QStringLiteral("\r\n"));
        expected << values;
    }
    // Orders by ID, so the records are also checked to have been stored in the order of the file.
    QCOMPARE(rowsOf(*lib.people(QStringLiteral("select * from 三列 order by ID")), {"甲", "乙", "丙"}), expected);
}

QTEST_GUILESS_MAIN(CsvExchangeTest)
#include "CsvExchangeTest.moc"
