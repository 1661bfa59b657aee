#pragma once
// What the device fuzz targets feed: a core with the Default profile loaded on a
// link that plays a quiet simulator, and a device of a chosen kind whose
// connection hands out the fuzz input as its received bytes or lines. Inputs
// then travel the whole way the program takes them: the device's parsing, the
// core's ProcessInput, the profile's bindings and the link's actions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "interface/core/Core.h"
#include "interface/devices/Device.h"
#include "interface/net/Comm.h"
#include "interface/simlink/FSComm.h"

namespace fuzz {

// A simulator that takes every event and changes nothing.
class QuietLink : public FSComm {
public:
    QuietLink() : FSComm(Simulator::FSX) { running = 1; }
    void SetDataDefinition(const OutputRow* table, int count) override { AllocateValues(table, count); }
    int ReadOutputs() override {
        DecodeOutputs(true);
        return 1;
    }
    int CheckConnection() override { return 1; }
    int TransmitEvent(std::uint32_t, std::int32_t) override { return 1; }
};

// A connection whose received traffic is the fuzz input: binary reads take at
// most `chunk` bytes at a time, text reads take it line by line.
class InputComm : public Comm {
public:
    InputComm(const std::uint8_t* data, std::size_t size, std::size_t chunk)
        : data_(data), size_(size), chunk_(chunk ? chunk : 1) {
        alive = true;
    }
    int read(void* buffer, int size, int& count) override {
        if (at_ >= size_) {
            count = 0;
            return 0;
        }
        const std::size_t n = std::min({static_cast<std::size_t>(size > 0 ? size : 0), size_ - at_, chunk_});
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        count = static_cast<int>(n);
        return 1;
    }
    int readLine(char* buffer, int size, int& length) override {
        length = 0;
        if (at_ >= size_ || size <= 0) return 0;
        const std::uint8_t* end = static_cast<const std::uint8_t*>(std::memchr(data_ + at_, '\n', size_ - at_));
        const std::size_t lineEnd = end ? static_cast<std::size_t>(end - data_) : size_;
        // As the connection does: at most 15 characters, cut at a zero byte.
        std::size_t n = 0;
        while (n < 15 && static_cast<int>(n) < size - 1 && at_ + n < lineEnd && data_[at_ + n] != 0) {
            buffer[n] = static_cast<char>(data_[at_ + n]);
            ++n;
        }
        buffer[n] = 0;
        length = static_cast<int>(n);
        at_ = lineEnd + 1;
        return 1;
    }
    int write(const void*, int length, int& count) override {
        count = length;
        return 1;
    }
    bool isConnected() override { return true; }
    bool done() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t chunk_;
    std::size_t at_ = 0;
};

// A core linked to the quiet simulator with the Default profile's maps loaded.
class Cockpit {
public:
    Cockpit() {
        core_.setLinkFinder([] { return std::make_unique<QuietLink>(); });
        core_.krinterface_process();  // links
        core_.simulatorLink()->titleChanged = 1;
        core_.krinterface_process();  // the aircraft: the Default profile
    }
    // Places a device of `kind` and feeds it the input (given as its connection)
    // until the input is used up or `passes` polls went by.
    void fly(int kind, const std::uint8_t* data, std::size_t size, std::size_t chunk, int passes) {
        Device* placed = core_.devices().createDevice(kind);
        if (!placed) return;
        placed->kindId = kind;
        auto comm = std::make_unique<InputComm>(data, size, chunk);
        InputComm* input = comm.get();
        placed->connection = std::move(comm);
        placed->connected = 1;
        core_.loadDeviceMaps(*placed, "fuzz");
        auto handler = [this](Device& d, int type, int index, int value) { core_.ProcessInput(d, type, index, value); };
        for (int i = 0; i < passes && !input->done(); ++i) placed->pollInputs(handler);
        // A few more polls: what the device queued from the last bytes comes out.
        for (int i = 0; i < 4; ++i) placed->pollInputs(handler);
        core_.destroyProfileAndLink();
        core_.devices().destroyAll();
    }
    Core& core() { return core_; }

private:
    Core core_;
};

}  // namespace fuzz
