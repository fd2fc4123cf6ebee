// The favourites kept in the settings file: the key a new page gets (fit for an ini key, unique
// without regard to case), the shown caption, and folders listed before the entries.

#include "shell/PortalFavorites.h"

#include <QtTest>

// The functions under test work on plain strings and lists, so no settings file is needed: the
// keys already in use are passed in, and the arranged tree is compared as values.
class PortalFavoritesTest : public QObject {
    Q_OBJECT
private slots:
    void newKey_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("key");
        QTest::newRow("title") << "资源中心"
                               << "file:///opt/zel/webindex.htm" << QStringList{} << "资源中心";
        // Without a title the part after the last slash of the address becomes the key.
        QTest::newRow("no title: the file name") << ""
                                                 << "/opt/zel/web/index.htm" << QStringList{} << "index.htm";
        // A title of blanks counts as none. This address ends in a slash and so has no file name,
        // which leaves the whole address as the key.
        QTest::newRow("no title: the site") << " "
                                            << "http://example.org/" << QStringList{} << "http://example.org/";
        // "home" equals "Home" without regard to case and "Home (2)" is taken too, so the number
        // goes up to 3.
        QTest::newRow("taken, another case") << "Home"
                                             << "http://a/" << QStringList{"home", "Home (2)"} << "Home (3)";
        // An equals sign would end the key in the ini line and a backslash would put the page into
        // a folder; both become hyphens.
        QTest::newRow("equals sign and folder mark") << "a=b\\c"
                                                     << "http://a/" << QStringList{} << "a-b-c";
        // A leading bracket would read as a section header and is dropped. The line break and tab
        // shrink to one space, and the outer blanks go.
        QTest::newRow("line break, tab, leading bracket") << "[ 报表\r\n\t月度 "
                                                          << "http://a/" << QStringList{} << "报表 月度";
        // The sign takes two UTF-16 units but must yield one question mark.
        QTest::newRow("no GBK code") << "Tea \U0001F375"
                                     << "http://a/" << QStringList{} << "Tea ?";
        // The semicolons are dropped and there is no address to fall back on, so the fixed name is
        // used.
        QTest::newRow("nothing usable") << ";;"
                                        << "" << QStringList{} << "收藏";
    }
    void newKey()
    {
        QFETCH(QString, title);
        QFETCH(QString, address);
        QFETCH(QStringList, existing);
        QFETCH(QString, key);
        QCOMPARE(NewFavoriteKey(title, address, existing), key);
    }

    void menuCaption()
    {
        // Exactly 25 characters stay whole; the 26th is cut off and replaced by three dots.
        const QString exact(25, QChar(0x5B57));
        QCOMPARE(FavoriteMenuCaption(exact), exact);
        QCOMPARE(FavoriteMenuCaption(exact + QStringLiteral("末")), exact + QStringLiteral("..."));
    }

    void foldersFirst()
    {
        const FavoriteFolder root = ArrangeFavorites({QStringLiteral("首页"), QStringLiteral("工作\\日报"),
                                                      QStringLiteral("新闻"), QStringLiteral("工作\\周报\\第一周"),
                                                      QStringLiteral("个人\\相册"), QStringLiteral("工作\\月报"),
                                                      QStringLiteral("空\\")});
        QCOMPARE(root.captions, (QStringList{QStringLiteral("首页"), QStringLiteral("新闻")}));
        QCOMPARE(root.folders.size(), 3);
        QCOMPARE(root.folders.at(0).name, QStringLiteral("工作"));
        // Pages keep the order of the input even when other folders stand between them, as 日报 and
        // 月报 do.
        QCOMPARE(root.folders.at(0).captions, (QStringList{QStringLiteral("日报"), QStringLiteral("月报")}));
        // The keys run parallel to the captions but keep the full path, which is what finds the
        // entry in the settings file.
        QCOMPARE(root.folders.at(0).keys.at(1), QStringLiteral("工作\\月报"));
        // A second backslash opens a folder inside the folder.
        QCOMPARE(root.folders.at(0).folders.at(0).captions, QStringList{QStringLiteral("第一周")});
        QCOMPARE(root.folders.at(1).name, QStringLiteral("个人"));
        QVERIFY(root.folders.at(2).keys.isEmpty()); // a key without a caption lists nothing
    }
};

QTEST_MAIN(PortalFavoritesTest)
#include "PortalFavoritesTest.moc"
