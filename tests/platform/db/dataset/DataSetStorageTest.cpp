// The parts of the dataset that need no database: row storage, value conversions, the text
// order and LIKE patterns.

#include "platform/db/ByteArena.h"
#include "platform/db/FieldValues.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/RowStore.h"
#include "platform/db/SortOrder.h"
#include "platform/text/JetCompare.h"
#include "platform/text/PackedText.h"

#include <QTest>

#include <numeric>

using namespace zel::db;

// Lets FieldType be a column type in the data tables, where addColumn<FieldType> and QFETCH carry
// it as a Qt metatype. The macro specializes a Qt template, so it stands outside any namespace,
// names the type in full and comes before the first use.
Q_DECLARE_METATYPE(zel::db::FieldType)

class DataSetStorageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in the order declared here. A slot whose name ends in _data
    // is not run as a test: it fills the table for the slot of the same name without the ending,
    // which then runs once for each row.
    void storeKeepsEveryValueAcrossChunks();
    void storeOverwritesCells();
    void storeKeepsTextsByteForByte();
    void storeKeepsPlannedRows_data();
    void storeKeepsPlannedRows();
    void sortByTexts_data();
    void sortByTexts();
    void toStored_data();
    void toStored();
    void badValuesAreRefused_data();
    void badValuesAreRefused();
    void fromStored();
    void dateTimeText_data();
    void dateTimeText();
    void textOrder_data();
    void textOrder();
    void likePattern_data();
    void likePattern();
};

// Writes rows whose Null, empty and filled cells follow different periods, then reads back the
// rows on both sides of each chunk edge. A chunk is 4096 rows, so an index carried wrongly from
// one chunk to the next shows at 4095/4096 or 8191/8192.
void DataSetStorageTest::storeKeepsEveryValueAcrossChunks()
{
    RowStore s;
    s.reset({RowStore::Kind::Integer, RowStore::Kind::Real, RowStore::Kind::Text, RowStore::Kind::Blob});
    const int n = 10000; // more than two chunks
    for (int i = 0; i < n; ++i) {
        QVariantList row;
        // The periods 7, 5 and 3 keep the columns out of step. Row 4095 is Null in the integer and
        // text columns and has an empty blob, while row 4096, the first of the next chunk, has a
        // value in all of them. The char cast keeps the low eight bits, so row 256 holds a blob of
        // one zero byte.
        row << (i % 7 == 0 ? QVariant() : QVariant(qint64(i) * 1000000007LL)) << QVariant(i + 0.25)
            << (i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("名称%1").arg(i)))
            << QVariant(QByteArray(i % 3, char(i)));
        // appendRow returns the index of the new row, so the indexes run from 0 without gaps.
        QCOMPARE(s.appendRow(row), i);
    }
    QCOMPARE(s.rowCount(), n);
    // Numbers of 32 bits and beyond: the first chunk gets a wide one as it fills, the second
    // holds small ones until an edit widens it.
    RowStore numbers;
    numbers.reset({RowStore::Kind::Integer});
    // The first four values fit in 32 signed bits, including both limits. The fifth, 2147483648,
    // is one too large, so row 4 forces the chunk to widen with four narrow values already in it.
    const qint64 values[] = {1, -5, 2147483647, -2147483648LL, 2147483648LL, 7, -9000000000LL, 3};
    // Rows from 4096 on stay between -500 and 499. Row 4096 gives 96 - 500 = -404, row 4097 gives
    // -403 and row 4999 gives 499.
    auto expected = [&](int i) { return i < 4096 ? values[i % 8] : qint64(i % 1000) - 500; };
    for (int i = 0; i < 5000; ++i)
        numbers.appendRow({QVariant(expected(i))});
    // These rows lie in the second chunk, which is still narrow at this point. The sum has to run
    // before the edit of row 4500 below, or the narrow path would go untested. The expected total
    // is -404 - 403 + 499 = -308.
    const int narrowRows[] = {4096, 4097, 4999};
    double sum = 0;
    qint64 counted = 0;
    qint64 notNull = 0;
    numbers.sum(0, narrowRows, 3, sum, counted, notNull);
    QCOMPARE(sum, double(expected(4096) + expected(4097) + expected(4999)));
    // 2 to the power 40 does not fit in 32 bits, so this single edit widens a chunk full of small
    // values. Rows 4499 and 4501 below show that the neighbours survive it.
    numbers.setValue(4500, 0, QVariant(qint64(1) << 40));
    for (int i : {0, 3, 4, 6, 4095, 4096, 4097, 4499, 4500, 4501, 4999})
        QCOMPARE(numbers.cell(i, 0).i, i == 4500 ? qint64(1) << 40 : expected(i));
    for (int i : {0, 1, 4095, 4096, 4097, 8191, 8192, n - 1}) {
        QCOMPARE(s.value(i, 0), i % 7 == 0 ? QVariant() : QVariant(qint64(i) * 1000000007LL));
        QCOMPARE(s.value(i, 1), QVariant(i + 0.25));
        QCOMPARE(s.value(i, 2), i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("名称%1").arg(i)));
        QCOMPARE(s.value(i, 3), QVariant(QByteArray(i % 3, char(i))));
    }
    // An empty text is not Null.
    s.appendRow({QVariant(), QVariant(), QVariant(QString()), QVariant()});
    // A QVariant holding a null QString is still a text, so it is stored as an empty one. Only an
    // invalid QVariant makes the cell Null, as in column 0 of the same row.
    QCOMPARE(s.value(n, 2), QVariant(QString()));
    QVERIFY(!s.isNull(n, 2));
    QVERIFY(s.isNull(n, 0));
}

