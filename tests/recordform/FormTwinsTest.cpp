// The twins of the record form. The design twin: the same engine opened as the form designer, with
// its title panel, its design tool bar from the start, only the record moves, its own closing
// question, only the required and unique checks on a saved record, and the automatic layout. The
// display twin: one record or all from a link, by the link rule and the application's rights.

#include "FormFixture.h"

#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "platform/text/IniFile.h"
#include "platform/ui/RecordNavigator.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormLookups.h"
#include "recordform/FormTwins.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/FormKinds.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using zel::form::Answer;
using zel::form::FormKind;

namespace {

struct TwinFixture : FormFixture {
    TwinFixture()
    {
        db().execute(QStringLiteral("insert into usys_dict (TableName, EField, CField, IsNull) "
                                    "values ('设备登记', '名称', '名称', 1)"));
    }
};

FormOpening opening(FormKind kind)
{
    FormOpening o{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("设备登记")};
    o.kind = kind;
    return o;
}

void showAndRead(TfrmMdiChildNew& form)
{
    form.show();
    if (form.Query1->isLoading())
        form.Query1->waitForLoaded();
}

// The cards of an application with ids, for the display twin.
struct CardFixture : FormLibrary {
    CardFixture()
    {
        db().execute(QStringLiteral("create table 卡片 (ID integer primary key, 编号 char(10), 名称 char(20))"));
        for (int id = 1; id <= 3; ++id)
            db().execute(QStringLiteral("insert into 卡片 (ID, 编号, 名称) values (:id, :n, :m)"),
                         {{"id", id}, {"n", QStringLiteral("K%1").arg(id)}, {"m", QStringLiteral("卡%1").arg(id)}});
        openApplication(QStringLiteral("卡片登记"), 5, QStringLiteral("卡片"));
        session().PermittedModules = QStringList{QStringLiteral("卡片登记")};
        session().LibraryReady = true;
        session().LoggedInUser = QStringLiteral("u1");
        CurAppShareFlag = false;
    }
    ~CardFixture() { session().PermittedModules.clear(); }
    void rights(bool update)
    {
        CreateDispListTable();
        db().execute(QStringLiteral("insert into usys_dispList (Appid, UserID, browseRight, updateRight) "
                                    "values (5, 'u1', 1, :u)"),
                     {{"u", update}});
    }
};

FormOpening display(std::optional<qint64> id)
{
    FormOpening o{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("卡片登记"), FormKind::Display};
    o.recordId = id;
    return o;
}

// Whether every field control of the form is read-only.
bool allReadOnly(TfrmMdiChildNew& form)
{
    bool any = false;
    for (QLineEdit* e : form.findChildren<QLineEdit*>()) {
        if (const auto element = form.ElementOf(e); !element || element->fieldIndex < 0)
            continue;
        any = true;
        if (!e->isReadOnly())
            return false;
    }
    return any;
}

// The modal window shown while f runs, with the row filter it was opened with; closed at once.
struct Shown {
    QString title;
    int records = -1;
    bool navigator = false;
    QString rowFilter;
};
std::optional<Shown> shownWhile(const std::function<void()>& f)
{
    std::optional<Shown> shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* form = qobject_cast<TfrmMdiChildNew*>(QApplication::activeModalWidget());
        if (!form || shown)
            return;
        if (form->Query1->isLoading())
            form->Query1->waitForLoaded();
        shown = Shown{form->windowTitle(), form->dataSet()->recordCount(), form->CoolBar->isVisible(),
                      form->context().appRowFilter};
        form->askQuestion = [](const QString&, bool) { return Answer::No; };
        form->close();
    });
    watch.start(5);
    f();
    return shown;
}

} // namespace

class FormTwinsTest : public QObject {
    Q_OBJECT

private slots:
    void designTwinWindow()
    {
        TwinFixture lib;
        session().UserLevel = 2; // no rights are read: an administrator's tool
        TfrmMdiChildNew form(lib.app, opening(FormKind::Design));
        showAndRead(form);
        QVERIFY(form.Dock972 && !form.Dock972->isHidden()); // the design tool bar from the start
        QVERIFY(form.Twins->PanelTop && form.Twins->PanelTop->isVisible());
        QCOMPARE(form.Twins->TitleCaption->text(), QStringLiteral("       【设备登记】模块窗体设计"));
        for (QAction* a : {form.btnAdd, form.btnDel, form.btnModi, form.btnSave, form.btnPrint})
            QVERIFY2(!a->isVisible(), qPrintable(a->objectName()));
        QVERIFY(form.DBNavigator2->isVisible());
        QVERIFY(!form.Twins->PanelSM->isVisible());
        form.Twins->btnDetail->click();
        QVERIFY(form.Twins->PanelSM->isVisible());
        QVERIFY(form.Twins->Memo2->toPlainText().startsWith(QStringLiteral("窗体设计说明：")));
        form.Twins->btnDetail->click();
        QVERIFY(!form.Twins->PanelSM->isVisible());
        QCOMPARE(form.dataSet()->recordCount(), 3);

        // The record form itself has none of it.
        TfrmMdiChildNew record(lib.app, opening(FormKind::Record));
        QVERIFY(!record.Twins->PanelTop);
        QVERIFY(!record.Dock972 || record.Dock972->isHidden()); // made when first wanted
    }

