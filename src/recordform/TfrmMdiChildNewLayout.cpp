// The record form's layout: loading its layout text, its pages, the controls of the plan, the tab
// order and writing the layout of the live controls back into the registry row.

#include "recordform/FormInputAids.h"
#include "recordform/TfrmMdiChildNew.h"

#include "dataview/FieldEditorRegistry.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/Dictionary.h"
#include "library/directory/Rights.h"
#include "library/records/RecordRules.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/text/DelphiColor.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/PrintFormControl.h"
#include "recordform/FormCalcFields.h"
#include "recordform/FormControls.h"
#include "recordform/FormDateEditors.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormFieldClicks.h"
#include "recordform/FormLookups.h"
#include "recordform/FormMemoPanel.h"
#include "recordform/FormPictures.h"
#include "recordform/LayoutVideo.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TSizerPanel.h"
#include "recordform/core/DesignElements.h"
#include "recordform/core/LayoutText.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPen>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

using namespace zel;
using zel::form::ElementKind;
using zel::form::FontText;
using zel::form::LayoutElement;

namespace {

const qint64 ReadOnlyColor = 0xF0FBFF;

// Sets the colours that differ from the widget's own; a form of many fields mostly keeps them.
// The controls of a page mostly start from one palette and take one pair of colours: a palette
// made before is given again, shared rather than copied and changed per control.
void setColors(QWidget* w, qint64 back, qint64 text)
{
    struct Made {
        qint64 from = 0; // the cache key of the palette it was made from
        qint64 back = 0;
        qint64 text = 0;
        bool changed = false;
        QPalette palette;
    };
    // A few kept: labels and edits take turns.
    static std::array<std::optional<Made>, 4> made;
    static size_t next = 0;
    const QPalette& own = w->palette();
    for (const std::optional<Made>& m : made)
        if (m && m->from == own.cacheKey() && m->back == back && m->text == text) {
            if (m->changed)
                w->setPalette(m->palette);
            return;
        }
    QPalette pal = own;
    const qint64 from = own.cacheKey();
    const QColor b = zel::text::colorFromDelphi(back);
    const QColor t = zel::text::colorFromDelphi(text);
    bool changed = false;
    auto set = [&](QPalette::ColorRole role, const QColor& c) {
        if (c.isValid() && pal.color(role) != c) {
            pal.setColor(role, c);
            changed = true;
        }
    };
    set(QPalette::Base, b);
    set(QPalette::Window, b);
    set(QPalette::Text, t);
    set(QPalette::WindowText, t);
    made[next] = Made{from, back, text, changed, pal};
    next = (next + 1) % made.size();
    if (changed)
        w->setPalette(pal);
}

std::optional<ControlKind> controlKindOf(ElementKind kind)
{
    switch (kind) {
    case ElementKind::DataEdit:
        return ControlKind::Edit;
    case ElementKind::Memo:
        return ControlKind::Memo;
    case ElementKind::ComboBox:
        return ControlKind::ComboBox;
    case ElementKind::CheckBox:
        return ControlKind::CheckBox;
    case ElementKind::RadioGroup:
        return ControlKind::RadioGroup;
    case ElementKind::FieldPicture:
        return ControlKind::Picture;
    case ElementKind::AttachmentEdit:
        return ControlKind::Attachment;
    case ElementKind::OleContainer:
        return ControlKind::BinaryObject;
    default:
        return std::nullopt;
    }
}

QString programFile(const QString& name)
{
    if (name.isEmpty() || QFileInfo(name).isAbsolute())
        return name;
    return ProgramDir + name;
}

} // namespace

