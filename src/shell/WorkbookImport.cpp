#include "shell/WorkbookImport.h"

#include "library/records/CustomerRules.h"
#include "library/store/FileUtils.h"
#include "library/core/Globals.h"
#include "library/core/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QFileInfo>

using zel::db::DbError;
using zel::db::FieldType;

using namespace zel;

QStringList WorkbookModuleTitles(zel::sources::ExternalSource& workbook, zel::db::Connection& library)
{
    QStringList titles;
    for (const QString& sheet : workbook.tableNames()) {
        const QVariant found = library.scalar(QStringLiteral("select apptitle from usys_system where apptitle=:hostapp "),
                                              {{QStringLiteral("hostapp"), sheet}});
        if (found.isValid() && !titles.contains(found.toString().trimmed()))
            titles << found.toString().trimmed();
    }
    return titles;
}

QString GetModuleTable(zel::db::Connection& library, const QString& title)
{
    const QVariant table = library.scalar(QStringLiteral("select Firsttable from usys_system where apptitle=:hostapp "),
                                          {{QStringLiteral("hostapp"), title}});
    const QString name = table.isValid() ? table.toString().trimmed() : QString();
    return name.isEmpty() ? title : name;
}

int ImportSheet(zel::sources::ExternalTable& sheet, zel::db::Connection& library, const QString& table,
                bool deleteFirst)
{
    QHash<QString, int> columns;
    const auto sheetColumns = sheet.columns();
    for (int i = 0; i < sheetColumns.size(); ++i)
        columns.insert(sheetColumns[i].name.toCaseFolded(), i);

    zel::db::Transaction transaction(library);
    if (deleteFirst)
        library.execute(QStringLiteral("delete from ") + BracketName(table));
    zel::db::Query target(&library);
    target.setSql(QStringLiteral("select * from ") + BracketName(table));
    target.open();
    QList<QPair<zel::db::Field*, int>> plan;
    for (zel::db::Field* f : target.fields()) {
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
            if (field->type() == FieldType::Blob && v.isValid() && v.typeId() != QMetaType::QByteArray) {
                const QString text = v.toString();
                QString path;
                if (!text.trimmed().isEmpty()) {
                    if (QFileInfo(text).isFile())
                        path = text;
                    else if (QFileInfo(ProgramDir + text).isFile())
                        path = ProgramDir + text;
                }
                if (!path.isEmpty()) {
                    if (FileWithinImportLimit(path))
                        field->loadFromFile(path);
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
                                 const std::function<void(int done)>& progress)
{
    QStringList failed;
    int done = 0;
    for (const QString& title : titles) {
        if (progress)
            progress(done);
        ++done;
        try {
            auto sheet = workbook.table(title);
            ImportSheet(*sheet, library, GetModuleTable(library, title), deleteFirst);
            PurgeDepartedCadres(title);
        } catch (const std::exception& e) {
            failed << title + QStringLiteral("：") + zel::sources::readErrorText(e, title);
        }
    }
    return failed;
}
