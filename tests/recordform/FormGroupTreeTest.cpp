// The record form's group tree on a small equipment table: the tree from the grouping fields (a
// click reads the group, the row filter still acting), the three-level tree from the settings (a
// click filters: levels, empty values, quotes, the root), the grouping presets, the date levels,
// the rebuild after a save, the copy of a table window's tree (same application only), the
// question about a record pending in the caller's dataset, a failing group, and the tree area's
// buttons.

#include "FormFixture.h"

#include "dataview/DataWindow.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Settings.h"
#include "library/directory/AppContext.h"
#include "library/query/GroupTree.h"
#include "library/query/GroupTreeItems.h"
#include "library/query/GroupTreeRules.h"
#include "platform/db/Query.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataSource.h"
#include "recordform/FormGroupTree.h"
#include "recordform/TSizerPanel.h"
#include "recordform/TfrmMdiChildNew.h"
#include "support/TreeShape.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using zel::form::Answer;
using zel::text::IniFile;

namespace {

const QString App = QStringLiteral("设备登记");

struct TreeFixture : FormLibrary {
    TreeFixture()
    {
        db().execute(QStringLiteral("create table 设备 (编号 char(10), 名称 char(20), 类别 char(20), 部门 char(20), "
                                    "购置日期 datetime)"));
        const QVariant null;
        const QList<QVariantList> rows = {{"A1", "车床", "机床", "设备科", "2018-03-01"},
                                          {"A2", "铣床", "机床", "办公室", "2018-12-31 15:30:00"},
                                          {"A3", "钻床", "", "设备科", "2019-06-30"},
                                          {"A4", "刨床", null, "办公室", null},
                                          {"A5", "磨床", "O'Brien", "设备科", "2019-01-01"}};
        for (const QVariantList& r : rows)
            db().execute(QStringLiteral(
                             "insert into 设备 (编号, 名称, 类别, 部门, 购置日期) values (:a, :b, :c, :d, :e)"),
                         {{"a", r[0]}, {"b", r[1]}, {"c", r[2]}, {"d", r[3]}, {"e", r[4]}});
        openApplication(App, 7, QStringLiteral("设备"));
        zel::OpenTableWindow = nullptr;
    }
    ~TreeFixture() { zel::OpenTableWindow = nullptr; }

    void groupFields(const QString& lines, const QString& title = App)
    {
        db().execute(QStringLiteral("insert into usys_system (AppTitle, GroupText) values (:t, :g)"),
                     {{"t", title}, {"g", lines}});
    }
    static void setting(const QString& key, const QVariant& value, const QString& section = App)
    {
        IniFile ini(settings::viewFilePath());
        ini.writeString(section, key, value.toString());
    }
};

FormOpening opening(const QString& caption, zel::db::DataSet* caller, const QString& mode)
{
    FormOpening o;
    o.mode = mode;
    o.callerDataSet = caller;
    o.startRecord = caller ? caller->bookmark() : zel::db::NoBookmark;
    o.caption = caption;
    return o;
}

struct Form {
    explicit Form(const zel::AppContext& app, zel::db::DataSet* caller = nullptr, const QString& mode = QString())
        : form(app, opening(app.title, caller, mode))
    {
        form.askQuestion = [this](const QString& text, bool) {
            asked << text;
            return answer;
        };
        form.resize(800, 600);
        form.show();
        if (form.Query1->isLoading())
            form.Query1->waitForLoaded();
    }
    ~Form()
    {
        answer = Answer::No;
        form.close();
    }
    FormGroupTree& tree() { return *form.GroupTreeArea; }
    QStandardItemModel& model() { return *tree().model(); }

    // The tree as text: "a(b,c(d)),e".
    QString shape() { return testsupport::treeShape(model()); }

