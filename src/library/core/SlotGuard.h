#pragma once
// The guard of the slots that run commands. An exception must not leave a slot: it would pass
// through Qt's event loop, which ends the program. A guarded slot reports any of the program's
// errors (zel::Error) by its message, or any other exception, through ShowApplicationError and
// returns (a record another user changed meanwhile, or a text too long for its column, through
// ShowUserNotice); a refusal (zel::db::Abort) that no operation caught ends the command silently.
//
//     connect(action, &QAction::triggered, this, Guarded([this] { OpenDBExecute(); }));
//
// The wrapped callable may take fewer arguments than the signal gives, as with any functor slot.

#include "platform/base/Error.h"
#include "platform/db/DbTypes.h"

#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

namespace zel {

// The application-wide error report: "错误如下：", two line ends and the message (caption
// "错误提示", error icon).
void ShowApplicationError(const QString& message);

// What the user must know of a write that did not happen through no fault of the program (another
// user changed the record, a text too long): the message alone (caption "系统提示", warning icon).
void ShowUserNotice(const QString& message);

// Runs a command; what it throws is reported as described above.
template <typename F>
void RunGuarded(F&& command)
{
    try {
        std::forward<F>(command)();
    } catch (const zel::db::RecordChangedError& e) {
        ShowUserNotice(e.message());
    } catch (const zel::db::ValueTooLongError& e) {
        ShowUserNotice(e.message());
    } catch (const zel::Error& e) {
        ShowApplicationError(e.message());
    } catch (const zel::db::Abort&) {
    } catch (const std::exception& e) {
        ShowApplicationError(QString::fromUtf8(e.what()));
    }
}

// A callable that runs the wrapped one guarded; see Guarded.
template <typename F>
class SlotGuard {
public:
    explicit SlotGuard(F command) : command_(std::move(command)) {}

    // Callable with exactly the arguments the wrapped callable accepts, so that connect() finds
    // how many of the signal's arguments to pass.
    template <typename... Args>
    auto operator()(Args&&... args) -> decltype(std::declval<F&>()(std::forward<Args>(args)...), void())
    {
        RunGuarded([&] { command_(std::forward<Args>(args)...); });
    }

private:
    F command_;
};

// Wraps a callable as a guarded slot.
template <typename F>
SlotGuard<std::decay_t<F>> Guarded(F&& command)
{
    return SlotGuard<std::decay_t<F>>(std::forward<F>(command));
}

} // namespace zel
