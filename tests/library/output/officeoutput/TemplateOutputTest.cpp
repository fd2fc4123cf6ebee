// Template output: the bookmark setting grammar, the menu caption rule, decimal products;
// the Word merge of the template fixtures (one document per record, bookmarks, Chinese dates,
// pictures, detail tables, today's date, form fields), its WPS variant and the Excel merge
// (rows from the first row, "序号", joined fields, products, borders), read back by our readers
// and by LibreOffice; and the messages of templates that cannot be used.

#include "OfficeLibrary.h"
#include "support/OfficeFixtures.h"

#include "library/output/TemplateOutput.h"
#include "platform/db/Field.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/XlsxDocument.h"

#include <QtTest>

using namespace zel;

using testsupport::messages;
using testsupport::OfficeLibrary;
using testsupport::openedDocuments;
using zel::office::DocxDocument;
using zel::office::LibreOffice;
using zel::office::XlsxDocument;

namespace {

// The library of a test with the template files below the program folder ("模板\...").
class TemplateLibrary : public OfficeLibrary {
public:
    // The base constructor has already made this folder the ProgramDir, so a stored name such as
    // 模板\人员名册.xlsx leads to the copies made here. Each test gets its own copies and may add or
    // change files.
    TemplateLibrary()
    {
        QDir(program.path()).mkpath(QStringLiteral("模板"));
        for (const char* name : {"人员登记表.docx", "人员登记表.doc", "人员登记表-套打.docx", "人员名册.xlsx"})
            testsupport::copyFixture(QStringLiteral("templates/") + QString::fromUtf8(name), templates());
        // No overprint of form fields unless a test asks for it.
    }
    QString templates() const { return program.filePath(QStringLiteral("模板")); }
    // Looks for one of the copied files to tell whether the shared fixtures were there. Tests that
    // open a template skip themselves when it is missing.
    bool haveFixtures() const { return QFileInfo::exists(templates() + QStringLiteral("/人员登记表.docx")); }

    // Stores a template row and its rules, each a field with a bookmark setting, and returns the
    // id that the output routines take. An empty list gives a template without rules, which the
    // Word and the WPS output treat differently.
    int addWordTemplate(const QString& dotName, const QList<std::pair<QString, QString>>& rules)
    {
        db().execute(QStringLiteral("insert into usys_dotab (TableName, AppName, DotName) values ('人员', :a, :d)"),
                     {{"a", appTitle}, {"d", dotName}});
        // The row just inserted has the largest id, because the ids grow and nothing else writes
        // to this database.
        const int id = db().scalar(QStringLiteral("select max(Tableid) from usys_dotab")).toInt();
        for (const auto& [field, bookmark] : rules)
            db().execute(QStringLiteral("insert into usys_dotab1 (Tableid, Field, BookMark) values (:i, :f, :b)"),
                         {{"i", id}, {"f", field}, {"b", bookmark}});
        return id;
    }
    // As addWordTemplate, but a rule pairs a field with a column number counted from 1. The field
    // may also be a joined list such as 部门,职务 or a product such as 单价*数量.
    int addExcelTemplate(const QString& file, const QString& sheet, int firstRow,
                         const QList<std::pair<QString, int>>& rules)
    {
        db().execute(QStringLiteral("insert into usys_xlstab (TableName, AppName, xlsFileName, Firstrow, sheetname,"
                                    " reportname) values ('人员', :a, :f, :r, :s, '人员名册')"),
                     {{"a", appTitle}, {"f", file}, {"r", firstRow}, {"s", sheet}});
        const int id = db().scalar(QStringLiteral("select max(Tableid) from usys_xlstab")).toInt();
        for (const auto& [field, col] : rules)
            db().execute(QStringLiteral("insert into usys_xlstab1 (Tableid, Field, col) values (:i, :f, :c)"),
                         {{"i", id}, {"f", field}, {"c", col}});
        return id;
    }
};

// Each pair is a field, then a setting: the bookmark with an optional cut or the Chinese date
// form. The birth date serves two bookmarks: 1985-02-03 gives 1985-02 through 1,7 and 一九八五年二月三日
// through 日期大写. For the ID number 110105198502030011, the cut 7,8 gives 19850203.
const QList<std::pair<QString, QString>> StandardRules = {
    {"姓名", "姓名"},
    {"性别", "性别"},
    {"出生年月", "出生年月,1,7"},
    {"部门", "部门"},
    {"身份证号", "身份证号,7,8"},
    {"出生年月", "日期大写,日期大写"},
    {"照片", "照片"},
    {"@GRID1", "@GRID1"},
};

// The people differ where the merge has to decide: the first has no picture, the second a PNG, and
// the third a JPEG and a birth date that is a word, not a date.
void addThreePeople(OfficeLibrary& lib)
{
    lib.addPerson(QStringLiteral("刘洋"), QStringLiteral("男"), QStringLiteral("1985-02-03"), QStringLiteral("办公室"),
                  QStringLiteral("110105198502030011"), 5200.5);
    lib.addPerson(QStringLiteral("李娜"), QStringLiteral("女"), QStringLiteral("1980-05-01"), QStringLiteral("财务科"),
                  QStringLiteral("11010519800501002X"), 4800, QString(), testsupport::pictureBytes(),
                  QStringLiteral(".png"));
    lib.addPerson(QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("不详"), QStringLiteral("人事科"),
                  QStringLiteral("073184123456"), 0, QString(), testsupport::pictureBytes("JPEG"),
                  QStringLiteral(".jpg"));
}

// The family table of the current person, as a detail grid shows it.
DataSetRecordSource::DetailFn familyOf(zel::db::DataSet& people)
{
    // The function keeps a reference to the dataset and reads the name at each call, so the rows
    // follow the current record while the output moves through the table. The dataset must outlive
    // it.
    return [&people](int n) -> std::optional<DetailTable> {
        // Just the table number 1, as in @GRID1, exists; nullopt says there is no such detail
        // table.
        if (n != 1)
            return std::nullopt;
        const QString name = people.fieldByName(QStringLiteral("姓名"))->asString();
        // Headings first, then the rows. The name inside the rows shows whose record was current,
        // and the comma in the work place must not split the cell.
        return DetailTable{{"称谓", "姓名", "工作单位"},
                           {{"父亲", name + QStringLiteral("父"), QStringLiteral("红星厂, 车间")},
                            {"母亲", name + QStringLiteral("母"), QStringLiteral("退休")}}};
    };
}

// The form the output writes into 当前日期: plain digits with two places for month and day, so 5 March
// 2024 is 2024年03月05日. The Chinese date of a bookmark setting spells its numbers in characters
// instead.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日"));
}

} // namespace

