// The records of an Excel workbook stream that the fixtures do not hold, written by hand: strings
// continued in a CONTINUE record, RK and MULRK numbers, formula results, Booleans and errors,
// dates by format and date system, Excel 5.0 texts in their code page, embedded chart
// substreams, and streams that end early.

#include "SourcesTestUtil.h"

#include "platform/sources/CodePage.h"
#include "platform/sources/XlsWorkbook.h"

#include <QMap>

#include <cstring>

using namespace zel::sources;

namespace {

QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

QByteArray le32(quint32 v)
{
    return le16(int(v & 0xFFFF)) + le16(int(v >> 16));
}

QByteArray f64(double d)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &d, 8);
    return b;
}

QByteArray utf16(const QString& s)
{
    QByteArray b;
    for (QChar c : s)
        b += le16(c.unicode());
    return b;
}

QByteArray record(int type, const QByteArray& data)
{
    return le16(type) + le16(int(data.size())) + data;
}

QByteArray cell(int row, int column, int xf)
{
    return le16(row) + le16(column) + le16(xf);
}

QByteArray gbk(const QString& s)
{
    return CodePage(936).encode(s);
}

// A BIFF8 text: length, option byte (two-byte characters), characters.
QByteArray text8(const QString& s)
{
    return le16(int(s.size())) + '\x01' + utf16(s);
}

QByteArray number(int row, int column, double d, int xf = 0)
{
    return record(0x0203, cell(row, column, xf) + f64(d));
}

// A one-sheet workbook: the globals' own records, then the sheet's records between its BOF
// and EOF. A BIFF5 workbook names its sheet in GBK.
QByteArray workbook(const QByteArray& globals, const QByteArray& sheet, bool biff8 = true, int kind = 0)
{
    const int version = biff8 ? 0x0600 : 0x0500;
    const QByteArray bof = le16(version) + le16(5) + QByteArray(biff8 ? 12 : 4, '\0');
    const QByteArray name = biff8 ? QByteArray(1, char(2)) + '\x01' + utf16(QStringLiteral("表一"))
                                  : QByteArray(1, char(4)) + gbk(QStringLiteral("表一"));
    auto build = [&](quint32 at) {
        return record(0x0809, bof) + globals + record(0x0085, le32(at) + '\0' + char(kind) + name) + record(0x000A, {});
    };
    const QByteArray head = build(0);
    return build(quint32(head.size())) + record(0x0809, le16(version) + le16(0x10) + QByteArray(biff8 ? 12 : 4, '\0'))
        + sheet;
}

QByteArray sheetEnd()
{
    return record(0x000A, {});
}

} // namespace

class XlsWorkbookTest : public QObject {
    Q_OBJECT

private slots:
    void records_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("rows");

        // "ABC" one byte each in the SST record, "张三" as two-byte characters after the
        // CONTINUE record's own option byte; the count of the SST says two strings.
        const QByteArray sst = record(0x00FC, le32(2) + le32(2) + le16(5) + '\0' + "ABC")
            + record(0x003C, QByteArray(1, '\x01') + utf16(QStringLiteral("张三")) + le16(2) + '\0' + "XY");
        QTest::newRow("shared string continued")
            << workbook(sst,
                        record(0x00FD, cell(0, 0, 0) + le32(0)) + record(0x00FD, cell(0, 1, 0) + le32(1)) + sheetEnd())
            << QStringList{"ABC张三|XY"};

        const QByteArray rks = le16(0) + le32(5u << 2 | 2) + le16(0) + le32(1234u << 2 | 3) + le16(0)
            + le32(0x3FF80000);
        QTest::newRow("RK and MULRK") << workbook({},
                                                  record(0x00BD, le16(1) + le16(0) + rks + le16(2))
                                                      + record(0x027E, cell(0, 0, 0) + le32(quint32(-7) << 2 | 2))
                                                      + sheetEnd())
                                      << QStringList{"-7", "5|12.34|1.5"};

        const QByteArray special = QByteArray("\xFF\xFF", 2);
        QTest::newRow("formula results") << workbook(
            {},
            record(0x0006, cell(0, 0, 0) + f64(2.5) + QByteArray(8, '\0'))
                + record(0x0006, cell(0, 1, 0) + QByteArray(6, '\0') + special + QByteArray(8, '\0'))
                + record(0x0207, text8(QStringLiteral("合计")))
                + record(0x0006, cell(0, 2, 0) + QByteArray("\x01\0\x01\0\0\0", 6) + special + QByteArray(8, '\0'))
                + record(0x0006, cell(0, 3, 0) + QByteArray("\x02\0\x07\0\0\0", 6) + special + QByteArray(8, '\0'))
                + record(0x0205, cell(0, 4, 0) + '\0' + '\0') + record(0x0205, cell(0, 5, 0) + '\x2A' + '\x01')
                + sheetEnd()) << QStringList{"2.5|合计|true|NULL|false"};

