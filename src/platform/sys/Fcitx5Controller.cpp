/*
 * Asks a running fcitx5 for its input methods and switches between them over D-Bus. Listing is a
 * chain of three asynchronous calls: the name of the current group, the items of that group, then
 * the display names, each started from the reply to the one before. The caller's callback is
 * handed along the chain and called once, at the point where the chain ends. Only the bus
 * connection is held as a member; the list itself lives in the callbacks. Replies arrive through
 * the event loop, so the thread of this object must run one.
 */
#include "platform/sys/Fcitx5Controller.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <algorithm>

namespace zel::sys {

namespace {

const QString Service = QStringLiteral("org.fcitx.Fcitx5");
const QString ObjectPath = QStringLiteral("/controller");
const QString Interface = QStringLiteral("org.fcitx.Fcitx.Controller1");

// The argument of a reply when it has the expected D-Bus signature (a service answering with other
// types is read as no answer, never misread). Read it through a const object: the non-const
// QDBusArgument's begin/end calls are the writing ones.
std::optional<QDBusArgument> argumentOf(const QDBusMessage& reply, int index, const QString& signature)
{
    // Error replies, which include a time-out and a service that is not running, are no
    // ReplyMessage and end here.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() <= index)
        return std::nullopt;
    // Qt hands over compound types such as arrays of structures as a QDBusArgument still to be
    // read. Simple types arrive already converted and fail the test below.
    const QVariant v = reply.arguments().at(index);
    if (!v.canConvert<QDBusArgument>())
        return std::nullopt;
    QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentSignature() != signature)
        return std::nullopt;
    return arg;
}

} // namespace

Fcitx5Controller::Fcitx5Controller(QObject* parent) : Fcitx5Controller(QDBusConnection::sessionBus(), parent) {}

Fcitx5Controller::Fcitx5Controller(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

QDBusMessage Fcitx5Controller::call(const QString& method) const
{
    QDBusMessage m = QDBusMessage::createMethodCall(Service, ObjectPath, Interface, method);
    // A program asking for input methods must not start an input-method framework.
    m.setAutoStartService(false);
    return m;
}

void Fcitx5Controller::listInputMethods(std::function<void(std::optional<QList<InputMethod>>)> done)
{
    // Here the callback runs before this method returns; otherwise it runs later, from the event
    // loop. Callers must cope with both.
    if (!bus_.isConnected()) {
        done(std::nullopt);
        return;
    }
    // Each of the three calls has its own time-out, so a full listing can take up to about 3 *
    // 2000 ms = 6 seconds.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call(QStringLiteral("CurrentInputMethodGroup")),
                                                               TimeoutMs),
                                                this);
    // The watcher is a child of this object, and this object is also the context of the
    // connection. Destroying it therefore drops the pending step, and the callback is not called.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, done](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1
            || reply.arguments().first().metaType() != QMetaType::fromType<QString>()) {
            done(std::nullopt);
            return;
        }
        groupInfo(reply.arguments().first().toString(), done);
    });
}

void Fcitx5Controller::groupInfo(const QString& group, std::function<void(std::optional<QList<InputMethod>>)> done)
{
    QDBusMessage m = call(QStringLiteral("InputMethodGroupInfo"));
    m << group;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(m, TimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, done](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // The items are the second value of the reply, so a reply with fewer than two values
        // counts as no answer.
        const std::optional<QDBusArgument> items = argumentOf(w->reply(), 1, QStringLiteral("a(ss)"));
        if (!items) {
            done(std::nullopt);
            return;
        }
        // (input method, keyboard layout) per item; each input method once.
        QList<InputMethod> methods;
        items->beginArray();
        while (!items->atEnd()) {
            QString name;
            QString layout;
            // The fields must be read in the order of the signature, so the layout is read
            // although it is not kept.
            items->beginStructure();
            *items >> name >> layout;
            items->endStructure();
            // The same input method may be listed with several layouts; its first place in the
            // group decides the order.
            if (!name.isEmpty() && !std::any_of(methods.cbegin(), methods.cend(), [&](const InputMethod& m) {
                    return m.uniqueName == name;
                }))
                methods.append({name, QString()});
        }
        items->endArray();
        names(methods, done);
    });
}

void Fcitx5Controller::names(QList<InputMethod> methods, std::function<void(std::optional<QList<InputMethod>>)> done)
{
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call(QStringLiteral("AvailableInputMethods")),
                                                               TimeoutMs),
                                                this);
    // The list is captured by value, and mutable lets the callback fill the names into its own
    // copy.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [methods, done](QDBusPendingCallWatcher* w) mutable {
        w->deleteLater();
        // The display names; without them the list keeps the unique names alone.
        if (const std::optional<QDBusArgument> entries = argumentOf(w->reply(), 0, QStringLiteral("a(ssssssb)"))) {
            QHash<QString, QString> display;
            entries->beginArray();
            while (!entries->atEnd()) {
                QString unique, name, nativeName, icon, label, language;
                bool configurable = false;
                entries->beginStructure();
                *entries >> unique >> name >> nativeName >> icon >> label >> language >> configurable;
                entries->endStructure();
                // The table is keyed by unique name. A method of the group that is not in it gets
                // an empty display name, so users of the list need the unique name to fall back
                // on.
                display.insert(unique, name);
            }
            entries->endArray();
            for (InputMethod& m : methods)
                m.name = display.value(m.uniqueName);
        }
        // Reached even when this last call fails: a missing display name does not cost the caller
        // the list.
        done(methods);
    });
}

void Fcitx5Controller::setCurrent(const QString& uniqueName)
{
    // Without a bus the request is dropped silently, and the caller is not told.
    if (!bus_.isConnected())
        return;
    QDBusMessage m = call(QStringLiteral("SetCurrentIM"));
    m << uniqueName;
    // Sent without waiting for the answer; a failure changes nothing.
    bus_.send(m);
}

} // namespace zel::sys
