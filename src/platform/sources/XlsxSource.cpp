/*
 * Reads .xlsx workbooks by opening the zip archive and streaming its XML parts, without unpacking
 * them to disk. The constructor first checks the stated sizes of all parts, then loads what cells
 * depend on: sheet names and their parts, the date system, shared strings and date styles. Asking
 * for a table parses that sheet's part and feeds a SheetBuilder, turning numbers with a date style
 * into dates. PartDevice joins the archive to the XML reader and remembers read failures, which
 * have to be checked after each parse because the reader's loop just stops.
 */
#include "platform/sources/XlsxSource.h"

#include "platform/base/PackageLimits.h"

#include "platform/sources/SheetTable.h"
#include "platform/sources/SheetValues.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>
#include <vector>
#include <zip.h>

namespace zel::sources {

namespace {

// The size of Excel's grid. Rows are counted from 1 and columns from 0 throughout this reader, so
// the last column is 16383.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
// Excel's own limit of a cell's text, and what the shared-string table may hold: more than any
// sheet of that many texts needs, far less than memory.
constexpr qsizetype MaxCellChars = 32767;
// About 4.2 million strings and 67 million characters in total.
constexpr qsizetype MaxSharedStrings = qsizetype(4) << 20;
constexpr qint64 MaxSharedChars = qint64(64) << 20;

// "AB12" -> column 27 (0-based 27), row 12 (1-based); false when it is no cell reference.
bool parseReference(QStringView ref, int* column, int* row)
{
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 0x80) {
        // Letters are digits in base 26 with A as 1: "AB" gives 1, then 1 * 26 + 2 = 28, so column
        // 27 from 0. Checking the limit at each letter keeps a long run of letters from
        // overflowing the int.
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > MaxColumns)
            return false;
        ++i;
    }
    // Both a letter and something after it are required, so "A" and "12" alone are refused.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > MaxRows)
        return false;
    *column = c - 1;
    *row = r;
    return true;
}

// A part of the archive read as a stream, inflated a block at a time as the XML reader asks.
class PartDevice : public QIODevice {
public:
    // Takes over the open part and closes it in the destructor. It is unbuffered, so consumed()
    // counts what the XML reader has asked for and not what a buffer read ahead.
    PartDevice(zip_file_t* file, qint64 partSize) : file_(file), partSize_(partSize) { open(ReadOnly | Unbuffered); }
    ~PartDevice() override { zip_fclose(file_); }
    bool isSequential() const override { return true; }
    // The inflated size the archive gives, -1 when it gives none.
    qint64 partSize() const { return partSize_; }
    qint64 consumed() const { return consumed_; }
    // The archive could not give the part whole (a bad checksum, cut short).
    bool failed() const { return failed_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // A result of 0 is the end of the part, and a negative one is an error such as a wrong
        // checksum.
        const zip_int64_t n = zip_fread(file_, data, zip_uint64_t(maxSize));
        // A part never expands beyond the size the archive states (the limits were checked on it).
        if (n < 0 || (partSize_ >= 0 && consumed_ + n > partSize_)) {
            // The flag outlives the call, because the XML reader alone would show this as just
            // another broken document.
            failed_ = true;
            return -1;
        }
        consumed_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* file_;
    qint64 partSize_;
    qint64 consumed_ = 0;
    bool failed_ = false;
};

} // namespace

