// Malformed files: truncated, in the wrong code page, or with a header that lies about the size.
// Each gives a clear error or reads exactly what the whole file holds; none reads part of its
// rows silently, and none crashes.

#include "SourcesTestUtil.h"

#include "platform/sources/CodePage.h"
#include "platform/sources/CsvTable.h"
#include "platform/sources/DbfTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

using namespace zel::sources;

namespace {

// Every table of the file as text, or "ERROR" and the message.
QString readAllOf(const QString& path)
{
    try {
        auto source = openSourceFile(path);
        QStringList out;
        for (const QString& name : source->tableNames()) {
            if (!name.compare(tableNameOfFile(path), Qt::CaseInsensitive) || tableNameOfFile(path).isEmpty())
                out.append(name + u':' + sourcestest::allRows(*source->table(name)).join(u'\n'));
        }
        return out.join(QStringLiteral("\n\n"));
    } catch (const SourceError& e) {
        return QStringLiteral("ERROR ") + e.message();
    }
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void put16(QByteArray& b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A zip package of the parts given, as bytes.
QByteArray package(const QList<std::pair<const char*, QByteArray>>& parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.zip"));
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : parts) {
        auto* copy = static_cast<char*>(malloc(size_t(data.size())));
        memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t* s = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
        zip_file_add(z, name, s, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
    return readFile(path);
}

const QByteArray WorkbookRels =
    "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

QByteArray xlsx(const QByteArray& sheet, const QByteArray& sharedStrings)
{
    return package(
        {{"xl/workbook.xml",
          "<workbook xmlns:r=\"r\"><sheets><sheet name=\"表1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels", WorkbookRels},
         {"xl/worksheets/sheet1.xml", sheet},
         {"xl/sharedStrings.xml", sharedStrings}});
}

} // namespace

class MalformedSourcesTest : public QObject {
    Q_OBJECT

private slots:
    // A cut anywhere: an error or the whole content, never a part of the rows.
    void truncated_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f :
             {"设备管理.dbf", "设备管理-已删除.dbf", "人员档案.xls", "多表.xls", "人员档案.xlsx",
              "access/indexTestV2000.mdb", "access/testUnicodeCompV2003.mdb", "paradox/GENERAL.DB", "paradox/date7.db"})
            QTest::newRow(f) << QString::fromUtf8(f);
    }

    void truncated()
    {
        REQUIRE_FIXTURES(fixtures);
        QFETCH(QString, file);
        const QString original = fixtures + u'/' + file;
        const QString whole = readAllOf(original);
        QVERIFY2(!whole.startsWith(QLatin1String("ERROR")), qPrintable(whole));
        const QByteArray bytes = readFile(original);
        QTemporaryDir dir;
        const QString path = dir.filePath(QFileInfo(file).fileName());
        QList<qsizetype> cuts = {0, 1, 16, 31, 32, 100, 511, 512};
        for (int i = 1; i < 16; ++i)
            cuts.append(bytes.size() * i / 16);
        cuts.append(bytes.size() - 2);
        int errors = 0;
        for (qsizetype cut : cuts) {
            if (cut < 0 || cut >= bytes.size())
                continue;
            writeFile(path, bytes.left(cut));
            const QString got = readAllOf(path);
            if (got.startsWith(QLatin1String("ERROR"))) {
                ++errors;
                QVERIFY2(got.size() > 20, qPrintable(got));
            } else {
                QVERIFY2(got == whole,
                         qPrintable(QStringLiteral("cut at %1 read part of the file:\n%2").arg(cut).arg(got)));
            }
        }
        QVERIFY(errors > 0);
    }

    void dbfHeaderLies_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("more records than the file holds") << 4 << qint64(13) << "文件头说有13条记录";
        QTest::newRow("huge record count") << 4 << qint64(0xFFFFFFFF) << "文件头说有";
        QTest::newRow("header longer than the file") << 8 << qint64(60000) << "文件头的长度";
        QTest::newRow("record length disagrees") << 10 << qint64(73) << "字段宽度之和";
        QTest::newRow("unknown version") << 0 << qint64(0x07) << "版本字节";
    }

