#pragma once
// The reader of ProSim737's CDU service: a worker thread that finds the
// ProSim737 CDU program by its window, connects to its service (127.0.0.1:8092),
// receives the captain's CDU screen as a stream of XML documents and composes
// them (ProsimCduDocument). The profile's poll publishes the finished screens on
// the main thread and sends the CDU keys through sendKey.
//
// The main thread never waits for the reader: publish skips a cycle when the
// reader is encoding a screen, and sendKey only shares the socket handle, which
// the reader holds locked only to open or close it.
//
// Destruction stops the reader: it shuts the socket down first (a receive that
// waits for data returns at once), then waits for the thread to end.
#include <atomic>
#include <cstdint>
#include <vector>

#include "interface/aircraft/prosim/ProsimCduDocument.h"
#include "interface/aircraft/prosim/ProsimConnection.h"
#include "interface/aircraft/prosim/XmlReader.h"
#include "interface/base/Thread.h"
#include "platform/Sockets.h"

class PROSIM737CDU : public Thread {
public:
    static constexpr std::size_t kBufferBytes = 4096;
    static constexpr std::uint16_t kPort = 8092;
    // The titles of the ProSim737 CDU program's window.
    static constexpr const char* kWindowTitle = "ProSim737 CDU";
    static constexpr const char* kDemoWindowTitle = "ProSim737 CDU Demo";

    explicit PROSIM737CDU(platform::Ipv4Endpoint service = platform::loopbackAddress(kPort));
    ~PROSIM737CDU() override;

    int run() override;

    // --- Main thread ---

    // See ProsimCduDocument::publish.
    int publish(CduScreenLines& lines, std::uint8_t (&annunciators)[kCduAnnunciatorCount],
                std::vector<double>& parameters, int firstRow) {
        return document_.publish(lines, annunciators, parameters, firstRow);
    }
    bool connected() const { return connection_.connected(); }
    bool detected() const { return detected_.load(); }
    // Sends a key string ("EXEC\n") to the CDU service; 0 when not connected or
    // the send failed (the key is dropped).
    int sendKey(const char* key);

    const ProsimCduDocument& document() const { return document_; }

private:
    bool findProgram() const;
    // Receives and parses until the connection ends or the thread is asked to end.
    void receiveDocuments(platform::SocketHandle s);
    // Sleeps `ms`, returning early (false) when the thread is to end.
    bool pause(std::uint32_t ms) const;
    bool ending() const { return endRequested() || !isRunning(); }

    ProsimConnection connection_;
    std::atomic<bool> detected_{false};

    std::vector<char> buffer_;
    XmlReader reader_;
    ProsimCduDocument document_;
};
