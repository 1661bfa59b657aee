/*
 * Lets one thread wait on the sockets of many clients and gives a client its turn when its socket
 * is readable, its time is up or it was woken. The thread copies the entries under the mutex,
 * waits without it, and calls the clients without it. A client's answer either renews its time or
 * takes it off the list. Changes from other threads raise wake_, so that the wait starts again
 * with the current list.
 */
#include "interface/net/DescriptorWatch.h"

#include <algorithm>

#include "platform/Clock.h"

namespace {

// How long from `now` until an entry's time is up.
std::uint32_t remaining(std::uint32_t from, std::uint32_t waitMs, std::uint32_t now) {
    if (waitMs == platform::kWaitForever) return platform::kWaitForever;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms, so a wait of 50 has 18 left.
    const std::uint32_t passed = now - from;
    return passed >= waitMs ? 0 : waitMs - passed;
}

}  // namespace

DescriptorWatch::DescriptorWatch() = default;

DescriptorWatch::~DescriptorWatch() { stop(); }

// The first client starts the thread. False means that the client was not taken and will get no
// turn. A client should be listed once, since lookups stop at its first entry.
bool DescriptorWatch::add(Client* client, platform::SocketHandle socket, std::uint32_t waitMs) {
    if (!client) return false;
    {
        platform::LockGuard lock(mutex);
        if (stopped_) return false;
        if (!started()) {
            // Made before the thread starts, because run waits on it straight away.
            wake_ = std::make_unique<platform::SocketWake>();
            if (!start()) return false;  // no thread to be had
        }
        if (hasEnded()) return false;
        entries_.push_back(Entry{client, socket, platform::tickCount(), waitMs, false});
    }
    // The thread's wait must take the new socket in.
    wake_->raise();
    return true;
}

// The mark stays in the entry until the client's turn, so a wake that comes just before the wait
// is not lost. An unknown client is ignored.
void DescriptorWatch::wake(Client* client) {
    {
        platform::LockGuard lock(mutex);
        Entry* entry = find(client);
        if (!entry) return;
        entry->woken = true;
    }
    wake_->raise();
}

void DescriptorWatch::stop() {
    bool threadMade = false;
    {
        platform::LockGuard lock(mutex);
        stopped_ = true;
        threadMade = started();
    }
    // Without a thread there is neither a client to end nor a wake_ to raise. The mutex is free by
    // now, as the thread needs it to give the last turns.
    if (!threadMade) return;
    requestEnd();
    wake_->raise();
    finish();
}

std::size_t DescriptorWatch::watched() {
    platform::LockGuard lock(mutex);
    return entries_.size();
}

DescriptorWatch::Entry* DescriptorWatch::find(Client* client) {
    for (Entry& entry : entries_)
        if (entry.client == client) return &entry;
    return nullptr;
}

// The client is called without the mutex, so it may call wake or watched from its turn.
// watchReleased comes last, when the entry is already gone.
void DescriptorWatch::turn(Client* client, Event event) {
    const Next next = client->watchEvent(event);
    bool letGo = false;
    {
        platform::LockGuard lock(mutex);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->client != client) continue;
            // After Ending the entry goes whatever the client answers; the closing loop in run
            // relies on this to finish.
            if (next.watchOn && event != Event::Ending) {
                it->from = platform::tickCount();
                it->waitMs = next.waitMs;
            } else {
                entries_.erase(it);
                letGo = true;
            }
            break;
        }
    }
    if (letGo) client->watchReleased();
}

int DescriptorWatch::run() {
    running.store(true);
    std::vector<platform::SocketHandle> sockets;
    std::vector<Client*> clients;
    std::vector<std::uint8_t> ready;
    while (!endRequested()) {
        std::uint32_t wait = platform::kWaitForever;
        sockets.clear();
        clients.clear();
        {
            platform::LockGuard lock(mutex);
            const std::uint32_t now = platform::tickCount();
            for (const Entry& entry : entries_) {
                sockets.push_back(entry.socket);
                clients.push_back(entry.client);
                // The wait lasts until the earliest time among the entries; a woken one makes it
                // 0.
                wait = std::min(wait, entry.woken ? 0 : remaining(entry.from, entry.waitMs, now));
            }
        }
        // Only this thread lets clients go, and a client's socket is closed only
        // in its turn: every socket listed stays open through the wait.
        ready.assign(sockets.size(), 0);
        if (wake_->waitReadableAny(sockets.data(), sockets.size(), wait, ready.data()) < 0) {
            // Which socket is readable cannot be told: the times still run, and the
            // wait is tried again a moment later.
            std::fill(ready.begin(), ready.end(), std::uint8_t{0});
            platform::sleepMs(platform::SocketWake::kFallbackPollMs);
        }
        for (std::size_t i = 0; i < clients.size() && !endRequested(); ++i) {
            Event event;
            {
                platform::LockGuard lock(mutex);
                Entry* entry = find(clients[i]);
                if (!entry) continue;
                // Readable wins when the time is up as well, so a client gets at most one event
                // here. The time is computed afresh because earlier turns in this round may have
                // taken long.
                if (ready[i])
                    event = Event::Readable;
                else if (entry->woken || remaining(entry->from, entry->waitMs, platform::tickCount()) == 0)
                    event = Event::Due;
                else
                    continue;
                // Cleared before the turn, so a wake that arrives during it leads to another turn.
                entry->woken = false;
            }
            turn(clients[i], event);
        }
    }
    // The watch ends: every client left ends or goes its own way.
    for (;;) {
        Client* client = nullptr;
        {
            platform::LockGuard lock(mutex);
            // Set under the same lock as the check for an empty list, so no client can be added
            // after the last one has gone.
            stopped_ = true;
            if (entries_.empty()) break;
            client = entries_.front().client;
        }
        turn(client, Event::Ending);
    }
    return 1;
}
