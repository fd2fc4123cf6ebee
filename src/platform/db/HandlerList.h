#pragma once
// An event that several listeners attach to: a primary handler, set by assignment as a plain
// function member would be (`ds.beforePost = f;`), and any number of handlers added with a
// handle, optionally tied to an owner object that removes them when it is destroyed. Calling
// the list calls the primary handler, then the others in the order they were added; an
// exception thrown by one (zel::db::Abort to refuse) stops the call and reaches the caller.

#include <QObject>
#include <QPointer>
#include <QVarLengthArray>
#include <functional>
#include <memory>
#include <vector>

namespace zel::db {

template <typename... Args>
class HandlerList {
public:
    using Handler = std::function<void(Args...)>;
    using Handle = quint64;

    HandlerList() = default;
    HandlerList(const HandlerList&) = delete;
    HandlerList& operator=(const HandlerList&) = delete;

    // Sets the primary handler; an empty function removes it. Added handlers stay.
    HandlerList& operator=(Handler handler)
    {
        primary_ = std::move(handler);
        return *this;
    }
    const Handler& primary() const { return primary_; }

    Handle add(Handler handler) { return add(nullptr, std::move(handler)); }
    // A handler tied to owner is dropped once owner is destroyed.
    Handle add(QObject* owner, Handler handler)
    {
        const Handle h = next_++;
        entries_.push_back(Entry{h, owner, owner != nullptr, std::make_shared<Handler>(std::move(handler))});
        return h;
    }
    void remove(Handle handle)
    {
        std::erase_if(entries_, [handle](const Entry& e) { return e.handle == handle; });
    }
    void removeAll(const QObject* owner)
    {
        std::erase_if(entries_, [owner](const Entry& e) { return e.owned && e.owner == owner; });
    }

    bool isEmpty() const
    {
        if (primary_)
            return false;
        for (const Entry& e : entries_)
            if (*e.handler && (!e.owned || e.owner))
                return false;
        return true;
    }
    explicit operator bool() const { return !isEmpty(); }

    void operator()(Args... args)
    {
        if (primary_)
            primary_(args...);
        if (entries_.empty())
            return;
        std::erase_if(entries_, [](const Entry& e) { return e.owned && !e.owner; });
        // A handler may add or remove handlers: call the ones present when the call began.
        // A handler removed by an earlier one is not called. Each call holds its handler, which
        // the list may drop meanwhile.
        QVarLengthArray<Handle, 8> present;
        for (const Entry& e : entries_)
            present.append(e.handle);
        for (const Handle h : present) {
            const Entry* e = find(h);
            if (!e || !*e->handler || (e->owned && !e->owner))
                continue;
            const std::shared_ptr<Handler> handler = e->handler;
            (*handler)(args...);
        }
    }

private:
    struct Entry {
        Handle handle;
        QPointer<QObject> owner;
        bool owned;
        std::shared_ptr<Handler> handler;
    };
    const Entry* find(Handle handle) const
    {
        for (const Entry& e : entries_)
            if (e.handle == handle)
                return &e;
        return nullptr;
    }
    Handler primary_;
    std::vector<Entry> entries_;
    Handle next_ = 1;
};

} // namespace zel::db
