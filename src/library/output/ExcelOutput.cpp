/*
 * Writes a dataset's records to xlsx workbooks, writes a workbook holding only the title row for
 * imports, and looks up stored template definitions. In the exports the titles go to row 0 first
 * and settle which field owns which column; a pass over the records then fills the rows from 1 on.
 * An Office error ends in a message and false. Warnings the writer gathers are shown after the
 * workbook is closed, so they do not stop an export.
 */
#include "library/output/ExcelOutput.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/RecordPass.h"
#include "library/directory/Dictionary.h"
#include "library/records/FileFields.h"
#include "library/store/LibraryQuery.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValues.h"
#include "platform/office/OfficeError.h"
#include "platform/office/SafeFileName.h"
#include "platform/office/XlsxWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;
using zel::office::OfficeError;
using zel::office::XlsxWriter;

namespace zel {

namespace {

// Numbers go to a sheet as numbers; Booleans stay texts.
bool isNumberType(FieldType t)
{
    return t != FieldType::Boolean && zel::db::isNumericType(t);
}

bool isMemoType(FieldType t)
{
    return t == FieldType::Memo || t == FieldType::FmtMemo;
}

// A stored date text "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss" read without the general parser.
bool quickDateTime(const QString& s, QDateTime& out)
{
    // The length alone picks the form: 10 characters for a date, 19 for a date with time. On false
    // the caller falls back to asDateTime().
    if (s.size() != 10 && s.size() != 19)
        return false;
    int v[6] = {0, 0, 0, 0, 0, 0};
    // Offset and length of year, month, day, hour, minute and second: in "2024-03-05 08:30:00" the
    // month starts at 5 and the hour at 11.
    static const int starts[6] = {0, 5, 8, 11, 14, 17};
    static const int lengths[6] = {4, 2, 2, 2, 2, 2};
    // With a date only, the last three values stay 0, which gives midnight.
    const int parts = s.size() == 10 ? 3 : 6;
    for (int p = 0; p < parts; ++p) {
        for (int i = 0; i < lengths[p]; ++i) {
            const QChar c = s[starts[p] + i];
            if (!c.isDigit())
                return false;
            v[p] = v[p] * 10 + c.digitValue();
        }
    }
    // Only the two dashes are compared. The characters at 10, 13 and 16 may be anything, so
    // "2024-03-05T08:30:00" is read as well.
    if (s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-'))
        return false;
    const QDate date(v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5]);
    // Digits in the right places can still be no date, such as month 13 or February 30; out is
    // then left unchanged.
    if (!date.isValid() || !time.isValid())
        return false;
    out = QDateTime(date, time, Qt::UTC); // no time zone: the cell holds the date as written
    return true;
}

// The record's value of the field into the cell: numbers and dates as such, other values (and
// every value when asText) as text; a value that does not read as its type is written as text.
void writeFieldCell(XlsxWriter& w, int row, int column, const Field* f, bool asText)
{
    // A null value leaves the cell unwritten, which keeps it apart from a zero.
    if (f->isNull())
        return;
    // Memos are settled before the other types and whatever asText says, because their text comes
    // from MemoFieldText rather than asString().
    if (isMemoType(f->type())) {
        QString text;
        MemoFieldText(f->name(), f->dataSet(), text);
        w.writeText(row, column, text);
        return;
    }
    if (!asText && isNumberType(f->type())) {
        try {
            w.writeNumber(row, column, f->asFloat());
            return;
        } catch (const zel::db::DbError&) {
            // The column holds a text that is no number: it is written as it is.
        }
    }
    if (f->type() == FieldType::Boolean) { // as the grid and the print show it, never True/False
        w.writeText(row, column, f->displayText());
        return;
    }
    const QString text = f->asString();
    if (!asText && (f->type() == FieldType::Date || f->type() == FieldType::DateTime)) {
        QDateTime dt;
        try {
            if (!quickDateTime(text, dt))
                dt = f->asDateTime();
        } catch (const zel::db::DbError&) {
            dt = QDateTime(); // a text that is no date is written as it is
        }
        if (dt.isValid()) {
            // The last argument is true only for a time other than midnight, so a DateTime at
            // 00:00:00 is passed just like a plain date.
            w.writeDateTime(row, column, dt, dt.time() != QTime(0, 0));
            return;
        }
    }
    w.writeText(row, column, text);
}

QString withXlsxSuffix(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return fileName;
    if (info.suffix().isEmpty())
        return fileName + QStringLiteral(".xlsx");
    // Only the suffix is cut and its dot stays: "list.xls" loses 3 characters and becomes
    // "list.xlsx". Any other suffix is replaced in the same way, so "list.2024" also becomes
    // "list.xlsx".
    return fileName.left(fileName.size() - info.suffix().size()) + QStringLiteral("xlsx");
}

// Shows at most 20 warnings so that the box stays readable: 25 warnings give 20 lines and a last
// one naming the total of 25.
void showWarnings(const QStringList& warnings)
{
    if (warnings.isEmpty())
        return;
    QStringList shown = warnings.mid(0, 20);
    if (warnings.size() > 20)
        shown << QStringLiteral("……（共 %1 条）").arg(warnings.size());
    ShowMessageBox(shown.join(QLatin1Char('\n')), MessageIcon::Warning);
}

} // namespace

// Returns one entry per dataset field, -1 for a field that gets no column. An AutoInc field, a
// visible one, a hidden one and another visible one give -1, 0, -1, 1. Callers index the list by
// field number, so skipped fields must keep their entry.
QList<int> WriteXlsxTitleRow(zel::office::XlsxWriter& w, const DataSet& ds, bool textColumns,
                             const std::function<QString(const Field&)>& title)
{
    QList<int> columns;
    int column = 0;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field* f = ds.field(i);
        if (f->type() == FieldType::AutoInc || !f->isVisible()) {
            columns << -1;
            continue;
        }
        if (textColumns && IsTextFormattedColumn(f->name()))
            w.setTextColumn(column);
        columns << column;
        ++column;
    }
    // The titles wait for a second loop so that every text column is set before the first cell is
    // written.
    for (int i = 0; i < ds.fieldCount(); ++i) {
        if (columns[i] >= 0)
            w.writeText(0, columns[i], title ? title(*ds.field(i)) : ds.field(i)->name());
    }
    return columns;
}

