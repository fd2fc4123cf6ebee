// The statistics window on a library with an application: counts with 未填 and the unused list
// values (with a date scope too), a caption with a blank, sums by a group, by year and by year and
// month, the age ranges, the conditions (caller "a or b", department, query, date scope) joined,
// a SELECT as source, an error keeping the previous result, the tree width kept, printing and
// saving the chart, and two connections counting on one library without writing it.

#include "../library/LibraryFixture.h"

#include "definition/DefinitionServices.h"
#include "definition/StatChartView.h"
#include "definition/StatisticsRules.h"
#include "definition/TfrmTJWizard.h"
#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/query/StatisticsSql.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/ModalDialogs.h"
#include "support/RecordedMessages.h"

#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace zel;
using testsupport::messageTexts;

namespace {

class WizardFixture : public LibraryFixture {
public:
    WizardFixture()
    {
        CreateSystemTables();
        ProgramDir = QDir(dir.path()).filePath(QStringLiteral("zel2000")) + QLatin1Char('/');
        QDir().mkpath(ProgramDir + QStringLiteral("ini"));
        session().UserLevel = 0;
        session().CurrentUserGroup.clear();
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
        AskYesNoHook = [this](const QString& text, const QString&, MessageIcon) {
            asked << text;
            return answer;
        };
        ClockHook = [] { return QDateTime(QDate(2024, 6, 15), QTime(12, 0)); };
        db().execute(QStringLiteral("create table 人员 (姓名 varchar(20), 性别 varchar(4), 部门 varchar(20), "
                                    "学历 varchar(10), 工资 double, 入职 datetime, 出生日期 datetime)"));
        person("甲", "男", "销售部", "大学", 100, QDateTime(QDate(2023, 3, 5), QTime(9, 0)), QDate(1990, 1, 1));
        // 60 on the day (the anniversary has not passed): both 36-60岁 and 60岁以上.
        person("乙", "女", "销售部", "中专", 200, QDateTime(QDate(2024, 1, 10), QTime(0, 0)), QDate(1964, 6, 15));
        // The evening of 31 December belongs to its year.
        person("丙", "男", "研发部", "大学", 300, QDateTime(QDate(2024, 12, 31), QTime(18, 30)), QDate(1963, 1, 1));
        person("丁", nullptr, "研发部", nullptr, 400, QDateTime(QDate(2024, 10, 2), QTime(8, 0)), QDate());
        person("戊", nullptr, "研发部", "大学", 500, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDate(2000, 6, 1));
        // The library's own tables with the work tables' names stay as they are.
        db().execute(QStringLiteral("create table TJTmp (x integer)"));
        db().execute(QStringLiteral("insert into TJTmp (x) values (7)"));
        db().execute(QStringLiteral("create table tjtmp0 (分类 varchar(20), 计数 varchar(10))"));
        db().execute(QStringLiteral("insert into tjtmp0 values ('旧', '9')"));

        app("人员档案", "人员");
        dict("人员档案", "性别", "性别", false, QStringLiteral("更多选择...\r\n男\r\n女\r\n\r\n未知"), 1);
        dict("人员档案", "学历", "学 历", false, QString(), 0);
        dict("人员档案", "工资", "工资", false, QString(), 0);
        dict("人员档案", "出生日期", "出生日期", true, QStringLiteral("18-35岁\r\n36-60岁\r\n60岁以上"), 0);

        db().execute(QStringLiteral("create table 设备 (名称 varchar(20), 类别 varchar(10))"));
        db().execute(QStringLiteral("insert into 设备 values ('车床', '机床'), ('铣床', '机床'), ('电脑', null)"));
        app("设备登记", "设备");
        dict("设备登记", "类别", "类别", false, QString(), 0);
    }
    ~WizardFixture()
    {
        AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return false; };
        ClockHook = nullptr;
    }

    void person(const char* name, const char* sex, const char* dept, const char* school, double pay,
                const QDateTime& hired, const QDate& born)
    {
        auto text = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
        db().execute(QStringLiteral("insert into 人员 values (:n, :s, :d, :x, :p, :h, :b)"),
                     {{QStringLiteral("n"), text(name)},
                      {QStringLiteral("s"), text(sex)},
                      {QStringLiteral("d"), text(dept)},
                      {QStringLiteral("x"), text(school)},
                      {QStringLiteral("p"), pay},
                      {QStringLiteral("h"), hired},
                      {QStringLiteral("b"), born.isValid() ? QVariant(born) : QVariant()}});
    }
    void app(const char* title, const char* table)
    {
        db().execute(QStringLiteral("insert into usys_system (AppTitle, FirstTable, Flag) values (:t, :f, '0')"),
                     {{QStringLiteral("t"), QString::fromUtf8(title)},
                      {QStringLiteral("f"), QString::fromUtf8(table)}});
    }
    void dict(const char* title, const char* field, const char* caption, bool date, const QString& range, int isDefine)
    {
        db().execute(QStringLiteral("insert into usys_dict (TableName, EField, CField, Type, Range, isDefine, "
                                    "CountFlag) values (:t, :f, :c, :ty, :r, :d, :cf)"),
                     {{QStringLiteral("t"), QString::fromUtf8(title)},
                      {QStringLiteral("f"), QString::fromUtf8(field)},
                      {QStringLiteral("c"), QString::fromUtf8(caption)},
                      {QStringLiteral("ty"), date ? QStringLiteral("日期时间") : QStringLiteral("字符")},
                      {QStringLiteral("r"), range},
                      {QStringLiteral("d"), isDefine},
                      {QStringLiteral("cf"), true}});
    }