    // The index reached by node texts from the top level.
    QModelIndex find(const QStringList& texts)
    {
        QModelIndex at;
        for (const QString& t : texts) {
            QModelIndex next;
            for (int r = 0; r < model().rowCount(at) && !next.isValid(); ++r)
                if (model().index(r, 0, at).data().toString() == t)
                    next = model().index(r, 0, at);
            if (!next.isValid())
                return {};
            at = next;
        }
        return at;
    }

    // Clicks the node as the user does.
    bool click(const QStringList& texts)
    {
        const QModelIndex i = find(texts);
        if (!i.isValid())
            return false;
        QTreeView* view = tree().TreeView1;
        view->scrollTo(i);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(i).center());
        return true;
    }

    QStringList numbers()
    {
        QStringList out;
        zel::db::DataSet* ds = form.dataSet();
        if (!ds || !ds->isActive())
            return out;
        for (ds->first(); !ds->eof(); ds->next())
            out << ds->fieldByName(QStringLiteral("编号"))->asString();
        return out;
    }

    TfrmMdiChildNew form;
    Answer answer = Answer::No;
    QStringList asked;
};

// A table window as the record form sees it: its application, table and tree.
class FakeTableWindow : public zel::DataWindow {
public:
    FakeTableWindow(const QString& title, const QString& table) : table_(table) { ctx_.title = title; }
    QWidget* widget() override { return nullptr; }
    zel::AppContext& context() override { return ctx_; }
    zel::db::DataSet* dataSet() const override { return nullptr; }
    QString tableName() const override { return table_; }
    QAction* item(const QString&) const override { return nullptr; }
    const zel::GroupTree* groupTree() const override { return &tree; }
    void firstRecord() override {}
    void priorRecord() override {}
    void nextRecord() override {}
    void lastRecord() override {}
    void addRecord() override {}
    void insertRecord() override {}
    void deleteRecord() override {}
    void cancelRecord() override {}
    void refreshRecords() override {}
    void setEditMode(bool) override {}
    void findRecord() override {}
    void replaceValues() override {}
    void queryRecords() override {}
    void printRecords(bool) override {}

    zel::GroupTree tree;

private:
    zel::AppContext ctx_;
    QString table_;
};

FakeTableWindow* fakeWindow = nullptr;

// A field-group tree as the table window builds it: 全部 > 部门 > 设备科 / the given field's value.
void fillWindowTree(zel::GroupTree& tree, const QString& field, const QString& value)
{
    using zel::GroupNodeKind;
    zel::GroupNode* root = tree.addTopLevel(GroupNodeKind::Root, QStringLiteral("全部"));
    zel::GroupNode* f = root->addChild(GroupNodeKind::Field, field);
    f->field = field;
    zel::GroupNode* v = f->addChild(GroupNodeKind::Value, value);
    v->field = field;
    v->value = value;
    tree.tag = 1;
}

} // namespace

class FormGroupTreeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presetLevels_data();
    void presetLevels();
    void groupFieldsFromIni_data();
    void groupFieldsFromIni();
    void fieldGroupTreeReadsTheGroup();
    void levelClickFilters_data();
    void levelClickFilters();
    void presetTree();
    void monthLevel();
    void saveRebuildsTheTree_data();
    void saveRebuildsTheTree();
    void personnelFilesHaveNoTree();
    void tableWindowTreeCopied_data();
    void tableWindowTreeCopied();
    void pendingRecordQuestion_data();
    void pendingRecordQuestion();
    void copiedNodeClicks_data();
    void copiedNodeClicks();
    void hideAndShowKeepWidth();
    void areaShownLaterIsTheSame();
    void saveToFile();
    void splitterShowsTheShowButton_data();
    void splitterShowsTheShowButton();
};

void FormGroupTreeTest::presetLevels_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QStringList>("levels");
    QTest::newRow("one") << "部门" << QStringList{"部门", "", ""};
    QTest::newRow("two") << "部门,科室" << QStringList{"部门", "科室", ""};
    QTest::newRow("three, blanks trimmed") << " 部门 , 科室 ,班组" << QStringList{"部门", "科室", "班组"};
    QTest::newRow("empty") << "" << QStringList{"", "", ""};
}

