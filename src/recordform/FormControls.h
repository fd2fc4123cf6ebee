#pragma once
// The widget of one planned element of a record form's page.

#include "recordform/core/FormPlan.h"
#include "recordform/core/LayoutModel.h"

#include <memory>

class DataSource;
class ElementMetrics;
class QFont;
class QLabel;
class QWidget;

// A new widget for the element on the page's surface: a data control from the field editor
// registry (linked to the source's dataset unless the element is unbound; read-only when the
// element is), a label, a calculated field (read-only edit; its "expression" property holds
// "<title>:<expression>"), a picture (the file's pixmap), a video (a frame naming the file), a
// bevel or a filled shape. Null for the kinds placed elsewhere (grids). The caller names, places
// and styles it.
// A label's caption is measured with `metrics` when given (the plan's, which knows the widths it
// measured), else on its own.
QWidget* CreateElementControl(const zel::form::LayoutElement& e, DataSource* source, QWidget* surface,
                              const ElementMetrics* metrics = nullptr);

// The widget font of a layout font.
QFont ElementFont(const zel::form::FontText& font);

// Text measured in the widget fonts of layout fonts. What is measured is kept with the metrics of
// each font, for the whole process in the GUI thread (a form opened again measures nothing anew),
// else for the one object: the plan and the placing of its labels measure a caption once.
class ElementMetrics : public zel::form::TextMetrics {
public:
    ElementMetrics();
    ~ElementMetrics() override;
    int width(const QString& text, const zel::form::FontText& font) const override;
    int height(const zel::form::FontText& font) const override;
    int lineHeight(const QString& text, const zel::form::FontText& font) const override;

private:
    struct Cache;
    // The GUI thread's cache, made when first wanted and emptied when the application ends.
    static Cache* guiCache();
    std::unique_ptr<Cache> own_; // outside the GUI thread
    Cache* cache_ = nullptr;
};

// Makes a label as high as its text at its width (wrapped when it wraps); with `shrink` false
// only taller.
void FitLabelHeight(QLabel* label, bool shrink);

// Puts what the element says of its look on its widget: a label's caption, alignment and text
// colour, a check box's caption, the colours and border of the edits, memos (with their
// alignment) and field pictures, a bevel's shadow, a shape's colour. The font is the caller's
// (a control with the page's font inherits it).
void ApplyElementLook(QWidget* w, const zel::form::LayoutElement& e, const ElementMetrics* metrics = nullptr);
