// The data dictionary routines on a small library: field-list membership, required, unique and
// auto-number fields, defaults, captions, value help and lookup lists, summaries, display masks,
// and the small grid and memo routines.

#include "../../LibraryFixture.h"

#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/core/TextUtils.h"
#include "library/directory/Dictionary.h"
#include "library/directory/OrgTree.h"
#include "library/store/SystemTables.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using zel::db::Params;

using namespace zel;

namespace {

// Runs the dictionary routines against one small database that is filled once and then shared by
// the tests. The rows of usys_dict describe fields of this application, of a second one and, with
// a null TableName, public fields that count for both. Expected values follow from those rows and
// from their order, so a change in the set-up reaches many tests. Tests that need other data
// create tables under names of their own. Session settings, in contrast, are reset before a test
// and may be changed freely inside it.
const QString App = QStringLiteral("人员档案");

// One usys_dict row from column/value pairs.
void dict(zel::db::Connection& db, const QVariantMap& row)
{
    // Names, markers and parameters are gathered in one pass over the map, so the three lists stay
    // in step. The column names go into the statement as they stand and must be real columns of
    // usys_dict.
    QStringList names;
    QStringList markers;
    Params params;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        names << it.key();
        markers << QLatin1Char(':') + it.key();
        params << qMakePair(it.key(), it.value());
    }
    // Values are bound by name, so a null variant or a text with quotes, such as the stored
    // condition of 职称, needs no quoting.
    db.execute(
        QStringLiteral("insert into usys_dict (%1) values (%2)").arg(names.join(QLatin1Char(',')), markers.join(',')),
        params);
}

// Order matters here: the expected lists of required, unique and count fields give the rows in the
// order they are inserted, whatever the order of the field list passed in. Rows with flags have to
// be added with that in mind.
void buildDictionary(zel::db::Connection& db)
{
    // The inserts below need usys_dict, so the system tables come first, before the transaction
    // opens.
    CreateSystemTables();
    db.beginTransaction();
    // A null TableName marks a public row, one that applies to whichever application is asked for.
    const QVariant null;
    // Required, unique and auto-number rules of the application, a public attribute and another
    // application.
    dict(db,
         {{"TableName", App},
          {"EField", "编号"},
          {"CField", ""},
          {"IsNull", true},
          {"isUnique", true},
          {"AutoAdd", true}});
    dict(db,
         {{"TableName", App},
          {"EField", "姓名"},
          {"CField", "职工姓名"},
          {"IsNull", true},
          {"GridTitleCaption", "姓名|全称"}});
    dict(db,
         {{"TableName", null},
          {"EField", "备注"},
          {"CField", "说明"},
          {"IsNull", true},
          {"isUnique", true},
          {"AutoAdd", true}});
    dict(db,
         {{"TableName", "设备管理"},
          {"EField", "型号"},
          {"IsNull", true},
          {"isUnique", true},
          {"AutoAdd", true},
          {"DefaultValue", "X1"}});
    // Defaults.
    dict(db, {{"TableName", App}, {"EField", "录入人"}, {"DefaultValue", "userid"}});
    // DEPTID, like userid in the row before, is a placeholder: the default becomes the session's
    // department or user name.
    dict(db, {{"TableName", App}, {"EField", "部门"}, {"DefaultValue", "DEPTID"}});
    dict(db, {{"TableName", App}, {"EField", "入职日期"}, {"DefaultValue", "2018-01-01"}});
    dict(db, {{"TableName", App}, {"EField", "工龄"}, {"DefaultValue", "-5"}});
    dict(db, {{"TableName", App}, {"EField", "金额"}, {"DefaultValue", "单价*数量"}});
    // This value has no operator, yet it counts with the computed defaults. It shows up both in
    // the constant list and in the view settings.
    dict(db, {{"TableName", App}, {"EField", "序号"}, {"DefaultValue", "序号"}});
    // The blanks around the value are trimmed in the result. The caption equals the field name,
    // which keeps the row out of the caption map.
    dict(db, {{"TableName", App}, {"EField", "类别"}, {"DefaultValue", " 甲类 "}, {"CField", "类别"}});
    dict(db, {{"TableName", null}, {"EField", "国籍"}, {"DefaultValue", "中国"}});
    // Captions and grid titles.
    dict(db,
         {{"TableName", App}, {"EField", "附件"}, {"CField", "附件KZM"}, {"DocFile", true}, {"chooseWindow", true}});
    dict(db, {{"TableName", App}, {"EField", "前缀"}, {"CField", "KZM前缀"}});
    // Value help.
    dict(db,
         {{"TableName", App},
          {"EField", "性别"},
          {"IsDefine", 1},
          {"Range", "男\r\n女"},
          {"ChooseInput", true},
          {"Radio", true},
          {"readonly", true},
          {"Event", true}});
    // A number range that also sets Radio, which is expected to be ignored, since only value lists
    // offer radio buttons. The row serves the count and average tests as well.
    dict(db,
         {{"TableName", App},
          {"EField", "年龄"},
          {"IsDefine", 2},
          {"Minvalue", 18},
          {"Maxvalue", 60},
          {"Radio", true},
          {"CountFlag", true},
          {"Type", "日期时间"},
          {"Range", "18-35岁"},
          {"fvtAvg", true}});
    // Minimum above maximum on purpose: the rule is expected to fall back to 0 and 0. The row is
    // also the only one with the sum and count flags.
    dict(db,
         {{"TableName", App},
          {"EField", "身高"},
          {"IsDefine", 2},
          {"Minvalue", 200},
          {"Maxvalue", 100},
          {"CountFlag", true},
          {"Range", "60岁以上"},
          {"fvtSum", true},
          {"fvtCount", true}});
    // The source table has a trailing blank and the condition an Order by; the lookup has to cope
    // with both, while GetFieldLookupSource hands them back as stored.
    dict(db,
         {{"TableName", App},
          {"EField", "职称"},
          {"IsDefine", 0},
          {"FromTable", "职称表 "},
          {"FromFieldName", "职称"},
          {"FromTableSQL", "where 类别<>'x' order by 职称"},
          {"choosegrid", true},
          {"CountFlag", true},
          {"CField", "职称名"}});
    // Display formats.
    dict(db, {{"TableName", App}, {"EField", "工资"}, {"DisplayFormat", "$123,456,789"}, {"Digit", "2"}});
    dict(db, {{"TableName", App}, {"EField", "奖金"}, {"DisplayFormat", "￥12,34,56,789"}, {"Digit", "2"}});
    dict(db, {{"TableName", App}, {"EField", "人数"}, {"Digit", "1"}});
    // Neither format nor digits: a currency field with such a row must still show two decimals.
    dict(db, {{"TableName", "货币表"}, {"EField", "单价"}});
    dict(db, {{"TableName", "货币表"}, {"EField", "整价"}, {"Digit", "0"}});
    // A digit count that is no number, which makes ApplyDisplayFormats throw.
    dict(db, {{"TableName", "坏格式"}, {"EField", "人数"}, {"Digit", "x"}});

    db.execute(QStringLiteral("create table 职称表 (职称 varchar(20), 说明 varchar(10), 类别 varchar(10))"));
    // 150 values overrun the limit of 100 entries in a lookup list. Padding to three digits makes
    // text order equal number order, so the last entry shown can be foretold.
    for (int i = 0; i < 150; ++i)
        db.execute(QStringLiteral("insert into 职称表 values (:a, :b, 'y')"),
                   {{"a", QStringLiteral("职称%1").arg(i, 3, 10, QLatin1Char('0'))}, {"b", QString::number(i)}});
    // The second 职称000 tests that lists are distinct and gives the lookup query two records; the
    // row with 类别 'x' is the one the stored condition shuts out.
    db.execute(QStringLiteral("insert into 职称表 values ('职称000', 'dup', 'y'), ('x', 'x', 'x')"));
    db.execute(QStringLiteral("insert into usys_system (AppTitle, FirstTable) values (:t, 'ry')"), {{"t", App}});
    db.commit();
}

} // namespace

