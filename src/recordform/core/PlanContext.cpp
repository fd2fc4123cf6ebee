#include "recordform/core/PlanContext.h"

#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"

#include <array>

namespace zel::form::detail {

namespace {

// "<prefix>0" to "<prefix><Count - 1>" as static text: a form names every field's edit and label
// so, and a string over the text takes no allocation.
template <std::size_t N, int Count>
class StaticNames {
public:
    consteval explicit StaticNames(const char16_t (&prefix)[N])
    {
        for (int number = 0; number < Count; ++number) {
            char16_t* out = chars_.data() + std::size_t(number) * Stride;
            for (std::size_t i = 0; i + 1 < N; ++i)
                *out++ = prefix[i];
            char16_t digits[4] = {};
            int k = 0;
            for (int rest = number; k == 0 || rest > 0; rest /= 10)
                digits[k++] = char16_t(u'0' + rest % 10);
            sizes_[std::size_t(number)] = quint8(N - 1 + std::size_t(k));
            while (k > 0)
                *out++ = digits[--k];
        }
    }
    constexpr QStringView prefix() const { return QStringView(chars_.data(), qsizetype(N) - 1); }
    // The name, or a null string for a number beyond the table.
    QString name(int number) const
    {
        if (number < 0 || number >= Count)
            return QString();
        const char16_t* at = chars_.data() + std::size_t(number) * Stride;
        return QString::fromRawData(reinterpret_cast<const QChar*>(at), sizes_[std::size_t(number)]);
    }

private:
    static constexpr std::size_t Stride = N - 1 + 3; // the prefix and up to three digits
    std::array<char16_t, Count * Stride> chars_{};
    std::array<quint8, Count> sizes_{};
};

constexpr int StaticNameCount = 1000;
constexpr StaticNames<7, StaticNameCount> EditNames(u"DBEdit");
constexpr StaticNames<10, StaticNameCount> LabelNames(u"DynaLabel");

constexpr QStringView FontSuffix = u"_Font";

} // namespace

// The prefix is the one of the table: most often the very view the planner passes.
static bool samePrefix(QStringView prefix, QStringView passed, QStringView table)
{
    return prefix.size() == table.size() && (prefix.data() == passed.data() || prefix == table);
}

QString Numbered(QStringView prefix, int number)
{
    if (number >= 0 && number < StaticNameCount) {
        if (samePrefix(prefix, EditPrefix, EditNames.prefix()))
            return EditNames.name(number);
        if (samePrefix(prefix, FieldLabelPrefix, LabelNames.prefix()))
            return LabelNames.name(number);
    }
    return QStringView(NumberedKey(prefix, number)).toString();
}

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
    const auto text = section_.view(name, FontSuffix);
    if (!text || text->isEmpty())
        return std::nullopt;
    // (Sizes first: the comparison of the bytes is a call.)
    if (text->size() != lastFontText_.size() || *text != QByteArrayView(lastFontText_)) {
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
