/*
 * Runs the worker that finds the ProSim737 System window, connects, and passes received text to
 * the main thread through a one-chunk slot, first_ and rest_. The reader fills the slot while
 * first_ is 0 and the main thread empties it by setting first_ back to 0, so each side touches
 * rest_ only in its own turn. sendEncoder goes the other way over the same connection, and
 * walkSystemText splits a chunk's text into names and values.
 */
#include "interface/aircraft/prosim/ProsimSystemLink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interface/base/Log.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace {

constexpr ProsimConnection::Setup kSetup{.keepAlive = true, .reportFailures = true, .logTag = "PROSIM737",
                                         .connectedLine = "ThreadProc: Connected to ProSim737"};

}  // namespace

ProsimSystemLink::ProsimSystemLink(platform::Ipv4Endpoint service) : connection_(service) {}

ProsimSystemLink::~ProsimSystemLink() {
    stop();
    // The end is requested before the shutdown, so a reader woken by it leaves run instead of
    // connecting again.
    requestEnd();
    connection_.shutDown();
    finish();
    connection_.close();
}

bool ProsimSystemLink::pause(std::uint32_t ms) const {
    for (std::uint32_t slept = 0; slept < ms; slept += 10) {
        if (ending()) return false;
        platform::sleepMs(10);
    }
    return !ending();
}

int ProsimSystemLink::run() {
    while (!ending()) {
        // detected_ is never reset: after a lost connection the window is not looked for again,
        // and just the connect is retried.
        if (!detected_.load()) {
            if (platform::findWindow(nullptr, kWindowTitle) == 0) {
                pause(1000);
                continue;
            }
            detected_.store(true);
            writeLog("PROSIM737", "ThreadProc: ProSim737 System detected");
        }
        if (!connection_.connected()) {
            if (!connection_.open(kSetup)) pause(1000);
            continue;
        }
        receive(connection_.handle());  // only this thread replaces the handle
    }
    connection_.close();
    return 0;
}

void ProsimSystemLink::receive(platform::SocketHandle s) {
    char chunk[kChunkBytes];
    while (!ending()) {
        const int ready = platform::waitReadable(s, 50);
        if (ready == 0) continue;
        // At most 511 bytes: one goes to first_ and up to 510 to rest_, which keeps its last byte
        // for the terminator.
        const int n = ready < 0 ? -1 : platform::receiveBytes(s, chunk, static_cast<int>(kChunkBytes - 1));
        if (n <= 0) {
            // The service went away: connect again once it is back.
            writeLog("PROSIM737", "Connection to ProSim737 lost: error=%d", n < 0 ? platform::lastSocketError() : 0);
            connection_.close();
            return;
        }
        // The main thread takes one chunk per cycle; the next waits for it.
        while (first_.load(std::memory_order_acquire) != '\0') {
            // Without this test an end requested while the slot is full could hang the thread, as
            // the main thread may take no more chunks.
            if (ending()) return;
            platform::sleepMs(1);
        }
        std::memcpy(rest_, chunk + 1, static_cast<std::size_t>(n - 1));
        rest_[n - 1] = '\0';
        // A 0 byte in the data ends the text there.
        first_.store(chunk[0], std::memory_order_release);
    }
}

bool ProsimSystemLink::takeChunk(std::string& text) {
    const char first = first_.load(std::memory_order_acquire);
    if (first == '\0') return false;
    text.assign(1, first);
    text += rest_;
    first_.store('\0', std::memory_order_release);
    return true;
}

int ProsimSystemLink::sendEncoder(const char* name, int steps) {
    char line[kChunkBytes];
    const int length = std::snprintf(line, sizeof line, "%s=%d\r\n", name, steps);
    // A line cut by snprintf is not sent, since it would lack its CR LF.
    if (length <= 0 || length >= static_cast<int>(sizeof line)) return 0;
    return connection_.send(line, length);
}

void walkSystemText(std::string_view text, const std::function<void(std::string_view name, float value)>& onValue) {
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 2);
        if (line.rfind("G_", 0) == 0) continue;
        const std::size_t equals = line.find('=');
        // The lines A=1, G_B=2 and C give a single call, for A with 1.
        if (equals == std::string_view::npos) continue;
        const std::string value(line.substr(equals + 1));
        onValue(line.substr(0, equals), std::strtof(value.c_str(), nullptr));
    }
}
