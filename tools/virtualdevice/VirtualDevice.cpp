/*
 * Plays the device end of a TCP connection: it connects out, announces itself with a descriptor,
 * sends switch, encoder, axis and value input, and decodes what comes back. A receiver thread
 * appends bytes to pending_, decode() cuts them into messages by protocol family, and each message
 * may change the stored state or be answered before it ends in record(), which calls the callback
 * and wakes waiting threads. lock_ guards the decoded state, sendLock_ the sends and the shutdown;
 * where both are held, lock_ is taken first. connect() comes before sending, and disconnect() ends
 * the thread before it closes the socket.
 */
#include "tools/virtualdevice/VirtualDevice.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/Sockets.h"

namespace vdev {

namespace {

using Clock = std::chrono::steady_clock;

// findKind() hands out pointers into this table and searches it with upper-case input, so model
// names here must be upper case. The first row doubles as the protocol fallback in connect() for a
// device with its own descriptor and an unknown model.
const std::vector<KindInfo> kKinds = {
    {"APL737", "Kestrova APL737", Family::FirstGeneration, 40, 7, 0, 6, 17},
    {"APL737R", "Kestrova APL737R", Family::FirstGeneration, 40, 7, 0, 6, 17},
    {"CRD737", "Kestrova CRD737", Family::FirstGeneration, 0, 0, 0, 0, 0},
    {"NRD737", "Kestrova NRD737", Family::SecondGeneration, 4, 2, 0, 6, 0},
    {"XPD737", "Kestrova XPD737", Family::SecondGeneration, 0, 0, 0, 0, 0},
    {"DSP737", "Kestrova DSP737", Family::FirstGeneration, 40, 6, 0, 0, 0},
    {"IBD737", "Kestrova IBD737", Family::SecondGeneration, 76, 8, 0, 0, 64},
    {"TQD737", "Kestrova TQD737", Family::SecondGeneration, 0, 0, 0, 0, 0},
    {"GDP190", "Kestrova GDP190", Family::SecondGeneration, 72, 11, 0, 0, 0},
    {"FMT", "Kestrova FMT", Family::Text, 69, 0, 0, 0, 5},
    {"FMT7", "Kestrova FMT7", Family::Text, 69, 0, 0, 0, 5},
    {"FMTA320", "Kestrova FMTA320", Family::Text, 74, 0, 0, 0, 5},
    {"IOC", "Kestrova IOC", Family::Text, 9, 0, 10, 0, 1},
    {"IOX", "Kestrova Multi I/O Unit", Family::SecondGeneration, 64, 6, 6, 0, 64},
};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void putU16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void putU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getU32(const std::uint8_t* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

bool parseHost(const std::string& host, std::uint16_t port, platform::Ipv4Endpoint& out) {
    if (host == "localhost") {
        out = platform::loopbackAddress(port);
        return true;
    }
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return false;
    out = platform::Ipv4Endpoint{{static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                  static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)},
                                 port};
    return true;
}

// Length of a second-generation message from the system, by its command.
std::size_t secondLength(std::uint8_t first) {
    switch (first & 0x0F) {
    case 0: return 6;    // keep-alive echo
    case 6: return 10;   // value
    case 14: return 11;  // stored data
    // Other commands, known or not, count as two bytes. A longer one needs a case here, or its
    // remaining bytes would be decoded as the next message.
    default: return 2;
    }
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x ", v);
        s += b;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

}  // namespace

const std::vector<KindInfo>& kinds() { return kKinds; }

const KindInfo* findKind(const std::string& model) {
    const std::string wanted = upper(model);
    for (const KindInfo& k : kKinds)
        if (wanted == k.model) return &k;
    return nullptr;
}

std::string Output::describe() const {
    char line[160];
    switch (kind) {
    case RunFlag: std::snprintf(line, sizeof line, "run flag %d", a); break;
    case KeepAliveSettings:
        std::snprintf(line, sizeof line, "keep-alive settings timer=%d retries=%d restart=%d", a, b, c);
        break;
    case KeepAliveEcho: return "keep-alive answered";
    case Restart: return "restart";
    case Leds: {
        std::string on;
        for (int i = 0; i < 64; ++i)
            if (bytes.size() >= 12 && ((bytes[4 + i / 8] >> (i % 8)) & 1)) on += " " + std::to_string(i);
        return "LEDs on:" + (on.empty() ? std::string(" none") : on);
    }
    case Digits: {
        std::string s = "digits";
        for (int p = 0; p < 24; ++p) {
            if (!((static_cast<std::uint32_t>(a) >> p) & 1) || bytes.size() < 16) continue;
            // Two positions share a byte, the even one in the low half: position 5 is the high
            // half of byte 6. The value 15 is shown as a blank.
            const int v = (bytes[4 + p / 2] >> ((p % 2) * 4)) & 0x0F;
            s += " " + std::to_string(p) + "=" + (v == 15 ? std::string("_") : std::to_string(v));
        }
        return s;
    }
    case Values: {
        std::string s = "values";
        for (int i = 0; i < 6; ++i)
            if (((static_cast<std::uint32_t>(a) >> i) & 1) && bytes.size() >= 16)
                s += " " + std::to_string(i) + "=" + std::to_string(bytes[4 + 2 * i] | (bytes[5 + 2 * i] << 8));
        return s;
    }
    case Channel: std::snprintf(line, sizeof line, "channel %d = %d", a, b); break;
    case WriteStored: std::snprintf(line, sizeof line, "stored data write at %d: %s", a, hex(bytes).c_str()); break;
    case ReadStored: std::snprintf(line, sizeof line, "stored data read at %d, %d bytes", a, b); break;
    case Led: std::snprintf(line, sizeof line, "LED %d %s", a, b ? "on" : "off"); break;
    case Digit:
        std::snprintf(line, sizeof line, "digit %d = %s", a, b == 15 ? "_" : std::to_string(b).c_str());
        break;
    case SwitchQuery: std::snprintf(line, sizeof line, "switch %d state asked", a); break;
    case Value: std::snprintf(line, sizeof line, "value %d = %d (change %d)", a, b, -c); break;
    case Backlight: std::snprintf(line, sizeof line, "lighting %s", a ? "on" : "off"); break;
    case Pair: std::snprintf(line, sizeof line, "pair %d %d %d", a, b, c); break;
    case TextLine: return "text \"" + text + "\"";
    default: return "message " + hex(bytes);
    }
    return line;
}

VirtualDevice::VirtualDevice(Options options) : options_(std::move(options)) {
    // Stays null for an unknown model; connect() then needs a descriptor from the options. The -1
    // fills below mean that nothing has been received yet.
    kind_ = findKind(options_.model);
    leds_.fill(-1);
    digits_.fill(-1);
    channels_.fill(-1);
    const std::string model = options_.storedModel.empty() && kind_ ? kind_->model : options_.storedModel;
    // Layout: model in bytes 0 to 15, serial in 16 to 23, then hardware and software version (two
    // bytes each, low byte first) and side. The limits 15 and 7 leave the last byte of each text
    // field unwritten, so long text cannot run into the next field.
    std::memcpy(stored_.data(), model.data(), std::min<std::size_t>(model.size(), 15));
    std::memcpy(stored_.data() + 16, options_.serial.data(), std::min<std::size_t>(options_.serial.size(), 7));
    putU16(stored_.data() + 24, options_.hwVersion);
    putU16(stored_.data() + 26, options_.swVersion);
    stored_[28] = options_.side;
}

VirtualDevice::~VirtualDevice() { disconnect(); }

std::string VirtualDevice::descriptorText() const {
    if (!options_.descriptor.empty()) return options_.descriptor;
    if (!kind_) return {};
    std::string text = kind_->descriptor;
    if (kind_->family == Family::Text && options_.identification) {
        char fields[256];
        std::snprintf(fields, sizeof fields, " alias=%s serial=%s hwver=%s swver=%s type=%d",
                      (options_.alias.empty() ? std::string(kind_->model) : options_.alias).c_str(),
                      options_.serial.c_str(), options_.hwver.c_str(), options_.swver.c_str(), options_.type);
        text += fields;
    }
    return text;
}

int VirtualDevice::inputLength() const {
    if (options_.inputLength > 0) return std::min(options_.inputLength, 16);
    // As the system expects it for this stored model and firmware.
    struct Row {
        const char* model;
        std::uint16_t below;
    };
    // The model is compared with the stored bytes, which the system can rewrite, while the version
    // comes from the options. IBD737 with version 0x0105 gives 3 bytes, with 0x0106 it gives 10.
    static const Row rows[] = {{"APL737E", 0x0103}, {"APL737", 0x0127}, {"DSP737", 0x0124}, {"IBD737", 0x0106}};
    char model[16] = {};
    std::memcpy(model, stored_.data(), 15);
    for (const Row& r : rows)
        if (std::strcmp(model, r.model) == 0 && options_.swVersion < r.below) return 3;
    return 10;
}

bool VirtualDevice::connect() {
    if (!kind_ && options_.descriptor.empty()) return false;
    // decode() and the input methods use kind_ without a null test, so it must be set from here
    // on.
    if (!kind_) kind_ = &kKinds[0];
    platform::Ipv4Endpoint remote;
    if (!parseHost(options_.host, options_.port, remote)) return false;
    platform::SocketHandle s = platform::openTcpSocket();
    if (s == platform::kInvalidSocket) return false;
    if (platform::connectSocket(s, remote) != 0) {
        platform::closeSocket(s);
        return false;
    }
    platform::setSocketOption(s, platform::SocketOption::NoDelay, 1);
    // The receiver uses socket_ and stop_ at once, so both are set before it starts; a stop_ still
    // true from an earlier disconnect() would end it immediately.
    socket_ = s;
    stop_ = false;
    peerClosed_ = false;
    receiver_ = std::thread([this] { receive(); });
    if (!options_.sendDescriptor) return true;
    const std::string descriptor = descriptorText();
    return sendRaw(descriptor.data(), descriptor.size());
}

void VirtualDevice::disconnect() {
    // The receiver's wait has a timeout, so it sees stop_ even when nothing arrives. The join
    // comes before the close because the thread still uses the handle. Do not call this from the
    // output callback: that runs on the receiver thread, which cannot join itself. A second call
    // finds no thread and no socket and does nothing more.
    stop_ = true;
    if (receiver_.joinable()) receiver_.join();
    std::lock_guard<std::mutex> guard(sendLock_);
    if (socket_ >= 0) {
        platform::shutdownSocket(socket_, platform::ShutdownHow::Both);
        platform::closeSocket(socket_);
        socket_ = -1;
    }
}

void VirtualDevice::receive() {
    std::uint8_t buffer[1024];
    while (!stop_) {
        const int ready = platform::waitReadable(socket_, 20);
        if (ready == 0) continue;
        const int n = ready < 0 ? -1 : platform::receiveBytes(socket_, buffer, sizeof buffer);
        if (n <= 0) {
            // The system ended the connection: close this side too, as a device does.
            {
                // Shut down but not closed: socket_ keeps the handle until disconnect(). sendLock_
                // is released before lock_ is taken, because a reply sent from decode() holds
                // lock_ and then takes sendLock_; nesting them the other way here could deadlock.
                std::lock_guard<std::mutex> guard(sendLock_);
                platform::shutdownSocket(socket_, platform::ShutdownHow::Both);
            }
            std::lock_guard<std::mutex> guard(lock_);
            // Set under lock_, so waitForClose() cannot miss it between its test and its wait.
            peerClosed_ = true;
            changed_.notify_all();
            return;
        }
        std::lock_guard<std::mutex> guard(lock_);
        received_.insert(received_.end(), buffer, buffer + n);
        pending_.insert(pending_.end(), buffer, buffer + n);
        decode();
    }
}

void VirtualDevice::record(Output out) {
    // Runs on the receiver thread with lock_ held, so the callback must not call anything that
    // takes lock_, such as outputs() or led(): the mutex is not recursive. It comes before the
    // move, while out still has its contents.
    if (callback_) callback_(out);
    outputs_.push_back(std::move(out));
    changed_.notify_all();
}

void VirtualDevice::decode() {
    // Counts consumed bytes, which are erased once at the end; an incomplete message stays for the
    // next read. 40 pending first-generation bytes give two messages and leave 8.
    std::size_t used = 0;
    switch (kind_->family) {
    case Family::FirstGeneration:
        while (pending_.size() - used >= 16) {
            decodeFirst(pending_.data() + used);
            used += 16;
        }
        break;
    case Family::SecondGeneration:
        while (used < pending_.size()) {
            const std::size_t n = decodeSecond(pending_.data() + used, pending_.size() - used);
            if (n == 0) break;
            used += n;
        }
        break;
    case Family::Text:
        for (;;) {
            auto end = std::find(pending_.begin() + static_cast<std::ptrdiff_t>(used), pending_.end(), '\n');
            if (end == pending_.end()) break;
            decodeText(std::string(pending_.begin() + static_cast<std::ptrdiff_t>(used), end));
            used = static_cast<std::size_t>(end - pending_.begin()) + 1;
        }
        break;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
}

void VirtualDevice::decodeFirst(const std::uint8_t* m) {
    Output out;
    out.bytes.assign(m, m + 16);
    // Bytes 1 to 3 form a 24-bit mask, low byte first. In value and digit messages it marks the
    // slots that are carried; the others keep their earlier state. The payload starts at byte 4.
    const std::uint32_t mask = m[1] | (m[2] << 8) | (m[3] << 16);
    switch (m[0]) {
    case 0: {
        // Type 0 serves two purposes. A message equal to one listed by sendKeepAlive() is its
        // echo; other content is read as settings. The entry is erased so the same echo does not
        // count twice.
        auto sent = std::find(keepAlivesSent_.begin(), keepAlivesSent_.end(), out.bytes);
        if (sent != keepAlivesSent_.end()) {
            keepAlivesSent_.erase(sent);
            ++keepAliveEchoes_;
            out.kind = Output::KeepAliveEcho;
        } else {
            out.kind = Output::KeepAliveSettings;
            out.a = m[4] | (m[5] << 8);
            out.b = m[6] | (m[7] << 8);
            out.c = m[8];
        }
        break;
    }
    case 4: out.kind = Output::Restart; break;
    case 8:
        out.kind = Output::RunFlag;
        out.a = runFlag_ = m[4];
        break;
    case 24:
        out.kind = Output::Values;
        out.a = static_cast<int>(mask);
        // Values are 16 bits, low byte first: with mask bit 1 set, 0x34 0x12 in bytes 6 and 7
        // makes value 1 0x1234.
        for (int i = 0; i < 6; ++i)
            if ((mask >> i) & 1) values_[static_cast<std::size_t>(i)] = m[4 + 2 * i] | (m[5 + 2 * i] << 8);
        break;
    case 28:
        out.kind = Output::Leds;
        // All 64 LEDs are replaced, whatever the mask holds.
        for (int i = 0; i < 64; ++i) leds_[static_cast<std::size_t>(i)] = (m[4 + i / 8] >> (i % 8)) & 1;
        break;
    case 32:
        out.kind = Output::Digits;
        out.a = static_cast<int>(mask);
        for (int p = 0; p < 24; ++p)
            if ((mask >> p) & 1) digits_[static_cast<std::size_t>(p)] = (m[4 + p / 2] >> ((p % 2) * 4)) & 0x0F;
        break;
    case 40: {
        out.kind = Output::Channel;
        int channel = -1;
        // With several mask bits set the highest channel wins; with none it stays -1 and nothing
        // is stored. Bytes 4 to 15 have room for channels 0 to 11, so a higher one is reported
        // with 0.
        for (int c = 0; c < 24; ++c)
            if ((mask >> c) & 1) channel = c;
        out.a = channel;
        out.b = channel >= 0 && channel <= 11 ? m[4 + channel] : 0;
        if (channel >= 0 && channel < 16) channels_[static_cast<std::size_t>(channel)] = out.b;
        break;
    }
    case 48: {
        out.kind = Output::WriteStored;
        out.a = m[4];
        // Ten data bytes are what fits after the 6-byte header. The bytes of the Output become the
        // data alone, which is what describe() prints. Data past stored byte 31 is dropped:
        // address 30 with length 4 writes bytes 30 and 31.
        const int length = std::min<int>(m[5], 10);
        out.bytes.assign(m + 6, m + 6 + length);
        for (int i = 0; i < length && m[4] + i < 32; ++i) stored_[static_cast<std::size_t>(m[4] + i)] = m[6 + i];
        break;
    }
    case 52: {
        out.kind = Output::ReadStored;
        out.a = m[4];
        out.b = m[5];
        if (options_.answerStoredReads) {
            std::array<std::uint8_t, 16> reply{};
            reply[0] = 52;
            reply[4] = m[4];
            reply[5] = m[5];
            for (int i = 0; i < std::min<int>(m[5], 10) && m[4] + i < 32; ++i)
                reply[static_cast<std::size_t>(6 + i)] = stored_[static_cast<std::size_t>(m[4] + i)];
            sendFirst(reply);
        }
        break;
    }
    default: break;
    }
    record(std::move(out));
}

std::size_t VirtualDevice::decodeSecond(const std::uint8_t* m, std::size_t available) {
    const std::size_t length = secondLength(m[0]);
    // Zero tells decode() to wait for more bytes; nothing has been changed or recorded yet.
    if (available < length) return 0;
    Output out;
    out.bytes.assign(m, m + length);
    // The low half of the first byte is the command, the high half a parameter: 0x72 0x03 is
    // command 2 with parameter 7, so digit 3 shows 7.
    const int param = m[0] >> 4;
    switch (m[0] & 0x0F) {
    case 0:
        out.kind = Output::KeepAliveEcho;
        ++keepAliveEchoes_;
        break;
    case 1:
        out.kind = Output::Led;
        out.a = m[1];
        out.b = param & 1;
        // 255 addresses all LEDs at once; 64 to 254 are recorded but change no state.
        if (m[1] == 255)
            leds_.fill(out.b);
        else if (m[1] < 64)
            leds_[m[1]] = out.b;
        break;
    case 2:
        out.kind = Output::Digit;
        out.a = m[1];
        out.b = param;
        if (m[1] < 24) digits_[m[1]] = param;
        break;
    case 5: {
        out.kind = Output::SwitchQuery;
        out.a = m[1];
        if (options_.answerSwitchQueries) {
            // The state goes into the high half: 0x15 for state 1, 0x05 for 0. The mask keeps the
            // lookup within 128 states, while the reply carries the number as asked. It goes out
            // as 3 bytes, without the padding of sendPadded().
            const std::uint8_t reply[3] = {static_cast<std::uint8_t>(5 | ((switchStates_[m[1] & 127] & 1) << 4)), m[1],
                                           0};
            sendRaw(reply, sizeof reply);
        }
        break;
    }
    case 6:
        out.kind = Output::Value;
        out.a = m[1];
        out.b = static_cast<std::int32_t>(getU32(m + 2));
        out.c = static_cast<std::int32_t>(getU32(m + 6));
        if (m[1] < 64) values_[m[1]] = out.b;
        break;
    case 7:
        out.kind = Output::Channel;
        out.a = param;
        out.b = m[1];
        channels_[static_cast<std::size_t>(param)] = m[1];
        break;
    case 8:
        out.kind = Output::Backlight;
        out.a = param & 1;
        break;
    case 9:
        out.kind = Output::Pair;
        out.a = param;
        out.b = m[1] & 1;
        out.c = (m[1] >> 1) & 1;
        break;
    case 10: out.kind = Output::Restart; break;
    case 14: {
        const int address = m[1];
        // The 11-byte message has 3 bytes of header and so at most 8 of data. Parameter bit 0
        // tells a write from a read.
        const int count = std::min<int>(m[2], 8);
        if (param & 1) {
            out.kind = Output::WriteStored;
            out.a = address;
            out.bytes.assign(m + 3, m + 3 + count);
            for (int i = 0; i < count && address + i < 32; ++i)
                stored_[static_cast<std::size_t>(address + i)] = m[3 + i];
        } else {
            out.kind = Output::ReadStored;
            out.a = address;
            out.b = m[2];
            if (options_.answerStoredReads) {
                std::uint8_t reply[11] = {0x0E, m[1], m[2]};
                for (int i = 0; i < count && address + i < 32; ++i)
                    reply[3 + i] = stored_[static_cast<std::size_t>(address + i)];
                sendRaw(reply, sizeof reply);
            }
        }
        break;
    }
    case 15:
        out.kind = Output::RunFlag;
        out.a = runFlag_ = param & 1;
        break;
    default: break;
    }
    record(std::move(out));
    return length;
}

// LED and V lines update the state but stay recorded as TextLine. LED states are kept as the
// number received, not reduced to 0 or 1, and sscanf ignores what follows the second number.
// Indexes outside 0 to 63 are recorded but not stored.
void VirtualDevice::decodeText(const std::string& line) {
    Output out;
    out.kind = Output::TextLine;
    out.text = line;
    out.bytes.assign(line.begin(), line.end());
    if (line == "KA") {
        out.kind = Output::KeepAliveEcho;
        ++keepAliveEchoes_;
    }
    int index = 0, state = 0;
    if (std::sscanf(line.c_str(), "LED%d:%d", &index, &state) == 2 && index >= 0 && index < 64)
        leds_[static_cast<std::size_t>(index)] = state;
    if (std::sscanf(line.c_str(), "V%d=%d", &index, &state) == 2 && index >= 0 && index < 64)
        values_[static_cast<std::size_t>(index)] = state;
    record(std::move(out));
}

// One lock spans the test and the send, so disconnect() cannot close the socket in between and two
// threads' messages do not mix. lock_ may already be held here, as for replies from the decoders,
// so nothing may take lock_ while holding sendLock_. A partial send counts as a failure.
bool VirtualDevice::sendRaw(const void* data, std::size_t length) {
    std::lock_guard<std::mutex> guard(sendLock_);
    if (socket_ < 0) return false;
    const int n = platform::sendBytes(socket_, data, static_cast<int>(length));
    return n == static_cast<int>(length);
}

bool VirtualDevice::sendFirst(const std::array<std::uint8_t, 16>& m) { return sendRaw(m.data(), m.size()); }

// Sends exactly inputLength() bytes: a shorter message is filled with zeros, a longer one cut. A
// 2-byte switch message gets 8 zero bytes at length 10 and one at length 3.
bool VirtualDevice::sendPadded(const std::uint8_t* message, int length) {
    std::uint8_t bytes[16] = {};
    const int n = inputLength();
    std::memcpy(bytes, message, static_cast<std::size_t>(std::min(length, n)));
    return sendRaw(bytes, static_cast<std::size_t>(n));
}

bool VirtualDevice::setSwitch(int index, int state) {
    state = state ? 1 : 0;
    switch (kind_->family) {
    case Family::FirstGeneration: {
        // The message repeats the state of all 96 switches, so the bitmap is kept between calls.
        // Switch 13 is bit 5 of bitmap byte 1, which is byte 5 of the message. The copy is made
        // under the lock, the sending after its release.
        if (index < 0 || index >= 96) return false;
        std::array<std::uint8_t, 16> m{};
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (state)
                switchBitmap_[index / 8] |= static_cast<std::uint8_t>(1 << (index % 8));
            else
                switchBitmap_[index / 8] &= static_cast<std::uint8_t>(~(1 << (index % 8)));
            std::memcpy(&m[4], switchBitmap_, 12);
        }
        m[0] = 12;
        return sendFirst(m);
    }
    case Family::SecondGeneration: {
        if (index < 0 || index > 255) return false;
        // Stored before the message goes out, so a query the system sends in response is answered
        // with the new state. Indexes from 128 on are sent but not stored.
        presetSwitch(index, state);
        const std::uint8_t m[2] = {static_cast<std::uint8_t>(4 | (state << 4)), static_cast<std::uint8_t>(index)};
        return sendPadded(m, 2);
    }
    case Family::Text: return sendLine("K" + std::to_string(index) + "=" + std::to_string(state));
    }
    return false;
}

void VirtualDevice::presetSwitch(int index, int state) {
    std::lock_guard<std::mutex> guard(lock_);
    if (index >= 0 && index < 128) switchStates_[static_cast<std::size_t>(index)] = state ? 1 : 0;
}

bool VirtualDevice::turn(int encoder, int steps) {
    switch (kind_->family) {
    case Family::FirstGeneration: {
        if (encoder < 0 || encoder >= 12) return false;
        std::array<std::uint8_t, 16> m{};
        m[0] = 16;
        // One signed byte per encoder: -3 is sent as 0xFD. The steps are relative, so the other
        // encoders stay 0 and no state is kept.
        m[static_cast<std::size_t>(4 + encoder)] = static_cast<std::uint8_t>(std::clamp(steps, -128, 127));
        return sendFirst(m);
    }
    case Family::SecondGeneration: {
        if (encoder < 0 || encoder > 255) return false;
        // Sign and amount travel apart: bit 4 is the direction, byte 1 the amount. The encoder's
        // low three bits are repeated in bits 5 to 7. Encoder 10 turned by -3 gives 0x53 0x03
        // 0x0A.
        const int amount = std::min(steps < 0 ? -steps : steps, 255);
        const std::uint8_t m[3] = {static_cast<std::uint8_t>(3 | (steps < 0 ? 0x10 : 0) | ((encoder & 7) << 5)),
                                   static_cast<std::uint8_t>(amount), static_cast<std::uint8_t>(encoder)};
        return sendPadded(m, 3);
    }
    case Family::Text: return false;
    }
    return false;
}

bool VirtualDevice::moveAxis(int index, int value) {
    switch (kind_->family) {
    case Family::FirstGeneration: {
        if (index < 0 || index >= 6) return false;
        std::array<std::uint8_t, 16> m{};
        m[0] = 20;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // All six axes go out each time, so the last position of the other five is kept here.
            // Positions are 16 bits, low byte first: 1000 is sent as E8 03.
            axes_[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(value);
            for (int i = 0; i < 6; ++i) putU16(&m[static_cast<std::size_t>(4 + 2 * i)], static_cast<std::uint16_t>(axes_[static_cast<std::size_t>(i)]));
        }
        return sendFirst(m);
    }
    case Family::Text: return sendLine("A" + std::to_string(index) + "=" + std::to_string(value));
    default: return false;  // the second generation has no axis message
    }
}

bool VirtualDevice::setValue(int index, int value) {
    switch (kind_->family) {
    case Family::FirstGeneration: {
        if (index < 0 || index >= 6) return false;
        std::array<std::uint8_t, 16> m{};
        m[0] = 24;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Kept apart from values_, which holds what the system sent; value() does not show
            // these. As with the axes, all six are sent.
            valueInputs_[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(value);
            for (int i = 0; i < 6; ++i)
                putU16(&m[static_cast<std::size_t>(4 + 2 * i)], static_cast<std::uint16_t>(valueInputs_[static_cast<std::size_t>(i)]));
        }
        return sendFirst(m);
    }
    case Family::SecondGeneration: {
        if (index < 0 || index > 255) return false;
        std::uint8_t m[6] = {6, static_cast<std::uint8_t>(index)};
        putU32(m + 2, static_cast<std::uint32_t>(value));
        return sendPadded(m, 6);
    }
    case Family::Text: return sendLine("V" + std::to_string(index) + "=" + std::to_string(value));
    }
    return false;
}

bool VirtualDevice::pressKey(int index) {
    // Outside the text family a key press is switch state 1; the release is a setSwitch() call of
    // its own.
    if (kind_->family != Family::Text) return setSwitch(index, 1);
    return sendLine("KEY:" + std::to_string(index));
}

bool VirtualDevice::sendLine(const std::string& line) {
    const std::string text = line + "\n";
    return sendRaw(text.data(), text.size());
}

bool VirtualDevice::sendKeepAlive(int retry) {
    const std::uint32_t number = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    switch (kind_->family) {
    case Family::FirstGeneration: {
        std::array<std::uint8_t, 16> m{};
        {
            std::lock_guard<std::mutex> guard(lock_);
            // The type byte stays 0. Counter and time tell the messages apart, which the
            // byte-for-byte comparison in decodeFirst() needs. The message is listed before it is
            // sent, since its echo could arrive before a later insertion.
            m[10] = static_cast<std::uint8_t>(retry);
            m[11] = ++keepAliveCounter_;
            putU32(&m[12], number);
            keepAlivesSent_.emplace_back(m.begin(), m.end());
        }
        return sendFirst(m);
    }
    case Family::SecondGeneration: {
        std::uint8_t m[6] = {static_cast<std::uint8_t>((retry & 0x0F) << 4)};
        {
            std::lock_guard<std::mutex> guard(lock_);
            m[1] = ++keepAliveCounter_;
        }
        putU32(m + 2, number);
        return sendPadded(m, 6);
    }
    case Family::Text: return sendRaw("KA", 2);
    }
    return false;
}

std::vector<Output> VirtualDevice::outputs() const {
    std::lock_guard<std::mutex> guard(lock_);
    return outputs_;
}

std::size_t VirtualDevice::outputCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return outputs_.size();
}

std::vector<std::uint8_t> VirtualDevice::receivedBytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

bool VirtualDevice::waitFor(const std::function<bool(const std::vector<Output>&)>& ready,
                            std::uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate is tested before waiting and after each wake-up with lock_ held, so it must
    // not call this object's accessors. On timeout the result is its last answer.
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return ready(outputs_); });
}

