#pragma once
// The field loop of the planner: one control per field of the record query, placed in rows, with
// its caption label. Internal to the planner.

#include "recordform/core/PlanContext.h"

#include <QVarLengthArray>

namespace zel::form::detail {

// The types whose fields take a row of their own.
bool IsBlobType(zel::db::FieldType type);

class FieldPlanner {
public:
    explicit FieldPlanner(PlanContext& context) : cx(context), in(context.in), plan(context.plan) {}

    void prepare();
    void run();

private:
    struct Placed {
        QRect bounds;
        ElementKind kind;
    };
    // What the loop takes from the control made for a field.
    struct FieldText {
        QString caption;
        QString hintSuffix;
        bool fieldNameHint = false; // the hint stays the field name
    };

    bool hasField(const QString& name) const;
    bool skipped(int i) const;
    bool startsPage(const QString& name) const;
    PlanRule ruleOf(const QString& name) const;
    QString numberedName(QStringView prefix);
    int sizeStep(int value) const;
    QRect place(QStringView key, QRect defaults, bool belowLowestRow = false);
    // The control of field i, added to the current page and filled in where it stands.
    LayoutElement& addFieldElement(ElementKind kind, QString name, int i, int n);
    void applyLayoutFont(LayoutElement& element) const;
    static Placed placed(const LayoutElement& element);

    std::optional<Placed> planControl(int i, int n, FieldText& text);
    Placed radioGroup(int i, int n, const PlanRule& rule);
    Placed dataEdit(int i, int n, const PlanRule& rule, bool chooseWindow, FieldText& text);
    Placed comboBox(int i, int n, const PlanRule& rule, FieldText& text);
    Placed checkBox(int i, int n);
    Placed memo(int i, int n, FieldText& text);
    Placed picture(int i, int n, FieldText& text);
    Placed attachmentEdit(int i, int n, FieldText& text);
    void advanceRow(int i, const Placed& placed);
    QString labelText(int i, const QString& caption) const;
    void makeRoomForLabel(const QString& text);

    PlanContext& cx;
    const PlanInput& in;
    FormPlan& plan;
    QVarLengthArray<std::pair<QStringView, int>, 8> counters_; // per name prefix (a handful of them)
    int labelColumn_ = 100;
    int columnOffset_ = 0;
    int rowTop_ = 30;
    int lowestTop_ = 30;
    int rowHeight_ = 0;
    int rowGap_ = 15;
    int rowLimit_ = 0;
    int lastWidth_ = 0; // the width given to the control placed before
    int rowRight_ = 0;  // the right edge of the control placed before in the same row
    bool readOnly_ = false;
};

} // namespace zel::form::detail