QFont ElementFont(const FontText& f)
{
    QFont font(f.name);
    font.setPointSize(f.size > 0 ? f.size : 12);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

struct ElementMetrics::Cache {
    // What one widget font measured: its metrics, and the widths and line heights of texts.
    struct Font {
        explicit Font(const QFont& font) : metrics(font) {}
        QFontMetrics metrics;
        QHash<QString, int> widths;
        QHash<QString, int> lineHeights;
    };
    // What ElementFont takes of a layout font.
    static QString key(const FontText& f)
    {
        return f.name + QLatin1Char('\x1f') + QString::number(f.size) + QLatin1Char('\x1f')
            + QLatin1Char(f.bold ? '1' : '0') + QLatin1Char(f.italic ? '1' : '0') + QLatin1Char(f.underline ? '1' : '0')
            + QLatin1Char(f.strikeOut ? '1' : '0');
    }
    // A form measures mostly in one or two fonts: the last one is found without a key.
    Font& font(const FontText& f)
    {
        if (last && f == lastFont)
            return *last;
        const QString k = key(f);
        auto it = fonts.find(k);
        if (it == fonts.end())
            it = fonts.emplace(k, Font(ElementFont(f))).first;
        last = &it->second;
        lastFont = f;
        return *last;
    }
    void clear()
    {
        fonts.clear();
        last = nullptr;
    }
    std::unordered_map<QString, Font> fonts; // nodes stay where they are: `last` stays good
    Font* last = nullptr;
    FontText lastFont;
    qreal dpi = 0; // the screen resolution the metrics were taken at
};

ElementMetrics::Cache* ElementMetrics::guiCache()
{
    static Cache* cache = nullptr;
    if (!cache) {
        cache = new Cache;
        // Fonts go with the application: the metrics go before them.
        qAddPostRoutine([] {
            delete cache;
            cache = nullptr;
        });
    }
    // Texts measure otherwise at another resolution; the kept widths grow only so far.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0;
    size_t texts = 0;
    for (const auto& [key, font] : cache->fonts)
        texts += size_t(font.widths.size() + font.lineHeights.size());
    if (dpi != cache->dpi || texts > 100000)
        cache->clear();
    cache->dpi = dpi;
    return cache;
}

ElementMetrics::ElementMetrics()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (qobject_cast<const QGuiApplication*>(app) && QThread::currentThread() == app->thread()) {
        cache_ = guiCache();
    } else {
        own_ = std::make_unique<Cache>();
        cache_ = own_.get();
    }
}

ElementMetrics::~ElementMetrics() = default;

int ElementMetrics::width(const QString& text, const FontText& font) const
{
    Cache::Font& f = cache_->font(font);
    if (const auto it = f.widths.constFind(text); it != f.widths.cend())
        return *it;
    const int w = f.metrics.horizontalAdvance(text);
    f.widths.insert(text, w);
    return w;
}

int ElementMetrics::lineHeight(const QString& text, const FontText& font) const
{
    // As FitLabelHeight measures a label of one line.
    Cache::Font& f = cache_->font(font);
    if (const auto it = f.lineHeights.constFind(text); it != f.lineHeights.cend())
        return *it;
    const int h = f.metrics.size(0, text).height();
    f.lineHeights.insert(text, h);
    return h;
}

int ElementMetrics::height(const FontText& font) const
{
    return cache_->font(font).metrics.height();
}

void FitLabelHeight(QLabel* label, bool shrink)
{
    const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                         : label->fontMetrics().size(0, label->text()).height();
    if (needed > label->height() || (shrink && needed > 0))
        label->resize(label->width(), needed);
}