void FormGroupTreeTest::presetLevels()
{
    QFETCH(QString, fields);
    QFETCH(QStringList, levels);
    const GroupLevels g = PresetGroupLevels(fields);
    QCOMPARE((QStringList{g.field1, g.field2, g.field3}), levels);
}

void FormGroupTreeTest::groupFieldsFromIni_data()
{
    QTest::addColumn<QStringList>("stored"); // ClassField, ClassField1, ClassField2
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("captions to names") << QStringList{"使用部门", "类别", ""} << QStringList{"部门", "类别", ""};
    QTest::newRow("empty first: the second moves up")
        << QStringList{"", "使用部门", "名称"} << QStringList{"部门", "名称", ""};
    QTest::newRow("three levels") << QStringList{"类别", "使用部门", "名称"} << QStringList{"类别", "部门", "名称"};
    QTest::newRow("unknown caption kept") << QStringList{"无此列", "", ""} << QStringList{"无此列", "", ""};
}

void FormGroupTreeTest::groupFieldsFromIni()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, fields);
    TreeFixture lib;
    lib.db().execute(
        QStringLiteral("insert into usys_dict (TableName, EField, CField) values ('设备登记', '部门', '使用部门')"));
    for (int i = 0; i < 3; ++i)
        TreeFixture::setting(QString::fromLatin1(settings::ClassFieldKeys[i]), stored[i]);
    Form f(lib.app);
    f.tree().GroupTreeField3 = QStringLiteral("旧值");
    f.tree().GroupFieldsFromIni();
    QCOMPARE((QStringList{f.tree().GroupTreeField, f.tree().GroupTreeField2, f.tree().GroupTreeField3}), fields);
}

// A branch per grouping field; a click reads the group from the table while the row filter still
// restricts the records through the dataset's filter.
void FormGroupTreeTest::fieldGroupTreeReadsTheGroup()
{
    TreeFixture lib;
    lib.groupFields(QStringLiteral("类别\n部门"));
    lib.app.appRowFilter = QStringLiteral("[编号]<>'A1'");
    Form f(lib.app);
    QVERIFY(!f.tree().ScrollBox1->isHidden());
    QCOMPARE(f.tree().GroupTreeMode, 1);
    QVERIFY(f.shape().startsWith(QStringLiteral("全部(类别(")));
    QVERIFY(f.find({"全部", "部门", "设备科"}).isValid());

    QVERIFY(f.click({"全部", "类别", "机床"}));
    QCOMPARE(f.numbers(), QStringList{"A2"});
    QVERIFY(f.form.Query1->sql().contains(QStringLiteral("where [类别]='机床'")));
    QCOMPARE(f.form.Query1->filter(), lib.app.appRowFilter);

    // A value with a quote selects exactly that value.
    QVERIFY(f.click({"全部", "类别", "O'Brien"}));
    QCOMPARE(f.numbers(), QStringList{"A5"});

    // The root: every record of the row filter.
    QVERIFY(f.click({"全部"}));
    QCOMPARE(f.numbers(), (QStringList{"A2", "A3", "A4", "A5"}));
    QVERIFY(testsupport::messages.isEmpty());
}

