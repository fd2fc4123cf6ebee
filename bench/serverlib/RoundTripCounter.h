/*
 * One background thread polls the listening socket and both ends of each relayed connection, and
 * moves whatever bytes are ready to the other end. start() must succeed before port() gives a
 * usable number; the thread then runs until the destructor stops it. The caller's thread and the
 * relay thread share only the stop flag and the trip count while relaying, and both are atomic.
 */
#pragma once
// A relay between the program and a server on 127.0.0.1 that counts round trips: every time a
// client speaks after the server has answered (or speaks first) is one. The program connects to
// port() instead of the server's; the relay forwards the bytes both ways unchanged.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace zel::bench {

class RoundTripCounter {
public:
    RoundTripCounter() = default;
    RoundTripCounter(const RoundTripCounter&) = delete;
    RoundTripCounter& operator=(const RoundTripCounter&) = delete;
    ~RoundTripCounter()
    {
        // The thread polls the listener, so it has to be joined before that descriptor is closed.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }

    // Listens on a free port of 127.0.0.1 for clients of the server at `serverPort`.
    bool start(int serverPort)
    {
        serverPort_ = serverPort;
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0)
            return false;
        sockaddr_in addr = loopback(0);
        // Port 0 lets the system choose a free port; getsockname then writes the chosen one back
        // into addr.
        socklen_t len = sizeof addr;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 8) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return false;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
        return true;
    }

    int port() const { return port_; }
    long long trips() const { return trips_; }
    // Whether a connection is waiting for an answer is kept across a reset, so only a client
    // speaking after a later answer adds to the new count.
    void reset() { trips_ = 0; }

private:
    struct Pair {
        int client = -1;
        int server = -1;
        bool answered = true; // the server spoke last (or nobody did yet)
    };

    static sockaddr_in loopback(int port)
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(uint16_t(port));
        return addr;
    }

    // Moves one chunk of up to 64 KB; anything left makes the next poll report the socket again.
    // False means end of stream or an error, and run() then drops the pair.
    static bool forward(int from, int to)
    {
        char buf[65536];
        const ssize_t n = ::recv(from, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        for (ssize_t sent = 0; sent < n;) {
            // send may take only part of the chunk, hence the loop. Without MSG_NOSIGNAL, a peer
            // that has closed would raise SIGPIPE and end the process.
            const ssize_t k = ::send(to, buf + sent, size_t(n - sent), MSG_NOSIGNAL);
            if (k <= 0)
                return false;
            sent += k;
        }
        return true;
    }

    void run()
    {
        std::vector<Pair> pairs;
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            // The 100 ms limit lets an idle relay notice stop_.
            if (::poll(fds.data(), nfds_t(fds.size()), 100) <= 0)
                continue;
            std::vector<Pair> kept;
            for (size_t i = 0; i < pairs.size(); ++i) {
                Pair& p = pairs[i];
                bool open = true;
                // Entry 0 is the listener, so pair i has its client at 2i+1 and its server at
                // 2i+2: pair 1 uses 3 and 4.
                if (fds[2 * i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                    // Counted before forwarding, so the total already includes a request when its
                    // reply arrives. A request split over several reads counts once: client,
                    // client, server, client makes two trips.
                    if (p.answered)
                        ++trips_;
                    p.answered = false;
                    open = forward(p.client, p.server);
                }
                if (open && (fds[2 * i + 2].revents & (POLLIN | POLLHUP | POLLERR))) {
                    p.answered = true;
                    open = forward(p.server, p.client);
                }
                if (open) {
                    kept.push_back(p);
                } else {
                    ::close(p.client);
                    ::close(p.server);
                }
            }
            // New pairs are accepted after the loop because they have no entries in this round's
            // fds.
            if (fds[0].revents & POLLIN) {
                Pair p;
                p.client = ::accept(listener_, nullptr, nullptr);
                p.server = ::socket(AF_INET, SOCK_STREAM, 0);
                const sockaddr_in addr = loopback(serverPort_);
                if (p.client >= 0 && p.server >= 0
                    && ::connect(p.server, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
                    kept.push_back(p);
                } else {
                    if (p.client >= 0)
                        ::close(p.client);
                    if (p.server >= 0)
                        ::close(p.server);
                }
            }
            pairs.swap(kept);
        }
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
    }

    int listener_ = -1;
    int serverPort_ = 0;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long long> trips_{0};
    std::thread thread_;
};

} // namespace zel::bench
