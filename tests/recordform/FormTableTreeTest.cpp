// The record form opened from a table window of the same application shows a copy of the
// window's grouping tree, and a click on a copied node reads that group.

#include "../tablewindow/TableFixture.h"

#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/query/GroupTree.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "recordform/FormGroupTree.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TfrmMdiChildNew.h"
#include "support/TreeShape.h"
#include "tablewindow/TableWindow.h"

#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

using zel::form::Answer;

namespace {} // namespace

class FormTableTreeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formShowsTheWindowsTree();
};

void FormTableTreeTest::formShowsTheWindowsTree()
{
    TableFixture f;
    const QString app = QStringLiteral("人员档案");
    f.exec(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 部门 varchar(16))"));
    // The pairs hold plain char pointers with UTF-8 bytes, hence the conversion by fromUtf8().
    for (const auto& [name, dept] : {std::pair{"甲", "设备科"}, {"乙", "办公室"}, {"丙", "设备科"}})
        f.insert(QStringLiteral("人员"), {{"姓名", QString::fromUtf8(name)}, {"部门", QString::fromUtf8(dept)}});
    // GroupText names the field the window groups by. The row must exist before OpenApplication(),
    // as the tree is compared right after it.
    f.insert(QStringLiteral("usys_system"), {{"AppTitle", app}, {"GroupText", "部门"}});
    session().UserLevel = 0;
    session().CurrentUserName = QStringLiteral("admin");
    OpenApplication(TableFixture::app(app), QStringLiteral("人员"), QString());
    QVERIFY(frmDBGrid);
    // Taken as text before the form opens, so the later comparison is with the window's tree as it
    // was then.
    const QString windowTree = testsupport::treeShape(frmDBGrid->TreeView1->invisibleRootItem());
    QVERIFY(windowTree.contains(QStringLiteral("设备科")));

    ::FormTableName = QStringLiteral("人员");
    zel::db::DataSet* grid = frmDBGrid->dataSet();
    FormOpening opening;
    opening.mode = QStringLiteral("edit");
    opening.callerDataSet = grid;
    opening.startRecord = grid->bookmark();
    opening.caption = app;
    TfrmMdiChildNew form(frmDBGrid->context(), opening);
    form.askQuestion = [](const QString&, bool) { return Answer::No; };
    form.show();
    QCOMPARE(testsupport::treeShape(*form.GroupTreeArea->model()), windowTree);

    // A copied node reads its group into the form's own records.
    QTreeView* view = form.GroupTreeArea->TreeView1;
    // The search goes through all levels and accepts captions that merely begin with the
    // department. It stops at the first hit, so a size of 1 means found, not unique.
    const QModelIndexList hits = form.GroupTreeArea->model()->match(form.GroupTreeArea->model()->index(0, 0),
                                                                    Qt::DisplayRole, QStringLiteral("设备科"), 1,
                                                                    Qt::MatchStartsWith | Qt::MatchRecursive);
    QCOMPARE(hits.size(), 1);
    // scrollTo() also expands the parents; for a hidden node visualRect() would be empty and the
    // click would miss.
    view->scrollTo(hits.front());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(hits.front()).center());
    // The form was opened on the grid's dataset. Reading a group switches it to its own Query1, so
    // the window's records are not the ones narrowed.
    QCOMPARE(form.dataSet(), static_cast<zel::db::DataSet*>(form.Query1));
    QStringList names;
    for (form.Query1->first(); !form.Query1->eof(); form.Query1->next())
        names << form.Query1->fieldByName(QStringLiteral("姓名"))->asString();
    // 乙 belongs to 办公室 and must be missing.
    QCOMPARE(names, (QStringList{"甲", "丙"}));
    form.close();
}

QTEST_MAIN(FormTableTreeTest)
#include "FormTableTreeTest.moc"