    // Closing asks the twin's own question about the layout, and none about a record being edited.
    void designTwinClosing()
    {
        TwinFixture lib;
        TfrmMdiChildNew form(lib.app, opening(FormKind::Design));
        showAndRead(form);
        QStringList asked;
        Answer answer = Answer::Cancel;
        form.askQuestion = [&](const QString& text, bool) {
            asked << text;
            return answer;
        };
        form.dataSet()->edit();
        form.LayoutChanged = true;
        QVERIFY(!form.FormClose());
        QCOMPARE(asked, QStringList{QStringLiteral("窗体界面进行了修改，确认要保存吗?")});
        answer = Answer::No;
        QVERIFY(form.FormClose());
    }

    // A record saved in the twin passes the required check; the other entry rules stand aside.
    void designTwinChecksRequiredFields()
    {
        TwinFixture lib;
        TfrmMdiChildNew form(lib.app, opening(FormKind::Design));
        showAndRead(form);
        zel::db::DataSet* ds = form.dataSet();
        ds->edit();
        ds->fieldByName(QStringLiteral("名称"))->setAsString(QString());
        try {
            ds->post();
        } catch (const zel::db::Abort&) {
        }
        QCOMPARE(ds->state(), zel::db::DataSet::State::Edit);
        QVERIFY(!testsupport::messages.isEmpty());
        QVERIFY(testsupport::messages.last().text.contains(QStringLiteral("字段不能为空")));
        ds->fieldByName(QStringLiteral("名称"))->setAsString(QStringLiteral("刨床"));
        ds->post();
        QCOMPARE(ds->state(), zel::db::DataSet::State::Browse);
        ds->edit(); // leaves the form closable
        ds->cancel();
    }

    // "3列" lays the form out anew in design mode, "5列" again, "放弃生成" goes back to the
    // stored layout, and closing then asks nothing.
    void autoLayoutGenerateAndDrop()
    {
        TwinFixture lib;
        TfrmMdiChildNew form(lib.app, opening(FormKind::Design));
        showAndRead(form);
        QStringList asked;
        form.askQuestion = [&](const QString& text, bool) {
            asked << text;
            return Answer::No;
        };
        FormTwins& twins = *form.Twins;
        QVERIFY(!twins.DefaultModul->isEnabled());
        const QString own = form.LayoutSection;

        twins.N310->trigger();
        QCOMPARE(form.LayoutSection, QStringLiteral("NEW"));
        QVERIFY(twins.DefaultModul->isEnabled());
        QVERIFY(form.Designer->InDesignMode);
        QVERIFY(form.LayoutChanged);
        QVERIFY(!form.AutoLayoutActive);
        QCOMPARE(form.context().formStyle, 1);
        QCOMPARE(labelCaption(form, QStringLiteral("名称")), QStringLiteral("名    称"));
        QCOMPARE(fieldControls(form), 2); // the last integer field, an id, has no control

        form.Lookups->searchList(); // as once a combo was typed into
        twins.N511->trigger();      // again, in five columns: design mode stays on
        // The parts made anew leave nothing of the old ones behind.
        form.Lookups->searchList();
        QCOMPARE(form.findChildren<QListWidget*>(QStringLiteral("SearchList")).size(), 1);
        QVERIFY(form.Designer->InDesignMode);
        QCOMPARE(form.AutoLayoutColumns, 5);
        QCOMPARE(fieldControls(form), 2);

        twins.DefaultModul->trigger();
        QCOMPARE(form.LayoutSection, own);
        QCOMPARE(form.context().formStyle, 0); // the stored layout as it was
        QVERIFY(!form.Designer->InDesignMode);
        QVERIFY(!form.LayoutChanged);
        QVERIFY(!twins.DefaultModul->isEnabled());
        QCOMPARE(fieldControls(form), 2);
        QVERIFY(form.FormClose());
        QVERIFY(asked.isEmpty());
    }

