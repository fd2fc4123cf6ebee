// File names built from data: never a path, never a device, never empty.

#include "platform/office/SafeFileName.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zel::office;

class SafeFileNameTest : public QObject {
    Q_OBJECT
private slots:
    void makesOneName_data();
    void makesOneName();
    void pathInsideRefusesWhatLeavesTheFolder();
};

void SafeFileNameTest::makesOneName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("张三_照片3.jpg") << QStringLiteral("张三_照片3.jpg");
    QTest::newRow("separators") << QStringLiteral("a/b\\c.jpg") << QStringLiteral("a_b_c.jpg");
    QTest::newRow("climbing up") << QStringLiteral("../../etc/passwd") << QStringLiteral("____etc_passwd");
    QTest::newRow("dots only") << QStringLiteral("..") << QStringLiteral("_");
    QTest::newRow("reserved characters") << QStringLiteral("a<b>c:d\"e|f?g*h") << QStringLiteral("a_b_c_d_e_f_g_h");
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc") << QStringLiteral("a_b_c");
    QTest::newRow("blanks and dots at the ends") << QStringLiteral(" .名字. ") << QStringLiteral("名字");
    QTest::newRow("device name") << QStringLiteral("con.jpg") << QStringLiteral("_con.jpg");
    QTest::newRow("numbered device") << QStringLiteral("LPT1") << QStringLiteral("_LPT1");
    QTest::newRow("empty") << QString() << QStringLiteral("_");
    QTest::newRow("long name keeps its extension")
        << QString(200, QChar(u'长')) + QStringLiteral(".jpg") << QString(116, QChar(u'长')) + QStringLiteral(".jpg");
}

void SafeFileNameTest::makesOneName()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(safeFileName(text), name);
}

void SafeFileNameTest::pathInsideRefusesWhatLeavesTheFolder()
{
    QTemporaryDir dir;
    QCOMPARE(pathInside(dir.path(), QStringLiteral("a.jpg")), dir.path() + QStringLiteral("/a.jpg"));
    QVERIFY(pathInside(dir.path(), QStringLiteral("../a.jpg")).isEmpty());
    QVERIFY(pathInside(dir.path(), QStringLiteral("sub/a.jpg")).isEmpty());
    QVERIFY(pathInside(dir.path(), QStringLiteral("..")).isEmpty());
    QVERIFY(pathInside(dir.path(), QString()).isEmpty());
}

QTEST_GUILESS_MAIN(SafeFileNameTest)
#include "SafeFileNameTest.moc"
