// Devices over real loopback connections: virtual devices against the real
// listener, connections and device manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "TestFolder.h"
#include "interface/core/Core.h"
#include "interface/base/Log.h"
#include "interface/panelblock/PanelMemory.h"
#include "interface/base/Settings.h"
#include "interface/devices/DeviceKinds.h"
#include "interface/devices/DeviceMgr.h"
#include "interface/devices/WINUSBDevice.h"
#include "interface/net/SocketMgr.h"
#include "platform/Sockets.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using vdev::Output;
using Event = std::tuple<int, int, int>;
using Events = std::vector<Event>;
using Clock = std::chrono::steady_clock;

bool eventually(const std::function<bool()>& condition, int timeoutMs = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Polls until `count` events came (or the time ran out).
Events pollFor(Device& device, std::size_t count, int timeoutMs = 3000) {
    Events events;
    InputHandler handler = [&events](Device&, int t, int i, int v) { events.emplace_back(t, i, v); };
    eventually(
        [&] {
            device.pollInputs(handler);
            return events.size() >= count;
        },
        timeoutMs);
    return events;
}

struct Expected {
    Output::Kind kind;
    int a = 0, b = 0, c = 0;
};

// The outputs reduced to what a sequence check compares.
std::vector<std::tuple<int, int, int, int>> reduce(const std::vector<Output>& outputs, std::size_t from = 0) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (std::size_t i = from; i < outputs.size(); ++i)
        out.emplace_back(outputs[i].kind, outputs[i].a, outputs[i].b, outputs[i].c);
    return out;
}
std::vector<std::tuple<int, int, int, int>> reduce(const std::vector<Expected>& expected) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (const Expected& e : expected) out.emplace_back(e.kind, e.a, e.b, e.c);
    return out;
}

class Wire : public ::testing::Test {
protected:
    void SetUp() override {
        settings() = Settings{};
        std::filesystem::create_directory("logs");
        settings().loggingSwitch = 1;
        openLog();
        listener = std::make_unique<SocketMgr>(0);
        listener->setDiscoveryPort(0);
        listener->onAccept = [this](platform::SocketHandle socket) {
            const int taken = core.handOffSocket(socket);
            ++admitted;  // its identification is under way (or done)
            return taken;
        };
        listener->start();
        ASSERT_TRUE(eventually([this] { return listener->boundPort() != 0; }));
        port = listener->boundPort();
    }
    void TearDown() override {
        listener.reset();
        mgr.destroyAll();
        devices.clear();
        closeLog();
        settings() = Settings{};
    }

    vdev::VirtualDevice& connect(vdev::Options options) {
        options.port = port;
        devices.push_back(std::make_unique<vdev::VirtualDevice>(options));
        EXPECT_TRUE(devices.back()->connect());
        return *devices.back();
    }
    vdev::VirtualDevice& connect(const char* model) {
        vdev::Options options;
        options.model = model;
        return connect(options);
    }
    // The next connection's device as a device update takes it, once its
    // identification has finished; null when it was refused.
    Device* accept() {
        EXPECT_TRUE(eventually([this] { return admitted.load() > taken; }));
        ++taken;
        Device* d = nullptr;
        eventually([&] { return (d = mgr.acceptDevice()) != nullptr || mgr.identificationsPending() == 0; }, 15000);
        return d ? d : mgr.acceptDevice();
    }
    // The same: identification connects and initialises the device.
    Device* start() { return accept(); }
    std::string log() {
        for (const auto& entry : std::filesystem::directory_iterator("logs")) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            return s.str();
        }
        return {};
    }
    bool logged(const std::string& text) { return log().find(text) != std::string::npos; }

    TestFolder folder;
    Core core;
    DeviceMgr& mgr = core.devices();
    std::unique_ptr<SocketMgr> listener;
    std::uint16_t port = 0;
    std::atomic<int> admitted{0};  // connections the listener handed over
    int taken = 0;                 // of those, the ones accept() has waited for
    std::vector<std::unique_ptr<vdev::VirtualDevice>> devices;
};

