// The field editor registry: the control made for each kind (bound, unbound, read-only) and the
// kind of a grid column's cells.

#include "dataview/FieldEditorRegistry.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/BinaryObjectView.h"
#include "platform/ui/CellEditors.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/PictureBox.h"

#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using namespace zel::db;
using namespace zel::ui;

// Lets ControlKind be stored in a QVariant, which is how QTest keeps the values of a data column
// for QFETCH. It has to stand outside any namespace.
Q_DECLARE_METATYPE(zel::ControlKind)

class FieldEditorRegistryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void createsTheControlOfEachKind_data();
    void createsTheControlOfEachKind();
    void cellKinds();

private:
    // Declared in the order of dependence: the database file lies in the directory, the table uses
    // the connection, and the form's controls use the table. Members are destroyed in reverse, so
    // this order also holds when cleanup has not run.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Connection> db_;
    std::unique_ptr<Table> t_;
    std::unique_ptr<QWidget> form_;
    // Owned by form_ as its child; it must not be deleted separately and dangles once the form is
    // reset.
    DataSource* source_ = nullptr;
};

// QTest calls this before each test function and before each data row, so every row starts with a
// new database and a table in browse state.
void FieldEditorRegistryTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = std::make_unique<Connection>();
    db_->openFile(dir_->filePath(QStringLiteral("r.zel")), true);
    // dockzm is the extension field of doc, while pic has none. That is what lets cellKinds expect
    // an attachment for one and a picture for the other, although both are longbinary.
    db_->execute(QStringLiteral("create table t (name varchar(10), dept varchar(10), active bit, note memo, "
                                "pic longbinary, doc longbinary, dockzm varchar(10))"));
    // The values reappear in the test data: -1 in the bit field is shown as checked, and the four
    // characters of doc as "4 字节".
    db_->execute(QStringLiteral("insert into t (name, dept, active, note, pic, doc) "
                                "values ('张三', '研发部', -1, '备注', 'xyz', 'abcd')"));
    t_ = std::make_unique<Table>(db_.get());
    t_->setTableName(QStringLiteral("t"));
    t_->open();
    form_ = std::make_unique<QWidget>();
    source_ = new DataSource(form_.get());
    source_->setDataSet(t_.get());
}

// The form goes first, because its controls and data source still refer to the table; then the
// table, which uses the connection. The directory stays until the next init replaces it, when the
// database is already closed.
void FieldEditorRegistryTest::cleanup()
{
    form_.reset();
    t_.reset();
    db_.reset();
}

void FieldEditorRegistryTest::createsTheControlOfEachKind_data()
{
    QTest::addColumn<ControlKind>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("shown"); // bound: what it shows; unbound it shows nothing
    QTest::newRow("edit") << ControlKind::Edit << "name" << QByteArray("zel::ui::DbEdit") << "张三";
    // The combo and the radio group share the field dept, so the kind in the spec must decide the
    // control, not the type of the field.
    QTest::newRow("combo") << ControlKind::ComboBox << "dept" << QByteArray("zel::ui::DbComboBox") << "研发部";
    QTest::newRow("radio") << ControlKind::RadioGroup << "dept" << QByteArray("zel::ui::DbRadioGroup") << "研发部";
    QTest::newRow("check") << ControlKind::CheckBox << "active" << QByteArray("zel::ui::DbCheckBox") << "1";
    QTest::newRow("memo") << ControlKind::Memo << "note" << QByteArray("zel::ui::DbMemo") << "备注";
    // Nothing is expected as text, since a picture box has none that the test can read.
    QTest::newRow("picture") << ControlKind::Picture << "pic" << QByteArray("zel::ui::PictureBox") << "";
    QTest::newRow("attachment") << ControlKind::Attachment << "doc" << QByteArray("zel::ui::AttachmentEdit")
                                << "包含附件双击打开,右键编辑附件!";
    QTest::newRow("blob") << ControlKind::BinaryObject << "doc" << QByteArray("zel::ui::BinaryObjectView") << "4 字节";
}