// Excel keeps only 15 significant digits of a number and drops leading zeros, so an 18-digit
// identity number would be damaged as a number. The match is exact: a field whose name merely
// contains one of these is not covered.
bool IsTextFormattedColumn(const QString& fieldName)
{
    static const QStringList names = {QStringLiteral("身份证号"), QStringLiteral("联系电话"),
                                      QStringLiteral("手机"),     QStringLiteral("社保编号"),
                                      QStringLiteral("银行账号"), QStringLiteral("银行帐号")};
    return names.contains(fieldName);
}

// skipList does two jobs: its names are left out, and its mere presence, even when empty, makes
// writeFieldCell write every value as text. The file is named after title.
bool ExportDataSourceToExcel(DataSet* dataSet, const QString& /*fileName*/, const QString& title,
                             const QStringList* skipList)
{
    if (!dataSet)
        return false;
    QString file;
    try {
        file = NewOutputFile(title.trimmed().isEmpty() ? QStringLiteral("工作簿1") : title.trimmed(),
                             QStringLiteral(".xlsx"));
        XlsxWriter w(file);
        w.addSheet(QStringLiteral("sheet1"));
        QList<const Field*> fields;
        for (int i = 0; i < dataSet->fieldCount(); ++i) {
            const Field* f = dataSet->field(i);
            // Unlike WriteXlsxTitleRow, this keeps AutoInc fields. Skipped names are compared
            // without regard to case.
            if (f->name().isEmpty() || !f->isVisible()
                || (skipList && skipList->contains(f->name(), Qt::CaseInsensitive)))
                continue;
            // The size before the append is the new column's index, so fields[c] belongs to column
            // c in the record loop too.
            w.writeText(0, int(fields.size()), f->name());
            fields << f;
        }
        {
            // The inner block ends the pass before the workbook is closed and before any message
            // is shown.
            RecordPass pass(*dataSet);
            int row = 1;
            for (dataSet->first(); !dataSet->eof(); dataSet->next(), ++row) {
                for (int c = 0; c < fields.size(); ++c) {
                    // A blob field keeps its titled column, but its cells stay empty.
                    if (!zel::db::isBlobType(fields[c]->type()))
                        writeFieldCell(w, row, c, fields[c], skipList != nullptr);
                }
            }
        }
        w.close();
        showWarnings(w.warnings());
    } catch (const OfficeError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    }
    // The result is that of opening the document, not just of writing it; ExportDatasetToExcel
    // differs here.
    return OpenDocument(file);
}

