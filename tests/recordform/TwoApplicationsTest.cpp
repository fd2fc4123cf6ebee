// A table window and a record form open side by side on two applications: each window's post
// statement, lookup lists, template menu, grouping counts and statistics are its own
// application's, whichever application the launcher loaded last.

#include "FormFixture.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/CurrentApplication.h"
#include "library/store/SystemTables.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "recordform/FormInputAids.h"
#include "recordform/FormOutput.h"
#include "recordform/FormWindowCommands.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TfrmMdiChildNew.h"
#include "support/ModalDialogs.h"
#include "support/RecordedMessages.h"
#include "support/TreeShape.h"
#include "tablewindow/GridOutput.h"
#include "tablewindow/GroupTreePanel.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace zel;
using zel::db::DataSet;

namespace {

const QString Equipment = QStringLiteral("设备登记"); // application 1 on the table 设备
const QString Staff = QStringLiteral("人员登记");     // application 2 on the table 人员

// Both applications: the same columns on their own tables, each with its row filter, its post
// statement writing to 日志, the lookup field 类别 whose source rows belong to an application
// by its id, a statistics field and a Word template.
class TwoApps : public FormLibrary {
public:
    TwoApps()
    {
        session().CurrentUserName = QStringLiteral("admin");

        exec("create table 日志 (应用 varchar(10), 编号 varchar(10))");
        exec("create table 类别表 (应用ID integer, 名称 varchar(10))");
        exec("insert into 类别表 values (1, '机床'), (1, '车辆'), (2, '干部'), (2, '工人')");
        app(1, Equipment, QStringLiteral("设备"), {{"A1", "机床"}, {"A2", "机床"}, {"A3", "车辆"}, {"X1", "机床"}});
        app(2, Staff, QStringLiteral("人员"), {{"B1", "干部"}, {"B2", "工人"}, {"X2", "工人"}});
    }
    ~TwoApps()
    {
        delete frmDBGrid;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void exec(const char* sql, const zel::db::Params& params = {}) { db().execute(QString::fromUtf8(sql), params); }

    // The application's row "X<id>" is outside its row filter.
    void app(int id, const QString& title, const QString& table, const QList<std::pair<const char*, const char*>>& rows)
    {
        db().execute(QStringLiteral("create table %1 (编号 varchar(10), 类别 varchar(10))").arg(table));
        for (const auto& [no, kind] : rows)
            db().execute(QStringLiteral("insert into %1 values (:n, :k)").arg(table),
                         {{"n", QString::fromUtf8(no)}, {"k", QString::fromUtf8(kind)}});
        db().execute(QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, FirstFieldlist, Flag, sFilter, "
                                    "DDLSQL) values (:id, :t, :tb, '*', '1', :f, :sql)"),
                     {{"id", id},
                      {"t", title},
                      {"tb", table},
                      {"f", QStringLiteral("编号<>'X%1'").arg(id)},
                      {"sql", QStringLiteral("insert into 日志 values ('%1', :编号)").arg(table)}});
        db().execute(QStringLiteral(
                         "insert into usys_dict (TableName, EField, CField, isDefine, FromTable, "
                         "FromFieldName, FromTableSQL, chooseWindow, CountFlag) values (:t, '类别', '类别', 0, "
                         "'类别表', '名称', 'where 应用ID=:HOSTAPPID', true, true)"),
                     {{"t", title}});
        db().execute(QStringLiteral("insert into usys_dotab (TableName, AppName, DotName) values (:tb, :t, :d)"),
                     {{"tb", table}, {"t", title}, {"d", QStringLiteral("模板\\%1卡.docx").arg(table)}});
        // The grouping tree: three levels headed by 类别, with counts.
        zel::text::IniFile ini(settings::viewFilePath());
        ini.writeString(title, QStringLiteral("RecordCount"), QStringLiteral("1"));
        ini.writeString(title, QStringLiteral("dept"), QStringLiteral("1"));
        ini.writeString(title, QStringLiteral("ClassField"), QStringLiteral("类别"));
    }

    // The launcher reads an application; the current-application variables that shared code
    // might still read are left holding it.
    static AppContext load(const QString& title)
    {
        const std::optional<ApplicationRow> row = ReadApplication(title, QStringLiteral("1"));
        if (!row)
            return {};
        ::FormTableName = row->firstTable;
        CurAppTitle = row->app.title;
        CurAppID = row->app.appId;
        CurAppIDText = row->app.appIdText;
        CurAppRowFilter = row->app.appRowFilter;
        CurAppDeptField = row->app.deptField;
        CurAppShareFlag = row->app.shareFlag;
        return row->app;
    }

    QStringList log(const QString& table)
    {
        zel::db::Query q(&db());
        q.setSql(QStringLiteral("select 编号 from 日志 where 应用=:t order by 编号"));
        q.setParam(QStringLiteral("t"), table);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("编号"))->asString().trimmed();
        return out;
    }
};

QStringList texts(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* a : actions)
        out << a->text();
    return out;
}

std::unique_ptr<TfrmMdiChildNew> openForm(const AppContext& app, const QString& caption)
{
    auto form = std::make_unique<TfrmMdiChildNew>(
        app, FormOpening{QString(), nullptr, zel::db::NoBookmark, caption, zel::form::FormKind::Record, {}});
    form->setWindowTitle(caption);
    form->askQuestion = [](const QString&, bool) { return zel::form::Answer::Yes; };
    form->show();
    if (form->Query1->isLoading())
        form->Query1->waitForLoaded();
    return form;
}

