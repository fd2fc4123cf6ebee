// Record-form layout texts: the input is the stored text (UTF-8, as the library gives it). It
// becomes the text a form opens with, is read as an in-memory INI document key by key, and every
// value is tried as a font text.

#include "platform/text/IniFile.h"
#include "recordform/core/LayoutText.h"

#include <cstdint>
#include <cstdlib>

using namespace zel::form;
using zel::text::IniFile;

namespace {

void readAll(const QString& text)
{
    const auto ini = IniFile::fromText(text);
    const QStringList sections = ini->readSections();
    for (const QString& section : sections) {
        for (const QString& key : ini->readSection(section)) {
            const QString value = ini->readString(section, key);
            ini->readInteger(section, key, 0);
            const std::optional<FontText> font = FontText::parse(value);
            if (!font)
                continue;
            // A font read back from its own text is the same font (the pitch in its low 7 bits).
            FontText expected = *font;
            expected.pitch &= 0x7F;
            const std::optional<FontText> again = FontText::parse(font->toString());
            if (!again || !(*again == expected))
                abort();
        }
    }
    // The document's text is the same document again.
    if (IniFile::fromText(ini->text())->readSections() != sections)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString section = QStringLiteral("人员-12");

    const QString own = LayoutTextForForm(text, std::nullopt, section);
    if (!own.startsWith(QStringLiteral("[人员-12]\r\n")))
        abort();
    readAll(own);
    readAll(LayoutTextForForm(std::nullopt, text, section));
    FontText::parse(text);
    return 0;
}
