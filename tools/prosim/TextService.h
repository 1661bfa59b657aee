#pragma once
// A line-oriented TCP service on loopback: one listening socket and its clients,
// polled from one thread without blocking. Received bytes are cut into lines at
// LF (a CR before it is dropped); a line longer than kMaxLine is handed on cut
// and the rest of it is dropped, so that no client can make the buffer grow.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Sockets.h"

class TextService {
public:
    static constexpr std::size_t kMaxLine = 256;

    // `onLine(line, cut)` for every line a client sends; `onConnect(client)` for
    // every client accepted (to greet it with sendTo).
    TextService(std::uint16_t port, std::function<void(const std::string&, bool)> onLine,
                std::function<void(platform::SocketHandle)> onConnect = {});
    ~TextService() { close(); }

    // False, with the socket error in `error`, when the port cannot be taken.
    bool open(int& error);
    // Closes every client and the listening socket.
    void close();
    bool isOpen() const { return listener_.valid(); }
    std::uint16_t port() const { return port_; }

    // Accepts waiting clients and reads what they sent; never waits.
    void poll();
    // Sends to every client; a client that cannot take it is dropped.
    void broadcast(const std::string& text);
    bool sendTo(platform::SocketHandle client, const std::string& text);
    std::size_t clientCount() const { return clients_.size(); }

private:
    struct Client {
        platform::Socket socket;
        std::string pending;
        bool cutting = false;  // dropping the rest of an over-long line
    };
    void take(Client& client, const char* data, int length);
    void drop(std::size_t index);

    std::uint16_t port_;
    std::function<void(const std::string&, bool)> onLine_;
    std::function<void(platform::SocketHandle)> onConnect_;
    platform::Socket listener_;
    std::vector<Client> clients_;
};

// The line as printable text: control and non-ASCII bytes as \xNN.
std::string printable(const std::string& line);