    QStringList asked;
    bool answer = true;
};

// The result's rows as "label|value".
QStringList resultRows(const TfrmTJWizard& w)
{
    QStringList out;
    if (!w.Query || !w.Query->isActive())
        return out;
    for (int r = 0; r < w.Query->recordCount(); ++r)
        out << w.Query->field(0)->asStringAt(r) + QLatin1Char('|') + w.Query->field(1)->asStringAt(r);
    return out;
}

QTreeWidgetItem* statNode(const TfrmTJWizard& w, const QString& caption)
{
    const QList<QTreeWidgetItem*> found = w.TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void chooseGroup(TfrmTJWizard& w, const QString& field)
{
    w.cmbGroupby->setCurrentIndex(w.cmbGroupby->findData(field));
    w.cmbGroupbyChange();
}

// The pixels of the image whose colour is one of the colours (within a tolerance for a printed
// page read back): their number and their bounding box.
struct ColourArea {
    int pixels = 0;
    QRect box;
};
ColourArea colourArea(const QImage& image, const QList<QColor>& colours, int tolerance = 0)
{
    ColourArea area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            for (const QColor& want : colours)
                if (qAbs(c.red() - want.red()) <= tolerance && qAbs(c.green() - want.green()) <= tolerance
                    && qAbs(c.blue() - want.blue()) <= tolerance) {
                    ++area.pixels;
                    area.box |= QRect(x, y, 1, 1);
                    break;
                }
        }
    return area;
}

QList<QColor> sliceColours(const TfrmTJWizard& w, int darker = 100)
{
    QList<QColor> out;
    for (const QPieSlice* s : w.Series2->slices())
        out << s->brush().color().darker(darker);
    return out;
}

// 保存 writes to the picture file, 打印 to the PDF file, without their dialogs.
void saveAndPrintTo(TfrmTJWizard& w, const QString& picture, const QString& pdf)
{
    w.choosePictureFile = [picture] { return picture; };
    w.choosePrinter = [pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
}

} // namespace

