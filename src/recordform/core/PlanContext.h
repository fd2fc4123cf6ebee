#pragma once
// What the planner's steps share while one form is planned: the input, the plan being filled,
// the layout section read, the current page and the fonts. Internal to the planner.

#include "platform/text/IniFile.h"
#include "recordform/core/FormPlan.h"

#include <QVarLengthArray>

#include <charconv>
#include <cstddef>

namespace zel::form::detail {

constexpr int MaxCoordinate = 1 << 24;

// The control beside which a label is placed.
struct LabelAnchor {
    QRect bounds;
    std::optional<ElementKind> kind; // none: the page surface itself (user labels)
};

// A layout key made of an element's name and a suffix such as "_Left": the planner reads over a
// thousand such keys per form, and the two are compared with the stored keys where they stand,
// never joined into a name of their own. Holds views: used within the statement that makes it.
struct LayoutKey {
    template <std::size_t N>
    LayoutKey(QStringView elementName, const char16_t (&suffixText)[N])
        : name(elementName), suffix(suffixText, qsizetype(N) - 1)
    {}
    QStringView name;
    QStringView suffix;
};

// The prefixes of the names of the controls and labels the planner makes most often, sized when
// compiled (a view of a literal made at run time counts its characters).
inline constexpr QStringView EditPrefix = u"DBEdit";
inline constexpr QStringView FieldLabelPrefix = u"DynaLabel";

// A name and a number joined on the stack, as "DBEdit12": the name of a control's placement keys,
// which only prefixes the keys read.
class NumberedKey {
public:
    NumberedKey(QStringView prefix, int number)
    {
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        chars_.resize(prefix.size() + (end - digits));
        char16_t* out = std::copy(prefix.utf16(), prefix.utf16() + prefix.size(), chars_.data());
        std::copy(digits, end, out);
    }
    operator QStringView() const { return QStringView(chars_.constData(), chars_.size()); }

private:
    QVarLengthArray<char16_t, 32> chars_;
};

// A name and a number joined, as "DBEdit12", in one allocation; the names of the first edits and
// field labels ("DBEdit", "DynaLabel") are static text and take none.
QString Numbered(QStringView prefix, int number);

class PlanContext {
public:
    PlanContext(const PlanInput& input, FormPlan& plan);

    const PlanInput& in;
    FormPlan& plan;
    int currentPage = 1; // 1-based
    int fontHeight = 16; // the character height of the control font in pixels
    int w1 = 8;          // the width of "1" in the control font

    // The layout section read from now on (the automatic layout's, then the form's own).
    void setSection(const QString& name);

    int pageCount() const { return int(plan.model.pages.size()); }
    LayoutPage& page() { return plan.model.pages[currentPage - 1]; }

    int readInt(QStringView key, int defaultValue) const { return section_.readInteger(key, defaultValue); }
    int readInt(const LayoutKey& key, int defaultValue) const
    {
        return section_.readInteger(key.name, key.suffix, defaultValue);
    }
    // A position or size: kept within MaxCoordinate, so that sums of a few stay integers.
    int readCoordinate(const LayoutKey& key, int defaultValue) const
    {
        return qBound(-MaxCoordinate, readInt(key, defaultValue), MaxCoordinate);
    }
    QString readString(QStringView key, const QString& defaultValue = QString()) const
    {
        return section_.readString(key, defaultValue);
    }
    // Nothing when the key is not there; else as readCoordinate gives it.
    std::optional<int> readStoredCoordinate(const LayoutKey& key, int defaultValue) const
    {
        const auto v = section_.readStoredInteger(key.name, key.suffix, defaultValue);
        return v ? std::optional<int>(qBound(-MaxCoordinate, *v, MaxCoordinate)) : std::nullopt;
    }
    bool hasKey(const LayoutKey& key) const { return section_.valueExists(key.name, key.suffix); }
    QString readCalcString(QStringView key) const; // from [CalcField]
    // The font "<name>_Font" gives; none when the key is missing, empty or no font text.
    std::optional<FontText> layoutFont(QStringView name) const;
    // How many elements a layout count may still make: every element of a text stands on one of
    // its lines at least, so a count beyond the lines is cut to them.
    int takeCount(int count);

    int textWidth(const QString& text, const FontText& font) const;
    int textHeight(const FontText& font) const;
    int lineHeight(const QString& text, const FontText& font) const;

private:
    // The sections read, each looked up once: the planner reads over a thousand keys.
    zel::text::IniSection section_;
    zel::text::IniSection calcSection_;
    int elementBudget_ = 0;
    // The font text read last and what it gave: a layout gives most elements the same font.
    mutable QByteArray lastFontText_;
    mutable std::optional<FontText> lastFont_;
};

// The font of the given point size (the height follows at the font's pixels per inch).
FontText FontOfSize(FontText font, int size);

// CreateFieldLabel: a field label (kind FieldLabel, number = field index) or a user label (kind
// UserLabel, number m) on the current page, placed beside the anchor and then by the layout;
// the label as it stands on the page.
LayoutElement& AddLabel(PlanContext& cx, int number, const QString& text, ElementKind kind, const LabelAnchor& anchor);

// The steps after the field loop: user labels, the title label, layout pictures and videos,
// bevels, shapes and calculated fields.
void AddLayoutElements(PlanContext& cx);

} // namespace zel::form::detail
