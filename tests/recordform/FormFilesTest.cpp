// The record form's picture, attachment and file field commands: the picture menu (a picture
// counts as replaced only once it loaded), the attachment lines' menu, the status text and what a
// file field opens.

#include "FormFixture.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/PictureBox.h"
#include "recordform/FormAttachments.h"
#include "recordform/FormDesigner.h"
#include "recordform/FormFieldClicks.h"
#include "recordform/FormPictures.h"
#include "recordform/TfrmMdiChildNew.h"
#include "recordform/core/FieldClicks.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>

using namespace zel;
using zel::db::DataSet;
using zel::form::Answer;

namespace {

QByteArray pictureBytes(const QColor& color, int size = 30, const char* format = "PNG")
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// 设备 with a picture (A1 holds one) and an attachment field with its companion and name.
class FilesFixture : public FormFixture {
public:
    FilesFixture()
    {
        db().execute(QStringLiteral("alter table 设备 add column 照片 image"));
        db().execute(QStringLiteral("alter table 设备 add column 简历 image"));
        db().execute(QStringLiteral("alter table 设备 add column 简历kzm char(10)"));
        db().execute(QStringLiteral("alter table 设备 add column 附件名称 char(100)"));
        db().execute(QStringLiteral("update 设备 set 照片=:p where 编号='A1'"), {{"p", stored}});
    }
    QVariant value(const QString& field, const QString& no = QStringLiteral("A1"))
    {
        return db().scalar(QStringLiteral("select %1 from 设备 where 编号=:n").arg(field), {{"n", no}});
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    const QByteArray stored = pictureBytes(Qt::red);
};

// An open form whose desktop seams record what they were asked.
struct OpenForm {
    std::unique_ptr<TfrmMdiChildNew> form;
    QString chosenFile; // what the file dialog answers
    QList<QUrl> opened; // what went to the desktop
    int viewerShown = 0;
    QByteArray viewerResult; // the viewer's picture (empty: closed without one)

    explicit OpenForm(const zel::AppContext& app)
    {
        form = std::make_unique<TfrmMdiChildNew>(app,
                                                 FormOpening{QString(), nullptr, zel::db::NoBookmark,
                                                             QStringLiteral("设备登记")});
        form->askQuestion = [](const QString&, bool) { return Answer::Yes; };
        FormFieldClicks* clicks = form->FieldClicks;
        clicks->chooseOpenFile = [this](const QString&, const QString&) { return chosenFile; };
        clicks->openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        clicks->showPicture = [this](const QImage&, const QString&, QByteArray& bytes) {
            ++viewerShown;
            bytes = viewerResult;
            return !bytes.isEmpty();
        };
        form->show();
    }
    zel::ui::PictureBox* box() const { return form->Pictures->controls().value(0); }
    zel::ui::AttachmentEdit* edit() const { return form->AttachmentEdits.value(0); }
    DataSet* ds() const { return form->dataSet(); }
    void save() const { form->btnSave->trigger(); }
};

} // namespace

class FormFilesTest : public QObject {
    Q_OBJECT

private slots:
    void statusText_data()
    {
        QTest::addColumn<bool>("designing");
        QTest::addColumn<QString>("text");
        QTest::newRow("design") << true << QStringLiteral("姓名 左部:100 顶部:30 宽度:180 高度:21(象素)");
        QTest::newRow("plain") << false << QStringLiteral("姓名");
    }
    void statusText()
    {
        QFETCH(bool, designing);
        QFETCH(QString, text);
        QCOMPARE(zel::form::ControlStatusText(QStringLiteral("姓名"), QRect(100, 30, 180, 21), designing), text);
        QCOMPARE(zel::form::PictureCaption(QStringLiteral("照片:双击显示")), QStringLiteral("照片"));
    }

