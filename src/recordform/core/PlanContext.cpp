#include "recordform/core/PlanContext.h"

#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"

namespace zel::form::detail {

PlanContext::PlanContext(const PlanInput& input, FormPlan& formPlan) : in(input), plan(formPlan)
{
    if (in.layout) {
        setSection(in.section);
        calcSection_ = in.layout->section(u"CalcField");
        // Lines of both sections that may carry elements.
        elementBudget_ = section_.keyCount();
        if (!in.ownSection.isEmpty() && in.ownSection.compare(in.section, Qt::CaseInsensitive) != 0)
            elementBudget_ += in.layout->keyCount(in.ownSection);
        elementBudget_ += calcSection_.keyCount();
    }
}

void PlanContext::setSection(const QString& name)
{
    if (in.layout)
        section_ = in.layout->section(name);
}

QString PlanContext::readCalcString(QStringView key) const
{
    return calcSection_.readString(key);
}

std::optional<FontText> PlanContext::layoutFont(QStringView name) const
{
    const auto text = section_.view(LayoutKey(name, "_Font"));
    if (!text || text->isEmpty())
        return std::nullopt;
    if (*text != QByteArrayView(lastFontText_)) {
        lastFont_ = FontText::parse(zel::text::Gbk::decode(*text));
        lastFontText_ = text->toByteArray();
    }
    return lastFont_;
}

int PlanContext::takeCount(int count)
{
    const int taken = qBound(0, count, elementBudget_);
    elementBudget_ -= taken;
    return taken;
}

int PlanContext::textWidth(const QString& text, const FontText& font) const
{
    if (in.metrics)
        return in.metrics->width(text, font);
    // Without metrics: half the character height per byte of the text.
    return int(zel::text::Gbk::byteLength(text)) * textHeight(font) / 2;
}

int PlanContext::textHeight(const FontText& font) const
{
    return in.metrics ? in.metrics->height(font) : qAbs(font.height);
}

int PlanContext::lineHeight(const QString& text, const FontText& font) const
{
    return in.metrics ? in.metrics->lineHeight(text, font) : qAbs(font.height);
}

FontText FontOfSize(FontText font, int size)
{
    font.size = size;
    // Delphi's MulDiv(size, pixels per inch, 72), rounded.
    font.height = -int((qint64(size) * font.pixelsPerInch + 36) / 72);
    return font;
}

} // namespace zel::form::detail