class TemplateOutputTest : public QObject {
    Q_OBJECT
    // The documents folder of each test: what it saves, and nothing in the user's home.
    std::unique_ptr<QTemporaryDir> documents_;
    // The outputs create this folder below the documents folder; the tests expect it both in the
    // paths of the opened files and in the status text.
    QString savedFolder() const { return documents_->filePath(QStringLiteral("zel2000")); }
private slots:
    // QtTest calls this before every test function and every data row. Each starts with an empty
    // documents folder, without which the expected numbers in the file names would depend on
    // earlier tests.
    void init()
    {
        // Replacing the pointer deletes the previous folder with all that was saved in it.
        documents_ = std::make_unique<QTemporaryDir>();
        qputenv("ZEL_DOCUMENTS_DIR", QFile::encodeName(documents_->path()));
    }
    void bookmarkSetting_data();
    void bookmarkSetting();
    void badSettingIsRefused();
    void menuCaption_data();
    void menuCaption();
    void templateMenus();
    void decimalProduct_data();
    void decimalProduct();
    void wordMergeOfAllRecords();
    void wordMergeOfTheCurrentNRecords();
    void wordTemplateWithoutRules();
    void wordTemplateInWord97Format();
    void missingWordTemplate();
    void overprintFillsFormFields();
    void directPrinting();
    void wpsVariant();
    void excelMerge();
    void excelMergeMessages();
};

// The columns are the setting, the field's value, the expected bookmark name and the expected
// text. Positions in a setting count from 1.
void TemplateOutputTest::bookmarkSetting_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("bookmark");
    QTest::addColumn<QString>("text");
    // Blanks around the name are dropped. A whole value gets one trailing space, which is why
    // later tests expect a space after names and departments but none after a cut value.
    QTest::newRow("name alone") << QStringLiteral(" 姓名 ") << QStringLiteral("张三") << QStringLiteral("姓名")
                                << QStringLiteral("张三 ");
    // Of 11010519800501002X the first six characters are skipped, and the eight from the seventh
    // on are 19800501.
    QTest::newRow("start and length") << QStringLiteral("出生,7,8") << QStringLiteral("11010519800501002X")
                                      << QStringLiteral("出生") << QStringLiteral("19800501");
    // Without a length the rest of the value is taken: from the second of three characters, two
    // remain.
    QTest::newRow("start only") << QStringLiteral("名,2") << QStringLiteral("欧阳修") << QStringLiteral("名")
                                << QStringLiteral("阳修");
    QTest::newRow("first four") << QStringLiteral("年,1,4") << QStringLiteral("2018-05-01") << QStringLiteral("年")
                                << QStringLiteral("2018");
    // A start behind the last character gives an empty text and no error.
    QTest::newRow("past the end") << QStringLiteral("x,9,3") << QStringLiteral("abc") << QStringLiteral("x")
                                  << QString();
    // The year is written digit by digit, month and day as numbers, without leading zeros.
    QTest::newRow("Chinese date") << QStringLiteral("出生日期,日期大写") << QStringLiteral("1980-05-01")
                                  << QStringLiteral("出生日期") << QStringLiteral("一九八〇年五月一日");
    // The time is left out; 09 becomes 九 and 18 becomes 十八.
    QTest::newRow("Chinese date with time") << QStringLiteral("d,日期大写") << QStringLiteral("2018-09-18 10:30:00")
                                            << QStringLiteral("d") << QStringLiteral("二〇一八年九月十八日");
    // A value that is no date leaves the bookmark empty; the original text is not put in its
    // place.
    QTest::newRow("not a date") << QStringLiteral("d,日期大写") << QStringLiteral("不详") << QStringLiteral("d")
                                << QString();
    // It has the shape of a date, but February has no 30th, so it counts as no date.
    QTest::newRow("impossible date") << QStringLiteral("d,日期大写") << QStringLiteral("2018-02-30")
                                     << QStringLiteral("d") << QString();
}

