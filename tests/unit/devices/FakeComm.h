#pragma once
// A device connection without a socket: what the device reads is queued by the
// test, what it writes is recorded, and a hook can answer writes at once (as a
// panel answers a stored-data read). Reads behave as the TCP connection's: at most
// one queued chunk per read, "nothing yet" apart from "connection over".
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "interface/net/Comm.h"

class FakeComm : public Comm {
public:
    using Bytes = std::vector<std::uint8_t>;

    FakeComm() { alive = true; }

    void push(Bytes bytes) { chunks.push_back(std::move(bytes)); }
    void pushLine(std::string line) { lines.push_back(std::move(line)); }
    void setDescriptor(const char* text) {
        std::memset(descriptor, 0, sizeof descriptor);
        std::strncpy(descriptor, text, sizeof descriptor - 1);
    }

    // A closed fake has no reader left.
    int close() override {
        closed = true;
        alive = false;
        readerRunning = false;
        return 1;
    }
    int read(void* buffer, int size, int& count) override {
        if (closed) return -1;
        if (!chunks.empty()) {
            Bytes& front = chunks.front();
            const int n = static_cast<int>(front.size()) < size ? static_cast<int>(front.size()) : size;
            std::memcpy(buffer, front.data(), static_cast<std::size_t>(n));
            front.erase(front.begin(), front.begin() + n);
            if (front.empty()) chunks.pop_front();
            count = n;
            return 1;
        }
        count = 0;
        return ended ? 1 : 0;
    }
    int readLine(char* buffer, int size, int& length) override {
        length = 0;
        if (lines.empty()) return 0;
        std::string line = lines.front().substr(0, 15);
        lines.pop_front();
        std::strncpy(buffer, line.c_str(), static_cast<std::size_t>(size - 1));
        buffer[size - 1] = 0;
        length = static_cast<int>(std::strlen(buffer));
        return 1;
    }
    int write(const void* data, int length, int& count) override {
        if (closed) return 0;
        const auto* p = static_cast<const std::uint8_t*>(data);
        Bytes bytes(p, p + length);
        writes.push_back(bytes);
        count = refuseWrites ? -1 : length;
        if (onWrite) onWrite(*this, bytes);
        return 1;
    }
    bool isConnected() override { return readerRunning; }
    // With closeWaitsForReader the close is only begun: the reader finishes later
    // (the test clears readerRunning), as a socket's reader does.
    void beginClose() override {
        if (!closeWaitsForReader) {
            close();
            return;
        }
        alive = false;
    }

    // Everything written, as text.
    std::string text() const {
        std::string s;
        for (const Bytes& w : writes) s.append(w.begin(), w.end());
        return s;
    }
    // Writes whose first byte is `first`.
    std::vector<Bytes> writesStartingWith(std::uint8_t first) const {
        std::vector<Bytes> out;
        for (const Bytes& w : writes)
            if (!w.empty() && w[0] == first) out.push_back(w);
        return out;
    }

    std::deque<Bytes> chunks;
    std::deque<std::string> lines;
    std::vector<Bytes> writes;
    std::function<void(FakeComm&, const Bytes&)> onWrite;
    bool ended = false;
    bool closed = false;
    bool readerRunning = true;
    bool refuseWrites = false;
    bool closeWaitsForReader = false;
};

// A 16-byte first-generation message with byte 0 `type` and `bytes` from byte 4 on.
inline FakeComm::Bytes hidMessage(std::uint8_t type, std::initializer_list<std::uint8_t> fromByte4 = {}) {
    FakeComm::Bytes m(16, 0);
    m[0] = type;
    std::size_t i = 4;
    for (std::uint8_t b : fromByte4)
        if (i < 16) m[i++] = b;
    return m;
}

// 32 bytes of panel stored data.
inline FakeComm::Bytes storedData(const char* model, const char* serial, std::uint16_t hw, std::uint16_t sw,
                                  std::uint8_t side) {
    FakeComm::Bytes s(32, 0);
    std::memcpy(s.data(), model, std::strlen(model) < 16 ? std::strlen(model) : 16);
    std::memcpy(s.data() + 16, serial, std::strlen(serial) < 8 ? std::strlen(serial) : 8);
    s[24] = static_cast<std::uint8_t>(hw);
    s[25] = static_cast<std::uint8_t>(hw >> 8);
    s[26] = static_cast<std::uint8_t>(sw);
    s[27] = static_cast<std::uint8_t>(sw >> 8);
    s[28] = side;
    return s;
}

// Answers first-generation stored-data reads from `stored`, as a panel does.
inline void answerHidStoredReads(FakeComm& comm, FakeComm::Bytes stored) {
    comm.onWrite = [stored](FakeComm& c, const FakeComm::Bytes& w) {
        if (w.size() != 16 || w[0] != 52) return;
        FakeComm::Bytes reply(16, 0);
        reply[0] = 52;
        reply[4] = w[4];
        reply[5] = w[5];
        for (int i = 0; i < w[5] && w[4] + i < 32 && 6 + i < 16; ++i) reply[6 + i] = stored[w[4] + i];
        c.push(reply);
    };
}

// Answers second-generation stored-data reads and switch-state questions.
inline void answerWinUsb(FakeComm& comm, FakeComm::Bytes stored, std::vector<int> switchStates = {}) {
    comm.onWrite = [stored, switchStates](FakeComm& c, const FakeComm::Bytes& w) {
        if (w.size() == 11 && w[0] == 0x0E) {
            FakeComm::Bytes reply(11, 0);
            reply[0] = 0x0E;
            reply[1] = w[1];
            reply[2] = w[2];
            for (int i = 0; i < w[2] && w[1] + i < 32 && i < 8; ++i) reply[3 + i] = stored[w[1] + i];
            c.push(reply);
        } else if (w.size() == 2 && w[0] == 0x05) {
            const int state = w[1] < switchStates.size() ? switchStates[w[1]] : 0;
            c.push({static_cast<std::uint8_t>(0x05 | (state << 4)), w[1], 0});
        }
    };
}