bool VirtualDevice::waitForCount(std::size_t count, std::uint32_t timeoutMs) const {
    return waitFor([count](const std::vector<Output>& o) { return o.size() >= count; }, timeoutMs);
}

bool VirtualDevice::waitForClose(std::uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return peerClosed_.load(); });
}

void VirtualDevice::setOutputCallback(std::function<void(const Output&)> callback) {
    // Because record() calls the callback under the same lock, the old one is no longer running
    // when this returns.
    std::lock_guard<std::mutex> guard(lock_);
    callback_ = std::move(callback);
}

int VirtualDevice::runFlag() const {
    std::lock_guard<std::mutex> guard(lock_);
    return runFlag_;
}

int VirtualDevice::led(int index) const {
    std::lock_guard<std::mutex> guard(lock_);
    // -1 stands for an index out of range as well as for an LED not yet set.
    return index >= 0 && index < 64 ? leds_[static_cast<std::size_t>(index)] : -1;
}

int VirtualDevice::digit(int position) const {
    std::lock_guard<std::mutex> guard(lock_);
    return position >= 0 && position < 24 ? digits_[static_cast<std::size_t>(position)] : -1;
}

int VirtualDevice::channel(int number) const {
    std::lock_guard<std::mutex> guard(lock_);
    return number >= 0 && number < 16 ? channels_[static_cast<std::size_t>(number)] : -1;
}

int VirtualDevice::value(int index) const {
    std::lock_guard<std::mutex> guard(lock_);
    return index >= 0 && index < 64 ? values_[static_cast<std::size_t>(index)] : 0;
}

std::array<std::uint8_t, 32> VirtualDevice::storedData() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stored_;
}

int VirtualDevice::keepAliveEchoes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return keepAliveEchoes_;
}

}  // namespace vdev