void FormGroupTreeTest::levelClickFilters_data()
{
    QTest::addColumn<QString>("rowFilter");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("numbers");
    const QString rf = QStringLiteral("[编号]<>'A2'");
    QTest::newRow("root") << QString() << QStringList{"全部"} << QString() << QStringList{"A1", "A2", "A3", "A4", "A5"};
    QTest::newRow("root keeps the row filter")
        << rf << QStringList{"全部"} << rf << QStringList{"A1", "A3", "A4", "A5"};
    QTest::newRow("level 1") << QString() << QStringList{"全部", "设备科"} << "[部门]='设备科'"
                             << QStringList{"A1", "A3", "A5"};
    QTest::newRow("level 1 in the row filter")
        << rf << QStringList{"全部", "办公室"} << "([编号]<>'A2') and [部门]='办公室'" << QStringList{"A4"};
    QTest::newRow("level 2") << rf << QStringList{"全部", "设备科", "机床"}
                             << "([编号]<>'A2') and [部门]='设备科' and [类别]='机床'" << QStringList{"A1"};
    QTest::newRow("level 2, quoted") << QString() << QStringList{"全部", "设备科", "O'Brien"}
                                     << "[部门]='设备科' and [类别]='O''Brien'" << QStringList{"A5"};
    QTest::newRow("level 3") << rf << QStringList{"全部", "设备科", "机床", "车床"}
                             << "([编号]<>'A2') and [部门]='设备科' and [类别]='机床' and [名称]='车床'"
                             << QStringList{"A1"};
}

// Three levels from the settings (dept): a click filters the form's records by the node's path,
// inside the row filter.
void FormGroupTreeTest::levelClickFilters()
{
    QFETCH(QString, rowFilter);
    QFETCH(QStringList, path);
    QFETCH(QString, filter);
    QFETCH(QStringList, numbers);
    TreeFixture lib;
    lib.groupFields(QStringLiteral("类别"));
    TreeFixture::setting(QStringLiteral("dept"), 1);
    TreeFixture::setting(QStringLiteral("ClassField"), QStringLiteral("部门"));
    TreeFixture::setting(QStringLiteral("ClassField1"), QStringLiteral("类别"));
    TreeFixture::setting(QStringLiteral("ClassField2"), QStringLiteral("名称"));
    lib.app.appRowFilter = rowFilter;
    Form f(lib.app);
    QCOMPARE(f.tree().GroupTreeMode, 0);
    QVERIFY(!f.tree().ScrollBox1->isHidden());
    // Another group first: the click replaces its filter.
    QVERIFY(f.click({"全部", "办公室"}));
    QVERIFY2(f.click(path), qPrintable(f.shape()));
    QCOMPARE(f.form.Query1->filter(), filter);
    QCOMPARE(f.numbers(), numbers);
    QVERIFY(testsupport::messages.isEmpty());
}

void FormGroupTreeTest::presetTree()
{
    TreeFixture lib;
    // The preset chosen in the table window the form is opened from.
    lib.app.groupPresetTable = QStringLiteral("设备");
    lib.app.groupPresetFields = QStringLiteral("部门,类别");
    Form f(lib.app);
    QCOMPARE(f.tree().GroupTreeMode, 0);
    QCOMPARE(f.tree().GroupTreeField3, QString());
    QCOMPARE(f.shape(), QStringLiteral("全部(办公室(机床),设备科(O'Brien,机床))"));
    QVERIFY(f.click({"全部", "设备科", "机床"}));
    QCOMPARE(f.numbers(), QStringList{"A1"});
    // A preset of one field after it: one level, nothing left of the earlier second level.
    f.form.context().groupPresetFields = QStringLiteral("部门");
    f.form.BuildGroupTree();
    QCOMPARE(f.tree().GroupTreeField2, QString());
    QCOMPARE(f.shape(), QStringLiteral("全部(办公室,设备科)"));
}

