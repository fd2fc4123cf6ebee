// The elements the design tools add, the files of pictures and videos, and the memo panel's
// file texts.

#include "recordform/core/DesignElements.h"

#include "platform/text/FieldText.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"
#include "platform/text/RtfText.h"
#include "recordform/core/FormPlan.h"
#include "recordform/core/PlanContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zel::form {

const QString MemoNotGbkQuestion = QStringLiteral(
    "文本中有GBK编码不能保存的字符，保存后这些字符将变成“?”。\n仍然要保存吗?");

namespace {

// The name is the prefix plus the number; ReadBounds builds its layout keys on this name, so
// changing it would lose the stored bounds.
LayoutElement Numbered(ElementKind kind, const QString& prefix, int number)
{
    LayoutElement element;
    element.kind = kind;
    element.number = number;
    element.name = prefix + QString::number(number);
    return element;
}

// Without a layout the defaults stand as they are. Values read from a layout are clamped to
// MaxCoordinate on either side of zero, which limits what a damaged layout can yield.
QRect ReadBounds(const zel::text::IniFile* layout, const QString& section, const QString& name)
{
    const QRect defaults(100, 0, 50, 50);
    if (!layout)
        return defaults;
    const auto read = [&](const char* suffix, int defaultValue) {
        const int value = layout->readInteger(section, name + QLatin1String(suffix), defaultValue);
        return std::clamp(value, -detail::MaxCoordinate, detail::MaxCoordinate);
    };
    return QRect(read("_Left", defaults.x()), read("_Top", defaults.y()), read("_Width", defaults.width()),
                 read("_Height", defaults.height()));
}

// The file is resolved before anything is built, so an unusable file ends here without reading the
// layout. The hint keeps the resolved path, not the name as it was typed.
std::optional<LayoutElement> FileElement(ElementKind kind, const QString& prefix, int number, const QString& file,
                                         const ElementFolders& folders, const zel::text::IniFile* layout,
                                         const QString& section)
{
    const std::optional<QString> resolved = ResolveElementFile(file, folders);
    if (!resolved)
        return std::nullopt;
    LayoutElement element = Numbered(kind, prefix, number);
    element.bounds = ReadBounds(layout, section, element.name);
    element.hint = *resolved;
    return element;
}

bool Loadable(const QString& path, const ElementFolders& folders)
{
    // The tests run from cheap to costly: a file that exists and is no folder, then one that opens
    // for reading, then the caller's own loads check. The temporary QFile closes again as its
    // statement ends.
    if (!QFileInfo(path).isFile())
        return false;
    if (!QFile(path).open(QIODevice::ReadOnly))
        return false;
    return !folders.loads || folders.loads(path);
}

} // namespace

// Takes the highest number over all pages rather than the number of elements, so that a new name
// cannot meet an existing one: labels 1 and 5 give 5, and the next label is 6.
ElementCounters CountElements(const LayoutModel& model)
{
    ElementCounters counters;
    for (const LayoutPage& page : model.pages) {
        for (const LayoutElement& e : page.elements) {
            switch (e.kind) {
            case ElementKind::UserLabel:
                counters.userLabels = std::max(counters.userLabels, e.number);
                break;
            case ElementKind::Bevel:
                counters.bevelLines = std::max(counters.bevelLines, e.number);
                break;
            case ElementKind::Shape:
                counters.shapeLines = std::max(counters.shapeLines, e.number);
                break;
            case ElementKind::Picture:
                // One past the highest number, because pictures start at 0: picture0 and picture1
                // give 2, which is the number the next picture takes.
                counters.pictures = std::max(counters.pictures, e.number + 1);
                break;
            case ElementKind::Video:
                counters.videos = std::max(counters.videos, e.number + 1);
                break;
            default:
                break;
            }
        }
    }
    return counters;
}