    // 插入图像: the picture is replaced only when a file was chosen that is within the limit and
    // holds a picture; then the post stores its bytes. 清除图像 then post stores nothing.
    void insertPicture_data()
    {
        QTest::addColumn<QString>("choice"); // "", "good", "large", "garbage", "clear"
        QTest::addColumn<QString>("result"); // "stored", "new", "null"
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << ""
                                   << "stored"
                                   << "";
        QTest::newRow("picture") << "good"
                                 << "new"
                                 << "";
        QTest::newRow("over the limit") << "large"
                                        << "stored"
                                        << "limit";
        QTest::newRow("no picture") << "garbage"
                                    << "stored"
                                    << "图像没有改变";
        QTest::newRow("cleared") << "clear"
                                 << "null"
                                 << "";
    }
    void insertPicture()
    {
        QFETCH(QString, choice);
        QFETCH(QString, result);
        QFETCH(QString, message);
        FilesFixture lib;
        OpenForm f(lib.app);
        const QByteArray fresh = pictureBytes(Qt::blue);
        const QByteArray large = pictureBytes(Qt::green, 200, "BMP"); // about 117 KB
        if (choice == QLatin1String("good"))
            f.chosenFile = lib.file(QStringLiteral("新.png"), fresh);
        else if (choice == QLatin1String("large"))
            f.chosenFile = lib.file(QStringLiteral("大.bmp"), large);
        else if (choice == QLatin1String("garbage"))
            f.chosenFile = lib.file(QStringLiteral("假.jpg"), "not a picture");
        if (choice == QLatin1String("clear"))
            f.form->PictureMenu->N7Click(f.box());
        else
            f.form->PictureMenu->N5Click(f.box());
        f.save();
        const QVariant stored = lib.value(QStringLiteral("照片"));
        if (result == QLatin1String("null"))
            QVERIFY(stored.isNull());
        else
            QCOMPARE(stored.toByteArray(), result == QLatin1String("new") ? fresh : lib.stored);
        if (message == QLatin1String("limit")) {
            QCOMPARE(testsupport::messages.size(), 1);
            QCOMPARE(testsupport::messages[0].text,
                     QStringLiteral("系统当前设置文件大小不超过100K, 您选择的文件是%1K,您可以对图像编辑后再进行插入！")
                         .arg(large.size() / 1024));
        } else if (!message.isEmpty()) {
            QCOMPARE(testsupport::messages.size(), 1);
            QVERIFY(testsupport::messages[0].text.contains(message));
        } else {
            QVERIFY(testsupport::messages.isEmpty());
        }
    }

    // 图像扫描: a cancelled scan changes nothing; no scanner or a failed scan opens the viewer
    // instead; a scanned page is stored (and its file removed).
    void scan_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("fileHoldsPicture");
        QTest::addColumn<int>("viewer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("cancelled") << int(ScanOutcome::Cancelled) << false << 0 << false;
        QTest::newRow("no scanner") << int(ScanOutcome::Unavailable) << false << 1 << false;
        QTest::newRow("scanned") << int(ScanOutcome::Scanned) << true << 0 << true;
        QTest::newRow("scan gave no picture") << int(ScanOutcome::Scanned) << false << 1 << false;
    }
    void scan()
    {
        QFETCH(int, outcome);
        QFETCH(bool, fileHoldsPicture);
        QFETCH(int, viewer);
        QFETCH(bool, replaced);
        FilesFixture lib;
        OpenForm f(lib.app);
        const QByteArray page = pictureBytes(Qt::gray, 40, "JPG");
        const QString scanned = lib.file(QStringLiteral("t.jpg"), fileHoldsPicture ? page : QByteArray("broken"));
        f.form->FieldClicks->scan = [&](QString& path) {
            path = scanned;
            return ScanOutcome(outcome);
        };
        f.form->PictureMenu->N32Click(f.box());
        QCOMPARE(f.viewerShown, viewer);
        QCOMPARE(f.form->Pictures->change(f.box()),
                 replaced ? FormPictures::Change::Replaced : FormPictures::Change::Unchanged);
        f.save();
        QCOMPARE(lib.value(QStringLiteral("照片")).toByteArray(), replaced ? page : lib.stored);
        if (outcome == int(ScanOutcome::Scanned))
            QVERIFY(!QFile::exists(scanned));
    }