// A date field groups by year, month or day; 按月 checks only 按月, stores 2 and rebuilds.
void FormGroupTreeTest::monthLevel()
{
    TreeFixture lib;
    lib.groupFields(QStringLiteral("购置日期"));
    TreeFixture::setting(QStringLiteral("GroupYMD"), 1);
    Form f(lib.app);
    FormGroupTree& t = f.tree();
    QVERIFY(t.GroupM->isVisible());
    QVERIFY(t.GroupY->isChecked() && !t.GroupM->isChecked() && !t.GroupD->isChecked());
    QVERIFY(f.find({"购置日期", "2018"}).isValid());

    t.GroupM->trigger();
    QVERIFY(!t.GroupY->isChecked() && t.GroupM->isChecked() && !t.GroupD->isChecked());
    QCOMPARE(IniFile(settings::viewFilePath()).readInteger(App, QStringLiteral("GroupYMD"), -1), 2);
    QCOMPARE(t.tree().dateGrouping, 2);
    QVERIFY2(f.find({"购置日期", "2018-12"}).isValid(), qPrintable(f.shape()));
    // The month holds its last day's afternoon.
    QVERIFY(f.click({"购置日期", "2018-12"}));
    QCOMPARE(f.numbers(), QStringList{"A2"});
}

void FormGroupTreeTest::saveRebuildsTheTree_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("autoRefresh");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("AutoRefresh set") << App << true << true;
    QTest::newRow("not set") << App << false << false;
    QTest::newRow("a category caption") << QStringLiteral("设备类别") << false << true;
}

void FormGroupTreeTest::saveRebuildsTheTree()
{
    QFETCH(QString, caption);
    QFETCH(bool, autoRefresh);
    QFETCH(bool, rebuilt);
    TreeFixture lib;
    lib.groupFields(QStringLiteral("类别"), caption);
    lib.openApplication(caption, 7, QStringLiteral("设备"));
    TreeFixture::setting(QStringLiteral("AutoRefresh"), autoRefresh ? 1 : 0, caption);
    Form f(lib.app);
    QVERIFY(!f.find({"类别", "车床类"}).isValid());
    zel::db::DataSet* ds = f.form.dataSet();
    ds->append();
    ds->fieldByName(QStringLiteral("编号"))->setAsString(QStringLiteral("A6"));
    ds->fieldByName(QStringLiteral("类别"))->setAsString(QStringLiteral("车床类"));
    ds->post();
    QCOMPARE(f.find({"类别", "车床类"}).isValid(), rebuilt);
}

void FormGroupTreeTest::personnelFilesHaveNoTree()
{
    TreeFixture lib;
    const QString title = QStringLiteral("人事档案");
    lib.groupFields(QStringLiteral("类别"), title);
    lib.openApplication(title, 7, QStringLiteral("设备"));
    Form f(lib.app);
    // The area is made when first shown: not made is not shown.
    QVERIFY(!f.tree().ScrollBox1 || f.tree().ScrollBox1->isHidden());
    QCOMPARE(f.model().rowCount(), 0);
}

void FormGroupTreeTest::tableWindowTreeCopied_data()
{
    QTest::addColumn<QString>("windowApp");
    QTest::addColumn<bool>("copied");
    QTest::newRow("same application") << App << true;
    QTest::newRow("another application") << QStringLiteral("人员档案") << false;
}

// The table window's tree, whatever the form's own settings, when it shows the same application;
// its nodes keep their fields and values, so a click reads their group.
void FormGroupTreeTest::tableWindowTreeCopied()
{
    QFETCH(QString, windowApp);
    QFETCH(bool, copied);
    TreeFixture lib;
    lib.groupFields(QStringLiteral("类别"));
    FakeTableWindow window(windowApp, QStringLiteral("设备"));
    fillWindowTree(window.tree, QStringLiteral("部门"), QStringLiteral("办公室"));
    window.tree.firstNode()->children.front()->children.front()->text = QStringLiteral("办公室(2)");
    fakeWindow = &window;
    zel::OpenTableWindow = []() -> zel::DataWindow* { return fakeWindow; };
    Form f(lib.app);
    QVERIFY(!f.tree().ScrollBox1->isHidden());
    if (!copied) {
        QVERIFY(f.find({"类别", "机床"}).isValid());
        return;
    }
    QCOMPARE(f.shape(), QStringLiteral("全部(部门(办公室(2)))"));
    // A deep copy: the window's tree may change without touching the form's.
    window.tree.clear();
    QVERIFY(f.click({"全部", "部门", "办公室(2)"}));
    QCOMPARE(f.numbers(), (QStringList{"A2", "A4"}));
}

