#pragma once
// A cockpit device without hardware: impersonates any kind of the device table
// over TCP. It sends its descriptor (with identification fields for the text
// devices), answers stored-data reads and switch-state questions, sends inputs on
// command (switches, encoders, axes, values, key lines) and keep-alives, and
// records every output the system sends, decoded: run flag, keep-alive settings
// and echoes, LEDs, digits, values, channels, stored-data writes, text lines.
//
// It speaks the wire protocols from the device's side and shares no code with the
// system's device layer, so that tests catch a disagreement with the protocol
// rather than repeat it.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vdev {

enum class Family { FirstGeneration, SecondGeneration, Text };

struct KindInfo {
    const char* model;       // name on the command line and in the stored data
    const char* descriptor;  // what the device sends first (text devices add their fields)
    Family family;
    int switches, rotaries, axes, values, leds;
};
// The kind named `model` (case-insensitive), or null.
const KindInfo* findKind(const std::string& model);
const std::vector<KindInfo>& kinds();

struct Options {
    std::string model = "APL737";
    std::string host = "127.0.0.1";
    std::uint16_t port = 9000;
    // Sent instead of the kind's descriptor when not empty (sent as it is).
    std::string descriptor;
    // False: connect and send nothing (a device that never introduces itself).
    bool sendDescriptor = true;
    // Binary panels: the 32 bytes of stored data are built from these.
    std::string storedModel;  // empty: the kind's model
    std::string serial = "0000001";
    std::uint16_t hwVersion = 0x0100;
    std::uint16_t swVersion = 0x0100;
    std::uint8_t side = 1;
    bool answerStoredReads = true;
    bool answerSwitchQueries = true;
    // Second generation: bytes per input message; 0 takes what the system expects
    // for the stored model and firmware (3 for some older firmware, else 10).
    int inputLength = 0;
    // Text devices: the identification fields after the name.
    bool identification = true;
    std::string alias;  // empty: the kind's model
    std::string hwver = "1.0.0";
    std::string swver = "1.00";
    int type = 0;
};

struct Output {
    enum Kind {
        RunFlag,            // a: flag
        KeepAliveSettings,  // a: timer, b: retries, c: restart
        KeepAliveEcho,      // our keep-alive came back unchanged
        Restart,
        Leds,               // first generation: bytes = the 8-byte bitmap
        Digits,             // first generation: a = change mask; bytes = 12 nibble bytes
        Values,             // first generation: a = change mask; bytes = 12 value bytes
        Channel,            // a: channel, b: value
        WriteStored,        // a: address, bytes: data
        ReadStored,         // a: address, b: length
        Led,                // second generation: a: index (255 all), b: on
        Digit,              // second generation: a: position, b: value
        SwitchQuery,        // a: index
        Value,              // second generation: a: index, b: new value, c: previous minus new
        Backlight,          // second generation: a: on
        Pair,               // a, b, c
        TextLine,           // text: the line without "\n" (a "\r" stays)
        Other,
    };
    Kind kind = Other;
    int a = 0, b = 0, c = 0;
    std::vector<std::uint8_t> bytes;  // the whole message as received (text: the line)
    std::string text;

    std::string describe() const;
};

class VirtualDevice {
public:
    explicit VirtualDevice(Options options);
    ~VirtualDevice();
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

    // Connects, sends the descriptor and starts receiving. False when the kind is
    // unknown or the connection failed.
    bool connect();
    // Closes the connection (the system sees the device go).
    void disconnect();
    bool isConnected() const { return socket_ >= 0 && !peerClosed_.load(); }
    // The system ended the connection.
    bool peerClosed() const { return peerClosed_.load(); }

    const KindInfo& kind() const { return *kind_; }
    const Options& options() const { return options_; }
    std::string descriptorText() const;
    int inputLength() const;

    // Inputs. Each sends one message (or line) at once; false when it could not.
    bool setSwitch(int index, int state);
    bool turn(int encoder, int steps);
    bool moveAxis(int index, int value);
    bool setValue(int index, int value);
    bool pressKey(int index);                 // text: "KEY:n"
    bool sendLine(const std::string& line);   // text: the line and "\n"
    bool sendKeepAlive(int retry = 0);        // binary: a keep-alive message; text: "KA"
    bool sendRaw(const void* data, std::size_t length);
    // Second generation: the state that a switch-state question gets, without
    // sending anything.
    void presetSwitch(int index, int state);

    // Outputs.
    std::vector<Output> outputs() const;
    std::size_t outputCount() const;
    std::vector<std::uint8_t> receivedBytes() const;
    // Waits until `ready` holds (checked under the lock after each message) or
    // `timeoutMs` passed; returns whether it held.
    bool waitFor(const std::function<bool(const std::vector<Output>&)>& ready, std::uint32_t timeoutMs) const;
    bool waitForCount(std::size_t count, std::uint32_t timeoutMs) const;
    bool waitForClose(std::uint32_t timeoutMs) const;
    // Called on the receiving thread for every decoded output.
    void setOutputCallback(std::function<void(const Output&)> callback);

    // The device's state as the outputs left it.
    int runFlag() const;
    int led(int index) const;         // -1: never set
    int digit(int position) const;    // -1: never set
    int channel(int number) const;    // -1: never set
    int value(int index) const;
    std::array<std::uint8_t, 32> storedData() const;
    int keepAliveEchoes() const;

private:
    void receive();
    void decode();  // under the lock
    void decodeFirst(const std::uint8_t* m);
    std::size_t decodeSecond(const std::uint8_t* m, std::size_t available);
    void decodeText(const std::string& line);
    void record(Output out);
    bool sendPadded(const std::uint8_t* message, int length);
    bool sendFirst(const std::array<std::uint8_t, 16>& m);

    Options options_;
    const KindInfo* kind_ = nullptr;
    std::atomic<std::intptr_t> socket_{-1};
    std::thread receiver_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> peerClosed_{false};
    std::mutex sendLock_;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<Output> outputs_;
    std::vector<std::uint8_t> received_;
    std::vector<std::uint8_t> pending_;
    std::function<void(const Output&)> callback_;
    std::array<std::uint8_t, 32> stored_{};
    int runFlag_ = -1;
    std::array<int, 64> leds_;
    std::array<int, 24> digits_;
    std::array<int, 16> channels_;
    std::array<int, 64> values_{};
    std::array<std::uint8_t, 128> switchStates_{};
    std::array<std::int16_t, 6> axes_{};
    std::array<std::int16_t, 6> valueInputs_{};
    std::uint8_t switchBitmap_[12] = {};
    std::vector<std::vector<std::uint8_t>> keepAlivesSent_;
    int keepAliveEchoes_ = 0;
    std::uint8_t keepAliveCounter_ = 0;
};

}  // namespace vdev
