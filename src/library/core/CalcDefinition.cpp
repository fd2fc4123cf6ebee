/*
 * Turns a stored definition into one of four states: empty, row number, parsed expression or parse
 * error. The constructor never passes a parse error on; it keeps the message, and evaluate()
 * throws it. Evaluation binds the expression to a dataset once and reuses that binding for later
 * records.
 */
#include "library/core/CalcDefinition.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace zel {

QString CalcExpressionOf(const QString& stored)
{
    // Only the first colon separates: "Sum:a:b" gives "a:b".
    const qsizetype colon = stored.indexOf(QLatin1Char(':'));
    return colon < 0 ? stored : stored.mid(colon + 1);
}

CalcDefinition::CalcDefinition(const QString& stored) : empty_(stored.trimmed().isEmpty())
{
    if (empty_)
        return;
    const QString expression = CalcExpressionOf(stored);
    if (expression.trimmed() == QStringLiteral("序号")) {
        rowNumber_ = true;
        return;
    }
    try {
        expression_ = Expression::parse(expression);
    } catch (const EparserError& e) {
        parseError_ = e.message();
    }
}

double CalcDefinition::evaluate(const zel::db::DataSet& dataSet)
{
    if (!expression_)
        throw EparserError(parseError_.isEmpty() ? QStringLiteral("no expression") : parseError_);
    // The count alone would miss fields that were rebuilt in equal number, so the first field's
    // address is compared as well.
    if (!record_ || boundTo_ != &dataSet || fieldCount_ != dataSet.fieldCount()
        || firstField_ != (dataSet.fieldCount() > 0 ? dataSet.field(0) : nullptr)) {
        // The new record must exist before the expression is bound to it.
        record_ = std::make_unique<DataSetRecord>(&dataSet);
        bound_ = BoundExpression(*expression_, *record_);
        boundTo_ = &dataSet;
        fieldCount_ = dataSet.fieldCount();
        firstField_ = fieldCount_ > 0 ? dataSet.field(0) : nullptr;
    }
    return bound_.evaluate();
}

bool CalcDefinition::readsMoney(const zel::db::DataSet& dataSet) const
{
    if (!expression_)
        return false;
    for (const QString& name : expression_->names()) {
        const zel::db::Field* field = dataSet.findField(name);
        if (field && field->type() == zel::db::FieldType::Currency)
            return true;
    }
    return false;
}

} // namespace zel