void ApplyElementLook(QWidget* w, const LayoutElement& e, const ElementMetrics* metrics)
{
    switch (e.kind) {
    case ElementKind::FieldLabel:
    case ElementKind::UserLabel:
        if (auto* label = qobject_cast<QLabel*>(w)) {
            label->setText(e.caption);
            // The label is as wide as its text: it wraps only where its stored width is smaller.
            const int textWidth = metrics ? metrics->width(e.caption, e.font)
                                          : QFontMetrics(ElementFont(e.font)).horizontalAdvance(e.caption);
            label->setWordWrap(textWidth > e.bounds.width());
            label->setAlignment(e.alignment == 0       ? Qt::AlignLeft | Qt::AlignVCenter
                                    : e.alignment == 1 ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignCenter);
            setColors(label, zel::text::clNone, e.font.color);
        }
        return;
    case ElementKind::Bevel:
        if (auto* frame = qobject_cast<QFrame*>(w)) {
            frame->setFrameShadow(e.style == 1 ? QFrame::Raised : QFrame::Sunken);
            // Printed as it shows: a line along a thin bevel, else a box.
            const QFrame::Shape shape = frame->frameShape();
            zel::ui::MarkPrintBevel(frame,
                                    shape == QFrame::HLine       ? zel::ui::BevelShape::TopLine
                                        : shape == QFrame::VLine ? zel::ui::BevelShape::LeftLine
                                                                 : zel::ui::BevelShape::Box);
        }
        return;
    case ElementKind::Shape: {
        QPalette pal = w->palette();
        const QColor c = zel::text::colorFromDelphi(e.color);
        pal.setColor(QPalette::Window, c.isValid() ? c : QColor(Qt::black));
        w->setPalette(pal);
        // The screen fills the shape's bounds with its colour; so does the print.
        if (auto* frame = qobject_cast<QFrame*>(w))
            zel::ui::MarkPrintShape(frame, zel::ui::ShapeKind::Square, QPen(Qt::NoPen), pal.color(QPalette::Window));
        return;
    }
    default:
        break;
    }
    if (controlKindOf(e.kind))
        setColors(w, e.readOnly || !e.bound ? ReadOnlyColor : e.backColor, e.font.color);
    else if (e.kind == ElementKind::CalcField)
        setColors(w, e.backColor, e.font.color);
    if (e.kind == ElementKind::CheckBox)
        if (auto* box = qobject_cast<QAbstractButton*>(w))
            box->setText(e.caption);
    // The border of edits, memos, calculated fields and field pictures.
    if (e.kind == ElementKind::DataEdit || e.kind == ElementKind::CalcField) {
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setFrame(e.borderStyle != 0);
    } else if (e.kind == ElementKind::Memo || e.kind == ElementKind::FieldPicture) {
        if (auto* frame = qobject_cast<QFrame*>(w))
            frame->setFrameShape(e.borderStyle != 0 ? QFrame::Box : QFrame::NoFrame);
    }
    if (e.kind == ElementKind::Memo)
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            // A plain text box has no alignment of its own: its document's option carries it.
            QTextOption option = memo->document()->defaultTextOption();
            option.setAlignment(e.alignment == 0       ? Qt::AlignLeft
                                    : e.alignment == 1 ? Qt::AlignRight
                                                       : Qt::AlignHCenter);
            memo->document()->setDefaultTextOption(option);
        }
}

QWidget* CreateElementControl(const LayoutElement& e, DataSource* source, QWidget* surface,
                              const ElementMetrics* metrics)
{
    QWidget* w = nullptr;
    if (const auto kind = controlKindOf(e.kind)) {
        FieldEditorSpec spec;
        spec.kind = *kind;
        spec.field = e.field;
        spec.items = e.items;
        spec.columns = e.columns;
        spec.dropDownList = e.dropDownList;
        spec.readOnly = e.readOnly || !e.bound;
        spec.bound = e.bound;
        spec.maxLength = e.maxLength;
        w = FieldEditorRegistry::standard().createControl(spec, source, surface);
    } else {
        switch (e.kind) {
        case ElementKind::FieldLabel:
        case ElementKind::UserLabel: {
            w = new QLabel(surface);
            break;
        }
        case ElementKind::CalcField: {
            auto* edit = new QLineEdit(surface);
            edit->setReadOnly(true); // shows its calculated field (FormCalcFields)
            w = edit;
            break;
        }
        case ElementKind::Picture: {
            auto* label = new QLabel(surface);
            label->setScaledContents(true);
            label->setPixmap(QPixmap(programFile(e.hint)));
            w = label;
            break;
        }
        case ElementKind::Video:
            w = new LayoutVideo(programFile(e.hint), surface);
            break;
        case ElementKind::Bevel: {
            auto* frame = new QFrame(surface);
            frame->setFrameShape(e.bounds.height() <= 4      ? QFrame::HLine
                                     : e.bounds.width() <= 4 ? QFrame::VLine
                                                             : QFrame::Box);
            w = frame;
            break;
        }
        case ElementKind::Shape: {
            auto* frame = new QFrame(surface);
            frame->setAutoFillBackground(true);
            w = frame;
            break;
        }
        default: // grids are placed by the detail loader
            break;
        }
    }
    if (w)
        ApplyElementLook(w, e, metrics);
    if (w && (e.readOnly || !e.bound)) {
        // A field the user may not change (or not read) is shown read-only, whatever control
        // the registry made for it.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setReadOnly(true);
        else if (auto* text = qobject_cast<QTextEdit*>(w))
            text->setReadOnly(true);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            plain->setReadOnly(true);
        else if (controlKindOf(e.kind))
            w->setEnabled(false);
    }
    if (w && !e.bound) {
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->clear();
    }
    return w;
}