void FormGroupTreeTest::pendingRecordQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("switched"); // the form went over to its own query
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("autoRefresh"); // the post rebuilds the tree under the click
    QTest::newRow("yes posts") << int(Answer::Yes) << false << true << "新名" << false;
    QTest::newRow("yes posts, tree rebuilt") << int(Answer::Yes) << false << true << "新名" << true;
    QTest::newRow("yes, post refused") << int(Answer::Yes) << true << false << "铣床" << false;
    QTest::newRow("no discards") << int(Answer::No) << false << true << "铣床" << false;
    QTest::newRow("cancel stays") << int(Answer::Cancel) << false << false << "铣床" << false;
}

// A record being edited in the table window's dataset is settled before the first click takes the
// form to its own query.
void FormGroupTreeTest::pendingRecordQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, refuse);
    QFETCH(bool, switched);
    QFETCH(QString, stored);
    QFETCH(bool, autoRefresh);
    TreeFixture lib;
    lib.groupFields(QStringLiteral("类别"));
    TreeFixture::setting(QStringLiteral("AutoRefresh"), autoRefresh ? 1 : 0);
    zel::db::Query grid(&lib.db());
    grid.setSql(QStringLiteral("select * from 设备"));
    grid.open();
    grid.setRecNo(2);
    Form f(lib.app, &grid, QStringLiteral("edit"));
    QCOMPARE(f.form.dataSet(), static_cast<zel::db::DataSet*>(&grid));
    QCOMPARE(grid.state(), zel::db::DataSet::State::Edit);
    grid.fieldByName(QStringLiteral("名称"))->setAsString(QStringLiteral("新名"));
    if (refuse)
        grid.beforePost = [](zel::db::DataSet&) { throw zel::db::Abort(); };
    f.answer = Answer(answer);
    const QPersistentModelIndex before = f.find({"类别"});
    QVERIFY(f.click({"类别", "机床"}));
    QCOMPARE(!before.isValid(), autoRefresh);
    QCOMPARE(f.asked, QStringList{QStringLiteral("正在编辑当前的数据记录，要保存退出吗?")});
    QCOMPARE(f.form.dataSet() == f.form.Query1, switched);
    QCOMPARE(f.form.CallerDataSet == nullptr, switched);
    QCOMPARE(grid.state() == zel::db::DataSet::State::Edit, !switched);
    zel::db::Query q(&lib.db());
    q.setSql(QStringLiteral("select 名称 from 设备 where 编号='A2'"));
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("名称"))->asString(), stored);
    if (switched)
        QCOMPARE(f.numbers(), (QStringList{"A1", "A2"}));
    grid.beforePost = nullptr;
    if (grid.state() == zel::db::DataSet::State::Edit)
        grid.cancel();
}

void FormGroupTreeTest::copiedNodeClicks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<bool>("fails");
    for (int mode : {1, 0}) {
        const QByteArray m = mode ? "read again, " : "filtered, ";
        QTest::newRow(m + "value") << mode << "设备科" << QStringList{"A1", "A3", "A5"} << false;
        QTest::newRow(m + "empty value: Null and empty") << mode << "(空)" << QStringList{"A3", "A4"} << false;
        QTest::newRow(m + "a column the form lacks") << mode << "x" << QStringList() << true;
    }
}

