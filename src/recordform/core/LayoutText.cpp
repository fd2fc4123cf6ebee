#include "recordform/core/LayoutText.h"

// Placeholder until the layout text lands.
namespace zel::form {

QString LayoutTextForForm(const std::optional<QString>&, const std::optional<QString>&, const QString& section)
{
    return QStringLiteral("[") + section + QStringLiteral("]\r\n");
}

QString WriteLayoutText(const LayoutModel&, const QString&)
{
    return {};
}

std::optional<FontText> FontText::parse(const QString&)
{
    return std::nullopt;
}

QString FontText::toString() const
{
    return {};
}

} // namespace zel::form