void TfrmMdiChildNew::loadLayoutText()
{
    std::optional<QString> formData;
    std::optional<QString> formData1;
    zel::db::Table* registry = RecordFormHost().registry ? RecordFormHost().registry() : nullptr;
    if (registry && registry->isActive()) {
        // The opener positions the cursor; when it is elsewhere the application's row is found.
        const zel::db::Field* id = registry->findField(QStringLiteral("ID"));
        if (!id || registry->isEmpty() || id->asString() != context_.appIdText)
            registry->locate(QStringLiteral("ID"), {context_.appIdText.toLongLong()});
        auto read = [registry](const char* name) -> std::optional<QString> {
            try {
                if (const zel::db::Field* f = registry->findField(QLatin1String(name)); f && !registry->isEmpty())
                    return f->asString();
            } catch (const zel::db::DbError&) {
            }
            return std::nullopt;
        };
        formData = read("FormData");
        if (!formData)
            formData1 = read("FormData1");
    }
    LayoutIni = zel::text::IniFile::fromText(zel::form::LayoutTextForForm(formData, formData1, LayoutSection));

    const QString masterDetail = LayoutIni->readString(LayoutSection, QStringLiteral("MasterDetail"), QString());
    const QString secondTable = LayoutIni->readString(LayoutSection, QStringLiteral("SecondTable"), QString());
    if (registry && registry->isActive() && !registry->isEmpty() && !masterDetail.isEmpty() && !secondTable.isEmpty()) {
        zel::db::Field* equal = registry->findField(QStringLiteral("EqualField"));
        zel::db::Field* second = registry->findField(QStringLiteral("SecondTable"));
        if (equal && second && (equal->asString() != masterDetail || second->asString() != secondTable)) {
            registry->edit();
            equal->setAsString(masterDetail);
            second->setAsString(secondTable);
            registry->post();
        }
    }
}

void TfrmMdiChildNew::CreateLayoutPages(int count)
{
    const QStringList captions = text::IniTextLines(context_.pageCaption);
    PagePanels.clear();
    if (count != 0 && count != 1) {
        makePageTabs();
        for (int i = 0; i < count; ++i) {
            auto* panel = new TSizerPanel;
            panel->setObjectName(QStringLiteral("SizerPanel_%1").arg(i + 1));
            panel->isElement = [this](const QWidget* w) { return elementIndex(w) >= 0; };
            PageControl2->addTab(panel, i < captions.size() ? captions[i] : QString());
            PagePanels << panel;
        }
        return;
    }
    if (DetailCount <= 0) {
        // The one page is the panel itself, without tabs (its caption: pageCaption()).
        PagePanels << SizerPanel1;
    } else {
        makePageTabs();
        auto* panel = new TSizerPanel;
        panel->setObjectName(QStringLiteral("SizerPanel_1"));
        panel->isElement = [this](const QWidget* w) { return elementIndex(w) >= 0; };
        PageControl2->addTab(panel, QStringLiteral("基本信息"));
        PagePanels << panel;
    }
}

QWidget* TfrmMdiChildNew::placeElement(const LayoutElement& e, TSizerPanel* panel, const ElementMetrics* metrics)
{
    QWidget* w = CreateElementControl(e, DataSource1, panel->surface(), metrics);
    if (!w)
        return nullptr;
    w->setObjectName(e.name);
    w->setGeometry(e.bounds);
    if (!(e.font == Plan.controlFont))
        w->setFont(ElementFont(e.font));
    // A label's text is never cut off at the bottom (a large title in a stored height of one
    // line of the control font).
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // A caption on one line was measured in its font with the plan; it is not measured again.
        const bool caption = e.kind == ElementKind::FieldLabel || e.kind == ElementKind::UserLabel;
        if (metrics && caption && !label->wordWrap()) {
            const int needed = metrics->lineHeight(e.caption, e.font);
            if (needed > label->height())
                label->resize(label->width(), needed);
        } else {
            FitLabelHeight(label, false);
        }
    }
    if (!e.toolTip.isEmpty())
        w->setToolTip(e.toolTip);
    // What the layout keeps of the element beyond the widget's own geometry and caption stays in
    // the plan; the form knows the widget's place there.
    elementIndex_.insert(w, int(PlannedElements.size()));
    PlannedElements << e;
    ElementWidgets << w;
    // Its field and number are the planned element's (ElementOf); a property each would cost
    // every control a look through its class's properties.
    if (e.moreChoices) // read as false when not set
        w->setProperty("moreChoices", true);
    // A child of a hidden surface shows with it; one placed on a shown surface (a rebuild or the
    // designer) is shown now.
    if (panel->surface()->isVisible())
        w->show();
    return w;
}

