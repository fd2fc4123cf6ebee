/*
 * Fills Word, WPS and Excel templates with the records of a TemplateRecordSource and opens or
 * prints the result. The output functions at the end find the template, read its rules from the
 * database, run the merge and show errors; the merge functions above them do the filling and throw
 * instead of showing messages. A Word or WPS merge makes one document per record, an Excel merge
 * one workbook with a row per record. Both move the source's current record as they go. The
 * remaining functions build the template menus, parse bookmark settings and format values.
 */
#include "library/output/TemplateOutput.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/TextUtils.h"
#include "library/output/ExcelOutput.h"
#include "library/store/LibraryQuery.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/LibreOffice.h"
#include "platform/office/OfficeError.h"
#include "platform/office/SafeFileName.h"
#include "platform/office/XlsxDocument.h"
#include "platform/sys/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <climits>

using zel::office::DocxDocument;
using zel::office::OfficeError;
using zel::office::XlsxDocument;

namespace zel {

namespace {

// Compared with the whole text after the first comma of a bookmark setting, so it must match
// exactly.
const QString ChineseDateSuffix = QStringLiteral("日期大写");

// A decimal text as an integer mantissa and a count of decimals; none when it is no plain
// decimal or has too many digits to be exact.
std::optional<std::pair<__int128, int>> exactDecimal(const QString& text)
{
    // Digits may be missing before or after the point: "5." and ".5" match. A lone "." or a sign
    // alone also matches, so the test below asks for at least one digit. "1e3" does not match.
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    const QString digits = m.captured(2) + m.captured(3);
    // Up to 18 digits fit a 64-bit integer, so toLongLong cannot overflow, and the product of two
    // such values stays below 10^36, within the range of __int128.
    if (digits.size() > 18)
        return std::nullopt;
    __int128 mantissa = digits.toLongLong();
    if (m.captured(1) == QLatin1String("-"))
        mantissa = -mantissa;
    // "-1.50" gives the mantissa -150 with 2 decimals.
    return std::make_pair(mantissa, int(m.captured(3).size()));
}

// The documents of a run, named after the template and numbered.
// The n-th document of a merge, kept where the user finds it.
QString documentPath(const QString& templateFile, int number)
{
    // completeBaseName drops the last extension only: for "通知.v2.doc" and number 3 the proposed
    // name is "通知.v2-3".
    return NewSavedDocument(QStringLiteral("%1-%2").arg(QFileInfo(templateFile).completeBaseName()).arg(number),
                            QStringLiteral(".docx"));
}

// Where the documents were saved, for the status bar.
QString savedWhere(const QString& file)
{
    return QStringLiteral("文件保存在“%1”").arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
}

// A rule as the merge uses it: a detail table, or a field and its bookmark setting.
struct ParsedRule {
    int grid = 0; // 1..8 for "@GRID1".."@GRID8"
    QString field;
    QString gridBookmark;
    BookmarkSpec spec;
};

// Parses all rules before a document is touched, so a malformed bookmark setting throws before
// anything is saved.
QList<ParsedRule> parseRules(const QList<WordMergeRule>& rules)
{
    QList<ParsedRule> parsed;
    for (const WordMergeRule& r : rules) {
        ParsedRule p;
        p.field = r.field.trimmed();
        // Upper case serves the comparison alone, so "@grid3" works too; the field keeps its
        // spelling. "@GRID9" is no detail table and goes on as an ordinary field name.
        const QString upper = p.field.toUpper();
        static const QRegularExpression grid(QStringLiteral("^@GRID([1-8])$"));
        const QRegularExpressionMatch m = grid.match(upper);
        if (m.hasMatch()) {
            p.grid = m.captured(1).toInt();
            p.gridBookmark = r.bookmark; // as stored: bookmark names are not trimmed here
        } else {
            p.spec = ParseBookmarkSpec(r.bookmark);
        }
        parsed << p;
    }
    return parsed;
}

// The record forms' choice bookmarks of the WPS variant: "√" into the bookmark named like the
// value. True when the bookmark is one of them (and was handled).
bool fillChoiceBookmark(DocxDocument& doc, const QString& bookmark, const QString& text)
{
    // BookmarkText adds one space to a plain value; it must go before the value can equal a choice
    // or name a bookmark. The fallbacks below write text with the space, like any other bookmark.
    const QString value = text.endsWith(QLatin1Char(' ')) ? text.chopped(1) : text;
    const QString tick = QStringLiteral("√");
    auto in = [&](std::initializer_list<const char16_t*> list) {
        for (const char16_t* s : list) {
            if (value == QStringView(s))
                return true;
        }
        return false;
    };
    if (bookmark == QStringLiteral("稿件性质")) {
        // True is returned for an unlisted value too: the bookmark counts as handled, and the
        // caller does not write the text into it.
        if (in({u"海洋系统或全局系统工作会议", u"业务部门工作会议", u"局领导日常工作", u"其他敏感性内容"}))
            doc.setBookmarkText(value, tick);
        return true;
    }
    if (bookmark == QStringLiteral("拟刊发媒体")) {
        // The newspapers are the template's own choices: any value that names a bookmark.
        if (!value.isEmpty())
            doc.setBookmarkText(value, tick);
        return true;
    }
    if (bookmark == QStringLiteral("公开类别") || bookmark == QStringLiteral("公开方式")) {
        // A listed value ticks the bookmark of its own name; if that fails, the text goes into the
        // field's bookmark instead. An unlisted value writes nothing.
        if (in({u"主动公开", u"不公开", u"依申请公开"}) && !doc.setBookmarkText(value, tick))
            doc.setBookmarkText(bookmark, text);
        return true;
    }
    if (bookmark == QStringLiteral("部门")) {
        // Differs from the case above: here an unlisted value is also written as text into the
        // field's own bookmark.
        if (!in({u"党组", u"局", u"部门办公室"}) || !doc.setBookmarkText(value, tick))
            doc.setBookmarkText(bookmark, text);
        return true;
    }
    if (bookmark == QStringLiteral("类别")) {
        if (in({u"文", u"函", u"便函"}))
            doc.setBookmarkText(value, tick);
        return true;
    }
    if (bookmark == QStringLiteral("发文类别")) {
        // The three listed values have bookmarks of their own; any other value, an empty one
        // included, ticks 发文类别1 and is written out in 发文类别2.
        if (in({u"文", u"函", u"电"})) {
            doc.setBookmarkText(value, tick);
        } else {
            doc.setBookmarkText(QStringLiteral("发文类别1"), tick);
            doc.setBookmarkText(QStringLiteral("发文类别2"), text);
        }
        return true;
    }
    // Not a choice bookmark: the caller writes the text as usual.
    return false;
}

void report(const QString& text, MessageIcon icon = MessageIcon::Error)
{
    ShowMessageBox(text, icon);
}

void setStatus(const TemplateOutputHooks& hooks, const QString& text)
{
    if (hooks.status)
        hooks.status(text);
}

// Resolves a Word template and, when it is missing, says so and has it fetched. The file to use,
// or empty when the output ends.
QString wordTemplateFile(const QString& dotName, const TemplateOutputHooks& hooks)
{
    const QString file = ResolveTemplateFile(dotName);
    if (QFileInfo(file).isFile())
        return file;
    ShowMessageBox(QStringLiteral("模板文件\"%1\"没有发现！").arg(QDir::toNativeSeparators(file)), MessageIcon::Warning,
                   QStringLiteral("错误提示"));
    if (!hooks.fetchTemplate)
        return {};
    setStatus(hooks, QStringLiteral("【%1】正在下载中，请梢等！").arg(QDir::toNativeSeparators(file)));
    // The result is judged by the file on disk, not by an answer of the hook, so a fetch that was
    // cancelled or failed ends the output in the same way.
    hooks.fetchTemplate(file);
    // The fetch reports its own failure; without the file there is nothing to merge.
    return QFileInfo(file).isFile() ? file : QString();
}

// Shows or prints the documents; true when every document went where it should.
void deliverDocuments(const QStringList& files, bool show)
{
    bool allPrinted = true;
    for (const QString& f : files) {
        if (show) {
            OpenDocument(f);
            continue;
        }
        // With no print hook, or when it returns false, the document is opened instead, so the
        // user still gets it. The other files are still tried.
        if (PrintDocumentHook && PrintDocumentHook(f))
            continue;
        allPrinted = false;
        OpenDocument(f);
    }
    // An empty list must leave here: allPrinted starts as true and would otherwise announce a
    // finished print.
    if (show || files.isEmpty())
        return;
    if (allPrinted)
        ShowMessageBox(QStringLiteral("打印完成!"), MessageIcon::Information);
    else
        ShowMessageBox(QStringLiteral("文档不能直接打印，已打开，请在其中打印。"), MessageIcon::Warning);
}

} // namespace

// Three forms are read: "编号" for the whole value, "日期,日期大写" for a date in Chinese characters, and
// "编号,3,2" for 2 characters from the third on.
BookmarkSpec ParseBookmarkSpec(const QString& spec)
{
    BookmarkSpec s;
    const QString text = spec.trimmed();
    const int comma = int(text.indexOf(QLatin1Char(',')));
    if (comma < 0) {
        s.bookmark = text;
        return s;
    }
    s.bookmark = text.left(comma).trimmed();
    const QString rest = text.mid(comma + 1).trimmed();
    if (rest == ChineseDateSuffix) {
        s.kind = BookmarkSpec::Kind::ChineseDate;
        return s;
    }
    s.kind = BookmarkSpec::Kind::Part;
    const QStringList numbers = rest.split(QLatin1Char(','));
    bool okStart = false;
    // Starts as true because the length may be left out; s.length then keeps its default.
    bool okLength = true;
    s.start = numbers.value(0).trimmed().toInt(&okStart);
    if (numbers.size() > 1)
        s.length = numbers.value(1).trimmed().toInt(&okLength);
    // A third number or a negative length is refused, while a start below 1 passes, as
    // BookmarkText raises it to 1.
    if (!okStart || !okLength || numbers.size() > 2 || s.length < 0)
        throw TemplateError(
            QStringLiteral("书签设置“%1”不正确：逗号后应是起始位置和长度（数字），或“日期大写”。").arg(text));
    return s;
}

// Turns a date with "-", "/" or "." into yyyy-MM-dd and drops a time after it: "2024/3/5 10:20"
// gives "2024-03-05". Empty when the text has another form or names no real day, such as
// "2024-02-30".
QString DateValueText(const QString& value)
{
    static const QRegularExpression date(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T].*)?$"));
    const QRegularExpressionMatch m = date.match(value.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString BookmarkText(const BookmarkSpec& spec, const QString& value)
{
    switch (spec.kind) {
    case BookmarkSpec::Kind::Value:
        return value + QLatin1Char(' ');
    case BookmarkSpec::Kind::Part:
        // The start counts from 1, mid() from 0: start 2 and length 3 take "BCD" from "ABCDE". A
        // start past the end gives an empty text.
        return value.mid(std::max(spec.start, 1) - 1, spec.length);
    case BookmarkSpec::Kind::ChineseDate: {
        // A value that is no date leaves the bookmark empty rather than showing the raw text.
        const QString date = DateValueText(value);
        return date.isEmpty() ? QString() : ChineseDate(date);
    }
    }
    return {};
}

// Multiplies as decimals, so that no binary rounding creeps in before the result: "1.10" by "3" is
// 110 * 3 = 330 with 2 decimals, read as "3.30", where plain doubles would give
// 3.3000000000000003. None when a text is no number.
std::optional<double> MultiplyDecimals(const QString& a, const QString& b)
{
    // A blank factor counts as 0, so a record with a missing price or quantity gives 0 and not an
    // error.
    const QString x = a.trimmed().isEmpty() ? QStringLiteral("0") : a.trimmed();
    const QString y = b.trimmed().isEmpty() ? QStringLiteral("0") : b.trimmed();
    const auto ex = exactDecimal(x);
    const auto ey = exactDecimal(y);
    if (ex && ey) {
        __int128 product = ex->first * ey->first;
        const int scale = ex->second + ey->second;
        const bool negative = product < 0;
        // The sign is set aside because the remainder of a negative number is negative and would
        // give wrong digit characters.
        if (negative)
            product = -product;
        QString digits;
        // Runs at least once, so that a product of 0 still gets the digit "0".
        do {
            digits.prepend(QChar(u'0' + int(product % 10)));
            product /= 10;
        } while (product > 0);
        // Pads until a digit is left before the point: "0.05" by "0.3" is 15 with 3 decimals,
        // padded to "0015" and read as "0.015".
        while (digits.size() <= scale)
            digits.prepend(QLatin1Char('0'));
        const QString text = (negative ? QStringLiteral("-") : QString()) + digits.left(digits.size() - scale)
            + QLatin1Char('.') + digits.right(scale);
        return text.toDouble();
    }
    // Texts with an exponent or more than 18 digits come here and are multiplied as doubles, with
    // their usual rounding.
    bool okX = false;
    bool okY = false;
    const double dx = x.toDouble(&okX);
    const double dy = y.toDouble(&okY);
    if (!okX || !okY)
        return std::nullopt;
    return dx * dy;
}

// Makes a menu caption from the stored name: "doc\通知.docx" gives "通知". The cut goes to the first
// backslash, so "a\b\c.doc" keeps "b\c".
QString WordTemplateCaption(const QString& dotName)
{
    QString caption = dotName.trimmed();
    const qsizetype slash = caption.indexOf(QLatin1Char('\\'));
    if (slash >= 0)
        caption.remove(0, slash + 1);
    const qsizetype doc = caption.indexOf(QLatin1String(".doc"));
    // Five characters cover ".docx"; for ".doc" at the end remove() stops at the end of the text.
    if (doc >= 0)
        caption.remove(doc, 5);
    return caption;
}

// Lists the Word templates of an application. A database error goes on to the caller here, whereas
// ExcelTemplateMenu turns it into a hidden menu.
TemplateMenu WordTemplateMenu(const QString& appTitle)
{
    TemplateMenu menu;
    LibraryQuery q(QStringLiteral("Select TableId,DotName from usys_dotab  where AppName= :AppTitle"),
                   {{QStringLiteral("AppTitle"), appTitle}});
    menu.visible = !q.isEmpty();
    for (q.first(); !q.eof(); q.next()) {
        const QString name = q.trimmed(QStringLiteral("DotName"));
        if (name.isEmpty())
            continue;
        menu.items << TemplateMenuItem{int(q.fieldByName(QStringLiteral("TableId"))->asInteger()),
                                       WordTemplateCaption(name), name};
    }
    return menu;
}

TemplateMenu ExcelTemplateMenu(const QString& appTitle)
{
    TemplateMenu menu;
    try {
        LibraryQuery q(QStringLiteral("Select TableId,ReportName from usys_xlstab  where AppName= :AppTitle"),
                       {{QStringLiteral("AppTitle"), appTitle}});
        menu.visible = !q.isEmpty();
        for (q.first(); !q.eof(); q.next()) {
            // The file name is left empty: ExcelTemplateOutput looks it up by the id when the item
            // is chosen.
            menu.items << TemplateMenuItem{int(q.fieldByName(QStringLiteral("TableId"))->asInteger()),
                                           q.trimmed(QStringLiteral("ReportName")), QString()};
        }
    } catch (const zel::db::DbError&) {
        // The Excel menu is optional: an unreadable definition leaves it hidden.
        return {};
    }
    return menu;
}

QString ResolveTemplateFile(const QString& storedName)
{
    // A bare name and a relative one both lie below the program folder; the path routine also
    // finds a file whose name differs only in letter case.
    return zel::sys::nativePath(storedName.trimmed(), ProgramDir);
}

// Hands the texts over as stored. parseRules trims the field, and the bookmark unless it belongs
// to a detail table.
QList<WordMergeRule> WordMergeRules(int templateId)
{
    QList<WordMergeRule> rules;
    LibraryQuery q(QStringLiteral("Select * from usys_dotab1  where tableid=:tableid"),
                   {{QStringLiteral("tableid"), templateId}});
    for (q.first(); !q.eof(); q.next())
        rules << WordMergeRule{q.text(QStringLiteral("Field")), q.text(QStringLiteral("BookMark"))};
    return rules;
}

// The column is trimmed here, so a blank one arrives empty and MergeExcelTemplate passes over its
// rule.
QList<ExcelColumnRule> ExcelColumnRules(int templateId)
{
    QList<ExcelColumnRule> rules;
    LibraryQuery q(QStringLiteral("Select * from usys_xlstab1  where tableid=:tableid"),
                   {{QStringLiteral("tableid"), templateId}});
    for (q.first(); !q.eof(); q.next())
        rules << ExcelColumnRule{q.text(QStringLiteral("Field")), q.trimmed(QStringLiteral("col"))};
    return rules;
}

QStringList MergeWordTemplate(const QString& templateFile, const QList<WordMergeRule>& rules,
                              TemplateRecordSource& source, const WordMergeOptions& options)
{
    // No rules and the WPS variant: nothing is merged and the list is empty. The fallback to all
    // fields applies to Word alone.
    QList<ParsedRule> parsed = parseRules(rules);
    if (parsed.isEmpty() && !options.wps) {
        // A template without rules: every field into the bookmark of its name.
        for (const QString& name : source.fieldNames()) {
            ParsedRule p;
            p.field = name.toUpper();
            p.spec.bookmark = name;
            parsed << p;
        }
    }
    if (parsed.isEmpty())
        return {};
    // Loaded once and copied for each record, so no text of one record shows up in the next one's
    // document.
    const DocxDocument model = DocxDocument::load(zel::office::LibreOffice::openXmlFile(templateFile));
    const QString today = options.today.toString(QStringLiteral("yyyy年MM月dd日"));
    QStringList files;
    // The current record is merged even when the dataset stands at its end (after a move to the
    // last record); the next ones as long as there are any.
    for (int n = 0; n < options.recordCount && !source.isEmpty() && (n == 0 || !source.atEnd()); ++n) {
        DocxDocument doc = model;
        for (const ParsedRule& rule : parsed) {
            if (rule.grid > 0) {
                const std::optional<DetailTable> table = source.detail(rule.grid);
                if (!table)
                    continue; // the window has no such detail table
                // The titles become the first row of the inserted table, above the detail records.
                QList<QStringList> rows{table->titles};
                rows += table->rows;
                doc.insertTableAtBookmark(rule.gridBookmark, rows, false);
                continue;
            }
            const QString& b = rule.spec.bookmark;
            if (b.isEmpty())
                continue;
            // A field the source does not have leaves its bookmark as the template has it; this is
            // no error, unlike a factor in an Excel product.
            const TemplateValue v = source.value(rule.field);
            if (!v.exists())
                continue;
            if (v.kind == TemplateValue::Kind::Picture) {
                // With no picture in the record a form field is emptied, while an ordinary
                // bookmark stays untouched.
                if (v.picture.isEmpty()) {
                    if (options.formFields)
                        doc.setFormFieldText(b, QString());
                } else {
                    doc.setBookmarkPicture(b, v.picture); // a blob that holds no picture fills nothing
                }
                continue;
            }
            const QString text = BookmarkText(rule.spec, v.text.trimmed());
            // Form fields take precedence, so the choice marks have effect only when formFields is
            // off. fillChoiceBookmark writes while it is being tested; its false means that the
            // plain text is still to be written.
            if (options.formFields)
                doc.setFormFieldText(b, text);
            else if (!(options.wps && options.choiceMarks && fillChoiceBookmark(doc, b, text)))
                doc.setBookmarkText(b, text);
        }
        if (!options.wps) {
            for (const QString& name : {QStringLiteral("当前日期"), QStringLiteral("Text1")}) {
                // The date goes into a form field of that name when the bookmark cannot be filled.
                // A template with neither is left alone, as the second result is not looked at.
                if (!doc.setBookmarkText(name, today))
                    doc.setFormFieldText(name, today);
            }
        }
        // Runs before the save, so what the hook changes in the document gets into the file.
        if (options.afterRecord)
            options.afterRecord(doc, source);
        const QString file = documentPath(templateFile, n + 1);
        doc.save(file);
        files << file;
        // Moves on only when another record is wanted: a count of 3 moves at most twice, and a
        // count of 1 leaves the source on its record.
        if (n + 1 < options.recordCount)
            source.next();
    }
    return files;
}

// Writes all records of the source into one copy of the template, one row each from firstRow down,
// and returns the saved file with the number of rows. Throws TemplateError for a bad column, an
// unknown sheet or a product that cannot be formed; the file is saved last, so none of these
// leaves a workbook behind.
ExcelMergeResult MergeExcelTemplate(const QString& templateFile, const QString& sheetName, int firstRow,
                                    const QList<ExcelColumnRule>& rules, TemplateRecordSource& source)
{
    struct Column {
        QString field;
        int column;
    };
    QList<Column> columns;
    int lastColumn = 0;
    for (const ExcelColumnRule& r : rules) {
        if (r.column.isEmpty())
            continue;
        bool ok = false;
        const int c = r.column.toInt(&ok);
        // Columns are given as numbers, so "3" is accepted and "C" is refused. 16384 is the last
        // column an xlsx sheet can have.
        if (!ok || c < 1 || c > 16384)
            throw TemplateError(
                QStringLiteral("Excel模板中字段“%1”的列号“%2”不正确。").arg(r.field.trimmed(), r.column));
        columns << Column{r.field.trimmed(), c};
        lastColumn = std::max(lastColumn, c);
    }
    XlsxDocument doc = XlsxDocument::load(zel::office::LibreOffice::openXmlFile(templateFile));
    const int sheet = doc.sheetIndex(sheetName);
    if (sheet < 0)
        throw TemplateError(QStringLiteral("指定的Sheet名:%1未发现，请检查！").arg(sheetName));

    // A first row of 0, as for a definition without one, counts as row 1.
    const int first = std::max(firstRow, 1);
    int row = first;
    int number = 0;
    // Starts at the first record whatever the current one is, and leaves the source at its end.
    for (source.first(); !source.atEnd(); source.next(), ++row) {
        ++number;
        for (const Column& c : columns) {
            // A rule such as "单价*数量" writes the product of two fields.
            if (c.field.contains(QLatin1Char('*'))) {
                const QStringList names = c.field.split(QLatin1Char('*'));
                QStringList texts;
                for (int k = 0; k < 2; ++k) {
                    const QString name = names.value(k).trimmed();
                    const TemplateValue v = source.value(name);
                    // A missing factor must stop the merge: its empty text would count as 0 in
                    // MultiplyDecimals and give a plausible but wrong result.
                    if (!v.exists())
                        throw TemplateError(QStringLiteral("Excel模板的“%1”中的字段“%2”不存在。").arg(c.field, name));
                    texts << v.text.trimmed();
                }
                const std::optional<double> product = MultiplyDecimals(texts[0], texts[1]);
                if (!product)
                    throw TemplateError(QStringLiteral("第 %1 条记录的“%2”不能相乘：“%3”和“%4”不都是数字。")
                                            .arg(number)
                                            .arg(c.field, texts[0], texts[1]));
                doc.setCellNumber(sheet, row, c.column, *product);
                continue;
            }
            const QStringList items = SplitString(c.field, QLatin1Char(','));
            QString text;
            // A number cell needs a single item that is a number field or 序号. Joined fields and
            // text fields stay text, so a code such as "00123" keeps its zeros.
            bool numberLike = items.size() == 1;
            for (const QString& item : items) {
                const QString name = item.trimmed();
                QString value;
                if (name == QStringLiteral("序号")) {
                    // The running number of the record, from 1, not a field of the source.
                    value = QString::number(number);
                } else {
                    const TemplateValue v = source.value(name);
                    value = v.text;
                    if (v.kind == TemplateValue::Kind::Date && !value.isEmpty()) {
                        const QString date = DateValueText(value);
                        // Drops the time of day; a date value in another form is written as it
                        // came.
                        if (!date.isEmpty())
                            value = date;
                    }
                    numberLike = numberLike && v.kind == TemplateValue::Kind::Number;
                }
                // Trimming at every step keeps empty values from leaving gaps: "A", "" and "B"
                // give "A B".
                text = (text + QLatin1Char(' ') + value).trimmed();
            }
            bool isNumber = false;
            const double n = text.toDouble(&isNumber);
            // An empty number field fails the conversion and is written as empty text, not as 0.
            if (numberLike && isNumber)
                doc.setCellNumber(sheet, row, c.column, n);
            else
                doc.setCellText(sheet, row, c.column, text);
        }
    }
    // After the loop row is one past the last: 3 records from row 5 end at 8, and the borders
    // cover rows 5 to 7 from column 1 to the highest column used. With no records the range would
    // be upside down, so it is skipped.
    if (row > first && lastColumn > 0)
        doc.setThinBorders(sheet, first, 1, row - 1, lastColumn);
    const QString file = NewSavedDocument(QFileInfo(templateFile).completeBaseName(), QStringLiteral(".xlsx"));
    doc.save(file);
    return {file, row - first};
}

namespace {

// The template file of a Word (or WPS) output; empty, the user told, when no template is defined
// or its file cannot be had.
QString definedWordTemplate(int templateId, const QString& dotName, const TemplateOutputHooks& hooks)
{
    // Id 0 means that the application has no template defined; the user is told where to define
    // one, and no file is looked for.
    if (templateId == 0) {
        ShowMessageBox(QStringLiteral("Word模板没定义，无法调用。定义方法：\r\n选择菜单：系统->模板定义:Word模板"),
                       MessageIcon::Warning);
        return QString();
    }
    return wordTemplateFile(dotName, hooks);
}

// The documents of a Word (or WPS) merge with the template's rules; none, the fault reported, when
// the rules, the template or the records cannot be read.
QStringList mergeWordDocuments(int templateId, const QString& file, TemplateRecordSource& source,
                               const WordMergeOptions& options, const TemplateOutputHooks& hooks)
{
    QStringList files;
    try {
        const QList<WordMergeRule> rules = WordMergeRules(templateId);
        // Set after the rules were read, so a failure to read them leaves the earlier status text.
        setStatus(hooks, QStringLiteral("正在生成数据文件"));
        files = MergeWordTemplate(file, rules, source, options);
    } catch (const TemplateError& e) {
        report(e.message());
    } catch (const OfficeError& e) {
        report(e.message());
    } catch (const zel::db::DbError& e) {
        report(e.message());
    }
    return files;
}

} // namespace

// Finds the template first, then asks for the range, so the user is not asked about an output that
// cannot take place. True means that documents were made; the ones that could not be printed were
// opened.
bool WordTemplateOutput(int templateId, const QString& dotName, TemplateRecordSource& source,
                        const TemplateOutputHooks& hooks)
{
    const QString file = definedWordTemplate(templateId, dotName, hooks);
    if (file.isEmpty())
        return false;
    OutputChoice choice;
    // Without the hook the defaults of OutputChoice apply. False from the hook ends the output
    // before any document is made.
    if (hooks.chooseRange && !hooks.chooseRange(choice))
        return false;
    WordMergeOptions options;
    options.formFields = choice.formFields;
    options.afterRecord = hooks.afterRecord;
    // Range 1 takes all records from the first, the count being open and the source's end stopping
    // the merge. Range 2 takes the given number from the current record on, at least one. Any
    // other range takes the current record alone.
    if (choice.range == 1) {
        source.first();
        options.recordCount = INT_MAX;
    } else {
        options.recordCount = choice.range == 2 ? std::max(choice.recordCount, 1) : 1;
    }
    const bool show = choice.showDocument;
    const QStringList files = mergeWordDocuments(templateId, file, source, options, hooks);
    // Must come after the merge, which sets its own status text; with no documents the bar goes
    // back to ready.
    setStatus(hooks, files.isEmpty() ? QStringLiteral("就绪") : savedWhere(files.first()));
    if (files.isEmpty())
        return false;
    deliverDocuments(files, show);
    return true;
}

// The WPS variant asks for no range and opens the documents instead of printing them. choiceMarks
// turns on the ticks of fillChoiceBookmark, which take effect while formFields is off.
bool WpsTemplateOutput(int templateId, const QString& dotName, TemplateRecordSource& source, bool choiceMarks,
                       bool formFields, const TemplateOutputHooks& hooks)
{
    const QString file = definedWordTemplate(templateId, dotName, hooks);
    if (file.isEmpty())
        return false;
    WordMergeOptions options;
    options.wps = true;
    options.choiceMarks = choiceMarks;
    options.formFields = formFields;
    const QStringList files = mergeWordDocuments(templateId, file, source, options, hooks);
    if (!files.isEmpty())
        setStatus(hooks, savedWhere(files.first()));
    // An empty list after a failed merge passes through without a further message.
    deliverDocuments(files, true);
    return !files.isEmpty();
}

// Checks the records, the rules and the template file in this order, each with its own message,
// before the merge starts.
bool ExcelTemplateOutput(const QString& appTitle, int templateId, TemplateRecordSource& source,
                         const TemplateOutputHooks& hooks)
{
    if (source.isEmpty()) {
        ShowMessageBox(QStringLiteral("当前的数据记录为空!"), MessageIcon::Warning);
        // Unless the hooks ask to stop, the output goes on after the warning and gives the
        // template with no rows filled.
        if (hooks.stopWhenEmpty)
            return false;
    }
    QString fileName;
    QString sheetName;
    int firstRow = 0;
    // The returned id is not needed: without a definition the file name stays empty, and the
    // checks below end the output.
    GetExcelTemplate(appTitle, templateId, fileName, sheetName, firstRow);
    QList<ExcelColumnRule> rules;
    try {
        rules = ExcelColumnRules(templateId);
    } catch (const zel::db::DbError& e) {
        report(e.message());
        return false;
    }
    if (rules.isEmpty()) {
        ShowMessageBox(QStringLiteral("没定义数据库表字段与Excel模板之间对应关系!"), MessageIcon::Warning);
        return false;
    }
    // A blank name is not resolved, as it would be looked up against the program folder itself.
    const QString file = fileName.trimmed().isEmpty() ? QString() : ResolveTemplateFile(fileName);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ShowMessageBox(QStringLiteral("未指定模板文件或模板文件没找到!"), MessageIcon::Warning);
        return false;
    }
    ExcelMergeResult result;
    try {
        result = MergeExcelTemplate(file, sheetName, firstRow, rules, source);
    } catch (const TemplateError& e) {
        report(e.message());
        return false;
    } catch (const OfficeError& e) {
        report(e.message());
        return false;
    } catch (const zel::db::DbError& e) {
        report(e.message());
        return false;
    }
    OpenDocument(result.file);
    setStatus(hooks, QStringLiteral("报表输出完成，共输出数据%1条，").arg(result.rows) + savedWhere(result.file));
    return true;
}

} // namespace zel
