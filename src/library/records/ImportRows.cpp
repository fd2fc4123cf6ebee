#include "library/records/ImportRows.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/records/IdCards.h"
#include "library/records/Numbering.h"
#include "library/store/FileUtils.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;

namespace zel {

namespace {

struct Cancelled {};

bool namedId(const QString& name)
{
    return name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
}

QStringList targetNames(const DataSet& target)
{
    QStringList names;
    for (const Field* f : target.fields())
        names << f->name();
    return names;
}

bool isPictureOrBlob(const Field& f)
{
    return f.type() == FieldType::Blob || f.type() == FieldType::Graphic;
}

bool skipped(const Field& f)
{
    return f.isCalculated() || f.type() == FieldType::AutoInc;
}

// Sets a value, true when the field took it; a refused value leaves the field as it was.
bool trySet(Field& f, const QVariant& value)
{
    try {
        f.setValue(value);
        return true;
    } catch (const zel::db::DbError&) {
    } catch (const zel::db::Abort&) {
    }
    return false;
}

void setQuietly(DataSet& ds, const QString& name, const QVariant& value)
{
    if (Field* f = ds.findField(name))
        trySet(*f, value);
}

bool isBlank(const Field* f)
{
    return !f || f->isNull() || f->asString().isEmpty();
}

// The source's columns by name, letter case ignored (Jet and the drivers ignore it too).
class SourceColumns {
public:
    explicit SourceColumns(const QList<zel::sources::ExternalColumn>& columns)
    {
        for (int i = 0; i < columns.size(); ++i) {
            names_ << columns[i].name;
            types_ << columns[i].type;
            const QString key = columns[i].name.toCaseFolded();
            if (!index_.contains(key))
                index_.insert(key, i);
        }
    }
    int indexOf(const QString& name) const { return index_.value(name.toCaseFolded(), -1); }
    const QStringList& names() const { return names_; }
    FieldType type(int i) const { return types_.value(i); }

private:
    QStringList names_;
    QList<FieldType> types_;
    QHash<QString, int> index_;
};

// How each target field gets its value when the structures differ.
struct NameMapping {
    int field = 0;
    int byCaption = -1;  // the source column named by the field's caption, when it is mapped
    int byName = -1;     // the source column named like the field
    bool mapped = false; // the field is in the caption map
};

class Importer {
public:
    Importer(zel::sources::ExternalTable& source, DataSet& target, const ImportOptions& options)
        : source_(source), target_(target), options_(options), columns_(source.columns())
    {}