TEST_F(Wire, EveryKindIsIdentified) {
    struct Case {
        const char* model;
        int kind;
        const char* displayName;
        const char* name;  // the descriptor the manager matched
    };
    const Case cases[] = {
        {"APL737", 1, "APL 737", "Kestrova APL737"},
        {"APL737R", 2, "APL 737R", "Kestrova APL737R"},
        {"NRD737", 4, "NRD 737", "Kestrova NRD737"},
        {"DSP737", 6, "DSP Control 737", "Kestrova DSP737"},
        {"IBD737", 7, "IBD Board 737", "Kestrova IBD737"},
        {"GDP190", 9, "Guidance Panel E190", "Kestrova GDP190"},
        {"FMT", 11, "Kestrova CDU 737", "Kestrova FMT"},
        {"FMT7", 12, "Kestrova CDU 777", "Kestrova FMT7"},
        {"FMTA320", 13, "Kestrova CDU A320", "Kestrova FMTA320"},
        {"IOC", 14, "", "Kestrova IOC"},
        {"IOX", 15, "Multi I/O Unit", "Kestrova Multi I/O Unit"},
    };
    for (const Case& c : cases) {
        vdev::Options options;
        options.model = c.model;
        options.serial = "7777777";
        options.alias = std::string("ALIAS") + c.model;
        connect(options);
        Device* d = start();
        ASSERT_NE(d, nullptr) << c.model;
        EXPECT_EQ(d->kindId, c.kind) << c.model;
        EXPECT_STREQ(d->displayName, c.displayName) << c.model;
        // Binary panels take their identity from the stored data, text devices from
        // their identification fields.
        const bool text = c.kind >= 11 && c.kind <= 14;
        EXPECT_STREQ(d->modelName, text ? options.alias.c_str() : c.model) << c.model;
        EXPECT_STREQ(d->serial, "7777777") << c.model;
        EXPECT_TRUE(logged(std::string(" - DeviceMgr - Device Driver 0, Descriptor : ") + c.name + "  \r\n")) << c.model;
        mgr.destroyAll();
    }
}

TEST_F(Wire, KnownKindWithoutAClassIsRefused) {
    vdev::VirtualDevice& device = connect("CRD737");
    EXPECT_EQ(accept(), nullptr);
    EXPECT_TRUE(logged(" - DeviceMgr - Device NOT SUPPORTED : Kestrova CRD737  \r\n"));
    EXPECT_TRUE(logged(" - DeviceMgr - Descriptor 'Kestrova CRD737' not found \r\n"));
    EXPECT_TRUE(device.waitForClose(5000));
    EXPECT_EQ(mgr.count(), 0);
}

TEST_F(Wire, UnknownOrMissingDescriptorIsRefused) {
    vdev::Options unknown;
    unknown.descriptor = "Kestrova FMT737 alias=OLD";
    vdev::VirtualDevice& old = connect(unknown);
    EXPECT_EQ(accept(), nullptr);
    EXPECT_TRUE(logged(" - DeviceMgr - Descriptor 'Kestrova FMT737' not found \r\n"));
    EXPECT_TRUE(old.waitForClose(5000));

    // Silent: nothing within the wait is no descriptor, not the first row's.
    mgr.setDescriptorWait(300);
    vdev::Options silent;
    silent.sendDescriptor = false;
    vdev::VirtualDevice& quiet = connect(silent);
    EXPECT_EQ(accept(), nullptr);
    EXPECT_TRUE(logged(" - DeviceMgr - Descriptor '' not found \r\n"));
    EXPECT_TRUE(quiet.waitForClose(5000));
    EXPECT_EQ(mgr.count(), 0);
    EXPECT_FALSE(logged("Device Driver"));
}

TEST_F(Wire, SeventeenthDeviceIsToldAndClosed) {
    for (int i = 0; i < DeviceMgr::kSlots; ++i) ASSERT_NE(mgr.createDevice(kKindNRD737), nullptr);
    vdev::VirtualDevice& device = connect("APL737");
    EXPECT_EQ(accept(), nullptr);
    ASSERT_TRUE(device.waitForClose(5000));
    const std::vector<std::uint8_t> received = device.receivedBytes();
    EXPECT_EQ(std::string(received.begin(), received.end()), "ERROR: MAX CONNECTIONS REACHED\n");
    EXPECT_EQ(mgr.count(), 16);
}

