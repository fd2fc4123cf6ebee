/*
 * Parses the BIFF record stream of a workbook in two stages. The constructor reads the globals up
 * to their EOF record and keeps the sheet positions, shared strings and date flags. Reading a
 * sheet then starts at its stored position and resolves cells against those tables, handing each
 * value to a callback. Records cuts the stream into records, and Fields reads values that may run
 * on over several of them. Turning a sheet into a table streams the cells into a builder and falls
 * back to sorting them when rows go backwards.
 */
#include "platform/sources/XlsWorkbook.h"

#include "platform/sources/CodePage.h"
#include "platform/sources/SheetTable.h"
#include "platform/sources/SheetValues.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace zel::sources {

namespace {

// Record types.
enum : quint16 {
    Formula = 0x0006,
    Eof = 0x000A,
    DateMode = 0x0022,
    FilePass = 0x002F,
    Continue = 0x003C,
    CodePageRecord = 0x0042,
    BoundSheet = 0x0085,
    MulRk = 0x00BD,
    RString = 0x00D6,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    StringRecord = 0x0207,
    Rk = 0x027E,
    Format = 0x041E,
    Bof = 0x0809,
};

// Column numbers run from 0 to 255; readCells() refuses anything beyond.
constexpr int MaxColumns = 256;

// Little-endian whatever the host: the bytes 09 08 give 0x0809, a BOF record. The caller must have
// made sure that both bytes exist.
quint16 u16(QByteArrayView b, qsizetype at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

quint32 u32(QByteArrayView b, qsizetype at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

// The bits are put together as an integer and then copied, so neither the alignment of the record
// nor the byte order of the host matters.
double f64(QByteArrayView b, qsizetype at)
{
    const quint64 bits = quint64(u32(b, at)) | quint64(u32(b, at + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// An RK number: a 30-bit integer or the top 30 bits of a double, divided by 100 when flagged.
double rkValue(quint32 rk)
{
    double d;
    // Bit 1 marks an integer in the upper 30 bits, and the signed shift keeps negative numbers
    // negative. For example 0x7D3 (2003) has both flags set: 2003 >> 2 is 500, and divided by 100
    // it gives 5.
    if (rk & 2) {
        d = double(qint32(rk) >> 2);
    } else {
        // The value forms the upper half of a double whose lower half is zero, with the two flag
        // bits masked off: 0x3FF00000 gives 1.0, and 0x3FF00001 gives 0.01.
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    return rk & 1 ? d / 100 : d;
}

[[noreturn]] void damaged(const QString& what)
{
    throw SourceError(QStringLiteral("文件已损坏（%1）").arg(what));
}

// The records of a stream from a position: type and bytes, each record within the stream.
class Records {
public:
    // Only views are kept and handed out, so the stream must outlive this object and the data
    // taken from it.
    Records(QByteArrayView stream, qsizetype at) : stream_(stream), next_(at) {}

    bool next()
    {
        // Fewer than four bytes left count as the end and not as an error. Callers that still
        // expect an EOF record report the truncation themselves.
        if (next_ + 4 > stream_.size())
            return false;
        type_ = u16(stream_, next_);
        const qsizetype length = u16(stream_, next_ + 2);
        if (next_ + 4 + length > stream_.size())
            throw SourceError(QStringLiteral("文件不完整（可能被截断）"));
        data_ = stream_.sliced(next_ + 4, length);
        next_ += 4 + length;
        return true;
    }
    quint16 type() const { return type_; }
    QByteArrayView data() const { return data_; }
    // The current record's bytes and those of the CONTINUE records after it, which are read.
    std::vector<QByteArrayView> withContinues()
    {
        std::vector<QByteArrayView> pieces{data_};
        // The type is looked at before the record is taken, so the first record that is no
        // CONTINUE stays for the next call of next(). Afterwards data() is the last piece, not the
        // record the call began with.
        while (next_ + 4 <= stream_.size() && u16(stream_, next_) == Continue) {
            next();
            pieces.push_back(data_);
        }
        return pieces;
    }

private:
    QByteArrayView stream_;
    qsizetype next_;
    quint16 type_ = 0;
    QByteArrayView data_;
};

// Reads the fields of a record and its continuations. A string's characters that run on into
// the next piece start there with a new option byte; other fields simply run on.
class Fields {
public:
    // There must be at least one piece, and the start position counts within the first one. Cell
    // records start at 6, past row, column and format.
    explicit Fields(std::vector<QByteArrayView> pieces, qsizetype at = 0) : pieces_(std::move(pieces)), at_(at)
    {
        if (at_ > pieces_.front().size())
            damaged(QStringLiteral("记录太短"));
    }

    bool atEnd()
    {
        // Asking for the end also moves on to the next piece when the current one is used up. The
        // loop passes over empty CONTINUE records, so after a false result there is a byte to read
        // at at_.
        while (at_ == pieces_[piece_].size() && piece_ + 1 < pieces_.size()) {
            ++piece_;
            at_ = 0;
        }
        return at_ == pieces_[piece_].size();
    }
    quint8 u8()
    {
        if (atEnd())
            damaged(QStringLiteral("记录太短"));
        return quint8(pieces_[piece_][at_++]);
    }
    quint16 u16() { return quint16(u8() | u8() << 8); }
    quint32 u32() { return quint32(u16()) | quint32(u16()) << 16; }
    // The count is 64 bits wide because the caller adds a 32-bit length to four bytes for each
    // run, a sum that could overflow 32 bits.
    void skip(quint64 count)
    {
        while (count > 0) {
            if (atEnd())
                damaged(QStringLiteral("记录太短"));
            const quint64 step = std::min<quint64>(count, quint64(pieces_[piece_].size() - at_));
            at_ += qsizetype(step);
            count -= step;
        }
    }
    QByteArray bytes(qsizetype count)
    {
        QByteArray out;
        // The result grows only by bytes that are really there, so a false count ends in an error
        // and not in a huge allocation.
        while (out.size() < count) {
            if (atEnd())
                damaged(QStringLiteral("记录太短"));
            const qsizetype step = std::min(count - out.size(), pieces_[piece_].size() - at_);
            out.append(pieces_[piece_].sliced(at_, step));
            at_ += step;
        }
        return out;
    }
    // count characters, one byte each (their high bytes zero) or two (UTF-16).
    QString characters(qsizetype count, bool twoBytes)
    {
        QString out;
        while (count > 0) {
            // The piece is changed here and not through atEnd(), because the first byte of the
            // next piece is an option byte and no character. It may also change the width: of five
            // characters, three can stand as single bytes, and the other two follow after the
            // option byte 01 as four bytes.
            if (at_ == pieces_[piece_].size()) {
                if (piece_ + 1 == pieces_.size())
                    damaged(QStringLiteral("文字不完整"));
                ++piece_;
                at_ = 0;
                twoBytes = u8() & 1;
            }
            const QByteArrayView p = pieces_[piece_];
            const int width = twoBytes ? 2 : 1;
            // Only whole characters are taken. With 7 bytes left and two-byte characters, three
            // are read; the odd last byte then makes take zero, which is reported instead of
            // looping forever.
            const qsizetype take = std::min(count, (p.size() - at_) / width);
            if (take == 0)
                damaged(QStringLiteral("文字不完整"));
            if (twoBytes) {
                const qsizetype was = out.size();
                out.resize(was + take);
                // Converts from little-endian straight into the string's buffer, which was
                // enlarged just before.
                qFromLittleEndian<quint16>(p.data() + at_, take, out.data() + was);
            } else {
                out.append(QLatin1StringView(p.data() + at_, take));
            }
            at_ += take * width;
            count -= take;
        }
        return out;
    }
    // A BIFF8 string of count characters: its option byte, then the characters.
    QString unicode(qsizetype count) { return characters(count, u8() & 1); }
    // A shared string: length, options, the counts of its formatting runs and phonetic text,
    // the characters, then the runs and the phonetic text (skipped).
    QString richString()
    {
        const quint16 count = u16();
        const quint8 options = u8();
        // Both counts stand before the characters and are there only if their option bit is set.
        // They must be read in this order even though their data is skipped, or the characters
        // would start at the wrong byte.
        const quint16 runs = options & 0x08 ? u16() : 0;
        const quint32 phonetic = options & 0x04 ? u32() : 0;
        QString text = characters(count, options & 1);
        // Four bytes for each formatting run, then the phonetic data. Skipping them puts the
        // position on the next shared string.
        skip(quint64(runs) * 4 + phonetic);
        return text;
    }

private:
    std::vector<QByteArrayView> pieces_;
    size_t piece_ = 0;
    qsizetype at_;
};

} // namespace

XlsWorkbook::XlsWorkbook(QByteArray stream) : stream_(std::move(stream))
{
    Records records(stream_, 0);
    // The stream must open with a BOF record, whose first two bytes give the version that decides
    // how all later strings are read.
    if (!records.next() || records.type() != Bof || records.data().size() < 4)
        throw SourceError(QStringLiteral("不是Excel 97-2003工作簿"));
    const quint16 version = u16(records.data(), 0);
    if (version != 0x0600 && version != 0x0500)
        throw SourceError(QStringLiteral("工作簿的版本太旧（只能读取Excel 5.0及以后的版本）"));
    biff8_ = version == 0x0600;
    QHash<int, bool> dateFormats;
    std::vector<quint16> xfFormats;
    bool ended = false;
    // Stops at the first EOF, which closes the globals. The records of the sheets come after it
    // and are left to readCells().
    while (!ended && records.next()) {
        const QByteArrayView d = records.data();
        switch (records.type()) {
        case Eof:
            ended = true;
            break;
        case FilePass:
            throw SourceError(QStringLiteral("有密码保护"));
        case CodePageRecord:
            // Byte strings are decoded as they are met, so this page applies to the names and
            // format codes that follow it. Until then 1252 is used.
            if (d.size() >= 2)
                codePage_ = u16(d, 0);
            break;
        case DateMode:
            date1904_ = d.size() >= 2 && u16(d, 0) == 1;
            break;
        case Format: {
            Fields f({d});
            const quint16 id = f.u16();
            // The length of the code takes two bytes in BIFF8 and one in BIFF5, where the text is
            // in the workbook's code page.
            const QString code = biff8_ ? f.unicode(f.u16()) : byteText(f.bytes(f.u8()));
            dateFormats.insert(id, isDateFormatCode(code));
            break;
        }
        case Xf:
            if (d.size() < 4)
                damaged(QStringLiteral("单元格格式"));
            // Cells name their format by its position among the XF records, so each one adds an
            // entry, in stream order.
            xfFormats.push_back(u16(d, 2));
            break;
        case BoundSheet: {
            Fields f({d});
            const quint32 offset = f.u32();
            f.u8(); // visibility
            const quint8 kind = f.u8();
            const quint8 length = f.u8();
            const QString name = biff8_ ? f.unicode(length) : byteText(f.bytes(length));
            // Names and offsets are added together or not at all, since a sheet's number indexes
            // both lists.
            if (kind != 0)
                break; // a chart, macro or module sheet
            // This only proves that the position lies in the stream; readCells() checks that a
            // sheet begins there.
            if (offset >= quint32(stream_.size()))
                damaged(QStringLiteral("工作表“%1”的位置").arg(name));
            names_.append(name);
            offsets_.push_back(offset);
            break;
        }
        case Sst: {
            // The table usually outgrows one record, so its CONTINUE records are read along with
            // it. If it holds fewer strings than stated, a cell that refers to a missing one is
            // refused later.
            Fields f(records.withContinues());
            f.u32(); // references
            const quint32 unique = f.u32();
            // The count is the file's word: strings are read while the records hold them.
            while (quint32(strings_.size()) < unique && !f.atEnd())
                strings_.append(f.richString());
            break;
        }
        default:
            break;
        }
    }
    if (!ended)
        throw SourceError(QStringLiteral("文件不完整（可能被截断）"));
    dateXf_.reserve(xfFormats.size());
    // Resolved after the loop, so the order of FORMAT and XF records does not matter. A format
    // defined in the file takes precedence over the built-in one with the same number.
    for (quint16 id : xfFormats)
        dateXf_.push_back(dateFormats.contains(id) ? dateFormats.value(id) : isBuiltInDateFormat(id));
}

// Decodes the one-byte texts of BIFF5 workbooks; BIFF8 strings go through Fields::unicode()
// instead.
QString XlsWorkbook::byteText(QByteArrayView bytes) const
{
    // Code pages that name no single-byte table of iconv's read as Windows Latin 1.
    const int page = codePage_ == 367 || codePage_ == 1200 || codePage_ >= 32768 ? 1252 : codePage_;
    bool ok = false;
    QString text = CodePage(page).decode(bytes, &ok);
    if (!ok)
        throw SourceError(QStringLiteral("文字的代码页不能识别"));
    return text;
}

// Walks the records of one sheet and keeps no state in the workbook, so the same sheet can be read
// again with the same result. An exception thrown by the sink passes through to the caller, which
// sheetTable() relies on.
void XlsWorkbook::readCells(int sheet, const CellSink& cell) const
{
    const QString& name = names_[sheet];
    auto bad = [&](const QString& what) { damaged(QStringLiteral("工作表“%1”的%2").arg(name, what)); };
    Records records(stream_, offsets_[size_t(sheet)]);
    if (!records.next() || records.type() != Bof)
        bad(QStringLiteral("位置"));

    // The common gate for cells: the column is checked first, so a bad one is an error even for a
    // blank cell. Invalid values and empty texts are then dropped.
    auto put = [&](quint16 row, quint16 column, const QVariant& value) {
        if (column >= MaxColumns)
            bad(QStringLiteral("列号"));
        if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
            return;
        cell(row, column, value);
    };
    // A format index beyond the known ones is not an error; the value stays a plain number.
    auto number = [&](quint16 xf, double d) {
        return xf < dateXf_.size() && dateXf_[xf] ? serialToDate(d, date1904_) : QVariant(d);
    };
    // Must come before the fixed offsets of a record are read, because u16(), u32() and f64() do
    // not check the length.
    auto need = [&](qsizetype size) {
        if (records.data().size() < size)
            bad(QStringLiteral("单元格"));
    };

    // Embedded charts open substreams of their own; the sheet ends at its own EOF.
    int depth = 1;
    bool formulaText = false; // the last formula's text result follows in a STRING record
    quint16 formulaRow = 0, formulaColumn = 0;
    while (depth > 0) {
        if (!records.next())
            throw SourceError(QStringLiteral("文件不完整（可能被截断）"));
        const QByteArrayView d = records.data();
        const quint16 type = records.type();
        if (type == Bof) {
            ++depth;
            continue;
        }
        if (type == Eof) {
            --depth;
            continue;
        }
        // Records of an embedded substream are passed over, so they cannot be taken for cells of
        // the sheet.
        if (depth > 1)
            continue;
        switch (type) {
        case LabelSst: {
            need(10);
            // Cell records start with row, column and format index, two bytes each; the contents
            // follow at byte 6.
            const quint32 index = u32(d, 6);
            if (index >= quint32(strings_.size()))
                bad(QStringLiteral("共享字符串"));
            put(u16(d, 0), u16(d, 2), strings_[qsizetype(index)]);
            break;
        }
        case Label:
        case RString: {
            // Starting at 6 also proves that the row and the column read below are within the
            // record.
            Fields f({d}, 6);
            const quint16 count = f.u16();
            put(u16(d, 0), u16(d, 2), biff8_ ? f.unicode(count) : byteText(f.bytes(count)));
            break;
        }
        case Number:
            need(14);
            put(u16(d, 0), u16(d, 2), number(u16(d, 4), f64(d, 6)));
            break;
        case Rk:
            need(10);
            put(u16(d, 0), u16(d, 2), number(u16(d, 4), rkValue(u32(d, 6))));
            break;
        case MulRk: {
            need(12);
            // Row and first column take four bytes, then come six for each cell (format and RK
            // number), then two for the last column. A record of 18 bytes holds (18 - 6) / 6 = 2
            // cells; if the first column is 3, the last must be 4.
            const qsizetype count = (d.size() - 6) / 6;
            const quint16 first = u16(d, 2);
            if ((d.size() - 6) % 6 != 0 || u16(d, d.size() - 2) != first + count - 1)
                bad(QStringLiteral("单元格"));
            for (qsizetype i = 0; i < count; ++i)
                put(u16(d, 0), quint16(first + i), number(u16(d, 4 + 6 * i), rkValue(u32(d, 6 + 6 * i))));
            break;
        }
        case BoolErr:
            need(8);
            // Byte 7 tells whether byte 6 is an error code or a Boolean. An error becomes an
            // invalid value, which put() drops.
            put(u16(d, 0), u16(d, 2), uchar(d[7]) ? QVariant() : QVariant(uchar(d[6]) != 0));
            break;
        case Formula: {
            need(20);
            // Forgets a formula whose text never came, so that a later STRING record is not given
            // to the wrong cell.
            formulaText = false;
            // The eight result bytes are a double unless the last two are FFFF. In that case byte
            // 6 gives the kind: 0 is a text that follows in its own record, 1 a Boolean in byte 8;
            // other kinds leave no value.
            if (u16(d, 12) != 0xFFFF) {
                put(u16(d, 0), u16(d, 2), number(u16(d, 4), f64(d, 6)));
            } else if (uchar(d[6]) == 0) {
                formulaText = true;
                formulaRow = u16(d, 0);
                formulaColumn = u16(d, 2);
            } else if (uchar(d[6]) == 1) {
                put(u16(d, 0), u16(d, 2), uchar(d[8]) != 0);
            }
            break;
        }
        case StringRecord: {
            // The text is read even when no formula waits for it, which also takes its CONTINUE
            // records off the stream.
            Fields f(records.withContinues());
            const quint16 count = f.u16();
            const QString text = biff8_ ? f.unicode(count) : byteText(f.bytes(count));
            if (formulaText)
                put(formulaRow, formulaColumn, text);
            formulaText = false;
            break;
        }
        default:
            break;
        }
    }
}

// Tries the cheap way first, without keeping a list of cells. The private exception ends that
// pass, and the half-filled builder is destroyed with it before the second pass begins.
std::shared_ptr<ExternalTable> XlsWorkbook::sheetTable(int sheet, const QString& readOnlyReason) const
{
    // Excel writes a sheet's cells row by row, and the builder takes them as they come. Some
    // other writers put cells in the order they were given; such a sheet is read again, its cells
    // sorted by row.
    struct OutOfOrder {};
    try {
        SheetBuilder builder(names_[sheet]);
        int lastRow = 0;
        readCells(sheet, [&](int row, int column, const QVariant& value) {
            // Rows 0, 1, 5, 3 stop at the 3. Several cells in the same row are fine, in whatever
            // column order.
            if (row < lastRow)
                throw OutOfOrder();
            lastRow = row;
            // Records count rows from 0, while the builder is given rows from 1, as the xlsx
            // reader does too.
            builder.add(row + 1, column, value);
        });
        return builder.finish(readOnlyReason);
    } catch (const OutOfOrder&) {
    }
    struct Cell {
        int row;
        int column;
        QVariant value;
    };
    std::vector<Cell> cells;
    readCells(sheet, [&](int row, int column, const QVariant& value) { cells.push_back({row, column, value}); });
    // The sort is stable, so cells of one row keep the order of their records.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.row < b.row; });
    SheetBuilder builder(names_[sheet]);
    for (const Cell& c : cells)
        builder.add(c.row + 1, c.column, c.value);
    return builder.finish(readOnlyReason);
}

} // namespace zel::sources