        // XF 0 a built-in date format, XF 1 a format of the file's own with a time.
        const QByteArray formats = record(0x041E, le16(164) + text8(QStringLiteral("yyyy-mm-dd hh:mm")))
            + record(0x00E0, le16(0) + le16(14) + QByteArray(16, '\0'))
            + record(0x00E0, le16(0) + le16(164) + QByteArray(16, '\0'))
            + record(0x00E0, le16(0) + le16(2) + QByteArray(16, '\0'));
        QTest::newRow("dates by format") << workbook(formats,
                                                     number(0, 0, 43101, 0) + number(0, 1, 43101.5, 1)
                                                         + number(0, 2, 43101, 2) + sheetEnd())
                                         << QStringList{"2018-01-01|2018-01-01T12:00:00.000|43101"};
        QTest::newRow("1904 date system")
            << workbook(record(0x0022, le16(1)) + formats, number(0, 0, 0, 0) + sheetEnd())
            << QStringList{"1904-01-01"};

        QTest::newRow("Excel 5.0 texts in GBK")
            << workbook(record(0x0042, le16(936)),
                        record(0x0204, cell(0, 0, 0) + le16(4) + gbk(QStringLiteral("张三"))) + number(2, 1, 7)
                            + sheetEnd(),
                        false)
            << QStringList{"张三", "NULL|7"};
        QTest::newRow("Excel 5.0 bytes of no character")
            << workbook(record(0x0042, le16(936)), record(0x0204, cell(0, 0, 0) + le16(2) + "\xFF\xFF") + sheetEnd(),
                        false)
            << QStringList{"ERROR 代码页"};

        // A chart inside the sheet: its substream's records are not the sheet's cells.
        QTest::newRow("embedded chart") << workbook({},
                                                    number(0, 0, 1)
                                                        + record(0x0809,
                                                                 le16(0x0600) + le16(0x20) + QByteArray(12, '\0'))
                                                        + number(0, 1, 2) + sheetEnd() + number(0, 2, 3) + sheetEnd())
                                        << QStringList{"1|NULL|3"};

        QTest::newRow("sheet without its end") << workbook({}, number(0, 0, 1)) << QStringList{"ERROR 截断"};
        QTest::newRow("text longer than its record")
            << workbook({},
                        record(0x0204, cell(0, 0, 0) + le16(40) + '\x01' + utf16(QStringLiteral("张三"))) + sheetEnd())
            << QStringList{"ERROR 文字不完整"};
        QTest::newRow("column beyond the sheet")
            << workbook({}, number(0, 256, 1) + sheetEnd()) << QStringList{"ERROR 列号"};
        QTest::newRow("MULRK whose last column lies")
            << workbook({}, record(0x00BD, le16(0) + le16(0) + rks + le16(9)) + sheetEnd())
            << QStringList{"ERROR 单元格"};
        QTest::newRow("shared string beyond the list")
            << workbook(sst, record(0x00FD, cell(0, 0, 0) + le32(2)) + sheetEnd()) << QStringList{"ERROR 共享字符串"};
        QTest::newRow("password") << workbook(record(0x002F, QByteArray(6, '\0')), sheetEnd())
                                  << QStringList{"ERROR 密码"};
    }

    void records()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, rows);
        QStringList got;
        try {
            const XlsWorkbook book(stream);
            QCOMPARE(book.sheetNames(), QStringList{QStringLiteral("表一")});
            // The cells as rows: the first row, then every row with a value, up to its last value.
            QMap<int, QVariantList> grid{{0, {}}};
            book.readCells(0, [&](int row, int column, const QVariant& value) {
                QVariantList& cells = grid[row];
                if (cells.size() <= column)
                    cells.resize(column + 1);
                cells[column] = value;
            });
            for (const QVariantList& row : std::as_const(grid))
                got.append(sourcestest::rowText(row));
        } catch (const SourceError& e) {
            got = QStringList{QStringLiteral("ERROR ") + e.message()};
        }
        if (rows.size() == 1 && rows[0].startsWith(QLatin1String("ERROR"))) {
            QVERIFY2(got.size() == 1 && got[0].startsWith(QLatin1String("ERROR")) && got[0].contains(rows[0].mid(6)),
                     qPrintable(got.join(u'\n')));
        } else {
            QCOMPARE(got, rows);
        }
    }

    // A sheet whose cells were written out of row order (as some other programs write them) is
    // a table in row order: the captions from its first row, the rows after them.
    void cellsOutOfRowOrder()
    {
        const XlsWorkbook book(
            workbook({}, number(2, 0, 3) + number(0, 0, 1) + number(1, 1, 2) + number(1, 0, 4) + sheetEnd()));
        const std::shared_ptr<ExternalTable> table = book.sheetTable(0, QStringLiteral("只读"));
        QCOMPARE(sourcestest::columnNames(*table), (QStringList{"1", "F2"}));
        QCOMPARE(sourcestest::allRows(*table), (QStringList{"4|2", "3|NULL"}));
    }

    // Only worksheets are tables: a chart sheet is left out of the list.
    void chartSheetLeftOut()
    {
        const XlsWorkbook book(workbook({}, sheetEnd(), true, 2));
        QVERIFY(book.sheetNames().isEmpty());
    }
};

QTEST_GUILESS_MAIN(XlsWorkbookTest)
#include "XlsWorkbookTest.moc"
