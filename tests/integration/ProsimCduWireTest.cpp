// ProSim737's CDU screen end to end: a CDU service on loopback sends its XML
// documents, the CDU reader composes them, a profile publishes them in its poll,
// the core's output pass sends them, and a virtual 737 CDU terminal shows them.
// The CDU service going away and coming back brings the screen back by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CduTerminal.h"
#include "TestFolder.h"
#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/prosim/PROSIM737CDU.h"
#include "interface/base/Log.h"
#include "interface/base/Settings.h"
#include "interface/core/Core.h"
#include "interface/net/SocketMgr.h"
#include "interface/simlink/FSComm.h"
#include "platform/Window.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// Joins the real reader, core and listener in one process, with the test playing the CDU service
// on a listening socket. A document written to the accepted connection goes through the reader
// into the driver's lines during poll, from there through the output rows to the core's devices,
// and over TCP to the virtual terminal. The core moves only when the fixture's until() runs its
// loop passes, so waiting for a result is also what produces it. The profile tables here hold
// nothing but the screen rows.
constexpr OutputRow kOutputs[] = {KR_CDU_SCREEN_ROWS(0, CDU1)};  // the profile's data block 0
constexpr RowSet kScreenSets[] = {{.name = "screen", .outputs = kOutputs}};
constexpr const char* kScreenTable[] = {"screen"};
constexpr SimulatorLayout kScreenLayouts[] = {{.inputSets = kScreenTable, .outputSets = kScreenTable}};
constexpr ProfileData kScreenData{.name = "screen", .layouts = kScreenLayouts, .sets = kScreenSets};

// The ProSim737 driver's CDU part: the reader publishes, the link follows it.
class ProsimScreenDriver : public AddOnDriver {
public:
    explicit ProsimScreenDriver(platform::Ipv4Endpoint service) : reader(service) {}
    // Block index 0 in the output rows relies on lines_ being the first block added. The reader
    // starts after that, and poll() needs the profile pointer stored here.
    void attach(Aircraft& profile) override {
        profile_ = &profile;
        profile.blocks.add(lines_);
        reader.start();
    }
    int poll(int) override {
        // The link state is refreshed on every poll, so a lost service clears it and a new
        // connection sets it again.
        profile_->cduLinkReady = reader.connected() ? 1 : 0;
        reader.publish(lines_, annunciators_, profile_->parameters, 0);
        return 1;
    }
    PROSIM737CDU reader;

private:
    Aircraft* profile_ = nullptr;
    CduScreenLines lines_ = {};
    std::uint8_t annunciators_[kCduAnnunciatorCount] = {};
};

// A link without a simulator: the constructor sets the running state by hand, the data definition
// merely allocates values for the rows, and the connection check answers 1 every time.
class RunningLink : public FSComm {
public:
    RunningLink() : FSComm(Simulator::FSX) {
        running = 1;
        titleChanged = 1;
    }
    void SetDataDefinition(const OutputRow* table, int count) override { AllocateValues(table, count); }
    int ReadOutputs() override {
        DecodeOutputs(true);
        return 1;
    }
    int CheckConnection() override { return 1; }
};

using Terminal = krtest::CduTerminal;

// A CDU line has 24 columns: "ABC" gets 21 spaces behind it. A longer text would be cut.
std::string padded(const std::string& text) {
    std::string s = text;
    s.resize(24, ' ');
    return s;
}

std::string document(const std::string& upper, const std::string& scratchpad) {
    return "<screen>\r\n<title><text color=\"white\"><![CDATA[ACT RTE 1]]></text></title>\r\n"
           "<line3><upper><text color=\"cyan\"><![CDATA[" + upper + "]]></text></upper><lower><text color=\"green\">"
           "<![CDATA[DEF]]></text></lower></line3>\r\n<scratchpad><![CDATA[" + scratchpad + "]]></scratchpad>\r\n"
           "</screen>\r\n";
}

