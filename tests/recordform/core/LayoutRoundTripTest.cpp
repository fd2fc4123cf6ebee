// A layout the writer produced, planned again and written back unchanged, comes back byte for
// byte: the planner reads every key the writer writes, in the order and numbering it writes them.

#include "FixedMetrics.h"
#include "platform/text/IniFile.h"
#include "recordform/core/FormPlan.h"
#include "recordform/core/LayoutText.h"

#include <QRegularExpression>
#include <QTest>

using namespace zel::form;
using zel::db::FieldType;

namespace {

// Plans the form from a stored layout text, as the form opens it, and writes the plan's layout.
QString planAndWrite(PlanInput input, const QString& stored)
{
    const std::unique_ptr<zel::text::IniFile> ini = zel::text::IniFile::fromText(
        LayoutTextForForm(stored, std::nullopt, input.section));
    input.layout = ini.get();
    FormPlan plan = PlanFormControls(input);
    plan.model.section = input.section;
    plan.model.masterDetail = QStringLiteral("编号");
    plan.model.secondTable = QStringLiteral("设备明细");
    plan.model.fieldList = QStringLiteral(" * ");
    return WriteLayoutText(plan.model, QStringLiteral("/opt/zel/"));
}

} // namespace

class LayoutRoundTripTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
};

void LayoutRoundTripTest::roundTrip_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("stored");
    // Lines the first writing carries over from the stored text. On one page the title label made
    // for a layout without "UserDefineLabel1" comes first, so the stored labels follow it. The
    // stored tops are checked apart: where that title would cover them they move below it.
    QTest::addColumn<QStringList>("kept");
    const QString elements = QStringLiteral("PanelLine1=1\r\nBevelLine1_Top=300\r\nShapeLine1=1\r\n"
                                            "ShapeLine1_Color=255\r\nAviCount1=1\r\nNewAnimate0=/opt/zel/a.avi\r\n"
                                            "CalcCount1=1\r\nDBEdit2_Top=77\r\nDynaLabel1=型号名称\r\n"
                                            "DynaLabel1_Font=255|-21|黑体|0|96|16|ynnn\r\n");
    const QString calc = QStringLiteral("[CalcField]\r\nCalcFieldCount=1\r\nCalcField0=金额:数量*2 \r\n");
    const QStringList keptElements = {
        QStringLiteral("ShapeLine1_Color=255"),   QStringLiteral("NewAnimate0=a.avi"),
        QStringLiteral("DynaLabel1=型号名称"),    QStringLiteral("DynaLabel1_Font=255|-21|黑体|0|96|16|ynnn"),
        QStringLiteral("CalcField0=金额:数量*2"),
    };
    QTest::newRow("one page, automatic") << 1 << QStringLiteral("[x-1]\r\n") << QStringList{};
    QTest::newRow("one page with elements")
        << 1
        << QStringLiteral("[x-1]\r\nNewLabel=2\r\nUserDefineLabel2=说明\r\nImageIDCount=1\r\n"
                          "Picture0=images\\a.bmp\r\n")
            + elements + calc
        << keptElements
            + QStringList{QStringLiteral("UserDefineLabel3=说明"), QStringLiteral("Picture0=images\\a.bmp")};
    QTest::newRow("two pages with elements")
        << 2
        << QStringLiteral("[x-1]\r\nNewLabel1=1\r\nNewLabel2=1\r\nUserDefineLabel3=第二页标签\r\n"
                          "ImageIDCount2=1\r\nPicture0=/opt/zel/images/b.bmp\r\nPicture1=照片\r\n")
            + elements + calc
        << keptElements + QStringList{QStringLiteral("Picture0=images/b.bmp"), QStringLiteral("ImageIDCount2=1")};
}

void LayoutRoundTripTest::roundTrip()
{
    QFETCH(int, pages);
    QFETCH(QString, stored);
    QFETCH(QStringList, kept);
    FixedMetrics metrics;
    PlanInput input;
    input.metrics = &metrics;
    input.section = QStringLiteral("设备-3");
    input.ownSection = input.section;
    input.appTitle = QStringLiteral("设备登记");
    input.pageCount = pages;
    input.pageFields = QStringLiteral("数量");
    input.pageCaptions = QStringLiteral("基本\r\n其他");
    input.rule = [](const QString& field) {
        PlanRule rule;
        if (field == QStringLiteral("名称"))
            rule.valueList = QStringList{QStringLiteral("车床"), QStringLiteral("铣床")};
        if (field == QStringLiteral("类别")) {
            rule.valueList = QStringList{QStringLiteral("甲"), QStringLiteral("乙")};
            rule.radio = true;
        }
        return rule;
    };
    const QList<PlanField> fields = {
        {QStringLiteral("编号"), FieldType::String, 10}, {QStringLiteral("名称"), FieldType::String, 20},
        {QStringLiteral("类别"), FieldType::String, 4},  {QStringLiteral("在用"), FieldType::Boolean, 0},
        {QStringLiteral("说明"), FieldType::Memo, 0},    {QStringLiteral("照片"), FieldType::Blob, 0},
        {QStringLiteral("附件"), FieldType::Blob, 0},    {QStringLiteral("附件kzm"), FieldType::String, 10},
        {QStringLiteral("数量"), FieldType::Integer, 0}, {QStringLiteral("日期"), FieldType::Date, 0},
        {QStringLiteral("型号"), FieldType::String, 20},
    };
    input.fields = fields;
    const QString first = planAndWrite(input, stored);
    const QStringList firstLines = first.split(QStringLiteral("\r\n"));
    for (const QString& line : kept)
        QVERIFY2(firstLines.contains(line), qPrintable(line));
    if (!kept.isEmpty()) {
        // The stored tops keep their distances: all move by the same room, if any, that the
        // title made above them.
        const auto top = [&](const QString& key) {
            const QStringList found = firstLines.filter(QRegularExpression(u'^' + key + u'='));
            return found.size() == 1 ? found.first().section(u'=', 1).toInt() : -1;
        };
        const int shift = top(QStringLiteral("DBEdit2_Top")) - 77;
        QVERIFY2(shift >= 0, qPrintable(first));
        QCOMPARE(top(QStringLiteral("BevelLine1_Top")) - 300, shift);
    }
    for (const QString& line : firstLines) // an old picture key naming a field makes no picture
        QVERIFY2(!(line.startsWith(QStringLiteral("Picture")) && line.endsWith(QStringLiteral("=照片"))),
                 qPrintable(line));
    const QString second = planAndWrite(input, first);
    QCOMPARE(second, first);
    QCOMPARE(planAndWrite(input, second), second);
}

QTEST_MAIN(LayoutRoundTripTest)
#include "LayoutRoundTripTest.moc"
