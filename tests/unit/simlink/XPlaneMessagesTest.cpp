// X-Plane's datagrams: each request encodes to its fixed layout and decodes back;
// answers and beacons that are cut, padded or of another kind are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "interface/simlink/XPlaneMessages.h"
#include "platform/ByteOrder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One request per kind is built, its raw bytes are checked, and it is then parsed back, so an
// error that builder and parser share still shows in the fixed offsets.
TEST(XPlaneMessages, RequestsHaveTheirLayoutAndDecodeBack) {
    const Bytes rref = xplane::rrefRequest(20, 7, "sim/cockpit2/switches/panel_brightness_ratio[3]");
    // 413 is 5 bytes of header, 4 of frequency, 4 of index and a path field of 400.
    ASSERT_EQ(rref.size(), 413u);
    // memcmp over 5 bytes takes in the zero after the four letters, where a string comparison
    // would stop.
    EXPECT_EQ(std::memcmp(rref.data(), "RREF\0", 5), 0);
    EXPECT_EQ(platform::getU32(rref.data() + 5), 20u);
    EXPECT_EQ(platform::getU32(rref.data() + 9), 7u);
    EXPECT_STREQ(reinterpret_cast<const char*>(rref.data() + 13), "sim/cockpit2/switches/panel_brightness_ratio[3]");
    xplane::RrefRequest r;
    ASSERT_EQ(xplane::parseRrefRequest(rref, r), xplane::Refusal::Ok);
    EXPECT_EQ(r.frequency, 20);
    EXPECT_EQ(r.index, 7);
    EXPECT_EQ(r.path, "sim/cockpit2/switches/panel_brightness_ratio[3]");

    const Bytes dref = xplane::drefRequest(0.5f, "sim/cockpit2/autopilot/vvi_dial_fpm");
    // Here one 4-byte value comes before the path, so 509 leaves 5 + 4 + 500: the path field is
    // longer than a subscription's.
    ASSERT_EQ(dref.size(), 509u);
    EXPECT_EQ(std::memcmp(dref.data(), "DREF\0", 5), 0);
    EXPECT_EQ(platform::getF32(dref.data() + 5), 0.5f);
    xplane::DrefRequest d;
    ASSERT_EQ(xplane::parseDrefRequest(dref, d), xplane::Refusal::Ok);
    EXPECT_EQ(d.path, "sim/cockpit2/autopilot/vvi_dial_fpm");

    const Bytes cmnd = xplane::cmndRequest("sim/radios/nav1_standy_flip");
    // A command has no padding and no closing zero, so the datagram's length alone ends its path.
    EXPECT_EQ(cmnd.size(), 5u + std::strlen("sim/radios/nav1_standy_flip"));
    std::string path;
    ASSERT_EQ(xplane::parseCmndRequest(cmnd, path), xplane::Refusal::Ok);
    EXPECT_EQ(path, "sim/radios/nav1_standy_flip");

    // A path longer than its field is cut and still terminated.
    const Bytes longPath = xplane::rrefRequest(1, 0, std::string(600, 'a'));
    ASSERT_EQ(xplane::parseRrefRequest(longPath, r), xplane::Refusal::Ok);
    // The 400-byte field keeps 399 of the 600 letters and gives its last byte to the zero.
    EXPECT_EQ(r.path.size(), 399u);
}

// A negative index means the whole dataref and adds no brackets, while 0 is a real element and is
// written out. A null path counts as empty text.
TEST(XPlaneMessages, DatarefTextCarriesTheElement) {
    EXPECT_EQ(xplane::datarefText("a/b", -1), "a/b");
    EXPECT_EQ(xplane::datarefText("a/b", 0), "a/b[0]");
    EXPECT_EQ(xplane::datarefText("a/b", 12), "a/b[12]");
    EXPECT_EQ(xplane::datarefText(nullptr, 3), "[3]");
}

