// Test helper: changes the column 数量 of the table 明细 in a library file from 整数 to 浮点 with
// the structure editors' field panel. Prints "begun" just before the change and "done" after it
// (the panel's messages go to standard error), then ends.

#include "definition/FieldPanel.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QComboBox>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    try {
        zel::db::Connection db;
        db.openFile(QString::fromLocal8Bit(argv[1]));
        FieldPanel panel;
        panel.connection = &db;
        panel.openToModify(QStringLiteral("明细"),
                           {QStringLiteral("明细"), QStringLiteral("数量"), QStringLiteral("整数"), QString()});
        panel.FieldType->setCurrentText(QStringLiteral("浮点"));
        std::printf("begun\n");
        std::fflush(stdout);
        panel.BitBtn2Click();
        std::printf("done\n");
        std::fflush(stdout);
    } catch (const zel::db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
