/*
 * Turns plain values into X-Plane datagrams and back, with no socket and no state kept between
 * calls. The builders start from a zero-filled buffer that carries the four letters and then write
 * fields at fixed offsets, so a byte they do not set goes out as zero. The parsers reset their
 * output, check the letters, then the size, and only then read fields. A receiver can use kindOf
 * to choose a parser, but each parser checks the letters again itself.
 */
#include "interface/simlink/XPlaneMessages.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace xplane {

namespace {

// `letters` must hold at least four characters and `size` must be at least 4; the builders below
// pass kHeaderSize or more.
std::vector<std::uint8_t> withHeader(const char* letters, std::size_t size) {
    std::vector<std::uint8_t> m(size, 0);
    std::memcpy(m.data(), letters, 4);
    return m;
}

// The text of a zero-padded field: up to its first zero or its end.
std::string fieldText(const std::uint8_t* p, std::size_t size) {
    std::size_t n = 0;
    while (n < size && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Relies on the buffer being zero already, as it writes no terminator itself. In a 400-byte field
// a path of 399 characters fits whole and one of 400 loses its last.
void putText(std::uint8_t* p, std::size_t field, const std::string& text) {
    // The last byte of the field stays zero: the path is always terminated.
    std::memcpy(p, text.data(), text.size() < field ? text.size() : field - 1);
}

// The size test comes first so that the comparison never reads past a shorter datagram.
bool hasLetters(std::span<const std::uint8_t> d, const char* letters) {
    return d.size() >= 4 && std::memcmp(d.data(), letters, 4) == 0;
}

}  // namespace

// A null path counts as empty, and a negative index means no element: ("a/b", 3) gives "a/b[3]",
// ("a/b", -1) gives "a/b".
std::string datarefText(const char* path, int index) {
    std::string text = path ? path : "";
    if (index >= 0) text += "[" + std::to_string(index) + "]";
    return text;
}

std::vector<std::uint8_t> rrefRequest(std::int32_t frequency, std::int32_t index, const std::string& path) {
    std::vector<std::uint8_t> m = withHeader("RREF", kRrefRequestSize);
    platform::putU32(m.data() + 5, static_cast<std::uint32_t>(frequency));
    platform::putU32(m.data() + 9, static_cast<std::uint32_t>(index));
    putText(m.data() + 13, kRrefPathSize, path);
    return m;
}

std::vector<std::uint8_t> drefRequest(float value, const std::string& path) {
    std::vector<std::uint8_t> m = withHeader("DREF", kDrefSize);
    platform::putF32(m.data() + 5, value);
    putText(m.data() + 9, kDrefPathSize, path);
    return m;
}

// Unlike the other requests this one has no fixed size and no terminating zero: the end of the
// datagram ends the path. A path over 500 bytes is cut.
std::vector<std::uint8_t> cmndRequest(const std::string& path) {
    const std::size_t n = path.size() < kCmndPathSize ? path.size() : kCmndPathSize;
    std::vector<std::uint8_t> m = withHeader("CMND", kHeaderSize + n);
    std::memcpy(m.data() + kHeaderSize, path.data(), n);
    return m;
}

// The caller keeps to kMaxPairsPerAnswer, (1472 - 5) / 8 = 183 pairs or 1469 bytes;
// parseRrefAnswer refuses a longer answer as Long.
std::vector<std::uint8_t> rrefAnswer(std::span<const RrefPair> pairs) {
    std::vector<std::uint8_t> m = withHeader("RREF", kHeaderSize + pairs.size() * kRrefPairSize);
    m[4] = ',';
    std::uint8_t* p = m.data() + kHeaderSize;
    for (const RrefPair& pair : pairs) {
        platform::putU32(p, static_cast<std::uint32_t>(pair.index));
        platform::putF32(p + 4, pair.value);
        p += kRrefPairSize;
    }
    return m;
}

std::vector<std::uint8_t> beaconMessage(const Beacon& b) {
    // The fixed part, the name with its zero, and the RakNet port from minor version 2.
    const std::size_t name = 21;
    // For the computer name "PC" this is 21 + 2 + 1 = 24: the datagram takes 24 bytes, or 26 with
    // the port. The name's zero comes from the zero-filled buffer.
    const std::size_t raknet = name + b.computer.size() + 1;
    std::vector<std::uint8_t> m = withHeader("BECN", raknet + (b.minor >= 2 ? 2 : 0));
    m[5] = b.major;
    m[6] = b.minor;
    platform::putU32(m.data() + 7, static_cast<std::uint32_t>(b.hostId));
    platform::putU32(m.data() + 11, static_cast<std::uint32_t>(b.version));
    platform::putU32(m.data() + 15, b.role);
    platform::putU16(m.data() + 19, b.port);
    std::memcpy(m.data() + name, b.computer.data(), b.computer.size());
    if (b.minor >= 2) platform::putU16(m.data() + raknet, b.raknetPort);
    return m;
}

Kind kindOf(std::span<const std::uint8_t> d) {
    // Four matching letters alone are not enough: without the fifth header byte the datagram is
    // Unknown. Beyond that, size and content are left to the parsers.
    if (d.size() < kHeaderSize) return Kind::Unknown;
    if (hasLetters(d, "RREF")) return Kind::Rref;
    if (hasLetters(d, "DREF")) return Kind::Dref;
    if (hasLetters(d, "CMND")) return Kind::Cmnd;
    if (hasLetters(d, "BECN")) return Kind::Becn;
    return Kind::Unknown;
}

const char* refusalText(Refusal r) {
    switch (r) {
    case Refusal::Ok: return "ok";
    case Refusal::Unknown: return "unknown packet";
    case Refusal::Short: return "short packet";
    case Refusal::Long: return "long packet";
    case Refusal::Malformed: return "malformed packet";
    }
    return "";
}

Refusal parseRrefAnswer(std::span<const std::uint8_t> d, std::vector<RrefPair>& pairs) {
    pairs.clear();
    if (!hasLetters(d, "RREF")) return d.size() < 4 ? Refusal::Short : Refusal::Unknown;
    if (d.size() < kHeaderSize + kRrefPairSize) return Refusal::Short;
    if (d.size() > kMaxDatagram) return Refusal::Long;
    // Only whole pairs are accepted: 21 bytes hold two pairs, while 22 bytes are refused before
    // any pair is stored.
    if ((d.size() - kHeaderSize) % kRrefPairSize != 0) return Refusal::Malformed;
    for (std::size_t at = kHeaderSize; at + kRrefPairSize <= d.size(); at += kRrefPairSize)
        pairs.push_back({static_cast<std::int32_t>(platform::getU32(d.data() + at)), platform::getF32(d.data() + at + 4)});
    return Refusal::Ok;
}

Refusal parseBeacon(std::span<const std::uint8_t> d, Beacon& out) {
    // Clears what an earlier beacon left. A refusal further down can still leave some fields
    // filled, so the caller must go by the result, not by the contents.
    out = Beacon{};
    if (!hasLetters(d, "BECN")) return d.size() < 4 ? Refusal::Short : Refusal::Unknown;
    // The fixed part and at least the name's terminating zero.
    if (d.size() < 22) return Refusal::Short;
    if (d.size() > kMaxDatagram) return Refusal::Long;
    out.major = d[5];
    out.minor = d[6];
    out.hostId = static_cast<std::int32_t>(platform::getU32(d.data() + 7));
    out.version = static_cast<std::int32_t>(platform::getU32(d.data() + 11));
    out.role = platform::getU32(d.data() + 15);
    out.port = platform::getU16(d.data() + 19);
    const std::uint8_t* name = d.data() + 21;
    const std::size_t room = d.size() - 21;
    // The search stops at the datagram's end, so a name without its zero is refused instead of
    // being read further.
    const void* end = std::memchr(name, 0, room);
    if (!end) return Refusal::Malformed;
    const std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - name);
    out.computer.assign(reinterpret_cast<const char*>(name), length);
    // The 3 is the name's zero and two port bytes. A beacon of minor version 2 that ends before
    // them is still accepted, with raknetPort left at 0.
    if (out.minor >= 2 && length + 3 <= room) out.raknetPort = platform::getU16(name + length + 1);
    if (out.major != 1 || out.port == 0) return Refusal::Malformed;
    return Refusal::Ok;
}

Refusal parseRrefRequest(std::span<const std::uint8_t> d, RrefRequest& out) {
    out = RrefRequest{};
    if (!hasLetters(d, "RREF")) return Refusal::Unknown;
    if (d.size() < kRrefRequestSize) return Refusal::Short;
    // The size must match exactly. An answer of 51 pairs is also 5 + 51 * 8 = 413 bytes with the
    // same letters, so the caller must know which direction it is reading.
    if (d.size() > kRrefRequestSize) return Refusal::Long;
    out.frequency = static_cast<std::int32_t>(platform::getU32(d.data() + 5));
    out.index = static_cast<std::int32_t>(platform::getU32(d.data() + 9));
    out.path = fieldText(d.data() + 13, kRrefPathSize);
    return out.path.empty() ? Refusal::Malformed : Refusal::Ok;
}

Refusal parseDrefRequest(std::span<const std::uint8_t> d, DrefRequest& out) {
    out = DrefRequest{};
    if (!hasLetters(d, "DREF")) return Refusal::Unknown;
    if (d.size() < kDrefSize) return Refusal::Short;
    if (d.size() > kDrefSize) return Refusal::Long;
    out.value = platform::getF32(d.data() + 5);
    out.path = fieldText(d.data() + 9, kDrefPathSize);
    return out.path.empty() ? Refusal::Malformed : Refusal::Ok;
}

Refusal parseCmndRequest(std::span<const std::uint8_t> d, std::string& path) {
    path.clear();
    if (!hasLetters(d, "CMND")) return Refusal::Unknown;
    if (d.size() <= kHeaderSize) return Refusal::Short;
    if (d.size() > kHeaderSize + kCmndPathSize) return Refusal::Long;
    // Zeros after the path do no harm, since the text ends at the first one; a command that starts
    // with a zero has an empty path and is refused.
    path = fieldText(d.data() + kHeaderSize, d.size() - kHeaderSize);
    return path.empty() ? Refusal::Malformed : Refusal::Ok;
}

}  // namespace xplane
