// The table window's import driven as a user drives it: an Excel workbook through the preview
// into the open window, a sheet whose header matches no caption kept from importing, truncated
// files of each format refused with a message and nothing imported, and the stock-in check.

#include "TableFixture.h"

#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/office/ZipPackage.h"
#include "platform/sources/MemoryTable.h"
#include "support/ModalDialogs.h"
#include "tablewindow/EquipmentImportCheck.h"
#include "tablewindow/ImportWindow.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

using testsupport::messages;
using testsupport::onModal;

namespace {

// The same text serves as the application's title, the name of the table PeopleFixture creates and
// the sheet name in the workbook built by hostileSourcesEndInAMessage, so these must change
// together.
const QString App = QStringLiteral("人员档案");

// Returns the absolute path of the import folder, or an empty string when it does not exist.
// Callers test for empty and skip, so a checkout without the shared files does not fail.
QString fixtures()
{
    // The environment variable wins over the macro of the same name, which is compiled in as a
    // string literal. A run can thus point to another folder without a rebuild.
    QString dir = qEnvironmentVariable("ZEL_SHARED_FIXTURES");
    if (dir.isEmpty())
        dir = QStringLiteral(ZEL_SHARED_FIXTURES);
    dir += QStringLiteral("/import");
    return QDir(dir).exists() ? QDir(dir).absolutePath() : QString();
}

// Gives each test that creates one an empty 人员档案 table, an admin session and a yes to every
// question. It must exist before OpenApplication, which opens a window on that table.
class PeopleFixture : public TableFixture {
public:
    PeopleFixture()
    {
        // ID is numbered by the database, and the columns mix text, date, currency and memo, so
        // one import has to convert several kinds of value.
        exec(QStringLiteral(
            "create table 人员档案 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10), 姓名 varchar(20), "
            "性别 varchar(2), 出生年月 DateTime, 身份证号 varchar(18), 部门 varchar(20), 工资 Currency, "
            "备注 Text)"));
        dict(App, QStringLiteral("姓名"), {{"CField", "姓名"}});
        dict(App, QStringLiteral("工资"), {{"CField", "工资"}});
        session().UserLevel = 0;
        session().CurrentUserName = QStringLiteral("admin");
        // Answers without opening a dialog. A real question box would wait for a click that no
        // test handler is there to give.
        AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return true; };
    }
    // Counts in the database itself rather than in the window's query, so a check on it does not
    // depend on the grid having been refreshed.
    int rows() { return db().scalar(QStringLiteral("select count(*) from 人员档案")).toInt(); }
};

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the test of the same name. Tests that meet a dialog register their handler
// with onModal first and then start the import, since a modal dialog holds up the call until it is
// closed.
class ImportWindowTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each test and each data row, also when a check failed and left the
    // test early. The hooks are global, so one left in place would replace the choosers in the
    // next test.
    void cleanup()
    {
        ChooseAccessTableHook = nullptr;
        PreviewExcelImportHook = nullptr;
    }

    // The sheet named like the application opens without a sheet list; its rows arrive by caption.
    void excelThroughThePreview()
    {
        const QString dir = fixtures();
        if (dir.isEmpty())
            QSKIP("the shared fixtures are not beside the repository");
        PeopleFixture f;
        OpenApplication(TableFixture::app(App), QStringLiteral("人员档案"), QString());
        QVERIFY(frmDBGrid);
        bool listHidden = false;
        // The handler has to close the dialog, or the import call would not return. QVERIFY inside
        // a lambda leaves only the lambda, so what was seen goes into a local and is checked after
        // the import.
        onModal([&](QWidget* w) {
            // isHidden() tells whether the list itself was hidden, while isVisible() would also be
            // false because of a parent that is not shown.
            listHidden = w->findChild<QListWidget*>(QStringLiteral("ListBox1"))->isHidden();
            auto* ok = w->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
            QVERIFY(ok->isEnabled());
            ok->click();
        });
        ImportFileIntoWindow(*frmDBGrid, dir + QStringLiteral("/人员档案.xls"), true, false);
        QVERIFY(listHidden);
        QCOMPARE(f.rows(), 20);
        QCOMPARE(messages.last().text, QStringLiteral("共导入数据20条"));
        // The identity number ends in the letter X, so this fails if the column was read as a
        // number or lost its last character.
        QCOMPARE(f.db().scalar(QStringLiteral("select 身份证号 from 人员档案 where 姓名='李娜'")).toString().right(1),
                 QStringLiteral("X"));
        // The window's own counter and its open query must agree with the 20 rows in the table.
        // The second check shows that the grid's data was read again after the import.
        QCOMPARE(frmDBGrid->ImportedCount, 20);
        QCOMPARE(frmDBGrid->ADOQuery->recordCount(), 20);
    }

    // Append and update by a key chosen in the preview: the rows are updated, not added, and the
    // key is offered again at the next preview.
    void appendAndUpdateRemembersTheKey()
    {
        const QString dir = fixtures();
        if (dir.isEmpty())
            QSKIP("the shared fixtures are not beside the repository");
        PeopleFixture f;
        OpenApplication(TableFixture::app(App), QStringLiteral("人员档案"), QString());
        const QString book = dir + QStringLiteral("/人员档案.xls");
        // The first import leaves the preview's settings as they are and only fills the table with
        // the 20 rows that the second one is to update.
        onModal([](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click(); });
        ImportFileIntoWindow(*frmDBGrid, book, true, false);
        QCOMPARE(f.rows(), 20);
        // The table already holds the workbook's values, so an update would leave no trace.
        // Setting each wage to 0 makes it visible: any row that is not updated keeps its 0.
        f.exec(QStringLiteral("update 人员档案 set 工资=0"));
        onModal([](QWidget* w) {
            const auto modes = w->findChildren<QRadioButton*>();
            // The buttons are found by their caption, so the test does not depend on their order
            // or object names, but it does depend on the exact text.
            for (QRadioButton* b : modes)
                if (b->text() == QStringLiteral("追加+更新"))
                    b->click();
            w->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentText(QStringLiteral("姓名"));
            w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        });
        ImportFileIntoWindow(*frmDBGrid, book, true, false);
        // Still 20 rows: had the second import appended the same workbook, there would be 40.
        QCOMPARE(f.rows(), 20);
        QCOMPARE(messages.last().text, QStringLiteral("导入数据0条,更新数据20条"));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 人员档案 where 工资=0")).toInt(), 0);
        QString offered;
        // The third preview is opened only to read which key it offers. It is rejected, so nothing
        // is imported.
        onModal([&](QWidget* w) {
            offered = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->currentText();
            static_cast<QDialog*>(w)->reject();
        });
        ImportFileIntoWindow(*frmDBGrid, book, true, false);
        QCOMPARE(offered, QStringLiteral("姓名"));
        // Puts the mode back to 0, so that the choice made in the preview is not left behind in
        // the window's context.
        frmDBGrid->context().importMode = 0;
    }

    // A workbook without the application's sheet lists its sheets from the first; a sheet whose
    // header matches no caption shows the red panel and keeps "数据导入" disabled.
    void sheetWithoutCaptionsIsRefused()
    {
        const QString dir = fixtures();
        if (dir.isEmpty())
            QSKIP("the shared fixtures are not beside the repository");
        PeopleFixture f;
        OpenApplication(TableFixture::app(App), QStringLiteral("人员档案"), QString());
        // Each flag starts as the opposite of what is expected, so the test also fails if the
        // dialog never opens and the handler never runs.
        bool firstEnabled = false;
        bool panelShown = false;
        bool secondEnabled = true;
        onModal([&](QWidget* w) {
            auto* list = w->findChild<QListWidget*>(QStringLiteral("ListBox1"));
            auto* ok = w->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
            QCOMPARE(list->currentItem()->text(), QStringLiteral("人员"));
            firstEnabled = ok->isEnabled();
            // Selecting the row runs the dialog's own reaction before the call returns, so the
            // panel and the button can be read in the next lines.
            list->setCurrentRow(1); // 设备
            panelShown = !w->findChild<QLabel*>(QStringLiteral("PanelError"))->isHidden();
            secondEnabled = ok->isEnabled();
            static_cast<QDialog*>(w)->reject();
        });
        ImportFileIntoWindow(*frmDBGrid, dir + QStringLiteral("/多表.xls"), true, false);
        QVERIFY(firstEnabled);
        QVERIFY(panelShown);
        QVERIFY(!secondEnabled);
        QCOMPARE(f.rows(), 0);
    }

    // 退休在册人员: no mode panel, the sheet list shown but fixed, "追加+更新" by 身份证号 preset, so
    // a second import of the workbook updates every row; "格式说明" shows the application's picture.
    void retiredPeoplePreset()
    {
        const QString dir = fixtures();
        if (dir.isEmpty())
            QSKIP("the shared fixtures are not beside the repository");
        PeopleFixture f;
        const QString title = QStringLiteral("退休在册人员");
        // The picture is saved through ProgramDir, which has to point into the fixture's folder
        // for this mkpath to prepare its place. The file is named after the application's title
        // and must exist before the preview opens.
        QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("web/images")));
        QImage sample(40, 20, QImage::Format_RGB32);
        sample.fill(Qt::red);
        QVERIFY(sample.save(ProgramDir + QStringLiteral("web/images/") + title + QStringLiteral(".jpg"), "JPG"));
        // The title differs from the table's name: the table and the workbook are those of the
        // other tests, so the different preview comes from the title alone.
        OpenApplication(TableFixture::app(title), QStringLiteral("人员档案"), QString());
        QVERIFY(frmDBGrid);
        QStringList seen;
        // One handler serves both imports, so the preset is checked again at the second preview.
        // It chooses neither mode nor key and just confirms what is offered.
        auto confirm = [&](QWidget* w) {
            auto* list = w->findChild<QListWidget*>(QStringLiteral("ListBox1"));
            auto* pages = w->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
            seen = {w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->text(),
                    w->findChild<QLabel*>(QStringLiteral("AppLabel"))->text(), pages->tabText(0), pages->tabText(1),
                    w->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->currentText()};
            QVERIFY(w->findChild<QWidget*>(QStringLiteral("ModalPanel"))->isHidden());
            QVERIFY(w->findChild<QCheckBox*>(QStringLiteral("CheckBox"))->isHidden());
            // Shown but disabled: the user can see which sheet is taken and cannot change it.
            QVERIFY(!list->isHidden() && !list->isEnabled());
            QCOMPARE(list->currentItem()->text(), QStringLiteral("人员档案"));
            QVERIFY(!w->findChild<QLabel*>(QStringLiteral("FormatPicture"))->pixmap().isNull());
            w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
        const QString book = dir + QStringLiteral("/人员档案.xls");
        onModal(confirm);
        ImportFileIntoWindow(*frmDBGrid, book, true, false);
        // The texts stand in the order the handler collected them: button, heading, first tab,
        // second tab, key column.
        QCOMPARE(seen,
                 (QStringList{"退休导入", "EXCEL批量退休在册人员入库", "待入库退休在册人员数据源",
                              "退休在册人员入库格式说明", "身份证号"}));
        QCOMPARE(f.rows(), 20);
        f.exec(QStringLiteral("update 人员档案 set 工资=0"));
        onModal(confirm);
        ImportFileIntoWindow(*frmDBGrid, book, true, false);
        QCOMPARE(f.rows(), 20);
        // No mode was clicked, so 0 added and 20 updated can only come from the preset mode and
        // its key 身份证号.
        QCOMPARE(messages.last().text, QStringLiteral("导入数据0条,更新数据20条"));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 人员档案 where 工资=0")).toInt(), 0);
        frmDBGrid->context().importMode = 0;
    }

    // The table chooser's preview: a file cell shows its picture in small, or, when its extension
    // column names a file that is not a picture, whether it holds that attachment.
    void pictureCellsInThePreview()
    {
        PeopleFixture f;
        OpenApplication(TableFixture::app(App), QStringLiteral("人员档案"), QString());
        const QString file = f.dir.filePath(QStringLiteral("照片.zel"));
        {
            zel::db::Connection other;
            other.openFile(file, true);
            // The extension column is named like the picture column with kzm added; the preview
            // pairs the two to describe a cell.
            other.execute(QStringLiteral("create table 照片表 (姓名 varchar(20), 照片 image, 照片kzm varchar(10))"));
            QImage face(30, 40, QImage::Format_RGB32);
            face.fill(Qt::blue);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(face.save(&buffer, "PNG"));
            const QByteArray pdf("%PDF-1.4 not a picture");
            // The rows cover a picture under a picture extension, a file under another extension,
            // no data, a file without an extension, and a picture again. The PNG bytes stand under
            // .JPG and .bmp, so the picture must show although the extension names another format.
            const QList<QPair<QVariant, QVariant>> rows = {{png, QStringLiteral(".JPG")},
                                                           {pdf, QStringLiteral(".pdf")},
                                                           {QVariant(), QStringLiteral(".doc")},
                                                           {pdf, QVariant()},
                                                           {png, QStringLiteral(".bmp")}};
            for (const auto& [data, ext] : rows)
                other.execute(QStringLiteral("insert into 照片表 values ('张伟', :p, :e)"),
                              {{QStringLiteral("p"), data}, {QStringLiteral("e"), ext}});
        }
        QStringList texts;
        QList<QSize> sizes;
        onModal([&](QWidget* w) {
            auto* list = w->findChild<QListWidget*>(QStringLiteral("ListBox1"));
            // The table is selected by name, so its place in the list does not matter.
            list->setCurrentRow(int(list->row(list->findItems(QStringLiteral("照片表"), Qt::MatchExactly).value(0))));
            auto* grid = w->findChild<QTableWidget*>();
            for (int r = 0; r < grid->rowCount(); ++r) {
                // Column 1 is 照片, the second column of the table. Text and picture size are added
                // together, so the same index in both lists means the same row.
                texts << grid->item(r, 1)->text();
                sizes << grid->item(r, 1)->data(Qt::DecorationRole).value<QPixmap>().size();
            }
            static_cast<QDialog*>(w)->reject();
        });
        ImportFileIntoWindow(*frmDBGrid, file, true, false);
        // This comparison also proves that there are five rows, so the indexes into sizes below
        // are in range.
        QCOMPARE(texts, (QStringList{"", "包含附件:(.pdf)", "无附件", "包含附件:", ""}));
        // The 30 by 40 picture is enlarged by 1.2 to 36 by 48, which keeps its proportions.
        QCOMPARE(sizes[0], QSize(36, 48));
        QCOMPARE(sizes[4], QSize(36, 48));
        // A cell without a picture yields a null pixmap of size 0 by 0. QSize calls that valid but
        // empty, so the second half of the condition is the one that accepts it.
        QVERIFY(!sizes[1].isValid() || sizes[1].isEmpty());
        QCOMPARE(f.rows(), 0);
    }

    // The window's file dialog opens again in the folder and with the file type chosen last.
    void fileDialogKeepsFolderAndType()
    {
        PeopleFixture f;
        OpenApplication(TableFixture::app(App), QStringLiteral("人员档案"), QString());
        QVERIFY(frmDBGrid);
        QTemporaryDir folder;
        const QString csv = QStringLiteral("CSV(逗号分隔)(*.csv)");
        QString firstFolder, firstType, folderAgain, typeAgain;
        onModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            firstFolder = dialog->directory().absolutePath();
            firstType = dialog->selectedNameFilter();
            // Folder and type are changed and the dialog is then cancelled, so the test requires
            // that they are remembered even when no file is chosen.
            dialog->setDirectory(folder.path());
            dialog->selectNameFilter(csv);
            dialog->reject();
        });
        // Runs the command from the window's command table, so the path includes the file dialog
        // that the other tests bypass by passing a file name.
        GridCommands().value(QStringLiteral("DataInput"))(*frmDBGrid);
        onModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            folderAgain = dialog->directory().absolutePath();
            typeAgain = dialog->selectedNameFilter();
            dialog->reject();
        });
        GridCommands().value(QStringLiteral("DataInput"))(*frmDBGrid);
        QCOMPARE(firstType, QStringLiteral("Excel(*.xls *.xlsx)"));
        // The temporary folder was created just now, so the first dialog cannot have opened there.
        // Without this check the next one could pass by chance.
        QVERIFY(firstFolder != QDir(folder.path()).absolutePath());
        QCOMPARE(folderAgain, QDir(folder.path()).absolutePath());
        QCOMPARE(typeAgain, csv);
        QCOMPARE(f.rows(), 0);
    }

    // Truncated files: a clear message, nothing imported, the program goes on.
    void truncatedFiles_data()
    {
        QTest::addColumn<QString>("file");
        // The number of bytes kept from the start of the file; for example, 3000 leaves the
        // beginning of the xls and drops the rest.
        QTest::addColumn<int>("keep");
        QTest::newRow("xls") << "人员档案.xls" << 3000;
        QTest::newRow("xlsx") << "人员档案.xlsx" << 2000;
        QTest::newRow("dbf") << "设备管理.dbf" << 400;
        QTest::newRow("mdb") << "access/testV2000.mdb" << 5000;
        QTest::newRow("paradox") << "paradox/GENERAL.DB" << 1500;
    }
    void truncatedFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, keep);
        const QString dir = fixtures();
        if (dir.isEmpty())
            QSKIP("the shared fixtures are not beside the repository");
        PeopleFixture f;
        OpenApplication(TableFixture::app(App), QStringLiteral("人员档案"), QString());
        QFile in(dir + u'/' + file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Only the file name is kept, so access/testV2000.mdb becomes testV2000.mdb directly in
        // the fixture's folder. The extension stays the same, and the shared file is only read.
        const QString cut = f.dir.filePath(QFileInfo(file).fileName());
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(in.read(keep));
        // Closing writes out the buffered bytes; otherwise the import could find a shorter file
        // than the row asks for.
        out.close();
        // Whatever table a chooser is asked for, its first one is taken.
        auto first = [](TfrmDBGrid&, zel::sources::ExternalSource& s, const QString&) {
            return s.tableNames().value(0);
        };
        // Both choosers are replaced, so no format in the list can stop at a dialog. If a damaged
        // file yields no table names, value(0) gives an empty string instead of failing.
        ChooseAccessTableHook = first;
        PreviewExcelImportHook = first;
        // Drops messages from opening the window, so that the last one below belongs to this
        // import.
        messages.clear();
        ImportFileIntoWindow(*frmDBGrid, cut, true, false);
        QCOMPARE(f.rows(), 0);
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages.last().caption, QStringLiteral("系统提示"));
        QVERIFY(messages.last().icon == MessageIcon::Error);
        // A refused import must not leave its transaction open, or later work on this connection
        // would become part of it.
        QVERIFY(!f.db().inTransaction());
    }

    // Hostile files and readers: a workbook whose sheet spreads one cell a row over all columns,
    // and a reader that runs out of memory. Each ends in a message, nothing imported.
    void hostileSourcesEndInAMessage_data()
    {
        QTest::addColumn<bool>("outOfMemory");
        // Only a part of the expected text, since the test looks for it inside the message.
        QTest::addColumn<QString>("message");
        // The sheet has 100001 rows, so naming row 3052 shows that reading stops early. At 16384
        // columns a row, 3052 rows would span 50,003,968 cells.
        QTest::newRow("sparse sheet") << false << "数据区域太大：读到第3052行时";
        QTest::newRow("out of memory") << true << "内存不足";
    }
    void hostileSourcesEndInAMessage()
    {
        QFETCH(bool, outOfMemory);
        QFETCH(QString, message);
        PeopleFixture f;
        OpenApplication(TableFixture::app(App), QStringLiteral("人员档案"), QString());
        // The header holds the caption 姓名, so the sheet is not turned away for lacking a known
        // column and its rows do get read.
        QByteArray sheet =
            "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>姓名</t></is></c></row>";
        // Each of the 100000 rows holds a single cell in XFD, the last of Excel's 16384 columns.
        // The file stays small while the area it spans is huge.
        for (int r = 2; r <= 100001; ++r)
            sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r)
                + "\"><v>1</v></c></row>";
        sheet += "</sheetData></worksheet>";
        zel::office::ZipPackage book;
        // The smallest set of parts that leads to the sheet: the workbook names it with rId1, and
        // the relationships part resolves rId1 to sheet1.xml.
        book.setPart(QStringLiteral("xl/workbook.xml"),
                     "<workbook xmlns:r=\"r\"><sheets><sheet name=\"人员档案\" sheetId=\"1\" "
                     "r:id=\"rId1\"/></sheets></workbook>");
        book.setPart(QStringLiteral("xl/_rels/workbook.xml.rels"),
                     "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
        book.setPart(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
        const QString path = f.dir.filePath(QStringLiteral("稀疏.xlsx"));
        book.save(path);
        // Stands in for the preview. The flag is captured by value because the hook is global. The
        // exception is thrown from inside the import, which has to catch it and turn it into a
        // message.
        PreviewExcelImportHook = [outOfMemory](TfrmDBGrid&, zel::sources::ExternalSource& s,
                                               const QString&) -> QString {
            if (outOfMemory)
                throw std::bad_alloc();
            return s.tableNames().value(0);
        };
        messages.clear();
        ImportFileIntoWindow(*frmDBGrid, path, true, false);
        QCOMPARE(f.rows(), 0);
        // Exactly one message: the failure must not be reported a second time on its way out.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.last().text.contains(message), qPrintable(messages.last().text));
        QCOMPARE(messages.last().caption, QStringLiteral("系统提示"));
        QVERIFY(!f.db().inTransaction());
    }

    // The stock-in check: unknown categories and brands and quantities above 300 are listed by row;
    // the lookups have a department clause only for users with a chain.
    void equipmentCheck()
    {
        // The plain fixture is enough, because the check is called directly with a table in memory
        // and no window is opened.
        TableFixture f;
        f.exec(QStringLiteral(
            "create table 设备分类 (类别 varchar(20), 二级分类 varchar(20), 三级分类 varchar(20), 部门 varchar(20))"));
        f.exec(QStringLiteral("create table 品牌型号 (品牌 varchar(20), 型号 varchar(20), 部门 varchar(20))"));
        f.exec(QStringLiteral("insert into 设备分类 values ('电脑', '台式', null, '设备科')"));
        f.exec(QStringLiteral("insert into 品牌型号 values ('联想', 'M1', '设备科')"));
        // 三级分类 is left out on purpose, so that it is reported as a missing column.
        QList<zel::sources::ExternalColumn> columns;
        for (const char* n : {"类别", "二级分类", "品牌", "型号", "数量"})
            columns << zel::sources::ExternalColumn{QString::fromUtf8(n)};
        // The first row matches both lookup tables and passes. In the second, 打印机 is no known
        // category, M9 is no model of the known brand 联想, and 301 is one above the limit.
        auto sheet = std::make_shared<zel::sources::MemoryTable>(
            QStringLiteral("装备入库"), columns,
            QList<QVariantList>{{"电脑", "台式", "联想", "M1", 3}, {"打印机", QVariant(), "联想", "M9", 301}},
            QString());
        QStringList errors;
        QStringList missing;
        // The result counts the three faults found in the second row. The missing column is not
        // part of the count.
        QCOMPARE(CheckEquipmentImport(*sheet, f.db(), QString(), QStringLiteral("a.xls"), errors, missing), 3);
        QCOMPARE(missing, QStringList{QStringLiteral("三级分类")});
        // Five entries for three faults, because the file name and the row number come first as
        // headings. The second data row is row 3, since the header takes row 1.
        QCOMPARE(errors, (QStringList{"a.xls", "行号:3", "类别:打印机", "型号:M9", "数量最大300:301"}));

        QCOMPARE(EquipmentDeptCondition({}), QString());
        // The chain is matched level by level, the first name to 部门 and the second to 二级部门. The
        // quote inside a name is doubled so that it does not end the SQL string.
        QCOMPARE(EquipmentDeptCondition({"设备科", "维修'组"}),
                 QStringLiteral("部门='设备科' and 二级部门='维修''组'"));
        QVERIFY(RecordExists(f.db(), QString(), QStringLiteral("品牌型号"), QStringLiteral("品牌"),
                             QStringLiteral("联想")));
        QVERIFY(RecordExists(f.db(), EquipmentDeptCondition({"设备科"}), QStringLiteral("品牌型号"),
                             QStringLiteral("品牌"), QStringLiteral("联想")));
        // The brand exists, but only for 设备科, so under another department it must not be found.
        QVERIFY(!RecordExists(f.db(), EquipmentDeptCondition({"办公室"}), QStringLiteral("品牌型号"),
                              QStringLiteral("品牌"), QStringLiteral("联想")));
        // The value must be compared as plain text. Pasted into the statement unchanged, its quote
        // would end the string and the or-clause would match every row.
        QVERIFY(!RecordExists(f.db(), QString(), QStringLiteral("品牌型号"), QStringLiteral("品牌"),
                              QStringLiteral("x' or '1'='1")));
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(ImportWindowTest)
#include "ImportWindowTest.moc"