// Parsing looks at the setting alone; the value joins in the second step. A faulty setting is thus
// found without any record, as the next test shows.
void TemplateOutputTest::bookmarkSetting()
{
    QFETCH(QString, spec);
    QFETCH(QString, value);
    QFETCH(QString, bookmark);
    QFETCH(QString, text);
    const BookmarkSpec s = ParseBookmarkSpec(spec);
    QCOMPARE(s.bookmark, bookmark);
    QCOMPARE(BookmarkText(s, value), text);
}

// The same fault shows in two ways: the parser throws a TemplateError naming the setting, and the
// output routine turns it into one message and returns false.
void TemplateOutputTest::badSettingIsRefused()
{
    // In turn a start that is no number, a length that is no number, one part too many, and a word
    // that is not the full 日期大写.
    for (const char* spec : {"姓名,x", "姓名,1,y", "姓名,1,2,3", "姓名,日期"}) {
        try {
            ParseBookmarkSpec(QString::fromUtf8(spec));
            // Reached when nothing was thrown; QFAIL then names the setting that was accepted.
            QFAIL(spec);
        } catch (const TemplateError& e) {
            QVERIFY(e.message().contains(QString::fromUtf8(spec)));
        }
    }
    // In an output: the message names the rule and no document is made.
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    addThreePeople(lib);
    // The first rule is good and the second has a Chinese numeral for its start, so one bad rule
    // is enough to stop the whole output.
    const int id = lib.addWordTemplate(QStringLiteral("模板\\人员登记表.docx"),
                                       {{"姓名", "姓名"}, {"身份证号", "身份证号,七"}});
    auto people = lib.people();
    DataSetRecordSource source(*people);
    QVERIFY(!WordTemplateOutput(id, QStringLiteral("模板\\人员登记表.docx"), source, {}));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text.contains(QStringLiteral("身份证号,七")));
    QVERIFY(openedDocuments.isEmpty());
}

// The name is trimmed, cut after its first backslash, and then loses five characters from the
// first .doc on. Five fits .docx; a name ending in .doc has four to lose.
void TemplateOutputTest::menuCaption_data()
{
    QTest::addColumn<QString>("dotName");
    QTest::addColumn<QString>("caption");
    QTest::newRow("folder and .doc") << QStringLiteral(" 模板\\人员登记表.doc ") << QStringLiteral("人员登记表");
    // The text up to the first backslash goes and the second folder stays. The ending .dot does
    // not contain .doc and is kept.
    QTest::newRow("only the first folder") << QStringLiteral("a\\b\\c.dot") << QStringLiteral("b\\c.dot");
    QTest::newRow(".docx loses five characters") << QStringLiteral("登记表.docx") << QStringLiteral("登记表");
    // The first .doc stands inside the name, so .docu is removed and x is joined to ment.dot.
    QTest::newRow(".doc inside the name") << QStringLiteral("x.document.dot") << QStringLiteral("xment.dot");
    QTest::newRow("no folder, no .doc") << QStringLiteral("表.wps") << QStringLiteral("表.wps");
}

void TemplateOutputTest::menuCaption()
{
    QFETCH(QString, dotName);
    QFETCH(QString, caption);
    QCOMPARE(WordTemplateCaption(dotName), caption);
}

// Menus are built from the table rows alone and no template is opened, so this test runs without
// the shared fixtures.
void TemplateOutputTest::templateMenus()
{
    TemplateLibrary lib;
    // No template is stored yet; an empty menu is hidden.
    QVERIFY(!WordTemplateMenu(lib.appTitle).visible);
    // Stored with blanks on both sides: the hint below is the trimmed file name, and the caption
    // follows the rule of menuCaption.
    lib.addWordTemplate(QStringLiteral("  模板\\人员登记表.docx "), {});
    lib.addWordTemplate(QString(), {});
    lib.addExcelTemplate(QStringLiteral("模板\\人员名册.xlsx"), QStringLiteral("人员名册"), 3, {});
    const TemplateMenu word = WordTemplateMenu(lib.appTitle);
    QVERIFY(word.visible);
    QCOMPARE(word.items.size(), 1); // a row without a file gives no item
    QCOMPARE(word.items[0].caption, QStringLiteral("人员登记表"));
    QCOMPARE(word.items[0].hint, QStringLiteral("模板\\人员登记表.docx"));
    const TemplateMenu excel = ExcelTemplateMenu(lib.appTitle);
    QVERIFY(excel.visible);
    QCOMPARE(excel.items.size(), 1);
    QCOMPARE(excel.items[0].caption, QStringLiteral("人员名册"));
    // Another application has none of them.
    QVERIFY(!WordTemplateMenu(QStringLiteral("设备管理")).visible);
    QVERIFY(!ExcelTemplateMenu(QStringLiteral("设备管理")).visible);
}

// The factors are texts, as they come from fields. QCOMPARE allows doubles a tiny relative
// difference, but an expected zero has to be met exactly.
void TemplateOutputTest::decimalProduct_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("product");
    QTest::newRow("decimals") << QStringLiteral("2.5") << QStringLiteral("4") << 10.0;
    QTest::newRow("money") << QStringLiteral("19.99") << QStringLiteral("3") << 59.97;
    QTest::newRow("tenths") << QStringLiteral("0.1") << QStringLiteral("0.2") << 0.02;
    QTest::newRow("negative") << QStringLiteral("-1.5") << QStringLiteral("2") << -3.0;
    // An empty field counts as zero, unlike a text that is no number, which gives no product at
    // all.
    QTest::newRow("empty is zero") << QString() << QStringLiteral("3") << 0.0;
    QTest::newRow("exponent") << QStringLiteral("1e3") << QStringLiteral("2") << 2000.0;
}

