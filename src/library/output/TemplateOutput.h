#pragma once
// Records merged into the templates an administrator defined for an application: Word
// templates (usys_dotab, with the field-to-bookmark rules of usys_dotab1) and Excel templates
// (usys_xlstab, with the field-to-column rules of usys_xlstab1). The table window and the record
// forms both call these; each gives its records through a TemplateRecordSource.
//
// Word: one new document per record made from the template (docx; a .doc, .dot or .wps
// template is converted once by LibreOffice), each bookmark filled by its rule's bookmark setting,
// "@GRID1".."@GRID8" filled with a detail table, "当前日期" and "Text1" with today's date. Excel:
// one new workbook from the template, one row per record from the first row on, framed with
// thin lines. The documents are files in the program's temporary folder, shown through
// OpenDocumentHook or printed through PrintDocumentHook.

#include "library/output/TemplateSource.h"
#include "platform/base/Error.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace zel::office {
class DocxDocument;
}

namespace zel {

// A rule or template that cannot be used; the message names it.
class TemplateError : public zel::Error {
public:
    using Error::Error;
};

// The bookmark setting of a Word rule (usys_dotab1.BookMark):
//   name            the value followed by one blank;
//   name,start      the characters of the value from position start (1-based), at most 255;
//   name,start,len  at most len characters from position start;
//   name,日期大写   the value as a Chinese date in capitals, empty when it is not a date.
struct BookmarkSpec {
    enum class Kind { Value, Part, ChineseDate };
    QString bookmark;
    Kind kind = Kind::Value;
    int start = 1;
    int length = 255;
};
// Throws TemplateError naming the setting when its start or length is not a number.
BookmarkSpec ParseBookmarkSpec(const QString& spec);
// The text the bookmark receives for the (trimmed) value.
QString BookmarkText(const BookmarkSpec& spec, const QString& value);
// A date value as "yyyy-mm-dd" (from "yyyy-m-d", "yyyy/m/d" or "yyyy.m.d", a time after it
// allowed), or empty when the text is no date.
QString DateValueText(const QString& value);

// The product of two decimal texts, exact to their decimals ("2.5" and "4" give 10); an empty
// text counts as 0. Empty when either text is no number.
std::optional<double> MultiplyDecimals(const QString& a, const QString& b);

// Menu items of the templates of an application.
struct TemplateMenuItem {
    int templateId = 0;
    QString caption;
    QString hint;
};
struct TemplateMenu {
    bool visible = false; // the application has template rows
    QList<TemplateMenuItem> items;
};
// The caption of a Word template's menu item: the stored name trimmed, everything up to and
// including its first "\" removed, then five characters removed from its first ".doc" on:
// "模板\人员登记表.doc" gives "人员登记表".
QString WordTemplateCaption(const QString& dotName);
// "Word报表": one item per row with a file name (hint: the trimmed name). Errors reach the caller.
TemplateMenu WordTemplateMenu(const QString& appTitle);
// "Excel报表": one item per row (caption: the report name). Errors give an empty menu.
TemplateMenu ExcelTemplateMenu(const QString& appTitle);

// The native path of a stored template name: a name without a folder, or one that exists below
// the program folder, is taken there.
QString ResolveTemplateFile(const QString& storedName);

struct WordMergeRule {
    QString field;
    QString bookmark;
};
// The rules of a Word template, in table order.
QList<WordMergeRule> WordMergeRules(int templateId);
struct ExcelColumnRule {
    QString field;
    QString column; // the column number as stored; rules with an empty column are not written
};
QList<ExcelColumnRule> ExcelColumnRules(int templateId);

struct WordMergeOptions {
    int recordCount = 1;      // documents to make from the current record on
    bool formFields = false;  // fill the template's text form fields (overprinting)
    bool wps = false;         // the WPS variant: only the rules, no date bookmarks
    bool choiceMarks = false; // the WPS variant of the record forms: "√" into choice bookmarks
    QDate today = QDate::currentDate();
    // Called for each document after its rules (the title-specific additions).
    std::function<void(zel::office::DocxDocument&, TemplateRecordSource&)> afterRecord;
};
// Makes the documents, one per record from the source's current record on (that record also when
// the source stands at its end), stopping at its end; the source is left on the last record
// used. Returns the files, "<template>-<n>.docx" in the user's documents folder (NewSavedDocument).
// Throws TemplateError or zel::office::OfficeError.
QStringList MergeWordTemplate(const QString& templateFile, const QList<WordMergeRule>& rules,
                              TemplateRecordSource& source, const WordMergeOptions& options);

struct ExcelMergeResult {
    QString file;
    int rows = 0;
};
// Fills the sheet from its first row on with one row per record from the source's first, framed
// with thin lines, into a new workbook in the user's documents folder. Throws TemplateError
// or zel::office::OfficeError.
ExcelMergeResult MergeExcelTemplate(const QString& templateFile, const QString& sheetName, int firstRow,
                                    const QList<ExcelColumnRule>& rules, TemplateRecordSource& source);

// What the user chose in the output options (ShowOutputOptions) for one output.
struct OutputChoice {
    int range = 0;            // 0 当前记录, 1 全部, 2 当前的N条记录
    int recordCount = 1;      // the N of 当前的N条记录
    bool showDocument = true; // the documents are shown, else printed
    bool formFields = false;  // 模板文件/套打: the template's form fields are filled
};

// What the windows give the outputs besides the records.
struct TemplateOutputHooks {
    std::function<void(const QString&)> status; // the status bar's first panel
    // Asks for the choices (ShowOutputOptions); false when cancelled. Empty: the current
    // record, shown.
    std::function<bool(OutputChoice&)> chooseRange;
    // Fetches a missing Word template into the path (FtpGetDocument); empty: the output ends.
    std::function<void(const QString&)> fetchTemplate;
    std::function<void(zel::office::DocxDocument&, TemplateRecordSource&)> afterRecord;
    // The Excel output ends after saying that there are no records (else it writes the empty
    // template).
    bool stopWhenEmpty = false;
};

// The Word output of a menu item (template id, stored file name): the messages, the choices, the
// merge (the form fields of the template filled when the choice says so), then the
// documents shown or printed as chosen. The documents are kept in the user's documents folder
// (NewSavedDocument) and the status says where. True when documents were made.
bool WordTemplateOutput(int templateId, const QString& dotName, TemplateRecordSource& source,
                        const TemplateOutputHooks& hooks);
// The WPS variant: the current record only, always shown, only the
// template's rules (none: no document), no date bookmarks; formFields fills the template's form
// fields.
bool WpsTemplateOutput(int templateId, const QString& dotName, TemplateRecordSource& source, bool choiceMarks,
                       bool formFields, const TemplateOutputHooks& hooks);
// The Excel output of a menu item of the application appTitle: the template row, its column rules,
// the merge, the workbook kept in the user's documents folder and shown, status "报表输出完成，共输出数据N条，文件保存在“<folder>”".
// True when the workbook was made.
bool ExcelTemplateOutput(const QString& appTitle, int templateId, TemplateRecordSource& source,
                         const TemplateOutputHooks& hooks);

} // namespace zel
