#include "dataview/FieldEditorRegistry.h"

#include <QLineEdit>

// Placeholder until the field editors land.
namespace zel {

const FieldEditorRegistry& FieldEditorRegistry::standard()
{
    static const FieldEditorRegistry registry;
    return registry;
}

QWidget* FieldEditorRegistry::createControl(const FieldEditorSpec&, DataSource*, QWidget* parent) const
{
    return new QLineEdit(parent);
}

} // namespace zel