// Overwrites cells so that their kind or length changes, and checks that the change stays within
// the cell. Columns hold mostly their own kind, so a value of another kind needs a way of its own
// in and out.
void DataSetStorageTest::storeOverwritesCells()
{
    RowStore s;
    s.reset({RowStore::Kind::Integer, RowStore::Kind::Real, RowStore::Kind::Text});
    // Values of another type than the column's are kept as they are.
    s.appendRow({QVariant(QStringLiteral("abc")), QVariant(qint64(3)), QVariant(qint64(42))});
    // Of the values in these two rows, the text abc and the 1.5 come back unchanged from the
    // Integer column, while the integer 42 in the Text column comes back as the text "42".
    s.appendRow({QVariant(1.5), QVariant(2.5), QVariant(QStringLiteral("x"))});
    QCOMPARE(s.value(0, 0), QVariant(QStringLiteral("abc")));
    QCOMPARE(s.value(0, 1), QVariant(3.0));
    QCOMPARE(s.value(0, 2), QVariant(QStringLiteral("42")));
    QCOMPARE(s.value(1, 0), QVariant(1.5));

    // Each edit takes another route: a foreign value back to the column's own kind, a short text
    // to a longer one, a value to Null, and a number to a text in the Real column.
    s.setValue(0, 0, QVariant(qint64(7)));
    s.setValue(1, 2, QVariant(QStringLiteral("一段更长的文字")));
    s.setValue(0, 2, QVariant());
    s.setValue(1, 1, QVariant(QStringLiteral("不是数")));
    QCOMPARE(s.value(0, 0), QVariant(qint64(7)));
    QCOMPARE(s.value(1, 2), QVariant(QStringLiteral("一段更长的文字")));
    QVERIFY(s.isNull(0, 2));
    QCOMPARE(s.value(1, 1), QVariant(QStringLiteral("不是数")));
    // The neighbours are untouched.
    QCOMPARE(s.value(0, 1), QVariant(3.0));
    QCOMPARE(s.value(1, 0), QVariant(1.5));
    // The cell was set to Null above, so a new value also has to clear its Null state.
    s.setValue(0, 2, QVariant(QStringLiteral("又有值")));
    QCOMPARE(s.value(0, 2), QVariant(QStringLiteral("又有值")));
}