void TemplateOutputTest::decimalProduct()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, product);
    const std::optional<double> p = MultiplyDecimals(a, b);
    // Must come before the value is read: on failure QVERIFY returns, and an empty optional is
    // never dereferenced.
    QVERIFY(p);
    QCOMPARE(*p, product);
    // No value, not zero, lets a caller tell bad data from a product that really is zero.
    QVERIFY(!MultiplyDecimals(QStringLiteral("abc"), QStringLiteral("2")));
}

// One document for each record, although the cursor starts on the second. Each of the three is
// then opened to check a different side: cuts and dates, a PNG, and a JPEG together with a value
// that is no date.
void TemplateOutputTest::wordMergeOfAllRecords()
{
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    addThreePeople(lib);
    const int id = lib.addWordTemplate(QStringLiteral("模板\\人员登记表.docx"), StandardRules);
    auto people = lib.people();
    // Starting in the middle shows both that range 1 goes back to the first record and that the
    // cursor returns here afterwards.
    people->setRecNo(2);
    QStringList status;
    {
        // The detail function reads from the same dataset that the source moves, so each document
        // gets the family of its own person.
        DataSetRecordSource source(*people, familyOf(*people));
        TemplateOutputHooks hooks;
        hooks.status = [&](const QString& s) { status << s; };
        // The hook fills in what the user would choose. Range 1 takes all records, and returning
        // true goes on with the output.
        hooks.chooseRange = [](OutputChoice& c) {
            c.range = 1;
            return true;
        };
        QVERIFY(WordTemplateOutput(id, QStringLiteral("模板\\人员登记表.docx"), source, hooks));
    }
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
    // Kept in the documents folder, which the status names.
    QCOMPARE(status, (QStringList{"正在生成数据文件", QStringLiteral("文件保存在“%1”").arg(savedFolder())}));
    QCOMPARE(people->recNo(), 2);
    // Opened in record order, so index 0 is the document of the first person.
    QCOMPARE(openedDocuments.size(), 3);
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(openedDocuments[n - 1], QDir(savedFolder()).filePath(QStringLiteral("人员登记表-%1.docx").arg(n)));

    DocxDocument first = DocxDocument::load(openedDocuments[0]);
    // The rule is the name alone, so the value ends with a space; the cut values below do not.
    QCOMPARE(first.bookmarkText(QStringLiteral("姓名")), QStringLiteral("刘洋 "));
    QCOMPARE(first.bookmarkText(QStringLiteral("出生年月")), QStringLiteral("1985-02"));
    QCOMPARE(first.bookmarkText(QStringLiteral("身份证号")), QStringLiteral("19850203"));
    QCOMPARE(first.bookmarkText(QStringLiteral("日期大写")), QStringLiteral("一九八五年二月三日"));
    // No rule names this bookmark; the output fills it with today's date by itself.
    QCOMPARE(first.bookmarkText(QStringLiteral("当前日期")), today());
    QCOMPARE(first.pictureCount(), 0);
    // Tables count from 0, so this is the second table of the document. Its row 0 holds the
    // headings and row 1 the father.
    QCOMPARE(first.tableText(1).value(1), (QStringList{"父亲", "刘洋父", "红星厂, 车间"}));
    DocxDocument second = DocxDocument::load(openedDocuments[1]);
    QCOMPARE(second.bookmarkText(QStringLiteral("姓名")), QStringLiteral("李娜 "));
    QCOMPARE(second.pictureCount(), 1);
    DocxDocument third = DocxDocument::load(openedDocuments[2]);
    QCOMPARE(third.bookmarkText(QStringLiteral("日期大写")), QString()); // 不详 is no date
    QCOMPARE(third.pictureCount(), 1);                                   // a JPEG picture
    QCOMPARE(third.tableText(1).value(2), (QStringList{"母亲", "张三母", "退休"}));

    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    // The text as LibreOffice reads it, to show that the document is understood by a program other
    // than the one that wrote it.
    const QString text = testsupport::libreOfficeText(openedDocuments[1]);
    QVERIFY2(text.contains(QStringLiteral("姓名\n李娜")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("出生日期（大写）\n一九八〇年五月一日")));
    QVERIFY(text.contains(QStringLiteral("填表日期：") + today()));
    QVERIFY(text.contains(QStringLiteral("李娜父")));
    QTemporaryDir again;
    // After LibreOffice has loaded and saved the document the picture is still there. The new copy
    // goes to a folder of its own.
    QCOMPARE(DocxDocument::load(testsupport::libreOfficeResave(openedDocuments[1], again.path())).pictureCount(), 1);
}

