#pragma once
// The expression evaluator of calculated columns and calculated fields: arithmetic over the
// fields of the current record, parsed once and evaluated for every record.
//
// The language (letter case and blanks do not count):
//   numbers     12, 2.5, .5, 1e-3
//   names       a field of the record (单价, xh); x, y and z are variables of value 1 when the
//               record has no field of that name; any other unknown name reads 0
//   operators   ^ (power) over * and / over + and -, each binary operator left to right
//               (10-4-3 = 3, 8/4/2 = 1, 2^3^2 = 64); a sign binds below ^ (-2^2 = -4, 2^-1 = 0.5)
//   brackets    ( )
//   functions   sin, cos, tan, arctan (radians), log (base 10), ln, exp, sqrt, each of one argument
// A field reads as a number: Null and a text that is no number read 0, a date reads as its days
// since 1899-12-30.
//
// Faults raise EparserError with a clear message: at parsing "syntax error ...", "missing ')'",
// "unknown function <name>"; at evaluation "division by zero" and "invalid floating point
// operation" (a logarithm or root of a number out of range, an overflow). Nesting deeper than 200
// brackets or signs is refused at parsing, so no text can exhaust the stack.

#include "platform/base/Error.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace zel::db {
class DataSet;
class Field;
} // namespace zel::db

namespace zel {

class EparserError : public zel::Error {
public:
    using Error::Error;
};

// The text as the evaluator reads it: ASCII letters in lower case, every blank removed.
QString NormalizeExpression(const QString& text);

// A record whose fields an expression reads.
class ExpressionRecord {
public:
    virtual ~ExpressionRecord() = default;
    // The slot of the field of that name (normalized as NormalizeExpression does), -1 when the
    // record has none. Called once per name when an expression is bound.
    virtual int fieldSlot(const QString& name) const = 0;
    // The field's value in the slot as a number; called at every evaluation.
    virtual double fieldValue(int slot) const = 0;
};

// The current record of a dataset (the record the dataset shows, or the one a grid paints).
// Calculated fields are not read (an expression could otherwise read itself). The field objects
// are looked up when an expression is bound: bind again after the dataset's fields change.
class DataSetRecord : public ExpressionRecord {
public:
    explicit DataSetRecord(const zel::db::DataSet* dataSet) : dataSet_(dataSet) {}
    int fieldSlot(const QString& name) const override;
    double fieldValue(int slot) const override;

    // A field's value as the evaluator reads it (see above).
    static double numberOf(const zel::db::Field& field);

private:
    const zel::db::DataSet* dataSet_;
    mutable std::vector<const zel::db::Field*> fields_;
};

// A record read through two callbacks, for values that are not in a dataset.
class CallbackRecord : public ExpressionRecord {
public:
    CallbackRecord(std::function<int(const QString&)> slotOf, std::function<double(int)> valueOf)
        : slotOf_(std::move(slotOf)), valueOf_(std::move(valueOf))
    {}
    int fieldSlot(const QString& name) const override { return slotOf_ ? slotOf_(name) : -1; }
    double fieldValue(int slot) const override { return valueOf_ ? valueOf_(slot) : 0; }

private:
    std::function<int(const QString&)> slotOf_;
    std::function<double(int)> valueOf_;
};

// A parsed expression.
class Expression {
public:
    // One step of the compiled form (postfix order).
    struct Op {
        enum Code : uint8_t { Number, Name, Add, Sub, Mul, Div, Pow, Neg, Func };
        Code code;
        uint8_t func = 0;
        int index = 0; // Name: index into the values read
        double number = 0;
    };

    // Throws EparserError for text that is no expression.
    static Expression parse(const QString& text);

    // The normalized text.
    const QString& text() const { return text_; }
    // The names the expression reads, each once, in the order of their first use.
    const QStringList& names() const { return names_; }

    // The value with names()[i] reading values[i] (with null values as without a record: x, y
    // and z read 1, other names 0); throws EparserError.
    double evaluate(const double* values) const;

private:
    friend class BoundExpression;
    friend class ExpressionParser;
    QString text_;
    QStringList names_;
    std::vector<Op> code_;
    int depth_ = 0; // stack the evaluation needs
};

// An expression bound to a record: each name resolved once (a field of the record first, then
// the variables x, y, z, else 0), then evaluated for any number of records.
class BoundExpression {
public:
    BoundExpression() = default;
    BoundExpression(const Expression& expression, const ExpressionRecord& record);
    // The value for the record's current values; throws EparserError.
    double evaluate() const;

private:
    const ExpressionRecord* record_ = nullptr;
    std::vector<int> fieldSlots_; // the record's slots, one per name that is a field
    std::vector<Expression::Op> code_;
    int depth_ = 0;
};

// The value of an expression over the current record of a dataset (null: no fields); 0 on any
// error. Parsed expressions are kept, so evaluating the same text again does not parse it again.
double EvaluateExpression(const QString& expression, const zel::db::DataSet* dataSet);

} // namespace zel