// Texts are kept packed and read back as the bytes given, also bytes that are not UTF-8; a
// decoded cell stays readable while it lives, and a sort orders the texts as their UTF-8.
void DataSetStorageTest::storeKeepsTextsByteForByte()
{
    // The list mixes plain ASCII, Chinese, an empty text, a character of four UTF-8 bytes,
    // trailing blanks and byte sequences that are not valid UTF-8. The text with a zero byte is
    // built with its length, since a plain literal would end at the zero.
    const QList<QByteArray> texts = {"设备运行正常", "EQ1000001", "",       "€5",   "设备😀",
                                     "ab\xff",       "\xc0\x80",  "张三  ", "李四", QByteArray("a\0b", 3),
                                     "王五",         "Zhang"};
    RowStore s;
    s.reset({RowStore::Kind::Text, RowStore::Kind::Integer});
    for (int i = 0; i < 5000; ++i) { // across a chunk boundary
        const QByteArray& t = texts[i % texts.size()];
        QCOMPARE(s.appendRow(std::vector<RowStore::Cell>{RowStore::Cell(StorageClass::Text, 0, 0, t),
                                                         RowStore::Cell(StorageClass::Integer, i, 0, {})}),
                 i);
    }
    // With 12 texts, row 4095 holds text 3, row 4096 text 4 and row 4097 text 5, so the rows
    // around the chunk edge include the four-byte character and an invalid byte.
    for (int i : {0, 1, 4, 5, 9, 4095, 4096, 4097, 4999}) {
        const QByteArray& t = texts[i % texts.size()];
        const RowStore::Cell c = s.cell(i, 0);
        QCOMPARE(c.cls, StorageClass::Text);
        // Compares raw bytes. The QString comparison below could not do this alone, because
        // decoding turns different invalid bytes into the same replacement character.
        QCOMPARE(QByteArray(c.bytes.data(), c.bytes.size()), t);
        QCOMPARE(s.value(i, 0).toString(), QString::fromUtf8(t));
        // The store must hold the text at the size packText gives for it. Only the sizes are
        // compared here; the content is covered by the decoded cell above.
        QCOMPARE(s.packedCell(i, 0).bytes.size(), zel::text::packText(t).size());
    }
    // Rows of up to 70,000 bytes among small ones: groups of 64 rows beyond 64 KiB.
    RowStore big;
    big.reset({RowStore::Kind::Text, RowStore::Kind::Blob});
    // The check for 97 comes first, so rows 5 and 102 hold 70,000 bytes each. One such text alone
    // exceeds the 65,536 bytes of 64 KiB, while rows 128 to 191 have none, so large and small
    // groups lie side by side.
    auto sized = [](int i) { return i % 97 == 5 ? 70000 : (i % 13 == 0 ? 1500 : i % 7); };
    for (int i = 0; i < 9000; ++i) {
        const QByteArray t(sized(i), char('a' + i % 26));
        big.appendRow(
            std::vector<RowStore::Cell>{i % 11 == 0 ? RowStore::Cell() : RowStore::Cell(StorageClass::Text, 0, 0, t),
                                        RowStore::Cell(StorageClass::Blob, 0, 0, t)});
    }
    for (int i = 0; i < 9000; ++i) {
        const QByteArray t(sized(i), char('a' + i % 26));
        // Row 7 has a text of length 0 and row 11 is Null, so this check keeps the two apart. The
        // blob beside them holds the same bytes and is never Null.
        QCOMPARE(big.isNull(i, 0), i % 11 == 0);
        if (i % 11 != 0)
            QCOMPARE(big.cell(i, 0).bytes, QByteArrayView(t));
        QCOMPARE(big.cell(i, 1).bytes, QByteArrayView(t));
    }

    // Two decoded cells are held at once and read only afterwards. If decoding the second reused
    // the memory of the first, the check of texts[0] would fail.
    const RowStore::Cell first = s.cell(0, 0);
    const RowStore::Cell other = s.cell(10, 0);
    QCOMPARE(QByteArray(first.bytes.data(), first.bytes.size()), texts[0]);
    QCOMPARE(QByteArray(other.bytes.data(), other.bytes.size()), texts[10]);
    // An edited text (the overlay) reads and sorts like the others.
    s.setValue(1, 0, QStringLiteral("啊"));
    QCOMPARE(s.cell(1, 0).bytes, QByteArrayView("啊"));

    // A sort rearranges row indexes and leaves the store as it is, so the vector starts as 0, 1, 2
    // and so on up to the last row.
    std::vector<int> rows(size_t(s.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    // The resolver turns a name in the sort text into a column index and type. It returns nullopt
    // for a name it does not know.
    const SortOrder order = SortOrder::parse(QStringLiteral("t"), [](const QString& name) -> std::optional<ColumnRef> {
        if (name == u"t")
            return ColumnRef{0, FieldType::String};
        return std::nullopt;
    });
    order.sort(s, rows);
    // Checks neighbours only, which is enough for a consistent order. The texts repeat, so ties
    // are common and the comparison allows 0. No cell in this column is Null.
    for (size_t i = 1; i < rows.size(); ++i)
        QVERIFY(zel::text::compareJetUtf8(s.cell(rows[i - 1], 0).bytes, s.cell(rows[i], 0).bytes) <= 0);
}

// Rows planned ahead (their memory made ready elsewhere, or not) are kept like any others,
// whether they turn out longer, shorter or more than planned, with a row stored between the
// plan and the taking of its memory; rows stored after the plan's end too.
void DataSetStorageTest::storeKeepsPlannedRows_data()
{
    QTest::addColumn<int>("later");     // the length of the planned rows' texts
    QTest::addColumn<int>("rows");      // rows stored after the plan
    QTest::addColumn<bool>("takeRoom"); // the memory is made ready on the side and taken
    // The plan is for 9000 rows, so 6000 leaves part of it unused and 20000 runs well past its
    // end. From row 1000 on, texts are cut to 8 times the length given here: 80 bytes for 10,
    // 3,200 for 400 and 8 for 1.
    QTest::newRow("as planned, room taken") << 10 << 9000 << true;
    QTest::newRow("as planned, no room") << 10 << 9000 << false;
    QTest::newRow("longer texts") << 400 << 6000 << true;
    QTest::newRow("shorter texts") << 1 << 9000 << true;
    QTest::newRow("more rows than planned") << 10 << 20000 << true;
}

void DataSetStorageTest::storeKeepsPlannedRows()
{
    QFETCH(int, later);
    QFETCH(int, rows);
    QFETCH(bool, takeRoom);
    RowStore s;
    s.reset({RowStore::Kind::Integer, RowStore::Kind::Real, RowStore::Kind::Text, RowStore::Kind::Blob});
    auto text = [&](int i) {
        // Rows below 1000 repeat their text twice and stay at 14 to 18 bytes, short of the cut at
        // 40. Even the shortest later text has 8 bytes, so the blob column can take up to 4 bytes
        // from its front.
        return QStringLiteral("设备%1").arg(i).repeated(i < 1000 ? 2 : later).toUtf8().left(i < 1000 ? 40 : 8 * later);
    };
    auto add = [&](int i) {
        const QByteArray t = text(i);
        s.appendRow(
            std::vector<RowStore::Cell>{RowStore::Cell(StorageClass::Integer, i, 0, {}),
                                        RowStore::Cell(StorageClass::Real, 0, i + 0.5, {}),
                                        i % 9 == 0 ? RowStore::Cell() : RowStore::Cell(StorageClass::Text, 0, 0, t),
                                        RowStore::Cell(StorageClass::Blob, 0, 0, QByteArrayView(t).first(i % 5))});
    };
    for (int i = 0; i < 1000; ++i) // the first chunk part-filled
        add(i);
    // Must follow the first thousand rows and precede the others: the plan starts in a chunk that
    // is partly filled, and appending has to go on from there.
    const std::vector<size_t> sizes = s.planRows(9000);
    QCOMPARE(sizes.size(), size_t(3)); // the fixed-size arrays, the text's bytes, the blob's
    add(1000);                         // stored before the memory is taken: an edit while the rest waits
    std::vector<std::pair<char*, size_t>> blocks;
    if (takeRoom) {
        // Makes one block for each planned size, in the order planRows returned them. Without
        // blocks the same rows must still be stored and read back alike.
        for (size_t bytes : sizes)
            blocks.emplace_back(zel::db::mapPresentBlock(bytes), bytes);
        s.takeRoom(blocks);
    }
    for (int i = 1001; i < 1001 + rows; ++i)
        add(i);
    s.endPlan();
    add(1001 + rows);
    // 1000 rows before the plan, one before the memory is taken, the planned run and one after
    // endPlan. With 9000 rows that makes 10,002.
    const int n = 1002 + rows;
    QCOMPARE(s.rowCount(), n);
    for (int i = 0; i < n; ++i) {
        const QByteArray t = text(i);
        QCOMPARE(s.cell(i, 0).i, qint64(i));
        QCOMPARE(s.cell(i, 1).r, i + 0.5);
        QCOMPARE(s.isNull(i, 2), i % 9 == 0);
        if (i % 9 != 0)
            QCOMPARE(s.cell(i, 2).bytes, QByteArrayView(t));
        QCOMPARE(s.cell(i, 3).bytes, QByteArrayView(t).first(i % 5));
    }
}

// A sort by a text column: Null first, texts in the library's order with ties kept in place or
// broken by the next key, reversed whole by DESC; a cell of another kind (bytes) in the column
// sorts after the texts.
void DataSetStorageTest::sortByTexts_data()
{
    // Row indexes are 0 "b", 1 Null, 2 "啊", 3 "B", 4 Null, 5 "a" and, where used, 6 the bytes.
    // Case is ignored, so 0 and 3 tie, as do the Nulls 1 and 4.
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("withBytes");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("ascending") << "t" << false << QList<int>{1, 4, 5, 0, 3, 2};
    // DESC reverses the keys but not the ties: 0 still comes before 3 and 1 before 4. Sorting
    // upwards and then reversing the whole list would fail this row.
    QTest::newRow("descending") << "t desc" << false << QList<int>{2, 0, 3, 5, 1, 4};
    // Column n rises with the row index, so descending n puts 4 before 1 and 3 before 0. The Nulls
    // are tied on the first key and are ordered by the next key too.
    QTest::newRow("ties by the next key") << "t, n desc" << false << QList<int>{4, 1, 5, 3, 0, 2};
    QTest::newRow("bytes among the texts") << "t" << true << QList<int>{1, 4, 5, 0, 3, 2, 6};
    QTest::newRow("bytes among the texts, descending") << "t desc" << true << QList<int>{6, 2, 0, 3, 5, 1, 4};
}

void DataSetStorageTest::sortByTexts()
{
    QFETCH(QString, sort);
    QFETCH(bool, withBytes);
    QFETCH(QList<int>, order);
    RowStore s;
    s.reset({RowStore::Kind::Text, RowStore::Kind::Integer});
    auto add = [&s](RowStore::Cell t) {
        // rowCount is read before the row is added, so n is the row index plus one.
        s.appendRow(std::vector<RowStore::Cell>{t, RowStore::Cell(StorageClass::Integer, s.rowCount() + 1, 0, {})});
    };
    auto text = [](const char* t) { return RowStore::Cell(StorageClass::Text, 0, 0, QByteArrayView(t)); };
    add(text("b"));
    add(RowStore::Cell());
    add(text("啊"));
    add(text("B"));
    add(RowStore::Cell());
    add(text("a"));
    if (withBytes)
        add(RowStore::Cell(StorageClass::Blob, 0, 0, QByteArrayView("x")));
    std::vector<int> rows(size_t(s.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    const SortOrder o = SortOrder::parse(sort, [](const QString& name) -> std::optional<ColumnRef> {
        if (name == u"t")
            return ColumnRef{0, FieldType::String};
        if (name == u"n")
            return ColumnRef{1, FieldType::Integer};
        return std::nullopt;
    });
    o.sort(s, rows);
    QCOMPARE(QList<int>(rows.begin(), rows.end()), order);
}

// Shows the stored form of each type: booleans are -1 or 0, currency is a floating-point number,
// and dates and times are ISO text with padded parts. An invalid QVariant stays Null.
void DataSetStorageTest::toStored_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("bool true") << FieldType::Boolean << QVariant(true) << QVariant(qint64(-1));
    QTest::newRow("bool from 5") << FieldType::Boolean << QVariant(5) << QVariant(qint64(-1));
    QTest::newRow("bool from 0") << FieldType::Boolean << QVariant(0) << QVariant(qint64(0));
    QTest::newRow("bool from text") << FieldType::Boolean << QVariant(QStringLiteral("False")) << QVariant(qint64(0));
    QTest::newRow("bool from 是") << FieldType::Boolean << QVariant(QStringLiteral("是")) << QVariant(qint64(-1));
    QTest::newRow("int from text") << FieldType::Integer << QVariant(QStringLiteral(" 12 ")) << QVariant(qint64(12));
    // A half rounds up here; rounding to the even neighbour would give 2.
    QTest::newRow("int rounds") << FieldType::Integer << QVariant(2.5) << QVariant(qint64(3));
    QTest::newRow("int empty is null") << FieldType::Integer << QVariant(QString()) << QVariant();
    QTest::newRow("float from text") << FieldType::Float << QVariant(QStringLiteral("1.25")) << QVariant(1.25);
    QTest::newRow("currency from int") << FieldType::Currency << QVariant(3) << QVariant(3.0);
    QTest::newRow("date from QDate") << FieldType::Date << QVariant(QDate(2018, 1, 31))
                                     << QVariant(QStringLiteral("2018-01-31"));
    QTest::newRow("date drops time") << FieldType::Date << QVariant(QDateTime(QDate(2018, 1, 31), QTime(10, 5)))
                                     << QVariant(QStringLiteral("2018-01-31"));
    // A DateTime at midnight is stored as the date alone. Any code that reads stored text must
    // therefore accept a DateTime without a time part.
    QTest::newRow("datetime at midnight") << FieldType::DateTime << QVariant(QDateTime(QDate(2018, 1, 31), QTime(0, 0)))
                                          << QVariant(QStringLiteral("2018-01-31"));
    QTest::newRow("datetime with time") << FieldType::DateTime
                                        << QVariant(QDateTime(QDate(2018, 1, 31), QTime(9, 5, 7)))
                                        << QVariant(QStringLiteral("2018-01-31 09:05:07"));
    QTest::newRow("datetime from slashes") << FieldType::DateTime << QVariant(QStringLiteral("2018/1/5 8:30"))
                                           << QVariant(QStringLiteral("2018-01-05 08:30:00"));
    QTest::newRow("date month first") << FieldType::Date << QVariant(QStringLiteral("1/31/2018"))
                                      << QVariant(QStringLiteral("2018-01-31"));
    // Delphi counts days from 1899-12-30. Day 43101 is 2018-01-01, and 30 more give 2018-01-31.
    QTest::newRow("date from Delphi number")
        << FieldType::Date << QVariant(43131.0) << QVariant(QStringLiteral("2018-01-31"));
    QTest::newRow("time") << FieldType::Time << QVariant(QTime(13, 4, 5)) << QVariant(QStringLiteral("13:04:05"));
    QTest::newRow("text keeps leading zeros")
        << FieldType::Memo << QVariant(QStringLiteral("00123")) << QVariant(QStringLiteral("00123"));
    QTest::newRow("text from double") << FieldType::String << QVariant(0.1) << QVariant(QStringLiteral("0.1"));
    // Numbers are written as FloatToStr writes them: scientific below 0.0001.
    QTest::newRow("text from 0.0001") << FieldType::String << QVariant(0.0001) << QVariant(QStringLiteral("0.0001"));
    QTest::newRow("text from 0.00001") << FieldType::String << QVariant(0.00001) << QVariant(QStringLiteral("1E-5"));
    QTest::newRow("text from bool") << FieldType::String << QVariant(true) << QVariant(QStringLiteral("True"));
    QTest::newRow("blob from text") << FieldType::Blob << QVariant(QStringLiteral("ab")) << QVariant(QByteArray("ab"));
    QTest::newRow("null stays null") << FieldType::String << QVariant() << QVariant();
}

void DataSetStorageTest::toStored()
{
    QFETCH(FieldType, type);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);
    // The namespace has to be written out: inside this class the plain name finds the test slot
    // first and the call would not compile. The last argument is the field name, used when a value
    // is refused.
    QCOMPARE(zel::db::toStored(type, input, QStringLiteral("f")), stored);
}

// Each input fails as a whole. "12a" is not read as 12, and 30 February is not moved into March.
void DataSetStorageTest::badValuesAreRefused_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("input");
    QTest::newRow("int") << FieldType::Integer << QVariant(QStringLiteral("12a"));
    QTest::newRow("float") << FieldType::Float << QVariant(QStringLiteral("x"));
    QTest::newRow("bool") << FieldType::Boolean << QVariant(QStringLiteral("maybe"));
    QTest::newRow("date") << FieldType::Date << QVariant(QStringLiteral("2018-02-30"));
    QTest::newRow("datetime") << FieldType::DateTime << QVariant(QStringLiteral("明天"));
}

void DataSetStorageTest::badValuesAreRefused()
{
    QFETCH(FieldType, type);
    QFETCH(QVariant, input);
    try {
        zel::db::toStored(type, input, QStringLiteral("数量"));
        // QFAIL records the failure and leaves the function by returning, so the handler below
        // does not see it. The handler then checks that the message names the field, so a user can
        // tell which value was refused.
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("数量")), qPrintable(e.message()));
    }
}

