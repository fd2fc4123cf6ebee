/*
 * Compiles arithmetic text into postfix steps and runs them on a small stack of doubles. Text is
 * normalized first, then ExpressionParser appends steps and names to an Expression and records the
 * greatest stack depth, which run() relies on for its buffer. BoundExpression copies those steps
 * and ties the names to an ExpressionRecord, which must outlive it because only its address is
 * kept. EvaluateExpression joins the whole path for a dataset, keeps parsed texts per thread and
 * turns faults into 0, whereas the classes below it throw EparserError.
 */
#include "library/core/Expression.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValues.h"

#include <QDateTime>
#include <QHash>
#include <array>
#include <cmath>
#include <optional>

using zel::db::FieldType;

namespace zel {

namespace {

// Bounds the parser's recursion: each open bracket, function call and sign takes one level. A long
// chain such as 1+1+1 is read by loops and takes none.
constexpr int MaxNesting = 200;
constexpr double Variable = 1.0; // the value of x, y and z

enum Function : uint8_t { Sin, Cos, Tan, Arctan, Log, Ln, Exp, Sqrt };

// Compares exactly, so the name must already be in lower case, as the normalized text is.
std::optional<Function> functionNamed(QStringView name)
{
    static const std::array<std::pair<const char16_t*, Function>, 8> names{{
        {u"sin", Sin},
        {u"cos", Cos},
        {u"tan", Tan},
        {u"arctan", Arctan},
        {u"log", Log},
        {u"ln", Ln},
        {u"exp", Exp},
        {u"sqrt", Sqrt},
    }};
    for (const auto& [n, f] : names)
        if (name == QStringView(n))
            return f;
    return std::nullopt;
}

// These characters end a number or a name; any other character, a comma for instance, becomes part
// of the token.
bool isOperatorChar(QChar c)
{
    switch (c.unicode()) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '^':
    case '(':
    case ')':
        return true;
    default:
        return false;
    }
}

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A decimal number: digits with an optional fraction (or a fraction alone) and exponent.
std::optional<double> readNumber(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    qsizetype digits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(s[i]))
            ++i, ++digits;
    }
    // A lone "." or a token such as "e5" has no digits and is left to be read as a name.
    if (digits == 0)
        return std::nullopt;
    if (i < n && s[i] == QLatin1Char('e')) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            ++j;
        // "1e" and "1e+" are not numbers: an exponent needs at least one digit.
        if (j >= n || !isDigit(s[j]))
            return std::nullopt;
        while (j < n && isDigit(s[j]))
            ++j;
        i = j;
    }
    // The whole token must be used up. "2x" is therefore no number and becomes one name, not 2
    // times x.
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double v = s.toString().toDouble(&ok);
    // A well-formed number out of the range of a double: too large stays infinite, so that the
    // evaluation reports the overflow; too small is 0.
    if (!ok)
        return std::isinf(v) ? v : 0.0;
    return v;
}

[[noreturn]] void invalidOperation()
{
    throw EparserError(QStringLiteral("invalid floating point operation"));
}

// Applied to intermediate results too, so 1/exp(1000) faults at the infinite exp and does not go
// on to give 0.
double checked(double v)
{
    if (!std::isfinite(v))
        invalidOperation();
    return v;
}

double apply(Function f, double a)
{
    switch (f) {
    case Sin:
        return std::sin(a);
    case Cos:
        return std::cos(a);
    case Tan: {
        const double c = std::cos(a);
        if (c == 0)
            throw EparserError(QStringLiteral("division by zero"));
        return std::sin(a) / c;
    }
    case Arctan:
        return std::atan(a);
    case Log:
        if (a <= 0)
            invalidOperation();
        return std::log10(a);
    case Ln:
        if (a <= 0)
            invalidOperation();
        return std::log(a);
    case Exp:
        return std::exp(a);
    case Sqrt:
        if (a < 0)
            invalidOperation();
        return std::sqrt(a);
    }
    return 0;
}

