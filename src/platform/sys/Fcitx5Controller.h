#pragma once
// The input methods of fcitx5 through its controller on the session bus ("org.fcitx.Fcitx5",
// object "/controller", interface "org.fcitx.Fcitx.Controller1"). Every call is asynchronous with a
// time-out and never starts fcitx5: when it does not run, the list says so and nothing else happens.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace zel::sys {

class Fcitx5Controller : public QObject {
    Q_OBJECT
public:
    // One input method of the current group: the name fcitx5 switches by, and its display name.
    struct InputMethod {
        QString uniqueName;
        QString name;
        bool operator==(const InputMethod&) const = default;
    };

    static constexpr int TimeoutMs = 2000;

    explicit Fcitx5Controller(QObject* parent = nullptr);
    Fcitx5Controller(const QDBusConnection& bus, QObject* parent);

    // The input methods of fcitx5's current group, in the group's order, given to `done` once
    // fcitx5 has answered: none (std::nullopt) when it does not run, fails or does not answer in
    // time. `done` is not called after this object is gone.
    void listInputMethods(std::function<void(std::optional<QList<InputMethod>>)> done);

    // Switches to the input method. fcitx5 keeps the input method per input context, that is per
    // window of the program (unless its configuration shares one state for all): the switch
    // applies to the window that has the focus. The answer is not awaited.
    void setCurrent(const QString& uniqueName);

private:
    QDBusMessage call(const QString& method) const;
    void groupInfo(const QString& group, std::function<void(std::optional<QList<InputMethod>>)> done);
    void names(QList<InputMethod> methods, std::function<void(std::optional<QList<InputMethod>>)> done);

    QDBusConnection bus_;
};

} // namespace zel::sys
