#pragma once
// One thread that watches every accepted connection still waiting for its first
// message (its descriptor), so that connections that say nothing cost no thread
// each, however many come. The watch waits on all their sockets at once (and on
// a wake of its own) until one is readable, one's time is up or one asks to be
// looked at; it then calls that connection on its own thread, which says whether
// it wants to go on being watched and for how long. A connection that is done
// with the watch (its reader took over, or it ended) is let go, and told so last.
//
// The thread starts with the first connection watched and runs until stop() or
// the destructor; connections still watched then are told that the watch ends
// and must let go. The watch outlives its clients; stop() is never called from
// a client's turn.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interface/base/Thread.h"
#include "platform/SocketWake.h"
#include "platform/Sockets.h"

class DescriptorWatch : public Thread {
public:
    enum class Event : std::uint8_t {
        Readable,  // the socket is readable (data, the end of the stream or an error)
        Due,       // the time given last is up, or wake() asked for a look
        Ending,    // the watch stops: the connection must end or find another way
    };
    struct Next {
        bool watchOn = false;                          // false: let go (the last call but released)
        std::uint32_t waitMs = platform::kWaitForever;  // until the next Due, from now
    };
    // A watched connection. Its calls run on the watch thread, one at a time.
    class Client {
    public:
        // The connection's turn. For Ending, watchOn must be false.
        virtual Next watchEvent(Event event) = 0;
        // The watch's last call for this client, after it has let it go: from its
        // return on the watch never touches it again (the client may be destroyed).
        virtual void watchReleased() = 0;

    protected:
        ~Client() = default;
    };

    DescriptorWatch();
    // stop().
    ~DescriptorWatch() override;

    // Any thread: watches `socket` for `client` (which must not be watched yet),
    // with a first Due after `waitMs`. Starts the thread the first time. False when
    // the watch has stopped or no thread could be had: the client is not watched.
    bool add(Client* client, platform::SocketHandle socket, std::uint32_t waitMs);
    // Any thread: the client's next turn comes at once (Due), also when it is in
    // its turn now (then right after it). Nothing for a client not watched.
    void wake(Client* client);
    // Ends the thread: every client still watched gets its Ending turn and is let
    // go; then waits for the thread. add refuses from then on.
    void stop();

    // Clients watched now.
    std::size_t watched();

    int run() override;

private:
    struct Entry {
        Client* client;
        platform::SocketHandle socket;
        std::uint32_t from;    // tick count when waitMs began
        std::uint32_t waitMs;  // kWaitForever: no time limit
        bool woken;
    };
    // The entry of `client`, or null; `mutex` held.
    Entry* find(Client* client);
    // Gives `client` its turn and keeps or lets it go; `mutex` not held.
    void turn(Client* client, Event event);

    std::vector<Entry> entries_;  // in the order they came; guarded by `mutex`
    bool stopped_ = false;        // guarded by `mutex`
    // Made with the thread (the program makes its watch before it starts the
    // sockets library); kept until the destructor.
    std::unique_ptr<platform::SocketWake> wake_;
};
