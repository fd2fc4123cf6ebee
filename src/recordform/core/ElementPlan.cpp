// The elements a layout adds after the fields: user labels, the form's title, pictures, videos,
// bevels, shapes and calculated fields, numbered as the layout writer numbers them.

#include "recordform/core/CalcFieldText.h"
#include "recordform/core/PlanContext.h"

#include <QSet>

#include <algorithm>

namespace zel::form::detail {

namespace {

const LabelAnchor PageSurface{};

QRect ReadBounds(const PlanContext& cx, const QString& name, const QRect& defaults)
{
    return QRect(cx.readCoordinate(LayoutKey(name, u"_Left"), defaults.x()),
                 cx.readCoordinate(LayoutKey(name, u"_Top"), defaults.y()),
                 cx.readCoordinate(LayoutKey(name, u"_Width"), defaults.width()),
                 cx.readCoordinate(LayoutKey(name, u"_Height"), defaults.height()));
}

// An element named prefix + number, placed by its keys or the defaults.
LayoutElement NumberedElement(const PlanContext& cx, ElementKind kind, const QString& prefix, int number,
                              const QRect& defaults)
{
    LayoutElement element;
    element.kind = kind;
    element.number = number;
    element.name = prefix + QString::number(number);
    element.bounds = ReadBounds(cx, element.name, defaults);
    return element;
}

void AddUserLabels(PlanContext& cx, int first, int count)
{
    for (int m = first; m < first + count; ++m)
        AddLabel(cx, m, QStringLiteral("标签"), ElementKind::UserLabel, PageSurface);
}

bool IsQueryField(const PlanInput& in, const QString& name)
{
    for (const PlanField& field : in.fields)
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Picture k or video k from the layout on the current page; nothing when its key is empty. Old
// versions wrote a picture field's name under "Picture<k>": such an entry is no picture.
void AddFileElement(PlanContext& cx, ElementKind kind, int k)
{
    const bool picture = kind == ElementKind::Picture;
    const QString number = QString::number(k);
    const QString file = cx.readString((picture ? QStringLiteral("Picture") : QStringLiteral("NewAnimate")) + number);
    if (file.isEmpty() || (picture && IsQueryField(cx.in, file)))
        return;
    LayoutElement element = NumberedElement(cx, kind,
                                            picture ? QStringLiteral("picture") : QStringLiteral("NewAnimate"), k,
                                            QRect(100, 0, 50, 50));
    element.hint = file;
    cx.page().elements.append(element);
}

// Pictures or videos page by page, numbered on across the pages; with onePageKey (a one-page
// form's pictures) the total count of that key on the current page.
void AddFileElements(PlanContext& cx, ElementKind kind, const char* pageKey, const char* onePageKey = nullptr)
{
    if (onePageKey) {
        const int count = cx.takeCount(cx.readInt(QString::fromLatin1(onePageKey), 0));
        for (int k = 0; k < count; ++k)
            AddFileElement(cx, kind, k);
        return;
    }
    int first = 0;
    for (int p = 1; p <= cx.pageCount(); ++p) {
        cx.currentPage = p;
        const int count = cx.takeCount(cx.readInt(QLatin1String(pageKey) + QString::number(p), 0));
        for (int k = first; k < first + count; ++k)
            AddFileElement(cx, kind, k);
        first += count;
    }
}

void AddBevelsAndShapes(PlanContext& cx)
{
    int bevels = 0;
    int shapes = 0;
    for (int p = 1; p <= cx.pageCount(); ++p) {
        cx.currentPage = p;
        const QString page = QString::number(p);
        const int bevelCount = cx.takeCount(cx.readInt(QStringLiteral("PanelLine") + page, 0));
        for (int b = bevels + 1; b <= bevels + bevelCount; ++b) {
            LayoutElement bevel = NumberedElement(cx, ElementKind::Bevel, QStringLiteral("BevelLine"), b,
                                                  QRect(200, 80, 500, 2));
            bevel.style = cx.readInt(LayoutKey(bevel.name, u"_Style"), 0) != 0 ? 1 : 0;
            cx.page().elements.append(bevel);
        }
        bevels += bevelCount;
        const int shapeCount = cx.takeCount(cx.readInt(QStringLiteral("ShapeLine") + page, 0));
        for (int s = shapes + 1; s <= shapes + shapeCount; ++s) {
            LayoutElement shape = NumberedElement(cx, ElementKind::Shape, QStringLiteral("ShapeLine"), s,
                                                  QRect(100, 20, 500, 22));
            shape.style = cx.readInt(LayoutKey(shape.name, u"_Style"), 0);
            shape.color = cx.readInt(LayoutKey(shape.name, u"_Color"), 0);
            cx.page().elements.append(shape);
        }
        shapes += shapeCount;
    }
}

void AddCalcFields(PlanContext& cx)
{
    int c = 0;
    for (int p = 1; p <= cx.pageCount(); ++p) {
        cx.currentPage = p;
        const int count = cx.takeCount(cx.readInt(QStringLiteral("CalcCount") + QString::number(p), 0));
        // The form holds eleven calculated fields at most; more counted make no edit.
        for (int end = std::min(c + count, MaxCalcFields); c < end; ++c) {
            LayoutElement calc = NumberedElement(cx, ElementKind::CalcField, QStringLiteral("CalcField"), c,
                                                 QRect(cx.in.calcFieldLeft, 0, 80, 21));
            calc.backColor = cx.readInt(LayoutKey(calc.name, u"_BackColor"), 0xFFFFFF);
            calc.borderStyle = cx.readInt(LayoutKey(calc.name, u"_BorderStyle"), 1) == 0 ? 0 : 1;
            calc.font = cx.plan.controlFont;
            if (const auto font = cx.layoutFont(calc.name)) {
                calc.font = *font;
                calc.explicitFont = true;
            }
            calc.hint = cx.readCalcString(calc.name);
            calc.toolTip = calc.hint;
            calc.field = calc.name;
            cx.page().elements.append(calc);
        }
    }
}

// The title placed where no stored bounds put it stands over the first row of the page: the
// elements from its top down move below it (frames and lines with them), so that nothing is
// covered; what stands wholly above it stays.
void MakeRoomForTitle(LayoutPage& page, qsizetype title)
{
    const QRect bounds = page.elements[title].bounds;
    if (bounds.isEmpty())
        return; // no text, nothing drawn
    // What reaches down to the title moves, and with it the label or control of the same field,
    // so that a row whose label stands above the title's top is not torn from its control.
    QSet<int> fields;
    bool covers = false;
    for (qsizetype i = 0; i < page.elements.size(); ++i) {
        const LayoutElement& e = page.elements[i];
        if (i == title || e.bounds.bottom() < bounds.top())
            continue;
        if (e.fieldIndex >= 0)
            fields.insert(e.fieldIndex);
        covers = covers
            || (e.kind != ElementKind::Bevel && e.kind != ElementKind::Shape && e.bounds.intersects(bounds));
    }
    if (!covers)
        return;
    const auto moves = [&](qsizetype i) {
        const LayoutElement& e = page.elements[i];
        return i != title
            && (e.bounds.bottom() >= bounds.top() || (e.fieldIndex >= 0 && fields.contains(e.fieldIndex)));
    };
    int top = MaxCoordinate;
    for (qsizetype i = 0; i < page.elements.size(); ++i)
        if (moves(i))
            top = std::min(top, page.elements[i].bounds.top());
    const int shift = bounds.bottom() + 8 - top;
    for (qsizetype i = 0; i < page.elements.size(); ++i)
        if (moves(i))
            page.elements[i].bounds.translate(0, shift);
}

} // namespace

void AddLayoutElements(PlanContext& cx)
{
    const PlanInput& in = cx.in;
    const bool onePage = cx.pageCount() == 1;
    int userLabels = 0;
    if (!onePage) {
        for (int p = 1; p <= cx.pageCount(); ++p) {
            cx.currentPage = p;
            const int count = cx.takeCount(cx.readInt(QStringLiteral("NewLabel") + QString::number(p), 0));
            AddUserLabels(cx, userLabels + 1, count);
            userLabels += count;
        }
    }

    // An automatic layout reads its controls from an empty section; the rest is the form's own.
    if (!in.ownSection.isEmpty())
        cx.setSection(in.ownSection);

    qsizetype title = -1;
    if (cx.readString(QStringLiteral("UserDefineLabel1")).isEmpty()) {
        cx.currentPage = 1;
        AddLabel(cx, 1, in.appTitle, ElementKind::UserLabel, PageSurface);
        const QString name = QStringLiteral("UserDefineLabel1");
        if (!(cx.hasKey(LayoutKey(name, u"_Left")) && cx.hasKey(LayoutKey(name, u"_Top"))
              && cx.hasKey(LayoutKey(name, u"_Width")) && cx.hasKey(LayoutKey(name, u"_Height"))))
            title = cx.page().elements.size() - 1;
    }

    if (!onePage) {
        AddFileElements(cx, ElementKind::Picture, "ImageIDCount");
        AddFileElements(cx, ElementKind::Video, "AviCount");
    } else {
        cx.currentPage = 1;
        AddUserLabels(cx, 1, cx.takeCount(cx.readInt(QStringLiteral("NewLabel"), 0)));
        AddFileElements(cx, ElementKind::Video, "AviCount");
        cx.currentPage = 1;
        AddFileElements(cx, ElementKind::Picture, "ImageIDCount", "ImageIDCount");
    }

    AddBevelsAndShapes(cx);
    AddCalcFields(cx);
    if (title >= 0)
        MakeRoomForTitle(cx.plan.model.pages[0], title);
}

} // namespace zel::form::detail
