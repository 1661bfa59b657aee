#include "interface/net/BroadcastListener.h"

#include <cstdio>
#include <cstring>

#include "interface/base/Log.h"
#include "platform/Clock.h"
#include "platform/Sockets.h"

static_assert(sizeof BroadcastListener::kRequest - 1 == BroadcastListener::kRequestLength);

namespace {

constexpr const char* kTag = "BroadcastListener";
// How often the receive loop looks at the clock while a minute of the log's
// counts is under way; otherwise it waits for a datagram or the end request.
constexpr std::uint32_t kPollMs = 50;

}  // namespace

BroadcastListener::BroadcastListener(std::uint16_t tcpPort, std::uint16_t udpPort)
    : tcpPort_(tcpPort), udpPort_(udpPort), clock_(platform::tickCount),
      wrongRequests_([](const std::string& sender, int count) {
          if (sender.empty())
              writeLog(kTag, "%d more wrong challenge strings from other senders in the last minute", count);
          else
              writeLog(kTag, "%d more wrong challenge strings from %s in the last minute", count, sender.c_str());
      }) {
    writeLog(kTag, "Created");
}

BroadcastListener::~BroadcastListener() {
    requestEnd();
    wake_.raise();
    finish();
}

int BroadcastListener::answer(const char* datagram, int length, std::uint16_t tcpPort, char* response, int size) {
    // Only the bytes of this datagram take part: a short one never matches.
    if (!datagram || length < kRequestLength || std::memcmp(datagram, kRequest, kRequestLength) != 0) return 0;
    const int n = std::snprintf(response, static_cast<std::size_t>(size), "%s%u", kResponsePrefix,
                                static_cast<unsigned>(tcpPort));
    return n > 0 && n < size ? n : 0;
}

int BroadcastListener::run() {
    writeLog(kTag, "Running threadid=%d", static_cast<int>(threadId.load()));
    platform::Socket socket(platform::openUdpSocket());
    if (!socket.valid()) {
        writeLog(kTag, "Error initializing socket %d", platform::lastSocketError());
        return 1;
    }
    // A re-bound socket keeps the port first bound, also when the system chose it.
    std::uint16_t port = udpPort_;
    for (;;) {
        if (platform::bindSocket(socket.get(), platform::anyAddress(port)) != 0) {
            writeLog(kTag, "Could not bind %d", platform::lastSocketError());
            socket.close();
            boundPort_.store(0);
            return 1;
        }
        platform::Ipv4Endpoint local;
        platform::localEndpoint(socket.get(), local);
        port = local.port;
        boundPort_.store(port);
        writeLog(kTag, "Listenning on port %d", local.port);

        for (;;) {
            if (endRequested()) return 1;
            int ready = wake_.waitReadable(socket.get(), wrongRequests_.counting() ? kPollMs : platform::kWaitForever);
            if (endRequested()) return 1;
            wrongRequests_.tick(clock_());
            if (ready == 0) continue;
            // One extra byte so that the received bytes can be logged as text.
            char received[kReceiveSize + 1];
            platform::Ipv4Endpoint from;
            int n = ready < 0 ? -1 : platform::receiveDatagram(socket.get(), received, kReceiveSize, from);
            if (n < 0) {
                writeLog(kTag, "recvfrom failed with error %d", platform::lastSocketError());
                break;
            }
            received[n] = 0;
            char response[kReceiveSize];
            const int length = answer(received, n, tcpPort_, response, sizeof response);
            if (length == 0) {
                char sender[16];
                platform::formatAddress(from, sender, sizeof sender);
                if (wrongRequests_.allow(sender, clock_())) writeLog(kTag, "Received wrong challenge string: %s", received);
                continue;
            }
            int sent = platform::sendDatagram(socket.get(), response, length, from);
            if (sent < 0) {
                writeLog(kTag, "Unable to send response string %d", platform::lastSocketError());
                break;
            }
            char address[16];
            platform::formatAddress(from, address, sizeof address);
            writeLog(kTag, "Response sent to %s", address);
            if (sent == 0) break;
        }

        // A failed receive or send: start over with a new socket on the same port.
        writeLog(kTag, "Finished receiving. Closing socket.");
        boundPort_.store(0);
        if (socket.close() != 0) {
            writeLog(kTag, "closesocket failed with error %d", platform::lastSocketError());
            return 1;
        }
        socket = platform::Socket(platform::openUdpSocket());
        if (!socket.valid()) {
            writeLog(kTag, "Error initializing socket %d", platform::lastSocketError());
            return 1;
        }
    }
}
