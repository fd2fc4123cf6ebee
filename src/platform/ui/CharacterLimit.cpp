#include "platform/ui/CharacterLimit.h"

#include "platform/db/FieldValues.h"

#include <QLineEdit>
#include <QToolTip>

namespace zel::ui {

CharacterLimit::CharacterLimit(int limit, QLineEdit* edit) : QValidator(edit), limit_(limit)
{
    connect(edit, &QLineEdit::inputRejected, this, [edit, limit] {
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                           QStringLiteral("最多可输入%1个字符").arg(limit), edit);
    });
    edit->setValidator(this);
}

QValidator::State CharacterLimit::validate(QString& input, int&) const
{
    return zel::db::textLength(input) <= limit_ ? Acceptable : Invalid;
}

} // namespace zel::ui
