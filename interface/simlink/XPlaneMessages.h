#pragma once
// The datagrams of X-Plane's UDP interface, encoded and decoded field by field
// (little-endian): subscriptions (RREF) and their answers, dataref writes
// (DREF), commands (CMND) and the beacon (BECN). Both sides use them: the
// link, and the emulator that plays X-Plane (tools/simemulator). Decoding reads
// only what arrived and says why a datagram was refused.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xplane {

inline constexpr std::uint16_t kDefaultPort = 49000;
// The beacon: multicast group 239.255.1.1, port 49707.
inline constexpr std::uint8_t kBeaconGroup[4] = {239, 255, 1, 1};
inline constexpr std::uint16_t kBeaconPort = 49707;

inline constexpr std::size_t kHeaderSize = 5;        // four letters and one byte
inline constexpr std::size_t kRrefRequestSize = 413;  // header, rate, index, 400-byte path
inline constexpr std::size_t kRrefPathSize = 400;
inline constexpr std::size_t kDrefSize = 509;  // header, value, 500-byte path
inline constexpr std::size_t kDrefPathSize = 500;
inline constexpr std::size_t kCmndPathSize = 500;
inline constexpr std::size_t kRrefPairSize = 8;  // index, value
// The largest datagram either side expects (an Ethernet frame's payload).
inline constexpr std::size_t kMaxDatagram = 1472;
inline constexpr std::size_t kMaxPairsPerAnswer = (kMaxDatagram - kHeaderSize) / kRrefPairSize;

// A dataref path with its array element: "path[index]", or the path alone.
std::string datarefText(const char* path, int index);

std::vector<std::uint8_t> rrefRequest(std::int32_t frequency, std::int32_t index, const std::string& path);
std::vector<std::uint8_t> drefRequest(float value, const std::string& path);
std::vector<std::uint8_t> cmndRequest(const std::string& path);

struct RrefPair {
    std::int32_t index = 0;
    float value = 0;
};
std::vector<std::uint8_t> rrefAnswer(std::span<const RrefPair> pairs);

struct Beacon {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::int32_t hostId = 0;   // 1 X-Plane, 2 PlaneMaker
    std::int32_t version = 0;  // 121400 for 12.1.4
    std::uint32_t role = 0;    // 1 master, 2 external visual, 3 IOS
    std::uint16_t port = 0;    // where X-Plane takes RREF, DREF and CMND
    std::string computer;
    std::uint16_t raknetPort = 0;  // minor version 2 only
};
std::vector<std::uint8_t> beaconMessage(const Beacon& beacon);

// What a datagram is, by its first four letters.
enum class Kind { Unknown, Rref, Dref, Cmnd, Becn };
Kind kindOf(std::span<const std::uint8_t> datagram);

// Decoding results: Ok, or why the datagram was refused.
enum class Refusal { Ok, Unknown, Short, Long, Malformed };
const char* refusalText(Refusal r);

// An answer (X-Plane to client, "RREF" with any fifth byte): its pairs.
Refusal parseRrefAnswer(std::span<const std::uint8_t> datagram, std::vector<RrefPair>& pairs);
Refusal parseBeacon(std::span<const std::uint8_t> datagram, Beacon& out);

// The client's side as X-Plane reads it.
struct RrefRequest {
    std::int32_t frequency = 0;
    std::int32_t index = 0;
    std::string path;
};
Refusal parseRrefRequest(std::span<const std::uint8_t> datagram, RrefRequest& out);
struct DrefRequest {
    float value = 0;
    std::string path;
};
Refusal parseDrefRequest(std::span<const std::uint8_t> datagram, DrefRequest& out);
Refusal parseCmndRequest(std::span<const std::uint8_t> datagram, std::string& path);

// The major version of a beacon's version number (121400: 12).
inline int majorVersion(std::int32_t version) { return version > 0 ? version / 10000 : 0; }

}  // namespace xplane
