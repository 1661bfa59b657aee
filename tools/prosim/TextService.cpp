#include "tools/prosim/TextService.h"

#include <cstdio>

TextService::TextService(std::uint16_t port, std::function<void(const std::string&, bool)> onLine,
                         std::function<void(platform::SocketHandle)> onConnect)
    : port_(port), onLine_(std::move(onLine)), onConnect_(std::move(onConnect)) {}

bool TextService::open(int& error) {
    error = 0;
    platform::Socket s(platform::openTcpSocket());
    if (!s.valid()) {
        error = platform::lastSocketError();
        return false;
    }
#ifndef _WIN32
    // A restart must not wait for the old connections' TIME_WAIT; on Windows the
    // option would let a second program take the same port, so it stays off there.
    platform::setSocketOption(s.get(), platform::SocketOption::ReuseAddress, 1);
#endif
    if (platform::bindSocket(s.get(), platform::loopbackAddress(port_)) != 0 || platform::listenSocket(s.get(), 8) != 0) {
        error = platform::lastSocketError();
        return false;
    }
    listener_ = std::move(s);
    return true;
}

void TextService::close() {
    // The listener first: a client that reconnects the moment it is dropped must
    // be refused, not accepted into a backlog that is about to be reset.
    listener_.close();
    clients_.clear();
}

void TextService::poll() {
    if (!listener_.valid()) return;
    while (platform::waitReadable(listener_.get(), 0) > 0) {
        platform::Socket client(platform::acceptSocket(listener_.get()));
        if (!client.valid()) break;
        // A client that stops reading must not stop the whole program.
        platform::setSendTimeout(client.get(), 2000);
        const platform::SocketHandle handle = client.get();
        clients_.push_back(Client{std::move(client), {}, false});
        if (onConnect_) onConnect_(handle);
    }
    for (std::size_t i = 0; i < clients_.size();) {
        bool gone = false;
        // Bounded per pass, so that a client that floods cannot starve the others.
        for (int reads = 0; reads < 16 && platform::waitReadable(clients_[i].socket.get(), 0) > 0; ++reads) {
            char buffer[1024];
            const int n = platform::receiveBytes(clients_[i].socket.get(), buffer, sizeof buffer);
            if (n <= 0) {
                gone = true;
                break;
            }
            take(clients_[i], buffer, n);
        }
        if (gone)
            drop(i);
        else
            ++i;
    }
}

void TextService::take(Client& client, const char* data, int length) {
    for (int i = 0; i < length; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (!client.cutting) {
                if (!client.pending.empty() && client.pending.back() == '\r') client.pending.pop_back();
                onLine_(client.pending, false);
            }
            client.pending.clear();
            client.cutting = false;
        } else if (!client.cutting) {
            client.pending.push_back(c);
            if (client.pending.size() >= kMaxLine) {
                onLine_(client.pending, true);
                client.pending.clear();
                client.cutting = true;
            }
        }
    }
}

void TextService::drop(std::size_t index) { clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index)); }

bool TextService::sendTo(platform::SocketHandle client, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const int n = platform::sendBytes(client, text.data() + sent, static_cast<int>(text.size() - sent));
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void TextService::broadcast(const std::string& text) {
    for (std::size_t i = 0; i < clients_.size();) {
        if (sendTo(clients_[i].socket.get(), text))
            ++i;
        else
            drop(i);
    }
}

std::string printable(const std::string& line) {
    std::string out;
    for (unsigned char c : line) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}
