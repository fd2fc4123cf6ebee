// The structure editors' field panel: sizes checked, columns added and changed in one transaction
// with the editor's dictionary rows, the loss question, failures shown with the panel kept open,
// and columns dropped with their companion.

#include "../library/LibraryFixture.h"

#include "definition/FieldPanel.h"
#include "library/core/Messages.h"
#include "platform/db/Connection.h"
#include "support/RecordedMessages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zel;

namespace {

// A library with the table 档案 (编号 varchar(10), 名称 varchar(50), 数量 integer) and a log of
// the dictionary rows the editor wrote.
class PanelFixture : public LibraryFixture {
public:
    // Puts the panel's callbacks in place of the editor: one writes a dictionary row, one notes
    // the refreshed field and one answers the question. They capture this, so they are valid as
    // long as the fixture itself.
    PanelFixture()
    {
        ShowMessageHook = testsupport::recordMessage;
        testsupport::messages.clear();
        db().execute(QStringLiteral("create table 档案 (编号 varchar(10), 名称 varchar(50), 数量 integer)"));
        db().execute(QStringLiteral("insert into 档案 values ('A1', '一号车床', 5)"));
        db().execute(QStringLiteral("create table 字典 (字段 varchar(20))"));
        panel.connection = &db();
        // The panel calls this within its transaction. Throwing here stands for a failed
        // dictionary write, after which neither the column nor a dictionary row may remain.
        panel.alsoInTransaction = [this](db::Connection& c, const QString& field) {
            if (failInside)
                throw db::DbError(QStringLiteral("字典写入失败"));
            c.execute(QStringLiteral("insert into 字典 values (:f)"), {{"f", field}});
        };
        panel.changed = [this](const QString& field) { refreshed << field; };
        // Answers at once in place of a dialog and keeps the text, so a test can count how often
        // the panel asked.
        panel.ask = [this](const QString& text) {
            asked << text;
            return answer;
        };
    }
    // Gives the type as declared in the table, in lower case, or "-" when there is no such column.
    // Reading it from the database shows what really changed, whatever the panel reported.
    QString declared(const QString& column)
    {
        for (const db::ColumnInfo& c : db().columns(QStringLiteral("档案")))
            if (c.name == column)
                return c.declaredType.toLower();
        return QStringLiteral("-");
    }
    int dictionaryRows() { return db().scalar(QStringLiteral("select count(*) from 字典")).toInt(); }
    // The first message is the one that tells the outcome; an empty text means that none was
    // shown.
    QString firstMessage() const
    {
        return testsupport::messages.isEmpty() ? QString() : testsupport::messages.first().text;
    }

    // Holds a plain pointer to the connection. As a member of the derived class it is destroyed
    // before the LibraryFixture base.
    FieldPanel panel;
    bool failInside = false;
    bool answer = true;
    QStringList asked;
    QStringList refreshed;
};

} // namespace