// Covers a range that begins at the current record, and then the cancelled choice.
void TemplateOutputTest::wordMergeOfTheCurrentNRecords()
{
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    for (int i = 1; i <= 6; ++i)
        lib.addPerson(QStringLiteral("人员%1").arg(i), QStringLiteral("男"), QString(), QString(), QString(), i);
    const int id = lib.addWordTemplate(QStringLiteral("模板\\人员登记表.docx"), {{"姓名", "姓名"}});
    auto people = lib.people();
    // Five records from the fourth on would reach the eighth, but there are six: the output stops
    // at the end with records 4, 5 and 6 and reports no failure.
    people->setRecNo(4);
    {
        DataSetRecordSource source(*people);
        TemplateOutputHooks hooks;
        // Range 2 starts at the current record and takes at most recordCount records.
        hooks.chooseRange = [](OutputChoice& c) {
            c.range = 2;
            c.recordCount = 5;
            return true;
        };
        QVERIFY(WordTemplateOutput(id, QStringLiteral("模板\\人员登记表.docx"), source, hooks));
    }
    QCOMPARE(openedDocuments.size(), 3);
    QStringList names;
    for (const QString& f : openedDocuments)
        names << DocxDocument::load(f).bookmarkText(QStringLiteral("姓名"));
    QCOMPARE(names, (QStringList{"人员4 ", "人员5 ", "人员6 "}));
    QCOMPARE(people->recNo(), 4);

    // Cancelling the options makes nothing.
    openedDocuments.clear();
    DataSetRecordSource source(*people);
    TemplateOutputHooks hooks;
    // Returning false cancels: the output then returns false and opens nothing.
    hooks.chooseRange = [](OutputChoice&) { return false; };
    QVERIFY(!WordTemplateOutput(id, QStringLiteral("模板\\人员登记表.docx"), source, hooks));
    QVERIFY(openedDocuments.isEmpty());
}

// Without rules each bookmark is filled from the field of the same name. No setting cuts anything,
// so the birth date is the whole 1980-05-01 with its trailing space, where the standard rules
// would give 1980-05.
void TemplateOutputTest::wordTemplateWithoutRules()
{
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    addThreePeople(lib);
    const int id = lib.addWordTemplate(QStringLiteral("人员登记表.docx"), {});
    // A bare name lies in the program folder.
    QFile::copy(lib.templates() + QStringLiteral("/人员登记表.docx"),
                lib.program.filePath(QStringLiteral("人员登记表.docx")));
    auto people = lib.people();
    people->setRecNo(2);
    DataSetRecordSource source(*people);
    // With empty hooks nobody chooses a range, and one document is made, for the current record.
    QVERIFY(WordTemplateOutput(id, QStringLiteral("人员登记表.docx"), source, {}));
    QCOMPARE(openedDocuments.size(), 1);
    DocxDocument doc = DocxDocument::load(openedDocuments[0]);
    QCOMPARE(doc.bookmarkText(QStringLiteral("姓名")), QStringLiteral("李娜 "));
    QCOMPARE(doc.bookmarkText(QStringLiteral("部门")), QStringLiteral("财务科 "));
    QCOMPARE(doc.bookmarkText(QStringLiteral("出生年月")), QStringLiteral("1980-05-01 "));
    // The picture bookmark is matched by its field name as well and takes a picture, not text.
    QCOMPARE(doc.pictureCount(), 1);
}

// The older .doc format needs LibreOffice to be read, so the test skips without it. The result is
// a .docx whatever the template was.
void TemplateOutputTest::wordTemplateInWord97Format()
{
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    addThreePeople(lib);
    const int id = lib.addWordTemplate(QStringLiteral("模板\\人员登记表.doc"), StandardRules);
    auto people = lib.people();
    DataSetRecordSource source(*people, familyOf(*people));
    // The query has just been opened and stands on its first record, and without hooks that is the
    // one record written.
    QVERIFY(WordTemplateOutput(id, QStringLiteral("模板\\人员登记表.doc"), source, {}));
    QCOMPARE(openedDocuments.size(), 1);
    QVERIFY(openedDocuments[0].endsWith(QStringLiteral("人员登记表-1.docx")));
    DocxDocument doc = DocxDocument::load(openedDocuments[0]);
    QCOMPARE(doc.bookmarkText(QStringLiteral("姓名")), QStringLiteral("刘洋 "));
    // Table 1, first row below the headings, second cell: the detail table too has survived the
    // change of format.
    QCOMPARE(doc.tableText(1).value(1).value(1), QStringLiteral("刘洋父"));
}

// Three cases: no template defined, a template whose file is missing, and a missing file that a
// hook supplies.
void TemplateOutputTest::missingWordTemplate()
{
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    addThreePeople(lib);
    auto people = lib.people();
    {
        DataSetRecordSource source(*people);
        // The id 0 belongs to no stored template, so the message explains how to define one.
        QVERIFY(!WordTemplateOutput(0, QStringLiteral("x.docx"), source, {}));
    }
    // value(0) gives an empty message when none was recorded, so the comparison fails with a
    // readable difference.
    QCOMPARE(messages.value(0).text,
             QStringLiteral("Word模板没定义，无法调用。定义方法：\r\n选择菜单：系统->模板定义:Word模板"));

    messages.clear();
    // The row and its rule exist but the file does not, which gets another message than an
    // undefined template.
    const int id = lib.addWordTemplate(QStringLiteral("模板\\新表.docx"), {{"姓名", "姓名"}});
    // The message shows the full path below the program folder with the separators of the
    // platform, not the name as stored.
    const QString expected = QDir::toNativeSeparators(lib.templates() + QStringLiteral("/新表.docx"));
    {
        DataSetRecordSource source(*people);
        QVERIFY(!WordTemplateOutput(id, QStringLiteral("模板\\新表.docx"), source, {}));
    }
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("模板文件\"%1\"没有发现！").arg(expected));
    QCOMPARE(messages[0].caption, QStringLiteral("错误提示"));

    // With a fetch the output goes on with the file that arrived.
    messages.clear();
    QStringList status;
    DataSetRecordSource source(*people);
    TemplateOutputHooks hooks;
    hooks.status = [&](const QString& s) { status << s; };
    // The hook gets the path at which the template is expected. Putting a file there is enough;
    // the output looks again and goes on.
    hooks.fetchTemplate = [&](const QString& path) {
        QFile::copy(lib.templates() + QStringLiteral("/人员登记表.docx"), path);
    };
    QVERIFY(WordTemplateOutput(id, QStringLiteral("模板\\新表.docx"), source, hooks));
    // The first status, sent for the download, so the user knows why the output waits.
    QCOMPARE(status.value(0), QStringLiteral("【%1】正在下载中，请梢等！").arg(expected));
    QCOMPARE(openedDocuments.size(), 1);
}

