// The network layer of the Windows build over Winsock, run under wine: the device
// listener and its backlog, device connections (text and binary) and the discovery
// responder, then many connect/disconnect cycles with the listener restarted. Prints one line per
// check and ends with exit code 0 when every check held, 1 otherwise.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "interface/core/Core.h"
#include "interface/net/DescriptorWatch.h"
#include "interface/net/IPComm.h"
#include "interface/net/SocketMgr.h"
#include "platform/Clock.h"
#include "platform/SocketWake.h"
#include "platform/Sockets.h"

namespace {

// Drives real sockets on the loopback address and counts the checks that fail; main turns the
// count into the exit code. An accepted socket passes from the listener's handler through the
// one-place slot to connectDevice, which opens an IPComm on it, so a test holds both ends of the
// connection. One listener serves the four tests that need a plain one; the others start their own
// or make socket pairs. The listeners ask for port 0, so the system picks their ports and each
// test reads them back.
int failures = 0;
// The core whose devices-changed flag the connections raise.
Core core;
// The accepted socket waits here until the test takes it.
std::atomic<platform::SocketHandle> slot{0};

// Makes a handler that parks the socket in the slot, where 0 means empty. It waits while an
// earlier socket is still there, so none is overwritten, and holds up the listener meanwhile.
// Returning 1 tells the listener the socket was taken; refusal() shows what 0 does.
SocketMgr::AcceptHandler handOffSocket() {
    return [](platform::SocketHandle socket) {
        while (slot.load() != 0) platform::sleepMs(1);
        slot.store(socket);
        return 1;
    };
}

// A failed check is only counted, so a caller that cannot go on has to return by itself. The count
// is a plain int: call this from the main thread, not from the helper threads or callbacks. The
// flush keeps the lines already printed visible if a later step hangs.
void check(bool ok, const char* what, const std::string& detail = {}) {
    std::printf("%s  %s%s%s\n", ok ? "ok  " : "FAIL", what, detail.empty() ? "" : " -- ", detail.c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
}

using nettest::eventually;

// Ports and handler are set before start. The wait ends once the discovery responder exists or the
// listener has given up, and its result is not passed on, so a caller has to look at boundPort,
// which is 0 when there is no port.
std::unique_ptr<SocketMgr> startListener(SocketMgr::AcceptHandler handler) {
    auto listener = std::make_unique<SocketMgr>(0);
    listener->setDiscoveryPort(0);
    listener->onAccept = std::move(handler);
    listener->start();
    eventually([&] { return listener->discovery() != nullptr || listener->hasEnded(); });
    return listener;
}

// A device connects and presents `descriptor`; the system side opens it.
bool connectDevice(SocketMgr& listener, const std::string& descriptor, platform::Socket& device, IPComm& comm,
                   char* name, std::size_t nameSize) {
    device = nettest::connectTo(listener.boundPort());
    // The descriptor goes out before the system side opens the connection, because open reads it
    // to fill in the name.
    if (!device.valid() || !nettest::sendText(device, descriptor)) return false;
    if (!eventually([] { return slot.load() != 0; })) return false;
    // The exchange takes the socket and empties the slot in one step, which lets a waiting handler
    // hand over the next one.
    return comm.open(slot.exchange(0), name, nameSize) == 1;
}

void textDevice(SocketMgr& listener) {
    // Starts from a cleared flag, since earlier connections share the same core.
    core.takeDevicesChanged();
    platform::Socket device;
    IPComm comm([] { core.devicesMayHaveChanged(); });
    char name[512] = {};
    check(connectDevice(listener, "Kestrova FMT alias=CDU1 serial=S1 hwver=1.0 swver=1.2 type=1", device, comm, name,
                        sizeof name),
          "text device handed over and opened");
    check(std::string(name) == "Kestrova FMT", "device name cut before alias", name);
    check(std::string(comm.descriptor) == "Kestrova FMT alias=CDU1 serial=S1 hwver=1.0 swver=1.2 type=1",
          "whole descriptor kept", comm.descriptor);

    nettest::sendText(device, "KA");
    // The test makes no call on comm in between, so the answer comes from the connection's own
    // reading.
    check(nettest::receiveSome(device, 3) == "KA\n", "keep-alive answered");
    char line[16];
    int length = 0;
    comm.readLine(line, sizeof line, length);  // the device's first poll
    // Three of the four pieces end with a line feed; PART does not and is not counted. The 16-byte
    // buffer holds 15 characters and the terminator, so the 20 letters come back cut after O and
    // the rest of that line is dropped.
    nettest::sendText(device, "ONE\nTWO\nABCDEFGHIJKLMNOPQRST\nPART");
    check(eventually([&] { return comm.waitingLines() == 3; }), "three whole lines in the ring");
    std::string got;
    while (comm.readLine(line, sizeof line, length) == 1) got += std::string(line) + "|";
    check(got == "ONE|TWO|ABCDEFGHIJKLMNO|", "lines read back", got);

    int count = 0;
    comm.write("LED01:1\r\n", 9, count);
    check(count == 9 && nettest::receiveSome(device, 9) == "LED01:1\r\n", "write reaches the device");

    // Cleared again so that a raised flag below can come only from the device going away.
    core.takeDevicesChanged();
    device.close();
    check(eventually([&] { return !comm.isConnected(); }), "device going away noticed");
    check(!comm.alive.load() && core.devicesChanged(), "alive cleared, devices-changed raised");
    std::uint32_t start = platform::tickCount();
    comm.close();
    // The device has already closed its side, so there is nothing left to wait for; half the close
    // wait is a generous limit.
    check(platform::tickCount() - start < IPComm::kCloseWaitMs / 2, "close on a gone device returns at once");
}

void binaryDevice(SocketMgr& listener) {
    platform::Socket device;
    IPComm comm;
    char name[512] = {};
    check(connectDevice(listener, "Kestrova MCP737", device, comm, name, sizeof name), "binary device opened");
    // The length is given because the message holds zero bytes. It also holds a line feed, KA and
    // another line feed, which a text connection would take for a keep-alive; here it must arrive
    // as plain data.
    const std::string message("\x0C\x00\x00\x00\x0A\x4B\x41\x0A\x00\xFF\x10\x20\x30\x40\x50\x60", 16);
    char buffer[16];
    int count = -1;
    check(comm.read(buffer, sizeof buffer, count) == 0 && count == 0, "quiet panel read returns nothing at once");
    nettest::sendText(device, message);
    // Until now read returned at once when nothing was there; with this it may wait up to 2 s for
    // the message to arrive.
    comm.setReadWait(2000);
    check(comm.read(buffer, sizeof buffer, count) == 1 && count == 16 && std::memcmp(buffer, message.data(), 16) == 0,
          "binary message read whole");
    check(comm.waitingLines() == 0, "no line from binary traffic");

    bool ended = false;
    std::string seen;
    // Reads until the stream ends and then closes the device's side, while the main thread is
    // inside close. Without a device that answers, close would run into its time limit. Both
    // results are read only after the join.
    std::thread peer([&] {
        seen = nettest::receiveToEnd(device, ended);
        device.close();
    });
    comm.close();
    peer.join();
    check(ended && seen.empty(), "close ends the stream for the device; no keep-alive answer was sent");
    check(comm.read(buffer, sizeof buffer, count) == -1, "read after close refused");
}

// While the receiver holds the listener, hundreds of clients complete their
// connection at once in the backlog; none waits for the system to retry it.
void backlog() {
    // Declared before the listener, so it still exists while the listener, destroyed first, may be
    // running the handler that reads it.
    std::atomic<bool> release{false};
    auto listener = startListener([&](platform::SocketHandle socket) {
        while (!release.load()) platform::sleepMs(1);
        // This handler reports the socket as taken, so closing it is its own task.
        platform::closeSocket(socket);
        return 1;
    });
    constexpr int kClients = 300;
    std::atomic<int> connected{0};
    // Keeps the clients open for the whole test; only the connecting thread touches it.
    std::vector<platform::Socket> clients;
    std::thread connecting([&] {
        for (int i = 0; i < kClients; ++i) {
            platform::Socket client = nettest::connectTo(listener->boundPort());
            if (client.valid()) ++connected;
            clients.push_back(std::move(client));
        }
    });
    const bool all = eventually([&] { return connected.load() == kClients; }, 3000);
    // Read before the release, so connections that complete only once the listener moves again do
    // not count in the message.
    const int seen = connected.load();
    // Has to come before the join: a client still waiting for the listener, and the listener
    // itself, could not finish otherwise.
    release.store(true);
    connecting.join();
    check(all, "300 clients connect while the listener is busy", std::to_string(seen) + " of 300 within 3 s");
}

void refusal() {
    // Returning 0 refuses the connection; the listener then sends its text and closes the socket.
    auto listener = startListener([](platform::SocketHandle) { return 0; });
    platform::Socket client = nettest::connectTo(listener->boundPort());
    bool ended = false;
    std::string got = nettest::receiveToEnd(client, ended);
    check(got == "ERROR: MAX CONNECTIONS REACHED\n" && ended, "refusal text, then closed", got);
}

void discovery(SocketMgr& listener) {
    BroadcastListener* responder = listener.discovery();
    check(responder && eventually([&] { return responder->boundPort() != 0; }), "discovery responder listening");
    // Everything below uses the responder, so a null one ends the test after its failed check.
    if (!responder) return;
    const std::string request = "KR_AUTODISCOVERY_PROTOCOL_V1.0_REQUEST";
    // The port announced is the one devices connect to, not the one the request was sent to.
    const std::string expected = "KR_AUTODISCOVERY_PROTOCOL_V1.0_RESPONSE:" + std::to_string(listener.boundPort());
    auto ask = [&](const platform::Socket& s, const std::string& datagram) {
        platform::sendDatagram(s.get(), datagram.data(), static_cast<int>(datagram.size()),
                               platform::loopbackAddress(responder->boundPort()));
    };
    platform::Socket a(platform::openUdpSocket()), b(platform::openUdpSocket());
    platform::bindSocket(a.get(), platform::loopbackAddress(0));
    platform::bindSocket(b.get(), platform::loopbackAddress(0));
    ask(a, request);
    std::string answer = nettest::receiveDatagram(a, 5000);
    check(answer == expected, "request answered with the bound port", answer);
    // 38 characters and 60 more make 98. Winsock reports an error for a datagram longer than the
    // buffer though it fills the buffer, and the request must be answered all the same.
    ask(a, request + std::string(60, '#'));  // longer than the 64 bytes received
    answer = nettest::receiveDatagram(a, 5000);
    check(answer == expected, "request with 60 more bytes answered", answer);
    // The short request is followed by a full one, so exactly one answer is due: it shows the
    // responder is still working, and the silence of 300 ms after it that the short one got none.
    ask(a, request.substr(0, 20));
    ask(a, request);
    answer = nettest::receiveDatagram(a, 5000);
    std::string extra = nettest::receiveDatagram(a, 300);
    check(answer == expected && extra.empty(), "20 characters not answered", extra);
    ask(a, request);
    ask(b, request);
    // Each socket has its own port, so an answer sent to the wrong asker would leave the other one
    // empty.
    std::string fromA = nettest::receiveDatagram(a, 5000), fromB = nettest::receiveDatagram(b, 5000);
    check(fromA == expected && fromB == expected, "two askers answered at their own ports");
}

// The wake of a thread that waits on a socket without time limit, over Winsock.
void socketWake() {
    platform::SocketWake wake;
    check(wake.valid(), "socket wake made");
    platform::Socket watched(platform::openUdpSocket()), sender(platform::openUdpSocket());
    platform::Ipv4Endpoint at;
    platform::bindSocket(watched.get(), platform::loopbackAddress(0));
    // The system chose the port; the sender below needs it as its destination.
    platform::localEndpoint(watched.get(), at);
    std::thread raiser([&wake] {
        platform::sleepMs(100);
        wake.raise();
    });
    std::uint32_t start = platform::tickCount();
    const int woken = wake.waitReadable(watched.get(), platform::kWaitForever);
    const std::uint32_t took = platform::tickCount() - start;
    raiser.join();
    // A return of 0 means no data: the wait was woken or ran out. The raise comes after 100 ms,
    // and 90 leaves room for a coarse tick counter.
    check(woken == 0 && took >= 90 && took < 5000, "a raise from another thread ends a wait without limit",
          std::to_string(took) + " ms");
    start = platform::tickCount();
    // If the raise were still pending, this wait would return at once instead of after about 50
    // ms.
    check(wake.waitReadable(watched.get(), 50) == 0 && platform::tickCount() - start >= 40,
          "the raise was taken: the next wait runs to its time-out");
    const char byte = 'x';
    platform::sendDatagram(sender.get(), &byte, 1, at);
    check(wake.waitReadable(watched.get(), platform::kWaitForever) == 1, "data on the watched socket ends the wait");
}

// A device that keeps its side open after the close began is cut within the
// close wait: the reader, asleep on its socket, is woken for it.
void closeOnSilentDevice(SocketMgr& listener) {
    platform::Socket device;
    IPComm comm;
    char name[512];
    if (!connectDevice(listener, "Kestrova MCP737", device, comm, name, sizeof name)) {
        check(false, "silent device opened");
        return;
    }
    const std::uint32_t start = platform::tickCount();
    // Only starts the close; the loop below then watches how long the connection stays up while
    // the device neither reads nor closes.
    comm.beginClose();
    const bool ended = eventually([&] { return !comm.isConnected(); });
    const std::uint32_t took = platform::tickCount() - start;
    // The lower limit shows the device was given its full wait, less 50 ms for the clock; the
    // upper one that the reader did not sleep on.
    check(ended && took >= IPComm::kCloseWaitMs - 50 && took < 2 * IPComm::kCloseWaitMs,
          "a device that keeps its side open is cut once the close wait is over", std::to_string(took) + " ms");
    comm.close();
}

// Many connections waiting for their descriptor on one watch thread, more than a
// Winsock select set holds by default (64): one far down the list that speaks is
// served, and the others' waits run out on time and they are refused and cut.
void descriptorWatch() {
    constexpr int kMany = 150;
    constexpr std::uint32_t kWaitMs = 1500;
    // Declared before the connections, so on the early return too they are destroyed before the
    // watch they use.
    DescriptorWatch watch;
    // One connection seen from both ends, with the number of times its callback ran. Each lives on
    // the heap because the callback keeps a plain pointer to it, which must stay good while the
    // vector grows.
    struct Watched {
        platform::Socket device;
        std::unique_ptr<IPComm> comm;
        // Atomic because the callback runs on another thread than the checks.
        std::atomic<int> told{0};
    };
    std::vector<std::unique_ptr<Watched>> all;
    for (int i = 0; i < kMany; ++i) {
        nettest::Pair pair = nettest::connectedPair();
        if (!pair.system.valid()) break;
        auto w = std::make_unique<Watched>();
        Watched* raw = w.get();
        w->device = std::move(pair.device);
        w->comm = std::make_unique<IPComm>();
        // The watch and the wait are set before begin, which is where the waiting for the
        // descriptor starts.
        w->comm->watchWith(&watch);
        w->comm->setDescriptorWait(kWaitMs);
        if (!w->comm->begin(pair.system.release(), [raw] {
                raw->told.fetch_add(1);
                // An empty descriptor means the wait ran out. The callback only begins the close
                // and does not wait for its end, which would hold up the thread it runs on.
                if (raw->comm->descriptor[0] == 0) raw->comm->beginClose();  // as the device manager refuses
            }))
            break;
        all.push_back(std::move(w));
    }
    check(all.size() == kMany && watch.watched() == kMany, "connections waiting for their descriptor are watched",
          std::to_string(watch.watched()) + " of " + std::to_string(kMany));
    // The index 140 below needs the full list.
    if (all.size() != kMany) return;
    // Index 140 is the 141st connection, well past the 64 that a default select set holds.
    Watched& late = *all[140];
    // Long enough for the connection to be really waiting, and far inside its limit of 1500 ms.
    platform::sleepMs(200);
    nettest::sendText(late.device, "Kestrova MCP737");
    const bool told = eventually([&] { return late.told.load() == 1; });
    check(told && std::string(late.comm->descriptor) == "Kestrova MCP737",
          "the 141st connection's late descriptor reaches its reader");
    nettest::sendText(late.device, "KA");
    check(nettest::receiveSome(late.device, 3) == "KA\n", "and its reader answers its keep-alive");
    const std::uint32_t start = platform::tickCount();
    const bool allTold = eventually(
        [&] {
            // Exactly one call is wanted, for the connection that spoke too: a callback that ran
            // twice fails this as well as one that never ran.
            for (auto& w : all)
                if (w->told.load() != 1) return false;
            return true;
        },
        kWaitMs + 3000);
    check(allTold, "every silent connection is told its wait ran out",
          std::to_string(platform::tickCount() - start) + " ms");
    // The count falls to 0 although one connection stays up, since the one that spoke has left the
    // watch for its own reader.
    const bool cut = eventually([&] { return watch.watched() == 0; }, IPComm::kCloseWaitMs + 3000);
    int ended = 0;
    for (auto& w : all) {
        // Its stream is still open, so reading it to the end would only run into the time limit.
        if (w.get() == &late) continue;
        bool end = false;
        nettest::receiveToEnd(w->device, end, 1000);
        if (end) ++ended;
    }
    check(cut && ended == kMany - 1, "and each is closed and let go without a thread of its own",
          std::to_string(ended) + " closed");
    check(late.comm->isConnected(), "the one that spoke is still connected");
    all.clear();
}

// Connects and disconnects n times with a new listener every 25 rounds, so 200 rounds use eight. A
// step that fails leaves the loop, and done falling short of n is what the final check reports.
void cycles(int n) {
    std::unique_ptr<SocketMgr> listener;
    int done = 0;
    for (int i = 0; i < n; ++i) {
        if (i % 25 == 0) {
            // The old listener is gone before the new one starts, so the two never share the slot.
            listener.reset();
            listener = startListener(handOffSocket());
            if (listener->boundPort() == 0) break;
        }
        platform::Socket device;
        IPComm comm;
        char name[512];
        if (!connectDevice(*listener, "Kestrova MCP737", device, comm, name, sizeof name)) break;
        device.close();
        // Waits until the loss is noticed, so the close that follows has no device to wait for.
        if (!eventually([&] { return !comm.isConnected(); })) break;
        comm.close();
        ++done;
    }
    listener.reset();
    check(done == n, "connect/disconnect cycles with listener restarts", std::to_string(done) + " of " + std::to_string(n));
}

}  // namespace

// Sockets are started before the first test and stopped after the last. The inner block ends the
// shared listener before the remaining tests run, and those destroy their own, so no listener is
// left when stopSockets is called.
int main() {
    if (int error = platform::startSockets()) {
        std::printf("FAIL  WSAStartup %d\n", error);
        return 1;
    }
    {
        auto listener = startListener(handOffSocket());
        check(listener->boundPort() != 0, "listener on a port of the system's choice",
              std::to_string(listener->boundPort()));
        // Without a port no device could connect, so the four tests on this listener are passed
        // over; the failed check above already counts.
        if (listener->boundPort() != 0) {
            textDevice(*listener);
            binaryDevice(*listener);
            discovery(*listener);
            closeOnSilentDevice(*listener);
        }
    }
    socketWake();
    descriptorWatch();
    refusal();
    backlog();
    cycles(200);
    platform::stopSockets();
    std::printf("%s: %d failed\n", failures ? "FAILED" : "PASSED", failures);
    return failures ? 1 : 0;
}
