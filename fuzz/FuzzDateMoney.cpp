// Dates and money amounts as texts: amounts in Chinese capitals, dates in Chinese numerals, the
// date criteria of the query dialog, the date values and bookmark settings of templates, and the
// dates a user types into a find. The input is one text; each routine gives a result of its own
// alphabet or its documented error, nothing else.

#include "library/core/TextUtils.h"
#include "library/output/TemplateOutput.h"
#include "library/query/Conditions.h"
#include "library/query/FindRules.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

using namespace zel;

namespace {

bool onlyOf(const QString& text, QStringView alphabet)
{
    for (QChar c : text) {
        if (!alphabet.contains(c))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        if (!onlyOf(MoneyInWords(text), u"零壹贰叁肆伍陆柒捌玖拾佰仟万亿圆角分整负人民币"))
            abort();
    } catch (const ConversionError&) {
    }
    try {
        if (!onlyOf(ChineseDate(text), u"〇一二三四五六七八九十年月日"))
            abort();
    } catch (const ConversionError&) {
    }

    // A query criterion is a date only when it is written in ASCII digits and separators.
    QString criterion;
    NormalizeDateText(text, criterion, QDate(2024, 5, 6));
    static const QRegularExpression mdy(QStringLiteral("^[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}$"));
    if (criterion != u"01/01/00" && (!mdy.match(criterion).hasMatch() || !onlyOf(text.trimmed(), u"0123456789-/")))
        abort();

    const QString day = DateValueText(text);
    if (!day.isEmpty() && !QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
        abort();
    if (const std::optional<QDate> typed = DateText(text); typed && !typed->isValid())
        abort();
    MultiplyDecimals(text, text.mid(text.size() / 2));

    try {
        const BookmarkSpec spec = ParseBookmarkSpec(text);
        BookmarkText(spec, text);
        BookmarkText(spec, QStringLiteral("2018-9-18"));
    } catch (const TemplateError&) {
    } catch (const ConversionError&) {
    }
    return 0;
}