// With formFields set the values go into the form fields of the template instead of its bookmarks.
void TemplateOutputTest::overprintFillsFormFields()
{
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    addThreePeople(lib);
    // The picture field is aimed at the form field 性别. The first person has no picture, so this
    // field has to end up empty and not keep its earlier text.
    const int id = lib.addWordTemplate(QStringLiteral("模板\\人员登记表-套打.docx"),
                                       {{"姓名", "姓名"}, {"部门", "部门"}, {"照片", "性别"}});
    auto people = lib.people();
    DataSetRecordSource source(*people);
    TemplateOutputHooks hooks;
    hooks.chooseRange = [](OutputChoice& choice) {
        choice.formFields = true;
        return true;
    };
    QVERIFY(WordTemplateOutput(id, QStringLiteral("模板\\人员登记表-套打.docx"), source, hooks));
    DocxDocument doc = DocxDocument::load(openedDocuments.value(0));
    QCOMPARE(doc.formFieldText(QStringLiteral("姓名")), QStringLiteral("刘洋 "));
    QCOMPARE(doc.formFieldText(QStringLiteral("部门")), QStringLiteral("办公室 "));
    QCOMPARE(doc.formFieldText(QStringLiteral("性别")), QString()); // an empty picture empties the field
}

// First printing through the hook, then the fallback when there is no hook.
void TemplateOutputTest::directPrinting()
{
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    addThreePeople(lib);
    const int id = lib.addWordTemplate(QStringLiteral("模板\\人员登记表.docx"), {{"姓名", "姓名"}});
    auto people = lib.people();
    QStringList printed;
    // The hook is global and refers to the local list above, so it has to be taken away before
    // that list ends, which happens below.
    PrintDocumentHook = [&](const QString& f) {
        printed << f;
        return true;
    };
    {
        DataSetRecordSource source(*people);
        TemplateOutputHooks hooks;
        hooks.chooseRange = [](OutputChoice& c) {
            c.range = 1;
            // Asks for printing: the three documents go to the hook, and none is opened.
            c.showDocument = false;
            return true;
        };
        QVERIFY(WordTemplateOutput(id, QStringLiteral("模板\\人员登记表.docx"), source, hooks));
    }
    QCOMPARE(printed.size(), 3);
    QVERIFY(openedDocuments.isEmpty());
    // One message for the whole run, not one for each document.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("打印完成!"));

    // Without a way to print, the documents are shown with a message; nothing says printed.
    messages.clear();
    PrintDocumentHook = {};
    DataSetRecordSource source(*people);
    TemplateOutputHooks hooks;
    // The range stays at its default, the current record, so one document is shown.
    hooks.chooseRange = [](OutputChoice& c) {
        c.showDocument = false;
        return true;
    };
    QVERIFY(WordTemplateOutput(id, QStringLiteral("模板\\人员登记表.docx"), source, hooks));
    QCOMPARE(openedDocuments.size(), 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].text != QStringLiteral("打印完成!"));
}

