/*
 * Separates the element kinds that show or edit a record field in a control from the labels,
 * pictures, grids and drawn shapes.
 */
#include "recordform/core/LayoutModel.h"

namespace zel::form {

bool IsDataControl(ElementKind kind)
{
    switch (kind) {
    case ElementKind::DataEdit:
    case ElementKind::Memo:
    case ElementKind::ComboBox:
    case ElementKind::CheckBox:
    case ElementKind::RadioGroup:
    case ElementKind::AttachmentEdit:
    case ElementKind::OleContainer:
        return true;
    default:
        return false;
    }
}

} // namespace zel::form
