/*
 * Keeps one TCP socket that a reader thread owns and another thread sends on. open builds and
 * connects the socket in a local variable and takes lock_ just to store it, then raises
 * connected_; close lowers connected_ first, then closes the handle under the lock. send checks
 * both under that lock, so it cannot write to a handle that close has already given back.
 */
#include "interface/aircraft/prosim/ProsimConnection.h"

#include <cstdio>

#include "interface/base/Log.h"

bool ProsimConnection::open(const Setup& setup) {
    platform::SocketHandle s = platform::openTcpSocket();
    if (s == platform::kInvalidSocket) {
        if (setup.reportFailures) std::printf("Error initializing socket %d\n", platform::lastSocketError());
        return false;
    }
    if (setup.keepAlive && (platform::setSocketOption(s, platform::SocketOption::ReuseAddress, 1) != 0 ||
                            platform::setSocketOption(s, platform::SocketOption::KeepAlive, 1) != 0)) {
        if (setup.reportFailures) std::printf("Error setting options %d\n", platform::lastSocketError());
        platform::closeSocket(s);
        return false;
    }
    if (platform::connectSocket(s, service_) != 0) {
        if (setup.reportFailures) std::fprintf(stderr, "Could not connect %d\n", platform::lastSocketError());
        platform::closeSocket(s);
        return false;
    }
    // What cannot go out within a second is dropped rather than holding the main thread.
    platform::setSendTimeout(s, 1000);
    {
        // The old handle is overwritten, not closed, so close has to come before a second open.
        std::lock_guard<std::mutex> guard(lock_);
        socket_ = s;
    }
    writeLog(setup.logTag, "%s", setup.connectedLine);
    connected_.store(true);
    return true;
}

void ProsimConnection::close() {
    connected_.store(false);
    std::lock_guard<std::mutex> guard(lock_);
    if (socket_ != platform::kInvalidSocket) platform::closeSocket(socket_);
    socket_ = platform::kInvalidSocket;
}

void ProsimConnection::shutDown() {
    std::lock_guard<std::mutex> guard(lock_);
    // The handle stays in socket_: the reader still has to close it.
    if (socket_ != platform::kInvalidSocket) platform::shutdownSocket(socket_, platform::ShutdownHow::Both);
}

int ProsimConnection::send(const char* bytes, int length) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!connected_.load() || socket_ == platform::kInvalidSocket) return 0;
    // A partial send counts as failed, though its bytes are out.
    return platform::sendBytes(socket_, bytes, length) == length ? 1 : 0;
}