// Differs from the Word merge in three ways checked here: rules are required, 当前日期 is not filled,
// and a value that is itself a bookmark name ticks that bookmark.
void TemplateOutputTest::wpsVariant()
{
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    addThreePeople(lib);
    auto people = lib.people();
    people->setRecNo(2);
    const int none = lib.addWordTemplate(QStringLiteral("模板\\人员登记表.docx"), {});
    {
        DataSetRecordSource source(*people);
        // The Word output would fill bookmarks by field name here; this one returns false and
        // opens nothing.
        QVERIFY(!WpsTemplateOutput(none, QStringLiteral("模板\\人员登记表.docx"), source, false, false, {}));
    }
    QVERIFY(openedDocuments.isEmpty());

    // A second row for the same file; the id decides which rules apply. The field @grid1 in lower
    // case still finds the detail table.
    const int id = lib.addWordTemplate(QStringLiteral("模板\\人员登记表.docx"),
                                       {{"姓名", "姓名"}, {"部门", "部门"}, {"@grid1", "@GRID1"}});
    {
        DataSetRecordSource source(*people, familyOf(*people));
        QVERIFY(WpsTemplateOutput(id, QStringLiteral("模板\\人员登记表.docx"), source, true, false, {}));
    }
    QCOMPARE(openedDocuments.size(), 1);
    DocxDocument doc = DocxDocument::load(openedDocuments[0]);
    QCOMPARE(doc.bookmarkText(QStringLiteral("姓名")), QStringLiteral("李娜 "));
    // 财务科 is no choice of 部门: the text goes into the bookmark.
    QCOMPARE(doc.bookmarkText(QStringLiteral("部门")), QStringLiteral("财务科 "));
    // The Word merge puts today's date here, but this variant leaves it empty unless a rule fills
    // it.
    QCOMPARE(doc.bookmarkText(QStringLiteral("当前日期")), QString());
    QCOMPARE(doc.tableText(1).value(1).value(1), QStringLiteral("李娜父"));
    QCOMPARE(people->recNo(), 2);

    // A choice of 部门 ticks the bookmark named like it and leaves 部门 empty.
    DocxDocument choices = DocxDocument::load(lib.templates() + QStringLiteral("/人员登记表.docx"));
    // Makes a template with a bookmark named 局 by renaming 性别 in a copy of the fixture, so that a
    // department has a choice to tick.
    choices.xml().root()->forEachElement([](zel::office::XmlNode* n) {
        // Compared by local name and namespace, since the prefix is up to the file. The new
        // attribute takes its prefix from the element itself: w:bookmarkStart gives w:name.
        if (n->localName() == QLatin1String("bookmarkStart")
            && n->attribute(n->namespaceUri(), u"name") == QStringLiteral("性别"))
            n->setAttribute(n->qualifiedName().section(QLatin1Char(':'), 0, 0) + QStringLiteral(":name"),
                            n->namespaceUri(), QStringLiteral("局"));
        return true;
    });
    choices.save(lib.templates() + QStringLiteral("/发文.docx"));
    // Every person now has the department that is also a bookmark name. A new query is opened
    // afterwards, so that it reads the changed rows.
    lib.db().execute(QStringLiteral("update 人员 set 部门 = '局'"));
    auto again = lib.people();
    openedDocuments.clear();
    const int ticks = lib.addWordTemplate(QStringLiteral("模板\\发文.docx"), {{"部门", "部门"}});
    {
        DataSetRecordSource source(*again);
        QVERIFY(WpsTemplateOutput(ticks, QStringLiteral("模板\\发文.docx"), source, true, false, {}));
    }
    DocxDocument ticked = DocxDocument::load(openedDocuments.value(0));
    // The value found a bookmark of its own name, so the tick goes there and the bookmark of the
    // rule stays empty.
    QCOMPARE(ticked.bookmarkText(QStringLiteral("局")), QStringLiteral("√"));
    QCOMPARE(ticked.bookmarkText(QStringLiteral("部门")), QString());
}

