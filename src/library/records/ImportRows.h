#pragma once
// Rows of an external table taken into the table window's dataset: appended, appended or
// updated, or only updated by a key column; mapped by position when the structures agree, else
// by the fields' captions and names. The whole import is one transaction: a cancel or a failure
// leaves the table as it was. No widgets: the window asks its questions and shows the summary.

#include "library/core/RefusedValues.h"
#include "platform/sources/ExternalTable.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zel::db {
class DataSet;
}

namespace zel {

struct ImportOptions {
    int mode = 0;       // 0 append, 1 append and update, 2 update only
    QString keyField;   // the key column of modes 1 and 2
    bool append = true; // new rows at the end, else inserted at the first row
    QString title;      // the application: 设备报废, 装备入库 and 装备出库 have steps of their own
    // The caption map: captionNames[i] is a field of the target, captions[i] its caption.
    QStringList captionNames;
    QStringList captions;
    // Called before each source row with the rows done and the total (-1 when unknown); false
    // cancels the import.
    std::function<bool(qint64 done, qint64 total)> progress;
    // The import file's folder: a cell naming a file for a binary field is read from inside it.
    QString fileFolder;
    // Asked once, before any file is read, when cells name files outside fileFolder: how many and
    // the first. True reads them too; false (or no question) leaves those fields empty.
    std::function<bool(int count, const QString& first)> readOutside;
};

struct ImportResult {
    enum class Outcome { Done, Refused, Cancelled, Failed };
    Outcome outcome = Outcome::Done;
    int imported = 0; // rows taken (appended and updated)
    int updated = 0;
    QString message;       // the reason of a refusal or failure
    RefusedValues refused; // values the fields could not take (left out)
    QStringList filesRead; // the files read into binary fields, each once
};

// True when the structures differ: a source column (other than "ID", any case) whose name is
// not the name of the target field at the same position. A target with fewer fields is no
// difference.
bool StructuresDiffer(const QStringList& sourceColumns, const QStringList& targetFields);
// The same without skipping "ID" (the batch return).
bool StructuresDifferByPosition(const QStringList& sourceColumns, const QStringList& targetFields);

// The question asked before an import whose structures agree.
QString ImportQuestion(int mode, const QString& title);
// The closing message, with the values the fields could not take and the files read.
QString ImportSummary(const ImportResult& result, const QString& title);
// The message of a source that shares no column with the target.
QString StructureRefusedMessage();

// Takes the rows of the source into the target (open on its connection). Refused (nothing
// imported) when the structures differ and no source column is named by a field's caption or
// name. The key of mode 2 defaults to "编号".
ImportResult ImportRows(zel::sources::ExternalTable& source, zel::db::DataSet& target, const ImportOptions& options);

// The stock-in twin: every source row appended 数量 times (1 when it cannot be read, none when
// 0 or less), each with a new equipment number; no key lookup.
ImportResult ImportStockInRows(zel::sources::ExternalTable& source, zel::db::DataSet& target,
                               const ImportOptions& options);

// The batch return: for each source row, the target row whose 设备编号 equals the source's
// (letter case included) and whose 归还日期 is empty gets 注销人 := CurrentUserName and
// 归还日期 := now; imported counts them. One transaction, like the import.
ImportResult BatchReturnRows(zel::sources::ExternalTable& source, zel::db::DataSet& target,
                             const std::function<bool(qint64 done, qint64 total)>& progress = {});

} // namespace zel
