/*
 * Copies the records of a dataset into the table of a new docx file and opens it. The fields are
 * looked up once, then each record becomes one row of texts chosen by field type. The file is
 * named and saved only after the last record has been read. Office and database errors end in a
 * message and false, so the document is opened only after a successful save.
 */
#include "library/output/WordOutput.h"

#include "library/core/Messages.h"
#include "library/core/OfficeHooks.h"
#include "library/core/RecordPass.h"
#include "library/directory/Dictionary.h"
#include "platform/db/Field.h"
#include "platform/office/DocxTableWriter.h"
#include "platform/office/OfficeError.h"

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;

namespace zel {

bool ExportGridToWord(const QList<GridColumnInfo>& columns, DataSet* dataSet, const QStringList& skipList)
{
    if (!dataSet)
        return false;
    QString file;
    try {
        zel::office::DocxTableWriter writer(int(columns.size()));
        QStringList titles;
        for (const GridColumnInfo& c : columns)
            titles << c.title;
        writer.addRow(titles);

        QList<const Field*> fields;
        // A null entry leaves an empty cell in each row and does not drop the column, so the other
        // cells stay under their titles.
        for (const GridColumnInfo& c : columns)
            fields << (skipList.contains(c.fieldName, Qt::CaseInsensitive) ? nullptr : dataSet->findField(c.fieldName));
        {
            // The pass lives only in this block: it has ended before the file is named and saved,
            // and it also ends when the loop throws.
            RecordPass pass(*dataSet);
            for (dataSet->first(); !dataSet->eof(); dataSet->next()) {
                QStringList cells;
                for (const Field* f : fields) {
                    if (!f) {
                        cells << QString();
                    } else if (f->type() == FieldType::Blob || f->type() == FieldType::Graphic
                               || f->type() == FieldType::Bytes || f->type() == FieldType::VarBytes) {
                        cells << QStringLiteral("图象");
                    } else if (f->type() == FieldType::Memo || f->type() == FieldType::FmtMemo) {
                        QString text;
                        // The memo is read by name from the dataset's current record, so this has
                        // to happen before next().
                        MemoFieldText(f->name(), dataSet, text);
                        cells << text;
                    } else if (f->type() == FieldType::Boolean) {
                        cells << f->displayText(); // 是/否 as the grid shows it, never True/False
                    } else {
                        cells << f->asString();
                    }
                }
                writer.addRow(cells);
            }
        }
        // Asked for once the rows are complete; an error while reading never gets this far.
        file = NewOutputFile(QStringLiteral("文档1"), QStringLiteral(".docx"));
        writer.save(file);
    } catch (const zel::office::OfficeError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    }
    return OpenDocument(file);
}

} // namespace zel
