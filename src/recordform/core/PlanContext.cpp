#include "recordform/core/PlanContext.h"

#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"

namespace zel::form::detail {

PlanContext::PlanContext(const PlanInput& input, FormPlan& formPlan) : in(input), plan(formPlan), section(input.section)
{
    if (in.layout) {
        // Lines of both sections that may carry elements.
        elementBudget_ = in.layout->keyCount(section);
        if (!in.ownSection.isEmpty() && in.ownSection.compare(section, Qt::CaseInsensitive) != 0)
            elementBudget_ += in.layout->keyCount(in.ownSection);
        elementBudget_ += in.layout->keyCount(QStringLiteral("CalcField"));
    }
}

int PlanContext::readInt(QStringView key, int defaultValue) const
{
    return in.layout ? in.layout->readInteger(section, key, defaultValue) : defaultValue;
}

int PlanContext::readCoordinate(QStringView key, int defaultValue) const
{
    return qBound(-MaxCoordinate, readInt(key, defaultValue), MaxCoordinate);
}

QString PlanContext::readString(QStringView key, const QString& defaultValue) const
{
    return in.layout ? in.layout->readString(section, key, defaultValue) : defaultValue;
}

bool PlanContext::hasKey(QStringView key) const
{
    return in.layout && in.layout->valueExists(section, key);
}

QString PlanContext::readCalcString(QStringView key) const
{
    return in.layout ? in.layout->readString(u"CalcField", key) : QString();
}

std::optional<FontText> PlanContext::layoutFont(QStringView name) const
{
    const QString text = readString(LayoutKey(name, "_Font"));
    if (text.isEmpty())
        return std::nullopt;
    if (text != lastFontText_) {
        lastFont_ = FontText::parse(text);
        lastFontText_ = text;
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