TEST(XPlaneMessages, AnswersCarryTheirPairsAndBadOnesAreRefused) {
    const std::vector<xplane::RrefPair> pairs = {{2, 120.5f}, {3, -1500.0f}};
    const Bytes answer = xplane::rrefAnswer(pairs);
    // 5 bytes of header and two pairs of 8, an index and a float each.
    ASSERT_EQ(answer.size(), 21u);
    EXPECT_EQ(std::memcmp(answer.data(), "RREF,", 5), 0);
    std::vector<xplane::RrefPair> got;
    ASSERT_EQ(xplane::parseRrefAnswer(answer, got), xplane::Refusal::Ok);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].index, 3);
    EXPECT_EQ(got[1].value, -1500.0f);

    Bytes xp10 = answer;
    xp10[4] = 'O';  // X-Plane 10's fifth byte
    // This parse leaves two pairs in got, so the first refusal below also shows that a refused
    // datagram empties the list.
    EXPECT_EQ(xplane::parseRrefAnswer(xp10, got), xplane::Refusal::Ok);

    Bytes longest(xplane::kMaxDatagram + 8, 0);
    // The header is a good one, so it cannot be the reason for the refusal.
    std::memcpy(longest.data(), "RREF,", 5);
    Bytes odd = answer;
    // 22 bytes leave 17 after the header: two pairs and one byte over.
    odd.push_back(0);
    struct Case {
        const char* what;
        Bytes datagram;
        xplane::Refusal refusal;
    };
    // Less than one whole pair, under 13 bytes, is Short; a longer datagram with a broken tail is
    // Malformed. The DATA case has exactly 13 bytes, so it is refused for its kind and not its
    // length.
    const Case cases[] = {
        {"empty", {}, xplane::Refusal::Short},
        {"header alone", {'R', 'R', 'E', 'F', ','}, xplane::Refusal::Short},
        {"half a pair", {'R', 'R', 'E', 'F', ',', 1, 0, 0, 0}, xplane::Refusal::Short},
        {"past the longest", longest, xplane::Refusal::Long},
        {"not whole pairs", odd, xplane::Refusal::Malformed},
        {"another kind", {'D', 'A', 'T', 'A', 0, 1, 2, 3, 4, 5, 6, 7, 8}, xplane::Refusal::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xplane::parseRrefAnswer(c.datagram, got), c.refusal) << c.what;
        EXPECT_TRUE(got.empty()) << c.what;
    }
}

TEST(XPlaneMessages, BeaconsDecodeWithOrWithoutTheirLastPort) {
    xplane::Beacon b;
    b.major = 1;
    b.minor = 2;
    b.hostId = 1;
    b.version = 121400;
    b.role = 1;
    b.port = 49000;
    b.computer = "sim-pc";
    b.raknetPort = 49010;
    const Bytes full = xplane::beaconMessage(b);
    // A fixed part of 21 bytes, "sim-pc" with its zero, and the last port.
    EXPECT_EQ(full.size(), 21u + 7u + 2u);
    xplane::Beacon got;
    ASSERT_EQ(xplane::parseBeacon(full, got), xplane::Refusal::Ok);
    EXPECT_EQ(got.version, 121400);
    EXPECT_EQ(xplane::majorVersion(got.version), 12);
    EXPECT_EQ(got.port, 49000);
    EXPECT_EQ(got.computer, "sim-pc");
    EXPECT_EQ(got.raknetPort, 49010);

    b.minor = 1;  // X-Plane 10.40 and 11's first beacons: no RakNet port
    ASSERT_EQ(xplane::parseBeacon(xplane::beaconMessage(b), got), xplane::Refusal::Ok);
    // got still held 49010 from the parse before, so 0 shows that the parser resets a port the
    // beacon does not carry.
    EXPECT_EQ(got.raknetPort, 0);

    Bytes unterminated = full;
    // 27 bytes end right after "sim-pc", which drops both the zero and the last port.
    unterminated.resize(21 + 6);  // the name without its zero
    Bytes tooLong = full;
    // Zeros are added behind a complete beacon, so its name and port stay valid and only the
    // length is wrong.
    tooLong.resize(xplane::kMaxDatagram + 1, 0);
    Bytes noPort = full;
    // The port is the last two bytes of the fixed part, at offset 19.
    platform::putU16(noPort.data() + 19, 0);
    struct Case {
        const char* what;
        Bytes datagram;
        xplane::Refusal refusal;
    };
    // The answer with three pairs is 29 bytes, longer than the fixed part, so it is refused as
    // another kind and not as short.
    const Case cases[] = {
        {"fixed part cut", Bytes(full.begin(), full.begin() + 20), xplane::Refusal::Short},
        {"name not terminated", unterminated, xplane::Refusal::Malformed},
        {"no port", noPort, xplane::Refusal::Malformed},
        {"answer, no beacon", xplane::rrefAnswer(std::vector<xplane::RrefPair>{{1, 2}, {3, 4}, {5, 6}}),
         xplane::Refusal::Unknown},
        {"past the longest", tooLong, xplane::Refusal::Long},
    };
    for (const Case& c : cases) EXPECT_EQ(xplane::parseBeacon(c.datagram, got), c.refusal) << c.what;
}

}  // namespace