    ImportResult run(bool stockIn)
    {
        ImportResult result;
        const QStringList targetFields = targetNames(target_);
        byPosition_ = !StructuresDiffer(columns_.names(), targetFields);
        if (!byPosition_ && !planByName()) {
            result.outcome = ImportResult::Outcome::Refused;
            result.message = StructureRefusedMessage();
            return result;
        }
        key_ = options_.keyField;
        if (!stockIn && options_.mode == 2 && key_.isEmpty())
            key_ = QStringLiteral("编号");
        keyColumn_ = key_.isEmpty() ? -1 : columns_.indexOf(key_);

        zel::db::Connection* connection = target_.connection();
        if (!connection || !target_.isActive()) {
            result.outcome = ImportResult::Outcome::Failed;
            result.message = QStringLiteral("数据表没有打开。");
            return result;
        }
        // Files named outside the import file's folder are read only when the user agrees, asked
        // once before any is read.
        try {
            const QStringList outside = namedFilesOutside();
            outsideAllowed_ = !outside.isEmpty() && options_.readOutside
                && options_.readOutside(int(outside.size()), outside.first());
        } catch (const std::exception& e) {
            result.outcome = ImportResult::Outcome::Failed;
            result.message = zel::sources::readErrorText(e, source_.name());
            return result;
        }
        target_.checkBrowseMode();
        target_.disableControls();
        try {
            zel::db::Transaction transaction(*connection);
            // Records are updated as the library holds them now: read again under the write lock
            // that the transaction holds, no other user's change is overwritten unseen.
            if (!stockIn && options_.mode != 0)
                target_.refresh();
            if (options_.title == QStringLiteral("设备报废")) {
                scrap_ = std::make_unique<zel::db::Query>(connection);
                scrap_->setSql(QStringLiteral("select  * from 设备管理 where 编号=:hostbh"));
            }
            const qint64 total = source_.rowCountHint();
            qint64 done = 0;
            auto cursor = source_.rows();
            while (true) {
                if (options_.progress && !options_.progress(done, total))
                    throw Cancelled{};
                if (!cursor->next())
                    break;
                ++done;
                record_ = done;
                if (stockIn)
                    stockInRow(*cursor);
                else
                    importRow(*cursor);
            }
            transaction.commit();
        } catch (const Cancelled&) {
            result.outcome = ImportResult::Outcome::Cancelled;
        } catch (const zel::db::DbError& e) {
            result.outcome = ImportResult::Outcome::Failed;
            result.message = e.message();
        } catch (const zel::db::Abort&) {
            result.outcome = ImportResult::Outcome::Failed;
            result.message = QStringLiteral("记录不能保存。");
        } catch (const std::exception& e) {
            // Whatever else the reader let out (memory that ran out included) undoes the import too.
            result.outcome = ImportResult::Outcome::Failed;
            result.message = zel::sources::readErrorText(e, source_.name());
        }
        scrap_.reset();
        if (result.outcome != ImportResult::Outcome::Done) {
            // The transaction is undone: the rows shown are read again as the table has them.
            try {
                if (target_.state() == DataSet::State::Insert || target_.state() == DataSet::State::Edit)
                    target_.cancel();
                target_.refresh();
            } catch (const zel::db::DbError&) {
            }
            target_.enableControls();
            return result;
        }
        target_.enableControls();
        result.imported = imported_;
        result.updated = updated_;
        result.refused = refused_;
        result.filesRead = filesRead_;
        return result;
    }

private:
    // The source columns whose texts may name files: those a binary field takes by name.
    QList<int> fileColumns() const
    {
        QList<int> columns;
        if (byPosition_)
            return columns;
        for (const NameMapping& m : plan_) {
            if (!m.mapped && m.byName >= 0 && target_.field(m.field)->type() == FieldType::Blob)
                columns << m.byName;
        }
        return columns;
    }

    // The existing files that cells name outside the import file's folder, each once, in order.
    QStringList namedFilesOutside() const
    {
        const QList<int> columns = fileColumns();
        QStringList outside;
        if (columns.isEmpty())
            return outside;
        QSet<QString> seen;
        auto cursor = source_.rows();
        while (cursor->next()) {
            for (int c : columns) {
                const QVariant v = cursor->value(c);
                if (!v.isValid() || v.typeId() == QMetaType::QByteArray)
                    continue;
                const QString path = ImportedCellFile(v.toString(), options_.fileFolder);
                if (!path.isEmpty() && !FileInsideFolder(path, options_.fileFolder) && !seen.contains(path)) {
                    seen.insert(path);
                    outside << path;
                }
            }
        }
        return outside;
    }

    // The name mapping; false when no target field finds a source column.
    bool planByName()
    {
        bool any = false;
        for (int i = 0; i < target_.fieldCount(); ++i) {
            const Field* f = target_.field(i);
            if (skipped(*f))
                continue;
            NameMapping m;
            m.field = i;
            const int at = options_.captionNames.indexOf(f->name());
            if (at >= 0) {
                m.mapped = true;
                if (at < options_.captions.size())
                    m.byCaption = columns_.indexOf(options_.captions[at]);
            }
            m.byName = columns_.indexOf(f->name());
            any = any || m.byCaption >= 0 || m.byName >= 0;
            plan_ << m;
        }
        return any;
    }

    // Puts the target on the row for this source row: true when a row is ready for the values,
    // false when the source row is skipped.
    bool placeRow(zel::sources::RowCursor& cursor)
    {
        target_.first();
        const int mode = options_.mode;
        if ((mode == 1 || mode == 2) && !key_.isEmpty()) {
            const QVariant key = keyColumn_ >= 0 ? cursor.value(keyColumn_) : QVariant();
            if (LocateKeyValue(target_, key_, key.isValid() ? key.toString() : QString())) {
                target_.edit();
                ++updated_;
                if (mode == 2 && options_.title == QStringLiteral("装备出库")) {
                    setQuietly(target_, QStringLiteral("出库时间"), QDateTime::currentDateTime());
                    setQuietly(target_, QStringLiteral("使用情况"), QVariant());
                }
                return true;
            }
            if (mode == 2)
                return false;
        }
        newRow();
        return true;
    }

