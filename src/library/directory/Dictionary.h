#pragma once
// The routines that read the data dictionary (usys_dict) for the windows: the rule of one field,
// the required, unique, auto-number and default-valued fields of a field list, computed defaults,
// captions and grid titles, lookup sources, the uniqueness test of a value, dictionary rows for a
// table, summary questions about a whole application, display formats of numeric columns, and a
// few small routines of the grids and exports.
//
// A dictionary row belongs to an application through TableName = the application title (the
// "key"). A row whose TableName is null is a public attribute: its required, unique, auto-number
// and default rules apply to the field of that name in every application.
//
// Queries run on DModule->ADOConnection with bound parameters. Database errors (zel::db::DbError)
// reach the caller unless a routine says it swallows them. Lists given back as text hold one item
// a line, separated by CR LF.

#include "platform/text/FieldText.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zel::db {
class DataSet;
class Query;
} // namespace zel::db

namespace zel {

// The rule of a field, filled by GetFieldRule.
struct TFieldRule {
    bool ChooseInput = false; // the value must be chosen from the list
    double MaxValue = 0;
    double MinValue = 0;
    bool Radio = false; // show the list as radio buttons
};

// True when the field is an item of the comma-separated field list (items trimmed, compared
// without surrounding double quotes or brackets and ignoring letter case). With starCounts, a
// list that holds "*" also takes every field whose name occurs anywhere in it.
bool FieldInFieldList(const QString& field, const QString& fieldList, bool starCounts = true);

// The application a field rule is read for: its title (the department levels of a lookup source
// depend on it, OrgTree.h) and its id as text (":HOSTAPPID" in a lookup condition).
struct LookupApp {
    QString title;
    QString idText;
};

// What GetFieldRule gives for a field.
struct FieldRuleResult {
    TFieldRule rule;
    bool listOpened = false; // the lookup source opened and text holds its whole list
    QString text;            // the value list, or the values of the lookup source
    bool readOnly = false;   // the dictionary row marks the field read-only
    bool chooseGrid = false; // the lookup list offers "更多选择..." (choose from a grid)
    QString condition;       // the field's lookup condition, through UserWhereClause
};

// The value help of a field of an application: a value list (text: the list), a lookup table
// (text: its values, listOpened when the source opened), a number range (rule.MinValue/MaxValue,
// set only when minimum < maximum), the choose-input and radio flags, the read-only and
// choose-grid flags and the lookup condition; the lookup source is read for the application app.
// Nothing is set in ExternalSourceMode, nor when the dictionary cannot be read.
FieldRuleResult GetFieldRule(const QString& key, const QString& field, const LookupApp& app);

// The distinct values (first column, trimmed, letter case ignored) of a lookup source, at most 100
// entries with "更多选择..." first when moreChoices is set; with two fields an entry is the
// first value padded with blanks, "|" and the second value. Each field name is bracketed on its
// own. For a user of level other than 0 the source's department filter (for the application app)
// applies, and the condition (":HOSTAPPID" replaced by app.idText) is joined to it, each in
// parentheses.
// When the statement fails it is tried without the condition; when that fails too, or when the
// department filter cannot be built, the text is empty and the result false. Otherwise the result
// is true, with the whole list in the text.
bool LookupValueList(const QString& fields, const QString& table, const QString& condition, const LookupApp& app,
                     bool moreChoices, QString& text);

// A stored lookup condition made ready for the current user: empty for a blank condition and,
// for users of level 0 and 1, for a condition on "DEPTID"; otherwise the part from "where " on,
// without its "Order by", with the first "deptid" replaced by the quoted CurrentUserGroup.
void UserWhereClause(const QString& condition, QString& text);

// The dictionary rows of one key read at once, for a window that asks about every field of its
// record: which fields the key lists (an empty key: the public attributes, TableName null or
// empty), their choose-window and file flags, their rules and grid titles. Field names compare
// without letter case and trailing blanks. When the rows cannot be read every field counts as
// listed, and the rules and titles are read field by field as before.
class DictionaryFields {
public:
    explicit DictionaryFields(const QString& key);
    bool has(const QString& field) const;
    bool chooseWindow(const QString& field) const; // FieldChooseWindow
    bool docFile(const QString& field) const;      // FieldIsDocFile
    // What GetFieldRule(key, field, app) gives, from the rows read.
    FieldRuleResult fieldRule(const QString& field, const LookupApp& app) const;
    // What GridTitleOfField(key, field, ...) gives, from the rows read. Throws DbError only when
    // the rows could not be read and the field's own reading fails.
    QString gridTitle(const QString& field) const;