XlsxSource::XlsxSource(const QString& path) : path_(path)
{
    if (!QFileInfo(path).isFile())
        throw SourceError(QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    int error = 0;
    // With ZIP_CHECKCONS libzip makes stricter consistency checks while opening, so a damaged
    // archive is refused here and not in the middle of a sheet.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z)
        fail(error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS
                 ? QStringLiteral("不是xlsx工作簿，或者文件不完整（可能被截断）")
                 : QStringLiteral("文件打不开（错误%1）").arg(error));
    // Handed over before anything else can throw, so that the archive is closed if the constructor
    // fails later. The plain pointer z is still used below but owns nothing.
    zip_.reset(z);

    // The sizes the archive states, checked for all parts before any is expanded.
    {
        std::vector<zel::packages::PartSize> sizes;
        const zip_int64_t count = zip_get_num_entries(z, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            const zip_uint64_t wanted = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
            // An entry that does not state its name and both sizes is refused, as the limits could
            // not be checked on it.
            if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || (st.valid & wanted) != wanted)
                fail(QStringLiteral("文件的目录已损坏"));
            // Larger sizes are cut to one above the limit. That still counts as too large, and it
            // avoids the overflow of a conversion from unsigned to signed 64 bits.
            const qint64 limit = zel::packages::MaxPackageBytes + 1;
            sizes.push_back({QString::fromUtf8(st.name), st.size > zip_uint64_t(limit) ? limit : qint64(st.size),
                             st.comp_size > zip_uint64_t(limit) ? limit : qint64(st.comp_size)});
        }
        const QString refusal = zel::packages::packageRefusal(QDir::toNativeSeparators(path), sizes);
        // Thrown as it is, without fail(), since the path was already passed in for the message.
        if (!refusal.isEmpty())
            throw SourceError(refusal);
    }

    // Sheets in workbook order, their parts through the workbook's relationships.
    QHash<QString, QString> targets;
    {
        const QString name = QStringLiteral("xl/_rels/workbook.xml.rels");
        const auto part = openPart(name);
        QXmlStreamReader xml(part.get());
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship") {
                const auto a = xml.attributes();
                QString target = a.value(QLatin1StringView("Target")).toString();
                // A target with a leading slash counts from the root of the archive, any other
                // from the folder of the workbook part. Both "/xl/worksheets/sheet1.xml" and
                // "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml", the form in which zip
                // entries are named.
                if (target.startsWith(u'/'))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                targets.insert(a.value(QLatin1StringView("Id")).toString(), target);
            }
        }
        // The loop above also ends on an error, so without this check a list cut short would pass
        // for a complete one.
        checkPart(xml, *part, name, QStringLiteral("工作簿的关系部件已损坏"));
    }
    {
        const QString name = QStringLiteral("xl/workbook.xml");
        const auto part = openPart(name);
        QXmlStreamReader xml(part.get());
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const QStringView d = xml.attributes().value(QLatin1StringView("date1904"));
                date1904_ = d == u"1" || d == u"true";
            } else if (xml.name() == u"sheet") {
                const auto a = xml.attributes();
                QString rid;
                // Looks for the attribute by its local name, so the prefix the file uses for the
                // relationships namespace does not matter. The sheetId attribute has another name
                // and is not matched.
                for (const auto& attr : a) {
                    if (attr.name() == u"id")
                        rid = attr.value().toString();
                }
                const QString target = targets.value(rid);
                if (target.isEmpty())
                    fail(QStringLiteral("工作表“%1”找不到").arg(a.value(QLatin1StringView("name")).toString()));
                // Both lists grow together: a sheet's index in one gives its part in the other.
                sheets_.append(a.value(QLatin1StringView("name")).toString());
                sheetParts_.append(target);
            }
        }
        checkPart(xml, *part, name, QStringLiteral("工作簿部件已损坏"));
    }
    // This part is optional, and so are the styles below. They are looked up first because
    // openPart() treats a missing part as an error.
    if (zip_name_locate(z, "xl/sharedStrings.xml", 0) >= 0) {
        const QString name = QStringLiteral("xl/sharedStrings.xml");
        const auto part = openPart(name);
        QXmlStreamReader xml(part.get());
        QString current;
        qint64 sharedChars = 0;
        int depth = 0; // inside <si>
        bool phonetic = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"si") {
                    depth = 1;
                    current.clear();
                } else if (xml.name() == u"rPh") {
                    // Phonetic hints have <t> elements of their own, which must not be mixed into
                    // the cell's text.
                    phonetic = true;
                } else if (xml.name() == u"t" && depth && !phonetic) {
                    // A rich text is split into runs, each with its own <t>, so the pieces are
                    // joined: "Ab" and "c" become "Abc". The length is checked after each piece,
                    // before more is added.
                    current += xml.readElementText();
                    if (current.size() > MaxCellChars)
                        fail(QStringLiteral("共享字符串第%1项超过%2个字符")
                                 .arg(sharedStrings_.size() + 1)
                                 .arg(MaxCellChars));
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == u"si") {
                    // A list larger than any workbook needs, which would only fill memory.
                    sharedChars += current.size();
                    if (sharedStrings_.size() >= MaxSharedStrings || sharedChars > MaxSharedChars)
                        fail(QStringLiteral("共享字符串太多（超过%1项或%2个字符）")
                                 .arg(MaxSharedStrings)
                                 .arg(MaxSharedChars));
                    // Empty items are kept as well, because cells refer to strings by their
                    // position.
                    sharedStrings_.append(current);
                    depth = 0;
                } else if (xml.name() == u"rPh") {
                    phonetic = false;
                }
            }
        }
        checkPart(xml, *part, name, QStringLiteral("共享字符串部件已损坏"));
    }
    if (zip_name_locate(z, "xl/styles.xml", 0) >= 0) {
        const QString name = QStringLiteral("xl/styles.xml");
        const auto part = openPart(name);
        QXmlStreamReader xml(part.get());
        QHash<int, bool> customDate;
        // Other groups, such as cellStyleXfs, also hold <xf> elements. Only those in cellXfs are
        // counted by a cell's "s" attribute, so one taken from elsewhere would shift all styles
        // after it.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"numFmt") {
                    const auto a = xml.attributes();
                    customDate.insert(a.value(QLatin1StringView("numFmtId")).toInt(),
                                      isDateFormatCode(a.value(QLatin1StringView("formatCode")).toString()));
                } else if (xml.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (xml.name() == u"xf" && inCellXfs) {
                    const int id = xml.attributes().value(QLatin1StringView("numFmtId")).toInt();
                    // The format is looked up at once, so the <numFmt> elements have to come
                    // before cellXfs, as they do in the standard order of this part. A custom
                    // format takes precedence over the built-in one.
                    dateStyles_.append(customDate.contains(id) ? customDate.value(id) : isBuiltInDateFormat(id));
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
        checkPart(xml, *part, name, QStringLiteral("样式部件已损坏"));
    }
}