TEST_F(Wire, FirstGenerationStartSequence) {
    mgr.setSettingsSource([](int) {
        DeviceSettings s;
        s.keepAliveTimer = 30;
        s.keepAliveRetries = 3;
        s.keepAliveRestart = 1;
        return s;
    });
    vdev::Options options;
    options.model = "APL737";
    options.hwVersion = 0x0102;
    options.swVersion = 0x0127;
    options.side = 2;
    vdev::VirtualDevice& device = connect(options);
    Device* d = start();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(device.waitFor([](const auto& o) { return !o.empty() && o.back().kind == Output::KeepAliveSettings; },
                               3000));
    const std::vector<Expected> expected = {
        {Output::RunFlag, 0},       {Output::ReadStored, 0, 8},  {Output::ReadStored, 8, 8},
        {Output::ReadStored, 16, 8}, {Output::ReadStored, 24, 8}, {Output::RunFlag, 1},
        {Output::Channel, 2, 0},    {Output::Channel, 3, 63},    {Output::Channel, 3, 63},  // all six
        {Output::Channel, 3, 63},   {Output::Channel, 3, 63},    {Output::Channel, 3, 63},  // windows
        {Output::Channel, 3, 63},   {Output::KeepAliveSettings, 30, 3, 1},                // start lit
    };
    EXPECT_EQ(reduce(device.outputs()), reduce(expected));
    EXPECT_STREQ(d->modelName, "APL737");
    EXPECT_EQ(d->hwVersion, 0x0102);
    EXPECT_EQ(d->swVersion, 0x0127);
    EXPECT_EQ(d->side, 2);
}

TEST_F(Wire, SecondGenerationStartSequenceAndShortInputs) {
    vdev::Options options;
    options.model = "IBD737";
    options.swVersion = 0x0105;  // older firmware: three bytes per input message
    vdev::VirtualDevice& device = connect(options);
    device.presetSwitch(4, 1);
    auto* board = static_cast<WINUSBDevice*>(start());
    ASSERT_NE(board, nullptr);
    std::vector<Expected> expected = {
        {Output::RunFlag, 0},        {Output::ReadStored, 0, 8},  {Output::ReadStored, 8, 8},
        {Output::ReadStored, 16, 8}, {Output::ReadStored, 24, 8}, {Output::RunFlag, 1},
    };
    for (int i = 0; i < 76; ++i) expected.push_back({Output::SwitchQuery, i});
    ASSERT_TRUE(device.waitForCount(expected.size(), 3000));
    EXPECT_EQ(reduce(device.outputs()), reduce(expected));
    EXPECT_EQ(board->inputLength(), 3);
    EXPECT_EQ(board->inventory.switches[4].state, 1);
    EXPECT_EQ(board->inventory.switches[5].state, 0);

    ASSERT_TRUE(device.setSwitch(10, 1));
    ASSERT_TRUE(device.turn(2, -3));
    EXPECT_EQ(pollFor(*board, 3), (Events{{2, 10, 1}, {2, 65, 0}, {1, 2, -3}}));
}

TEST_F(Wire, SwitchChangesOfOneMessageComeOnePerPoll) {
    vdev::VirtualDevice& device = connect("APL737");
    Device* d = start();
    ASSERT_NE(d, nullptr);
    std::uint8_t message[16] = {12, 0, 0, 0, 0x09};  // switches 0 and 3 on at once
    ASSERT_TRUE(device.sendRaw(message, sizeof message));
    EXPECT_EQ(pollFor(*d, 1), (Events{{2, 0, 1}}));
    EXPECT_EQ(pollFor(*d, 1, 0), (Events{{2, 3, 1}}));  // the second, at the very next poll
    EXPECT_EQ(pollFor(*d, 1, 50), Events{});
    // Switch 0 still on reports nothing; switch 3 now off reports once.
    ASSERT_TRUE(device.setSwitch(0, 1));
    EXPECT_EQ(pollFor(*d, 2, 500), (Events{{2, 3, 0}}));
}