    // A right click on a picture or an attachment line pops up its menu with its items in order
    // (separators as blank lines); asked again, the same menu comes with the same items.
    void contextMenus_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("picture") << true << "PopupMenu_Pict"
                                 << QStringList{"图像扫描", "插入图像", "显示图像", "", "保存图像", "", "清除图像"};
        QTest::newRow("attachment") << false << "PopupMenu_Ole" << QStringList{"插入文件", "打开文件", "", "删除文件"};
    }
    void contextMenus()
    {
        QFETCH(bool, picture);
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        FilesFixture lib;
        OpenForm f(lib.app);
        QWidget* control = picture ? static_cast<QWidget*>(f.box()) : static_cast<QWidget*>(f.edit());
        QVERIFY(control);
        QMenu* first = nullptr;
        for (int i = 0; i < 2; ++i) {
            emit control->customContextMenuRequested(QPoint(2, 2));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu->objectName(), name);
            QStringList texts;
            for (const QAction* a : menu->actions())
                texts << (a->isSeparator() ? QString() : a->text());
            QCOMPARE(texts, items);
            menu->close();
            if (first)
                QCOMPARE(menu, first);
            first = menu;
        }
    }

    // The viewer's picture is stored; in query mode clicks on a picture do nothing.
    void pictureClick()
    {
        FilesFixture lib;
        OpenForm f(lib.app);
        f.viewerResult = pictureBytes(Qt::yellow);
        f.form->FieldClicks->PictureFieldClick(f.box());
        QCOMPARE(f.viewerShown, 1);
        f.save();
        QCOMPARE(lib.value(QStringLiteral("照片")).toByteArray(), f.viewerResult);
        f.form->context().queryMode = true;
        f.form->FieldClicks->PictureFieldClick(f.box());
        QCOMPARE(f.viewerShown, 1);
    }

    // 插入文件, 打开文件, 删除文件 on an attachment line: the file's bytes, extension and name are
    // stored ("附件名称" only when empty), the copy opened lies in the temporary folder, a deleted
    // attachment stores nothing and opens nothing.
    void attachmentLine_data()
    {
        QTest::addColumn<QString>("name");     // "附件名称" before
        QTest::addColumn<QString>("expected"); // after the insert
        QTest::newRow("name filled") << ""
                                     << "简历.docx";
        QTest::newRow("name kept") << "旧简历"
                                   << "旧简历";
    }
    void attachmentLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        FilesFixture lib;
        lib.db().execute(QStringLiteral("update 设备 set 附件名称=:n where 编号='A1'"), {{"n", name}});
        OpenForm f(lib.app);
        QVERIFY(f.edit());
        const QByteArray doc("PK\x03\x04 a document");
        f.chosenFile = lib.file(QStringLiteral("简历.docx"), doc);
        f.form->Attachments->N9Click(f.edit());
        QCOMPARE(f.edit()->text().left(11), QStringLiteral("包含附件(.docx)"));
        f.save();
        QCOMPARE(lib.value(QStringLiteral("简历")).toByteArray(), doc);
        QCOMPARE(lib.value(QStringLiteral("简历kzm")).toString().trimmed(), QStringLiteral(".docx"));
        QCOMPARE(lib.value(QStringLiteral("附件名称")).toString().trimmed(), expected);

        f.form->FieldClicks->GeneratedControlClick(f.edit()); // the double click
        QCOMPARE(f.opened.size(), 1);
        const QString copy = f.opened[0].toLocalFile();
        QCOMPARE(QFileInfo(copy).suffix(), QStringLiteral("docx"));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), doc);

        f.form->Attachments->N30Click(f.edit());
        f.save();
        QVERIFY(lib.value(QStringLiteral("简历")).isNull());
        f.form->Attachments->N12Click(f.edit());
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(testsupport::messages.isEmpty());
    }

    // The attachment line says what the record shown holds from the start, and again after a
    // move there and back.
    void attachmentLineOnOpening_data()
    {
        QTest::addColumn<bool>("firstHasOne");
        QTest::newRow("first without") << false;
        QTest::newRow("first with") << true;
    }
    void attachmentLineOnOpening()
    {
        QFETCH(bool, firstHasOne);
        FilesFixture lib;
        if (firstHasOne)
            lib.db().execute(QStringLiteral("update 设备 set 简历=:b, 简历kzm='.pdf' where 编号='A1'"),
                             {{"b", QByteArray("%PDF-1.4")}});
        OpenForm f(lib.app);
        QVERIFY(f.edit());
        const QString expected = f.edit()->text();
        QCOMPARE(expected.startsWith(QStringLiteral("包含附件(.pdf)")), firstHasOne);
        QCOMPARE(expected.startsWith(QStringLiteral("无附件")), !firstHasOne);
        f.ds()->next();
        f.ds()->prior();
        QCOMPARE(f.edit()->text(), expected);
    }

    // A stored extension that climbs out of the folder or names a script is refused with a
    // message; nothing goes to the desktop.
    void unsafeAttachmentRefused_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("climbing") << "../x.sh";
        QTest::newRow("script") << ".sh";
    }
    void unsafeAttachmentRefused()
    {
        QFETCH(QString, extension);
        FilesFixture lib;
        lib.db().execute(QStringLiteral("update 设备 set 简历=:b, 简历kzm=:e where 编号='A1'"),
                         {{"b", QByteArray("echo hi")}, {"e", extension}});
        OpenForm f(lib.app);
        f.form->Attachments->N12Click(f.edit());
        QVERIFY(f.opened.isEmpty());
        QCOMPARE(testsupport::messages.size(), 1);
        QVERIFY(testsupport::messages[0].text.contains(QStringLiteral("不能打开")));
    }

    // What a file field's text opens: an address with a scheme unchanged, a bare mail address
    // with "mailto:", a bare name in the program folder, a path as it is; nothing when empty.
    void fileFieldTargets_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("url"); // "" nothing; "@prog/x": below the program folder
        QTest::newRow("path") << "/data/docs/合同.doc"
                              << "file:///data/docs/合同.doc";
        QTest::newRow("folder") << "/data/docs"
                                << "file:///data/docs";
        QTest::newRow("bare name") << "合同.doc"
                                   << "@prog/合同.doc";
        QTest::newRow("mail") << "zhang@example.com"
                              << "mailto:zhang@example.com";
        QTest::newRow("http") << "http://example.com/a"
                              << "http://example.com/a";
        QTest::newRow("https") << "https://example.com/a?b=1"
                               << "https://example.com/a?b=1";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("a script is refused") << "/data/docs/run.sh"
                                             << "";
        QTest::newRow("a program by address too") << "file:///data/docs/setup.exe"
                                                  << "";
    }
    void fileFieldTargets()
    {
        QFETCH(QString, value);
        QFETCH(QString, url);
        FormFixture lib;
        OpenForm f(lib.app);
        QLineEdit edit;
        edit.setText(value);
        f.form->FieldClicks->OpenFileFieldValue(&edit);
        if (url.isEmpty()) {
            QVERIFY(f.opened.isEmpty());
            return;
        }
        QCOMPARE(f.opened.size(), 1);
        if (url.startsWith(QLatin1Char('@')))
            QCOMPARE(f.opened[0], QUrl::fromLocalFile(ProgramDir + url.mid(6)));
        else
            QCOMPARE(f.opened[0], QUrl(url));
    }

    // A click shows the control's hint in the status bar.
    void clickShowsHint()
    {
        FormFixture lib;
        OpenForm f(lib.app);
        QLineEdit* edit = nullptr;
        for (QLineEdit* e : f.form->findChildren<QLineEdit*>())
            if (f.form->elementIndex(e) >= 0 && !e->toolTip().isEmpty())
                edit = e;
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(f.form->FieldClicks->StatusHint->text(), edit->toolTip());
    }

    // Controls made anew on the shown form (the designer's rebuild) are shown, known as the
    // form's elements and answer clicks as those made at opening did; so is a label the designer
    // adds shown at once.
    void rebuiltControlsAsFirstOnes()
    {
        FormFixture lib;
        OpenForm f(lib.app);
        const qsizetype count = f.form->ElementWidgets.size();
        QVERIFY(count > 0);
        f.form->RebuildFormControls();
        QCOMPARE(f.form->ElementWidgets.size(), count);
        QLineEdit* hinted = nullptr;
        for (int i = 0; i < count; ++i) {
            QWidget* w = f.form->ElementWidgets[i];
            QVERIFY(w);
            QVERIFY(w->isVisible());
            QCOMPARE(f.form->elementIndex(w), i);
            QVERIFY(f.form->ElementOf(w).has_value());
            if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->toolTip().isEmpty())
                hinted = e;
        }
        QVERIFY(hinted);
        QTest::mouseClick(hinted, Qt::LeftButton);
        QCOMPARE(f.form->FieldClicks->StatusHint->text(), hinted->toolTip());

        f.form->Designer->Design2Click();
        QCOMPARE(f.form->ElementWidgets.size(), count + 1);
        QWidget* added = f.form->ElementWidgets.last();
        QVERIFY(added && added->isVisible());
        QCOMPARE(f.form->elementIndex(added), int(count));
        QCOMPARE(f.form->elementIndex(f.form->ToolBar4), -1);
    }
};

QTEST_MAIN(FormFilesTest)
#include "FormFilesTest.moc"