NewElement NewUserLabel(ElementCounters& counters, const FontText& font, bool spaceCaption, const TextMetrics& metrics)
{
    NewElement added{Numbered(ElementKind::UserLabel, QStringLiteral("UserDefineLabel"), ++counters.userLabels),
                     QStringLiteral("NewLabel")};
    QString caption = QStringLiteral("标签");
    if (spaceCaption)
        caption = zel::text::SpaceCaption(caption);
    added.element.caption = caption;
    added.element.font = font;
    // Measured on the final caption, after any spacing out, since the added spaces widen the text.
    added.element.bounds = QRect(0, 0, metrics.width(caption, font), 21);
    return added;
}

NewElement NewBevelFrame(ElementCounters& counters)
{
    NewElement added{Numbered(ElementKind::Bevel, QStringLiteral("BevelLine"), ++counters.bevelLines),
                     QStringLiteral("PanelLine")};
    added.element.bounds = BoundsFromPoints(QPoint(10, 25), QPoint(110, 125));
    added.element.style = 0;
    return added;
}

NewElement NewShapeLine(ElementCounters& counters)
{
    NewElement added{Numbered(ElementKind::Shape, QStringLiteral("ShapeLine"), ++counters.shapeLines), QString()};
    added.element.bounds = BoundsFromPoints(QPoint(10, 25), QPoint(220, 28));
    added.element.color = 0;
    return added;
}

QRect BoundsFromPoints(const QPoint& from, const QPoint& to)
{
    // Plain differences, so 10 to 110 is 100 wide; QRect's constructor from two points counts both
    // end pixels and would give 101.
    return QRect(from.x(), from.y(), std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
}

std::optional<QString> ResolveElementFile(const QString& name, const ElementFolders& folders)
{
    QString file = name.trimmed();
    // Must come before the folder test below, which looks for the forward slash only. For example
    // img\a.bmp becomes img/a.bmp and is tried under the working folder, then under the program
    // folder.
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (file.isEmpty())
        return std::nullopt;
    QStringList candidates;
    const QString inProgram = QDir(folders.programDir).filePath(file);
    if (QDir::isAbsolutePath(file))
        candidates << file;
    else if (!file.contains(QLatin1Char('/')))
        candidates << inProgram;
    else
        candidates << QDir(folders.workingDir).filePath(file) << inProgram;
    for (const QString& candidate : std::as_const(candidates)) {
        const QString path = QDir::cleanPath(candidate);
        if (Loadable(path, folders))
            return path;
    }
    return std::nullopt;
}

std::optional<LayoutElement> NewPicture(ElementCounters& counters, const QString& file, const ElementFolders& folders,
                                        const zel::text::IniFile* layout, const QString& section)
{
    const int number = counters.pictures++;
    return FileElement(ElementKind::Picture, QStringLiteral("picture"), number, file, folders, layout, section);
}

std::optional<LayoutElement> NewVideo(ElementCounters& counters, const QString& file, const ElementFolders& folders,
                                      const zel::text::IniFile* layout, const QString& section)
{
    // With no video counted yet the first one is NewAnimate1, whereas the first picture is
    // picture0.
    const int number = ++counters.videos;
    return FileElement(ElementKind::Video, QStringLiteral("NewAnimate"), number, file, folders, layout, section);
}

QString MemoFileText(QByteArrayView data, bool rtf)
{
    QString text;
    // UTF-8 is tested before GBK because the GBK decoder would read its bytes as other characters.
    // A leading byte order mark is cut off so that it does not end up as a character in the text.
    if (rtf && zel::text::isRtf(data))
        text = zel::text::rtfToPlainText(data);
    else if (zel::text::Gbk::isUtf8Text(data))
        text = QString::fromUtf8(data.startsWith("\xEF\xBB\xBF") ? data.sliced(3) : data);
    else
        text = zel::text::Gbk::decode(data);
    // Pairs go first: replacing single CRs first would turn one CR LF into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

MemoFileBytes MemoSaveBytes(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // One final break is dropped because the ending added below stands in for it: "a" with or
    // without a break saves as the same single line, while a second break is kept as an empty
    // line.
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // Tests the given text, not lines, which is also empty for a lone break: that saves as one CR
    // LF, and an empty text as no bytes.
    if (!text.isEmpty())
        lines += QLatin1String("\r\n");
    MemoFileBytes out;
    out.bytes = zel::text::Gbk::encode(lines, &out.exact);
    return out;
}

} // namespace zel::form
