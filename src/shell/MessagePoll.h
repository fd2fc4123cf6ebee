#pragma once
// The message poll of the main window: every tick of its timer looks for unread messages of the
// current user and, when there are new ones, plays the message sound and opens the new messages.

#include <QList>
#include <QSet>
#include <functional>

class QTimer;

// Whether CurrentUserName has an unread message (a usys_inform1 row with AlreadyRead 0 whose
// message exists). When the tables cannot be read they are created, each ignoring its own
// failure, and the answer is no.
bool HasUnreadMessages();

// The ids of those messages, in table order; empty, with the tables created, as above.
QList<int> UnreadMessageIds();

// The poll on the main window's message timer (Timer2).
class MessagePoll {
public:
    explicit MessagePoll(QTimer* timer) : timer_(timer) {}

    std::function<int()> messageTime;   // [Message] Time, in seconds
    std::function<QList<int>()> unread; // UnreadMessageIds
    std::function<void()> announce;     // plays the sound and opens the new messages

    // A login or the message composer: the next tick after one second.
    void start();
    // A new session: messages announced before may be announced again.
    void reset() { announced_.clear(); }

    // One tick. A message time of 0 (or less) stops the ticks until start() runs again. Otherwise,
    // when an unread message has not been announced in this session, the timer is stopped while
    // announce runs; a message that stays unread (its window could not mark it read) is not
    // announced again. The first tick after start() sets the configured interval.
    void tick();

private:
    QTimer* timer_;
    QSet<int> announced_;
};
