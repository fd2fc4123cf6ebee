#pragma once
// The definition of a calculated field or computed default, "<title>:<expression>" or an
// expression alone: parsed once when its field is made, evaluated over the current record of a
// dataset for every record shown. The word "序号" instead of an expression stands for the record
// number, which the window shows in its own way.

#include "library/core/Expression.h"

#include <QString>
#include <memory>
#include <optional>

namespace zel::db {
class DataSet;
class Field;
} // namespace zel::db

namespace zel {

// The expression of a stored definition: the text after the first ":", or the whole text
// without one.
QString CalcExpressionOf(const QString& stored);

class CalcDefinition {
public:
    CalcDefinition() = default;
    explicit CalcDefinition(const QString& stored);
    CalcDefinition(CalcDefinition&&) = default;
    CalcDefinition& operator=(CalcDefinition&&) = default;

    // No definition at all: the field shows nothing.
    bool isEmpty() const { return empty_; }
    // The expression is "序号".
    bool isRowNumber() const { return rowNumber_; }
    // The expression parsed (false for an empty one and for "序号").
    bool isValid() const { return expression_.has_value(); }

    // The value over the dataset's current (or painted) record; the expression's names are
    // bound again when the dataset or its fields change. Throws EparserError when the expression
    // did not parse or cannot be evaluated.
    double evaluate(const zel::db::DataSet& dataSet);
    // The expression reads a money (currency) field of the dataset.
    bool readsMoney(const zel::db::DataSet& dataSet) const;

private:
    bool empty_ = true;
    bool rowNumber_ = false;
    std::optional<Expression> expression_;
    QString parseError_;
    std::unique_ptr<DataSetRecord> record_;
    BoundExpression bound_;
    const zel::db::DataSet* boundTo_ = nullptr;
    const zel::db::Field* firstField_ = nullptr;
    int fieldCount_ = -1;
};

} // namespace zel