class ProsimCduWire : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are global to the process, so they are reset here and again in TearDown.
        // The logging switch has to be set before the log is opened.
        settings() = Settings{};
        std::filesystem::create_directory("logs");
        settings().loggingSwitch = 1;
        openLog();
        // The CDU program's window and its service's listening socket.
        window = platform::createWindow({"TProsimCdu", 0, 0}, PROSIM737CDU::kWindowTitle, nullptr);
        service = platform::Socket(platform::openTcpSocket());
        platform::bindSocket(service.get(), platform::loopbackAddress(PROSIM737CDU::kPort));
        // The service listens before the profile exists, so the reader's first attempt finds it;
        // the connection waits in the backlog until acceptReader() takes it.
        platform::listenSocket(service.get(), 4);

        core.setLinkFinder([] { return std::make_unique<RunningLink>(); });
        core.setProfileMaker([this](FSComm&) -> std::unique_ptr<Aircraft> {
            auto made = std::make_unique<Aircraft>(
                kScreenData, std::make_unique<ProsimScreenDriver>(platform::loopbackAddress(PROSIM737CDU::kPort)));
            made->profileId = 6;
            made->init();
            // The core takes ownership of the profile; this plain pointer lets the test look at it
            // and must not be deleted.
            profile = made.get();
            return made;
        });
        // Port 0 lets the system choose a free port, which boundPort() reports once the listener
        // is up.
        listener = std::make_unique<SocketMgr>(0);
        listener->setDiscoveryPort(0);
        listener->onAccept = [this](platform::SocketHandle socket) { return core.handOffSocket(socket); };
        listener->start();
        // No core passes are needed for the port, as the listener binds by itself; the profile on
        // the next line appears only through passes.
        ASSERT_TRUE(until([this] { return listener->boundPort() != 0; }, false));
        ASSERT_TRUE(until([this] { return profile != nullptr; }));
    }
    // The listener's callback uses the core, so the listener goes here, before the core is
    // destroyed with the fixture.
    void TearDown() override {
        core.devices().destroyAll();
        terminal.reset();
        listener.reset();
        platform::destroyWindow(window);
        closeLog();
        settings() = Settings{};
    }
    // The condition is tested before a pass, so one that already holds returns at once without
    // moving the core. Otherwise a pass runs about every millisecond until the time is up.
    bool until(const std::function<bool()>& condition, bool passes = true, int timeoutMs = 10000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (Clock::now() > end) return false;
            if (passes) core.runLoopPass();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    platform::Socket acceptReader() {
        platform::Socket peer;
        until([&] {
            // A wait of 0 does not block, so the core keeps running between the checks. If no
            // reader comes in time, the returned socket is invalid and the caller has to check it.
            if (platform::waitReadable(service.get(), 0) > 0) peer = platform::Socket(platform::acceptSocket(service.get()));
            return peer.valid();
        });
        return peer;
    }
    static bool send(const platform::Socket& s, const std::string& text) {
        return platform::sendBytes(s.get(), text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    }
    // Compares the whole padded line, so leftovers of an earlier screen count as a mismatch.
    bool shows(int line, const std::string& text) {
        return until([&] { return terminal->text(line) == padded(text); });
    }

    TestFolder folder;
    platform::WindowHandle window = 0;
    platform::Socket service;
    Core core;
    Aircraft* profile = nullptr;
    std::unique_ptr<SocketMgr> listener;
    std::unique_ptr<Terminal> terminal;
};

TEST_F(ProsimCduWire, TheServicesScreenReachesATerminalAndComesBack) {
    platform::Socket peer = acceptReader();
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(until([&] { return profile->cduLinkReady == 1; }));
    // Sent before the terminal exists: a terminal that comes later must still get the complete
    // screen.
    ASSERT_TRUE(send(peer, document("ABC", "KJFK")));

    vdev::Options options;
    options.model = "FMT";
    options.port = listener->boundPort();
    terminal = std::make_unique<Terminal>(options);
    ASSERT_TRUE(terminal->device().connect());
    ASSERT_TRUE(shows(5, "ABC")) << terminal->text(5);
    EXPECT_TRUE(shows(6, "DEF"));
    // The title is centred: 9 characters in 24 columns leave 15, and 7 of those go in front.
    EXPECT_TRUE(shows(0, "       ACT RTE 1"));
    EXPECT_TRUE(shows(13, "KJFK"));
    // One digit per column: 1 stands for cyan and 2 for green.
    EXPECT_EQ(terminal->colours(5).substr(0, 3), "111");
    EXPECT_EQ(terminal->colours(6).substr(3, 3), "222");

    // The service stops and starts again with a new screen.
    peer.close();
    // Just the connection was closed; the listening socket stayed open, so the reader's next
    // attempt lands here without any help from the test.
    peer = acceptReader();
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(send(peer, document("XYZ", "EGLL")));
    EXPECT_TRUE(shows(5, "XYZ"));
    EXPECT_TRUE(shows(13, "EGLL"));
}

}  // namespace