    void newRow()
    {
        if (target_.state() == DataSet::State::Edit || target_.state() == DataSet::State::Insert)
            return;
        if (options_.append)
            target_.append();
        else
            target_.insert();
    }

    // Copies the values of the source row; true when a value was taken. A value that its field
    // refuses is left out and counted.
    bool transfer(zel::sources::RowCursor& cursor)
    {
        bool taken = false;
        if (byPosition_) {
            const int n = std::min<int>(columns_.names().size(), target_.fieldCount());
            for (int i = 0; i < n; ++i) {
                Field* f = target_.field(i);
                if (skipped(*f) || isPictureOrBlob(*f))
                    continue;
                const QVariant v = cursor.value(i);
                if (!v.isValid() || v.isNull() || v.toString().isEmpty())
                    continue;
                if (!trySet(*f, v))
                    refuse(*f);
                taken = true;
            }
            return taken;
        }
        for (const NameMapping& m : plan_) {
            Field* f = target_.field(m.field);
            if (m.mapped) {
                // The column named by the caption, else the one named like the field.
                bool copied = false;
                bool refused = false;
                if (m.byCaption >= 0) {
                    const QVariant v = cursor.value(m.byCaption);
                    taken = true;
                    copied = !v.isValid() || trySet(*f, v);
                    refused = !copied;
                }
                if (!copied && m.byName >= 0) {
                    const QVariant v = cursor.value(m.byName);
                    taken = true;
                    if (v.isValid())
                        refused = !trySet(*f, v);
                }
                if (refused)
                    refuse(*f);
                continue;
            }
            if (m.byName < 0)
                continue;
            const QVariant v = cursor.value(m.byName);
            if (f->type() == FieldType::Blob && v.isValid() && v.typeId() != QMetaType::QByteArray) {
                const QString text = v.toString();
                const QString path = ImportedCellFile(text, options_.fileFolder);
                if (!path.isEmpty()) {
                    if ((outsideAllowed_ || FileInsideFolder(path, options_.fileFolder))
                        && FileWithinImportLimit(path)) {
                        try {
                            f->loadFromFile(path);
                            if (!filesRead_.contains(path))
                                filesRead_ << path;
                        } catch (const zel::db::DbError&) {
                        }
                    }
                    continue;
                }
                if (!trySet(*f, text))
                    refuse(*f);
                taken = true;
                continue;
            }
            if (!trySet(*f, v) && v.isValid())
                refuse(*f);
            taken = true;
        }
        return taken;
    }

    void refuse(const Field& f)
    {
        if (reportRefused_)
            refused_.add(record_, f.displayLabel());
    }

    void post()
    {
        target_.post();
        if (target_.state() == DataSet::State::Insert || target_.state() == DataSet::State::Edit)
            throw zel::db::DbError(QStringLiteral("第 %1 条记录不能保存。").arg(imported_));
    }

    void importRow(zel::sources::RowCursor& cursor)
    {
        if (!placeRow(cursor))
            return;
        if (!transfer(cursor)) {
            if (target_.state() == DataSet::State::Edit)
                --updated_;
            target_.cancel();
            return;
        }
        ++imported_;
        if (target_.state() != DataSet::State::Edit && target_.state() != DataSet::State::Insert)
            target_.edit();
        FillFromIdNumber(target_, options_.title);
        post();
        if (scrap_)
            scrapStep(cursor);
        if (options_.title == QStringLiteral("装备入库") && (options_.mode == 0 || options_.mode == 2))
            stockInStep(QString());
    }

