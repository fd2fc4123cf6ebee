#pragma once
// Text measured with fixed widths, for plans that do not depend on the desktop's fonts: 8 pixels an
// ASCII character, 16 any other, the font's height as it is given.

#include "recordform/core/FormPlan.h"

class FixedMetrics : public zel::form::TextMetrics {
public:
    int width(const QString& text, const zel::form::FontText&) const override
    {
        int w = 0;
        for (const QChar c : text)
            w += c.unicode() < 128 ? 8 : 16;
        return w;
    }
    int height(const zel::form::FontText& font) const override { return qAbs(font.height); }
};
