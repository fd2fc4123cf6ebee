// The row-filter rewrite shared by the table window and the record forms: IS and IS NOT become
// = and <>, a standalone NOW becomes today's date, and quoted texts, bracketed names and date
// literals are left alone. Every result must be a filter the datasets accept.

#include "library/core/RowFilterText.h"
#include "platform/db/FilterExpression.h"

#include <QTest>

using zel::db::FieldType;

using namespace zel;

// Rewrites each filter with a fixed date, compares the text exactly, then parses the result with
// the datasets' own filter parser. The second step catches a rewrite that matches the expected
// text but is no valid filter. No library is opened: a small table of field names and types stands
// in for the columns.
class RowFilterTextTest : public QObject {
    Q_OBJECT

private slots:
    void rewrite_data();
    void rewrite();
};

void RowFilterTextTest::rewrite_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("IS NULL") << "姓名 IS NULL"
                             << "姓名 = NULL";
    // The blanks between the two words may vary and are swallowed, while null keeps its own letter
    // case.
    QTest::newRow("IS NOT NULL, any case") << "姓名 is  Not null"
                                           << "姓名 <> null";
    // Every occurrence has to change, inside brackets too, not just the first.
    QTest::newRow("second IS") << "姓名 IS NULL AND (备注 Is Not Null OR 编号 IS NULL)"
                               << "姓名 = NULL AND (备注 <> Null OR 编号 = NULL)";
    QTest::newRow("after a bracketed name") << "[出生 日期] IS NULL"
                                            << "[出生 日期] = NULL";
    // Only the last IS is the operator; the others start a longer name or are a bracketed field.
    QTest::newRow("IS inside names") << "ISBN = 'x' AND [IS] IS NULL"
                                     << "ISBN = 'x' AND [IS] = NULL";
    QTest::newRow("NOW standalone") << "日期<NOW"
                                    << "日期<2024-05-06";
    // The empty brackets belong to NOW and vanish with it, even with a blank inside.
    QTest::newRow("NOW() in lower case") << "日期 >= now( )"
                                         << "日期 >= 2024-05-06";
    QTest::newRow("NOW inside KNOWN") << "KNOWN = 'x' OR NOWADAYS = 1"
                                      << "KNOWN = 'x' OR NOWADAYS = 1";
    QTest::newRow("NOW in quoted texts") << "备注 = 'NOW' OR 备注 = \"it is NOW\""
                                         << "备注 = 'NOW' OR 备注 = \"it is NOW\"";
    // A doubled quote does not end the text, so the first NOW stays quoted and the one after the
    // text is replaced.
    QTest::newRow("doubled quote") << "备注 = 'it''s NOW' OR 日期 = NOW"
                                   << "备注 = 'it''s NOW' OR 日期 = 2024-05-06";
    QTest::newRow("bracketed NOW is a name") << "[NOW] IS NULL"
                                             << "[NOW] = NULL";
    QTest::newRow("date literal") << "日期 > #2024-01-01# AND 日期 <= NOW"
                                  << "日期 > #2024-01-01# AND 日期 <= 2024-05-06";
}

void RowFilterTextTest::rewrite()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);

    // The date is passed in, so the expected texts do not depend on the day of the run.
    const QString result = RewriteRowFilter(filter, QDate(2024, 5, 6));
    QCOMPARE(result, expected);

    // A name used in a data row must be listed here, without its brackets, or the parse below
    // rejects the filter.
    const QHash<QString, FieldType> fields{
        {QStringLiteral("姓名"), FieldType::String},      {QStringLiteral("备注"), FieldType::Memo},
        {QStringLiteral("编号"), FieldType::Integer},     {QStringLiteral("日期"), FieldType::Date},
        {QStringLiteral("出生 日期"), FieldType::Date},   {QStringLiteral("KNOWN"), FieldType::String},
        {QStringLiteral("NOWADAYS"), FieldType::Integer}, {QStringLiteral("ISBN"), FieldType::String},
        {QStringLiteral("IS"), FieldType::String},        {QStringLiteral("NOW"), FieldType::Date},
    };
    // Numbers follow the hash's arbitrary order; they only need to differ, since no record is
    // read.
    int column = 0;
    QHash<QString, int> columns;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        columns.insert(it.key(), column++);
    // An empty result tells the parser that the name is unknown.
    const auto resolve = [&](const QString& name) -> std::optional<zel::db::ColumnRef> {
        if (!fields.contains(name))
            return std::nullopt;
        return zel::db::ColumnRef{columns.value(name), fields.value(name)};
    };
    try {
        zel::db::FilterExpression::parse(result, resolve);
    } catch (const zel::db::DbError& e) {
        QFAIL(qPrintable(e.message()));
    }
}

QTEST_APPLESS_MAIN(RowFilterTextTest)
#include "RowFilterTextTest.moc"