void DataSetStorageTest::fromStored()
{
    // Stored booleans are written as -1, yet a 1 must read as true as well.
    QCOMPARE(zel::db::fromStored(FieldType::Boolean, QVariant(qint64(1))), QVariant(true));
    QCOMPARE(zel::db::fromStored(FieldType::Boolean, QVariant(qint64(0))), QVariant(false));
    QCOMPARE(zel::db::fromStored(FieldType::Date, QVariant(QStringLiteral("2018-01-31"))),
             QVariant(QDate(2018, 1, 31)));
    QCOMPARE(zel::db::fromStored(FieldType::DateTime, QVariant(QStringLiteral("2018-01-31 10:00:00"))),
             QVariant(QDateTime(QDate(2018, 1, 31), QTime(10, 0))));
    // Text that is no date comes back as it is, never as a made-up date.
    QCOMPARE(zel::db::fromStored(FieldType::Date, QVariant(QStringLiteral("待定"))), QVariant(QStringLiteral("待定")));
    // Numbers are shown with at most fifteen significant digits, and large ones in scientific form
    // with a bare exponent.
    QCOMPARE(storedToString(FieldType::Float, QVariant(1.0 / 3)), QStringLiteral("0.333333333333333"));
    QCOMPARE(storedToString(FieldType::Float, QVariant(1e20)), QStringLiteral("1E20"));
    QCOMPARE(storedToString(FieldType::Float, QVariant(-2.50)), QStringLiteral("-2.5"));
    QCOMPARE(storedToString(FieldType::Boolean, QVariant(qint64(-1))), QStringLiteral("True"));
}

