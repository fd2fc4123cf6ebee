#include "platform/text/FontTextParts.h"

namespace zel::text {

FontTextParts SplitFontText(QStringView text)
{
    qsizetype pos = 0;
    auto next = [&] {
        while (pos < text.size() && text.at(pos) == u'|')
            ++pos;
        qsizetype end = text.indexOf(u'|', pos);
        if (end < 0)
            end = text.size();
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
