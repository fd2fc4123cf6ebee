/*
 * Writes a dataset to a CSV file, reads such a file back as new records, and cuts single values
 * off a CSV line. Export builds rows as text and encodes them in chunks; the target file is
 * replaced only at the final commit. Import matches columns to fields by display label and adds
 * the records in one transaction, so a database error leaves none of them. Both open a closed
 * dataset for the duration and report file and database errors in message boxes, returning false.
 */
#include "library/CsvExchange.h"

#include "library/Dictionary.h"
#include "library/Messages.h"
#include "library/RecordPass.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/office/CsvCodec.h"
#include "platform/office/OfficeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;

namespace {

bool isMemo(const Field* f)
{
    return f->type() == FieldType::Memo || f->type() == FieldType::FmtMemo;
}

bool isBinary(const Field* f)
{
    return f->type() == FieldType::Blob || f->type() == FieldType::Graphic || f->type() == FieldType::Bytes
        || f->type() == FieldType::VarBytes;
}

// The field's text (asString), numbers of the common kind made without the general formatter.
QString fieldText(const Field* f)
{
    if (f->type() == FieldType::Float || f->type() == FieldType::Currency || f->type() == FieldType::BCD) {
        const QVariant v = f->value();
        if (v.typeId() == QMetaType::Double) {
            const QString quick = zel::office::quickFloatText(v.toDouble());
            // An empty quick text means that no short form was made; asString then does the work.
            if (!quick.isEmpty())
                return quick;
        }
    }
    return f->asString();
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Opens a closed dataset for the routine and closes it again at its end.
class OpenForPass {
public:
    // If open() throws here, the destructor does not run, so a dataset that never opened is not
    // closed.
    explicit OpenForPass(DataSet& ds) : ds_(ds), wasOpen_(ds.isActive())
    {
        if (!wasOpen_)
            ds_.open();
    }
    ~OpenForPass()
    {
        if (!wasOpen_)
            ds_.close();
    }
    // A copy would close the dataset a second time, or too early.
    OpenForPass(const OpenForPass&) = delete;
    OpenForPass& operator=(const OpenForPass&) = delete;

private:
    DataSet& ds_;
    bool wasOpen_;
};

} // namespace

bool ExportCsv(DataSet* dataSet, const QString& fileName)
{
    if (!dataSet)
        return false;
    try {
        OpenForPass open(*dataSet);
        // Tested before the file is opened, so an empty dataset leaves an existing file untouched.
        if (dataSet->isEmpty())
            return false;
        // QSaveFile writes to a temporary file; leaving by an exception before commit() discards
        // it and keeps the old target.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw zel::office::OfficeError(QStringLiteral("文件“%1”不能写入：%2").arg(shown(fileName), file.errorString()));
        bool exact = true;
        QString chunk;
        auto flush = [&](bool force) {
            // Called only after whole rows, so a chunk never splits a row or a character. The
            // limit is 262144 UTF-16 units and the reserve 307200, which leaves 45056 for the row
            // that crosses the limit before the text must grow.
            if (!force && chunk.size() < 256 * 1024)
                return;
            bool chunkExact = true;
            const QByteArray bytes = zel::office::encodeCsv(chunk, &chunkExact);
            // One inexact chunk keeps this false for the whole file; the user is told once, after
            // the commit.
            exact = exact && chunkExact;
            if (file.write(bytes) != bytes.size())
                throw zel::office::OfficeError(
                    QStringLiteral("文件“%1”写入失败：%2").arg(shown(fileName), file.errorString()));
            chunk.truncate(0); // keeps its room for the next chunk
        };
        chunk.reserve(300 * 1024);
        const QList<Field*> fields = dataSet->fields();
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                chunk += QLatin1Char(',');
            zel::office::appendCsvField(chunk, fields[i]->displayLabel());
        }
        chunk += QStringLiteral("\r\n");
        {
            // The block ends the pass before the last flush, the commit and any message after
            // them.
            RecordPass pass(*dataSet);
            QString memo;
            for (dataSet->first(); !dataSet->eof(); dataSet->next()) {
                for (int i = 0; i < fields.size(); ++i) {
                    // The comma is written for binary fields too, whose value stays empty, so
                    // columns keep their place under the titles: name, picture, age gives
                    // "Li,,30".
                    if (i > 0)
                        chunk += QLatin1Char(',');
                    const Field* f = fields[i];
                    if (isMemo(f)) {
                        MemoFieldText(f->name(), dataSet, memo);
                        // The flag marks a memo that holds a real "#". ImportCsv turns "#" into a
                        // line break only in values that were not quoted.
                        zel::office::appendCsvField(chunk, memo, memo.contains(QLatin1Char('#')));
                    } else if (!isBinary(f)) {
                        zel::office::appendCsvField(chunk, fieldText(f));
                    }
                }
                chunk += QStringLiteral("\r\n");
                flush(false);
            }
        }
        flush(true);
        if (!file.commit())
            throw zel::office::OfficeError(QStringLiteral("文件“%1”写入失败：%2").arg(shown(fileName), file.errorString()));
        // Replaced characters are a warning only: the file is already in place and the export
        // counts as done.
        if (!exact)
            ShowMessageBox(QStringLiteral("文件“%1”已写入，但其中有些字符不能用 GBK 表示，已写为“?”。").arg(shown(fileName)),
                           MessageIcon::Warning);
        return true;
    } catch (const zel::office::OfficeError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
    return false;
}

bool ImportCsv(const QString& fileName, DataSet* dataSet)
{
    if (!dataSet)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(QStringLiteral("文件“%1”不能打开：%2").arg(shown(fileName), file.errorString()), MessageIcon::Error);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() has no error result of its own; without this test a partly read file would be
    // imported as if complete.
    if (file.error() != QFileDevice::NoError) {
        ShowMessageBox(QStringLiteral("文件“%1”读取失败：%2").arg(shown(fileName), file.errorString()), MessageIcon::Error);
        return false;
    }
    file.close();
    zel::office::CsvReader reader(zel::office::decodeCsv(bytes));
    try {
        OpenForPass open(*dataSet);
        // At most 1023 columns are mapped. In a file with 1030, the last 7 are ignored, because
        // the value loop stops at the map's size.
        const QStringList titles = reader.readRecord().mid(0, 1023);
        QList<Field*> map;
        bool any = false;
        for (const QString& title : titles) {
            Field* found = nullptr;
            for (Field* f : dataSet->fields()) {
                // The match is exact, including letter case; of several fields with the same label
                // the first is taken.
                if (f->displayLabel() == title) {
                    found = f;
                    break;
                }
            }
            // Unmatched titles are kept as null so that map and values share an index: titles A,
            // X, B with X unknown give A, null, B.
            map << found;
            any = any || found;
        }
        // One matching column is enough to go on.
        if (!any) {
            ShowMessageBox(QStringLiteral("导入的数据和当前表数据结构不同，导入失败！"), MessageIcon::Warning);
            return false;
        }
        zel::db::Connection* connection = dataSet->connection();
        if (!connection)
            throw zel::db::DbError(QStringLiteral("数据集没有连接。"));
        int record = 0;
        {
            zel::db::Transaction transaction(*connection);
            dataSet->disableControls();
            try {
                while (!reader.atEnd()) {
                    const QStringList values = reader.readRecord();
                    const QList<bool> quoted = reader.quoted();
                    dataSet->append();
                    // A short record leaves its remaining fields as append() made them; surplus
                    // values are dropped.
                    for (int i = 0; i < values.size() && i < map.size(); ++i) {
                        Field* f = map[i];
                        if (!f || f->isReadOnly())
                            continue;
                        QString value = values[i];
                        // An unquoted memo value "a#b" becomes two lines; a quoted one keeps its
                        // "#".
                        if (isMemo(f) && !quoted[i])
                            value.replace(QLatin1Char('#'), QStringLiteral("\r\n"));
                        try {
                            f->setAsString(value);
                        } catch (const zel::db::DbError&) {
                            // A value the field refuses (a text in a number field) is left out.
                        } catch (const zel::db::Abort&) {
                            // A change handler refused the value.
                        }
                    }
                    dataSet->post();
                    ++record;
                    // A post can return without storing the record; the state then still is
                    // Insert. Throwing undoes the whole import. The number counts data records
                    // from 1, without the title row.
                    if (dataSet->state() == DataSet::State::Insert)
                        throw zel::db::DbError(QStringLiteral("第 %1 条记录不能保存。").arg(record));
                }
                transaction.commit();
            } catch (...) {
                // The unfinished record is dropped before the controls are enabled again. The
                // rethrow then leaves the block with the transaction uncommitted.
                if (dataSet->state() == DataSet::State::Insert || dataSet->state() == DataSet::State::Edit)
                    dataSet->cancel();
                dataSet->enableControls();
                throw;
            }
            dataSet->enableControls();
        }
        return true;
    } catch (const zel::db::DbError& e) {
        // The transaction is undone: the rows shown are read again, as the table now has them.
        try {
            dataSet->refresh();
        } catch (const zel::db::DbError&) {
            // The message below already says the import failed.
        }
        ShowMessageBox(QStringLiteral("导入失败，没有导入任何记录：%1").arg(e.message()), MessageIcon::Error);
    }
    return false;
}

// Takes the first value off the line and leaves the rest in it, so repeated calls walk through the
// values. An empty or blank line gives an empty value.
void CsvNextValue(QString& line, QString& value)
{
    line = line.trimmed();
    value.clear();
    if (line.isEmpty())
        return;
    zel::office::CsvReader reader(line);
    const QStringList values = reader.readRecord();
    value = values.value(0);
    // The rest after the first separator that ends the value.
    qsizetype pos = 0;
    // Finds the closing quote, so that commas inside the quotes are not taken as separators. A
    // doubled quote is skipped as a pair. Without a closing quote the scan reaches the end, and
    // nothing is left of the line.
    if (line.startsWith(QLatin1Char('"'))) {
        pos = 1;
        while (pos < line.size()) {
            if (line[pos] == QLatin1Char('"')) {
                if (pos + 1 < line.size() && line[pos + 1] == QLatin1Char('"')) {
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            ++pos;
        }
    }
    const qsizetype comma = line.indexOf(QLatin1Char(','), pos);
    // An unquoted value is cut from the line itself and trimmed, replacing the reader's result: "a
    // , b" gives "a" and leaves " b", whose space the next call trims.
    if (!line.startsWith(QLatin1Char('"')))
        value = (comma < 0 ? line : line.left(comma)).trimmed();
    line = comma < 0 ? QString() : line.mid(comma + 1);
}