TEST_F(Wire, EncoderAndValueEvents) {
    vdev::VirtualDevice& apl = connect("APL737");
    Device* panel = start();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(apl.turn(1, -2));
    ASSERT_TRUE(apl.setValue(2, 5));
    EXPECT_EQ(pollFor(*panel, 2), (Events{{1, 1, -2}, {9, 2, 500}}));

    vdev::VirtualDevice& nrd = connect("NRD737");
    Device* radio = start();
    ASSERT_NE(radio, nullptr);
    ASSERT_TRUE(nrd.setValue(3, 10850));
    ASSERT_TRUE(nrd.turn(0, 4));
    ASSERT_TRUE(nrd.setSwitch(2, 1));
    EXPECT_EQ(pollFor(*radio, 3), (Events{{9, 3, 10850}, {1, 0, 4}, {2, 2, 1}}));
}

TEST_F(Wire, KeepAlivesAreAnswered) {
    vdev::VirtualDevice& apl = connect("APL737");
    Device* panel = start();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(apl.sendKeepAlive(2));
    EXPECT_TRUE(eventually([&] {
        pollFor(*panel, 1, 0);
        return apl.keepAliveEchoes() == 1;
    }));
    EXPECT_TRUE(logged(" RETRY #2 <=====  \r\n"));

    vdev::VirtualDevice& nrd = connect("NRD737");
    Device* radio = start();
    ASSERT_NE(radio, nullptr);
    ASSERT_TRUE(nrd.sendKeepAlive(0));
    EXPECT_TRUE(eventually([&] {
        pollFor(*radio, 1, 0);
        return nrd.keepAliveEchoes() == 1;
    }));

    vdev::VirtualDevice& cdu = connect("FMT");
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(cdu.sendKeepAlive());
    EXPECT_TRUE(eventually([&] { return cdu.keepAliveEchoes() == 1; }));  // the connection answers "KA"
}

TEST_F(Wire, NumbersAndLampsReachThePanel) {
    vdev::VirtualDevice& device = connect("APL737");
    Device* d = start();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(device.waitFor([](const auto& o) { return !o.empty() && o.back().kind == Output::KeepAliveSettings; },
                               3000));
    const std::size_t before = device.outputCount();
    d->setDisplayValue(0, -7);  // course: 3 digits with leading zeros
    d->setDisplayValue(2, 35000);
    d->setLedIfChanged(2, 1);
    d->flush();
    ASSERT_TRUE(device.waitForCount(before + 2, 3000));
    const std::vector<Output> outputs = device.outputs();
    ASSERT_EQ(outputs.size(), before + 2);  // one message for the LEDs, one for the digits
    EXPECT_EQ(outputs[before].kind, Output::Leds);
    EXPECT_EQ(outputs[before + 1].kind, Output::Digits);
    EXPECT_EQ(device.led(2), 1);
    EXPECT_EQ(device.led(3), 0);
    const int shown[] = {7, 0, 0, -1, -1, -1, -1, -1, 0, 0, 0, -1, 5, 3};
    for (int p = 0; p < 14; ++p) EXPECT_EQ(device.digit(p), shown[p]) << p;
}

TEST_F(Wire, DestroyedPanelsGoDark) {
    vdev::VirtualDevice& apl = connect("APL737");
    ASSERT_NE(start(), nullptr);
    vdev::VirtualDevice& nrd = connect("NRD737");
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(nrd.waitForCount(10, 3000));
    const std::size_t aplBefore = apl.outputCount(), nrdBefore = nrd.outputCount();
    mgr.destroyAll();
    ASSERT_TRUE(apl.waitForClose(5000));
    ASSERT_TRUE(nrd.waitForClose(5000));
    const std::vector<Output> outputs = apl.outputs();
    const std::vector<Expected> expected = {
        {Output::KeepAliveSettings, 0, 0, 0}, {Output::RunFlag, 0}, {Output::Channel, 1, 0}, {Output::Channel, 4, 0},
        {Output::Leds},                       {Output::Digits, 0xFFFFFF},
    };
    EXPECT_EQ(reduce(outputs, aplBefore), reduce(expected));
    for (int p = 0; p < 24; ++p) EXPECT_EQ(apl.digit(p), 15) << p;
    for (int i = 0; i < 64; ++i) EXPECT_EQ(apl.led(i), 0);
    EXPECT_EQ(reduce(nrd.outputs(), nrdBefore), reduce(std::vector<Expected>{{Output::RunFlag, 0}, {Output::Backlight, 0}}));
}