    // A layout that cannot be made is said, and the stored one is shown again.
    void autoLayoutFailureRestoresTheStoredLayout()
    {
        TwinFixture lib;
        TfrmMdiChildNew form(lib.app, opening(FormKind::Design));
        showAndRead(form);
        form.Twins->beforeLayout = [](int) { throw zel::Error(QStringLiteral("坏了")); };
        const QString own = form.LayoutSection;
        testsupport::messages.clear();
        form.Twins->AutoRow->trigger();
        QCOMPARE(testsupport::messages.size(), 1);
        QVERIFY(testsupport::messages.first().text.contains(QStringLiteral("坏了")));
        QCOMPARE(form.LayoutSection, own);
        QVERIFY(!form.AutoLayoutActive);
        QVERIFY(!form.LayoutChanged);
        QVERIFY(!form.Twins->DefaultModul->isEnabled());
        QCOMPARE(fieldControls(form), 2);
        form.askQuestion = [](const QString&, bool) { return Answer::No; };
    }

    // Two hundred fields in 2 to 5 columns: every field once, names unique, no two controls on
    // one another, on every page.
    void autoLayoutPlacesEveryField_data()
    {
        QTest::addColumn<int>("columns");
        for (int c = 2; c <= 5; ++c)
            QTest::addRow("%d列", c) << c;
    }
    void autoLayoutPlacesEveryField()
    {
        QFETCH(int, columns);
        FormLibrary lib;
        QStringList defs;
        for (int i = 1; i <= 200; ++i)
            defs << QStringLiteral("f%1 varchar(20)").arg(i);
        lib.db().execute(QStringLiteral("create table 宽表 (") + defs.join(QStringLiteral(", ")) + QStringLiteral(")"));
        lib.openApplication(QStringLiteral("宽表应用"), 9, QStringLiteral("宽表"));
        lib.app.pageCount = 2;
        lib.app.pageField = QStringLiteral("f101");
        lib.app.pageCaption = QStringLiteral("一\r\n二");
        FormOpening o{QString(), nullptr, zel::db::NoBookmark, QStringLiteral("宽表应用")};
        o.kind = FormKind::Design;
        TfrmMdiChildNew form(lib.app, o);
        showAndRead(form);
        QAction* item = QList<QAction*>{form.Twins->AutoRow, form.Twins->N310, form.Twins->N510,
                                        form.Twins->N511}[columns - 2];
        item->trigger();
        QCOMPARE(form.AutoLayoutColumns, columns);
        QSet<QString> fields, names;
        QHash<QObject*, QList<QRect>> boxes; // per page surface
        for (qsizetype i = 0; i < form.ElementWidgets.size(); ++i) {
            QWidget* w = form.ElementWidgets[i];
            const zel::form::LayoutElement& e = form.PlannedElements[i];
            QVERIFY(w);
            QVERIFY2(!names.contains(w->objectName()), qPrintable(w->objectName()));
            names << w->objectName();
            if (!zel::form::IsDataControl(e.kind))
                continue;
            QVERIFY2(!fields.contains(e.field), qPrintable(e.field));
            fields << e.field;
            for (const QRect& other : boxes[w->parent()])
                QVERIFY2(!other.intersects(w->geometry()), qPrintable(w->objectName()));
            boxes[w->parent()] << w->geometry();
        }
        QCOMPARE(fields.size(), 200);
        QCOMPARE(boxes.size(), 2); // both pages made anew
        form.askQuestion = [](const QString&, bool) { return Answer::No; };
    }

    // The display twin shows one record by its id, or every record with the navigator.
    void displayTwinRecords()
    {
        CardFixture lib;
        lib.app.appRowFilter = QStringLiteral("名称 is not null");
        const auto one = shownWhile(
            [&] { ShowDisplayForm(lib.app, QStringLiteral("卡片"), QStringLiteral(" where id =2")); });
        QVERIFY(one);
        QCOMPARE(one->title, QStringLiteral("卡片登记"));
        QCOMPARE(one->records, 1);
        QVERIFY(!one->navigator);
        QCOMPARE(one->rowFilter, QStringLiteral("名称 <> null")); // rewritten as the form reads it
        lib.app.appRowFilter.clear();
        const auto all = shownWhile([&] { ShowDisplayForm(lib.app, QStringLiteral("卡片"), QString()); });
        QVERIFY(all);
        QCOMPARE(all->records, 3);
        QVERIFY(all->navigator);

        TfrmMdiChildNew form(lib.app, display(3));
        showAndRead(form);
        QCOMPARE(form.dataSet()->fieldByName(QStringLiteral("名称"))->asString(), QStringLiteral("卡3"));
        QVERIFY(form.Twins->TopPanel && form.Twins->BitBtn2->text() == QStringLiteral("关闭"));
        QVERIFY(!form.Dock972 || form.Dock972->isHidden()); // made when first wanted
        QVERIFY(form.Config.layoutQuestion.isEmpty());
    }

