// The expression evaluator: precedence and associativity, brackets, signs, numbers, functions,
// fields over variables, faults with their messages (never a crash), and one parse evaluated
// over every record of a dataset.

#include "../../LibraryFixture.h"
#include "../../SqlScript.h"

#include "library/core/Expression.h"
#include "platform/db/Query.h"

#include <QTest>
#include <cmath>

using namespace zel;

// Checks the evaluator by each route a caller can take: without a record, over a dataset's current
// record, with values given by position, and through callbacks. One library and one open query
// serve the whole class, so a test that depends on the record must position the query itself.
// Parsing and evaluating directly throws on a fault, while EvaluateExpression turns the same fault
// into 0, and the tests hold both to that.
class TestExpression : public QObject {
    Q_OBJECT

private:
    // The query works on this library's connection, so it is declared second and destroyed first.
    std::unique_ptr<LibraryFixture> lib;
    std::unique_ptr<zel::db::Query> records;

private slots:
    void initTestCase()
    {
        lib = std::make_unique<LibraryFixture>();
        // The expected values of the field tests come from the first row: 单价 2.5, 数量 4, xh 7, zj
        // 3, x 10, a to d 2 to 5. The second row matters where every record is evaluated. The
        // script is split at a semicolon before a line break, so both belong to the text.
        RunSqlScript(lib->db(),
                     QStringLiteral("create table 货品 (单价 float, 数量 integer, xh integer, zj float, x integer, a "
                                    "integer, b integer, c integer,"
                                    " d integer, 名称 varchar(20), 备注 varchar(20), [单 位] integer, 入库日期 "
                                    "datetime, 出库日期 datetime, 空 float);\n"
                                    "insert into 货品 values (2.5, 4, 7, 3, 10, 2, 3, 4, 5, '12', 'abc', 6, "
                                    "#2018-01-01#, #2018-03-01 12:00:00#, null);\n"
                                    "insert into 货品 values (1.5, 0, 1, 0, 0, 1, 1, 1, 1, ' 1.5 ', '', 1, "
                                    "#2020-02-28#, #2020-03-01#, null);"));
        records = std::make_unique<zel::db::Query>(&lib->db());
        records->setSql(QStringLiteral("select * from 货品"));
        records->open();
    }
    void cleanupTestCase()
    {
        // The query must go before the library whose connection it uses.
        records.reset();
        lib.reset();
    }

