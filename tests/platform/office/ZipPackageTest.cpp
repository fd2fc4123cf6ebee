// Hostile packages: parts of zeros that pack to almost nothing (made here with libzip, never
// stored), which must be refused from the sizes the archive states before anything is expanded,
// and elements nested so deep that walking the tree would exhaust the stack.

#include "platform/office/ZipPackage.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/OfficeError.h"
#include "platform/office/XlsxDocument.h"
#include "platform/office/XmlTree.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <zip.h>

using namespace zel::office;

namespace {

constexpr qint64 MB = qint64(1) << 20;

// A libzip source of `size` zero bytes, made as they are read.
zip_int64_t zeros(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* z = static_cast<std::pair<zip_uint64_t, zip_uint64_t>*>(state); // size, bytes given
    switch (command) {
    case ZIP_SOURCE_OPEN:
        z->second = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(length, z->first - z->second);
        std::memset(data, 0, n);
        z->second += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = z->first;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        std::memset(data, 0, 2 * sizeof(int));
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete z;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

// A package of the parts: a text, or "zeros:<megabytes>" for that many zero bytes.
QByteArray package(const QList<std::pair<QString, QByteArray>>& parts)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("p.zip")));
    int error = 0;
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : parts) {
        zip_source_t* s;
        if (content.startsWith("zeros:")) {
            auto* state = new std::pair<zip_uint64_t, zip_uint64_t>(zip_uint64_t(content.mid(6).toLongLong() * MB), 0);
            s = zip_source_function(z, zeros, state);
        } else {
            s = zip_source_buffer(z, content.constData(), zip_uint64_t(content.size()), 0);
        }
        const zip_int64_t index = zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    if (zip_close(z) != 0)
        return {};
    QFile f(QFile::decodeName(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

const QByteArray Document = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                            "<w:body><w:p><w:r><w:t>正文</w:t></w:r></w:p></w:body></w:document>";

} // namespace

class ZipPackageTest : public QObject {
    Q_OBJECT
private slots:
    void refusesBombs_data()
    {
        QTest::addColumn<QByteArray>("zip");
        QTest::addColumn<QString>("message");
        QTest::newRow("part beyond 128 MB")
            << package({{"word/document.xml", Document}, {"word/media/a.bin", "zeros:129"}})
            << "“word/media/a.bin”解压后超过128 MB";
        QTest::newRow("parts beyond 256 MB together")
            << package({{"a.bin", "zeros:100"}, {"b.bin", "zeros:100"}, {"c.bin", "zeros:100"}}) << "解压后超过256 MB";
        QTest::newRow("part a thousand times its packed size")
            << package({{"word/document.xml", Document}, {"x.bin", "zeros:8"}}) << "“x.bin”解压后是压缩时的100倍以上";
    }

    void refusesBombs()
    {
        QFETCH(QByteArray, zip);
        QFETCH(QString, message);
        QVERIFY(!zip.isEmpty());
        QVERIFY2(zip.size() < 2 * MB, "the bomb is small");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("模板.docx"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(zip);
        f.close();
        for (int reader = 0; reader < 3; ++reader) {
            try {
                if (reader == 0)
                    ZipPackage::load(path);
                else if (reader == 1)
                    DocxDocument::load(path);
                else
                    XlsxDocument::load(path);
                QFAIL("the package was read");
            } catch (const OfficeError& e) {
                QVERIFY2(e.message().contains(message) && e.message().contains(QStringLiteral("模板.docx")),
                         qPrintable(e.message()));
            }
        }
    }

    // A small part packs far better than a hundred to one and is still read.
    void readsSmallRepetitivePart()
    {
        const ZipPackage p = ZipPackage::fromBytes(package({{"word/document.xml", Document}, {"a.bin", "zeros:1"}}),
                                                   QStringLiteral("模板.docx"));
        QCOMPARE(p.part(QStringLiteral("a.bin")), QByteArray(MB, '\0'));
        QCOMPARE(p.part(QStringLiteral("word/document.xml")), Document);
    }

    // Copying, writing and freeing the tree recurse along its depth: a part nested beyond 1000
    // levels is refused, one of 1000 levels is read and written.
    void refusesDeepNesting()
    {
        auto nested = [](int depth) { return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth); };
        try {
            XmlDocument::parse(nested(500000), QStringLiteral("word/document.xml"));
            QFAIL("the deep part was read");
        } catch (const OfficeError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("word/document.xml"))
                         && e.message().contains(QStringLiteral("1000层")),
                     qPrintable(e.message()));
        }
        const XmlDocument doc = XmlDocument::parse(nested(1000), QStringLiteral("word/document.xml"));
        const XmlDocument copy = doc;
        QVERIFY(copy.toBytes().contains(QByteArray("<a>").repeated(999)));
    }
};

QTEST_GUILESS_MAIN(ZipPackageTest)
#include "ZipPackageTest.moc"