// a^b; a whole exponent up to 64 by multiplication (exact, and much faster than pow).
double power(double a, double b)
{
    // Squares the base once per bit of the exponent. For 3^5, n is binary 101: result becomes 3,
    // base goes 9 then 81, and the last bit gives 3*81 = 243. With exponent 0 the loop is skipped
    // and the result is 1, even for 0^0.
    if (b == std::trunc(b) && std::abs(b) <= 64) {
        auto n = static_cast<unsigned>(std::abs(b));
        double result = 1;
        double base = a;
        while (n) {
            if (n & 1)
                result *= base;
            // The last squaring may overflow without harm, since no bit is left to use it: 1e200^1
            // is still 1e200.
            base *= base;
            n >>= 1;
        }
        if (b < 0) {
            // Reached by 0^-1, and also when a tiny base underflowed to 0, as in (1e-200)^-2.
            if (result == 0)
                throw EparserError(QStringLiteral("division by zero"));
            result = 1 / result;
        }
        return result;
    }
    // A negative base with a fractional exponent gives NaN here, which the caller's checked()
    // turns into a fault.
    return std::pow(a, b);
}

// Runs compiled code; Name steps read through the reader.
template <typename Read>
double run(const std::vector<Expression::Op>& code, int depth, Read read)
{
    // Expressions up to 64 deep need no heap memory. The array is left uninitialized, which is
    // fine because postfix code writes a slot before reading it. The code must not be empty, since
    // stack[0] is read at the end; both callers test for that first.
    std::array<double, 64> small;
    std::vector<double> large;
    double* stack = small.data();
    if (depth > int(small.size())) {
        large.resize(size_t(depth));
        stack = large.data();
    }
    // Index of the topmost value, -1 when empty. 1-2*3 is stored as 1 2 3 Mul Sub: the stack grows
    // to 1,2,3, then shrinks to 1,6 and finally to -5.
    int top = -1;
    for (const Expression::Op& op : code) {
        switch (op.code) {
        case Expression::Op::Number:
            stack[++top] = op.number;
            break;
        case Expression::Op::Name:
            stack[++top] = read(op);
            break;
        case Expression::Op::Add:
            // After the decrement the left operand is at top and the right one just above it; Sub,
            // Div and Pow depend on this order.
            --top;
            stack[top] = checked(stack[top] + stack[top + 1]);
            break;
        case Expression::Op::Sub:
            --top;
            stack[top] = checked(stack[top] - stack[top + 1]);
            break;
        case Expression::Op::Mul:
            --top;
            stack[top] = checked(stack[top] * stack[top + 1]);
            break;
        case Expression::Op::Div:
            --top;
            // Tested before dividing so that the fault is named; checked() alone would report an
            // invalid operation.
            if (stack[top + 1] == 0)
                throw EparserError(QStringLiteral("division by zero"));
            stack[top] = checked(stack[top] / stack[top + 1]);
            break;
        case Expression::Op::Pow:
            --top;
            stack[top] = checked(power(stack[top], stack[top + 1]));
            break;
        case Expression::Op::Neg:
            stack[top] = -stack[top];
            break;
        case Expression::Op::Func:
            stack[top] = checked(apply(Function(op.func), stack[top]));
            break;
        }
    }
    // Number and Name steps push their values unchecked, so a lone 1e999 is caught only here.
    return checked(stack[0]);
}

} // namespace

// Recursive descent over the normalized text, writing postfix code:
//   sum     := product (("+" | "-") product)*
//   product := unary (("*" | "/") unary)*
//   unary   := ("+" | "-") unary | power
//   power   := primary ("^" exponent)*         exponent := ("+" | "-") exponent | primary
//   primary := number | name | function "(" sum ")" | "(" sum ")"
class ExpressionParser {
public:
    // Keeps a reference to the text inside e, so the text must be in place before parse() and e
    // must not move until it returns.
    explicit ExpressionParser(Expression& e) : e_(e), s_(e.text_) {}