    void value_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // Precedence and associativity.
        QTest::newRow("times before plus") << "1+2*3" << 7.0;
        // (10-4)-3 is 3; grouping from the right would give 9.
        QTest::newRow("minus chain left to right") << "10-4-3" << 3.0;
        // (8/4)/2 is 1; from the right it would be 4.
        QTest::newRow("division chain left to right") << "8/4/2" << 1.0;
        QTest::newRow("mixed chain left to right") << "8/4*2" << 4.0;
        QTest::newRow("minus then plus") << "10-4+3" << 9.0;
        QTest::newRow("power before times") << "2*3^2" << 18.0;
        // Powers also group from the left: (2^3)^2 is 64, where the usual mathematical reading,
        // 2^(3^2), gives 512.
        QTest::newRow("power chain left to right") << "2^3^2" << 64.0;
        QTest::newRow("brackets") << "(1+2)*3" << 9.0;
        QTest::newRow("bracket after an operator") << "2*(3+4)+5" << 19.0;
        QTest::newRow("nested brackets") << "((2))*((1+(2)))" << 6.0;
        // Signs.
        QTest::newRow("sign after times") << "2*-3" << -6.0;
        QTest::newRow("leading sign") << "-3-2" << -5.0;
        // The sign applies after the power, -(2^2); a negative base needs brackets, as in the row
        // that expects 4.
        QTest::newRow("sign below power") << "-2^2" << -4.0;
        QTest::newRow("signed exponent") << "2^-1" << 0.5;
        QTest::newRow("double sign") << "3--2" << 5.0;
        QTest::newRow("plus sign") << "+3" << 3.0;
        QTest::newRow("negative base, whole exponent") << "(-2)^2" << 4.0;
        // Numbers, blanks, letter case.
        QTest::newRow("decimal") << "2.5*2" << 5.0;
        QTest::newRow("leading point") << ".5*4" << 2.0;
        QTest::newRow("exponent") << "1e3+1" << 1001.0;
        QTest::newRow("negative exponent") << "1.5E-1*2" << 0.3;
        QTest::newRow("blanks") << " 1 +\t2 " << 3.0;
        // A number too small becomes 0 and is no fault, unlike one too large, which the fault rows
        // expect to be refused.
        QTest::newRow("number too small for a double") << "1e-400+1" << 1.0;
        // Functions.
        QTest::newRow("sin") << "sin(0)+1" << 1.0;
        QTest::newRow("cos") << "cos(0)" << 1.0;
        QTest::newRow("tan") << "tan(0)" << 0.0;
        QTest::newRow("arctan") << "arctan(1)*4" << M_PI;
        QTest::newRow("log base 10, upper case") << "LOG(1000)" << 3.0;
        QTest::newRow("ln of exp") << "ln(exp(2))" << 2.0;
        // The call is complete before the power applies: 4 + (sqrt 2)^2 is 6.
        QTest::newRow("sqrt") << "sqrt(16)+sqrt(2)^2" << 6.0;
        QTest::newRow("square root as power") << "2^0.5" << std::sqrt(2.0);
        QTest::newRow("function of an expression") << "sqrt(3*3+4*4)" << 5.0;
        // Variables.
        QTest::newRow("x y z") << "x+y+z" << 3.0;
    }
    void value()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const Expression e = Expression::parse(text);
        // qFuzzyCompare is relative and useless against 0, which tan(0) expects, so both sides are
        // shifted by 1.
        QVERIFY(qFuzzyCompare(1 + e.evaluate(nullptr), 1 + value));
        QVERIFY(qFuzzyCompare(1 + EvaluateExpression(text, nullptr), 1 + value));
    }

    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("price times quantity") << "单价*数量" << 10.0;
        QTest::newRow("as written") << "a*(b+c)+d" << 19.0;
        // The whole name is matched, so xh is the field holding 7 and not the variable x followed
        // by something else.
        QTest::newRow("field named like a variable") << "xh*2" << 14.0;
        QTest::newRow("another") << "zj+1" << 4.0;
        // The field x holds 10 and hides the variable x, which is 1.
        QTest::newRow("field x before the variable") << "x+1" << 11.0;
        QTest::newRow("variable y without a field") << "y+1" << 2.0;
        QTest::newRow("letter case of fields") << "XH+A" << 9.0;
        // A name that is neither field nor variable counts as 0 and raises no fault.
        QTest::newRow("unknown name reads 0") << "数目+1" << 1.0;
        QTest::newRow("text that is a number") << "名称*2" << 24.0;
        QTest::newRow("text that is no number") << "备注+1" << 1.0;
        QTest::newRow("null") << "空+1" << 1.0;
        // The column is named with a blank, 单 位, and holds 6; the expression finds it although it
        // is written without the blank.
        QTest::newRow("field name with a blank") << "单位*2" << 12.0;
        // Dates count in days: 31 for January, 28 for February, and half a day for 12:00.
        QTest::newRow("days between dates") << "出库日期-入库日期" << 59.5;
    }
    void fields()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // Other tests move the shared query, and the expected values hold for the first record
        // only.
        records->first();
        QCOMPARE(EvaluateExpression(text, records.get()), value);
    }

    void faults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "syntax error";
        QTest::newRow("blank") << "   "
                               << "syntax error";
        QTest::newRow("operator at the end") << "1+"
                                             << "syntax error";
        QTest::newRow("two operators") << "2**3"
                                       << "syntax error";
        QTest::newRow("open bracket") << "(1+2"
                                      << "missing ')'";
        QTest::newRow("function without close") << "sin(1"
                                                << "missing ')'";
        QTest::newRow("close without open") << "1+2)"
                                            << "syntax error";
        QTest::newRow("empty brackets") << "()"
                                        << "syntax error";
        QTest::newRow("unknown function") << "abs(1)"
                                          << "unknown function abs";
        // Whatever stands before a bracket is taken as a function name, so 2(3) is no
        // multiplication.
        QTest::newRow("number before a bracket") << "2(3)"
                                                 << "unknown function 2";
        QTest::newRow("division by zero") << "1/0"
                                          << "division by zero";
        // The variable y is 1, so the divisor becomes zero only on evaluation.
        QTest::newRow("division by an expression that is zero") << "1/(y-1)"
                                                                << "division by zero";
        QTest::newRow("logarithm of zero") << "ln(0)"
                                           << "invalid floating point operation";
        QTest::newRow("log of a negative number") << "log(-1)"
                                                  << "invalid floating point operation";
        QTest::newRow("root of a negative number") << "sqrt(-1)"
                                                   << "invalid floating point operation";
        // A negative base is accepted with a whole exponent, as in (-2)^2, but 1/3 is not whole.
        QTest::newRow("odd root of a negative number") << "(-8)^(1/3)"
                                                       << "invalid floating point operation";
        QTest::newRow("overflow") << "exp(1000)"
                                  << "invalid floating point operation";
        QTest::newRow("number too large for a double") << "1e400-1"
                                                       << "invalid floating point operation";
        // The depth limit keeps hostile or broken text from exhausting the stack; deepButAllowed
        // covers the accepted side.
        QTest::newRow("too deep") << QString(1000, QLatin1Char('(')) + "1" + QString(1000, QLatin1Char(')'))
                                  << "nested deeper";
        // Signs nest like brackets and count towards the same limit.
        QTest::newRow("too many signs") << QString(1000, QLatin1Char('-')) + "1"
                                        << "nested deeper";
    }
    void faults()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QString error;
        try {
            Expression::parse(text).evaluate(nullptr);
        } catch (const EparserError& e) {
            error = e.message();
        }
        // If nothing is thrown, error stays empty and the check fails, so a missing fault is
        // caught too.
        QVERIFY2(error.contains(message), qPrintable(error));
        // The one-step call reports no fault to its caller; its 0 cannot be told from a true
        // result of 0.
        QCOMPARE(EvaluateExpression(text, records.get()), 0.0);
    }

    void deepButAllowed()
    {
        // 200 levels are fine, and a long flat chain needs no depth at all.
        const QString deep = QString(199, QLatin1Char('(')) + "1" + QString(199, QLatin1Char(')')) + "+1";
        QCOMPARE(EvaluateExpression(deep, nullptr), 2.0);
        QStringList ones(5000, QStringLiteral("1"));
        QCOMPARE(EvaluateExpression(ones.join(QLatin1Char('+')), nullptr), 5000.0);
        QStringList nested;
        for (int i = 0; i < 150; ++i)
            nested << QStringLiteral("1+(");
        // Builds 1+(1+(... with 150 levels: each adds 1 to the innermost 1, giving 151.
        QCOMPARE(EvaluateExpression(nested.join(QString()) + "1" + QString(150, QLatin1Char(')')), nullptr), 151.0);
    }

    void namesInOrder()
    {
        const Expression e = Expression::parse(QStringLiteral("单价 * 数量 + 单价 * X"));
        // The text is normalised: blanks are dropped and X becomes x.
        QCOMPARE(e.text(), QStringLiteral("单价*数量+单价*x"));
        // A repeated name appears once, at its first position, and that position is its index in
        // the array passed to evaluate.
        QCOMPARE(e.names(), (QStringList{"单价", "数量", "x"}));
        const double values[] = {2, 3, 4};
        // 2*3 + 2*4 is 14; x takes 4 from the array instead of its value as a variable.
        QCOMPARE(e.evaluate(values), 14.0);
    }

    void parseOnceEvaluateEveryRecord()
    {
        const Expression e = Expression::parse(QStringLiteral("单价*数量+xh-x/2"));
        const DataSetRecord record(records.get());
        // Bound once before the loop, yet each evaluate reads the record the query stands on at
        // that moment.
        const BoundExpression bound(e, record);
        QList<double> values;
        for (records->first(); !records->eof(); records->next())
            values << bound.evaluate();
        // The records give 10+7-5 = 12 and 0+1-0 = 1.
        QCOMPARE(values, (QList<double>{2.5 * 4 + 7 - 10 / 2.0, 1.5 * 0 + 1 - 0}));
    }

    void callbackRecord()
    {
        const QStringList names{"单价", "数量"};
        const double row[] = {3, 5};
        // The first callback turns a name into a slot, the second reads that slot. For z indexOf
        // returns -1, meaning no such field, so z falls back to the variable 1 and the result is
        // 3*5+1 = 16.
        const CallbackRecord record([&](const QString& n) { return int(names.indexOf(n)); },
                                    [&](int slot) { return row[slot]; });
        QCOMPARE(BoundExpression(Expression::parse(QStringLiteral("单价*数量+z")), record).evaluate(), 16.0);
    }

    void calculatedFieldsAreNotRead()
    {
        // A calculated field whose expression names itself reads 0 instead of recursing.
        zel::db::Query q(&lib->db());
        q.setSql(QStringLiteral("select * from 货品"));
        // The callback evaluates over the very query that is computing the field, so reading
        // calcfield0 there would call it again without end. It counts as 0, leaving 单价 of the
        // first record, 2.5.
        q.addCalculatedField(QStringLiteral("CalcField0"), [&q](zel::db::Field&) {
            return QString::number(EvaluateExpression(QStringLiteral("calcfield0+单价"), &q));
        });
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("CalcField0"))->asString(), QStringLiteral("2.5"));
    }
};

QTEST_GUILESS_MAIN(TestExpression)
#include "ExpressionTest.moc"
