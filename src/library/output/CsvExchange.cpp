#include "library/output/CsvExchange.h"

#include "library/core/Messages.h"
#include "library/core/RecordPass.h"
#include "library/core/RefusedValues.h"
#include "library/directory/Dictionary.h"
#include "library/records/RecordRules.h"
#include "platform/db/Connection.h"
#include "platform/db/ErrorText.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValues.h"
#include "platform/office/CsvCodec.h"
#include "platform/office/OfficeError.h"
#include "platform/text/GbkCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

using zel::db::DataSet;
using zel::db::Field;
using zel::db::FieldType;

namespace zel {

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
        if (dataSet->isEmpty())
            return false;
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw zel::office::OfficeError(
                QStringLiteral("文件“%1”不能写入：%2").arg(shown(fileName), file.errorString()));
        bool exact = true;
        QString chunk;
        auto flush = [&](bool force) {
            if (!force && chunk.size() < 256 * 1024)
                return;
            bool chunkExact = true;
            const QByteArray bytes = zel::office::encodeCsv(chunk, &chunkExact);
            exact = exact && chunkExact;
            if (file.write(bytes) != bytes.size())
                throw zel::office::OfficeError(
                    QStringLiteral("文件“%1”写入失败：%2").arg(shown(fileName), file.errorString()));
            chunk.truncate(0); // keeps its room for the next chunk
        };
        chunk.reserve(300 * 1024);
        QList<Field*> fields = dataSet->fields();
        fields.removeIf([](const Field* f) { return !f->isVisible(); }); // fields the user may not read
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                chunk += QLatin1Char(',');
            zel::office::appendCsvField(chunk, fields[i]->displayLabel());
        }
        chunk += QStringLiteral("\r\n");
        {
            RecordPass pass(*dataSet);
            QString memo;
            for (dataSet->first(); !dataSet->eof(); dataSet->next()) {
                for (int i = 0; i < fields.size(); ++i) {
                    if (i > 0)
                        chunk += QLatin1Char(',');
                    const Field* f = fields[i];
                    if (isMemo(f)) {
                        MemoFieldText(f->name(), dataSet, memo);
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
            throw zel::office::OfficeError(
                QStringLiteral("文件“%1”写入失败：%2").arg(shown(fileName), file.errorString()));
        if (!exact)
            ShowMessageBox(
                QStringLiteral("文件“%1”已写入，但其中有些字符不能用 GBK 表示，已写为“?”。").arg(shown(fileName)),
                MessageIcon::Warning);
        return true;
    } catch (const zel::office::OfficeError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
    }
    return false;
}

namespace {

// Reads the records of a CSV text one by one into values kept from record to record, so that a
// long file makes no list and (mostly) no string per record. The values read as CsvReader reads
// them: blanks before a value skipped, a quoted value up to its closing quote (a doubled quote
// inside it is one quote) with the rest up to the separator dropped, an unquoted value trimmed.
// The text of a CSV file, read and decoded a block at a time, so that a long file is never
// held whole: a block ends after its last line-end byte, which is never part of a two-byte GBK
// character. Bytes that are not GBK text are refused, never read as other characters: a UTF-8
// file (told by its first block) or a byte sequence that is no GBK character.
class CsvBlocks {
public:
    CsvBlocks(QFile& file, const QString& fileName) : file_(file), fileName_(fileName) {}

    // Appends the text of the next block; false at the end of the file. Throws DbError when the
    // file cannot be read or is not GBK text.
    bool appendTo(QString& text)
    {
        for (;;) {
            if (end_) {
                if (carry_.isEmpty())
                    return false;
                append(text, carry_);
                carry_.clear();
                return true;
            }
            const qsizetype kept = carry_.size();
            carry_.resize(kept + BlockBytes);
            const qint64 n = file_.read(carry_.data() + kept, BlockBytes);
            if (n < 0)
                throw zel::db::DbError(
                    QStringLiteral("文件“%1”读取失败：%2").arg(shown(fileName_), file_.errorString()));
            carry_.resize(kept + n);
            end_ = n == 0;
            const qsizetype lineEnd = end_ ? -1 : carry_.lastIndexOf('\n');
            if (lineEnd < 0)
                continue; // a line longer than the block, or the end: read on
            append(text, QByteArrayView(carry_).first(lineEnd + 1));
            carry_.remove(0, lineEnd + 1);
            return true;
        }
    }
    // How far into the file a text that has `left` characters of what was decoded still to read
    // is, in bytes (the characters left counted at the average width so far).
    qint64 position(qsizetype left) const
    {
        return chars_ == 0 ? 0 : decoded_ - qint64(double(left) * double(decoded_) / double(chars_));
    }

private:
    void append(QString& text, QByteArrayView bytes)
    {
        if (decoded_ == 0 && zel::text::Gbk::isUtf8Text(bytes))
            throw zel::db::DbError(
                QStringLiteral("文件“%1”是UTF-8编码的，CSV文件应当是GBK（代码页936）编码。").arg(shown(fileName_)));
        const QString block = zel::text::Gbk::decode(bytes);
        const qsizetype bad = block.indexOf(QChar::ReplacementCharacter);
        if (bad >= 0)
            throw zel::db::DbError(
                QStringLiteral("文件“%1”的第%2行不是GBK（代码页936）文字（文件可能被截断，或者代码页不对）。")
                    .arg(shown(fileName_))
                    .arg(lines_ + QStringView(block).first(bad).count(u'\n') + 1));
        lines_ += block.count(u'\n');
        text += block;
        decoded_ += bytes.size();
        chars_ += block.size();
    }

    static constexpr qint64 BlockBytes = qint64(1) << 20;
    QFile& file_;
    QString fileName_;
    QByteArray carry_;   // read, not yet decoded
    qint64 decoded_ = 0; // bytes
    qint64 chars_ = 0;   // what they decoded to
    qint64 lines_ = 0;   // line ends decoded
    bool end_ = false;
};

class RecordScanner {
public:
    explicit RecordScanner(CsvBlocks& blocks) : blocks_(blocks) {}

    bool atEnd()
    {
        if (pos_ < text_.size())
            return false;
        text_.clear();
        pos_ = 0;
        while (!done_ && text_.isEmpty())
            done_ = !blocks_.appendTo(text_);
        return text_.isEmpty();
    }
    // Reads the next record: count() values (none for an empty line).
    void next()
    {
        for (;;) {
            const qsizetype start = pos_;
            scan();
            if (pos_ < text_.size() || done_)
                return;
            // The record ran to the end of the text read so far: it may go on in the next block,
            // and is read again with it.
            text_.remove(0, start);
            pos_ = 0;
            done_ = !blocks_.appendTo(text_);
        }
    }
    // How far into the file the records read so far reach, in bytes.
    qint64 position() const { return blocks_.position(text_.size() - pos_); }
    qsizetype count() const { return count_; }
    QString& value(qsizetype i) { return values_[size_t(i)]; }
    bool quoted(qsizetype i) const { return quoted_[size_t(i)]; }

private:
    void scan()
    {
        count_ = 0;
        const QChar* d = text_.constData();
        const qsizetype n = text_.size();
        if (atLineEnd(d, n, pos_)) {
            skipLineEnd(d, n);
            return;
        }
        for (;;) {
            while (pos_ < n && (d[pos_] == u' ' || d[pos_] == u'\t'))
                ++pos_;
            if (count_ == qsizetype(values_.size())) {
                values_.emplace_back();
                quoted_.push_back(false);
            }
            QString& value = values_[size_t(count_)];
            value.truncate(0); // keeps its room when nothing else holds it
            const bool wasQuoted = pos_ < n && d[pos_] == u'"';
            if (wasQuoted) {
                ++pos_;
                qsizetype run = pos_;
                while (pos_ < n) {
                    if (d[pos_] == u'"') {
                        value.append(d + run, pos_ - run);
                        if (pos_ + 1 < n && d[pos_ + 1] == u'"') {
                            pos_ += 2;
                            run = pos_ - 1; // the second quote starts the next run
                            continue;
                        }
                        ++pos_;
                        run = -1;
                        break;
                    }
                    ++pos_;
                }
                if (run >= 0) // no closing quote: the value runs to the end of the text
                    value.append(d + run, pos_ - run);
                while (!atLineEnd(d, n, pos_) && d[pos_] != u',')
                    ++pos_;
            } else {
                qsizetype start = pos_;
                while (!atLineEnd(d, n, pos_) && d[pos_] != u',')
                    ++pos_;
                qsizetype stop = pos_;
                while (start < stop && d[start].isSpace())
                    ++start;
                while (stop > start && d[stop - 1].isSpace())
                    --stop;
                // Copied into the room the value keeps (no allocation once it is large enough).
                value.resize(stop - start);
                std::copy(d + start, d + stop, value.data());
            }
            quoted_[size_t(count_)] = wasQuoted;
            ++count_;
            if (pos_ < n && d[pos_] == u',') {
                ++pos_;
                continue;
            }
            skipLineEnd(d, n);
            return;
        }
    }
    static bool atLineEnd(const QChar* d, qsizetype n, qsizetype i) { return i >= n || d[i] == u'\n' || d[i] == u'\r'; }
    void skipLineEnd(const QChar* d, qsizetype n)
    {
        if (pos_ < n && d[pos_] == u'\r')
            ++pos_;
        if (pos_ < n && d[pos_] == u'\n')
            ++pos_;
    }

    CsvBlocks& blocks_;
    QString text_;
    qsizetype pos_ = 0;
    bool done_ = false; // the file has no more text
    std::vector<QString> values_;
    std::vector<char> quoted_;
    qsizetype count_ = 0;
};

// The field each column of the file goes to (null: the column is skipped).
struct ColumnTarget {
    Field* field = nullptr;
    bool memo = false;
    bool numeric = false; // a floating-point or yes/no field: plain decimals are read directly
    bool integer = false; // an integer field: plain whole numbers are read directly
};

// A plain decimal text ("-12.50") as its number, read as the field would read the text (both
// round to the nearest double); nothing for any other text, which the field reads itself.
std::optional<double> plainDecimal(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 24)
        return std::nullopt;
    char buffer[24];
    const QChar* d = text.constData();
    qsizetype i = 0;
    if (d[0] == u'-')
        buffer[i++] = '-';
    const qsizetype firstDigit = i;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c >= u'0' && c <= u'9') {
            buffer[i] = char(c);
        } else if (c == u'.' && !point && i > firstDigit && i + 1 < n) {
            point = true;
            buffer[i] = '.';
        } else {
            return std::nullopt;
        }
    }
    if (firstDigit == n)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + n, value);
    if (error != std::errc() || end != buffer + n)
        return std::nullopt;
    return value;
}