    void stockInRow(zel::sources::RowCursor& cursor)
    {
        int quantity = 1;
        const int q = columns_.indexOf(QStringLiteral("数量"));
        if (q >= 0) {
            const QVariant v = cursor.value(q);
            bool ok = false;
            const double d = v.isValid() ? v.toString().trimmed().toDouble(&ok) : 0;
            // An empty quantity reads as 0 in a number column; anything else unreadable as 1.
            if (ok)
                quantity = int(d);
            else if (!v.isValid() && numericColumn(q))
                quantity = 0;
        }
        for (int n = 0; n < quantity; ++n) {
            QString code;
            try {
                code = GetDeptCode(*target_.connection());
            } catch (const zel::db::DbError&) {
                // A library without department codes numbers by the initials alone.
            }
            const QString prefix = code.isEmpty() ? GetDeptInitials() + QLatin1Char('-')
                                                  : GetDeptInitials() + QLatin1Char('-') + code + QLatin1Char('-');
            const QString number = NextEquipmentNumber(*target_.connection(), prefix);
            target_.append();
            reportRefused_ = n == 0; // the copies of a row refuse the same values
            const bool taken = transfer(cursor);
            reportRefused_ = true;
            if (!taken) {
                target_.cancel();
                continue;
            }
            ++imported_;
            if (options_.title == QStringLiteral("装备入库") && (options_.mode == 0 || options_.mode == 2))
                stockInStep(number);
            else
                post();
        }
    }

    bool numericColumn(int i) const
    {
        switch (columns_.type(i)) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::LargeInt:
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD:
            return true;
        default:
            return false;
        }
    }

    // The department chain, the stock state and (for stock-in rows) the drawn number.
    void stockInStep(const QString& number)
    {
        if (target_.state() != DataSet::State::Edit && target_.state() != DataSet::State::Insert)
            target_.edit();
        if (!session().UserDeptChain.isEmpty())
            setQuietly(target_, QStringLiteral("部门"), session().UserDeptChain.value(0));
        if (session().UserDeptChain.size() > 1)
            setQuietly(target_, QStringLiteral("二级部门"), session().UserDeptChain.value(1));
        if (session().UserDeptChain.size() > 2)
            setQuietly(target_, QStringLiteral("三级部门"), session().UserDeptChain.value(2));
        setQuietly(target_, QStringLiteral("使用情况"), QStringLiteral("库存，未使用"));
        if (!number.isEmpty())
            setQuietly(target_, QStringLiteral("编号"), number);
        post();
    }

    // A scrapped device takes its register data; the date and the clerk are filled.
    void scrapStep(zel::sources::RowCursor& cursor)
    {
        const int c = columns_.indexOf(QStringLiteral("编号"));
        const QVariant number = c >= 0 ? cursor.value(c) : QVariant();
        target_.edit();
        try {
            scrap_->close();
            scrap_->setParam(QStringLiteral("hostbh"), number.isValid() ? number.toString() : QString());
            scrap_->open();
            if (!scrap_->isEmpty()) {
                for (const char* name : {"类别", "部门", "型号", "价格", "存放地点", "购买日期", "备注"}) {
                    const QString n = QString::fromUtf8(name);
                    if (Field* from = scrap_->findField(n))
                        setQuietly(target_, n, from->value());
                }
                if (Field* from = scrap_->findField(QStringLiteral("名称别")))
                    setQuietly(target_, QStringLiteral("名称"), from->value());
            }
        } catch (const zel::db::DbError&) {
            // A register without these columns leaves the row as it is.
        }
        if (isBlank(target_.findField(QStringLiteral("报废时间"))))
            setQuietly(target_, QStringLiteral("报废时间"), QDateTime::currentDateTime());
        if (isBlank(target_.findField(QStringLiteral("登记人"))))
            setQuietly(target_, QStringLiteral("登记人"), session().CurrentUserName);
        post();
    }

    zel::sources::ExternalTable& source_;
    DataSet& target_;
    const ImportOptions& options_;
    SourceColumns columns_;
    QList<NameMapping> plan_;
    bool byPosition_ = false;
    QString key_;
    int keyColumn_ = -1;
    int imported_ = 0;
    int updated_ = 0;
    bool outsideAllowed_ = false; // files named outside the import file's folder may be read
    QStringList filesRead_;
    qint64 record_ = 0; // the source row being taken, from 1
    RefusedValues refused_;
    bool reportRefused_ = true;
    std::unique_ptr<zel::db::Query> scrap_;
};

} // namespace

bool StructuresDiffer(const QStringList& sourceColumns, const QStringList& targetFields)
{
    for (int i = 0; i < sourceColumns.size(); ++i) {
        if (namedId(sourceColumns[i]))
            continue;
        if (i < targetFields.size() && sourceColumns[i] != targetFields[i])
            return true;
    }
    return false;
}