    // What the link names is checked before anything opens.
    void displayTwinRefusals_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<QString>("message");
        QTest::newRow("more than an id") << QStringLiteral(" where id =7 or 1=1") << true
                                         << QStringLiteral("记录条件无效");
        QTest::newRow("not a number") << QStringLiteral(" where id =x") << true << QStringLiteral("记录条件无效");
        QTest::newRow("a number alone") << QStringLiteral("7") << true << QStringLiteral("记录条件无效");
        QTest::newRow("not permitted") << QStringLiteral(" where id =1") << false
                                       << QStringLiteral("没有使用【卡片登记】的权限");
    }
    void displayTwinRefusals()
    {
        QFETCH(QString, condition);
        QFETCH(bool, permitted);
        CardFixture lib;
        if (!permitted)
            session().PermittedModules.clear();
        testsupport::messages.clear();
        const auto shown = shownWhile([&] { ShowDisplayForm(lib.app, QStringLiteral("卡片"), condition); });
        QVERIFY(!shown);
        QCOMPARE(testsupport::messages.size(), 1);
        QFETCH(QString, message);
        QVERIFY(testsupport::messages.first().text.contains(message));
    }

    // Without the application's update right, and for a visitor, every control is read-only.
    void displayTwinRights_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("right"); // -1 no rights row, 0 update off, 1 update on
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("administrator") << 0 << true << -1 << false << false;
        QTest::newRow("visitor") << 0 << false << -1 << false << true;
        QTest::newRow("update right on") << 2 << true << 1 << false << false;
        QTest::newRow("update right off") << 2 << true << 0 << false << true;
        QTest::newRow("no row, shared") << 2 << true << -1 << true << false;
        QTest::newRow("no row, not shared") << 2 << true << -1 << false << true;
    }
    void displayTwinRights()
    {
        QFETCH(int, level);
        QFETCH(bool, loggedIn);
        QFETCH(int, right);
        QFETCH(bool, shared);
        CardFixture lib;
        session().UserLevel = level;
        session().LibraryReady = loggedIn;
        // Whether the application is shared is its own registry row's word, not a variable
        // another window left.
        lib.db().execute(QStringLiteral("insert into usys_system (ID, AppTitle, FirstTable, Flag, ShareFlag) "
                                        "values (5, '卡片登记', '卡片', '0', :s)"),
                         {{"s", shared}});
        CurAppShareFlag = !shared;
        if (right >= 0)
            lib.rights(right == 1);
        TfrmMdiChildNew form(lib.app, display(1));
        showAndRead(form);
        QTEST(allReadOnly(form), "readOnly");
        session().UserLevel = 0;
    }

    // The window takes its bounds from the layout; a negative top maximises it.
    void displayTwinBounds()
    {
        CardFixture lib;
        TfrmMdiChildNew form(lib.app, display(1));
        form.LayoutIni->writeInteger(form.LayoutSection, QStringLiteral("Formwidth"), 640);
        form.LayoutIni->writeInteger(form.LayoutSection, QStringLiteral("FormHeight"), 480);
        form.LayoutIni->writeInteger(form.LayoutSection, QStringLiteral("FormLeft"), 10);
        form.LayoutIni->writeInteger(form.LayoutSection, QStringLiteral("Formtop"), 20);
        form.ApplyLayoutBounds();
        QCOMPARE(form.geometry().size(), QSize(640, 480));
        form.LayoutIni->writeInteger(form.LayoutSection, QStringLiteral("Formtop"), -8);
        form.ApplyLayoutBounds();
        QVERIFY(form.windowState() & Qt::WindowMaximized);
    }

private:
    static QString labelCaption(TfrmMdiChildNew& form, const QString& field)
    {
        for (qsizetype i = 0; i < form.ElementWidgets.size(); ++i)
            if (form.PlannedElements[i].kind == zel::form::ElementKind::FieldLabel
                && form.PlannedElements[i].caption.remove(QLatin1Char(' ')) == field)
                if (auto* label = qobject_cast<QLabel*>(form.ElementWidgets[i].data()))
                    return label->text();
        return QString();
    }
    static int fieldControls(TfrmMdiChildNew& form)
    {
        int n = 0;
        for (qsizetype i = 0; i < form.ElementWidgets.size(); ++i)
            if (form.ElementWidgets[i] && zel::form::IsDataControl(form.PlannedElements[i].kind))
                ++n;
        return n;
    }
};

QTEST_MAIN(FormTwinsTest)
#include "FormTwinsTest.moc"
