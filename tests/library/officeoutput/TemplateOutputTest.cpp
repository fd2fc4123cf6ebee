/*
 * Builds a Qt Test program; its class declares no test functions.
 */
#include <QtTest>
class TemplateOutputTest : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TemplateOutputTest)
#include "TemplateOutputTest.moc"
