// The rules of the lookup combos without widgets: entries "code|description", the key column of
// a lookup, cascade rules, the columns a lookup copies, the department substitution and sizes.

#include "recordform/core/LookupRules.h"

#include <QTest>

using namespace zel::form;

// Most tests are table driven: the _data slot supplies the rows, and its partner runs one call per
// row and compares the result.
class LookupRulesTest : public QObject {
    Q_OBJECT

private slots:
    void splitEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("coded");
        // The blanks that pad the code are cut off, so the value can be compared with a stored
        // code.
        QTest::newRow("padded code") << "code   |desc"
                                     << "code"
                                     << "desc" << true;
        // Further bars belong to the description, so a|b|c gives a and b|c.
        QTest::newRow("first bar splits") << "a|b|c"
                                          << "a"
                                          << "b|c" << true;
        // Without a bar the trimmed text serves as both value and description, and coded is false.
        QTest::newRow("no bar") << " plain "
                                << "plain"
                                << "plain" << false;
        // The bar alone makes an entry coded, even when nothing stands before it. The value is
        // then empty and does not fall back to the description.
        QTest::newRow("empty code") << "|名称"
                                    << ""
                                    << "名称" << true;
        QTest::newRow("empty description") << "A01|"
                                           << "A01"
                                           << "" << true;
        QTest::newRow("empty") << ""
                               << ""
                               << "" << false;
    }
    void splitEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, value);
        QFETCH(QString, description);
        QFETCH(bool, coded);
        const LookupEntry e = SplitLookupEntry(entry);
        QCOMPARE(e.value, value);
        QCOMPARE(e.description, description);
        QCOMPARE(e.coded, coded);
    }

    void keyColumn_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("key");
        QTest::newRow("one column") << " 供应商 "
                                    << "供应商";
        QTest::newRow("two columns: the first") << "代码, 名称"
                                                << "代码";
        QTest::newRow("three columns") << "a,b,c"
                                       << "a";
        // The first column is taken by position. An empty one gives an empty key and not the next
        // name, which lets the cascade rules refuse such a row.
        QTest::newRow("leading comma") << ",b"
                                       << "";
        QTest::newRow("none") << ""
                              << "";
    }
    void keyColumn()
    {
        QFETCH(QString, fields);
        QFETCH(QString, key);
        QCOMPARE(LookupKeyColumn(fields), key);
    }

    void cascadeRule_data()
    {
        // Both lists go by position, so the order of the five names must stay in step with the
        // arguments and the comparison in cascadeRule().
        QTest::addColumn<QStringList>("row");  // EField, FromTable, FromFieldName, ChildField, RField
        QTest::addColumn<QStringList>("rule"); // source, table, key, child, dependent; empty: none
        QTest::newRow("trimmed") << QStringList{" 类别 ", " 类别表 ", " 代码 ", " 型号 ", " 型号 "}
                                 << QStringList{"类别", "类别表", "代码", "型号", "型号"};
        QTest::newRow("two-column key: the first") << QStringList{"类别", "类别表", "代码,名称", "型号", "型号"}
                                                   << QStringList{"类别", "类别表", "代码", "型号", "型号"};
        // A name of blanks counts as missing, since the parts are trimmed before they are tested.
        QTest::newRow("blank child") << QStringList{"类别", "类别表", "代码", " ", "型号"} << QStringList{};
        QTest::newRow("blank table") << QStringList{"类别", "", "代码", "型号", "型号"} << QStringList{};
        // The text is not blank, but its first column is, so the key comes out empty and no rule
        // is made.
        QTest::newRow("blank key") << QStringList{"类别", "类别表", ",名称", "型号", "型号"} << QStringList{};
    }
    void cascadeRule()
    {
        QFETCH(QStringList, row);
        QFETCH(QStringList, rule);
        const auto r = MakeCascadeRule(row[0], row[1], row[2], row[3], row[4]);
        QCOMPARE(r.has_value(), !rule.isEmpty());
        // Without a rule there is nothing to dereference. The extra parentheses around the list
        // are needed because the preprocessor would otherwise split the macro's arguments at the
        // commas inside the braces.
        if (r)
            QCOMPARE((QStringList{r->sourceField, r->table, r->keyColumn, r->childColumn, r->dependentField}), rule);
    }

    void firstRuleOfAField()
    {
        // 类别 is the source of two rules, t1 and t3, to show that the earlier one in the list wins.
        const QList<CascadeRule> rules{{"类别", "t1", "k", "c", "型号"},
                                       {"供应商", "t2", "k", "c", "产地"},
                                       {"类别", "t3", "k", "c", "规格"}};
        QCOMPARE(CascadeRuleFor(rules, QStringLiteral("类别"))->table, QStringLiteral("t1"));
        QCOMPARE(CascadeRuleFor(rules, QStringLiteral("供应商"))->dependentField, QStringLiteral("产地"));
        // 型号 occurs solely as a dependent field, and the search looks at source fields alone.
        QVERIFY(!CascadeRuleFor(rules, QStringLiteral("型号")));
        const QList<CascadeRule> latin{{"Kind", "t", "k", "c", "d"}};
        // Neither letter case nor a trailing blank keeps a field from finding its rule.
        QVERIFY(CascadeRuleFor(latin, QStringLiteral("kind ")));
    }

    void copyPairs_data()
    {
        QTest::addColumn<QStringList>("columns"); // "*" before a name: auto-increment
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QStringList>("pairs"); // "column>field"
        // Pairs follow the order of the columns, not of the fields, and each side keeps its own
        // spelling: Phone>PHONE.
        QTest::newRow("same names, either case")
            << QStringList{"Phone", "联系人", "地址"} << QStringList{"联系人", "PHONE"} << "供应商"
            << QStringList{"Phone>PHONE", "联系人>联系人"};
        // ID is left out although the form has a field of that name, because the column is
        // auto-increment; 供应商 is left out because it is the combo's own field.
        QTest::newRow("auto-increment and the combo's field left out")
            << QStringList{"*ID", "供应商", "联系人"} << QStringList{"ID", "供应商", "联系人"} << "供应商"
            << QStringList{"联系人>联系人"};
        // An empty combo name excludes nothing, so 供应商 is now copied as well.
        QTest::newRow("no combo field: every column")
            << QStringList{"供应商", "联系人"} << QStringList{"供应商", "联系人"} << ""
            << QStringList{"供应商>供应商", "联系人>联系人"};
        QTest::newRow("nothing in common") << QStringList{"a"} << QStringList{"b"} << "" << QStringList{};
    }
    void copyPairs()
    {
        QFETCH(QStringList, columns);
        QFETCH(QStringList, fields);
        QFETCH(QString, combo);
        QFETCH(QStringList, pairs);
        QList<LookupColumn> cols;
        // Turns the table's shorthand into columns: "*ID" becomes the name ID with the
        // auto-increment flag set, "联系人" a plain column.
        for (const QString& c : columns)
            cols << LookupColumn{c.startsWith(u'*') ? c.mid(1) : c, c.startsWith(u'*')};
        QStringList got;
        for (const auto& [column, field] : LookupCopyPairs(cols, fields, combo))
            got << column + u'>' + field;
        QCOMPARE(got, pairs);
    }

    void deptId_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        // A quoted SQL text with a doubled quote, which must go in unchanged. It contains the word
        // deptid itself, so the result shows whether inserted text is searched again.
        const QString group = QStringLiteral("'O''Neil deptid'");
        // Levels 0 and 1 get the statement back untouched, with deptid still in it; the rows with
        // levels 2 and 3 have it replaced.
        QTest::newRow("administrator") << "select * from t where 部门=deptid" << 0
                                       << "select * from t where 部门=deptid";
        QTest::newRow("management user") << "where x=DEPTID" << 1 << "where x=DEPTID";
        QTest::newRow("ordinary user, every case")
            << "where a=deptid or b=DeptID" << 2 << "where a=" + group + " or b=" + group;
        // One pass over the statement is required: replacing again inside the inserted text would
        // nest the group in itself.
        QTest::newRow("the group's own text stays") << "deptid" << 3 << group;
        QTest::newRow("without deptid") << "select 1" << 2 << "select 1";
    }
    void deptId()
    {
        QFETCH(QString, sql);
        QFETCH(int, level);
        QFETCH(QString, expected);
        QCOMPARE(SubstituteDeptId(sql, QStringLiteral("'O''Neil deptid'"), level), expected);
    }

    void sizes()
    {
        // Stands in for font metrics with 10 units per character, so the widths below can be
        // worked out by hand.
        const auto length = [](const QString& s) { return int(s.size()) * 10; };
        // The widest entry decides: "abc|d" has 5 characters, 5 * 10 + 2 = 52. The bar counts as a
        // character.
        QCOMPARE(DropDownWidth({"ab   ", "abc|d", ""}, length), 52);
        // Trailing blanks are not measured: 1 * 10 + 2 = 12, where the untrimmed text would give
        // 82.
        QCOMPARE(DropDownWidth({"a       "}, length), 12);
        // With no entries the width is just the fixed 2.
        QCOMPARE(DropDownWidth({}, length), 2);
        QCOMPARE(SearchListHeight(0, 16), 5);
        // Height is rows times row height plus 5, here 5 * 16 + 5 = 85.
        QCOMPARE(SearchListHeight(5, 16), 85);
        // 6 * 16 + 5 would be 101, so the result is held at the limit of 100.
        QCOMPARE(SearchListHeight(6, 16), 100);
    }
};

// Defines main() with an application object around the test run.
QTEST_MAIN(LookupRulesTest)
#include "LookupRulesTest.moc"
