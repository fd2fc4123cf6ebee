#include "recordform/core/FormPlan.h"

// Placeholder until the planner lands.
namespace zel::form {

FormPlan PlanFormControls(const PlanInput& input)
{
    FormPlan plan;
    plan.model.section = input.section;
    plan.model.pages.resize(qMax(1, input.pageCount));
    return plan;
}

QList<int> SortTabOrder(const QList<QRect>& bounds)
{
    QList<int> order;
    for (int i = 0; i < bounds.size(); ++i)
        order << i;
    return order;
}

} // namespace zel::form
