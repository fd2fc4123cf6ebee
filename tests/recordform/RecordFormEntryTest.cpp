// Entering records in the record form: the entry rules on its own query (the new record at the
// end, the picture fields' three states), the record counter and the delete question.

#include "FormFixture.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/RecordNavigator.h"
#include "recordform/FormPictures.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QBuffer>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

using namespace zel;
using zel::db::DataSet;
using zel::form::Answer;

namespace {

// A small picture file (PNG, decoded without a plugin).
QByteArray pictureBytes(const QColor& color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The fixture's table with a picture field; 设备 A1 holds a picture.
class PictureFixture : public FormFixture {
public:
    PictureFixture()
    {
        db().execute(QStringLiteral("alter table 设备 add column 照片 image"));
        db().execute(QStringLiteral("update 设备 set 照片=:p where 编号='A1'"), {{"p", stored}});
    }
    QVariant picture(const QString& no)
    {
        return db().scalar(QStringLiteral("select 照片 from 设备 where 编号=:n"), {{"n", no}});
    }
    const QByteArray stored = pictureBytes(Qt::red);
};

std::unique_ptr<TfrmMdiChildNew> openForm(const zel::AppContext& app)
{
    auto form = std::make_unique<TfrmMdiChildNew>(app,
                                                  FormOpening{QString(), nullptr, zel::db::NoBookmark,
                                                              QStringLiteral("设备登记")});
    form->askQuestion = [](const QString&, bool) { return Answer::Yes; };
    form->show();
    return form;
}

} // namespace

class RecordFormEntryTest : public QObject {
    Q_OBJECT

private slots:
    // Before a new record the form moves to its last record, so a record inserted on the first
    // one is entered at the last; it takes the category of the record the user was on.
    void insertMovesToTheLastRecord()
    {
        FormFixture lib;
        lib.db().execute(QStringLiteral("alter table 设备 add column 类别 char(10)"));
        lib.db().execute(QStringLiteral("update 设备 set 类别=编号"));
        auto form = openForm(lib.app);
        DataSet* ds = form->dataSet();
        ds->first();
        form->insertRecord();
        QCOMPARE(ds->state(), DataSet::State::Insert);
        QCOMPARE(ds->insertPosition(), 2);
        QCOMPARE(ds->fieldByName(QStringLiteral("类别"))->asString(), QStringLiteral("A1"));
        ds->fieldByName(QStringLiteral("编号"))->setAsString(QStringLiteral("A4"));
        form->btnSave->trigger();
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 设备")).toInt(), 4);
    }

    // A post writes a picture field only when its picture was replaced or cleared, with the
    // picture's own bytes.
    void pictureStates_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("result"); // "stored", "new", "null"
        QTest::newRow("new record without a picture") << "none"
                                                      << "new" << true << "null";
        QTest::newRow("edit leaves the picture's bytes") << "none"
                                                         << "A1" << true << "stored";
        QTest::newRow("replaced") << "replace"
                                  << "A1" << true << "new";
        QTest::newRow("replaced on a new record") << "replace"
                                                  << "new" << true << "new";
        QTest::newRow("not a picture") << "garbage"
                                       << "A1" << false << "stored";
        QTest::newRow("cleared") << "clear"
                                 << "A1" << true << "null";
    }
    void pictureStates()
    {
        QFETCH(QString, action);
        QFETCH(QString, record);
        QFETCH(bool, accepted);
        QFETCH(QString, result);
        PictureFixture lib;
        auto form = openForm(lib.app);
        DataSet* ds = form->dataSet();
        QCOMPARE(form->Pictures->controls().size(), 1);
        zel::ui::PictureBox* box = form->Pictures->controls().constFirst();
        QVERIFY(!box->showsPlaceholder());
        const QString no = record == QLatin1String("new") ? QStringLiteral("A9") : record;
        if (record == QLatin1String("new")) {
            form->addRecord();
            QVERIFY(box->showsPlaceholder());
            ds->fieldByName(QStringLiteral("编号"))->setAsString(no);
        } else {
            ds->edit();
            ds->fieldByName(QStringLiteral("名称"))->setAsString(QStringLiteral("改"));
        }
        const QByteArray fresh = pictureBytes(Qt::blue);
        bool done = true;
        if (action == QLatin1String("replace"))
            done = form->Pictures->replace(box, *ds, fresh);
        else if (action == QLatin1String("garbage"))
            done = form->Pictures->replace(box, *ds, QByteArray("no picture"));
        else if (action == QLatin1String("clear"))
            done = form->Pictures->clear(box, *ds);
        QCOMPARE(done, accepted);
        form->btnSave->trigger();
        QCOMPARE(ds->state(), DataSet::State::Browse);
        const QVariant stored = lib.picture(no);
        if (result == QLatin1String("null"))
            QVERIFY(stored.isNull());
        else
            QCOMPARE(stored.toByteArray(), result == QLatin1String("new") ? fresh : lib.stored);
        QCOMPARE(box->showsPlaceholder(), result == QLatin1String("null"));
        QCOMPARE(form->Pictures->change(box), FormPictures::Change::Unchanged);
    }