class TfrmTJWizardTest : public QObject {
    Q_OBJECT

private slots:
    // The count of the first statistic, with 未填 and the unused list value; the date scopes.
    void countWithExtraRows_data()
    {
        QTest::addColumn<QRadioButton * TfrmTJWizard::*>("scope");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("all") << &TfrmTJWizard::RadioButton3 << QString()
                             << QStringList{"男|2", "女|1", "未填|2", "未知|0"};
        QTest::newRow("this year") << &TfrmTJWizard::RadioButton1 << QString()
                                   << QStringList{"男|1", "女|1", "未填|1", "未知|0"};
        QTest::newRow("given year") << &TfrmTJWizard::RadioButton4 << "2023" << QStringList{"男|1", "女|0", "未知|0"};
    }
    void countWithExtraRows()
    {
        QFETCH(QRadioButton * TfrmTJWizard::*, scope);
        QFETCH(QString, year);
        QFETCH(QStringList, rows);
        WizardFixture lib;
        TfrmTJWizard w(QStringLiteral("人员档案"), QString());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("人员档案数据统计"));
        QCOMPARE(w.StatFields, QStringList({"性别", "学历", "工资", "出生日期"}));
        QCOMPARE(w.RangeFields, QStringList({"出生日期"}));
        QVERIFY(w.TreePanel->isVisible());
        QCOMPARE(w.TreeView1->topLevelItemCount(), 1);
        QCOMPARE(w.TreeView1->topLevelItem(0)->childCount(), 3);
        QCOMPARE(w.CurrentField, QStringLiteral("性别"));
        QCOMPARE(w.DateCombobox->currentText(), QStringLiteral("入职"));
        if (!year.isEmpty())
            w.YearCombobox->setCurrentText(year);
        (w.*scope)->setChecked(true);
        w.RadioButton2Click();
        QCOMPARE(resultRows(w), rows);
        QVERIFY2(testsupport::messages.isEmpty(), qPrintable(messageTexts().join(u'\n')));
        // The charts show the same rows, labelled in the style 总数标签与百分比.
        QCOMPARE(w.combStyle->currentText(), QStringLiteral("总数标签与百分比"));
        QVERIFY(w.Series1 && w.Series2);
        QCOMPARE(w.Series2->count(), rows.size());
        QCOMPARE(w.Series1->barSets().first()->at(0), rows.first().section(u'|', 1).toDouble());
        QVERIFY(w.Series2->slices().first()->label().startsWith(rows.first().section(u'|', 0, 0) + u' '));
        w.close();
    }

    // A logical field is counted under 是 and 否, as its check boxes read, never as the engine
    // spells the values; its empty rows under 未填 when that is asked for.
    void logicalValues_data()
    {
        QTest::addColumn<bool>("extraRows");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("with 未填") << true << QStringList{"否|1", "是|2", "未填|1"};
        QTest::newRow("counted values only") << false << QStringList{"否|1", "是|2"};
    }
    void logicalValues()
    {
        QFETCH(bool, extraRows);
        QFETCH(QStringList, rows);
        WizardFixture lib;
        lib.db().execute(QStringLiteral("create table 车辆 (车牌号 varchar(10), 在用 bit)"));
        lib.db().execute(
            QStringLiteral("insert into 车辆 values ('A1', true), ('A2', false), ('A3', true), ('A4', null)"));
        lib.app("车辆管理", "车辆");
        lib.dict("车辆管理", "在用", "是否在用", false, QString(), 1);
        TfrmTJWizard w(QStringLiteral("车辆管理"), QString());
        w.show();
        w.checkfill->setChecked(extraRows);
        w.ISNull->setChecked(extraRows);
        w.ComboBox1Change();
        QStringList shown = resultRows(w);
        shown.removeAll(QStringLiteral("|1")); // the empty group of a plain count
        std::sort(shown.begin(), shown.end(), [](const QString& a, const QString& b) {
            return a.startsWith(u'未') == b.startsWith(u'未') ? a < b : b.startsWith(u'未');
        });
        QStringList expected = rows;
        std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return a.startsWith(u'未') == b.startsWith(u'未') ? a < b : b.startsWith(u'未');
        });
        QCOMPARE(shown, expected);
        for (const QPieSlice* slice : w.Series2->slices())
            QVERIFY2(!slice->label().contains(QStringLiteral("true"), Qt::CaseInsensitive)
                         && !slice->label().contains(QStringLiteral("false"), Qt::CaseInsensitive),
                     qPrintable(slice->label()));
        w.close();
    }

    // Without 未填 and 空值 only the counted values; a caption with a blank names the column.
    void optionsAndCaption()
    {
        WizardFixture lib;
        TfrmTJWizard w(QStringLiteral("人员档案"), QString());
        w.show();
        w.ISNull->setChecked(false);
        w.ISNullClick();
        QCOMPARE(resultRows(w), QStringList({"男|2", "女|1", "未填|2"}));
        w.checkfill->setChecked(false);
        w.ISNullClick();
        QCOMPARE(resultRows(w), QStringList({"男|2", "女|1"}));
        w.TreeView1Click(statNode(w, QStringLiteral("学 历")));
        QCOMPARE(w.Query->field(0)->name(), QStringLiteral("学 历"));
        QCOMPARE(resultRows(w), QStringList({"大学|3", "中专|1"}));
        // The legend follows 分类; the pie page.
        w.CheckBox1->setChecked(false);
        w.CheckBox1Click();
        w.RadioGroup1Buttons->button(1)->setChecked(true);
        w.RadioGroup1Click();
        QCOMPARE(w.Notebook1->currentIndex(), 1);
        w.combStyle->setCurrentIndex(2);
        w.combStyleChange();
        QCOMPARE(w.Series2->slices().first()->label(), QStringLiteral("75%"));
        QVERIFY(testsupport::messages.isEmpty());
    }

    // Sums by a group field, by year and by year and month of a date.
    void sums()
    {
        WizardFixture lib;
        TfrmTJWizard w(QStringLiteral("人员档案"), QString());
        w.show();
        w.TreeView1Click(statNode(w, QStringLiteral("工资")));
        QVERIFY(w.PanelGroup->isVisibleTo(&w));
        chooseGroup(w, QStringLiteral("部门"));
        QVERIFY(!w.PanelGroup1->isVisibleTo(&w));
        QCOMPARE(resultRows(w), QStringList({"销售部|300", "研发部|1200"}));
        chooseGroup(w, QStringLiteral("入职"));
        QVERIFY(w.PanelGroup1->isVisibleTo(&w));
        QCOMPARE(resultRows(w),
                 QStringList({"2023-03|100", "2024-01|200", "2024-10|400", "2024-12|300", "2025-01|500"}));
        w.GroupDateButtons->button(1)->setChecked(true);
        w.GroupDateClick();
        QCOMPARE(resultRows(w), QStringList({"2023|100", "2024|900", "2025|500"}));
        // With the second group field.
        w.cmbGroupby1->setCurrentIndex(w.cmbGroupby1->findText(QStringLiteral("部门")));
        w.cmbGroupbyChange();
        QCOMPARE(w.Query->fieldCount(), 3);
        QCOMPARE(resultRows(w), QStringList({"2023|100", "2024|200", "2024|700", "2025|500"}));
        QVERIFY(testsupport::messages.isEmpty());
    }

    // Fields the user may not read are neither statistics, nor groups, nor sums, nor ranges; a
    // hidden department still restricts an ordinary user's counts.
    void hiddenFieldsAreNotOffered()
    {
        WizardFixture lib;
        session().UserLevel = 2;
        session().CurrentUserGroup = QStringLiteral("销售部");
        QStringList departmentRows;
        {
            TfrmTJWizard all(QStringLiteral("人员档案"), QString());
            all.show();
            all.TreeView1Click(statNode(all, QStringLiteral("性别")));
            departmentRows = resultRows(all);
        }
        TfrmTJWizard w(QStringLiteral("人员档案"), QString());
        w.HiddenFields = {QStringLiteral("工资"), QStringLiteral("部门"), QStringLiteral("出生日期")};
        w.show();
        QVERIFY(!statNode(w, QStringLiteral("工资")));
        QVERIFY(!w.StatFields.contains(QStringLiteral("出生日期")));
        QVERIFY(w.RangeFields.isEmpty());
        QVERIFY(statNode(w, QStringLiteral("性别")));
        w.TreeView1Click(statNode(w, QStringLiteral("性别")));
        QCOMPARE(resultRows(w), departmentRows);
        for (QComboBox* list : {w.cmbGroupby, w.cmbGroupby1}) {
            for (const QString& hidden : {QStringLiteral("部门"), QStringLiteral("工资")}) {
                QCOMPARE(list->findText(hidden), -1);
                QCOMPARE(list->findData(hidden), -1);
            }
        }
        QCOMPARE(w.DateCombobox->findText(QStringLiteral("出生日期")), -1);
        session().UserLevel = 0;
        session().CurrentUserGroup.clear();
    }

    // The 求和 list shows the dictionary's captions; a text statistic is not summed: the user is
    // told and the shown result stays.
    void sumsNeedNumbers()
    {
        WizardFixture lib;
        TfrmTJWizard w(QStringLiteral("人员档案"), QString());
        w.show();
        const int school = w.cmbGroupby->findData(QStringLiteral("学历"));
        QVERIFY(school > 0);
        QCOMPARE(w.cmbGroupby->itemText(school), QStringLiteral("学 历"));
        w.TreeView1Click(statNode(w, QStringLiteral("性别")));
        const QStringList counted = resultRows(w);
        QVERIFY(!counted.isEmpty());
        chooseGroup(w, QStringLiteral("部门"));
        QCOMPARE(resultRows(w), counted);
        QCOMPARE(testsupport::messages.size(), 1);
        QVERIFY2(testsupport::messages.first().text.contains(QStringLiteral("【性别】不是数值字段")),
                 qPrintable(testsupport::messages.first().text));
    }

    // An application without a table, or a table that is gone: a Chinese message, no engine text.
    void missingSource()
    {
        WizardFixture lib;
        lib.db().execute(QStringLiteral("drop table 设备"));
        {
            TfrmTJWizard w(QStringLiteral("设备登记"), QString());
            w.show();
        }
        {
            TfrmTJWizard w(QStringLiteral("车辆管理"), QString());
            w.show();
        }
        QVERIFY2(testsupport::messages.size() == 2, qPrintable(messageTexts().join(u'\n')));
        for (const auto& m : testsupport::messages) {
            QVERIFY2(!m.text.contains(QStringLiteral("[]")) && !m.text.contains(QLatin1String("SELECT"))
                         && !m.text.contains(QLatin1String("no such")) && !m.text.contains(QLatin1String("rror")),
                     qPrintable(m.text));
            QVERIFY(m.text.contains(QStringLiteral("不能统计")));
        }
    }

    // The age ranges: inclusive bounds, under the caller's condition; the group field is ignored.
    void ranges_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("all") << QString() << QStringList{"18-35岁|2", "36-60岁|1", "60岁以上|2"};
        QTest::newRow("caller") << "部门='研发部'" << QStringList{"18-35岁|1", "36-60岁|0", "60岁以上|1"};
    }
    void ranges()
    {
        QFETCH(QString, condition);
        QFETCH(QStringList, rows);
        WizardFixture lib;
        TfrmTJWizard w(QStringLiteral("人员档案"), condition);
        w.show();
        w.TreeView1Click(statNode(w, QStringLiteral("出生日期")));
        QCOMPARE(w.Query->field(0)->name(), QStringLiteral("出生日期分类"));
        QCOMPARE(resultRows(w), rows);
        chooseGroup(w, QStringLiteral("部门"));
        QCOMPARE(resultRows(w), rows);
        QVERIFY(testsupport::messages.isEmpty());
    }

    // The caller's "a or b", the query's condition and a date scope joined: valid SQL, right rows.
    // An ordinary user's department is added to them, only where the source has 部门.
    void conditions_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("released"); // the first row without the query
        QTest::newRow("administrator") << 0 << "销售部" << QStringList{"男|1", "未填|1", "女|0", "未知|0"} << "男|1";
        QTest::newRow("department user") << 2 << "销售部" << QStringList{"男|0", "女|0", "未知|0"} << "女|1";
        QTest::newRow("quoted department") << 2 << "研发'部" << QStringList{"男|0", "女|0", "未知|0"} << "男|0";
    }
    void conditions()
    {
        QFETCH(int, level);
        QFETCH(QString, department);
        QFETCH(QStringList, rows);
        QFETCH(QString, released);
        WizardFixture lib;
        session().UserLevel = level;
        session().CurrentUserGroup = department;
        TfrmTJWizard w(QStringLiteral("人员档案"), QStringLiteral("部门='销售部' or 部门='研发部'"));
        w.runQueryDialog = [](db::Query* q) {
            q->setSql(QStringLiteral("Select * from \"人员\" T \n where 工资 > 250\n order by 姓名"));
            return true;
        };
        w.show();
        w.Findbtn->setChecked(true);
        w.FindbtnClick();
        w.YearCombobox->setCurrentText(QStringLiteral("2024"));
        w.RadioButton4->setChecked(true);
        w.RadioButton2Click();
        QCOMPARE(resultRows(w), rows);
        QVERIFY2(testsupport::messages.isEmpty(), qPrintable(messageTexts().join(u'\n')));
        // Releasing the query brings its rows back.
        w.Findbtn->setChecked(false);
        w.FindbtnClick();
        QCOMPARE(resultRows(w).first(), released);
    }

    // A table without 部门 for a department user: the caller's condition alone.
    void tableWithoutDepartment()
    {
        WizardFixture lib;
        session().UserLevel = 2;
        session().CurrentUserGroup = QStringLiteral("研发部");
        TfrmTJWizard w(QStringLiteral("设备登记"), QString());
        w.show();
        QCOMPARE(resultRows(w), QStringList({"机床|2", "未填|1"}));
        // One statistic: no tree panel.
        QVERIFY(!w.TreePanel->isVisible());
        QVERIFY(!w.DatePanel->isVisibleTo(&w));
        QVERIFY(testsupport::messages.isEmpty());
    }

    // A SELECT as source in direct mode: every suitable field is a statistic.
    void selectSource()
    {
        WizardFixture lib;
        TfrmTJWizard w(QStringLiteral("select * from 人员 where 工资 > 150"), QString(), true);
        w.show();
        QCOMPARE(w.StatFields, QStringList({"姓名", "性别", "部门", "学历", "工资", "入职", "出生日期"}));
        QCOMPARE(w.DateCombobox->count(), 2);
        w.TreeView1Click(statNode(w, QStringLiteral("性别")));
        QCOMPARE(resultRows(w), QStringList({"男|1", "女|1", "未填|2"}));
        QVERIFY(testsupport::messages.isEmpty());
    }

    // A count of many distinct values: read again with its 未填 row after the values, in order.
    void manyValues()
    {
        WizardFixture lib;
        lib.db().execute(QStringLiteral("create table 编号表 (编号 varchar(10))"));
        {
            zel::db::Transaction t(lib.db());
            for (int i = 0; i < 450; ++i)
                lib.db().execute(QStringLiteral("insert into 编号表 values (:c)"),
                                 {{QStringLiteral("c"), QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'))}});
            for (int i = 0; i < 3; ++i)
                lib.db().execute(QStringLiteral("insert into 编号表 values (null)"));
            t.commit();
        }
        TfrmTJWizard w(QStringLiteral("编号表"), QString(), true);
        w.show();
        const QStringList rows = resultRows(w);
        QCOMPARE(rows.size(), 451);
        QCOMPARE(rows.first(), QStringLiteral("C000|1"));
        QCOMPARE(rows.at(449), QStringLiteral("C449|1"));
        QCOMPARE(rows.last(), QStringLiteral("未填|3"));
        // The charts draw the first rows only.
        QCOMPARE(w.Series2->count(), 300);
        QCOMPARE(w.Series1->barSets().first()->count(), 300);
        QVERIFY(testsupport::messages.isEmpty());
    }

    // The age ranges of a date column are counted as periods of dates by one statement: the same
    // counts as reading every date and counting its years, whatever today is (29 February, the
    // last and first day of a year, an anniversary), with times of day, empty values and texts.
    void rangePeriodsCountAsYears_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::newRow("29 February") << QDate(2028, 2, 29);
        QTest::newRow("28 February") << QDate(2027, 2, 28);
        QTest::newRow("1 March") << QDate(2027, 3, 1);
        QTest::newRow("31 December") << QDate(2026, 12, 31);
        QTest::newRow("1 January") << QDate(2026, 1, 1);
        QTest::newRow("mid-year") << QDate(2026, 7, 15);
    }
    void rangePeriodsCountAsYears()
    {
        QFETCH(QDate, today);
        WizardFixture lib;
        lib.db().execute(QStringLiteral("create table 日期表 (d datetime)"));
        QStringList values;
        {
            zel::db::Transaction t(lib.db());
            const auto add = [&](const QVariant& v) {
                lib.db().execute(QStringLiteral("insert into 日期表 values (:d)"), {{QStringLiteral("d"), v}});
            };
            for (int year = 1950; year <= 2012; ++year) {
                const QList<QDate> days{QDate(year, 1, 1),  QDate(year, 2, 28),  QDate(year, 2, 29),
                                        QDate(year, 3, 1),  QDate(year, 12, 31), QDate(year, today.month(), 1),
                                        QDate(year, 7, 14), QDate(year, 7, 15),  QDate(year, 7, 16)};
                for (const QDate& d : days) {
                    if (!d.isValid())
                        continue;
                    add(d);
                    values << d.toString(Qt::ISODate);
                    add(QDateTime(d, QTime(23, 59)));
                    values << d.toString(Qt::ISODate);
                }
            }
            add(QVariant());
            add(QString());
            add(QStringLiteral("不详"));
            values << QString() << QString() << QStringLiteral("不详");
            t.commit();
        }
        const QStringList ranges{"18-35岁", "36-60岁", "60岁以上", "30岁以下", "0-0岁", "1-5年", "40-30岁", "未定"};
        StatisticsSql stat;
        stat.setSource(QStringLiteral("日期表"));
        const StatStatement s = stat.periodCounts(QStringLiteral("d"), StatRangePeriods(ranges, today));
        zel::db::Statement st = lib.db().prepare(s.sql, s.params);
        QVERIFY(st.step());
        QList<qint64> counted;
        for (int i = 0; i < ranges.size(); ++i)
            counted << (st.isNull(i) ? 0 : st.value(i).toLongLong());
        QCOMPARE(counted, CountStatRanges(ranges, values, today));
    }

    // An SQL error is shown and the previous result stays; a wrong year or range is refused.
    void errors()
    {
        WizardFixture lib;
        TfrmTJWizard w(QStringLiteral("人员档案"), QString());
        w.runQueryDialog = [](db::Query* q) {
            q->setSql(QStringLiteral("Select * from 人员 T where 没有的列 > 1"));
            return true;
        };
        w.show();
        const QStringList before = resultRows(w);
        QCOMPARE(before.size(), 4);
        w.Findbtn->setChecked(true);
        w.FindbtnClick();
        QCOMPARE(testsupport::messages.size(), 1);
        QCOMPARE(testsupport::messages.first().caption, QStringLiteral("系统提示"));
        QVERIFY(testsupport::messages.first().text.startsWith(QStringLiteral("统计失败：")));
        QCOMPARE(resultRows(w), before);
        QVERIFY(w.Series1);

        testsupport::messages.clear();
        w.YearCombobox->setCurrentText(QStringLiteral("1800"));
        w.YearComboboxChange();
        QCOMPARE(messageTexts(), QStringList({"系统提示:输入日期值错误！"}));
        testsupport::messages.clear();
        w.DateTimePicker1->setDate(QDate(2024, 5, 1));
        w.DateTimePicker2->setDate(QDate(2024, 4, 1));
        w.SpeedButton7Click();
        QCOMPARE(messageTexts(), QStringList({"系统提示:输入日期范围错误！"}));
        // The year box reaches this year.
        QCOMPARE(w.YearCombobox->itemText(w.YearCombobox->count() - 1), QStringLiteral("2024"));
        QCOMPARE(w.YearCombobox->itemText(0), QStringLiteral("1998"));
    }

    // The tree's width is kept in [统计列表宽度] across closing and opening again.
    void treeWidthKept()
    {
        WizardFixture lib;
        int kept = 0;
        {
            TfrmTJWizard w(QStringLiteral("人员档案"), QString());
            w.show();
            QCOMPARE(w.treeWidth(), 161);
            w.Splitter1->setSizes({250, 700});
            kept = w.treeWidth();
            QVERIFY(kept > 200);
            w.close();
        }
        {
            TfrmTJWizard w(QStringLiteral("人员档案"), QString());
            w.show();
            QCOMPARE(w.treeWidth(), kept);
            // Hidden and shown again: the width comes back.
            w.btnSizeClick();
            QVERIFY(!w.TreePanel->isVisible());
            QVERIFY(w.btnSize1->isVisible());
            QCOMPARE(w.treeWidth(), kept);
            w.btnSize1Click();
            QVERIFY(w.TreePanel->isVisible());
            QCOMPARE(w.treeWidth(), kept);
            w.close();
        }
    }

    // 保存 writes a BMP (".bmp" added to a name without one); 打印 after the question, to a PDF.
    void saveAndPrint()
    {
        WizardFixture lib;
        TfrmTJWizard w(QStringLiteral("人员档案"), QString());
        const QString picture = lib.dir.filePath(QStringLiteral("chart"));
        const QString pdf = lib.dir.filePath(QStringLiteral("chart.pdf"));
        saveAndPrintTo(w, picture, pdf);
        w.show();
        // The chart lays itself out from the event loop, before a user could click 保存.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(50);
        w.SpeedButton6Click();
        QFile bmp(picture + QStringLiteral(".bmp"));
        QVERIFY(bmp.open(QIODevice::ReadOnly));
        QCOMPARE(bmp.read(2), QByteArray("BM"));
        // The picture holds the chart, not a blank: its title is drawn in blue.
        const QImage saved(picture + QStringLiteral(".bmp"));
        bool blue = false;
        for (int y = 0; y < saved.height() && !blue; ++y)
            for (int x = 0; x < saved.width() && !blue; ++x) {
                const QColor c = saved.pixelColor(x, y);
                blue = c.blue() > 150 && c.red() < 80 && c.green() < 80;
            }
        QVERIFY(blue);

        lib.answer = false;
        w.SpeedButton1Click();
        QVERIFY(!QFile::exists(pdf));
        lib.answer = true;
        w.SpeedButton1Click();
        QCOMPARE(lib.asked, QStringList({"是否确定要打印?", "是否确定要打印?"}));
        QFile out(pdf);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.read(4), QByteArray("%PDF"));
        // The page shows the chart: its title and the bars' labels.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(60000));
            const QString words = QString::fromUtf8(text.readAllStandardOutput())
                                      .normalized(QString::NormalizationForm_KC);
            QVERIFY2(words.contains(QStringLiteral("性别")) && words.contains(QStringLiteral("男")), qPrintable(words));
        }
    }

    // Two connections count on one library at once: its schema and its tables TJTmp and tjtmp0
    // are as they were.
    void twoConnections()
    {
        WizardFixture lib;
        const QStringList tables = lib.db().tableNames();
        db::Connection other;
        other.open(LibraryConnectionString(lib.path));
        TfrmTJWizard w(QStringLiteral("人员档案"), QString());
        w.show();
        StatisticsSql s;
        s.setSource(QStringLiteral("人员"));
        s.setStatistic(StatKind::Sum, QStringLiteral("工资"), QString(), QStringLiteral("部门"));
        const StatStatement st = s.result();
        db::Query q(&other);
        q.setSql(st.sql);
        q.open();
        w.TreeView1Click(statNode(w, QStringLiteral("出生日期")));
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(resultRows(w).size(), 3);
        w.close();
        QCOMPARE(lib.db().tableNames(), tables);
        QCOMPARE(other.tableNames(), tables);
        QCOMPARE(lib.db().scalar(QStringLiteral("select x from TJTmp")).toInt(), 7);
        QCOMPARE(lib.db().scalar(QStringLiteral("select 计数 from tjtmp0 where 分类='旧'")).toString(),
                 QStringLiteral("9"));
    }

    // The faces of the 3D bars: a top face at the depth above each bar, a side face on its right,
    // none for a bar without height.
    void barFaces()
    {
        const QList<StatChartFace> faces = StatBarFaces({QRectF(10, 50, 20, 50), QRectF(60, 100, 20, 0)}, 8);
        QStringList seen;
        for (const StatChartFace& f : faces) {
            const QRectF b = f.path.boundingRect();
            seen << QStringLiteral("%1 %2: %3,%4 %5x%6")
                        .arg(f.kind == StatChartFace::Kind::Top ? "top" : "side")
                        .arg(f.item)
                        .arg(b.x())
                        .arg(b.y())
                        .arg(b.width())
                        .arg(b.height());
        }
        QCOMPARE(seen, (QStringList{"top 0: 10,42 28x8", "side 0: 30,42 8x58", "top 1: 60,92 28x8"}));
    }

    // The tilted pie: a top face per slice with a value, a rim for the slices reaching the near
    // half (a slice on the far half has none); the rims painted before the tops.
    void pieFaces_data()
    {
        QTest::addColumn<QList<qreal>>("values");
        QTest::addColumn<QList<int>>("rims");
        QTest::addColumn<QList<int>>("slices");
        QTest::newRow("far quarter") << QList<qreal>{3, 1} << QList<int>{0} << QList<int>{0, 1};
        QTest::newRow("halves") << QList<qreal>{1, 1} << QList<int>{0, 1} << QList<int>{0, 1};
        QTest::newRow("zero and whole") << QList<qreal>{0, 2, 0} << QList<int>{1} << QList<int>{1};
        QTest::newRow("nothing") << QList<qreal>{0, 0} << QList<int>{} << QList<int>{};
    }
    void pieFaces()
    {
        QFETCH(QList<qreal>, values);
        QFETCH(QList<int>, rims);
        QFETCH(QList<int>, slices);
        const QRectF top(0, 0, 200, 100);
        const QList<StatChartFace> faces = StatPieFaces(values, top, 20);
        QList<int> rimItems;
        QList<int> sliceItems;
        for (const StatChartFace& f : faces) {
            if (f.kind == StatChartFace::Kind::Rim) {
                QVERIFY2(sliceItems.isEmpty(), "a rim after a top face");
                rimItems << f.item;
                // The rim hangs below the disc's near edge, down to the rim's height.
                const QRectF b = f.path.boundingRect();
                QVERIFY(b.top() >= top.center().y() - 0.5);
                QVERIFY(qAbs(b.bottom() - (top.bottom() + 20)) < 1 || b.right() < top.center().x()
                        || b.left() > top.center().x());
            } else {
                sliceItems << f.item;
                QVERIFY(top.adjusted(-0.5, -0.5, 0.5, 0.5).contains(f.path.boundingRect()));
            }
        }
        QCOMPARE(rimItems, rims);
        QCOMPARE(sliceItems, slices);
        if (values == QList<qreal>{3, 1}) {
            // Three quarters clockwise from twelve o'clock reach round the whole near half.
            const QRectF b = faces.first().path.boundingRect();
            QVERIFY2(qAbs(b.left()) < 1 && qAbs(b.right() - 200) < 1 && qAbs(b.bottom() - 120) < 1,
                     qPrintable(QStringLiteral("%1 %2 %3").arg(b.left()).arg(b.right()).arg(b.bottom())));
        }
    }

    // "3D" draws the bars as boxes and the pie as a tilted disc with its rim; each chart keeps its
    // own state; the saved picture and the printed page are drawn as shown.
    void threeDDrawing()
    {
        WizardFixture lib;
        TfrmTJWizard w(QStringLiteral("人员档案"), QString());
        const QString picture = lib.dir.filePath(QStringLiteral("pie.bmp"));
        const QString pdf = lib.dir.filePath(QStringLiteral("pie.pdf"));
        saveAndPrintTo(w, picture, pdf);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(50);
        // Without the legend its markers do not count as slices.
        w.CheckBox1->setChecked(false);
        w.CheckBox1Click();
        QVERIFY(w.CheckBox2->isChecked() && w.DBChart1->threeD() && w.DBChart2->threeD());

        const QColor bar = w.Series1->barSets().first()->color();
        const QImage boxes = w.DBChart1->grab().toImage();
        QVERIFY(colourArea(boxes, {bar.lighter(125)}).pixels > 30); // tops
        QVERIFY(colourArea(boxes, {bar.darker(145)}).pixels > 30);  // sides
        w.CheckBox2->setChecked(false);
        w.CheckBox2Click();
        QVERIFY(!w.DBChart1->threeD() && w.DBChart1->faces().isEmpty());
        const QImage flatBars = w.DBChart1->grab().toImage();
        QCOMPARE(colourArea(flatBars, {bar.lighter(125), bar.darker(145)}).pixels, 0);
        QVERIFY(colourArea(flatBars, {bar}).pixels > 100);

        // The pie page shows the pie's own state, still 3D.
        w.RadioGroup1Buttons->button(1)->setChecked(true);
        w.RadioGroup1Click();
        QVERIFY(w.CheckBox2->isChecked());
        auto checkTilted = [&](const QImage& image, int tolerance) {
            const ColourArea disc = colourArea(image, sliceColours(w), tolerance);
            QVERIFY2(disc.box.height() < disc.box.width() * 0.8,
                     qPrintable(QStringLiteral("%1x%2").arg(disc.box.width()).arg(disc.box.height())));
            const ColourArea rim = colourArea(image, sliceColours(w, 140), tolerance);
            QVERIFY(rim.pixels > 30);
            QVERIFY(rim.box.top() > disc.box.center().y()); // the rim is the near edge
        };
        checkTilted(w.DBChart2->grab().toImage(), 0);
        w.SpeedButton6Click();
        checkTilted(QImage(picture), 0);
        w.SpeedButton1Click();
        QVERIFY(QFile::exists(pdf));
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
            QProcess raster;
            raster.start(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                          QStringLiteral("-singlefile"), pdf, lib.dir.filePath(QStringLiteral("page"))});
            QVERIFY(raster.waitForFinished(60000));
            const QImage page(lib.dir.filePath(QStringLiteral("page.png")));
            QVERIFY(!page.isNull());
            checkTilted(page, 3);
        }

        w.CheckBox2->setChecked(false);
        w.CheckBox2Click();
        const QImage flatPie = w.DBChart2->grab().toImage();
        const ColourArea round = colourArea(flatPie, sliceColours(w));
        QVERIFY(qAbs(round.box.height() - round.box.width()) <= round.box.width() / 10);
        QCOMPARE(colourArea(flatPie, sliceColours(w, 140)).pixels, 0);
        // Back on the bars: their own state, flat.
        w.RadioGroup1Buttons->button(0)->setChecked(true);
        w.RadioGroup1Click();
        QVERIFY(!w.CheckBox2->isChecked());
        QVERIFY(testsupport::messages.isEmpty());
    }

    // ShowStatWizard shows the window modally.
    void opener()
    {
        WizardFixture lib;
        QString title;
        testsupport::onModal([&](QWidget* w) {
            title = w->objectName() + u'/' + w->windowTitle();
            w->close();
        });
        ShowStatWizard(QStringLiteral("人员档案"), QStringLiteral("性别='女'"));
        QCOMPARE(title, QStringLiteral("frmTJWizard/人员档案数据统计"));
    }
};

QTEST_MAIN(TfrmTJWizardTest)
#include "TfrmTJWizardTest.moc"