// Nodes of a copied tree: a value, an empty value, and a field the form's records lack. A group
// that cannot be read or filtered says why and shows no records, never the group before.
void FormGroupTreeTest::copiedNodeClicks()
{
    QFETCH(int, mode);
    QFETCH(QString, node);
    QFETCH(QStringList, numbers);
    QFETCH(bool, fails);
    TreeFixture lib;
    FakeTableWindow window(App, QStringLiteral("设备"));
    zel::GroupNode* root = window.tree.addTopLevel(zel::GroupNodeKind::Root, QStringLiteral("全部"));
    for (const auto& [field, value, text] :
         {std::tuple{"部门", "设备科", "设备科"}, {"类别", "", "(空)"}, {"不存在", "x", "x"}}) {
        zel::GroupNode* v = root->addChild(zel::GroupNodeKind::Value, QString::fromUtf8(text));
        v->field = QString::fromUtf8(field);
        v->value = QString::fromUtf8(value);
    }
    fakeWindow = &window;
    zel::OpenTableWindow = []() -> zel::DataWindow* { return fakeWindow; };
    Form f(lib.app);
    f.tree().GroupTreeMode = mode;
    QVERIFY(f.click({"全部", "设备科"}));
    QCOMPARE(f.numbers(), (QStringList{"A1", "A3", "A5"}));
    QVERIFY(f.click({"全部", node}));
    QCOMPARE(f.numbers(), numbers);
    QCOMPARE(testsupport::messages.size(), fails ? 1 : 0);
    if (fails)
        QCOMPARE(testsupport::messages.front().caption, QStringLiteral("系统提示"));
    // The next group is shown again.
    QVERIFY(f.click({"全部"}));
    QCOMPARE(f.numbers().size(), 5);
}

void FormGroupTreeTest::areaShownLaterIsTheSame()
{
    // Without grouping fields the form opens without the tree area; a later build that finds some
    // shows the same area as a form opened with them, the records beside it, the focus kept.
    TreeFixture lib;
    TreeFixture::setting(QStringLiteral("GroupYMD"), 2);
    Form later(lib.app);
    QVERIFY(!later.tree().ScrollBox1 || later.tree().ScrollBox1->isHidden());
    QLineEdit* edit = nullptr;
    for (const QPointer<QWidget>& w : later.form.ElementWidgets)
        if (auto* e = qobject_cast<QLineEdit*>(w.data()); e && !edit)
            edit = e;
    QVERIFY(edit);
    later.form.activateWindow();
    edit->setFocus();
    const bool focused = edit->hasFocus(); // the offscreen window may refuse activation

    lib.groupFields(QStringLiteral("类别\n购置日期"));
    later.form.BuildGroupTree();
    Form atOpen(lib.app);
    for (Form* f : {&later, &atOpen}) {
        FormGroupTree& t = f->tree();
        QVERIFY(t.ScrollBox1 && t.ScrollBox1->isVisible());
        QVERIFY(t.btnSize->isVisible());
        QVERIFY(f->form.SizerPanel1->isVisible());
        QVERIFY(t.Splitter4->isAncestorOf(f->form.SizerPanel1));
        QVERIFY(t.GroupM->isVisible() && t.GroupM->isChecked() && !t.GroupD->isChecked());
    }
    QCOMPARE(later.shape(), atOpen.shape());
    QCOMPARE(later.tree().ScrollBox1->width(), atOpen.tree().ScrollBox1->width());
    if (focused)
        QVERIFY(edit->hasFocus());
    QVERIFY(later.click({"全部"}));
    QCOMPARE(later.numbers().size(), 5);
}