    void parse()
    {
        if (s_.isEmpty())
            throw EparserError(QStringLiteral("syntax error: empty expression"));
        sum();
        // sum() stops at the first character it cannot use, and anything left over is a fault:
        // "(1)2" is refused at 4. Positions count from 1 in the normalized text, without the
        // blanks of the original.
        if (pos_ < s_.size()) {
            if (s_[pos_] == QLatin1Char(')'))
                throw EparserError(QStringLiteral("syntax error: ')' without '(' at %1").arg(pos_ + 1));
            throw EparserError(QStringLiteral("syntax error at %1").arg(pos_ + 1));
        }
    }

private:
    // Holds one nesting level for the life of a scope, and gives it back on an exception as well.
    // If the constructor itself throws, the destructor does not run and the count stays raised,
    // which no longer matters because the parse is abandoned.
    struct Nest {
        explicit Nest(ExpressionParser& p) : p_(p)
        {
            if (++p_.nesting_ > MaxNesting)
                throw EparserError(QStringLiteral("syntax error: nested deeper than %1 levels").arg(MaxNesting));
        }
        ~Nest() { --p_.nesting_; }
        ExpressionParser& p_;
    };

    bool at(char c) const { return pos_ < s_.size() && s_[pos_] == QLatin1Char(c); }

    // Appends an operator step; stackChange is -1 when two operands become one result and 0 when a
    // value is replaced in place.
    void put(Expression::Op::Code code, int stackChange)
    {
        Expression::Op op{};
        op.code = code;
        e_.code_.push_back(op);
        grow(stackChange);
    }

    // Keeps the high-water mark that run() sizes its stack by. For 1+2*3 the level goes 1, 2, 3,
    // 2, 1 and depth_ ends at 3. A step that pushes a value must be counted here, or run() could
    // write past its buffer.
    void grow(int change)
    {
        stack_ += change;
        e_.depth_ = std::max(e_.depth_, stack_);
    }

    // The operator is written after its right operand and before the next one is read, which makes
    // chains group from the left: 10-4-3 becomes 10 4 Sub 3 Sub.
    void sum()
    {
        product();
        while (at('+') || at('-')) {
            const bool plus = at('+');
            ++pos_;
            product();
            put(plus ? Expression::Op::Add : Expression::Op::Sub, -1);
        }
    }

    void product()
    {
        unary();
        while (at('*') || at('/')) {
            const bool times = at('*');
            ++pos_;
            unary();
            put(times ? Expression::Op::Mul : Expression::Op::Div, -1);
        }
    }

    // Neg is written after the whole power has been read, so -2^2 becomes 2 2 Pow Neg.
    void unary()
    {
        if (at('+') || at('-')) {
            Nest nest(*this);
            const bool minus = at('-');
            ++pos_;
            unary();
            if (minus)
                put(Expression::Op::Neg, 0);
            return;
        }
        power();
    }

    void power()
    {
        primary();
        while (at('^')) {
            ++pos_;
            exponent();
            put(Expression::Op::Pow, -1);
        }
    }

    // Takes a primary, not a power, so that the loop in power() groups from the left. 2^-3^2
    // becomes 2 3 Neg Pow 2 Pow, which is 0.015625.
    void exponent()
    {
        if (at('+') || at('-')) {
            Nest nest(*this);
            const bool minus = at('-');
            ++pos_;
            exponent();
            if (minus)
                put(Expression::Op::Neg, 0);
            return;
        }
        primary();
    }

    void closing(qsizetype open)
    {
        if (!at(')')) {
            if (pos_ >= s_.size())
                throw EparserError(QStringLiteral("missing ')'"));
            throw EparserError(
                QStringLiteral("syntax error at %1: ')' expected for the '(' at %2").arg(pos_ + 1).arg(open + 1));
        }
        ++pos_;
    }

