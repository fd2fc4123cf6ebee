// The input-method menu over fcitx5: a fake fcitx5 controller on a private session bus (its own
// dbus-daemon) lists its group's input methods and records the switches. The controller's answers
// (in the group's order with their display names; fcitx5 absent, answering with other types or not
// at all), and the record form's menu: fcitx5's engines, not IBus's, a click switching through
// fcitx5 and the window's own input method coming back when the window is activated again.

#include "FormFixture.h"

#include "library/core/Settings.h"
#include "platform/sys/Fcitx5Controller.h"
#include "platform/text/IniFile.h"
#include "recordform/FormInputAids.h"
#include "recordform/TfrmMdiChildNew.h"

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using zel::sys::Fcitx5Controller;
using Methods = QList<Fcitx5Controller::InputMethod>;

struct FakeGroupItem {
    QString name;
    QString layout;
};
struct FakeEntry {
    QString uniqueName;
    QString name;
};
Q_DECLARE_METATYPE(FakeGroupItem)
Q_DECLARE_METATYPE(FakeEntry)

QDBusArgument& operator<<(QDBusArgument& a, const FakeGroupItem& i)
{
    a.beginStructure();
    a << i.name << i.layout;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, FakeGroupItem& i)
{
    a.beginStructure();
    a >> i.name >> i.layout;
    a.endStructure();
    return a;
}
// (unique name, name, native name, icon, label, language, configurable)
QDBusArgument& operator<<(QDBusArgument& a, const FakeEntry& e)
{
    a.beginStructure();
    a << e.uniqueName << e.name << QString() << QString() << QString() << QStringLiteral("zh_CN") << false;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, FakeEntry& e)
{
    QString s;
    bool b = false;
    a.beginStructure();
    a >> e.uniqueName >> e.name >> s >> s >> s >> s >> b;
    a.endStructure();
    return a;
}

namespace {

const QString FcitxService = QStringLiteral("org.fcitx.Fcitx5");

// fcitx5's controller as far as the program uses it.
class FakeFcitx5 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
public:
    QList<FakeGroupItem> items{{"keyboard-us", ""}, {"pinyin", ""}, {"wbx", ""}, {"pinyin", ""}};
    QList<FakeEntry> entries{{"wbx", "五笔字型"}, {"pinyin", "拼音"}, {"keyboard-us", "键盘 - 英语 (美国)"}};
    QStringList switched;
    QStringList groupsAsked;

public slots:
    QString CurrentInputMethodGroup() { return QStringLiteral("默认"); }
    QString InputMethodGroupInfo(const QString& group, QList<FakeGroupItem>& out)
    {
        groupsAsked << group;
        out = items;
        return QStringLiteral("us");
    }
    QList<FakeEntry> AvailableInputMethods() { return entries; }
    void SetCurrentIM(const QString& name) { switched << name; }
};

// A service of that name answering with other types.
class OddFcitx5 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
public slots:
    QString CurrentInputMethodGroup() { return QStringLiteral("默认"); }
    QString InputMethodGroupInfo(const QString&, QStringList& out)
    {
        out = QStringList{QStringLiteral("pinyin")};
        return QStringLiteral("us");
    }
};

// A service of that name that never answers.
class SilentFcitx5 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
public slots:
    QString CurrentInputMethodGroup(const QDBusMessage& message)
    {
        message.setDelayedReply(true);
        return QString();
    }
};

QString busAddress;

// The fake registered under fcitx5's name on its own connection to the private bus, for the
// lifetime of this object.
class Registration {
public:
    explicit Registration(QObject* service)
        : bus_(QDBusConnection::connectToBus(busAddress, QStringLiteral("fake%1").arg(++count_)))
    {
        ok = bus_.registerObject(QStringLiteral("/controller"), service, QDBusConnection::ExportAllSlots)
            && bus_.registerService(FcitxService);
    }
    ~Registration()
    {
        bus_.unregisterService(FcitxService);
        bus_.unregisterObject(QStringLiteral("/controller"));
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    bool ok = false;

private:
    QDBusConnection bus_;
    static inline int count_ = 0;
};

} // namespace

class FormInputMethodsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!busAddress.isEmpty(), "dbus-daemon did not start");
        qDBusRegisterMetaType<FakeGroupItem>();
        qDBusRegisterMetaType<QList<FakeGroupItem>>();
        qDBusRegisterMetaType<FakeEntry>();
        qDBusRegisterMetaType<QList<FakeEntry>>();
    }

    // The group's input methods once each, in its order, with their display names; fcitx5 not
    // running, answering with other types or not answering in time: no list, never a wait
    // beyond the time-out.
    void controller_data()
    {
        QTest::addColumn<QString>("service"); // empty: no fcitx5 on the bus
        QTest::addColumn<bool>("listed");
        QTest::newRow("fcitx5") << "fake" << true;
        QTest::newRow("not running") << "" << false;
        QTest::newRow("other types") << "odd" << false;
        QTest::newRow("no answer") << "silent" << false;
    }
    void controller()
    {
        QFETCH(QString, service);
        QFETCH(bool, listed);
        FakeFcitx5 fake;
        OddFcitx5 odd;
        SilentFcitx5 silent;
        std::unique_ptr<Registration> registration;
        if (!service.isEmpty()) {
            registration = std::make_unique<Registration>(service == "fake"      ? static_cast<QObject*>(&fake)
                                                              : service == "odd" ? static_cast<QObject*>(&odd)
                                                                                 : &silent);
            QVERIFY(registration->ok);
        }
        Fcitx5Controller controller;
        bool answered = false;
        std::optional<Methods> result;
        QElapsedTimer clock;
        clock.start();
        controller.listInputMethods([&](std::optional<Methods> m) {
            result = std::move(m);
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, Fcitx5Controller::TimeoutMs * 3);
        QVERIFY(clock.elapsed() < Fcitx5Controller::TimeoutMs * 2);
        QCOMPARE(result.has_value(), listed);
        if (listed) {
            QCOMPARE(*result,
                     (Methods{{"keyboard-us", "键盘 - 英语 (美国)"}, {"pinyin", "拼音"}, {"wbx", "五笔字型"}}));
            QCOMPARE(fake.groupsAsked, QStringList{"默认"});
            controller.setCurrent(QStringLiteral("wbx"));
            QTRY_COMPARE(fake.switched, QStringList{"wbx"});
        }
    }

    // With fcitx5 running the menu lists its engines (IBus is not asked), the one "imename" names
    // checked and switched on; a click switches through fcitx5; activating the window again
    // brings its own input method back.
    void formMenu()
    {
        FakeFcitx5 fake;
        Registration registration(&fake);
        QVERIFY(registration.ok);
        FormFixture lib;
        zel::text::IniFile(zel::settings::viewFilePath())
            .writeString(QStringLiteral("Control"), QStringLiteral("imename"), QStringLiteral("pinyin"));
        auto form = std::make_unique<TfrmMdiChildNew>(lib.app,
                                                      FormOpening{QString(),
                                                                  nullptr,
                                                                  zel::db::NoBookmark,
                                                                  QStringLiteral("设备登记"),
                                                                  zel::form::FormKind::Record,
                                                                  {}});
        form->askQuestion = [](const QString&, bool) { return zel::form::Answer::No; };
        FormInputAids* aids = form->InputAids;
        QVERIFY(aids && aids->mnuIme);
        QList<QStringList> ibusRuns;
        aids->runIbus = [&](const QStringList& arguments) { ibusRuns << arguments; };
        form->show();
        QTRY_VERIFY(aids->mnuIme->menuAction()->isVisible());
        QCOMPARE(aids->imeFramework(), FormInputAids::ImeFramework::Fcitx5);
        const QList<QAction*> items = aids->mnuIme->actions();
        QStringList names;
        for (QAction* a : items)
            names << a->text() + u'|' + a->toolTip() + u'|' + a->objectName() + (a->isChecked() ? "|checked" : "");
        QCOMPARE(names,
                 (QStringList{"keyboard-us|键盘 - 英语 (美国)|imes0", "pinyin|拼音|imes1|checked",
                              "wbx|五笔字型|imes2"}));
        QTRY_COMPARE(fake.switched, QStringList{"pinyin"});

        items[2]->trigger();
        QVERIFY(items[2]->isChecked() && !items[1]->isChecked());
        QTRY_COMPARE(fake.switched, (QStringList{"pinyin", "wbx"}));
        QCOMPARE(zel::text::IniFile(zel::settings::viewFilePath())
                     .readString(QStringLiteral("Control"), QStringLiteral("imename"), QString()),
                 QStringLiteral("wbx"));

        // Another window switched fcitx5 meanwhile; this one is activated again.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(form.get(), &activate);
        QTRY_COMPARE(fake.switched, (QStringList{"pinyin", "wbx", "wbx"}));
        QVERIFY(ibusRuns.isEmpty());
        form->close();
    }
};

// The tests talk to a dbus-daemon of their own, started before the application so that every
// session-bus connection of the process goes to it and never to the desktop's.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    QProcess daemon;
    const QString socket = dir.filePath(QStringLiteral("bus"));
    if (!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--address=unix:path=") + socket});
        QElapsedTimer clock;
        clock.start();
        while (daemon.waitForStarted(5000) && !QFile::exists(socket) && clock.elapsed() < 10000)
            QTest::qSleep(20);
        if (QFile::exists(socket))
            busAddress = QStringLiteral("unix:path=") + socket;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
    int result = 0;
    {
        QApplication app(argc, argv);
        FormInputMethodsTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    daemon.terminate();
    daemon.waitForFinished(5000);
    return result;
}

#include "FormInputMethodsTest.moc"