// A plain whole number ("-120") as its number, as the field reads the text; nothing for any
// other text (a sign "+", a point, more digits than a 64-bit integer surely holds), which the
// field reads itself.
std::optional<qint64> plainInteger(const QString& text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 18)
        return std::nullopt;
    const QChar* d = text.constData();
    const bool negative = d[0] == u'-';
    if (negative && n == 1)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = negative ? 1 : 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

} // namespace

bool ImportCsv(const QString& fileName, DataSet* dataSet, const CsvProgress& progress)
{
    if (!dataSet)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(QStringLiteral("文件“%1”不能打开：%2").arg(shown(fileName), file.errorString()),
                       MessageIcon::Error);
        return false;
    }
    CsvBlocks blocks(file, fileName);
    RecordScanner scanner(blocks);
    try {
        // The titles: a file that cannot be read is reported before anything else happens.
        scanner.next();
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return false;
    }
    try {
        OpenForPass open(*dataSet);
        std::vector<ColumnTarget> map;
        bool any = false;
        const QList<Field*> fields = dataSet->fields();
        constexpr qsizetype MaxColumns = 1023;
        // Titles beyond the columns an import maps are dropped, and the closing message says so.
        const qsizetype beyond = std::max<qsizetype>(0, scanner.count() - MaxColumns);
        for (qsizetype i = 0; i < scanner.count() && i < MaxColumns; ++i) {
            ColumnTarget target;
            for (Field* f : fields) {
                if (f->displayLabel() == scanner.value(i)) {
                    target.field = f;
                    break;
                }
            }
            any = any || target.field;
            // A read-only field takes no value: its column is skipped like one without a field.
            if (target.field && target.field->isReadOnly())
                target.field = nullptr;
            if (target.field) {
                target.memo = isMemo(target.field);
                target.numeric = zel::db::isFloatType(target.field->type())
                    || target.field->type() == FieldType::Boolean;
                target.integer = !target.numeric && zel::db::isIntegerType(target.field->type());
            }
            map.push_back(target);
        }
        if (!any) {
            ShowMessageBox(QStringLiteral("导入的数据和当前表数据结构不同，导入失败！"), MessageIcon::Warning);
            return false;
        }
        zel::db::Connection* connection = dataSet->connection();
        if (!connection)
            throw zel::db::DbError(QStringLiteral("数据集没有连接。"));
        // The record rules attached to the dataset, unless they stand aside: each record is
        // posted through them (their checks, numbers and defaults), all records in one run.
        RecordRules* rules = RecordRules::attachedTo(*dataSet);
        if (rules && rules->bulk())
            rules = nullptr;
        bool cancelled = false;
        int record = 0;
        RefusedValues refused;
        {
            std::optional<RecordRules::Run> run;
            std::optional<zel::db::Transaction> transaction;
            if (rules) {
                run.emplace(*rules, *connection);
                // All records or none are kept: their unique values are checked once, at the end.
                run->deferUniqueChecks(*dataSet);
            } else
                transaction.emplace(*connection);
            // Rows are written a batch at a time when nothing read per record needs them
            // written before; a batch still waiting when the import fails is dropped with it.
            // On a server each batch costs round trips: its batches are larger.
            const int BatchRows = connection->kind() == zel::db::BackendKind::PostgresServer ? 4096 : 256;
            struct Batch {
                DataSet& ds;
                ~Batch()
                {
                    ds.discardAppends();
                    ds.setAppendBatch(0);
                }
            } batch{*dataSet};
            // The records written in batches are not kept in the rows: the table is read anew
            // at the end, its first rows at once and the rest behind.
            if (!rules || !rules->postsReadTheLibrary(*dataSet))
                dataSet->setAppendBatch(BatchRows, false);
            dataSet->disableControls();
            try {
                const qint64 total = file.size();
                while (!scanner.atEnd()) {
                    if (progress && record % 1000 == 0 && !progress(scanner.position(), total)) {
                        cancelled = true;
                        break;
                    }
                    scanner.next();
                    dataSet->append();
                    if (dataSet->state() != DataSet::State::Insert) // a handler refused the new record
                        throw zel::db::DbError(QStringLiteral("第 %1 条记录不能添加。").arg(record + 1));
                    const qsizetype columns = std::min(scanner.count(), qsizetype(map.size()));
                    for (qsizetype i = 0; i < columns; ++i) {
                        const ColumnTarget& target = map[size_t(i)];
                        if (!target.field)
                            continue;
                        QString& value = scanner.value(i);
                        if (target.memo && !scanner.quoted(i))
                            value.replace(QLatin1Char('#'), QStringLiteral("\r\n"));
                        try {
                            if (const auto number = target.numeric ? plainDecimal(value) : std::nullopt)
                                target.field->setValue(*number);
                            else if (const auto whole = target.integer ? plainInteger(value) : std::nullopt)
                                target.field->setValue(*whole);
                            else
                                target.field->setAsString(value);
                        } catch (const zel::db::DbError&) {
                            // A value the field refuses (a text in a number field) is left out,
                            // and the closing message says where.
                            refused.add(record + 1, target.field->displayLabel());
                        } catch (const zel::db::Abort&) {
                            // A change handler refused the value.
                            refused.add(record + 1, target.field->displayLabel());
                        }
                    }
                    if (rules)
                        rules->post(*dataSet);
                    else
                        dataSet->post();
                    ++record;
                    if (dataSet->state() == DataSet::State::Insert)
                        throw zel::db::DbError(QStringLiteral("第 %1 条记录不能保存。").arg(record));
                }
                if (!cancelled) {
                    dataSet->flushAppends();
                    if (progress)
                        progress(total, total);
                    if (run)
                        run->commit();
                    else
                        transaction->commit();
                }
            } catch (...) {
                if (dataSet->state() == DataSet::State::Insert || dataSet->state() == DataSet::State::Edit)
                    dataSet->cancel();
                dataSet->enableControls();
                throw;
            }
            dataSet->enableControls();
        }
        if (cancelled) {
            // The run was undone: the rows shown are read again, as the table now has them.
            dataSet->refresh();
            return false;
        }
        if (dataSet->appendsLeftRows()) {
            // The records written in batches show once the table is read anew: a large table
            // its first and last rows at once and the rest behind. The last record imported
            // becomes current.
            // The import is kept by now: a failed reading says so and does not pass for a
            // failed import.
            constexpr int ReadAtOnce = 65536;
            try {
                if (dataSet->recordCount() + record <= ReadAtOnce)
                    dataSet->refresh();
                else
                    dataSet->refreshAsync();
                if (dataSet->isActive() && dataSet->lastRecordRead())
                    dataSet->last();
            } catch (const zel::db::DbError& e) {
                ShowMessageBox(
                    QStringLiteral("共导入数据%1条，但重新读取表格失败：%2").arg(record).arg(zel::db::errorText(e)),
                    MessageIcon::Warning);
            }
        }
        if (refused.count() > 0 || beyond > 0) {
            QString text = QStringLiteral("共导入数据%1条").arg(record);
            if (beyond > 0)
                text += QStringLiteral("\r\n文件有%1列，最多导入%2列：第%3列起的%4列没有导入。")
                            .arg(MaxColumns + beyond)
                            .arg(MaxColumns)
                            .arg(MaxColumns + 1)
                            .arg(beyond);
            if (refused.count() > 0)
                text += QStringLiteral("\r\n") + refused.text();
            ShowMessageBox(text, MessageIcon::Warning);
        }
        return true;
    } catch (const std::exception& e) {
        // The transaction is undone: the rows shown are read again, as the table now has them.
        try {
            dataSet->refresh();
        } catch (const zel::db::DbError&) {
            // The message below already says the import failed.
        }
        ShowMessageBox(QStringLiteral("导入失败，没有导入任何记录：%1").arg(zel::db::errorText(e)), MessageIcon::Error);
    }
    return false;
}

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
    if (!line.startsWith(QLatin1Char('"')))
        value = (comma < 0 ? line : line.left(comma)).trimmed();
    line = comma < 0 ? QString() : line.mid(comma + 1);
}

} // namespace zel