void DataSetStorageTest::dateTimeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty: not a date
    QTest::newRow("iso") << "2018-01-31"
                         << "2018-01-31";
    QTest::newRow("iso time") << "2018-01-31 23:59:59"
                              << "2018-01-31 23:59:59";
    QTest::newRow("T") << "2018-01-31T08:00"
                       << "2018-01-31 08:00:00";
    QTest::newRow("dots") << "2018.1.2"
                          << "2018-01-02";
    QTest::newRow("month first") << "12/25/2017"
                                 << "2017-12-25";
    // A time without a date belongs to day zero, 1899-12-30. The test below fills in the same day.
    QTest::newRow("time alone") << "8:05"
                                << "1899-12-30 08:05:00";
    QTest::newRow("leap day") << "2016-02-29"
                              << "2016-02-29";
    QTest::newRow("no leap day") << "2017-02-29"
                                 << "";
    QTest::newRow("bad month") << "2017-13-01"
                               << "";
    QTest::newRow("bad hour") << "2017-01-01 25:00"
                              << "";
    // A year of two digits is refused, not completed to a century.
    QTest::newRow("two-digit year") << "17-01-01"
                                    << "";
    QTest::newRow("trailing junk") << "2017-01-01x"
                                   << "";
    QTest::newRow("mixed separators") << "2017-01/01"
                                      << "";
    QTest::newRow("empty") << ""
                           << "";
}