    // Reads one operand and leaves exactly one more value on the evaluation stack, or throws.
    void primary()
    {
        if (pos_ >= s_.size())
            throw EparserError(QStringLiteral("syntax error: the expression ends too early"));
        if (at('(')) {
            Nest nest(*this);
            const qsizetype open = pos_++;
            sum();
            closing(open);
            return;
        }
        if (isOperatorChar(s_[pos_]))
            throw EparserError(QStringLiteral("syntax error at %1: '%2' unexpected").arg(pos_ + 1).arg(s_[pos_]));

        // A run of characters up to the next operator: a number or a name. An exponent's sign
        // stays in a number (1e-3).
        const qsizetype start = pos_;
        while (pos_ < s_.size()) {
            const QChar c = s_[pos_];
            // Adding a 0 tests whether the run so far is a number awaiting its exponent. "1e"
            // becomes "1e0", so the sign in 1e-3 belongs to the number; "price" becomes "price0",
            // so price-3 is a subtraction.
            if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && pos_ > start && s_[pos_ - 1] == QLatin1Char('e')
                && pos_ + 1 < s_.size() && isDigit(s_[pos_ + 1])
                && readNumber(QStringView(s_).mid(start, pos_ - start).toString() + QLatin1Char('0'))) {
                ++pos_;
                continue;
            }
            if (isOperatorChar(c))
                break;
            ++pos_;
        }
        const QStringView token = QStringView(s_).mid(start, pos_ - start);
        // Only a following bracket makes a token a function: "sin" alone is an ordinary name, and
        // "2(3)" fails as an unknown function.
        if (at('(')) {
            const std::optional<Function> f = functionNamed(token);
            if (!f)
                throw EparserError(QStringLiteral("unknown function %1").arg(token));
            Nest nest(*this);
            const qsizetype open = pos_++;
            sum();
            closing(open);
            // The result takes the argument's place on the stack, so no depth is counted.
            Expression::Op op{};
            op.code = Expression::Op::Func;
            op.func = *f;
            e_.code_.push_back(op);
            return;
        }
        Expression::Op op{};
        if (const std::optional<double> v = readNumber(token)) {
            op.code = Expression::Op::Number;
            op.number = *v;
        } else {
            const QString name = token.toString();
            // Repeated names share one index: a+b*a yields the names a, b and the indexes 0, 1, 0.
            qsizetype index = e_.names_.indexOf(name);
            if (index < 0) {
                index = e_.names_.size();
                e_.names_ << name;
            }
            op.code = Expression::Op::Name;
            op.index = int(index);
        }
        e_.code_.push_back(op);
        grow(1);
    }

    Expression& e_;
    const QString& s_;
    qsizetype pos_ = 0;
    int nesting_ = 0;
    int stack_ = 0;
};

// Blanks vanish inside tokens too, so "1 2" reads as 12. Letters outside ASCII keep their case.
QString NormalizeExpression(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        s += c.unicode() < 128 ? c.toLower() : c;
    }
    return s;
}

Expression Expression::parse(const QString& text)
{
    Expression e;
    e.text_ = NormalizeExpression(text);
    ExpressionParser(e).parse();
    return e;
}

// values must hold one entry per name; the length is not checked. An Expression that was not
// parsed has no code and gives 0.
double Expression::evaluate(const double* values) const
{
    if (code_.empty())
        return 0;
    // A record with empty callbacks knows no field, which yields the defaults for x, y, z and the
    // rest. The temporary record lives until the statement ends, long enough for evaluate().
    if (!values && !names_.isEmpty())
        return BoundExpression(*this, CallbackRecord({}, {})).evaluate();
    return run(code_, depth_, [values](const Op& op) { return values[op.index]; });
}

BoundExpression::BoundExpression(const Expression& expression, const ExpressionRecord& record)
    : record_(&record), code_(expression.code_), depth_(expression.depth_)
{
    // Each name is looked up once; a field is read once per evaluation however often it occurs.
    std::vector<int> local;
    // Maps name indexes to positions in fieldSlots_. With names a, x, b, where a and b have slots
    // 7 and 9, local is 0, -1, 1 and fieldSlots_ is 7, 9.
    for (const QString& name : expression.names_) {
        const int slot = record.fieldSlot(name);
        local.push_back(slot < 0 ? -1 : int(fieldSlots_.size()));
        if (slot >= 0)
            fieldSlots_.push_back(slot);
    }
    // Rewrites this object's own copy of the code, so the Expression can be bound again to another
    // record.
    for (Expression::Op& op : code_) {
        if (op.code != Expression::Op::Name)
            continue;
        const QString& name = expression.names_[op.index];
        const int index = local[size_t(op.index)];
        if (index >= 0) {
            op.index = index;
        } else {
            // Only the exact names x, y, z are variables; any other unknown name reads 0.
            op.code = Expression::Op::Number;
            op.number = (name == QLatin1String("x") || name == QLatin1String("y") || name == QLatin1String("z"))
                ? Variable
                : 0.0;
        }
    }
}

