#include "library/core/FilterMacros.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SqlText.h"

namespace zel {

namespace {

const QString DateText = QStringLiteral("yyyy-MM-dd");

// Replaces each macro while the text holds it in the given letter case: the first occurrence in
// any case after the last replacement is replaced, so a replacement is never searched again.
QString replaceMacro(const QString& text, const QString& macro, const QString& replacement)
{
    QString s = text;
    qsizetype from = 0;
    while (s.indexOf(macro, from, Qt::CaseSensitive) >= 0) {
        const qsizetype at = s.indexOf(macro, from, Qt::CaseInsensitive);
        s.replace(at, macro.size(), replacement);
        from = at + replacement.size();
    }
    return s;
}

} // namespace

void ExpandMacros(const QString& text, QString& result, const QDate& today)
{
    QString s = replaceMacro(text, QStringLiteral("UserName"), QuotedStr(session().CurrentUserName));
    s = replaceMacro(s, QStringLiteral("&Now"), today.toString(DateText));
    result = s;
}

} // namespace zel