void FormGroupTreeTest::hideAndShowKeepWidth()
{
    TreeFixture lib;
    lib.groupFields(QStringLiteral("类别"));
    Form f(lib.app);
    FormGroupTree& t = f.tree();
    QVERIFY(!t.ScrollBox1->isHidden());
    QCOMPARE(t.ScrollBox1->width(), 137);
    QVERIFY(!t.btnSize->isHidden());
    QVERIFY(t.btnSize1->isHidden());
    // Once the form is laid out the hide button stands at the tree's right edge, half way down,
    // not where the tree was before its first layout.
    QCoreApplication::processEvents();
    const QRect tree(t.ScrollBox1->mapTo(t.btnSize->parentWidget(), QPoint(0, 0)), t.ScrollBox1->size());
    QVERIFY2(qAbs(t.btnSize->geometry().center().y() - tree.center().y()) <= 2
                 && t.btnSize->geometry().right() < tree.right() + 1
                 && t.btnSize->geometry().right() > tree.right() - 20,
             qPrintable(QStringLiteral("button %1,%2 tree %3,%4 %5x%6")
                            .arg(t.btnSize->x())
                            .arg(t.btnSize->y())
                            .arg(tree.x())
                            .arg(tree.y())
                            .arg(tree.width())
                            .arg(tree.height())));
    t.Splitter4->setSizes({210, 590});
    QCOMPARE(t.ScrollBox1->width(), 210);
    // The hide button follows the splitter to the tree's right edge.
    emit t.Splitter4->splitterMoved(210, 1);
    const int edge = t.ScrollBox1->mapTo(t.btnSize->parentWidget(), QPoint(t.ScrollBox1->width(), 0)).x();
    QVERIFY2(t.btnSize->geometry().right() < edge && t.btnSize->geometry().right() > edge - 20,
             qPrintable(QString::number(t.btnSize->x())));

    t.btnSize->click();
    QVERIFY(t.ScrollBox1->isHidden());
    QVERIFY(t.btnSize->isHidden());
    QVERIFY(!t.btnSize1->isHidden());
    // A rebuild meanwhile leaves the area hidden.
    f.form.BuildGroupTree();
    QVERIFY(t.ScrollBox1->isHidden());

    t.btnSize1->click();
    QVERIFY(!t.ScrollBox1->isHidden());
    QVERIFY(t.btnSize1->isHidden());
    QVERIFY(!t.btnSize->isHidden());
    QCOMPARE(t.ScrollBox1->width(), 210);

    // The header's 关闭 hides it too.
    t.SpeedButton1->click();
    QVERIFY(t.ScrollBox1->isHidden());
}

void FormGroupTreeTest::saveToFile()
{
    TreeFixture lib;
    lib.groupFields(QStringLiteral("部门"));
    Form f(lib.app);
    QStringList opened;
    OpenDocumentHook = [&](const QString& file) {
        opened << file;
        return true;
    };
    const QString path = lib.dir.filePath(QStringLiteral("temp.txt"));
    f.tree().treeFileFolder = [&] { return lib.dir.path(); };
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4096, 'x')); // a longer file from before is replaced whole
    old.close();
    f.tree().mnuSaveFile->trigger();
    OpenDocumentHook = nullptr;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(zel::text::Gbk::decode(file.readAll()), QStringLiteral("全部\r\n部门\r\n  办公室\r\n  设备科\r\n"));
    QCOMPARE(opened, QStringList{path});
}

void FormGroupTreeTest::splitterShowsTheShowButton_data()
{
    QTest::addColumn<int>("newSize");
    QTest::addColumn<bool>("showButton");
    QTest::newRow("closed") << 0 << true;
    QTest::newRow("4 pixels") << 4 << true;
    QTest::newRow("5 pixels") << 5 << false;
    QTest::newRow("wide") << 180 << false;
}

void FormGroupTreeTest::splitterShowsTheShowButton()
{
    QFETCH(int, newSize);
    QFETCH(bool, showButton);
    TreeFixture lib;
    lib.groupFields(QStringLiteral("类别"));
    Form f(lib.app);
    FormGroupTree& t = f.tree();
    t.Splitter4CanResize(newSize);
    QCOMPARE(!t.btnSize1->isHidden(), showButton);
    QCOMPARE(t.btnSize->isHidden(), showButton);
    if (showButton)
        QCOMPARE(t.btnSize1->x(), -2);
    else
        QCOMPARE(t.btnSize->x(), newSize - 3);
}

QTEST_MAIN(FormGroupTreeTest)
#include "FormGroupTreeTest.moc"