    void dbfHeaderLies()
    {
        REQUIRE_FIXTURES(fixtures);
        QFETCH(int, field);
        QFETCH(qint64, value);
        QFETCH(QString, message);
        QByteArray bytes = readFile(fixtures + QStringLiteral("/设备管理.dbf"));
        if (field == 4)
            put32(bytes, 4, quint32(value));
        else if (field == 0)
            bytes[0] = char(value);
        else
            put16(bytes, field, int(value));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lie.dbf"));
        writeFile(path, bytes);
        const QString got = readAllOf(path);
        QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(message), qPrintable(got));
    }

    void paradoxHeaderLies_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<quint32>("value");
        QTest::newRow("more records") << 0x06 << 4 << 4u;
        QTest::newRow("more blocks than the file") << 0x0C << 2 << 9u;
        QTest::newRow("record size") << 0x00 << 2 << 40u;
        QTest::newRow("block chain loops") << 0x800 << 2 << 1u; // the first block names itself next
        QTest::newRow("no records, though the chain holds three") << 0x06 << 4 << 0u;
        QTest::newRow("block size") << 0x05 << 1 << 0u;
        QTest::newRow("password") << 0x25 << 4 << 0xFF08FF00u;
        QTest::newRow("BCD field, 17 bytes, in a record of 37") << 0x78 << 1 << 0x17u;
        QTest::newRow("version unknown") << 0x39 << 1 << 15u;
        QTest::newRow("money field of 16 bytes") << 0x7A << 4 << 0x10051101u; // NAME 17 bytes, MONEYS 16
    }

    void paradoxHeaderLies()
    {
        REQUIRE_FIXTURES(fixtures);
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(quint32, value);
        QByteArray bytes = readFile(fixtures + QStringLiteral("/paradox/GENERAL.DB"));
        if (width == 4)
            put32(bytes, offset, value);
        else if (width == 2)
            put16(bytes, offset, int(value));
        else
            bytes[offset] = char(value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("LIE.DB"));
        writeFile(path, bytes);
        const QString got = readAllOf(path);
        QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(QStringLiteral("Paradox")), qPrintable(got));
    }

    // A BCD value whose first byte gives other decimals than its field is refused (pxlib would
    // lose the memory of its text); one that agrees reads.
    void paradoxBcdDecimals_data()
    {
        QTest::addColumn<char>("head");
        QTest::addColumn<QString>("expected");
        QTest::newRow("field's decimals") << '\xC2' << "GENERAL:0.34|Mari|100";
        QTest::newRow("other decimals") << '\xC5' << "ERROR 第1条记录的数值已损坏";
    }

    void paradoxBcdDecimals()
    {
        REQUIRE_FIXTURES(fixtures);
        QFETCH(char, head);
        QFETCH(QString, expected);
        QByteArray bytes = readFile(fixtures + QStringLiteral("/paradox/GENERAL.DB"));
        put16(bytes, 0, 50);  // records of 50 bytes:
        bytes[0x78] = '\x17'; // ID a BCD of 2 decimals (17 bytes), NAME, MONEYS
        bytes[0x79] = 2;
        put32(bytes, 6, 1); // one record, alone in the first block
        put16(bytes, 0x804, 0);
        QByteArray record(17, '\0');
        record[0] = head;
        record[16] = '\x34';
        record += QByteArray("Mari").leftJustified(25, '\0') + QByteArray::fromHex("c059000000000000");
        bytes.replace(0x806, record.size(), record);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("GENERAL.DB"));
        writeFile(path, bytes);
        const QString got = readAllOf(path);
        QVERIFY2(got == expected
                     || (expected.startsWith(QLatin1String("ERROR")) && got.startsWith(QLatin1String("ERROR"))
                         && got.contains(expected.mid(6))),
                 qPrintable(got));
    }

    // A timestamp field whose value lies beyond the calendar reads as no date.
    void paradoxTimestampBeyondTheCalendar()
    {
        REQUIRE_FIXTURES(fixtures);
        QByteArray bytes = readFile(fixtures + QStringLiteral("/paradox/GENERAL.DB"));
        QCOMPARE(bytes.mid(0x7C, 2), QByteArray("\x05\x08", 2));                    // MONEYS, money of 8 bytes
        bytes[0x7C] = '\x15';                                                       // now a timestamp
        bytes.replace(0x823, 8, QByteArray("\xFE\x37\xE4\x3C\x88\x00\x75\x9C", 8)); // 1e300 ms in the first record
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("GENERAL.DB"));
        writeFile(path, bytes);
        const QString got = readAllOf(path);
        QVERIFY2(got.startsWith(QStringLiteral("GENERAL:1|Mari|NULL\n")), qPrintable(got));
    }

    void xlsxLies_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("message");
        const QByteArray head = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
        QTest::newRow("shared string beyond the list")
            << head + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>7</v></c></row></sheetData></worksheet>"
            << "共享字符串";
        QTest::newRow("cell at the far corner")
            << head + "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row></sheetData></worksheet>"
            << "数据区域太大";
        QTest::newRow("cell beyond the sheet")
            << head + "<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row></sheetData></worksheet>"
            << "单元格位置";
        QTest::newRow("rows out of order") << head + "<row r=\"3\"/><row r=\"2\"/></sheetData></worksheet>"
                                           << "行号";
        QTest::newRow("truncated xml") << head + "<row r=\"2\"><c r=\"A2\"><v>1"
                                       << "已损坏";
        QTest::newRow("number that is no number")
            << head + "<row r=\"2\"><c r=\"A2\"><v>abc</v></c></row></sheetData></worksheet>"
            << "不是数字";
    }

    void xlsxLies()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lie.xlsx"));
        writeFile(path, xlsx(sheet, "<sst><si><t>姓名</t></si></sst>"));
        const QString got = readAllOf(path);
        QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(message), qPrintable(got));
        // The same workbook with a sound sheet reads.
        writeFile(
            path,
            xlsx("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>张三</t></is></c></row></sheetData></worksheet>",
                 "<sst><si><t>姓名</t></si></sst>"));
        QCOMPARE(readAllOf(path), QStringLiteral("表1:张三"));
    }

    // Workbooks that expand far beyond their size, or hold a text no cell holds: each is refused
    // with a message naming the part, from the sizes the archive states before anything is
    // expanded, or as soon as the text passes Excel's own limit of a cell.
    void xlsxSizeLimits_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("sharedStrings");
        QTest::addColumn<QString>("message");
        const QByteArray head = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"";
        const QByteArray tail = "</c></row></sheetData></worksheet>";
        const QByteArray plainSheet = head + "s\"><v>0</v>" + tail;
        QTest::newRow("one cell of 20 MB")
            << head + "inlineStr\"><is><t>" + QByteArray(20 << 20, 'a') + "</t></is>" + tail
            << QByteArray("<sst><si><t>姓名</t></si></sst>") << "“xl/worksheets/sheet1.xml”解压后是压缩时的100倍以上";
        QTest::newRow("two million shared strings")
            << plainSheet << "<sst>" + QByteArray("<si><t/></si>").repeated(2 << 20) + "</sst>"
            << "“xl/sharedStrings.xml”解压后是压缩时的100倍以上";
        QTest::newRow("cell of 40,000 characters")
            << head + "inlineStr\"><is><t>" + QByteArray("0123456789").repeated(4000) + "</t></is>" + tail
            << QByteArray("<sst><si><t>姓名</t></si></sst>") << "单元格“A1”超过32767个字符";
        QTest::newRow("shared string of 40,000 characters")
            << plainSheet << "<sst><si><t>" + QByteArray("0123456789").repeated(4000) + "</t></si></sst>"
            << "共享字符串第1项超过32767个字符";
    }
    void xlsxSizeLimits()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, sharedStrings);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bomb.xlsx"));
        writeFile(path, xlsx(sheet, sharedStrings));
        const QString got = readAllOf(path);
        QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(message)
                     && got.contains(QStringLiteral("bomb.xlsx")),
                 qPrintable(got.left(300)));
    }

    // Bytes of 人员档案.xls changed: the compound file's directory, sector table and the records
    // of its workbook stream lie. Each is refused with a message naming the file.
    void xlsDamaged_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("was");
        QTest::addColumn<QByteArray>("now");
        QTest::addColumn<QString>("message");
        QTest::newRow("directory name longer than its field")
            << 0x22C1 << QByteArray(1, '\0') << QByteArray("\x80") << "目录";
        QTest::newRow("sector chain loops")
            << 0x208 << QByteArray("\x03\0\0\0", 4) << QByteArray("\x02\0\0\0", 4) << "扇区链";
        QTest::newRow("shared string longer than its record")
            << 0xAF8 << QByteArray("\x02\0", 2) << QByteArray("\xFF\xFF") << "文字不完整";
        QTest::newRow("shared string beyond the list")
            << 0x1211 << QByteArray(4, '\0') << QByteArray("\xFF\xFF\0\0", 4) << "共享字符串";
        QTest::newRow("sheet beyond the stream")
            << 0xA6A << QByteArray("\xC0\x08\0\0", 4) << QByteArray("\xFF\xFF\xFF\x7F") << "位置";
        QTest::newRow("password") << 0x6E2 << QByteArray("\x22\0", 2) << QByteArray("\x2F\0", 2) << "密码";
    }

    void xlsDamaged()
    {
        REQUIRE_FIXTURES(fixtures);
        QFETCH(int, offset);
        QFETCH(QByteArray, was);
        QFETCH(QByteArray, now);
        QFETCH(QString, message);
        QByteArray bytes = readFile(fixtures + QStringLiteral("/人员档案.xls"));
        QCOMPARE(bytes.mid(offset, was.size()), was);
        bytes.replace(offset, now.size(), now);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("人员档案.xls"));
        writeFile(path, bytes);
        const QString got = readAllOf(path);
        QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(message)
                     && got.contains(QStringLiteral("人员档案.xls")),
                 qPrintable(got));
    }

    // A package that is no workbook (only the workbook's relationships) is refused; the archive
    // it opened is closed again (the sanitizer build's leak check sees it otherwise).
    void xlsxWithoutWorkbook()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rels.xlsx"));
        writeFile(path, package({{"xl/_rels/workbook.xml.rels", WorkbookRels}}));
        const QString got = readAllOf(path);
        QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(QStringLiteral("缺少部件xl/workbook.xml")),
                 qPrintable(got));
    }

    // A sheet whose cells lie far apart: a header and rows of one cell in the last column. Its
    // area is refused with a message, from a declared dimension over the limit before any cell is
    // read (naming the declared size), or without one as soon as the rows read reach the limit
    // (naming row 3,052, where reading stopped, not the sheet's 100,001 rows), never after
    // widening every row.
    void xlsxSparseSheetRefused_data()
    {
        QTest::addColumn<QByteArray>("dimension");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("message");
        QTest::newRow("declared dimension")
            << QByteArray("<dimension ref=\"A1:XFD100001\"/>") << 3 << "数据区域太大（100001行×16384列）";
        QTest::newRow("no dimension") << QByteArray() << 100001 << "数据区域太大：读到第3052行时，数据已占16384列";
    }
    void xlsxSparseSheetRefused()
    {
        QFETCH(QByteArray, dimension);
        QFETCH(int, rows);
        QFETCH(QString, message);
        QByteArray sheet = "<worksheet>" + dimension + "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
        for (int r = 2; r <= rows; ++r)
            sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r)
                + "\"><v>1</v></c></row>";
        sheet += "</sheetData></worksheet>";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sparse.xlsx"));
        writeFile(path, xlsx(sheet, "<sst><si><t>姓名</t></si></sst>"));
        const QString got = readAllOf(path);
        QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(message), qPrintable(got));
    }

    // Cells far apart within the limit, out of order in their row and repeated: each lands in its
    // column, the last value of a cell counting.
    void xlsxSparseCells()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("far.xlsx"));
        writeFile(path,
                  xlsx("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                       "<c r=\"C1\" t=\"inlineStr\"><is><t>备注</t></is></c></row>"
                       "<row r=\"3\"><c r=\"XFD3\"><v>7</v></c></row>"
                       "<row r=\"4\"><c r=\"C4\"><v>1</v></c><c r=\"A4\" t=\"inlineStr\"><is><t>甲</t></is></c>"
                       "<c r=\"C4\" t=\"inlineStr\"><is><t>后值</t></is></c></row></sheetData></worksheet>",
                       "<sst><si><t>姓名</t></si></sst>"));
        auto source = openSourceFile(path);
        auto table = source->table(QStringLiteral("表1"));
        const auto columns = table->columns();
        QCOMPARE(columns.size(), 16384);
        QCOMPARE(columns[0].name, QStringLiteral("姓名"));
        QCOMPARE(columns[2].name, QStringLiteral("备注"));
        QCOMPARE(columns[16383].type, zel::db::FieldType::Float);
        auto cursor = table->rows();
        QVERIFY(cursor->next());
        QCOMPARE(cursor->value(16383).toDouble(), 7.0);
        QVERIFY(cursor->value(0).isNull());
        QVERIFY(cursor->next());
        QCOMPARE(cursor->value(0).toString(), QStringLiteral("甲"));
        QCOMPARE(cursor->value(2).toString(), QStringLiteral("后值"));
        QVERIFY(cursor->value(16383).isNull());
        QVERIFY(!cursor->next());
    }

    // Reading a sheet tells its progress, from 0 to the whole part, and a cancel ends it with
    // ReadCancelled; the sheet then reads again from the start.
    void xlsxReadingProgressAndCancel()
    {
        QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
        for (int r = 2; r <= 20001; ++r)
            sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>"
                + QByteArray::number(r) + "</v></c></row>";
        sheet += "</sheetData></worksheet>";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.xlsx"));
        writeFile(path, xlsx(sheet, "<sst><si><t>编号</t></si></sst>"));
        auto source = openSourceFile(path);
        QList<std::pair<qint64, qint64>> told;
        int calls = 0;
        QVERIFY_THROWS_EXCEPTION(ReadCancelled,
                                 source->readTable(QStringLiteral("表1"), [&](qint64, qint64) { return ++calls < 3; }));
        auto table = source->readTable(QStringLiteral("表1"), [&](qint64 done, qint64 total) {
            told.append({done, total});
            return true;
        });
        QCOMPARE(table->rowCountHint(), 20000);
        QVERIFY(told.size() >= 4);
        QCOMPARE(told.first().first, 0);
        QCOMPARE(told.last().first, qint64(sheet.size()));
        for (qsizetype i = 1; i < told.size(); ++i) {
            QVERIFY(told[i].first >= told[i - 1].first);
            QCOMPARE(told[i].second, qint64(sheet.size()));
        }
    }

    // Memo pointers are block numbers in digits: one past the memo file, however many digits it
    // has, is an error (the product with the block size must not overflow on the way).
    void dbfMemoPointerLies_data()
    {
        QTest::addColumn<QByteArray>("pointer");
        QTest::addColumn<QString>("message");
        QTest::newRow("beyond the memo file") << QByteArray("100") << "备注指针超出备注文件";
        QTest::newRow("19 digits") << QByteArray("1000000000000000000") << "备注指针超出备注文件";
        QTest::newRow("20 digits") << QByteArray("99999999999999999999") << "备注指针超出备注文件";
        QTest::newRow("not a number") << QByteArray("12x") << "备注指针不是数字";
    }

    void dbfMemoPointerLies()
    {
        QFETCH(QByteArray, pointer);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("memo.dbf"));
        // A 20-character text field whose type byte then says memo: its text is the pointer.
        DbfTable::create(path, {{QStringLiteral("NOTE"), 'C', 20, 0}, {QStringLiteral("MORE"), 'M', 10, 0}})
            ->insertRow({QString::fromLatin1(pointer), QStringLiteral("备注")});
        QByteArray bytes = readFile(path);
        QCOMPARE(bytes[32 + 11], 'C');
        bytes[32 + 11] = 'M';
        writeFile(path, bytes);
        const QString got = readAllOf(path);
        QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(message), qPrintable(got));
    }

    void wrongCodePage()
    {
        QTemporaryDir dir;
        // A dBase table that says GBK but holds UTF-8 text.
        const QString dbf = dir.filePath(QStringLiteral("utf8.dbf"));
        DbfTable::create(dbf, {{QStringLiteral("NAME"), 'C', 20, 0}})->insertRow({QStringLiteral("ABC")});
        QByteArray bytes = readFile(dbf);
        const qsizetype at = bytes.indexOf("ABC");
        bytes.replace(at, 3, QStringLiteral("张三丰").toUtf8().left(3));
        writeFile(dbf, bytes);
        QString got = readAllOf(dbf);
        QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(QStringLiteral("代码页")), qPrintable(got));

        // A CSV file in UTF-8, with and without its byte-order mark.
        const QString csv = dir.filePath(QStringLiteral("utf8.csv"));
        for (const QByteArray& start : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
            writeFile(csv, start + QStringLiteral("姓名,单位\r\n张伟,档案局\r\n").toUtf8());
            got = readAllOf(csv);
            QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(QStringLiteral("UTF-8")), qPrintable(got));
        }
    }

    void csvCases_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        auto gbk = [](const QString& s) { return zel::sources::CodePage(936).encode(s); };
        QTest::newRow("quoted, commas and doubled quotes")
            << gbk("姓名,备注\r\n张伟,\"网络,机房\"\r\n赵敏,\"称\"\"赵科\"\"\"\r\n")
            << "张伟|网络,机房\n赵敏|称\"赵科\"";
        QTest::newRow("quoted line break") << gbk("姓名,备注\r\n陈静,\"一行\r\n二行\"\r\n") << "陈静|一行\r\n二行";
        QTest::newRow("text after the closing quote dropped") << gbk("姓名,备注\r\n李娜,\"甲\"乙,丙\r\n") << "李娜|甲";
        QTest::newRow("values trimmed, extra values dropped")
            << gbk("姓名,备注\r\n  刘洋 , 馆藏部 ,多余\r\n") << "刘洋|馆藏部";
        QTest::newRow("empty line is an empty row")
            << gbk("姓名,备注\r\n甲,1\r\n\r\n乙,2\r\n") << "甲|1\nNULL|NULL\n乙|2";
        QTest::newRow("last line without break") << gbk("姓名,备注\r\n甲,1") << "甲|1";
        QTest::newRow("unclosed quote") << gbk("姓名,备注\r\n甲,\"没有结束\r\n") << "ERROR 引号没有结束";
        QTest::newRow("cut inside a character") << gbk("姓名,备注\r\n甲,中").chopped(1) << "ERROR 不是GBK";
        QTest::newRow("no caption line") << QByteArray() << "ERROR 没有标题行";
        QTest::newRow("binary") << QByteArray("a,b\r\n\0\1\2", 8) << "ERROR 不是文本文件";
        // A UTF-8 line in a GBK file: "中文" reads as three well-formed pairs, the middle one without
        // a character; refused at its line, never read garbled.
        QTest::newRow("UTF-8 line in a GBK file")
            << gbk("姓名,备注\r\n甲,1\r\n") + QStringLiteral("中文\r\n").toUtf8() << "ERROR 第3行有不是GBK";
        QByteArray wide = "a1";
        for (int i = 2; i <= 1024; ++i)
            wide += ",a" + QByteArray::number(i);
        QTest::newRow("1024 columns") << wide + "\r\n1,2\r\n"
                                      << "ERROR 有1024列，超过了1023列";
    }

    void csvCases()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.csv"));
        writeFile(path, bytes);
        const QString got = readAllOf(path);
        if (expected.startsWith(QLatin1String("ERROR"))) {
            QVERIFY2(got.startsWith(QLatin1String("ERROR")) && got.contains(expected.mid(6)), qPrintable(got));
        } else {
            QCOMPARE(got, QStringLiteral("t:") + expected);
        }
    }
};

QTEST_GUILESS_MAIN(MalformedSourcesTest)
#include "MalformedSourcesTest.moc"