XlsxSource::~XlsxSource() = default;

// Closes the archive without writing anything back.
void XlsxSource::Discard::operator()(zip_t* archive) const
{
    zip_discard(archive);
}

void XlsxSource::fail(const QString& what) const
{
    throw SourceError(QStringLiteral("Excel文件“%1”不能读取：%2。").arg(QDir::toNativeSeparators(path_), what));
}

// The device reads from the open archive and must not outlive zip_. Here devices are locals of the
// constructor and of table(), which keeps to that.
std::unique_ptr<QIODevice> XlsxSource::openPart(const QString& name) const
{
    zip_t* z = zip_.get();
    const QByteArray n = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, n.constData(), 0, &st) != 0)
        fail(QStringLiteral("缺少部件%1").arg(name));
    zip_file_t* f = zip_fopen(z, n.constData(), 0);
    if (!f)
        fail(QStringLiteral("部件%1打不开").arg(name));
    // Without a usable size the device gets -1, which turns off its check against the stated size.
    const bool sized = (st.valid & ZIP_STAT_SIZE) && st.size <= zip_uint64_t(std::numeric_limits<qint64>::max());
    return std::make_unique<PartDevice>(f, sized ? qint64(st.size) : -1);
}

void XlsxSource::checkPart(const QXmlStreamReader& xml, const QIODevice& part, const QString& name,
                           const QString& damaged) const
{
    // The cast relies on the device coming from openPart(). A failed read is reported first,
    // because the XML error that follows from it would hide the real cause.
    if (static_cast<const PartDevice&>(part).failed())
        fail(QStringLiteral("部件%1不完整（文件可能被截断）").arg(name));
    if (xml.hasError())
        fail(damaged);
}

