#include "interface/net/SocketMgr.h"

#include "interface/base/Log.h"
#include "platform/Clock.h"

static_assert(sizeof SocketMgr::kRefusal - 1 == SocketMgr::kRefusalLength);

namespace {

constexpr const char* kTag = "SocketMgr";
}  // namespace

SocketMgr::SocketMgr(std::uint16_t port) : port_(port) { writeLog(kTag, "Created"); }

SocketMgr::~SocketMgr() {
    requestEnd();
    wake_.raise();
    finish();
    listenSocket_.close();
    writeLog(kTag, "Destroyed");
    discovery_.store(nullptr);
    discoveryOwner_.reset();
}

int SocketMgr::run() {
    writeLog(kTag, "Running threadid=%d", static_cast<int>(threadId.load()));
    running.store(true);
    listenSocket_ = platform::Socket(platform::openTcpSocket());
    if (!listenSocket_.valid()) {
        writeLog(kTag, "Error initializing socket %d", platform::lastSocketError());
        return 0;
    }
    const platform::SocketHandle s = listenSocket_.get();
    if (platform::setSocketOption(s, platform::SocketOption::ReuseAddress, 1) != 0 ||
        platform::setSocketOption(s, platform::SocketOption::KeepAlive, 1) != 0) {
        writeLog(kTag, "Error setting options %d", platform::lastSocketError());
        listenSocket_.close();
        return 0;
    }
    if (platform::bindSocket(s, platform::anyAddress(port_)) != 0) {
        writeLog(kTag, "Could not bind %d\n", platform::lastSocketError());
        listenSocket_.close();
        return 0;
    }
    // Clients that come while one is being handed over wait in the system's
    // backlog: the longest the system grants, so that a burst of them is not
    // turned away to retry a second later.
    if (platform::listenSocket(s, platform::maxListenBacklog()) != 0) {
        writeLog(kTag, "Could not connect %d\n", platform::lastSocketError());
        listenSocket_.close();
        return 0;
    }
    platform::Ipv4Endpoint local;
    platform::localEndpoint(s, local);
    boundPort_.store(local.port);
    writeLog(kTag, "id=%lx Listenning on port %d", static_cast<unsigned long>(threadId.load()), local.port);

    discoveryOwner_ = std::make_unique<BroadcastListener>(local.port, discoveryPort_);
    discoveryOwner_->start();
    discovery_.store(discoveryOwner_.get());

    while (running.load() && !endRequested()) {
        // Until a device connects or the listener is being destroyed.
        int ready = wake_.waitReadable(s, platform::kWaitForever);
        if (ready == 0) continue;
        platform::SocketHandle accepted = ready < 0 ? platform::kInvalidSocket : platform::acceptSocket(s);
        if (accepted == platform::kInvalidSocket) {
            int error = platform::lastSocketError();
            writeLog(kTag, "Accept failed: %d\n", error);
            // A client that vanished from the backlog must not end the service for
            // every other device; anything else means the listening socket is unusable.
            if (ready > 0 && platform::isAbortedConnection(error)) continue;
            break;
        }
        if (!onAccept || onAccept(accepted) == 0) {
            platform::sendBytes(accepted, kRefusal, kRefusalLength);
            platform::closeSocket(accepted);
        }
        platform::sleepMs(1);
    }
    return 1;
}
