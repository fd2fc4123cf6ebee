#include "platform/text/FontTextParts.h"

namespace zel::text {

FontTextParts SplitFontText(QStringView text)
{
    qsizetype pos = 0;
    auto next = [&] {
        while (pos < text.size() && text.at(pos) == u'|')
            ++pos;
        // The parts are short: a plain scan costs less than a call to Qt's search.
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'|')
            ++end;
        const QStringView token = text.sliced(pos, end - pos);
        pos = end;
        return token;
    };
    FontTextParts parts;
    parts.color = next();
    parts.height = next();
    parts.name = next();
    parts.pitch = next();
    parts.pixelsPerInch = next();
    parts.size = next();
    parts.styles = text.sliced(pos);
    return parts;
}

} // namespace zel::text