TEST_F(Wire, TerminalGreetingIdentityAndKeys) {
    core.setVersion(1, 0, 0, 0);
    vdev::Options options;
    options.model = "FMT";
    options.alias = "FO";
    options.serial = "1234567";
    options.hwver = "1.0.1";
    options.swver = "1.05";
    options.type = 1;
    vdev::VirtualDevice& device = connect(options);
    Device* cdu = start();
    ASSERT_NE(cdu, nullptr);
    ASSERT_TRUE(device.waitForCount(4, 3000));
    std::vector<std::string> lines;
    for (const Output& o : device.outputs()) lines.push_back(o.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"LINE04:        CONNECTED       ", "LINE06:     TO  KRINTERFACE    ",
                                               "LINE08:       Version 1.0.0.0   ", "LINE12:<DISCONNECT             "}));
    EXPECT_STREQ(cdu->modelName, "FO");
    EXPECT_EQ(cdu->hwVersion, 0x0101);
    EXPECT_EQ(cdu->swVersion, 0x0100);
    EXPECT_EQ(cdu->side, 1);
    EXPECT_EQ(cdu->inventory.switches[29].id, tok::CDU2_KEY_CLR);

    ASSERT_TRUE(device.pressKey(29));
    EXPECT_EQ(pollFor(*cdu, 2), (Events{{2, 29, 1}, {2, 29, 0}}));
    cdu->sendText(0, "LINE01:ROUTE 1/2");
    cdu->setLedIfChanged(0, 1);
    ASSERT_TRUE(device.waitForCount(6, 3000));
    EXPECT_EQ(device.outputs()[4].text, "LINE01:ROUTE 1/2");
    EXPECT_EQ(device.outputs()[5].text, "LED00:1\r");
}

TEST_F(Wire, DisconnectedDeviceIsTakenOut) {
    vdev::VirtualDevice& device = connect("APL737");
    Device* d = start();
    ASSERT_NE(d, nullptr);
    core.takeDevicesChanged();
    device.disconnect();
    EXPECT_TRUE(eventually([this] { return core.devicesChanged(); }));
    std::unique_ptr<Device> gone;
    EXPECT_TRUE(eventually([&] { return (gone = mgr.takeDisconnected()) != nullptr; }));
    EXPECT_EQ(gone.get(), d);
    EXPECT_EQ(mgr.count(), 0);
    EXPECT_TRUE(logged(" - DeviceMgr - Disconnected APL 737 \r\n"));
}

TEST_F(Wire, DeviceUpdateAddsPublishesAndRemoves) {
    vdev::Options options;
    options.model = "DSP737";
    options.hwVersion = 0x0102;
    options.swVersion = 0x0127;
    vdev::VirtualDevice& device = connect(options);
    // Identified, connected and initialised on its own thread, it calls for an update.
    ASSERT_TRUE(eventually([this] { return core.takeDevicesChanged(); }));
    EXPECT_EQ(core.fullRefresh(), 0);
    core.krinterface_updatedevices();
    EXPECT_EQ(mgr.count(), 1);
    EXPECT_EQ(core.fullRefresh(), 1);
    EXPECT_TRUE(logged(" - krinterface_core - Device DSP Control 737 sw:1.27 hw:1.02 \r\n"));
    const auto& block = core.panel().block().bytes();
    EXPECT_EQ(block[PanelBlock::kDeviceCount], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(&block[PanelBlock::kDeviceRows + PanelBlock::kRowName]),
                 "DSP Control 737");
    EXPECT_EQ(mgr.at(0)->connected, 1);

    device.disconnect();
    ASSERT_TRUE(eventually([this] { return mgr.at(0)->refreshConnected() == 0; }));
    core.krinterface_updatedevices();
    EXPECT_EQ(mgr.count(), 0);
    EXPECT_TRUE(logged(" - krinterface_core - No Device Found \r\n"));
}

}  // namespace

