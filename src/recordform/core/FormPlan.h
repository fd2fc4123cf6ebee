#pragma once
// The plan of a record form: from the fields of its record query, the dictionary's rules and the
// stored layout text, which control every field gets, where it and its label stand, on which page,
// and the layout's own elements (user labels, pictures, videos, lines, shapes, calculated fields).
// Needs QtCore only: text is measured through TextMetrics, the dictionary is asked through
// PlanInput's callbacks.

#include "platform/db/DbTypes.h"
#include "recordform/core/LayoutModel.h"

#include <functional>

namespace zel::text {
class IniFile;
}

namespace zel::form {

// Text measured in a font as the form draws it.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual int width(const QString& text, const FontText& font) const = 0;
    // The font's character height in pixels (the magnitude of Delphi's Font.Height).
    virtual int height(const FontText& font) const = 0;
    // The height of a line of the text as a label draws it (with the font's leading).
    virtual int lineHeight(const QString& text, const FontText& font) const
    {
        Q_UNUSED(text);
        return height(font);
    }
};

// A field of the record query.
struct PlanField {
    QString name;
    zel::db::FieldType type = zel::db::FieldType::String;
    int size = 0; // declared size of a text field, 0 for other types
};

// What the dictionary says of a field (GetFieldRule, DictHasField, FieldChooseWindow,
// FieldIsDocFile together).
struct PlanRule {
    QStringList valueList;
    bool chooseInput = false;
    double minValue = 0;
    double maxValue = 0;
    bool radio = false;
    bool moreChoices = false;
    bool readOnly = false;
    bool chooseWindow = false;
    bool docFile = false;
    bool inDictionary = true; // DictHasField: the application's dictionary lists the field
};

struct PlanInput {
    QList<PlanField> fields;
    const zel::text::IniFile* layout = nullptr; // the form's layout text
    QString section;                            // its layout section
    // The form's own section, read after the field loop (an automatic layout reads its controls
    // from an empty section); empty: section.
    QString ownSection;
    QStringList captionMap;                             // FieldCaptionMap: "field=caption" lines
    std::function<PlanRule(const QString& field)> rule; // none: no rules
    // The rule under the empty dictionary key, asked when the application's dictionary has no
    // entry for the field and its rule gives no value list; none: not asked.
    std::function<PlanRule(const QString& field)> commonRule;
    std::function<bool(const QString& field)> readAllowed; // none: every field readable
    std::function<bool(const QString& field)> writeDenied; // none: no field denied
    const TextMetrics* metrics = nullptr;

    QString appTitle;      // the application's title
    int pageCount = 1;     // the application's page count (0 counts as 1)
    QString pageFields;    // the application's page fields
    QString pageCaptions;  // the application's page captions
    int detailCount = 0;   // MasterDetailCount
    int formStyle = 0;     // the application's form style
    bool shortCut = false; // the application's short-cut flag
    bool showDesignToolbar = false;
    bool autoLayoutActive = false;
    int autoLayoutColumns = 0;
    bool oracleMode = false;
    bool queryMode = false; // the application is shown for querying only
    int userLevel = 0;
    bool modifyHidden = false; // the form's modify button is hidden: every field read-only
    int calcFieldLeft = 160;   // left of a calculated field's edit without a stored one

    // View settings (ini\zel.ini).
    QString fontName = QStringLiteral("宋体"); // [Control] FontName
    int fontSize = 12;                         // [Control] FontSize
    bool labelColon = false;                   // [Label] Colon
    bool labelAlign = true;                    // [Label] LabelAlign
    int labelLeft = 5;                         // [Label] Left
};

struct FormPlan {
    LayoutModel model;           // pages and elements, in creation order per page
    QStringList controlFieldMap; // two lines per bound edit and combo box: field, component name
    QStringList rangeCheckList;  // three lines per range-checked edit: name, minimum, maximum
    QStringList moreChoiceFields;
    int maxCaptionLength = 0;
    FontText controlFont; // font of the generated controls
    int defaultControlWidth = 180;
    bool spacedCaptions = false; // labels' captions are spaced out (SpaceCaption), new ones too
};

FormPlan PlanFormControls(const PlanInput& input);

// The tab order of the controls of one page: indexes into `bounds`, top to bottom, then left to
// right.
QList<int> SortTabOrder(const QList<QRect>& bounds);

} // namespace zel::form
