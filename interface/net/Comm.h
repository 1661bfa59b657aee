#pragma once
// The transport of one device as the device objects see it. The base does nothing
// and reports success; IPComm is the connection over TCP.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/Sockets.h"

class Comm {
public:
    Comm() = default;
    virtual ~Comm();
    Comm(const Comm&) = delete;
    Comm& operator=(const Comm&) = delete;

    // Takes the connection `socket` (0: none) and writes the device's name, from its
    // descriptor, into `descriptorOut` (`outSize` bytes with the terminator).
    virtual int open(platform::SocketHandle socket, char* descriptorOut, std::size_t outSize) { return 1; }
    virtual int close() { return 1; }
    // Starts ending the connection without waiting for it to be over: further
    // reads and writes are refused at once; the connection ends by itself soon
    // after. The base closes at once.
    virtual void beginClose() { close(); }
    virtual int reset() { return 1; }
    // Binary traffic: up to `size` bytes into `buffer`, the number in `count`.
    virtual int read(void* buffer, int size, int& count) {
        count = 0;
        return 1;
    }
    // Text traffic: one received line into `buffer` (at most size - 1 characters).
    virtual int readLine(char* buffer, int size, int& length) { return 1; }
    virtual int write(const void* data, int length, int& count) { return 1; }
    virtual bool isConnected() { return true; }
    // Whether received bytes or lines wait for the device object's next read.
    virtual bool inputWaiting() { return false; }
    // How long `read` may wait for the first byte; a device sets it around a
    // request whose answer it expects (the default never waits).
    virtual void setReadWait(std::uint32_t ms) {}

    // Set while the connection's reader runs its loop; false at construction and after
    // the device went away.
    std::atomic<bool> alive{false};
    // The device's first message, cut to 127 characters and zero-terminated.
    char descriptor[128] = {};
};