namespace {

// Identification runs beside everything else: a device that introduces itself is
// added while others still wait for their descriptor or for stored data that
// never comes; those are dealt with when their own waits end.
TEST_F(Wire, TwoDevicesConnectingTogetherAreBothAdded) {
    connect("APL737");
    connect("NRD737");
    ASSERT_TRUE(eventually([this] {
        if (core.takeDevicesChanged()) core.krinterface_updatedevices();
        return mgr.count() == 2;
    }));
    EXPECT_NE(mgr.at(0), nullptr);
    EXPECT_NE(mgr.at(1), nullptr);
    EXPECT_TRUE(logged(" - krinterface_core - Device APL 737 sw:"));
    EXPECT_TRUE(logged(" - krinterface_core - Device NRD 737 sw:"));
}

TEST_F(Wire, ConnectionsThatSayNothingHoldNoRealDevice) {
    mgr.setDescriptorWait(1500);
    vdev::Options silent;
    silent.sendDescriptor = false;
    std::vector<vdev::VirtualDevice*> quiet;
    for (int i = 0; i < 5; ++i) quiet.push_back(&connect(silent));
    ASSERT_TRUE(eventually([this] { return mgr.identificationsPending() == 5; }));
    connect("APL737");
    Device* panel = nullptr;
    ASSERT_TRUE(eventually([&] { return (panel = mgr.acceptDevice()) != nullptr; }));
    // The panel came through while all five still waited.
    EXPECT_EQ(mgr.identificationsPending(), 5);
    EXPECT_STREQ(panel->modelName, "APL737");
    // Then each is refused when its own wait ends.
    for (vdev::VirtualDevice* device : quiet) EXPECT_TRUE(device->waitForClose(5000));
    int refused = 0;
    const std::string text = log();
    for (std::size_t at = text.find("Descriptor '' not found"); at != std::string::npos;
         at = text.find("Descriptor '' not found", at + 1))
        ++refused;
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(mgr.acceptDevice(), nullptr);
}

// Threads of this process (Linux: /proc); -1 where the system cannot tell.
int threadCount() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// A flood of connections that never send a descriptor costs one watch thread, not
// one each: a device that presents itself late, after all of them, is still
// added, and each of the flood is refused when its own wait ends, still without
// a thread of its own.
TEST_F(Wire, AFloodOfSilentConnectionsHoldsOneThreadAndALateDeviceIsStillAdded) {
    constexpr int kFlood = 200;
    mgr.setDescriptorWait(2500);
    const int threadsBefore = threadCount();
    if (threadsBefore < 0) GTEST_SKIP() << "the system does not list threads";
    std::vector<platform::Socket> flood;
    for (int i = 0; i < kFlood; ++i) {
        platform::Socket s(platform::openTcpSocket());
        ASSERT_EQ(platform::connectSocket(s.get(), platform::loopbackAddress(port)), 0) << i;
        flood.push_back(std::move(s));
    }
    ASSERT_TRUE(eventually([this] { return mgr.identificationsPending() == kFlood; }));
    // The watch thread alone came.
    EXPECT_LE(threadCount(), threadsBefore + 1);

    // A panel that connects and presents itself only after a while.
    vdev::Options late;
    late.model = "APL737";
    late.sendDescriptor = false;
    vdev::VirtualDevice& panel = connect(late);
    ASSERT_TRUE(eventually([this] { return mgr.identificationsPending() == kFlood + 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string descriptor = panel.descriptorText();
    ASSERT_TRUE(panel.sendRaw(descriptor.data(), descriptor.size()));
    Device* added = nullptr;
    ASSERT_TRUE(eventually([&] { return (added = mgr.acceptDevice()) != nullptr; }));
    EXPECT_STREQ(added->modelName, "APL737");
    EXPECT_EQ(mgr.identificationsPending(), kFlood);

    // Each of the flood is refused when its wait ends; none of it makes a thread.
    const auto end = Clock::now() + std::chrono::milliseconds(10000);
    int most = 0;
    while (mgr.identificationsPending() > 0 && Clock::now() < end) {
        most = std::max(most, threadCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(mgr.identificationsPending(), 0);
    // The watch, the panel's reader, the virtual panel's own receiver, and the
    // panel's start until it is joined.
    EXPECT_LE(most, threadsBefore + 4);
    for (platform::Socket& s : flood) {
        char byte;
        EXPECT_GT(platform::waitReadable(s.get(), 5000), 0);
        EXPECT_EQ(platform::receiveBytes(s.get(), &byte, 1), 0);  // closed, nothing said
    }
    int refused = 0;
    const std::string text = log();
    for (std::size_t at = text.find("Descriptor '' not found"); at != std::string::npos;
         at = text.find("Descriptor '' not found", at + 1))
        ++refused;
    EXPECT_EQ(refused, kFlood);
    EXPECT_EQ(mgr.acceptDevice(), nullptr);
}

TEST_F(Wire, APanelThatNeverAnswersItsStoredDataReadsHoldsNoOtherDeviceAndNoSlot) {
    vdev::Options mute;
    mute.model = "APL737";
    mute.answerStoredReads = false;
    vdev::VirtualDevice& silent = connect(mute);
    // Its identification has begun asking for the stored data.
    ASSERT_TRUE(silent.waitFor([](const auto& o) { return o.size() >= 2 && o[1].kind == Output::ReadStored; }, 5000));
    connect("NRD737");
    Device* radio = nullptr;
    ASSERT_TRUE(eventually([&] { return (radio = mgr.acceptDevice()) != nullptr; }));
    EXPECT_EQ(radio->kindId, kKindNRD737);
    // The mute panel is still being asked meanwhile; without its stored data it is
    // no panel of ours: refused, its connection closed, its slot free again.
    EXPECT_EQ(mgr.identificationsPending(), 1);
    ASSERT_TRUE(eventually([&] { return mgr.identificationsPending() == 0; }, 15000));
    EXPECT_TRUE(silent.waitForClose(5000));
    EXPECT_EQ(mgr.acceptDevice(), nullptr);
    EXPECT_TRUE(logged(" - USBHIDDevice - Not able to retrieve NV data \r\n"));
    EXPECT_TRUE(logged(" - DeviceMgr - Device APL737 refused: its stored data did not come \r\n"));
    int reads = 0;
    for (const Output& o : silent.outputs())
        if (o.kind == Output::ReadStored) ++reads;
    EXPECT_EQ(reads, 5);  // the first part is asked five times, then the panel gives up
}


// The device update may look at the identifications at any moment, also while
// the listener is still handing a connection over: a connection is never taken
// for finished (and destroyed) before its reader has started. Here the update
// looks all the time while a burst of connections comes, each refused for an
// unknown descriptor: every one is answered with the end of its connection.
TEST_F(Wire, ConnectionsHandedOverWhileTheUpdateLooksAreAllServed) {
    constexpr int kConnections = 200;
    std::atomic<bool> looking{true};
    std::thread update([&] {
        while (looking.load()) EXPECT_EQ(mgr.acceptDevice(), nullptr);
    });
    std::vector<platform::Socket> peers;
    for (int i = 0; i < kConnections; ++i) {
        platform::Socket s(platform::openTcpSocket());
        ASSERT_TRUE(s.valid());
        ASSERT_EQ(platform::connectSocket(s.get(), platform::loopbackAddress(port)), 0) << "connection " << i;
        platform::sendBytes(s.get(), "Kestrova NOPE", 13);
        peers.push_back(std::move(s));
    }
    int ended = 0;
    for (const platform::Socket& s : peers) {
        char byte = 0;
        if (platform::waitReadable(s.get(), 10000) == 1 && platform::receiveBytes(s.get(), &byte, 1) <= 0) ++ended;
    }
    EXPECT_TRUE(eventually([this] { return mgr.identificationsPending() == 0; }, 10000));
    looking.store(false);
    update.join();
    EXPECT_EQ(ended, kConnections);
    EXPECT_EQ(admitted.load(), kConnections);
}

}  // namespace
