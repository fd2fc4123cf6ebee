/*
 * Keeps a line edit's text within a number of characters. When validate() answers Invalid, the
 * edit keeps its old text and emits inputRejected; the public constructor connects that to
 * showRefusal(), while users of shared() connect it themselves.
 */
#include "platform/ui/CharacterLimit.h"

#include "platform/db/FieldValues.h"

#include <QCoreApplication>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QToolTip>

namespace zel::ui {

CharacterLimit::CharacterLimit(int limit, QLineEdit* edit) : QValidator(edit), limit_(limit)
{
    connect(edit, &QLineEdit::inputRejected, this, [edit, limit] { showRefusal(edit, limit); });
    edit->setValidator(this);
}

CharacterLimit::CharacterLimit(QObject* owner, int limit) : QValidator(owner), limit_(limit) {}

CharacterLimit* CharacterLimit::shared(int limit)
{
    static QHash<int, QPointer<CharacterLimit>> made;
    QPointer<CharacterLimit>& v = made[limit];
    // The pointer is null on first use and again after the application object has deleted the
    // validator.
    if (!v)
        v = new CharacterLimit(QCoreApplication::instance(), limit);
    return v;
}

void CharacterLimit::showRefusal(QLineEdit* edit, int limit)
{
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), QStringLiteral("最多可输入%1个字符").arg(limit),
                       edit);
}

QValidator::State CharacterLimit::validate(QString& input, int&) const
{
    return zel::db::textLength(input) <= limit_ ? Acceptable : Invalid;
}

} // namespace zel::ui