// The tests fill the panel's fields and call the button's handler directly, then compare four
// things: the message, whether the panel is still open, the column in the database and the calls
// made to the fixture's callbacks.
class FieldPanelTest : public QObject {
    Q_OBJECT

private slots:
    void add_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("failInside");
        QTest::addColumn<QString>("message");  // the first message shown ("" for none)
        QTest::addColumn<bool>("open");        // the panel after 确定
        QTest::addColumn<QString>("declared"); // the column afterwards ("-" for none)
        // A successful change closes the panel, while a refused or failed one keeps it open with
        // what was typed.
        QTest::newRow("text") << "爱好"
                              << "字符"
                              << "20" << false << "【人员->数据表:档案】->字段【爱好】添加成功!" << false
                              << "varchar(20)";
        QTest::newRow("size 0") << "爱好"
                                << "字符"
                                << "0" << false << "长度范围1-255" << true << "-";
        QTest::newRow("size 256") << "爱好"
                                  << "字符"
                                  << "256" << false << "长度范围1-255" << true << "-";
        // Text that is no number gets its own message, which quotes the input, instead of being
        // read as 0 and reported as out of range.
        QTest::newRow("size not a number") << "爱好"
                                           << "字符"
                                           << "二十" << false << "'二十'不是有效的长度" << true << "-";
        // The size field is left empty on purpose: 浮点 has no size, so the panel must not check it.
        QTest::newRow("size ignored for a number")
            << "分数"
            << "浮点"
            << "" << false << "【人员->数据表:档案】->字段【分数】添加成功!" << false << "float";
        // A name of blanks counts as none: the panel closes without a message and without touching
        // the table.
        QTest::newRow("no name closes") << " "
                                        << "字符"
                                        << "20" << false << "" << false << "-";
        // No bracketed name holds "]": such a name is refused as typed, never changed to "ab".
        QTest::newRow("name holding ]") << "a]b"
                                        << "字符"
                                        << "20" << false << "字段名称“a]b”中有“]”，不能用作名称，请换一个名称。" << true
                                        << "-";
        // The column keeps varchar(10), not the varchar(20) asked for: adding must not turn into
        // changing.
        QTest::newRow("a column that exists")
            << "编号"
            << "字符"
            << "20" << false << "【人员->数据表:档案】->字段【编号】已经存在，请换一个字段名称。" << true
            << "varchar(10)";
        QTest::newRow("the dictionary fails: nothing added")
            << "爱好"
            << "字符"
            << "20" << true << "字段【爱好】没有改成：数据库拒绝了这个操作，数据表和数据字典都没有改变。" << true
            << "-";
    }
    void add()
    {
        QFETCH(QString, field);
        QFETCH(QString, type);
        QFETCH(QString, size);
        QFETCH(bool, failInside);
        QFETCH(QString, message);
        QFETCH(bool, open);
        QFETCH(QString, declared);
        PanelFixture f;
        f.failInside = failInside;
        // Opening comes first, because it fills the type list and sets the size to 10; the values
        // under test then overwrite these.
        f.panel.openToAdd(QStringLiteral("人员"), QStringLiteral("档案"));
        // Nine types can be added. 自动 is the tenth and is offered only when a column is opened to
        // be changed.
        QCOMPARE(f.panel.FieldType->count(), 9);
        QCOMPARE(f.panel.FieldSize->text(), QStringLiteral("10"));
        f.panel.FieldName->setText(field);
        f.panel.FieldType->setCurrentText(type);
        f.panel.FieldSize->setText(size);
        f.panel.BitBtn2Click();
        QCOMPARE(f.firstMessage(), message);
        QCOMPARE(f.panel.isVisible(), open);
        QCOMPARE(f.declared(field.trimmed()), declared);
        // For "a]b" this makes sure that no column "ab" was created by dropping the bracket. For
        // the other names it repeats the check above.
        QCOMPARE(f.declared(field.trimmed().remove(u']')), field.contains(u']') ? QStringLiteral("-") : declared);
        // The dictionary row and the refresh go with a column really added, so both are expected
        // just where the success message is.
        const bool added = message.endsWith(QStringLiteral("添加成功!"));
        QCOMPARE(f.dictionaryRows(), added ? 1 : 0);
        QCOMPARE(f.refreshed, added ? QStringList{field} : QStringList());
    }

    // An attachment comes with its companion, and goes with it.
    void attachmentAndCompanion()
    {
        PanelFixture f;
        f.panel.openToAdd(QStringLiteral("人员"), QStringLiteral("档案"));
        f.panel.FieldName->setText(QStringLiteral("照片"));
        f.panel.FieldType->setCurrentText(QStringLiteral("附件"));
        f.panel.BitBtn2Click();
        QCOMPARE(f.declared(QStringLiteral("照片")), QStringLiteral("image"));
        QCOMPARE(f.declared(QStringLiteral("照片kzm")), QStringLiteral("varchar(20)"));
        // The caller passes the type of the field along. 附件 is what makes the call drop 照片kzm too;
        // in the table itself the column is merely an image.
        QVERIFY(DropFieldColumn(f.db(), SqlDialect::Jet, QStringLiteral("人员"),
                                {QStringLiteral("档案"), QStringLiteral("照片"), QStringLiteral("附件"), QString()}));
        QCOMPARE(f.declared(QStringLiteral("照片")), QStringLiteral("-"));
        QCOMPARE(f.declared(QStringLiteral("照片kzm")), QStringLiteral("-"));
        // Added again without a leftover companion in the way.
        f.panel.openToAdd(QStringLiteral("人员"), QStringLiteral("档案"));
        f.panel.FieldName->setText(QStringLiteral("照片"));
        f.panel.FieldType->setCurrentText(QStringLiteral("附件"));
        f.panel.BitBtn2Click();
        QCOMPARE(f.declared(QStringLiteral("照片kzm")), QStringLiteral("varchar(20)"));
        // An auto-number column is never dropped.
        testsupport::messages.clear();
        // 编号 is a varchar in this table, so the refusal rests on the type 自动 passed in, not on the
        // database.
        QVERIFY(!DropFieldColumn(f.db(), SqlDialect::Jet, QStringLiteral("人员"),
                                 {QStringLiteral("档案"), QStringLiteral("编号"), QStringLiteral("自动"), QString()}));
        QCOMPARE(f.firstMessage(), QStringLiteral("【人员】->【编号】是关键字段,不能进行删除！"));
    }

    // storedType and storedSize are what the caller hands to openToModify as the present state;
    // type and size are what is then entered in the panel.
    void modify_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QString>("storedSize");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("declared");
        QTest::addColumn<bool>("open");
        QTest::newRow("integer to float") << "数量"
                                          << "整数"
                                          << ""
                                          << "浮点"
                                          << "" << true << "float" << false;
        QTest::newRow("smaller, yes") << "名称"
                                      << "字符"
                                      << "50"
                                      << "字符"
                                      << "20" << true << "varchar(20)" << false;
        // The answer no leaves the column as it was and the panel open, so another size can be
        // entered.
        QTest::newRow("smaller, no") << "名称"
                                     << "字符"
                                     << "50"
                                     << "字符"
                                     << "20" << false << "varchar(50)" << true;
        // The answer is set to no here, yet the change goes through: from 50 to 80 nothing can be
        // lost, so no question is asked.
        QTest::newRow("longer asks nothing") << "名称"
                                             << "字符"
                                             << "50"
                                             << "字符"
                                             << "80" << false << "varchar(80)" << false;
        QTest::newRow("自动 is refused") << "编号"
                                         << "自动"
                                         << ""
                                         << "自动"
                                         << "" << true << "varchar(10)" << true;
    }
    void modify()
    {
        QFETCH(QString, field);
        QFETCH(QString, storedType);
        QFETCH(QString, storedSize);
        QFETCH(QString, type);
        QFETCH(QString, size);
        QFETCH(bool, answer);
        QFETCH(QString, declared);
        QFETCH(bool, open);
        PanelFixture f;
        f.answer = answer;
        f.panel.openToModify(QStringLiteral("人员"), {QStringLiteral("档案"), field, storedType, storedSize});
        QCOMPARE(f.panel.FieldType->count(), 10);
        // The name identifies the column to change, so it cannot be edited here.
        QVERIFY(!f.panel.FieldName->isEnabled());
        QCOMPARE(f.panel.BitBtn2->isEnabled(), storedType != QStringLiteral("自动"));
        f.panel.FieldType->setCurrentText(type);
        // An empty size in the data leaves what openToModify put into the field.
        if (!size.isEmpty())
            f.panel.FieldSize->setText(size);
        // Called even where the button is disabled, so for 自动 the handler itself has to refuse.
        f.panel.BitBtn2Click();
        QCOMPARE(f.declared(field), declared);
        QCOMPARE(f.panel.isVisible(), open);
        // One question is expected when the size shrinks: 50 to 20 asks, 50 to 80 does not. An
        // empty stored size counts as 0 and asks nothing.
        QCOMPARE(f.asked.size(), storedSize.toInt() > size.toInt() && !size.isEmpty() ? 1 : 0);
        // The record keeps its values.
        QCOMPARE(f.db().scalar(QStringLiteral("select 编号 from 档案")).toString(), QStringLiteral("A1"));
        // Opening to add again takes 自动 away.
        f.panel.openToAdd(QStringLiteral("人员"), QStringLiteral("档案"));
        // The same panel object is opened again, so the type list has to be rebuilt or trimmed
        // rather than carry 自动 over.
        QCOMPARE(f.panel.FieldType->count(), 9);
    }
};

// The panel is a widget, so a full QApplication is needed here.
QTEST_MAIN(FieldPanelTest)
#include "FieldPanelTest.moc"
