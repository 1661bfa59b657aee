#pragma once
// The socket of one connection to a ProSim737 service, shared by the reader
// thread that opens, reads and closes it and the main thread that sends on it.
// The handle is held locked only to replace, send or shut it down, so a send
// never waits for a receive.
#include <atomic>
#include <mutex>

#include "platform/Sockets.h"

class ProsimConnection {
public:
    struct Setup {
        bool keepAlive = false;  // address reuse and keep-alive on the socket
        // A socket that cannot be made, set up or connected is told on the console.
        bool reportFailures = false;
        // The log line of a connection made, written before connected() says so.
        const char* logTag = "";
        const char* connectedLine = "";
    };

    explicit ProsimConnection(platform::Ipv4Endpoint service) : service_(service) {}
    ~ProsimConnection() { close(); }
    ProsimConnection(const ProsimConnection&) = delete;
    ProsimConnection& operator=(const ProsimConnection&) = delete;

    // Reader: connects to the service; false when it could not (nothing stays open).
    bool open(const Setup& setup);
    // Reader: the open socket (kInvalidSocket when none); only the reader replaces it.
    platform::SocketHandle handle() const { return socket_; }
    // Closes the socket; the connection is down.
    void close();
    // Ends a receive that waits on the socket (destruction, before the reader is joined).
    void shutDown();
    // Main thread: sends all `length` bytes; 0 when not connected or the send failed.
    int send(const char* bytes, int length);
    bool connected() const { return connected_.load(); }

private:
    const platform::Ipv4Endpoint service_;
    std::mutex lock_;
    platform::SocketHandle socket_ = platform::kInvalidSocket;
    std::atomic<bool> connected_{false};
};