bool StructuresDifferByPosition(const QStringList& sourceColumns, const QStringList& targetFields)
{
    for (int i = 0; i < sourceColumns.size() && i < targetFields.size(); ++i) {
        if (sourceColumns[i] != targetFields[i])
            return true;
    }
    return false;
}

QString ImportQuestion(int mode, const QString& title)
{
    switch (mode) {
    case 1:
        return QStringLiteral("确定要进行追加+更新数据吗?");
    case 2:
        return QStringLiteral("确定要进行更新数据吗?");
    default:
        return title == QStringLiteral("设备报废") ? QStringLiteral("确定要进行批量设备报废吗?")
                                                   : QStringLiteral("确定要进行导入数据吗?");
    }
}

QString ImportSummary(const ImportResult& result, const QString& title)
{
    QString text;
    if (result.updated > 0)
        text = QStringLiteral("导入数据%1条,更新数据%2条").arg(result.imported - result.updated).arg(result.updated);
    else if (title == QStringLiteral("设备报废"))
        text = QStringLiteral("共报废设备%1条").arg(result.imported);
    else
        text = QStringLiteral("共导入数据%1条").arg(result.imported);
    if (result.refused.count() > 0)
        text += QStringLiteral("\r\n") + result.refused.text();
    return text + FilesReadText(result.filesRead);
}

QString StructureRefusedMessage()
{
    return QStringLiteral("数据导入失败，导入的收据表与在使用的表数据结构完全不同。\r\n"
                          "您可使用数据转换功能，实现不同数据库结构的表间转换!\r\n"
                          "也可使用源表的数据结构，使其与要导入的数据表结构相同，再进行导入!");
}

ImportResult ImportRows(zel::sources::ExternalTable& source, DataSet& target, const ImportOptions& options)
{
    return Importer(source, target, options).run(false);
}

ImportResult ImportStockInRows(zel::sources::ExternalTable& source, DataSet& target, const ImportOptions& options)
{
    return Importer(source, target, options).run(true);
}

ImportResult BatchReturnRows(zel::sources::ExternalTable& source, DataSet& target,
                             const std::function<bool(qint64 done, qint64 total)>& progress)
{
    ImportResult result;
    int column = -1;
    const auto columns = source.columns();
    for (int i = 0; i < columns.size() && column < 0; ++i)
        if (columns[i].name == QStringLiteral("设备编号"))
            column = i;
    Field* number = target.findField(QStringLiteral("设备编号"));
    Field* returned = target.findField(QStringLiteral("归还日期"));
    zel::db::Connection* connection = target.connection();
    if (column < 0 || !number || !returned || !connection) {
        result.outcome = ImportResult::Outcome::Refused;
        result.message = QStringLiteral("归还数据文件错误！");
        return result;
    }
    target.checkBrowseMode();
    target.disableControls();
    try {
        zel::db::Transaction transaction(*connection);
        target.refresh(); // the records as stored now, under the transaction's write lock
        auto cursor = source.rows();
        qint64 done = 0;
        while (true) {
            if (progress && !progress(done, source.rowCountHint()))
                throw Cancelled{};
            if (!cursor->next())
                break;
            ++done;
            const QVariant v = cursor->value(column);
            const QString key = v.isValid() ? v.toString() : QString();
            for (target.first(); !target.eof(); target.next()) {
                if (number->asString() != key || !returned->isNull())
                    continue;
                target.edit();
                setQuietly(target, QStringLiteral("注销人"), session().CurrentUserName);
                returned->setValue(QDateTime::currentDateTime());
                target.post();
                if (target.state() != DataSet::State::Browse)
                    throw zel::db::DbError(QStringLiteral("记录不能保存。"));
                ++result.imported;
                break;
            }
        }
        transaction.commit();
    } catch (const Cancelled&) {
        result.outcome = ImportResult::Outcome::Cancelled;
    } catch (const std::exception& e) {
        result.outcome = ImportResult::Outcome::Failed;
        result.message = zel::sources::readErrorText(e, source.name());
    }
    if (result.outcome != ImportResult::Outcome::Done) {
        result.imported = 0;
        try {
            if (target.state() != DataSet::State::Browse)
                target.cancel();
            target.refresh();
        } catch (const zel::db::DbError&) {
        }
    }
    target.enableControls();
    return result;
}

} // namespace zel
