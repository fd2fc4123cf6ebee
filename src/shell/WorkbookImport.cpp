/*
 * Brings the sheets of one workbook into the library's tables. A sheet name is matched to an
 * application title, the title leads to a table, and the sheet's columns are paired with that
 * table's fields by name. ImportCheckedModules works in two passes: the first only gathers file
 * names outside the workbook's folder and settles with one question whether they may be read, the
 * second imports title by title. The answer reaches ImportSheet through WorkbookFiles, which also
 * collects the files that were loaded.
 */
#include "shell/WorkbookImport.h"

#include "library/core/Globals.h"
#include "library/core/SqlText.h"
#include "library/records/CustomerRules.h"
#include "library/store/FileUtils.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QFileInfo>
#include <QHash>

using zel::db::DbError;
using zel::db::FieldType;

using namespace zel;

// Hands back the title as the library stores it, trimmed, rather than the sheet's own spelling, so
// two sheets that lead to the same title yield one entry.
QStringList WorkbookModuleTitles(zel::sources::ExternalSource& workbook, zel::db::Connection& library)
{
    QStringList titles;
    for (const QString& sheet : workbook.tableNames()) {
        const QVariant found = library.scalar(QStringLiteral(
                                                  "select apptitle from usys_system where apptitle=:hostapp "),
                                              {{QStringLiteral("hostapp"), sheet}});
        if (found.isValid() && !titles.contains(found.toString().trimmed()))
            titles << found.toString().trimmed();
    }
    return titles;
}

// A title without a row in usys_system and one whose Firsttable is blank both fall back to the
// title itself as table name.
QString GetModuleTable(zel::db::Connection& library, const QString& title)
{
    const QVariant table = library.scalar(QStringLiteral("select Firsttable from usys_system where apptitle=:hostapp "),
                                          {{QStringLiteral("hostapp"), title}});
    const QString name = table.isValid() ? table.toString().trimmed() : QString();
    return name.isEmpty() ? title : name;
}

namespace {

// The existing files that the sheet's cells name outside the folder, each once.
void addFilesOutside(zel::sources::ExternalTable& sheet, const QList<int>& columns, const QString& folder,
                     QStringList& outside)
{
    // Without a BLOB column no cell is taken for a file name, so the rows need not be read.
    if (columns.isEmpty())
        return;
    auto cursor = sheet.rows();
    while (cursor->next()) {
        for (int column : columns) {
            const QVariant v = cursor->value(column);
            // A byte array is the content itself, not a file name.
            if (!v.isValid() || v.typeId() == QMetaType::QByteArray)
                continue;
            const QString path = ImportedCellFile(v.toString(), folder);
            if (!path.isEmpty() && !FileInsideFolder(path, folder) && !outside.contains(path))
                outside << path;
        }
    }
}

QList<int> sheetColumnsNamedBy(zel::sources::ExternalTable& sheet, zel::db::Connection& library, const QString& table)
{
    QHash<QString, int> columns;
    const auto sheetColumns = sheet.columns();
    // A later column replaces an earlier one whose name differs only in case: with Photo at 0 and
    // PHOTO at 3, position 3 is used.
    for (int i = 0; i < sheetColumns.size(); ++i)
        columns.insert(sheetColumns[i].name.toCaseFolded(), i);
    QList<int> named;
    for (const zel::db::ColumnInfo& c : library.columns(table)) {
        const int at = columns.value(c.name.toCaseFolded(), -1);
        if (at >= 0 && c.type == FieldType::Blob)
            named << at;
    }
    return named;
}

} // namespace

int ImportSheet(zel::sources::ExternalTable& sheet, zel::db::Connection& library, const QString& table,
                bool deleteFirst, WorkbookFiles* files)
{
    QHash<QString, int> columns;
    const auto sheetColumns = sheet.columns();
    for (int i = 0; i < sheetColumns.size(); ++i)
        columns.insert(sheetColumns[i].name.toCaseFolded(), i);

    zel::db::Transaction transaction(library);
    // The delete belongs to the transaction, so a row that fails later brings the old rows back as
    // well.
    if (deleteFirst)
        library.execute(QStringLiteral("delete from ") + BracketName(table));
    zel::db::Query target(&library);
    target.setSql(QStringLiteral("select * from ") + BracketName(table));
    target.open();
    QList<QPair<zel::db::Field*, int>> plan;
    for (zel::db::Field* f : target.fields()) {
        // Values the sheet holds for calculated and auto-numbered fields are ignored.
        if (f->isCalculated() || f->type() == FieldType::AutoInc)
            continue;
        const int at = columns.value(f->name().toCaseFolded(), -1);
        if (at >= 0)
            plan << qMakePair(f, at);
    }
    int rows = 0;
    if (plan.isEmpty()) {
        transaction.commit(); // the delete asked for still happens
        return 0;
    }
    auto cursor = sheet.rows();
    while (cursor->next()) {
        target.append();
        for (const auto& [field, column] : plan) {
            const QVariant v = cursor->value(column);
            // Only a BLOB field's cell is tried as a file name; text that names no file falls
            // through and is stored as the cell's value.
            if (field->type() == FieldType::Blob && v.isValid() && v.typeId() != QMetaType::QByteArray) {
                const QString folder = files ? files->folder : QString();
                const QString path = ImportedCellFile(v.toString(), folder);
                if (!path.isEmpty()) {
                    const bool allowed = FileInsideFolder(path, folder) || (files && files->outsideAllowed);
                    if (allowed && FileWithinImportLimit(path)) {
                        field->loadFromFile(path);
                        if (files && !files->read.contains(path))
                            files->read << path;
                    }
                    // Reached also when the file was refused or is over the limit: the field is
                    // then left unset, and the path's text is not stored in its place.
                    continue;
                }
            }
            field->setValue(v);
        }
        target.post();
        ++rows;
    }
    transaction.commit();
    return rows;
}

QStringList ImportCheckedModules(zel::sources::ExternalSource& workbook, zel::db::Connection& library,
                                 const QStringList& titles, bool deleteFirst,
                                 const std::function<void(int done)>& progress, WorkbookFiles* files)
{
    QStringList failed;
    // Files named outside the workbook's folder are asked about once, before any is read.
    if (files) {
        QStringList outside;
        for (const QString& title : titles) {
            try {
                auto sheet = workbook.table(title);
                addFilesOutside(*sheet, sheetColumnsNamedBy(*sheet, library, GetModuleTable(library, title)),
                                files->folder, outside);
            } catch (const std::exception&) {
                // The sheet's import below reports it.
            }
        }
        // Set afresh here, so an answer from an earlier import does not carry over; without a
        // readOutside callback, files outside stay refused.
        files->outsideAllowed = !outside.isEmpty() && files->readOutside
            && files->readOutside(int(outside.size()), outside.first());
    }
    int done = 0;
    for (const QString& title : titles) {
        // Counts the titles handled before this one: three titles report 0, 1 and 2.
        if (progress)
            progress(done);
        ++done;
        try {
            auto sheet = workbook.table(title);
            ImportSheet(*sheet, library, GetModuleTable(library, title), deleteFirst, files);
            PurgeDepartedCadres(title);
        } catch (const std::exception& e) {
            failed << title + QStringLiteral("：") + zel::sources::readErrorText(e, title);
        }
    }
    return failed;
}
