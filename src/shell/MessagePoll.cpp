#include "shell/MessagePoll.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

#include <QTimer>

using zel::db::DbError;
using zel::db::Params;

using namespace zel;

namespace {

constexpr int FirstTickMs = 1000;

void createMessageTables()
{
    try {
        CreateInformTable();
    } catch (const DbError&) {
        // The table exists already, or cannot be made: the poll finds nothing either way.
    }
    try {
        CreateInform1Table();
    } catch (const DbError&) {
        // As above.
    }
}

} // namespace

QList<int> UnreadMessageIds()
{
    QList<int> ids;
    try {
        zel::db::Statement st = LibraryConnection().prepare(
            QStringLiteral("Select ID from usys_inform1 T where UserName =:hostName and AlreadyRead =:Ready and id  in "
                           "(select id from usys_inform)"),
            Params{{QStringLiteral("hostName"), session().CurrentUserName}, {QStringLiteral("Ready"), 0}});
        while (st.step())
            ids.append(st.value(0).toInt());
    } catch (const DbError&) {
        createMessageTables();
        return {};
    }
    return ids;
}

bool HasUnreadMessages()
{
    return !UnreadMessageIds().isEmpty();
}

void MessagePoll::start()
{
    timer_->start(FirstTickMs);
}

void MessagePoll::tick()
{
    const int seconds = messageTime ? messageTime() : 0;
    if (seconds <= 0) {
        timer_->stop();
        return;
    }
    const QList<int> ids = unread ? unread() : QList<int>();
    bool fresh = false;
    for (int id : ids) {
        if (!announced_.contains(id)) {
            fresh = true;
            announced_.insert(id);
        }
    }
    if (fresh) {
        const int interval = timer_->interval();
        timer_->stop();
        struct Restart {
            QTimer* timer;
            int interval;
            ~Restart() { timer->start(interval); }
        } restart{timer_, interval};
        if (announce)
            announce();
    }
    if (timer_->interval() == FirstTickMs)
        timer_->setInterval(seconds * 1000);
}