void TfrmMdiChildNew::CreateFormControls()
{
    using zel::form::PlanField;
    zel::form::PlanInput in;
    for (zel::db::Field* f : Query1->fields())
        if (!f->isCalculated())
            in.fields << PlanField{f->name(), f->type(), f->size()};
    in.layout = LayoutIni.get();
    in.section = LayoutSection;
    const QString title = context_.title;
    in.captionMap = CaptionMap;
    // The dictionary's rule of a field from the rows of a key (the application, or empty for the
    // public attributes).
    const LookupApp app{title, context_.appIdText};
    auto ruleOf = [&app](const DictionaryFields& rows, const QString& field) {
        zel::form::PlanRule rule;
        const FieldRuleResult r = rows.fieldRule(field, app);
        rule.valueList = text::IniTextLines(r.text);
        rule.valueList.removeAll(QString()); // blank lines are no values
        rule.chooseInput = r.rule.ChooseInput;
        rule.minValue = r.rule.MinValue;
        rule.maxValue = r.rule.MaxValue;
        rule.radio = r.rule.Radio;
        rule.moreChoices = r.chooseGrid;
        rule.readOnly = r.readOnly;
        return rule;
    };
    // The dictionary rows of the application and the public ones are read once; a field's rule
    // is looked up only when its key lists the field.
    const DictionaryFields own(title);
    const DictionaryFields common{QString()};
    in.rule = [&](const QString& field) {
        const bool listed = own.has(field);
        zel::form::PlanRule rule = listed ? ruleOf(own, field) : zel::form::PlanRule{};
        rule.inDictionary = listed;
        rule.chooseWindow = listed && own.chooseWindow(field);
        rule.docFile = listed && own.docFile(field);
        return rule;
    };
    in.commonRule = [&](const QString& field) {
        return common.has(field) ? ruleOf(common, field) : zel::form::PlanRule{};
    };
    in.ownSection = OwnLayoutSection;
    const int appId = context_.appIdText.toInt();
    const FieldRights rights(appId);
    const QStringList& hidden = context_.hiddenFields;
    in.readAllowed = [&hidden](const QString& field) { return !hidden.contains(field, Qt::CaseInsensitive); };
    in.writeDenied = [&rights](const QString& field) { return rights.writeDenied(field); };
    ElementMetrics metrics;
    in.metrics = &metrics;
    in.appTitle = title;
    in.pageCount = PageCount;
    in.pageFields = context_.pageField;
    in.pageCaptions = context_.pageCaption;
    in.detailCount = DetailCount;
    in.formStyle = context_.formStyle;
    in.shortCut = context_.shortCut;
    in.showDesignToolbar = ShowDesignToolbar;
    in.autoLayoutActive = AutoLayoutActive;
    in.autoLayoutColumns = AutoLayoutColumns == -1 ? 0 : AutoLayoutColumns;
    in.oracleMode = session().OracleMode;
    in.queryMode = context_.queryMode;
    in.userLevel = session().UserLevel;
    in.modifyHidden = !Buttons.modify || ReadOnlyView;
    in.calcFieldLeft = Config.calcFieldLeft;
    {
        const zel::text::IniFile view(settings::viewFilePath());
        in.fontName = settings::ViewControlFontName.read(view);
        in.fontSize = settings::ViewControlFontSize.read(view);
        in.labelColon = settings::ViewLabelColon.read(view);
        in.labelAlign = settings::ViewLabelAlign.read(view);
        in.labelLeft = settings::ViewLabelLeft.read(view);
    }
    Plan = zel::form::PlanFormControls(in);

    // Every control made takes its page's font, measured at its screen's resolution. Before the
    // form has a window of its own that screen is looked up by the form's position, once per
    // control: the form keeps the screen it is on while its controls are made.
    struct ScreenKept {
        QWidget* form;
        bool kept;
        explicit ScreenKept(QWidget* w) : form(w), kept(!w->windowHandle())
        {
            if (kept)
                form->setScreen(form->screen());
        }
        ~ScreenKept()
        {
            if (kept)
                form->setScreen(nullptr);
        }
    } screenKept(this);
    // The pages take their touch panning back when the form is first shown (or now, when it is
    // shown already).
    holdPanning(true);

    QHash<int, QWidget*> controlOfField;
    QList<std::pair<QLabel*, int>> fieldLabels; // with the field's index
    PlannedElements.clear();
    ElementWidgets.clear();
    elementIndex_.clear();
    for (int p = 0; p < Plan.model.pages.size(); ++p) {
        // More pages in the plan than surfaces: the last surface takes them.
        TSizerPanel* panel = PagePanels.value(std::min<int>(p, int(PagePanels.size()) - 1));
        if (!panel)
            break;
        QWidget* surface = panel->surface();
        // The controls take the form's control font from their page unless they have their own.
        surface->setFont(ElementFont(Plan.controlFont));
        for (const LayoutElement& e : Plan.model.pages[p].elements) {
            QWidget* w = placeElement(e, panel, &metrics);
            if (w && controlKindOf(e.kind) && e.fieldIndex >= 0)
                controlOfField.insert(e.fieldIndex, w);
            if (e.kind == ElementKind::FieldLabel)
                if (auto* label = qobject_cast<QLabel*>(w))
                    fieldLabels << std::pair{label, e.fieldIndex};
        }
        panel->fitChildren();
    }
    // A field label's accelerator ("&") moves to its field's control.
    for (const auto& [label, fieldIndex] : fieldLabels)
        if (QWidget* control = controlOfField.value(fieldIndex))
            label->setBuddy(control);
    if (CalcFields)
        CalcFields->bindEdits();
    if (isVisible())
        holdPanning(false);
}