void FieldEditorRegistryTest::createsTheControlOfEachKind()
{
    QFETCH(ControlKind, kind);
    QFETCH(QString, field);
    QFETCH(QByteArray, className);
    QFETCH(QString, shown);
    // Reads what a control shows as one string, whatever its class. The line edit branch serves
    // both the plain edit and the attachment, whose fixed hint is its text.
    auto text = [](QWidget* w) -> QString {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* c = qobject_cast<DbComboBox*>(w))
            return c->currentText();
        // A radio group without a choice has a negative index, which must not reach at().
        if (auto* r = qobject_cast<DbRadioGroup*>(w))
            return r->itemIndex() < 0 ? QString() : r->items().at(r->itemIndex());
        if (auto* c = qobject_cast<DbCheckBox*>(w))
            return c->isChecked() ? QStringLiteral("1") : QString();
        if (auto* m = qobject_cast<DbMemo*>(w))
            return m->toPlainText();
        if (auto* b = qobject_cast<BinaryObjectView*>(w))
            return b->sizeText();
        return QString();
    };
    FieldEditorSpec spec;
    spec.kind = kind;
    spec.field = field;
    // The stored value 研发部 is among the items, so the radio group has a button to select for it.
    spec.items = {QStringLiteral("研发部"), QStringLiteral("销售部")};
    spec.columns = 2;
    QWidget* bound = FieldEditorRegistry::standard().createControl(spec, source_, form_.get());
    // The meta-object names the most derived class, so a control that merely inherits from the
    // expected one fails here.
    QCOMPARE(QByteArray(bound->metaObject()->className()), className);
    // The parent owns the control, so the controls made in this test are deleted with the form in
    // cleanup.
    QCOMPARE(bound->parentWidget(), form_.get());
    QCOMPARE(text(bound), shown);

    spec.bound = false; // a field the user may not read
    QWidget* unbound = FieldEditorRegistry::standard().createControl(spec, source_, form_.get());
    // Two kinds still show a text when unbound: the attachment keeps its hint, and the binary view
    // says that it is empty instead of giving the size.
    if (kind == ControlKind::Attachment)
        QCOMPARE(text(unbound), shown); // its text is no value
    else if (kind == ControlKind::BinaryObject)
        QCOMPARE(text(unbound), QStringLiteral("(空)"));
    else
        QCOMPARE(text(unbound), QString());
    // The text helper returns an empty string for any picture box, so the picture itself has to be
    // checked.
    if (auto* picture = qobject_cast<PictureBox*>(unbound))
        QVERIFY(picture->picture().isNull());

    // A read-only control never starts an edit.
    spec.bound = true;
    spec.readOnly = true;
    QWidget* readOnly = FieldEditorRegistry::standard().createControl(spec, source_, form_.get());
    // Reports a change as if the user had made it; the table must stay in browse state. Controls
    // without a link skip this part.
    if (auto* link = readOnly->findChild<FieldLink*>()) {
        QVERIFY(link->isReadOnly());
        link->userChanged();
        QCOMPARE(t_->state(), DataSet::State::Browse);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(readOnly))
        QVERIFY(edit->isReadOnly());
}

void FieldEditorRegistryTest::cellKinds()
{
    auto column = [](const char* name, QStringList pickList = {}) {
        GridColumn c;
        c.fieldName = QString::fromUtf8(name);
        c.pickList = pickList;
        return c;
    };
    // Dereferences the field at once, so the column must name one that exists in the table.
    auto kind = [&](const GridColumn& c) { return FieldEditorRegistry::cellKind(c, *t_->fieldByName(c.fieldName)); };
    QCOMPARE(kind(column("name")), ControlKind::Edit);
    // The pick list alone makes the difference: dept is a varchar like name, which gets a plain
    // edit.
    QCOMPARE(kind(column("dept", {QStringLiteral("研发部")})), ControlKind::ComboBox);
    QCOMPARE(kind(column("active")), ControlKind::CheckBox);
    QCOMPARE(kind(column("pic")), ControlKind::Picture);
    QCOMPARE(kind(column("doc")), ControlKind::Attachment); // it has its extension field

    // Installed on a grid: a pick-list cell is edited with the form's drop-down.
    DataGrid grid;
    grid.setColumns({column("name"), column("dept", {QStringLiteral("研发部"), QStringLiteral("销售部")})});
    grid.setDataSet(t_.get());
    QCOMPARE(grid.editorKind(1), 0); // nothing installed: plain text
    FieldEditorRegistry::standard().installOn(grid);
    QCOMPARE(grid.editorKind(1), int(ControlKind::ComboBox));
    grid.show();
    const QModelIndex dept = grid.model()->index(0, 1);
    grid.setCurrentIndex(dept);
    // Opens the editor in the cell, which indexWidget then returns. Two entries in the box show
    // that the column's pick list was passed on.
    grid.edit(dept);
    auto* box = qobject_cast<DbComboBox*>(grid.indexWidget(dept));
    QVERIFY(box);
    QCOMPARE(box->count(), 2);
    QVERIFY(!box->link()); // the grid hands its value over itself

    // Picture and attachment cells are drawn by the editors, or left to the grid when a window
    // asks for plain cells.
    QImage canvas(80, 20, QImage::Format_RGB32);
    // Declared after the canvas, so it is destroyed before the image it paints on, as QPainter
    // requires.
    QPainter painter(&canvas);
    QStyleOptionViewItem option;
    option.rect = canvas.rect();
    const Field& doc = *t_->fieldByName(QStringLiteral("doc"));
    // The result tells whether the editors drew the cell. False leaves the drawing to the grid, as
    // the second check expects after plain cells are asked for.
    QVERIFY(grid.cellEditors()->paint(int(ControlKind::Attachment), &painter, option, doc, 0));
    FieldEditorRegistry::standard().installOn(grid, false);
    QVERIFY(!grid.cellEditors()->paint(int(ControlKind::Attachment), &painter, option, doc, 0));
    QCOMPARE(grid.editorKind(1), int(ControlKind::ComboBox)); // the rest stays
}

QTEST_MAIN(FieldEditorRegistryTest)
#include "FieldEditorRegistryTest.moc"
