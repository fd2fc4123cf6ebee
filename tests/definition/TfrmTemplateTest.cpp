// The template definition window: an application chosen in the tree, a template added, its file
// chosen, its field rows generated on "属性定义" and back to the list, for Word and Excel; what
// an ordinary user sees; the missing template tables; opening a template file.

#include "../library/LibraryFixture.h"

#include "definition/DefinitionServices.h"
#include "definition/TfrmTemplate.h"
#include "library/core/Globals.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalDialogs.h"
#include "support/RecordedMessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace zel;
using zel::db::DataSet;

namespace {

// A library with two applications, where only 人员 has a table behind it, and with recorders in
// place of the question, message and open-document hooks. Two of those hooks capture this, so a
// test declares the fixture before the window: the window is then destroyed first and cannot call
// into a dead fixture.
class TemplateFixture : public LibraryFixture {
public:
    // With systemTables false the library gets usys_system alone, which is what makes the window
    // find its template tables missing while it is being constructed.
    explicit TemplateFixture(bool systemTables = true)
    {
        if (systemTables) {
            CreateSystemTables();
        } else {
            // The columns have to cover what app() inserts below, since the applications are
            // registered in both variants.
            db().execute(
                QStringLiteral("create table usys_system (id int IDENTITY(1,1) PRIMARY KEY, AppTitle varchar(50), "
                               "FirstTable varchar(100), FirstFieldlist Text, DatabasAlias varchar(255), "
                               "Owner varchar(12), flag varchar(1))"));
        }
        // The trailing slash matters: the tests build file names by appending a relative path
        // directly to ProgramDir.
        ProgramDir = QDir(dir.path()).filePath(QStringLiteral("zel2000")) + QLatin1Char('/');
        QDir().mkpath(ProgramDir + QStringLiteral("模板"));
        // The session is global and is read when the window is built, so a test that needs another
        // user has to change it after this constructor and before creating the window.
        session().UserLevel = 0;
        session().CurrentUserName = QStringLiteral("admin");
        ShowMessageHook = testsupport::recordMessage;
        // The message list is shared by all tests in the program; without clearing it, exact
        // comparisons would see the messages of an earlier test.
        testsupport::messages.clear();
        // The hook reads answer at the moment of the question, so a test can refuse and then
        // accept the same action by flipping the member between two clicks.
        AskYesNoHook = [this](const QString& text, const QString& caption, MessageIcon) {
            asked << caption + QLatin1Char(':') + text;
            return answer;
        };
        // Returning true reports the file as opened, while no program is started on the machine
        // that runs the tests.
        OpenDocumentHook = [this](const QString& file) {
            opened << file;
            return true;
        };
        // ID comes first and is an identity column, which tells the two kinds apart: Word
        // templates get a row for it, Excel templates leave it out.
        db().execute(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10), "
                                    "姓名 varchar(20), 部门 varchar(20))"));
        // The owners differ so that ordinaryUser can log in as 张三 and find exactly one application
        // of his own.
        app("人员", "人员", "admin");
        app("设备登记", "设备", "张三"); // its table was never made
    }
    // Both hooks hold a pointer to this fixture and would dangle after it. The open hook is
    // replaced by one that reports failure instead of being left empty.
    ~TemplateFixture()
    {
        AskYesNoHook = nullptr;
        OpenDocumentHook = [](const QString&) { return false; };
    }

    // Registers an application the way the library stores it. The values are bound as parameters,
    // and the narrow strings are read as UTF-8, so Chinese titles survive.
    void app(const char* title, const char* table, const char* owner)
    {
        db().execute(QStringLiteral(
                         "insert into usys_system (AppTitle, FirstTable, FirstFieldlist, DatabasAlias, Flag, Owner) "
                         "values (:t, :f, ' * ', '', '0', :o)"),
                     {{QStringLiteral("t"), QString::fromUtf8(title)},
                      {QStringLiteral("f"), QString::fromUtf8(table)},
                      {QStringLiteral("o"), QString::fromUtf8(owner)}});
    }
    // Turns a query result into one string per row, cells trimmed and joined by "|". An empty cell
    // keeps its separator: a new Word template without a file reads "人员|人员|".
    QStringList rows(const QString& sql)
    {
        zel::db::Statement st = db().prepare(sql);
        QStringList out;
        while (st.step()) {
            QStringList cells;
            for (int i = 0; i < st.columnCount(); ++i)
                cells << st.value(i).toString().trimmed();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // Each question is kept as "caption:text", in the order asked, so a test can check both the
    // wording and how often the user was bothered.
    QStringList asked;
    QStringList opened;
    bool answer = true;
};

QStringList treeTitles(const TfrmTemplate& w)
{
    QStringList out;
    for (int i = 0; i < w.TreeView1->topLevelItemCount(); ++i)
        out << w.TreeView1->topLevelItem(i)->text(0);
    return out;
}

// Searches the top level only, by exact title, and gives nullptr when the title is absent; the
// callers pass the result straight on, so they name applications the tree must hold.
QTreeWidgetItem* node(const TfrmTemplate& w, const QString& title)
{
    const QList<QTreeWidgetItem*> found = w.TreeView1->findItems(title, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList gridTitles(const zel::ui::DataGrid* grid)
{
    QStringList out;
    for (int i = 0; i < grid->gridColumnCount(); ++i)
        out << grid->gridColumn(i).title;
    return out;
}

// Checks the current page and both tabs, because a current page alone would not show that the
// list's tab is hidden while the properties are edited.
bool showsPropertyPage(const TfrmTemplate& w)
{
    return w.PageControl1->currentWidget() == w.TabSheet3 && w.PageControl1->isTabVisible(1)
        && !w.PageControl1->isTabVisible(0);
}

} // namespace

using testsupport::messageTexts;

// Each test builds its own fixture and window, so the tests do not depend on their order; within
// one test the steps build on each other.
class TfrmTemplateTest : public QObject {
    Q_OBJECT

private slots:
    // Add, choose, 属性定义 and back, as the administrator clicks them, for each kind.
    void templateOfApplication_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("listSql");
        QTest::addColumn<QString>("newRow");
        QTest::addColumn<QString>("fieldSql");
        QTest::addColumn<QStringList>("fieldRows");
        QTest::addColumn<QString>("secondTitle");
        // All four columns of 人员 become rows, each with its own name as the bookmark. Tableid=1
        // holds because the template is the first one added to a fresh library.
        QTest::newRow("word") << 0 << "模板定义--WORD模板"
                              << "select TableName, AppName, DotName from usys_dotab"
                              << "人员|人员|"
                              << "select [Field], BookMark from usys_dotab1 where Tableid=1"
                              << QStringList{"ID|ID", "编号|编号", "姓名|姓名", "部门|部门"} << "书签(文字型窗体域)";
        // The new row carries defaults: first row 3, the application's title as sheet name and the
        // title plus 统计表 as report name. Without ID the columns are numbered from 1, so 编号 is 1
        // and 部门 is 3.
        QTest::newRow("excel")
            << 1 << "模板定义--EXCEL模板"
            << "select TableName, AppName, xlsFileName, Firstrow, sheetname, reportname from usys_xlstab"
            << "人员|人员||3|人员|人员统计表"
            << "select [Field], col from usys_xlstab1 where Tableid=1 order by col"
            << QStringList{"编号|1", "姓名|2", "部门|3"} << "列";
    }
    // Takes one template through its whole life. The later steps rely on the row added, the
    // application chosen and the file name stored by the earlier ones.
    void templateOfApplication()
    {
        QFETCH(int, tab);
        QFETCH(QString, caption);
        QFETCH(QString, listSql);
        QFETCH(QString, newRow);
        QFETCH(QString, fieldSql);
        QFETCH(QStringList, fieldRows);
        QFETCH(QString, secondTitle);
        TemplateFixture lib;
        TfrmTemplate w;
        QStringList chooserCalls;
        QString chosen;
        // Stands in for the file dialog, which would block the test. It returns whatever chosen
        // holds at that moment; an empty string plays the cancelled dialog.
        w.chooseFile = [&](const QString& title, const QString& filter) {
            chooserCalls << title + QLatin1Char('|') + filter;
            return chosen;
        };
        // The window has to be shown, since isVisible on GroupBox2 is false for any child of a
        // hidden window.
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("模板定义--WORD模板"));
        QCOMPARE(treeTitles(w), (QStringList{"人员", "设备登记"}));
        QCOMPARE(w.Panel2->text(), QStringLiteral("全部模板"));
        QVERIFY(!w.btnAdd->isEnabled() && !w.btnProper->isEnabled());
        QVERIFY(!w.PageControl1->isTabVisible(1));
        // The handler is called directly because click() does nothing on a disabled button; this
        // reaches the handler's own check for a chosen application.
        w.btnAddClick();
        QCOMPARE(messageTexts(), (QStringList{"系统提示:请选择窗体名称！"}));

        w.PageControl2->setCurrentIndex(tab);
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(w.GroupBox2->isVisible(), tab == 1);
        // Emitting the tree's signal, instead of calling the slot, also proves that the
        // double-click is connected.
        Q_EMIT w.TreeView1->itemDoubleClicked(node(w, QStringLiteral("人员")), 0);
        QCOMPARE(w.Panel2->text(), QStringLiteral("人员"));
        QVERIFY(w.btnAdd->isEnabled() && w.btnDelete->isEnabled() && w.btnChoose->isEnabled()
                && w.btnProper->isEnabled());

        w.btnAdd->click();
        // The row is read back through SQL and then counted in Table1, so both the stored data and
        // the list on screen are covered.
        QCOMPARE(lib.rows(listSql), QStringList{newRow});
        QCOMPARE(w.Table1->recordCount(), 1);

        // A file below the program folder is stored relative, one elsewhere as it is; a cancelled
        // dialog changes nothing.
        const QString ext = tab == 1 ? QStringLiteral(".xlsx") : QStringLiteral(".docx");
        const QString fileSql = QStringLiteral("select ") + (tab == 1 ? "xlsFileName" : "DotName")
            + QStringLiteral(" from ") + (tab == 1 ? "usys_xlstab" : "usys_dotab");
        QDir(ProgramDir).mkpath(QStringLiteral("模板"));
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("人员") + ext);
        // The files must exist, as a missing one is refused further down; empty ones are enough.
        // Each QFile closes when its loop pass ends.
        for (const QString& f : {ProgramDir + QStringLiteral("模板/人员") + ext, outside}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        chosen = ProgramDir + QStringLiteral("模板/人员") + ext;
        w.btnChoose->click();
        // The program folder is cut off and the rest is stored with a backslash: ProgramDir +
        // "模板/人员.docx" becomes "模板\人员.docx".
        QCOMPARE(lib.rows(fileSql), QStringList{QStringLiteral("模板\\人员") + ext});
        chosen = outside;
        w.btnChoose->click();
        // Outside the program folder the full path is kept exactly as the dialog gave it, forward
        // slashes included.
        QCOMPARE(lib.rows(fileSql), QStringList{chosen});
        chosen.clear();
        w.btnChoose->click();
        QCOMPARE(lib.rows(fileSql), QStringList{outside});
        // A name typed into the dialog for a file that is not there is refused.
        testsupport::messages.clear();
        chosen = elsewhere.filePath(QStringLiteral("没有") + ext);
        w.btnChoose->click();
        QCOMPARE(lib.rows(fileSql), QStringList{outside});
        // Exactly one message: the refusal is reported, and the cancelled dialog before it was
        // silent.
        QCOMPARE(testsupport::messages.size(), 1);
        QCOMPARE(chooserCalls.first(),
                 tab == 1 ? QStringLiteral("选择Excel模板文件|Excel文档(*.xls)|*.xls;*.xlsx")
                          : QStringLiteral("选择Word模板文件|Word文档(*.DOC)|*.doc;*.docx;*.wps"));

        // 属性定义 generates the rows once and shows them on the property page.
        w.btnProper->click();
        QVERIFY(showsPropertyPage(w));
        QCOMPARE(lib.rows(fieldSql), fieldRows);
        QCOMPARE(w.Table2->recordCount(), fieldRows.size());
        QCOMPARE(gridTitles(w.DBGrid2), (QStringList{"字段", secondTitle}));
        w.BitBtn5->click();
        QVERIFY(!w.PageControl1->isTabVisible(1));
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
        // Going in a second time must find the existing rows and not add to them: four stay four
        // for Word, three stay three for Excel.
        w.btnProper->click();
        QCOMPARE(lib.rows(fieldSql), fieldRows);

        // A row added by hand belongs to the template; deleting one is asked first.
        w.Table2->append();
        // Only Field is filled in here. That the count by Tableid=1 below rises by one shows that
        // the link to the template is set without the user's help.
        w.Table2->fieldByName(QStringLiteral("Field"))->setAsString(QStringLiteral("备注"));
        w.Table2->post();
        QCOMPARE(lib.db()
                     .scalar(QStringLiteral("select count(*) from ") + (tab == 1 ? "usys_xlstab1" : "usys_dotab1")
                             + QStringLiteral(" where Tableid=1"))
                     .toInt(),
                 fieldRows.size() + 1);
        // The question belongs to the table's own remove(), so it is asked without any button; a
        // refusal leaves the row where it was.
        lib.answer = false;
        w.Table2->remove();
        QCOMPARE(w.Table2->recordCount(), fieldRows.size() + 1);
        QCOMPARE(lib.asked.last(), QStringLiteral("系统提示:确定要删除这条模板属性吗?"));
        lib.answer = true;
        w.Table2->remove();
        QCOMPARE(w.Table2->recordCount(), fieldRows.size());

        // The other kind's tab shows the list page of its own tables.
        w.PageControl2->setCurrentIndex(1 - tab);
        QVERIFY(!w.PageControl1->isTabVisible(1));
        QCOMPARE(w.Table1->recordCount(), 0);
        w.PageControl2->setCurrentIndex(tab);
        QCOMPARE(w.Table1->recordCount(), 1);

        // Deleting a template is asked first.
        lib.answer = false;
        // Unlike the question for a property row, this one is captioned 系统信息; comparing the
        // recorded caption keeps the two apart.
        w.btnDelete->click();
        QCOMPARE(lib.asked.last(), QStringLiteral("系统信息:确定要删除这条数据吗?"));
        QCOMPARE(lib.rows(listSql).size(), 1);
        lib.answer = true;
        w.btnDelete->click();
        QVERIFY(lib.rows(listSql).isEmpty());
    }

    // Another application's templates are not listed once an application is chosen; a template
    // of an application whose table is gone gets no rows and a message.
    void applicationFilterAndMissingTable()
    {
        TemplateFixture lib;
        // The row goes in before the window exists, because the window reads its list when
        // constructed; with no application chosen it shows every template to the administrator.
        lib.db().execute(
            QStringLiteral("insert into usys_dotab (TableName, AppName, DotName) values ('人员', '人员', 'a.doc')"));
        TfrmTemplate w;
        QCOMPARE(w.Table1->recordCount(), 1);
        w.TreeView1DblClick(node(w, QStringLiteral("设备登记")));
        QCOMPARE(w.Table1->recordCount(), 0);
        w.btnAdd->click();
        // TableName comes from the application's registered table and AppName from its title,
        // which differ here: 设备 against 设备登记.
        QCOMPARE(lib.rows(QStringLiteral("select TableName, AppName from usys_dotab where AppName='设备登记'")),
                 QStringList{"设备|设备登记"});
        w.btnProper->click();
        QCOMPARE(messageTexts(), (QStringList{"系统提示:数据表不存在..."}));
        QCOMPARE(testsupport::messages.last().icon, MessageIcon::Error);
        // The property page opens in spite of the error, only without rows.
        QVERIFY(showsPropertyPage(w));
        QCOMPARE(w.Table2->recordCount(), 0);
        // Counts the whole table, so a row written under some other template would be noticed too,
        // which the filtered Table2 could not show.
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from usys_dotab1")).toInt(), 0);
    }

    // An ordinary user gets the tree of the applications he owns and sees only their templates;
    // one who owns none gets no tree and no template.
    void ordinaryUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("templates");
        QTest::newRow("owner") << "张三" << QStringList{"设备登记"} << QStringList{"设备登记"};
        QTest::newRow("owns none") << "王五" << QStringList{} << QStringList{};
    }
    void ordinaryUser()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, templates);
        TemplateFixture lib;
        lib.db().execute(
            QStringLiteral("insert into usys_dotab (TableName, AppName, DotName) values ('人员', '人员', 'a.doc')"));
        lib.db().execute(QStringLiteral(
            "insert into usys_dotab (TableName, AppName, DotName) values ('设备', '设备登记', 'b.doc')"));
        // Overrides the administrator set by the fixture; it has to happen before the window is
        // constructed, which fills the tree and the list.
        session().UserLevel = 2;
        session().CurrentUserName = user;
        TfrmTemplate w;
        QCOMPARE(treeTitles(w), tree);
        QStringList listed;
        // Walks the records the window actually lists, not the database, where both templates are
        // present for each user.
        for (w.Table1->first(); !w.Table1->eof(); w.Table1->next())
            listed << w.Table1->fieldByName(QStringLiteral("AppName"))->asString().trimmed();
        QCOMPARE(listed, templates);
    }

    // A library without (some of) the template tables: after the question all four are made;
    // without it the window stays empty.
    void missingTables_data()
    {
        QTest::addColumn<bool>("wordTables");
        QTest::addColumn<bool>("answer");
        QTest::newRow("none, yes") << false << true;
        QTest::newRow("none, no") << false << false;
        // Half the tables being there does not spare the user the question: one missing kind is
        // enough.
        QTest::newRow("excel missing, yes") << true << true;
    }
    void missingTables()
    {
        QFETCH(bool, wordTables);
        QFETCH(bool, answer);
        TemplateFixture lib(false);
        if (wordTables) {
            CreateDotabTable();
            CreateDotab1Table();
        }
        // The window asks while it is being constructed, so the answer must be in place
        // beforehand.
        lib.answer = answer;
        TfrmTemplate w;
        QCOMPARE(lib.asked, (QStringList{"系统信息:你使用的可能是升级版，确定要使用模板定义功能吗"}));
        QCOMPARE(w.TablesReady, answer);
        for (const char* t : {"usys_dotab", "usys_dotab1", "usys_xlstab", "usys_xlstab1"})
            QCOMPARE(lib.db().tableExists(QString::fromLatin1(t)),
                     answer || (wordTables && QByteArray(t).startsWith("usys_dotab")));
        // The applications are registered in each case, so an empty tree comes from the refusal
        // alone and not from a lack of data.
        QCOMPARE(treeTitles(w).isEmpty(), !answer);
        if (!answer)
            return;
        // Adding a template and generating its rows proves that the tables just made have the
        // columns the window writes to, beyond merely existing.
        w.TreeView1DblClick(node(w, QStringLiteral("人员")));
        w.PageControl2->setCurrentIndex(1);
        w.btnAdd->click();
        w.btnProper->click();
        QCOMPARE(lib.rows(QStringLiteral("select [Field], col from usys_xlstab1 order by col")),
                 (QStringList{"编号|1", "姓名|2", "部门|3"}));
        QVERIFY(testsupport::messages.isEmpty());
    }

    // A double-click on a template opens its file with the desktop's program after the question.
    void openTemplateFile()
    {
        TemplateFixture lib;
        QFile file(ProgramDir + QStringLiteral("模板/人员.docx"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The doubled backslash is C++ escaping; the database receives a single one, the form in
        // which the window stores relative names.
        lib.db().execute(QStringLiteral(
            "insert into usys_dotab (TableName, AppName, DotName) values ('人员', '人员', '模板\\人员.docx')"));
        TfrmTemplate w;
        lib.answer = false;
        w.DBGrid1DblClick();
        QCOMPARE(lib.asked, (QStringList{"系统信息:确认打开当前选择的模板文件吗？"}));
        QVERIFY(lib.opened.isEmpty());
        lib.answer = true;
        w.DBGrid1DblClick();
        // The stored name is resolved against ProgramDir and its backslash turned into a slash.
        // Still one entry, so the refused attempt opened nothing.
        QCOMPARE(lib.opened, (QStringList{QDir::cleanPath(file.fileName())}));

        // A file that is not there is said, and nothing is opened.
        lib.db().execute(QStringLiteral("update usys_dotab set DotName='模板\\已删除.doc'"));
        // The update went past Table1 by SQL, so its current record would otherwise still hold the
        // old file name.
        w.Table1->refresh();
        w.DBGrid1DblClick();
        // The answer is still yes here, so it is the absent file that prevents a second opening.
        QCOMPARE(lib.opened.size(), 1);
        QCOMPARE(testsupport::messages.size(), 1);
        QVERIFY(testsupport::messages.last().text.contains(QStringLiteral("已删除.doc")));
    }

    // The opener shows the window modally and frees it.
    void opener()
    {
        TemplateFixture lib;
        QString seen;
        // The callback must be registered before the opener runs, since the opener returns only
        // once the modal window is closed; closing it from here ends that wait.
        testsupport::onModal([&seen](QWidget* w) {
            seen = w->objectName() + QLatin1Char('|') + w->windowTitle();
            w->close();
        });
        ShowTemplateDefinition();
        QCOMPARE(seen, QStringLiteral("frmTemplate|模板定义--WORD模板"));
        QVERIFY(!QApplication::activeModalWidget());
        // topLevelWidgets also lists hidden windows, so a window that was closed but never deleted
        // would be found here.
        for (const QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QStringLiteral("frmTemplate"));
    }
};

QTEST_MAIN(TfrmTemplateTest)
#include "TfrmTemplateTest.moc"
