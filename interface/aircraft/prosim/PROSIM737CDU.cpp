#include "interface/aircraft/prosim/PROSIM737CDU.h"

#include <cstring>

#include "interface/base/Log.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace {

constexpr ProsimConnection::Setup kSetup{.logTag = "PROSIM737CDU",
                                         .connectedLine = "ThreadProc: Connected to ProSim737 CDU"};

}  // namespace

PROSIM737CDU::PROSIM737CDU(platform::Ipv4Endpoint service) : connection_(service), buffer_(kBufferBytes, '\0') {}

PROSIM737CDU::~PROSIM737CDU() {
    stop();
    requestEnd();
    connection_.shutDown();
    finish();
    connection_.close();
}

bool PROSIM737CDU::pause(std::uint32_t ms) const {
    for (std::uint32_t slept = 0; slept < ms; slept += 10) {
        if (ending()) return false;
        platform::sleepMs(10);
    }
    return !ending();
}

bool PROSIM737CDU::findProgram() const {
    return platform::findWindow(nullptr, kWindowTitle) != 0 || platform::findWindow(nullptr, kDemoWindowTitle) != 0;
}

int PROSIM737CDU::sendKey(const char* key) {
    return connection_.send(key, static_cast<int>(std::strlen(key)));
}

int PROSIM737CDU::run() {
    while (!ending()) {
        if (!detected_.load()) {
            if (!findProgram()) {
                pause(1000);
                continue;
            }
            detected_.store(true);
            writeLog("PROSIM737CDU", "ThreadProc: ProSim737 CDU detected");
        }
        if (!connection_.connected()) {
            if (!connection_.open(kSetup)) pause(1000);
            continue;
        }
        platform::sleepMs(1);
        receiveDocuments(connection_.handle());  // only this thread replaces the handle
    }
    connection_.close();
    return 0;
}

void PROSIM737CDU::receiveDocuments(platform::SocketHandle s) {
    char* const buffer = buffer_.data();
    std::memset(buffer, 0, kBufferBytes);
    std::size_t written = 0;
    const char* cursor = buffer;
    bool skippingLine = false;  // the rest of an over-long line is still arriving
    while (!ending()) {
        // What was parsed is done with: the rest moves to the front.
        const std::size_t consumed = static_cast<std::size_t>(cursor - buffer);
        if (consumed > 0) {
            std::memmove(buffer, cursor, written - consumed);
            written -= consumed;
            buffer[written] = '\0';
            cursor = buffer;
        }
        if (written >= kBufferBytes - 1) {
            writeLog("PROSIM737CDU", "Receive buffer full without a complete document: %u bytes dropped",
                     static_cast<unsigned>(written));
            written = 0;
            buffer[0] = '\0';
            // The document lost its start; the rest of the line goes as it comes.
            document_.dropDocument();
            skippingLine = true;
        }
        const int ready = platform::waitReadable(s, 50);
        if (ready == 0) continue;
        const int n = ready < 0 ? -1 : platform::receiveBytes(s, buffer + written, static_cast<int>(kBufferBytes - 1 - written));
        if (n <= 0) {
            writeLog("ProsimCDU::ThreadProc", "Socket error=%d", n < 0 ? platform::lastSocketError() : 0);
            connection_.close();
            return;
        }
        written += static_cast<std::size_t>(n);
        buffer[written] = '\0';
        if (skippingLine) {
            const char* lineEnd = static_cast<const char*>(std::memchr(buffer, '\n', written));
            if (!lineEnd) {
                written = 0;
                buffer[0] = '\0';
                continue;
            }
            skippingLine = false;
            cursor = lineEnd + 1;
            if (cursor == buffer + written) continue;  // nothing after the line yet
        }
        reader_.setData(buffer, written + 1);
        // Every complete document in the data, then wait for the rest of the next.
        for (;;) {
            if (*cursor == '\0' && cursor == buffer + written) break;
            const std::uint8_t code = reader_.parse(cursor, document_);
            if (code == xmlcode::kError) {
                // Nothing of the malformed document is shown; what follows its
                // line in the data is read on, so that a good document behind a
                // bad one is not lost.
                document_.dropDocument();
                if (cursor > buffer + written) cursor = buffer + written;  // never into older bytes
                const char* lineEnd = std::strstr(cursor, "\r\n");
                if (lineEnd) {
                    cursor = lineEnd + 2;
                    continue;
                }
                written = 0;
                buffer[0] = '\0';
                cursor = buffer;
                break;
            }
            if (!(code & xmlcode::kDocument)) break;  // more data is needed
        }
    }
}