// Parses the text, writes the result in stored form and compares. An empty expected text means
// that parsing must give no value, so the rest is skipped for it.
void DataSetStorageTest::dateTimeText()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const auto dt = parseDateTimeText(text);
    QCOMPARE(dt.has_value(), !stored.isEmpty());
    if (dt) {
        // The parser leaves the missing part invalid, so "8:05" gets the day 1899-12-30 and
        // "2018-01-31" gets midnight, which storedDateText then leaves out.
        const QDateTime value(dt->date.isValid() ? dt->date : QDate(1899, 12, 30),
                              dt->time.isValid() ? dt->time : QTime(0, 0));
        QCOMPARE(storedDateText(value, FieldType::DateTime), stored);
        // The fast key of the stored text orders like the parsed value.
        QCOMPARE(dateTimeKey(QByteArrayView(stored.toUtf8())), dateTimeKey(QStringView(text)));
    }
}

// The sign is -1 when the first text comes before the second and 0 when they count as equal.
// Chinese follows the GBK codes, not Unicode.
void DataSetStorageTest::textOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("case ignored") << "Abc"
                                  << "aBC" << 0;
    QTest::newRow("trailing blanks ignored") << "abc  "
                                             << "abc" << 0;
    QTest::newRow("leading blanks count") << " abc"
                                          << "abc" << -1;
    QTest::newRow("prefix first") << "ab"
                                  << "abc" << -1;
    // The underscore lies between the capital and the small letters in ASCII. It can come before
    // "a" with case ignored only if letters compare as small ones.
    QTest::newRow("underscore before letters") << "_"
                                               << "a" << -1;
    QTest::newRow("ascii before chinese") << "z"
                                          << "啊" << -1;
    QTest::newRow("gbk: li before wang") << "李四"
                                         << "王五" << -1; // Unicode has them the same way
    QTest::newRow("gbk: wang before zhang") << "王五"
                                            << "张三" << -1; // Unicode: 张 before 王
    QTest::newRow("gbk: a before bu") << "啊"
                                      << "不" << -1;
    // In GBK 座 is D7F9 and 亍 is D8A1, so 座 comes first. Their Unicode values, 5EA7 and 4E8D, would
    // give the opposite order.
    QTest::newRow("gbk: level 2 after level 1") << "座"
                                                << "亍" << -1;
    QTest::newRow("empty before all") << ""
                                      << "a" << -1;
    QTest::newRow("blank equals empty") << "  "
                                        << "" << 0;
    // A character below the blank after the text must not break the order: x = "x " < "x\t".
    QTest::newRow("tab after text") << "x"
                                    << "x\t" << -1;
    // "x" and "x " are equal, so both must fall on the same side of "x\t". Comparing the blank
    // (32) with the tab (9) by code would put this one on the other side.
    QTest::newRow("tab against blank") << "x "
                                       << "x\t" << -1;
    QTest::newRow("char outside gbk last") << "齄"
                                           << "😀" << -1;
}