    // Typing into another field shows the same picture without reading it again.
    void pictureNotReadPerKeystroke()
    {
        PictureFixture lib;
        auto form = openForm(lib.app);
        zel::ui::PictureBox* box = form->Pictures->controls().constFirst();
        int decoded = 0;
        const auto decode = box->decode;
        box->decode = [&decoded, decode](const QByteArray& bytes, const QSize& atMost) {
            ++decoded;
            return decode(bytes, atMost);
        };
        DataSet* ds = form->dataSet();
        ds->edit();
        ds->fieldByName(QStringLiteral("名称"))->setAsString(QStringLiteral("车"));
        decoded = 0; // shown at the box's size now
        for (const char* text : {"车床", "车床2", "车床22"})
            ds->fieldByName(QStringLiteral("名称"))->setAsString(QString::fromUtf8(text));
        QCOMPARE(decoded, 0);
        QVERIFY(!box->showsPlaceholder());
        ds->cancel();
        ds->next();
        QVERIFY(box->showsPlaceholder()); // A2 has no picture
    }

    // The status bar counts the records: the position of the current one, the count while a new
    // one is entered.
    void recordCounter()
    {
        FormFixture lib;
        for (int i = 4; i <= 10; ++i)
            lib.db().execute(QStringLiteral("insert into 设备 (编号) values (:n)"),
                             {{"n", QStringLiteral("A%1").arg(i)}});
        auto form = openForm(lib.app);
        DataSet* ds = form->dataSet();
        ds->setRecNo(3);
        QCOMPARE(form->StatusBar->currentMessage(), QStringLiteral("3/10"));
        QCOMPARE(form->RecordNumber, QStringLiteral("记录数:10"));
        // A menu item's status tip shows while the mouse is on it; the counter comes back after.
        QStatusTipEvent tip(QStringLiteral("当前记录到Word模板"));
        QCoreApplication::sendEvent(form->MainArea, &tip);
        QCOMPARE(form->StatusBar->currentMessage(), QStringLiteral("当前记录到Word模板"));
        QStatusTipEvent gone{QString()};
        QCoreApplication::sendEvent(form->MainArea, &gone);
        QCOMPARE(form->StatusBar->currentMessage(), QStringLiteral("3/10"));
        form->addRecord();
        QCOMPARE(form->StatusBar->currentMessage(), QStringLiteral("记录数:10"));
        QVERIFY(form->btnSave->isEnabled());
        QVERIFY(!form->DBNavigator2->isEnabled());
    }

    // 删除 asks once, through the entry rules; no keeps the record.
    void deleteAsksOnce_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteAsksOnce()
    {
        QFETCH(bool, yes);
        FormFixture lib;
        auto form = openForm(lib.app);
        QStringList asked;
        form->askQuestion = [&](const QString& text, bool) {
            asked << text;
            return yes ? Answer::Yes : Answer::No;
        };
        form->btnDel->trigger();
        QCOMPARE(asked, QStringList{QStringLiteral("确定要删除这条数据吗?")});
        QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from 设备")).toInt(), yes ? 2 : 3);
    }
};

QTEST_MAIN(RecordFormEntryTest)
#include "RecordFormEntryTest.moc"