double BoundExpression::evaluate() const
{
    if (code_.empty())
        return 0;
    std::array<double, 16> small;
    std::vector<double> large;
    double* values = small.data();
    if (fieldSlots_.size() > small.size()) {
        large.resize(fieldSlots_.size());
        values = large.data();
    }
    // All fields are read before the code runs, in the order the rewritten Name indexes expect.
    for (size_t i = 0; i < fieldSlots_.size(); ++i)
        values[i] = record_->fieldValue(fieldSlots_[i]);
    return run(code_, depth_, [values](const Expression::Op& op) { return values[op.index]; });
}

// A slot is a position in fields_, which only grows, so slots handed out earlier stay valid.
int DataSetRecord::fieldSlot(const QString& name) const
{
    if (!dataSet_)
        return -1;
    const zel::db::Field* named = dataSet_->findField(name);
    if (named && !named->isCalculated()) {
        fields_.push_back(named);
        return int(fields_.size()) - 1;
    }
    // A field whose name holds blanks or upper-case letters.
    for (const zel::db::Field* f : dataSet_->fields()) {
        // The name sought is already normalized, so the field's own name must be too: "Unit Price"
        // matches unitprice. The first match wins.
        if (f->isCalculated() || NormalizeExpression(f->name()) != name)
            continue;
        fields_.push_back(f);
        return int(fields_.size()) - 1;
    }
    return -1;
}

// The slot must come from fieldSlot() of this same object; its range is not checked.
double DataSetRecord::fieldValue(int slot) const
{
    return numberOf(*fields_[size_t(slot)]);
}

double DataSetRecord::numberOf(const zel::db::Field& field)
{
    const FieldType t = field.type();
    if (zel::db::isNumericType(t)) {
        try {
            return field.asFloat();
        } catch (const zel::db::DbError&) {
            return 0; // a text kept in a numeric column that is no number
        }
    }
    if (zel::db::isDateType(t)) {
        const QVariant v = field.value();
        if (!v.isValid())
            return 0;
        // Days since 1899-12-30 with the time as the fraction, as the dates of Delphi count.
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return 0;
        static const QDate dayZero(1899, 12, 30);
        // Noon on 1900-01-01 gives 2 + 43200000/86400000 = 2.5.
        return double(dayZero.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    bool ok = false;
    const double d = field.asString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

double EvaluateExpression(const QString& expression, const zel::db::DataSet* dataSet)
{
    // Parsed texts (or their fault) kept for the calls that follow; grids evaluate the same few
    // expressions for every row they paint.
    thread_local QHash<QString, std::optional<Expression>> parsed;
    try {
        // The key is the text as given, so "A+1" and "a + 1" are kept as two entries.
        auto it = parsed.constFind(expression);
        if (it == parsed.constEnd()) {
            // Dropping everything at 256 entries bounds the memory without tracking which texts
            // are in use.
            if (parsed.size() >= 256)
                parsed.clear();
            // Stays empty when parsing fails and is stored all the same, so a faulty text is not
            // parsed again while it is kept.
            std::optional<Expression> e;
            try {
                e = Expression::parse(expression);
            } catch (const EparserError&) {
            }
            it = parsed.insert(expression, e);
        }
        if (!it->has_value())
            return 0;
        // Fields are looked up anew in each call; only the parsed form is reused.
        const DataSetRecord record(dataSet);
        return BoundExpression(**it, record).evaluate();
    } catch (const std::exception&) {
        return 0; // division by zero, a logarithm of a non-positive number, an overflow
    }
}

} // namespace zel