// Checks one order over three forms of the same text: QString, UTF-8 and packed. They must agree,
// or the same rows would sort differently depending on the form compared. Swapping the arguments
// must flip the sign, since a sort needs a consistent comparison.
void DataSetStorageTest::textOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    // The comparisons may return any negative or positive number, so only the sign is compared.
    auto sgn = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    QCOMPARE(sgn(zel::text::compareJetText(a, b)), sign);
    QCOMPARE(sgn(zel::text::compareJetText(b, a)), -sign);
    QCOMPARE(sgn(zel::text::compareJetUtf8(a.toUtf8(), b.toUtf8())), sign);
    QCOMPARE(sgn(zel::text::compareJetPacked(zel::text::packText(a.toUtf8()), zel::text::packText(b.toUtf8()))), sign);
}

// Both * and % stand for any run of characters, including none. The underscore and the question
// mark stand only for themselves, unlike in other LIKE dialects.
void DataSetStorageTest::likePattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("match");
    QTest::newRow("exact") << "张三"
                           << "张三" << true;
    QTest::newRow("star end") << "张三丰"
                              << "张*" << true;
    QTest::newRow("percent start") << "研发部"
                                   << "%部" << true;
    QTest::newRow("middle") << "北京研发中心"
                            << "北京*中心" << true;
    QTest::newRow("both ends") << "abcdef"
                               << "%cd%" << true;
    QTest::newRow("case ignored") << "ABC"
                                  << "a*" << true;
    QTest::newRow("trailing blanks") << "abc   "
                                     << "abc" << true;
    QTest::newRow("no match") << "abc"
                              << "b*" << false;
    QTest::newRow("star matches empty") << ""
                                        << "*" << true;
    QTest::newRow("underscore literal") << "a_c"
                                        << "a_c" << true;
    QTest::newRow("underscore no wildcard") << "abc"
                                            << "a_c" << false;
    QTest::newRow("question literal") << "abc"
                                      << "a?c" << false;
    // The star first takes nothing, then "a" matches and "b" meets the second "a". The matcher has
    // to go back and let the star take more, until "ab" fits at the end.
    QTest::newRow("backtracking") << "aaab"
                                  << "*ab" << true;
    QTest::newRow("repeated stars") << "ab"
                                    << "**a**b**" << true;
    // The star may match nothing, but the "c" before it still needs a character in the text.
    QTest::newRow("longer pattern") << "ab"
                                    << "abc*" << false;
}

void DataSetStorageTest::likePattern()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, match);
    QCOMPARE(matchesLikePattern(text, pattern), match);
}

// Runs the slots under a QCoreApplication, as no test needs a window. The moc file is included
// below because the Q_OBJECT class is defined in this source file; without it the meta-object code
// would be absent at link time.
QTEST_GUILESS_MAIN(DataSetStorageTest)
#include "DataSetStorageTest.moc"
