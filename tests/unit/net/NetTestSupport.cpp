/*
 * Loopback helpers for network tests: they open TCP connections, move text across them and count
 * the process's descriptors and threads. connectedPair builds on connectTo for the client end and
 * accepts the other end itself. The waiting helpers measure elapsed time from a start tick and
 * give up once their timeout is spent, so a silent peer cannot hang a test. Receivers return
 * whatever arrived until then.
 */
#include "NetTestSupport.h"

#include <filesystem>
#include <fstream>

#include "platform/Clock.h"

namespace nettest {

platform::Socket connectTo(std::uint16_t port) {
    platform::Socket s(platform::openTcpSocket());
    if (!s.valid()) return s;
    platform::setSocketOption(s.get(), platform::SocketOption::NoDelay, 1);
    if (platform::connectSocket(s.get(), platform::loopbackAddress(port)) != 0) s.close();
    return s;
}

Pair connectedPair() {
    Pair pair;
    platform::Socket listening(platform::openTcpSocket());
    // Port 0 lets the system pick a free port, which localEndpoint reads back below for the client
    // to connect to.
    if (platform::bindSocket(listening.get(), platform::loopbackAddress(0)) != 0 ||
        platform::listenSocket(listening.get(), 1) != 0)
        return pair;
    platform::Ipv4Endpoint local;
    platform::localEndpoint(listening.get(), local);
    pair.device = connectTo(local.port);
    // One thread can do both ends because the system completes the connection in the backlog
    // before accept is called. After a failed connect nothing would be queued, and accept could
    // block.
    if (pair.device.valid()) pair.system = platform::Socket(platform::acceptSocket(listening.get()));
    return pair;
}

bool sendText(const platform::Socket& s, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // A send may take only part of the text, so the loop continues from the first unsent byte.
        int n = platform::sendBytes(s.get(), text.data() + done, static_cast<int>(text.size() - done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string receiveSome(const platform::Socket& s, std::size_t wanted, std::uint32_t timeoutMs) {
    std::string got;
    std::uint32_t start = platform::tickCount();
    char buffer[4096];
    while (got.size() < wanted) {
        // Unsigned subtraction stays right when the tick count wraps: start 0xFFFFFFF0 and now
        // 0x10 give 32.
        std::uint32_t spent = platform::tickCount() - start;
        if (spent >= timeoutMs) break;
        if (platform::waitReadable(s.get(), timeoutMs - spent) <= 0) break;
        // Bytes beyond `wanted` stay in the socket for the next call. With 5000 wanted, a full
        // first read of 4096 leaves room for 904.
        std::size_t room = wanted - got.size();
        int n = platform::receiveBytes(s.get(), buffer, static_cast<int>(room < sizeof buffer ? room : sizeof buffer));
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

std::string receiveToEnd(const platform::Socket& s, bool& ended, std::uint32_t timeoutMs) {
    std::string got;
    ended = false;
    std::uint32_t start = platform::tickCount();
    char buffer[4096];
    for (;;) {
        std::uint32_t spent = platform::tickCount() - start;
        if (spent >= timeoutMs) break;
        if (platform::waitReadable(s.get(), timeoutMs - spent) <= 0) break;
        int n = platform::receiveBytes(s.get(), buffer, sizeof buffer);
        if (n <= 0) {  // end of stream, or the connection was cut
            ended = true;
            break;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

bool eventually(const std::function<bool()>& condition, std::uint32_t timeoutMs) {
    std::uint32_t start = platform::tickCount();
    for (;;) {
        if (condition()) return true;
        // A last look after the time is up, as the condition may have come true since the check
        // above.
        if (platform::tickCount() - start >= timeoutMs) return condition();
        platform::sleepMs(1);
    }
}

std::string receiveDatagram(const platform::Socket& s, std::uint32_t timeoutMs, platform::Ipv4Endpoint* from) {
    if (platform::waitReadable(s.get(), timeoutMs) <= 0) return {};
    char buffer[512];
    platform::Ipv4Endpoint sender;
    int n = platform::receiveDatagram(s.get(), buffer, sizeof buffer, sender);
    if (n <= 0) return {};
    if (from) *from = sender;
    return std::string(buffer, static_cast<std::size_t>(n));
}

// The count includes the descriptor the iteration itself holds, so compare two results rather than
// read one alone.
int openDescriptors() {
    std::error_code error;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++n;
    return error ? -1 : n;
}

int threadCount() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

}  // namespace nettest
