// The expression evaluator: the input is an expression text. It is parsed, then evaluated over a
// record of four fields in both ways the program uses (bound to a record, and over an array of
// values); the two must agree, to the same value or the same fault. Any fault must be
// EparserError, never a crash.

#include "library/core/Expression.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace zel;

namespace {

// The record: field names (normalized) and their values; "x" is a field and hides the variable.
const QStringList FieldNames{QStringLiteral("a"), QStringLiteral("单价"), QStringLiteral("x"), QStringLiteral("数量")};
const double FieldValues[] = {2.5, 1e308, -0.5, 0};

struct Outcome {
    std::optional<double> value;
    QString fault;
    bool operator==(const Outcome& o) const
    {
        if (value.has_value() != o.value.has_value())
            return false;
        if (!value)
            return fault == o.fault;
        return std::memcmp(&*value, &*o.value, sizeof(double)) == 0;
    }
};

template <typename Evaluate>
Outcome outcomeOf(Evaluate evaluate)
{
    try {
        const double v = evaluate();
        if (!std::isfinite(v))
            abort(); // an infinite or NaN result must be a fault
        return {v, {}};
    } catch (const EparserError& e) {
        return {std::nullopt, e.message()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<Expression> e;
    try {
        e = Expression::parse(text);
    } catch (const EparserError&) {
        EvaluateExpression(text, nullptr);
        return 0;
    }
    // The normalized text reads as the same expression.
    if (Expression::parse(e->text()).names() != e->names())
        abort();

    const CallbackRecord record([](const QString& name) { return int(FieldNames.indexOf(name)); },
                                [](int slot) { return FieldValues[slot]; });
    const Outcome bound = outcomeOf([&] { return BoundExpression(*e, record).evaluate(); });

    std::vector<double> values;
    for (const QString& name : e->names()) {
        const qsizetype field = FieldNames.indexOf(name);
        if (field >= 0)
            values.push_back(FieldValues[field]);
        else
            values.push_back(name == QLatin1String("y") || name == QLatin1String("z") ? 1.0 : 0.0);
    }
    const Outcome array = outcomeOf([&] { return e->evaluate(values.data()); });
    if (!(bound == array))
        abort();
    EvaluateExpression(text, nullptr);
    return 0;
}