class TestDictionary : public QObject {
    Q_OBJECT

private:
    // Made in initTestCase and released in cleanupTestCase, not left to the destructor of the test
    // object, so the library's lifetime lies between these two calls.
    std::unique_ptr<LibraryFixture> lib;
    zel::db::Connection& db() { return lib->db(); }

private slots:
    // Qt Test calls this once, ahead of the first test. The database therefore keeps what a test
    // adds, and no test may alter rows that another one reads.
    void initTestCase()
    {
        lib = std::make_unique<LibraryFixture>();
        buildDictionary(db());
    }
    void cleanupTestCase() { lib.reset(); }
    // Runs before each test function and also before each data row. Several tests switch the user
    // level or the external source mode and do not put them back, so they rely on this reset. The
    // module pointer is carried across it, so that the tests go on with the same module.
    void init()
    {
        TDModule* module = DModule;
        ResetGlobalState();
        DModule = module;
        session().NetworkMode = false;
    }

    // An item counts as a whole, after blanks, brackets and quotes around it are taken off and
    // without regard to letter case. A "*" in the list loosens this to a match anywhere in the
    // text.
    void membership_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("memberWithoutStar");
        QTest::newRow("whole item") << "编号"
                                    << "名称,编号" << true << true;
        QTest::newRow("part of a name") << "号"
                                        << "名称,编号" << false << false;
        QTest::newRow("longer name first") << "编号"
                                           << "编号名,编号" << true << true;
        QTest::newRow("only a longer name") << "编号"
                                            << "编号名,名称" << false << false;
        QTest::newRow("list is the name") << "编号"
                                          << "编号" << true << true;
        // 编 is no item, only part of 编号, so it counts solely because of the star; the last column
        // shows the strict answer with the star switched off.
        QTest::newRow("star takes any occurrence") << "编"
                                                   << "名称,编号,*" << true << false;
        QTest::newRow("star alone names nothing") << "编号"
                                                  << " * " << false << false;
        QTest::newRow("quoted items") << "编号"
                                      << "\"名称\",\"编号\"" << true << true;
        QTest::newRow("bracketed and spaced items") << "编号"
                                                    << "[名称], [编号] " << true << true;
        QTest::newRow("letter case") << "Name"
                                     << "id,NAME" << true << true;
        // The empty item between the two commas must not match an empty field name.
        QTest::newRow("empty field") << ""
                                     << "a,,b" << false << false;
    }
    void membership()
    {
        QFETCH(QString, field);
        QFETCH(QString, list);
        QFETCH(bool, member);
        QFETCH(bool, memberWithoutStar);
        QCOMPARE(FieldInFieldList(field, list), member);
        QCOMPARE(FieldInFieldList(field, list, false), memberWithoutStar);
    }

    // An application sees its own rows and the public one, limited to the fields in the list. A
    // field without a caption is represented by its name, as 编号 is here.
    void requiredUniqueAutoAdd_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("requiredNames");
        QTest::addColumn<QString>("requiredCaptions");
        QTest::addColumn<QString>("unique");
        QTest::addColumn<QString>("autoAdd");
        QTest::newRow("application and public rows") << App << "编号,姓名,备注,型号"
                                                     << "编号\r\n姓名\r\n备注"
                                                     << "编号\r\n职工姓名\r\n说明"
                                                     << "编号\r\n备注"
                                                     << "编号\r\n备注";
        QTest::newRow("public row not in the list") << App << "姓名"
                                                    << "姓名"
                                                    << "职工姓名"
                                                    << ""
                                                    << "";
        // The star lets 编号 match inside 编号名 for required and auto-number fields. Unique fields are
        // matched without the star, so there the result is empty.
        QTest::newRow("star: unique fields need a whole item") << App << "编号名,*"
                                                               << "编号"
                                                               << "编号"
                                                               << ""
                                                               << "编号";
        QTest::newRow("other application") << "设备管理"
                                           << "型号,备注"
                                           << "备注\r\n型号"
                                           << "说明\r\n型号"
                                           << "备注\r\n型号"
                                           << "备注\r\n型号";
        // No application has this name, so only the public row is left. The apostrophe would end a
        // text literal if the key were pasted into the statement.
        QTest::newRow("key with a quote") << "O'Brien"
                                          << "备注"
                                          << "备注"
                                          << "说明"
                                          << "备注"
                                          << "备注";
    }
    // The outputs start as "old" to show that these routines replace their text, even by an empty
    // one, unlike GetCountFields and GetFieldRangeText, which add to it.
    void requiredUniqueAutoAdd()
    {
        QFETCH(QString, key);
        QFETCH(QString, list);
        QString names = QStringLiteral("old");
        QString captions = QStringLiteral("old");
        // The captions come before the names in the parameter list; both are strings, so swapping
        // them would compile.
        GetRequiredFields(key, list, captions, names);
        QTEST(names, "requiredNames");
        QTEST(captions, "requiredCaptions");
        QString unique = QStringLiteral("old");
        GetUniqueFields(key, list, unique);
        QTEST(unique, "unique");
        QString autoAdd = QStringLiteral("old");
        GetAutoAddFields(key, list, autoAdd);
        QTEST(autoAdd, "autoAdd");
    }

    // A default is computed if it has an operator and is neither a date nor a number. This is why
    // "10-2" is computed, while "-5" and "1e-3" are constants.
    void computedDefault_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("computed");
        QTest::newRow("expression") << "单价*数量" << true;
        QTest::newRow("date") << "2018-01-01" << false;
        QTest::newRow("date with slashes and time") << " 2018/1/1 08:30 " << false;
        // February has no 30th, so this is not read as a date and its dashes count as operators.
        QTest::newRow("impossible date") << "2018-02-30" << true;
        QTest::newRow("negative number") << "-5" << false;
        QTest::newRow("exponent") << "1e-3" << false;
        QTest::newRow("difference") << "10-2" << true;
        QTest::newRow("no operator") << "序号" << false;
    }
    void computedDefault()
    {
        QFETCH(QString, value);
        QTEST(IsComputedDefault(value), "computed");
    }

    // Constant defaults are listed for the record; computed ones (and "序号") go to the view
    // settings of the application, whatever the field list.
    void defaults()
    {
        // These two values are what the defaults userid and DEPTID have to turn into.
        session().CurrentUserName = QStringLiteral("张三");
        session().CurrentUserGroup = QStringLiteral("财务处");
        QString text;
        GetDefaultValues(App, QStringLiteral("录入人,部门,入职日期,工龄,金额,序号,类别,国籍,型号"), text);
        // The text alternates field and value, one per line. 金额 is missing because its default is
        // computed, and 型号 because its row belongs to another application.
        QCOMPARE(text.split(QStringLiteral("\r\n")),
                 (QStringList{"录入人", "张三", "部门", "财务处", "入职日期", "2018-01-01", "工龄", "-5", "序号",
                              "序号", "类别", "甲类", "国籍", "中国"}));
        GetDefaultValues(App, QStringLiteral("编号"), text);
        QCOMPARE(text, QString());

        QTemporaryDir programDir;
        ProgramDir = programDir.path() + QLatin1Char('/');
        // The folder has to exist beforehand; the next test leaves it out to make the writing
        // fail.
        QDir(programDir.path()).mkdir(QStringLiteral("ini"));
        // The entry already in the list has to stay: written fields are appended.
        QStringList written{QStringLiteral("before")};
        WriteComputedDefaults(App, written);
        QCOMPARE(written, (QStringList{"before", "金额", "序号"}));
        // Reads the file back on its own: the section is the application, the key the field, and
        // the value repeats the field before a colon and the expression.
        zel::text::IniFile ini(settings::viewFilePath());
        QCOMPARE(ini.readSection(App), (QStringList{"金额", "序号"}));
        QCOMPARE(ini.readString(App, QStringLiteral("金额"), QString()), QStringLiteral("金额:单价*数量"));
        QCOMPARE(ini.readString(App, QStringLiteral("序号"), QString()), QStringLiteral("序号:序号"));
    }

    // The window computes a listed field from its setting, so a field whose setting could not be
    // written is not listed.
    void computedDefaultsThatCannotBeWritten()
    {
        QTemporaryDir programDir;
        ProgramDir = programDir.path() + QLatin1Char('/'); // without its ini folder
        // One call covers one message, so the warning has to be announced once for each of the two
        // fields. A message that is announced but does not come also fails the test.
        for (int field = 0; field < 2; ++field)            // 金额 and 序号
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write")));
        QStringList written{QStringLiteral("before")};
        WriteComputedDefaults(App, written);
        QCOMPARE(written, QStringList{QStringLiteral("before")});
    }

    void captions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("gridTitle");
        QTest::newRow("caption and grid title") << "姓名"
                                                << "职工姓名"
                                                << "姓名|全称";
        QTest::newRow("empty caption") << "编号"
                                       << "编号"
                                       << "编号";
        // KZM at the end of a caption reads 扩展名 in a grid title; in front, as in the next row, it
        // is left alone. The plain caption keeps it in both cases.
        QTest::newRow("KZM at the end") << "附件"
                                        << "附件KZM"
                                        << "附件扩展名";
        QTest::newRow("KZM at the start") << "前缀"
                                          << "KZM前缀"
                                          << "KZM前缀";
        // Without a row the field name itself is the answer, with its blanks in the caption but
        // trimmed in the grid title.
        QTest::newRow("no row") << " 无此字段 "
                                << " 无此字段 "
                                << "无此字段";
    }
    void captions()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(QString, gridTitle);
        QString text;
        CaptionOfField(App, field, text);
        QCOMPARE(text, caption);
        GridTitleOfField(App, field, text);
        QCOMPARE(text, gridTitle);
        // The same caption is looked up again through the map read in one go, so both ways have to
        // agree, also for an empty caption and a missing row.
        CaptionFromValueList(FieldCaptionMap(App), field, text);
        QCOMPARE(text, caption);
    }

    void captionLookups()
    {
        QString field;
        FieldOfCaption(App, QStringLiteral("职工姓名"), field);
        QCOMPARE(field, QStringLiteral("姓名"));
        // A caption that is not found comes back unchanged as the field name.
        FieldOfCaption(App, QStringLiteral("无此标题"), field);
        QCOMPARE(field, QStringLiteral("无此标题"));

        const QStringList map = FieldCaptionMap(App);
        QVERIFY(map.contains(QStringLiteral("姓名=职工姓名")));
        // A caption equal to its field name says nothing new, so the map leaves it out and the
        // lookup falls back to the name.
        QVERIFY(!map.contains(QStringLiteral("类别=类别")));
        QString caption;
        CaptionFromValueList(map, QStringLiteral("编号"), caption); // "编号=" gives the name
        QCOMPARE(caption, QStringLiteral("编号"));

        // In this mode captions are not taken from the dictionary, so the field name comes back.
        // The mode stays on for the rest of the test, and the checks below still answer from the
        // dictionary rows.
        session().ExternalSourceMode = true;
        CaptionOfField(App, QStringLiteral("姓名"), caption);
        QCOMPARE(caption, QStringLiteral("姓名"));

        QVERIFY(AppHasDictionary(App));
        QVERIFY(!AppHasDictionary(QStringLiteral("无此应用")));
        QVERIFY(DictHasField(App, QStringLiteral("姓名")));
        // 型号 does have a row, but under the other application.
        QVERIFY(!DictHasField(App, QStringLiteral("型号")));
        QVERIFY(FieldIsDocFile(App, QStringLiteral("附件")));
        QVERIFY(!FieldIsDocFile(App, QStringLiteral("姓名")));
        QVERIFY(FieldChooseWindow(App, QStringLiteral("附件")));
        QVERIFY(!FieldChooseWindow(App, QStringLiteral("无此字段")));
    }

    void fieldRules()
    {
        const LookupApp app{App, QStringLiteral("1")};
        FieldRuleResult r = GetFieldRule(App, QStringLiteral("性别"), app);
        QCOMPARE(r.text, QStringLiteral("男\r\n女"));
        QVERIFY(r.rule.ChooseInput && r.rule.Radio && r.readOnly);
        // A value list has no range, so the limits stay at zero.
        QCOMPARE(r.rule.MaxValue, 0.0);
        QVERIFY(!r.listOpened);

        r = GetFieldRule(App, QStringLiteral("年龄"), app);
        QCOMPARE(r.rule.MinValue, 18.0);
        QCOMPARE(r.rule.MaxValue, 60.0);
        QVERIFY(!r.rule.Radio); // only lists have radio buttons
        QVERIFY(!r.rule.ChooseInput);
        QVERIFY(!r.readOnly);

        r = GetFieldRule(App, QStringLiteral("身高"), app); // minimum above maximum
        QCOMPARE(r.rule.MinValue, 0.0);
        QCOMPARE(r.rule.MaxValue, 0.0);

        // A lookup field: distinct values of its source, at most 100 with "更多选择..." first; the
        // stored condition, without its Order by, restricts the source.
        const FieldRuleResult lookup = GetFieldRule(App, QStringLiteral("职称"), app);
        QVERIFY(lookup.listOpened);
        QVERIFY(lookup.chooseGrid);
        // The Order by is cut off the stored condition, and the blank before it goes too.
        QCOMPARE(lookup.condition, QStringLiteral("where 类别<>'x'"));
        const QStringList entries = lookup.text.split(QStringLiteral("\r\n"));
        QCOMPARE(entries.size(), 100);
        QCOMPARE(entries.first(), QStringLiteral("更多选择..."));
        QCOMPARE(entries.at(1), QStringLiteral("职称000"));
        // One of the 100 entries is the hint, which leaves 99 values: 职称000 to 职称098. If the
        // doubled 职称000 were listed twice, the list would end at 职称097.
        QCOMPARE(entries.last(), QStringLiteral("职称098"));

        // The condition of one field never reaches the next: a field without one reads its whole
        // source.
        QVERIFY(GetFieldRule(App, QStringLiteral("性别"), app).condition.isEmpty());

        // With an external source the dictionary rules do not apply: the same field now has
        // neither values nor flags.
        session().ExternalSourceMode = true;
        r = GetFieldRule(App, QStringLiteral("性别"), app);
        QVERIFY(r.text.isEmpty() && !r.readOnly && !r.rule.ChooseInput);
    }

    void lookupLists()
    {
        // Two fields: the first padded alike, "|", the second; the names with "(" and "/" are
        // bracketed one by one.
        db().execute(QStringLiteral("create table 规格表 ([规格(型号)] varchar(6), [单位/部门] varchar(10))"));
        // A1 and a1 differ only in letter case and stand for one value, though their second fields
        // differ. The column is six bytes wide, just as long as 长型号.
        db().execute(QStringLiteral("insert into 规格表 values ('A1', '台'), ('a1', '件'), ('长型号', '套')"));
        const LookupApp app{App, QStringLiteral("1")};
        QString text;
        QVERIFY(LookupValueList(QStringLiteral("规格(型号),单位/部门"), QStringLiteral("规格表"), QString(), app, false,
                                text));
        // A1 is filled up with four blanks to six bytes, so the bars line up; 长型号 already has six.
        // The row a1 with 件 is gone as a duplicate of the first field.
        QCOMPARE(text, QStringLiteral("A1    |台\r\n长型号|套"));

        // A condition that does not run is dropped; a source that does not open gives nothing.
        QVERIFY(LookupValueList(QStringLiteral("规格(型号)"), QStringLiteral("规格表"),
                                QStringLiteral("where 无此列=1"), app, false, text));
        QCOMPARE(text, QStringLiteral("A1\r\n长型号"));
        // The old text shows that a failed lookup clears its output as well as returning false.
        text = QStringLiteral("old");
        QVERIFY(!LookupValueList(QStringLiteral("x"), QStringLiteral("无此表"), QString(), app, false, text));
        QCOMPARE(text, QString());
    }

    // For an ordinary user the source's department filter applies, and an "or" in the stored
    // condition cannot reach rows of other departments.
    void lookupWithinDepartment()
    {
        CreateOrgTables();
        // The clerk added below has pid 2, which leads to this entry and so to the name 财务处, the
        // value found in the 部门 column of 单位表.
        db().execute(QStringLiteral("insert into usys_org (Parent, child, NAME) values ('00', '2', '财务处')"));
        db().execute(QStringLiteral("insert into usys_orginfo (字段名称) values ('部门')"));
        db().execute(QStringLiteral("insert into usys_users (uid, ulevel, pid) values ('clerk', '2', '2')"));
        db().execute(QStringLiteral("create table 单位表 (名称 varchar(10), 部门 varchar(16), 类别 varchar(4))"));
        db().execute(QStringLiteral("insert into 单位表 values ('A', '财务处', '甲'), ('B', '装备处', '乙'), "
                                    "('C', '财务处', '乙')"));
        session().UserLevel = 2;
        session().LoggedInUser = QStringLiteral("clerk");
        const LookupApp app{App, QStringLiteral("7")};
        // The condition takes in all three rows. Since "and" binds tighter than "or", joining it
        // to the department filter without brackets would let B through, which belongs to 装备处.
        const QString condition = QStringLiteral("where 类别='甲' or 类别='乙' or :hostappid=0");
        QString text;
        QVERIFY(LookupValueList(QStringLiteral("名称"), QStringLiteral("单位表"), condition, app, false, text));
        QCOMPARE(text, QStringLiteral("A\r\nC"));

        // Only the level changes between the two calls, so B appearing now shows that the filter,
        // not the condition, kept it out.
        session().UserLevel = 0; // no department filter for the system administrator
        QVERIFY(LookupValueList(QStringLiteral("名称"), QStringLiteral("单位表"), condition, app, false, text));
        QCOMPARE(text, QStringLiteral("A\r\nB\r\nC"));
    }

    void userWhereClause_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("result");
        // Text before the "where" and the Order by are cut off, and deptid is replaced by the
        // quoted department name. The exchange is purely textual, so the comparison with 1 stays
        // as written.
        QTest::newRow("department user") << 2 << "select * from t where deptid=1 Order by x"
                                         << "where '财务''处'=1";
        // For a manager a condition on the department is dropped whole, which leaves the list
        // unrestricted; the administrator's condition in the next row has no DEPTID and is kept.
        QTest::newRow("manager with DEPTID") << 1 << "where 部门=DEPTID"
                                             << "";
        QTest::newRow("administrator without DEPTID") << 0 << " where a=1 "
                                                      << "where a=1";
        QTest::newRow("no where") << 2 << "a=1"
                                  << "a=1";
        QTest::newRow("blank") << 2 << "   "
                               << "";
    }
    void userWhereClause()
    {
        QFETCH(int, level);
        QFETCH(QString, condition);
        session().UserLevel = level;
        // The apostrophe has to be doubled when the name is put into the condition as a text
        // literal.
        session().CurrentUserGroup = QStringLiteral("财务'处");
        QString result = QStringLiteral("old");
        UserWhereClause(condition, result);
        QTEST(result, "result");
    }

    void summaries()
    {
        QVERIFY(AppHasValueLists(App));
        QVERIFY(!AppHasValueLists(QStringLiteral("设备管理")));
        QVERIFY(AppHasLookupFields(App));
        QVERIFY(!AppHasLookupFields(QStringLiteral("设备管理")));
        QVERIFY(AppHasCountFields(App));
        QVERIFY(!AppHasCountFields(QStringLiteral("设备管理")));

        bool sums = false, averages = false, counts = false;
        GetSummaryFlags(App, sums, averages, counts);
        QVERIFY(sums && averages && counts);
        // The flags are still true from the call before, so this also checks that they are cleared
        // when an application has no such fields.
        GetSummaryFlags(QStringLiteral("设备管理"), sums, averages, counts);
        QVERIFY(!sums && !averages && !counts);
        QStringList s, a, c;
        GetSummaryFields(App, s, a, c);
        QCOMPARE(s, QStringList{"身高"});
        QCOMPARE(a, QStringList{"年龄"});
        QCOMPARE(c, QStringList{"身高"});

        // The first caption is joined to this text without a line break, and breaks stand only
        // between added captions. With empty captions for 年龄 and 身高 that makes 已有, one blank line
        // and 职称名.
        QString captions = QStringLiteral("已有");
        QString names;
        GetCountFields(App, captions, names);
        // Captions pair with names line by line; 年龄 and 身高 have none.
        QCOMPARE(captions, QStringLiteral("已有\r\n\r\n职称名"));
        QCOMPARE(names, QStringLiteral("年龄\r\n身高\r\n职称"));
        QString dates;
        GetDateCountFields(App, dates);
        // 职称 has the count flag too but neither a Type nor a Range, and it is not among the date
        // fields.
        QCOMPARE(dates, QStringLiteral("年龄\r\n身高"));
        QString ranges = QStringLiteral("x");
        GetFieldRangeText(App, QStringLiteral("性别"), ranges);
        // The range text is added straight after what the string held, with no break between.
        QCOMPARE(ranges, QStringLiteral("x男\r\n女"));

        // No module is permitted after the reset, so there is nothing to remind of; the answer
        // changes once this application is among the permitted ones.
        QVERIFY(!HasPermittedReminders());
        session().PermittedModules = QStringList{QStringLiteral("设备管理"), App};
        QVERIFY(HasPermittedReminders());
    }

    // A format is a sample number whose digits turn into "#", with the digit count adding that
    // many zeros after the point. Where the currency sign stands and how the digits are grouped
    // decide whether decimals are added at all.
    void displayMask_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("digit");
        QTest::addColumn<QString>("mask");
        QTest::newRow("thousands") << "123,456,789"
                                   << "2"
                                   << "###,###,###.00";
        QTest::newRow("dollar first") << "$123,456,789"
                                      << "2"
                                      << "$###,###,###.00";
        QTest::newRow("dollar last") << "123,456,789$"
                                     << "1"
                                     << "###,###,###.0$";
        // Decimals are left off here in spite of the digit count of 2; the dollar in front with
        // groups of three, two rows up, does get them.
        QTest::newRow("dollar first, lakh: no decimals") << "$12,34,56,789"
                                                         << "2"
                                                         << "$##,##,##,###";
        QTest::newRow("dollar last, lakh") << "12,34,56,789$"
                                           << "2"
                                           << "##,##,##,###.00$";
        QTest::newRow("yuan first: no decimals") << "￥123,456,789"
                                                 << "2"
                                                 << "￥###,###,###";
        QTest::newRow("yuan last") << "123,456,789￥"
                                   << "3"
                                   << "###,###,###.000￥";
        QTest::newRow("yuan first, lakh") << "￥12,34,56,789"
                                          << "2"
                                          << "￥##,##,##,###";
        QTest::newRow("yuan last, lakh") << "12,34,56,789￥"
                                         << "2"
                                         << "##,##,##,###.00￥";
        // A format that is not one of the known samples is used as it stands, and the digit count
        // is not added to it.
        QTest::newRow("own mask") << "0.0%"
                                  << "2"
                                  << "0.0%";
        QTest::newRow("none") << ""
                              << ""
                              << "#";
        // A blank format counts as none, so the mask starts from "#" and the digit count still
        // applies.
        QTest::newRow("none, decimals") << " "
                                        << "2"
                                        << "#.00";
        QTest::newRow("zero decimals") << "123,456,789"
                                       << "0"
                                       << "###,###,###";
    }
    void displayMask()
    {
        QFETCH(QString, format);
        QFETCH(QString, digit);
        QTEST(DisplayFormatMask(format, digit), "mask");
    }

    void applyDisplayFormats()
    {
        db().execute(QStringLiteral("create table 工资表 (姓名 varchar(10), 工资 currency, 奖金 float, 人数 integer, "
                                    "其他 smallint)"));
        db().execute(QStringLiteral("insert into 工资表 values ('a', 1234567.5, 1234567, 0, 0)"));
        zel::db::Query q(&db());
        q.setSql(QStringLiteral("select * from 工资表"));
        // A calculated field of a number type, added before the query opens, to show that formats
        // are not put on fields that do not come from the table.
        q.addCalculatedField(
            QStringLiteral("计算"), [](zel::db::Field&) { return QString(); }, zel::db::FieldType::Float);
        q.open();
        ApplyDisplayFormats(&q, App);
        QCOMPARE(q.fieldByName(QStringLiteral("工资"))->displayText(), QStringLiteral("$1,234,567.50"));
        // The mask has groups of two, yet the output is grouped by threes: the commas only switch
        // grouping on, they do not place it.
        QCOMPARE(q.fieldByName(QStringLiteral("奖金"))->displayText(), QStringLiteral("￥1,234,567"));
        QCOMPARE(q.fieldByName(QStringLiteral("人数"))->displayFormat(), QStringLiteral("#.0"));
        QCOMPARE(q.fieldByName(QStringLiteral("其他"))->displayFormat(), QStringLiteral("#"));
        QCOMPARE(q.fieldByName(QStringLiteral("其他"))->displayText(), QString()); // zero shows empty
        QCOMPARE(q.fieldByName(QStringLiteral("姓名"))->displayFormat(), QString());
        // Left empty despite the Float type, as is the format of the text field 姓名.
        QCOMPARE(q.fieldByName(QStringLiteral("计算"))->displayFormat(), QString());

        // The digit count "x" in the 坏格式 row for 人数 cannot be converted; the error reaches the
        // caller and is not swallowed.
        QVERIFY_THROWS_EXCEPTION(ConversionError, ApplyDisplayFormats(&q, QStringLiteral("坏格式")));
    }

    // The formats of a table of many number fields are read in one statement; a row names its
    // field whatever its letter case and trailing blanks, and its first row counts.
    void displayFormatsReadAtOnce()
    {
        QStringList columns;
        for (int i = 0; i < 30; ++i)
            columns << QStringLiteral("n%1 float").arg(i);
        db().execute(QStringLiteral("create table 宽数表 (%1)").arg(columns.join(QStringLiteral(", "))));
        db().execute(QStringLiteral("insert into 宽数表 (n0, n7, n29) values (1.5, 2.25, 3)"));
        // Written in capitals with a trailing blank, it still has to find the column n7.
        dict(db(), {{"TableName", "宽数表"}, {"EField", "N7 "}, {"Digit", "2"}});
        // Two rows for n29: the first gives one decimal and wins, so the mask is "#.0" and not
        // "#.000".
        dict(db(), {{"TableName", "宽数表"}, {"EField", "n29"}, {"Digit", "1"}});
        dict(db(), {{"TableName", "宽数表"}, {"EField", "n29"}, {"Digit", "3"}});
        zel::db::Query q(&db());
        q.setSql(QStringLiteral("select * from 宽数表"));
        q.open();
        // Taken after the query is open, so the difference counts only what ApplyDisplayFormats
        // runs. Reading field by field would make it 30.
        const qint64 before = db().statementsRun();
        ApplyDisplayFormats(&q, QStringLiteral("宽数表"));
        QCOMPARE(db().statementsRun() - before, 1);
        QCOMPARE(q.fieldByName(QStringLiteral("n0"))->displayFormat(), QStringLiteral("#"));
        QCOMPARE(q.fieldByName(QStringLiteral("n7"))->displayFormat(), QStringLiteral("#.00"));
        QCOMPARE(q.fieldByName(QStringLiteral("n29"))->displayFormat(), QStringLiteral("#.0"));
    }

    // Money shows its cents without a format, with a dictionary row (单价) or without one (运费); a
    // number of decimals given, even 0, is a format.
    void moneyKeepsItsCents()
    {
        db().execute(QStringLiteral("create table 货币表 (单价 currency, 运费 currency, 整价 currency, 件数 integer)"));
        db().execute(QStringLiteral("insert into 货币表 values (1200.5, 0.5, 1200.5, 0)"));
        zel::db::Query q(&db());
        q.setSql(QStringLiteral("select * from 货币表"));
        q.open();
        ApplyDisplayFormats(&q, QStringLiteral("货币表"));
        QCOMPARE(q.fieldByName(QStringLiteral("单价"))->displayText(), QStringLiteral("1200.50"));
        QCOMPARE(q.fieldByName(QStringLiteral("运费"))->displayText(), QStringLiteral("0.50"));
        // A digit count of 0 switches the cents off, and 1200.5 is rounded half up to 1201;
        // rounding half to even would show 1200.
        QCOMPARE(q.fieldByName(QStringLiteral("整价"))->displayText(), QStringLiteral("1201"));
        QCOMPARE(q.fieldByName(QStringLiteral("件数"))->displayFormat(), QStringLiteral("#"));
    }

    void lookupSourceAndUniqueness()
    {
        QString table, fields, condition;
        GetFieldLookupSource(table, fields, condition, App, QStringLiteral("职称"));
        // The stored blank is still there, so a caller that needs the bare table name has to trim
        // it.
        QCOMPARE(table, QStringLiteral("职称表 "));
        QCOMPARE(fields, QStringLiteral("职称"));
        QCOMPARE(condition, QStringLiteral("where 类别<>'x' order by 职称"));
        GetFieldLookupSource(table, fields, condition, App, QStringLiteral("性别"));
        // The three strings still hold the source of 职称, so an empty sum shows that each of them
        // was cleared.
        QCOMPARE(table + fields + condition, QString());

        // A null pointer makes OpenLookupQuery create the query, and the caller then owns it,
        // hence the unique_ptr below. A pointer that is already set is used again, which the
        // second call checks.
        zel::db::Query* query = nullptr;
        OpenLookupQuery(query, QStringLiteral("职称表"), QStringLiteral("职称"), QStringLiteral("职称000"));
        std::unique_ptr<zel::db::Query> owned(query);
        QCOMPARE(query->recordCount(), 2);
        // Pasted into the statement, this value would make the condition true for all rows; no
        // record found means it was compared as a plain value.
        OpenLookupQuery(query, QStringLiteral("职称表"), QStringLiteral("说明"), QStringLiteral("x' or 'a'='a"));
        QCOMPARE(query, owned.get());
        QCOMPARE(query->recordCount(), 0);

        QVERIFY(!ValueIsUnique(QStringLiteral("职称表"), QStringLiteral("职称"), QStringLiteral("职称001")));
        QVERIFY(ValueIsUnique(QStringLiteral("职称表"), QStringLiteral("职称"), QStringLiteral("新职称")));
    }

    void dictRowsForTable()
    {
        // One column of each kind that matters: the identity key, the memo and the integer are
        // expected to get no row, while varchar and char do.
        db().execute(QStringLiteral("create table 新表 (id int identity(1,1) primary key, 名称 varchar(10), "
                                    "代码 char(4), 备注 memo, 数量 integer)"));
        CreateDictRowsForTable(QStringLiteral("新表"));
        zel::db::Query q(&db());
        q.setSql(QStringLiteral("select EField, IsDefine, IsNull, AutoAdd, isUnique, CountFlag from usys_dict "
                                "where TableName='新表' order by id"));
        q.open();
        QStringList fields;
        for (q.first(); !q.eof(); q.next()) {
            fields << q.fieldByName(QStringLiteral("EField"))->asString();
            QCOMPARE(q.fieldByName(QStringLiteral("IsDefine"))->asInteger(), 1);
            // The flags have to be stored as false and not left null, which is why null is tested
            // before the value.
            QVERIFY(!q.fieldByName(QStringLiteral("IsNull"))->isNull());
            QVERIFY(!q.fieldByName(QStringLiteral("IsNull"))->asBoolean());
            QVERIFY(!q.fieldByName(QStringLiteral("isUnique"))->asBoolean());
        }
        QCOMPARE(fields, (QStringList{"名称", "代码"}));
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError, CreateDictRowsForTable(QStringLiteral("无此表")));
    }

    // The figures agree with sharing out the grid width less 40 and adding 1 to each column: 400
    // over 200 doubles 100 to 201, and 200 over 400 halves 300 to 151. When widening, the last
    // column has 30 more, hence 231.
    void fitGridColumns_data()
    {
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<QList<int>>("fitted");
        QTest::newRow("widen") << QList<int>{100, 100} << 440 << QList<int>{201, 231};
        QTest::newRow("narrow") << QList<int>{100, 300} << 240 << QList<int>{51, 151};
        QTest::newRow("no columns") << QList<int>{} << 440 << QList<int>{};
        // The widths add up to zero, so there is no proportion to scale by and they have to stay
        // as they are.
        QTest::newRow("zero width") << QList<int>{0, 0} << 440 << QList<int>{0, 0};
    }
    void fitGridColumns()
    {
        QFETCH(QList<int>, widths);
        QFETCH(int, gridWidth);
        // The list is changed in place, so the fetched copy holds the result that is compared with
        // the column.
        FitGridColumns(widths, gridWidth);
        QTEST(widths, "fitted");
    }

    void smallRoutines()
    {
        QString quoted;
        DoubleQuotes(QStringLiteral("O'Neil's"), quoted);
        QCOMPARE(quoted, QStringLiteral("O''Neil''s"));
        DoubleQuotes(QStringLiteral("无引号"), quoted);
        QCOMPARE(quoted, QStringLiteral("无引号"));

        const QFont font;
        QCOMPARE(TextWidthForFont(QString(), font), 0);
        // Pixel widths depend on the fonts installed, so only their order is compared, not a
        // number.
        QVERIFY(TextWidthForFont(QStringLiteral("姓名姓名"), font) > TextWidthForFont(QStringLiteral("姓名"), font));
    }

    void memoText()
    {
        db().execute(QStringLiteral("create table 备忘 (id integer, 内容 memo, 数据 longbinary)"));
        // The bytes b5 da are the GBK code of 第, and d6 d0 that of 中, so the escapes have to be
        // decoded in pairs. One text sits in a memo and one in a binary column, because both kinds
        // are read.
        db().execute(QStringLiteral("insert into 备忘 values (1, :a, :b), (2, '普通文字', null)"),
                     {{"a",
                       QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 宋体;}}\\f0 第一行\\par \\'b5\\'da二行\\par}")},
                      {"b", QByteArray("{\\rtf1 \\'d6\\'d0}")}});
        zel::db::Query q(&db());
        q.setSql(QStringLiteral("select * from 备忘 order by id"));
        q.open();
        QString text;
        MemoFieldText(QStringLiteral("内容"), &q, text);
        // Each \par becomes a line break except the last, which is dropped, and the font name from
        // the font table does not leak into the text.
        QCOMPARE(text, QStringLiteral("第一行\r\n第二行"));
        MemoFieldText(QStringLiteral("数据"), &q, text);
        QCOMPARE(text, QStringLiteral("中"));
        q.next();
        MemoFieldText(QStringLiteral("内容"), &q, text);
        QCOMPARE(text, QStringLiteral("普通文字"));
        MemoFieldText(QStringLiteral("数据"), &q, text);
        // The second record has a null here; the result is empty and not what the call before left
        // in the string.
        QCOMPARE(text, QString());
        MemoFieldText(QStringLiteral("内容"), nullptr, text);
        QCOMPARE(text, QString());
        // Only a missing query is answered with an empty text; a wrong field name on an open query
        // is an error.
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError, MemoFieldText(QStringLiteral("无此字段"), &q, text));
    }
};

// Font widths are measured in smallRoutines, which needs a GUI application object.
QTEST_MAIN(TestDictionary)
#include "DictionaryTest.moc"