    // A field's row as the rules read it.
    struct Row {
        bool defined = false; // isDefine is not null
        qint64 kind = 0;      // isDefine
        QString range;        // Range
        QString fromTable;    // FromTable, trimmed
        QString fromFields;   // FromFieldName, trimmed
        QString fromTableSql; // FromTableSQL
        double maxValue = 0;
        double minValue = 0;
        bool chooseInput = false;
        bool radio = false;
        bool readOnly = false;
        bool chooseGrid = false;
        QString gridTitle; // GridTitleCaption, trimmed
        QString caption;   // CField, trimmed
    };

private:
    struct Flags {
        bool chooseWindow = false;
        bool docFile = false;
        Row row; // the field's first row
    };
    QHash<QString, Flags> fields_;
    bool complete_ = false; // the rows were read
    bool rules_ = false;    // with the columns of the rules
    bool titles_ = false;   // with the columns of the grid titles
    QString key_;
};

// usys_dict.chooseWindow of the field; False when missing, null or on any error.
bool FieldChooseWindow(const QString& key, const QString& field);
// The trimmed value list of the field; empty when there is no row.
void GetFieldRange(const QString& key, const QString& field, QString& text);
// usys_dict.DocFile of the field (it holds a file, folder, web or mail address); False when
// missing, null or on any error.
bool FieldIsDocFile(const QString& key, const QString& field);

// The fields of the list that the application's or the public rows make required: their names
// and, line for line, their captions (the name when the caption is empty).
void GetRequiredFields(const QString& key, const QString& fieldList, QString& captions, QString& names);
// The unique fields of the list (a "*" in the list does not take every field here).
void GetUniqueFields(const QString& key, const QString& fieldList, QString& names);
// The auto-number fields of the list.
void GetAutoAddFields(const QString& key, const QString& fieldList, QString& names);

// The four lists above and the default values (name and value alternating), read for the fields of
// a window's statement, one item an entry.
// The rows of a key's defaults (its own and the public ones), in the dictionary's order: each
// field (trimmed) with its default as stored.
using DefaultRows = QList<std::pair<QString, QString>>;

struct FieldRuleLists {
    QStringList requiredNames;
    QStringList requiredCaptions;
    QStringList unique;
    QStringList autoAdd;
    QStringList defaults;
    DefaultRows defaultRows; // the rows the defaults came from
};
FieldRuleLists ReadFieldRuleLists(const QString& key, const QString& fieldList);

// True when a default value is computed when a record is made (an expression with "+", "-", "*"
// or "/"), rather than a constant. A default that reads as a number or a date ("-5", "1.5",
// "2018-01-01", "2018/1/1 08:30") is a constant.
bool IsComputedDefault(const QString& defaultValue);

// The constant defaults of the fields of the list: two lines per field, its name and its value
// ("USERID" gives CurrentUserName, "DEPTID" CurrentUserGroup, "序号" is listed as it is).
void GetDefaultValues(const QString& key, const QString& fieldList, QString& text);
// The same from the rows of the key's defaults, and those rows.
DefaultRows ReadDefaultRows(const QString& key);
void GetDefaultValues(const DefaultRows& rows, const QString& fieldList, QString& text);

// Writes every computed default (and every "序号" default) of the application's and the public
// rows into the view settings file "ini\zel.ini", section the key, key the field, value
// "<field>:<default>", and adds each field whose setting was written to the list. Database
// errors are swallowed (nothing more is written or listed).
void WriteComputedDefaults(const QString& key, QStringList& list);
// The same from the rows of the key's defaults read already.
void WriteComputedDefaults(const QString& key, const DefaultRows& rows, QStringList& list);

// True when the dictionary has rows for the key / for the field of the title.
bool AppHasDictionary(const QString& key);
bool DictHasField(const QString& title, const QString& field);

// The caption of a field (untrimmed), else the field name; the field name in ExternalSourceMode.
// Errors are swallowed and leave the caption unchanged.
void CaptionOfField(const QString& title, const QString& field, QString& caption);
// The field of a caption, else the caption itself. Errors leave the field unchanged.
void FieldOfCaption(const QString& title, const QString& caption, QString& field);
// The grid title of a field: its grid title, else its caption, else its name (trimmed); a title
// ending in "KZM" ends in "扩展名" instead.
void GridTitleOfField(const QString& title, const QString& field, QString& gridTitle);

// A name=value list: one "field=caption" line for every row of the title whose trimmed caption
// differs from the field name.
QStringList FieldCaptionMap(const QString& title);
using zel::text::CaptionFromValueList;

// The lookup source of a field (rows with IsDefine 0): table (untrimmed), field list and condition
// (trimmed); all empty when there is none.
void GetFieldLookupSource(QString& table, QString& fields, QString& condition, const QString& key,
                          const QString& field);
// Opens "select * from <table> where <field>=<value>" with the value bound; a null query is
// created on the library connection first (the caller owns it).
void OpenLookupQuery(zel::db::Query*& query, const QString& table, const QString& field, const QVariant& value);
// True when no row of the table holds the value in the field.
bool ValueIsUnique(const QString& table, const QString& field, const QVariant& value);
// Adds a dictionary row (TableName = the table, IsDefine 1, every flag off) for every text column
// of the table, in one transaction.
void CreateDictRowsForTable(const QString& table);

// Summary questions about an application.
bool AppHasValueLists(const QString& title);   // a row with a value list
bool AppHasLookupFields(const QString& title); // a row with a lookup table
bool AppHasCountFields(const QString& title);  // a statistics field; False on errors
// Whether any field has a footer sum, average or count. An error stops silently.
void GetSummaryFlags(const QString& title, bool& sums, bool& averages, bool& counts);
// The fields (trimmed) with a footer sum, average or count, added to the lists. Errors are
// swallowed and add nothing.
void GetSummaryFields(const QString& title, QStringList& sums, QStringList& averages, QStringList& counts);
// The statistics fields: names and captions appended to the texts, CR LF after every row but the
// last. Nothing in ExternalSourceMode.
void GetCountFields(const QString& title, QString& captions, QString& names);
// The statistics fields with age ranges (date-time fields, or a range ending in "以上"), appended.
void GetDateCountFields(const QString& title, QString& names);
// The trimmed value lists of the field's rows, appended, CR LF between rows.
void GetFieldRangeText(const QString& title, const QString& field, QString& text);
// True when an application in PermittedModules has a reminder field; False on errors.
bool HasPermittedReminders();

// The FormatFloat mask of a dictionary display format choice and its decimal places ("" or a
// digit): "123,456,789" and the others of the dictionary editor, any other text as it is, "#"
// with the decimals for none. A digit that is not a number throws ConversionError.
QString DisplayFormatMask(const QString& displayFormat, const QString& digit);
// Sets the display format of every numeric field (small integer, integer, word, float, currency,
// BCD; not calculated) of the dataset from the dictionary rows of the key; a field without a row
// gets "#", a currency field without a format and without decimals "#0.00" (its cents shown). A
// digit that is not a number throws ConversionError.
void ApplyDisplayFormats(zel::db::DataSet* dataSet, const QString& key);

// Scales column widths to fill a grid: factor (grid width - 40) / sum of the widths, each width
// round(width * factor + 0.9), and 30 more for the last column when the factor is above 1.
// Nothing changes without columns or with a total width of 0.
void FitGridColumns(QList<int>& widths, int gridWidth);

// Width in pixels of the text drawn with the font (needs a GUI application object).
int TextWidthForFont(const QString& text, const QFont& font);

// The text with every single quote doubled, for a SQL string literal.
void DoubleQuotes(const QString& text, QString& result);

// The plain text of a memo field of the dataset's current record, which may hold rich text; a
// null dataset gives an empty text. An unknown field throws zel::db::DbError.
void MemoFieldText(const QString& fieldName, zel::db::DataSet* dataSet, QString& text);

} // namespace zel
