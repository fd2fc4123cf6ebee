/*
 * Picks the applications that can be exported and writes their tables into one workbook. For each
 * title the export looks up its table in usys_system, opens it, adds a sheet, has
 * WriteXlsxTitleRow write the titles and then uses the returned column list to place the values.
 * Blob values become files in the download folder, with their relative path in the cell. A file
 * that cannot be written adds a warning and the export goes on; an error of the workbook, or of
 * the database outside the opening of a table, ends it.
 */
#include "library/output/ModuleExport.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/SqlText.h"
#include "library/output/ExcelOutput.h"
#include "library/store/LibraryQuery.h"
#include "platform/db/DbTypes.h"
#include "platform/db/Field.h"
#include "platform/office/OfficeError.h"
#include "platform/office/SafeFileName.h"
#include "platform/office/XlsxWriter.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

using zel::db::Field;
using zel::db::FieldType;

namespace zel {

namespace {

bool isBlob(FieldType t)
{
    return t == FieldType::Blob || t == FieldType::Graphic;
}

// Reads the companion field of the current record: for 照片 that is 照片kzm, where "jpg" and ".jpg"
// both give ".jpg". Only 1 to 10 Latin letters or digits are accepted, so a value with a path
// separator cannot get into the file name; anything else, or no such field, gives ".bmp".
QString extensionOf(const zel::db::DataSet& ds, const Field& f)
{
    if (const Field* kzm = ds.findField(f.name() + QStringLiteral("kzm"))) {
        const QString e = kzm->asString().trimmed();
        static const QRegularExpression plain(QStringLiteral("^\\.?[A-Za-z0-9]{1,10}$"));
        if (plain.match(e).hasMatch())
            return e.startsWith(QLatin1Char('.')) ? e : QLatin1Char('.') + e;
    }
    return QStringLiteral(".bmp");
}

} // namespace

QStringList LoadExportModules()
{
    QStringList titles;
    LibraryQuery q(QStringLiteral("select distinct AppTitle,flag,querymode,updateMode,firsttable from usys_system "
                                  "where Flag<>'' and Flag<>'3' and Flag<>'2'"));
    for (q.first(); !q.eof(); q.next()) {
        const QString title = q.text(QStringLiteral("AppTitle"));
        if (title == QStringLiteral("邮编大全") || title == QStringLiteral("航班查询")
            || title == QStringLiteral("生日提醒"))
            continue;
        if (q.flag(QStringLiteral("querymode")) || q.flag(QStringLiteral("updateMode")))
            continue;
        if (q.trimmed(QStringLiteral("flag")) == QStringLiteral("1") && title.contains(QStringLiteral("统计")))
            continue;
        if (title.contains(QStringLiteral("列表"))
            && q.text(QStringLiteral("firsttable")).contains(QStringLiteral("-4")))
            continue;
        // "distinct" in the query covers five columns together, so a title can come in several
        // rows; it is kept once, at its first place.
        if (!titles.contains(title))
            titles << title;
    }
    return titles;
}

bool ExportModulesToExcel(const QStringList& titles, const QString& fileName, const ModuleExportOptions& options)
{
    auto status = [&](const QString& s) {
        if (options.status)
            options.status(s);
    };
    auto progress = [&](int v, int m) {
        if (options.progress)
            options.progress(v, m);
    };
    QStringList warnings;
    const QString downloadDir = QDir(ProgramDir).filePath(QStringLiteral("download"));
    // The folder is made when the first non-empty blob turns up, and tried once: an export without
    // pictures makes no folder, and a failure gives one warning instead of one per picture.
    bool downloadTried = false, downloadReady = false;
    try {
        zel::office::XlsxWriter w(fileName);
        // One title still gives three sheets: for j = 2 and 3 the title stays empty, no table is
        // looked up, and the default sheets Sheet2 and Sheet3 are added.
        const int sheets = std::max<int>(3, int(titles.size()));
        for (int j = 1; j <= sheets; ++j) {
            progress(j, int(titles.size()));
            const QString title = j <= titles.size() ? titles[j - 1] : QString();
            QString table;
            if (!title.isEmpty()) {
                LibraryQuery q(QStringLiteral("select firsttable from usys_system where apptitle=:hostapp and "
                                              "firsttable is not null "),
                               {{QStringLiteral("hostapp"), title}});
                if (!q.isEmpty())
                    table = q.trimmed(QStringLiteral("firsttable"));
            }
            if (table.isEmpty()) {
                w.addSheet(QStringLiteral("Sheet%1").arg(j));
                continue;
            }
            // Held by pointer so that the query outlives the inner try, which covers the opening
            // alone. A table that cannot be opened costs just its own sheet, while a database
            // error while reading records goes to the outer handler and ends the export.
            std::unique_ptr<LibraryQuery> data;
            try {
                data = std::make_unique<LibraryQuery>(QStringLiteral("select * from ") + BracketName(table));
            } catch (const zel::db::DbError&) {
                w.addSheet(title + QString::number(j));
                continue;
            }
            w.addSheet(title);
            zel::db::DataSet& ds = *data;
            const int count = ds.recordCount();
            status(QStringLiteral("数据导出:%1(%2)").arg(title).arg(count));
            progress(0, count);
            const QList<int> columns = WriteXlsxTitleRow(w, ds, true);
            if (options.emptyTemplate)
                continue;
            const Field* nameField = ds.findField(QStringLiteral("姓名"));
            // Starts below the title row and counts the records; the same number goes into the
            // file names and the warnings.
            int row = 1;
            for (ds.first(); !ds.eof(); ds.next(), ++row) {
                for (int i = 0; i < ds.fieldCount(); ++i) {
                    const Field* f = ds.field(i);
                    // The auto-increment field has column -1 and no cell. A null leaves its cell
                    // unwritten.
                    if (columns[i] < 0 || f->isNull())
                        continue;
                    if (!isBlob(f->type()) || !options.withFiles) {
                        // Non-blob values go out as text, whatever their type. Without withFiles a
                        // blob's cell stays empty.
                        if (!isBlob(f->type()))
                            w.writeText(row, columns[i], f->asString());
                        continue;
                    }
                    const QByteArray bytes = f->asBytes();
                    if (bytes.isEmpty())
                        continue;
                    if (!downloadTried) {
                        downloadTried = true;
                        downloadReady = QDir().mkpath(downloadDir);
                        if (!downloadReady)
                            warnings << QStringLiteral("文件夹“%1”不能建立，图片和文件没有导出。")
                                            .arg(QDir::toNativeSeparators(downloadDir));
                    }
                    if (!downloadReady)
                        continue;
                    // For 姓名 张三, field 照片, record 5 and extension ".jpg" the name handed to
                    // safeFileName is "张三_照片5.jpg"; with no name it is "照片5.jpg". Field and record
                    // number keep the pictures of one table apart.
                    const QString person = nameField ? nameField->asString().trimmed() : QString();
                    const QString name = zel::office::safeFileName(
                        (person.isEmpty() ? QString() : person + QLatin1Char('_')) + f->name() + QString::number(row)
                        + extensionOf(ds, *f));
                    const QString path = zel::office::pathInside(downloadDir, name);
                    // QSaveFile writes to a temporary file and puts it in place at commit(), so a
                    // failed write leaves no half-written picture and an earlier file stays as it
                    // was.
                    QSaveFile out(path);
                    if (path.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()
                        || !out.commit()) {
                        warnings << QStringLiteral("%1第 %2 条记录的“%3”不能写入文件“%4”：%5")
                                        .arg(title)
                                        .arg(row)
                                        .arg(f->name(), name, out.errorString());
                        continue;
                    }
                    // Reached only after commit() succeeded, so the cell does not point to a
                    // picture that failed to be written.
                    w.writeText(row, columns[i], QStringLiteral("download\\") + name);
                }
                // Reporting every 256th record keeps the progress calls from slowing a large
                // table.
                if (row % 256 == 0)
                    progress(row, count);
            }
            progress(count, count);
        }
        // An exception up to here shows its own message and drops the warnings gathered so far;
        // they are shown only for a workbook that was closed.
        w.close();
        warnings += w.warnings();
    } catch (const zel::office::OfficeError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    }
    if (!warnings.isEmpty()) {
        // Keeps the message box readable: of 35 warnings the first 20 are shown, then a line with
        // the total of 35.
        QStringList shown = warnings.mid(0, 20);
        if (warnings.size() > 20)
            shown << QStringLiteral("……（共 %1 条）").arg(warnings.size());
        ShowMessageBox(shown.join(QLatin1Char('\n')), MessageIcon::Warning);
    }
    return true;
}

} // namespace zel