void TfrmMdiChildNew::holdPanning(bool hold)
{
    if (SizerPanel1)
        SizerPanel1->holdPanning(hold);
    for (TSizerPanel* panel : std::as_const(PagePanels))
        panel->holdPanning(hold);
}

void TfrmMdiChildNew::SortTabOrder()
{
    TSizerPanel* panel = PagePanels.value(CurrentPage - 1);
    if (!panel)
        return;
    QList<QWidget*> controls;
    QList<QRect> bounds;
    for (QObject* o : panel->surface()->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->focusPolicy() != Qt::NoFocus) {
            controls << w;
            bounds << w->geometry();
        }
    const QList<int> order = zel::form::SortTabOrder(bounds);
    QWidget* previous = nullptr;
    for (int i : order) {
        if (i < 0 || i >= controls.size())
            continue;
        if (previous)
            QWidget::setTabOrder(previous, controls[i]);
        previous = controls[i];
    }
}

zel::form::LayoutModel TfrmMdiChildNew::CurrentLayout() const
{
    zel::form::LayoutModel model;
    model.section = LayoutSection;
    model.window = geometry();
    for (int p = 0; p < PagePanels.size(); ++p) {
        zel::form::LayoutPage page;
        page.caption = pageCaption(p);
        const QColor bg = PagePanels[p]->surface()->palette().color(QPalette::Window);
        page.backgroundColor = PagePanels[p]->surface()->autoFillBackground() ? zel::text::colorToDelphi(bg)
                                                                              : qint64(-16777201);
        QList<QWidget*> controls;
        for (QObject* o : PagePanels[p]->surface()->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && elementIndex(w) >= 0)
                controls << w;
        // The order the elements were laid out in, not the order the objects were made in.
        std::stable_sort(controls.begin(), controls.end(),
                         [this](QWidget* a, QWidget* b) { return elementIndex(a) < elementIndex(b); });
        for (QWidget* w : controls)
            if (const auto e = ElementOf(w))
                page.elements << *e;
        model.pages << page;
    }
    return model;
}

int TfrmMdiChildNew::elementIndex(const QWidget* control) const
{
    const auto it = elementIndex_.constFind(control);
    if (it == elementIndex_.cend() || *it < 0 || *it >= PlannedElements.size() || *it >= ElementWidgets.size()
        || ElementWidgets[*it] != control)
        return -1;
    return *it;
}

std::optional<LayoutElement> TfrmMdiChildNew::ElementOf(const QWidget* w) const
{
    const int order = elementIndex(w);
    if (order < 0)
        return std::nullopt;
    LayoutElement e = PlannedElements[order];
    e.name = w->objectName();
    e.bounds = w->geometry();
    if (auto* label = qobject_cast<const QLabel*>(w);
        label && (e.kind == ElementKind::FieldLabel || e.kind == ElementKind::UserLabel))
        e.caption = label->text();
    return e;
}

