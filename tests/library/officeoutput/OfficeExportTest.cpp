/*
 * Builds a Qt Test program from a class without test functions.
 */
#include <QtTest>
class OfficeExportTest : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(OfficeExportTest)
#include "OfficeExportTest.moc"