void addRecord(DataSet& ds, const QString& no)
{
    ds.append();
    ds.fieldByName(QStringLiteral("编号"))->setAsString(no);
    ds.post();
}

} // namespace

class TwoApplicationsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetGlobalState(); }

    // The record form of 人员登记 opens after the table window of 设备登记, so the launcher's
    // variables hold 人员登记 while the table window works.
    void tableWindowBesideALaterForm()
    {
        TwoApps lib;
        const AppContext equipment = lib.load(Equipment);
        QVERIFY(OpenApplication(equipment, QStringLiteral("设备"), equipment.appRowFilter));
        QVERIFY(frmDBGrid);
        const AppContext staff = lib.load(Staff);
        auto form = openForm(staff, Staff);
        QCOMPARE(CurAppTitle, Staff);

        // Lookups: the grid's pick list comes from the rows of application 1.
        frmDBGrid->BuildGridColumns(frmDBGrid->windowTitle());
        zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
        const int kind = grid->findColumn(QStringLiteral("类别"));
        QVERIFY(kind >= 0);
        QCOMPARE(grid->gridColumn(kind).pickList, (QStringList{"机床", "车辆"}));

        // Grouping counts: the lookup entries, counted under the window's own row filter.
        GroupTreePanel::of(*frmDBGrid).BuildGroupTree();
        QCOMPARE(testsupport::treeShape(frmDBGrid->TreeView1->invisibleRootItem()),
                 QStringLiteral("全部(机床(2),车辆(1))"));

        // Templates: the window's application's own.
        LoadTemplateMenus(*frmDBGrid);
        QAction* doc = frmDBGrid->item(QStringLiteral("mnuDataToDoc"));
        QVERIFY(doc->menu());
        QCOMPARE(texts(doc->menu()->actions()), QStringList{"设备卡"});

        // The post statement: application 1's.
        addRecord(*frmDBGrid->ADOQuery, QStringLiteral("A9"));
        QCOMPARE(lib.log(QStringLiteral("设备")), QStringList{"A9"});
        QVERIFY(lib.log(QStringLiteral("人员")).isEmpty());
    }

    // The table window of 设备登记 opens after the record form of 人员登记, so the launcher's
    // variables hold 设备登记 while the form works.
    void formBesideALaterTableWindow()
    {
        TwoApps lib;
        const AppContext staff = lib.load(Staff);
        auto form = openForm(staff, Staff);
        const AppContext equipment = lib.load(Equipment);
        QVERIFY(OpenApplication(equipment, QStringLiteral("设备"), equipment.appRowFilter));
        QVERIFY(frmDBGrid);
        QCOMPARE(CurAppTitle, Equipment);

        // Lookups: the pick dialog offers the rows of application 2.
        QCOMPARE(form->InputAids->chooseButtons.size(), 1);
        QStringList offered;
        form->InputAids->multiChoose = [&](const QStringList& choices, const QStringList&) {
            offered = choices;
            return QStringLiteral("无");
        };
        DataSet* ds = form->dataSet();
        ds->first();
        form->InputAids->chooseButtons[0]->click();
        QCOMPARE(offered, (QStringList{"干部", "工人"}));

        // Templates: the form's application's own.
        form->Output->BuildWordTemplateMenu();
        QCOMPARE(texts(form->Output->mnuDataToDoc->menu()->actions()), QStringList{"人员卡"});

        // Statistics: of the form's application, under its row filter.
        QString statText, statCondition;
        form->WindowCommands->statWizard = [&](const QString& text, const QString& condition, bool) {
            statText = text;
            statCondition = condition;
        };
        form->WindowCommands->mnuStatClick();
        QCOMPARE(statText, Staff);
        QCOMPARE(statCondition, QStringLiteral("编号<>'X2'"));

        // The post statement: application 2's.
        addRecord(*ds, QStringLiteral("B9"));
        QCOMPARE(lib.log(QStringLiteral("人员")), QStringList{"B9"});
        QVERIFY(lib.log(QStringLiteral("设备")).isEmpty());
    }

    // The record form the table window opens over its records is on the window's application,
    // not on the one the launcher loaded last.
    void formOpenedFromATableWindow()
    {
        TwoApps lib;
        const AppContext equipment = lib.load(Equipment);
        QVERIFY(OpenApplication(equipment, QStringLiteral("设备"), equipment.appRowFilter));
        QVERIFY(frmDBGrid);
        const AppContext staff = lib.load(Staff);
        Q_UNUSED(staff);
        GridHost().showRecordForm = ShowMdiChildNewForApp;
        AppContext seen;
        QStringList templates;
        bool shown = false;
        testsupport::onModal([&](QWidget* w) {
            if (auto* form = qobject_cast<TfrmMdiChildNew*>(w)) {
                shown = true;
                seen = form->context();
                form->Output->printMenu();
                if (QMenu* menu = form->Output->mnuDataToDoc->menu())
                    templates = texts(menu->actions());
            }
            w->close();
        });
        frmDBGrid->item(QStringLiteral("btnDetail"))->trigger();
        GridHost().showRecordForm = nullptr;
        QVERIFY(shown);
        QCOMPARE(seen.title, Equipment);
        QCOMPARE(seen.appIdText, QStringLiteral("1"));
        QCOMPARE(seen.appRowFilter, QStringLiteral("编号<>'X1'"));
        QVERIFY(seen.ddlSql.contains(QStringLiteral("'设备'")));
        QCOMPARE(templates, QStringList{"设备卡"});
        QCOMPARE(CurAppTitle, Staff); // the launcher's variables are left as they were
    }
};

QTEST_MAIN(TwoApplicationsTest)
#include "TwoApplicationsTest.moc"