std::shared_ptr<ExternalTable> XlsxSource::table(const QString& name)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < sheets_.size(); ++i) {
        if (sheets_[i].compare(name, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0)
        throw SourceError(QStringLiteral("Excel文件“%1”中没有工作表“%2”。").arg(QDir::toNativeSeparators(path_), name));
    // The sheet read last is kept: a preview and the import that follows it read it once.
    if (last_ && lastIndex_ == index)
        return last_;
    // Dropped before reading, so this source does not hold two sheets at once, and a failed read
    // leaves no old table behind.
    last_.reset();

    const QString& sheet = sheets_[index];
    const auto device = openPart(sheetParts_[index]);
    const auto& part = static_cast<const PartDevice&>(*device);
    QXmlStreamReader xml(device.get());
    // The builder gets the shared strings, so cells can name them by index.
    SheetBuilder builder(sheet, sharedStrings_);
    int nextRow = 1;
    int currentRow = 0;
    int nextColumn = 0;
    qint64 elements = 0;
    // The total is -1 if the archive gives no size.
    reportProgress(0, part.partSize());
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (++elements % 4096 == 0)
            reportProgress(part.consumed(), part.partSize());
        if (xml.name() == u"dimension") {
            // A sheet that declares a larger area than any import reads is refused before its
            // cells are read.
            const QStringView ref = xml.attributes().value(QLatin1StringView("ref"));
            const qsizetype colon = ref.indexOf(u':');
            int column = 0, row = 0;
            // Only the corner after the colon counts: "A1:D10" gives row 10 and column 3, an area
            // of 10 * 4 = 40 cells. A reference that cannot be parsed is ignored, and the cells
            // themselves are still checked.
            if (parseReference(colon < 0 ? ref : ref.mid(colon + 1), &column, &row)
                && qint64(row) * (column + 1) > MaxSheetCells)
                refuseSheetArea(sheet, row, column + 1);
        } else if (xml.name() == u"row") {
            const QStringView r = xml.attributes().value(QLatin1StringView("r"));
            bool ok = true;
            // A row without a number follows the one before it. Numbers may leave gaps but must
            // rise, so the builder gets the rows in order and none twice.
            currentRow = r.isEmpty() ? nextRow : r.toInt(&ok);
            if (!ok || currentRow < 1 || currentRow > MaxRows || currentRow < nextRow)
                fail(QStringLiteral("工作表“%1”的行号不对").arg(sheet));
            nextRow = currentRow + 1;
            nextColumn = 0;
        } else if (xml.name() == u"c") {
            if (currentRow == 0)
                fail(QStringLiteral("工作表“%1”的单元格不在行中").arg(sheet));
            const auto a = xml.attributes();
            int column = nextColumn, row = currentRow;
            const QStringView ref = a.value(QLatin1StringView("r"));
            // A cell without a reference keeps the values set above, the column after the previous
            // cell. A given reference must name the row it stands in.
            if (!ref.isEmpty() && (!parseReference(ref, &column, &row) || row != currentRow))
                fail(QStringLiteral("工作表“%1”的单元格位置“%2”不对").arg(sheet, ref.toString()));
            // Parsed references are already within the limit; this catches cells without one that
            // run past the last column.
            if (column >= MaxColumns)
                fail(QStringLiteral("工作表“%1”第%2行的单元格超出了最后一列").arg(sheet).arg(row));
            nextColumn = column + 1;
            const QStringView type = a.value(QLatin1StringView("t"));
            const int style = a.value(QLatin1StringView("s")).toInt();
            QString raw;
            bool hasValue = false;
            // Reads up to the end of this cell. Children that are not needed, such as the formula,
            // must be skipped whole, or the loop would descend into them and lose its place.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v") {
                    raw = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == u"is") {
                    QString text;
                    while (xml.readNextStartElement()) {
                        if (xml.name() == u"t") {
                            text += xml.readElementText();
                        } else if (xml.name() == u"r") {
                            // The texts of the runs are joined, while their formatting is skipped.
                            while (xml.readNextStartElement()) {
                                if (xml.name() == u"t")
                                    text += xml.readElementText();
                                else
                                    xml.skipCurrentElement();
                            }
                        } else {
                            xml.skipCurrentElement();
                        }
                    }
                    raw = text;
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();
                }
            }
            // The value may be incomplete, so it is not used; the checks after the loop report the
            // error.
            if (xml.hasError())
                break;
            if (raw.size() > MaxCellChars)
                fail(QStringLiteral("工作表“%1”的单元格“%2”超过%3个字符").arg(sheet, ref.toString()).arg(MaxCellChars));
            // Cells with formatting only and cells with an error value give nothing to the
            // builder.
            if (!hasValue || type == u"e")
                continue;
            if (type == u"s") {
                bool ok = false;
                // The value is an index from 0 into the shared strings. It is checked here, so the
                // builder gets only indexes that exist.
                const int i = raw.toInt(&ok);
                if (!ok || i < 0 || i >= sharedStrings_.size())
                    fail(QStringLiteral("工作表“%1”引用了不存在的共享字符串").arg(sheet));
                builder.addSharedText(row, column, i);
            } else if (type == u"str" || type == u"inlineStr") {
                builder.add(row, column, raw);
            } else if (type == u"b") {
                builder.add(row, column, raw.trimmed() == u"1");
            } else {
                bool ok = false;
                // Any other type, or none, has to hold a number.
                const double d = raw.toDouble(&ok);
                if (!ok)
                    fail(QStringLiteral("工作表“%1”的单元格“%2”不是数字").arg(sheet, ref.toString()));
                // A cell without "s" reads as style 0, the first cell format. An unknown style
                // leaves the number as it is.
                builder.add(row, column,
                            style >= 0 && style < dateStyles_.size() && dateStyles_[style] ? serialToDate(d, date1904_)
                                                                                           : QVariant(d));
            }
        }
    }
    // As in checkPart(), the read failure goes before the XML error it leads to. Both come before
    // finish(), so a sheet cut short does not become a table.
    if (part.failed())
        fail(QStringLiteral("部件%1不完整（文件可能被截断）").arg(sheetParts_[index]));
    if (xml.hasError())
        fail(QStringLiteral("工作表“%1”已损坏（%2）").arg(sheet, xml.errorString()));
    reportProgress(part.consumed(), part.partSize());
    last_ = builder.finish(QStringLiteral("Excel工作簿只能读取"));
    // Set together with last_ and only after a complete read, so the two match whenever last_
    // holds a table.
    lastIndex_ = index;
    return last_;
}

} // namespace zel::sources