bool ExportDatasetToExcel(const QString& sheetName, const QString& fileName, DataSet* dataSet, QString* writtenFile,
                          const std::function<QString(const Field&)>& columnTitle)
{
    if (!dataSet)
        return false;
    const QString target = withXlsxSuffix(fileName);
    QStringList warnings;
    try {
        XlsxWriter w(target);
        w.addSheet(sheetName);
        const QList<int> columns = WriteXlsxTitleRow(w, *dataSet, true, columnTitle);
        const Field* nameField = dataSet->findField(QStringLiteral("姓名"));
        const QString downloadDir = QDir(ProgramDir).filePath(QStringLiteral("download"));
        // The folder is made when the first non-empty blob turns up, so an export without any
        // creates none. The second flag limits a failure to one attempt and one warning; later
        // blobs are then skipped while the other cells are still written.
        bool downloadReady = false;
        bool downloadFailed = false;
        {
            RecordPass pass(*dataSet);
            int row = 1;
            for (dataSet->first(); !dataSet->eof(); dataSet->next(), ++row) {
                for (int i = 0; i < dataSet->fieldCount(); ++i) {
                    const Field* f = dataSet->field(i);
                    const int column = columns[i];
                    if (column < 0)
                        continue;
                    if (!zel::db::isBlobType(f->type())) {
                        // Goes around writeFieldCell so that even a number field with such a name
                        // is written as text.
                        if (IsTextFormattedColumn(f->name()))
                            w.writeText(row, column, f->asString());
                        else
                            writeFieldCell(w, row, column, f, false);
                        continue;
                    }
                    const QByteArray bytes = f->isNull() ? QByteArray() : f->asBytes();
                    if (bytes.isEmpty())
                        continue;
                    // The extension comes from the data too: only a plain one is taken. Without
                    // one, a picture is named by its content, so that a PNG is no ".bmp".
                    QString extension;
                    // A companion field named after the blob field plus "kzm" may give the
                    // extension: "jpg" and ".jpg" both become ".jpg", while "tar.gz" or "a/b" does
                    // not match and leaves the choice to the content.
                    if (const Field* kzm = dataSet->findField(f->name() + QStringLiteral("kzm"))) {
                        const QString e = kzm->asString().trimmed();
                        static const QRegularExpression plain(QStringLiteral("^\\.?[A-Za-z0-9]{1,10}$"));
                        if (plain.match(e).hasMatch())
                            extension = e.startsWith(QLatin1Char('.')) ? e : QLatin1Char('.') + e;
                    }
                    if (extension.isEmpty())
                        extension = PictureFileExtension(bytes);
                    if (extension.isEmpty())
                        extension = QStringLiteral(".bmp");
                    const QString person = nameField ? nameField->asString().trimmed() : QString();
                    // The row number keeps records with the same person apart: person "A", field
                    // "照片" and row 3 give "A_照片3.jpg" before safeFileName.
                    const QString name = zel::office::safeFileName(
                        (person.isEmpty() ? QString() : person + QLatin1Char('_')) + f->name() + QString::number(row)
                        + extension);
                    if (!downloadReady && !downloadFailed) {
                        downloadReady = QDir().mkpath(downloadDir);
                        downloadFailed = !downloadReady;
                        if (downloadFailed)
                            warnings << QStringLiteral("文件夹“%1”不能建立，图片和文件没有导出。")
                                            .arg(QDir::toNativeSeparators(downloadDir));
                    }
                    if (!downloadReady)
                        continue;
                    const QString path = zel::office::pathInside(downloadDir, name);
                    QSaveFile out(path);
                    // The chain stops at the first failure. QSaveFile replaces the target only on
                    // commit, so a failed write leaves an older file of that name intact; the cell
                    // stays empty and the export goes on.
                    if (path.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()
                        || !out.commit()) {
                        warnings << QStringLiteral("第 %1 条记录的“%2”不能写入文件“%3”：%4")
                                        .arg(row)
                                        .arg(f->name(), name, out.errorString());
                        continue;
                    }
                    // Written only after the commit, so the cell names a file that was really
                    // stored. The path is relative to the program's folder.
                    w.writeText(row, column, QStringLiteral("download\\") + name);
                }
            }
        }
        w.close();
        warnings += w.warnings();
    } catch (const OfficeError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    }
    // Set only on success, and to the name actually used, since withXlsxSuffix may have changed
    // the caller's.
    if (writtenFile)
        *writtenFile = target;
    showWarnings(warnings);
    // The answer decides only about opening; the export counts as done either way.
    if (AskYesNo(QStringLiteral("%1文件已生成!打开吗？").arg(QDir::toNativeSeparators(target)),
                 MessageIcon::Information, QStringLiteral("系统提示！")))
        OpenDocument(target);
    return true;
}

bool OpenExcelImportTemplate(const QString& /*title*/, DataSet* dataSet)
{
    if (!dataSet)
        return false;
    QString file;
    try {
        file = NewOutputFile(QStringLiteral("导入模板"), QStringLiteral(".xlsx"));
        XlsxWriter w(file);
        w.addSheet(QStringLiteral("Sheet1"));
        // No record is read, so the dataset's position does not matter. AutoInc and hidden fields
        // get no title, and no column is set as text.
        WriteXlsxTitleRow(w, *dataSet, false);
        w.close();
    } catch (const OfficeError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    }
    return OpenDocument(file);
}

int GetExcelTemplate(const QString& appTitle, int templateId, QString& fileName, QString& sheetName, int& firstRow)
{
    // Reset first, so that when no row matches the caller does not keep values from an earlier
    // call. The return value tells whether a template was found: 0 means none.
    fileName.clear();
    sheetName.clear();
    firstRow = 0;
    try {
        LibraryQuery q(QStringLiteral("Select TableId,xlsFileName,firstrow,sheetname from usys_xlstab  where AppName= "
                                      ":AppTitle and TableId=:ID"),
                       {{QStringLiteral("AppTitle"), appTitle}, {QStringLiteral("ID"), templateId}});
        if (q.isEmpty())
            return 0;
        fileName = q.text(QStringLiteral("xlsFileName"));
        sheetName = q.text(QStringLiteral("sheetname"));
        firstRow = int(q.fieldByName(QStringLiteral("firstrow"))->asInteger());
        return int(q.fieldByName(QStringLiteral("TableId"))->asInteger());
    } catch (const zel::db::DbError&) {
        // Reading a template definition fails quietly: the caller finds no template.
        return 0;
    }
}

} // namespace zel
