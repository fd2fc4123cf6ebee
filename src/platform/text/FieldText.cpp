/*
 * Pads short captions for display, picks a field's caption out of "name=caption" lines, and tests
 * a name against a fixed list; the functions share no state.
 */
#include "platform/text/FieldText.h"

#include "platform/text/GbkCodec.h"

#include <algorithm>
#include <array>

namespace zel::text {

QString SpaceCaption(const QString& caption)
{
    // Only captions of two or three two-byte characters; a Latin caption of four or six letters
    // keeps all its letters.
    const qsizetype bytes = Gbk::byteLength(caption);
    // Both counts must agree: "姓名" is 2 units and 4 GBK bytes, while "AB" is 2 and 2 and stays as
    // is.
    if (caption.size() == 2 && bytes == 4)
        return caption.at(0) + QStringLiteral("    ") + caption.at(1);
    if (caption.size() == 3 && bytes == 6)
        return QString(caption.at(0)) + u' ' + caption.at(1) + u' ' + caption.at(2);
    return caption;
}

void CaptionFromValueList(const QStringList& valueList, const QString& field, QString& caption)
{
    for (const QString& line : valueList) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Blanks before "=" count as part of the name, so "A =x" does not match "A".
        if (eq >= 0 && line.left(eq).compare(field, Qt::CaseInsensitive) == 0) {
            const QString value = line.mid(eq + 1);
            // The first matching line decides, even when its value is empty.
            caption = value.isEmpty() ? field : value;
            return;
        }
    }
    caption = field;
}

bool IsPictureFieldName(const QString& fieldName)
{
    static const std::array<QString, 6> names = {
        QStringLiteral("照片"),    QStringLiteral("图片"),  QStringLiteral("图像"),
        QStringLiteral("pictuer"), QStringLiteral("image"), QStringLiteral("photo"),
    };
    // Whole names are compared exactly, so "Photo" is not found.
    return std::find(names.begin(), names.end(), fieldName) != names.end();
}

} // namespace zel::text