// Builds the expected sheet while adding the people, then compares it with our reader and with
// LibreOffice.
void TemplateOutputTest::excelMerge()
{
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    // The template's title and headings, rows 1 and 2, which the merge must leave as they are.
    QList<QStringList> expected = {{"人员名册"}, {"序号", "姓名", "性别", "部门", "工资"}};
    for (int i = 1; i <= 12; ++i) {
        const QString name = QStringLiteral("人员%1").arg(i);
        lib.addPerson(name, i % 2 ? QStringLiteral("男") : QStringLiteral("女"), QString(), QStringLiteral("办公室"),
                      QString(), 0, QString(), QByteArray(), QString(), i == 1 ? 2.5 : 19.99, i == 1 ? 4 : 3,
                      i == 1 ? QStringLiteral("科长") : QString());
        // The first person has a job title and 2.5 times 4, giving 办公室 科长 and 10. The others have
        // no title and 19.99 times 3, giving 办公室 with no space behind it and 59.97.
        expected << QStringList{QString::number(i), name, i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                                i == 1 ? QStringLiteral("办公室 科长") : QStringLiteral("办公室"),
                                i == 1 ? QStringLiteral("10") : QStringLiteral("59.97")};
    }
    // Data starts in row 3. 序号 is no field of the table: its column gets a running number from 1.
    const int id = lib.addExcelTemplate(QStringLiteral("模板\\人员名册.xlsx"), QStringLiteral("人员名册"), 3,
                                        {{"序号", 1}, {"姓名", 2}, {"性别", 3}, {"部门,职务", 4}, {"单价*数量", 5}});
    auto people = lib.people();
    // All twelve records are written although the cursor is on the seventh, and it must be there
    // again afterwards.
    people->setRecNo(7);
    QStringList status;
    {
        DataSetRecordSource source(*people);
        TemplateOutputHooks hooks;
        hooks.status = [&](const QString& s) { status << s; };
        QVERIFY(ExcelTemplateOutput(lib.appTitle, id, source, hooks));
    }
    QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
    // The status names the number of records and the folder; it is the one status an Excel merge
    // without trouble sends.
    QCOMPARE(status, QStringList{QStringLiteral("报表输出完成，共输出数据12条，文件保存在“%1”").arg(savedFolder())});
    QCOMPARE(people->recNo(), 7);
    QCOMPARE(openedDocuments.size(), 1);
    QCOMPARE(openedDocuments[0], QDir(savedFolder()).filePath(QStringLiteral("人员名册.xlsx")));
    {
        // A second output keeps the first workbook.
        DataSetRecordSource source(*people);
        QVERIFY(ExcelTemplateOutput(lib.appTitle, id, source, {}));
    }
    // The file name is taken, so the second workbook gets (2) behind its name.
    QCOMPARE(openedDocuments.value(1), QDir(savedFolder()).filePath(QStringLiteral("人员名册(2).xlsx")));
    QVERIFY(QFileInfo::exists(openedDocuments[0]));
    XlsxDocument doc = XlsxDocument::load(openedDocuments[0]);
    QCOMPARE(doc.rows(0), expected);
    // Row 3, column 5, both counted from 1: the first product.
    QCOMPARE(doc.cellText(0, 3, 5), QStringLiteral("10"));
    // Rows 3 to 14 framed, nothing beyond.
    QVERIFY(doc.hasAllBorders(0, 3, 1));
    // Twelve records from row 3 on end in row 14, and the five rule columns end at column 5. The
    // cells just past both limits must have no frame.
    QVERIFY(doc.hasAllBorders(0, 14, 5));
    QVERIFY(!doc.hasAllBorders(0, 15, 1));
    QVERIFY(!doc.hasAllBorders(0, 3, 6));

    if (!LibreOffice::isInstalled())
        QSKIP("LibreOffice is not installed");
    QList<QStringList> shown = testsupport::libreOfficeCsv(openedDocuments[0]);
    for (QStringList& r : shown) {
        // The CSV fills short rows up to the widest one, so the title row comes with empty cells
        // behind it. They are removed to match the expected rows.
        while (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
    }
    QCOMPARE(shown, expected);
}

// Goes through the ways a template can be unusable, on an empty table first and then with one
// person whose price is a text.
void TemplateOutputTest::excelMergeMessages()
{
    TemplateLibrary lib;
    if (!lib.haveFixtures())
        QSKIP("shared fixtures not present");
    auto people = lib.people();
    // Clears the recordings before each output, so the checks see one run. It holds people by
    // reference, so the query opened again further down is used without a new lambda.
    auto run = [&](int id) {
        messages.clear();
        openedDocuments.clear();
        DataSetRecordSource source(*people);
        return ExcelTemplateOutput(lib.appTitle, id, source, {});
    };
    // The empty table is reported first and the missing rules last, which shows that an empty
    // table alone does not stop the output.
    const int noRules = lib.addExcelTemplate(QStringLiteral("模板\\人员名册.xlsx"), QStringLiteral("人员名册"), 3, {});
    QVERIFY(!run(noRules));
    QCOMPARE(messages.last().text, QStringLiteral("没定义数据库表字段与Excel模板之间对应关系!"));
    // An empty table is said, and the output goes on.
    QCOMPARE(messages.first().text, QStringLiteral("当前的数据记录为空!"));

    const int noFile = lib.addExcelTemplate(QStringLiteral("模板\\无.xlsx"), QStringLiteral("人员名册"), 3,
                                            {{"姓名", 2}});
    QVERIFY(!run(noFile));
    QCOMPARE(messages.last().text, QStringLiteral("未指定模板文件或模板文件没找到!"));

    // The file exists but has no sheet of this name; the message gives the name that was looked
    // for.
    const int noSheet = lib.addExcelTemplate(QStringLiteral("模板\\人员名册.xlsx"), QStringLiteral("名单"), 3,
                                             {{"姓名", 2}});
    QVERIFY(!run(noSheet));
    QCOMPARE(messages.last().text, QStringLiteral("指定的Sheet名:名单未发现，请检查！"));
    QCOMPARE(messages.last().icon, MessageIcon::Error);

    // The counterpart of the refusals above: with file, sheet and rule in order, a table without
    // records still gives a workbook.
    const int empty = lib.addExcelTemplate(QStringLiteral("模板\\人员名册.xlsx"), QStringLiteral("人员名册"), 3,
                                           {{"姓名", 2}});
    QVERIFY(run(empty));
    QCOMPARE(openedDocuments.size(), 1);

    // A product of a text is refused; no workbook is shown.
    lib.addPerson(QStringLiteral("张三"), QStringLiteral("男"), QString(), QString(), QString(), 0);
    // The price now holds a text that is no number, for which MultiplyDecimals has no result.
    lib.db().execute(QStringLiteral("update 人员 set 单价 = 'abc'"));
    // Opened again, because the earlier query was read while the table was empty.
    people = lib.people();
    const int product = lib.addExcelTemplate(QStringLiteral("模板\\人员名册.xlsx"), QStringLiteral("人员名册"), 3,
                                             {{"单价*数量", 5}});
    QVERIFY(!run(product));
    // The message repeats the value, so the user can find the record.
    QVERIFY(messages.last().text.contains(QStringLiteral("abc")));
    QVERIFY(openedDocuments.isEmpty());
    // 重量 is no field of the table. The message names this missing field, although the price is
    // still a text.
    const int unknown = lib.addExcelTemplate(QStringLiteral("模板\\人员名册.xlsx"), QStringLiteral("人员名册"), 3,
                                             {{"单价*重量", 5}});
    QVERIFY(!run(unknown));
    QVERIFY(messages.last().text.contains(QStringLiteral("重量")));
}

// The .moc include below is needed because the class with Q_OBJECT stands in this source file and
// not in a header.
QTEST_MAIN(TemplateOutputTest)
#include "TemplateOutputTest.moc"