void TfrmMdiChildNew::PutElement(QWidget* w, const LayoutElement& e)
{
    const int order = elementIndex(w);
    if (order < 0)
        return;
    PlannedElements[order] = e;
    w->setFont(ElementFont(e.font));
    ApplyElementLook(w, e);
    // A label sizes its height to its text at its width, as a caption or font changed in design
    // mode needs.
    if (auto* label = qobject_cast<QLabel*>(w))
        FitLabelHeight(label, true);
}

bool TfrmMdiChildNew::SaveFormLayout()
{
    zel::db::Table* registry = RecordFormHost().registry ? RecordFormHost().registry() : nullptr;
    if (!registry) {
        ShowMessageBox(QStringLiteral("没有找到应用【%1】的登记记录，窗体布局没有保存！").arg(context_.title),
                       MessageIcon::Warning);
        return false;
    }
    registry->close();
    registry->open();
    // Only the application's own row (flag 0) takes the layout: the row the form was opened on
    // when its id is known (titles need not be unique: two new forms are both "创建数据窗口"),
    // else the row of the title.
    bool idOk = false;
    const qlonglong appId = context_.appIdText.toLongLong(&idOk);
    const bool found = idOk ? registry->locate(QStringLiteral("ID;Flag"), {appId, 0})
                            : registry->locate(QStringLiteral("AppTitle;Flag"), {context_.title, 0});
    if (!found) {
        ShowMessageBox(QStringLiteral("没有找到应用【%1】的登记记录，窗体布局没有保存！").arg(context_.title),
                       MessageIcon::Warning);
        return false;
    }
    context_.appIdText = registry->fieldByName(QStringLiteral("ID"))->asString();
    LayoutSection = FormTableName + QLatin1Char('-') + context_.appIdText;
    zel::form::LayoutModel model = CurrentLayout();
    model.section = LayoutSection;
    auto text = [registry](const char* name) {
        const zel::db::Field* f = registry->findField(QLatin1String(name));
        return f ? f->asString() : QString();
    };
    model.masterDetail = text("EqualField");
    model.secondTable = text("SecondTable");
    model.fieldList = text("FirstFieldlist");
    const QString layout = zel::form::WriteLayoutText(model, ProgramDir);
    registry->edit();
    registry->fieldByName(QStringLiteral("FormData"))->setAsString(layout);
    registry->post();
    LayoutChanged = false;
    return true;
}

void TfrmMdiChildNew::RebuildFormControls()
{
    // The surfaces let go of the controls they wrap before the controls go.
    for (TSizerPanel* panel : std::as_const(PagePanels))
        panel->setDesigning(false);
    if (Designer && Designer->InDesignMode)
        Designer->Design1Click();
    for (const QPointer<QWidget>& w : std::as_const(ElementWidgets))
        delete w.data();
    ElementWidgets.clear();
    PlannedElements.clear();
    elementIndex_.clear();
    AttachmentEdits.clear();
    MoreChoiceFields.clear();
    // What referred to the old controls is made anew for the new ones.
    delete Rules;
    Rules = nullptr;
    delete Pictures;
    Pictures = nullptr;
    delete Lookups;
    Lookups = nullptr;

    CreateFormControls();
    SortTabOrder();
    CurrentPage = 1;
    Lookups = new FormLookups(*this);
    Lookups->install();
    DateEditors->install();
    attachEntryRules();
    MemoPanel->install();
    Designer->Counters = zel::form::CountElements(Plan.model);
    if (CalcFields)
        CalcFields->showValues();
    if (FieldClicks)
        FieldClicks->attach();
    if (InputAids)
        InputAids->attachControls();
}

void TfrmMdiChildNew::ApplyLayoutBounds()
{
    if (!LayoutIni)
        return;
    const QRect now = geometry();
    const int width = LayoutIni->readInteger(LayoutSection, QStringLiteral("formwidth"), now.width());
    const int height = LayoutIni->readInteger(LayoutSection, QStringLiteral("formHeight"), now.height());
    const int left = LayoutIni->readInteger(LayoutSection, QStringLiteral("formLeft"), now.x());
    const int top = LayoutIni->readInteger(LayoutSection, QStringLiteral("formtop"), now.y());
    if (left < 0 || top < 0) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // A size of nothing, or beyond any screen, keeps the window usable.
    setGeometry(left, top, qBound(200, width, 10000), qBound(150, height, 10000));
}
