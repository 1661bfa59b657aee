// The ProSim737 stand-in (krprosim) as a process, seen from its clients' side:
// plain sockets on loopback and its windows, as the ProSim737 profile sees them.
#include <cstdlib>

#include "SimulatorProcesses.h"
#include "platform/Sockets.h"
#include "platform/Window.h"

namespace {

using namespace krtest;

constexpr std::uint16_t kSystemPort = 8091, kCduPort = 8092;

// A client of one of the services.
class Client {
public:
    explicit Client(std::uint16_t port) : socket_(platform::openTcpSocket()) {
        connected_ = platform::connectSocket(socket_.get(), platform::loopbackAddress(port)) == 0;
    }
    bool connected() const { return connected_; }
    bool send(const std::string& text) {
        return platform::sendBytes(socket_.get(), text.data(), static_cast<int>(text.size())) ==
               static_cast<int>(text.size());
    }
    // Reads until what arrived holds `text` (true) or the time is up or the
    // stream ended (false).
    bool receives(const std::string& text, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (received_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || ended_) return false;
            if (platform::waitReadable(socket_.get(), 20) <= 0) continue;
            char buffer[4096];
            const int n = platform::receiveBytes(socket_.get(), buffer, sizeof buffer);
            if (n <= 0)
                ended_ = true;
            else
                received_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // The service closed the connection within `ms`.
    bool ends(int ms = 5000) {
        receives("\x01never sent\x01", ms);
        return ended_;
    }
    const std::string& received() const { return received_; }
    void forget() { received_.clear(); }

private:
    platform::Socket socket_;
    bool connected_ = false;
    bool ended_ = false;
    std::string received_;
};

class ProsimStandIn : public SimulatorProcesses {
protected:
    static void SetUpTestSuite() { platform::startSockets(); }
    void SetUp() override {
        SimulatorProcesses::SetUp();
        // Its windows are endpoints in the runtime folder that the fixture gives it.
        setenv("KR_RUNTIME_DIR", (root + "/run").c_str(), 1);
        output = root + "/krprosim.out";
        pid = start(kBin + "/krprosim", {}, output, &commands);
        ASSERT_TRUE(printed("ready: system 8091 cdu 8092")) << read(output);
    }
    int printedCount(const std::string& text) {
        const std::string all = read(output);
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    bool printed(const std::string& text, int times = 1) {
        return waitFor([&] { return printedCount(text) >= times; }, 10);
    }
    static bool windowsShown() {
        return platform::findWindow(nullptr, "ProSim737 System") != 0 && platform::findWindow(nullptr, "ProSim737 CDU") != 0;
    }

    std::string output;
    int commands = -1;
    pid_t pid = -1;
};

TEST_F(ProsimStandIn, ServesEveryClientOfBothServices) {
    EXPECT_TRUE(windowsShown());
    Client system1(kSystemPort), system2(kSystemPort), cdu1(kCduPort), cdu2(kCduPort);
    ASSERT_TRUE(system1.connected() && system2.connected() && cdu1.connected() && cdu2.connected());
    // A CDU client gets the current page as one whole document at once.
    for (Client* c : {&cdu1, &cdu2}) {
        ASSERT_TRUE(c->receives("</screen>\r\n")) << c->received();
        EXPECT_EQ(c->received().rfind("<screen>\r\n<title><text color=\"white\"><![CDATA[INIT/REF INDEX]]>", 0), 0u)
            << c->received();
        c->forget();
    }
    struct Case {
        const char* command;
        Client* target[2];
        const char* sent;
    };
    const Case cases[] = {
        {"value ALTITUDE 12000", {&system1, &system2}, "ALTITUDE=12000\r\n"},
        {"gvalue FLAPS 5", {&system1, &system2}, "G_FLAPS = 5\r\n"},
        {"page 3", {&cdu1, &cdu2}, "<pageNumber><![CDATA[2/2]]></pageNumber>\r\n"},
        {"page 2", {&cdu1, &cdu2}, "<line3><upper><text color=\"cyan\"><![CDATA[VIA]]></text></upper>\r\n"
                                   "<lower><text color=\"green\"><![CDATA[DIRECT]]></text></lower></line3>\r\n"},
        {"exec 1", {&cdu1, &cdu2}, "<exec state=\"true\"/>\r\n<screen>\r\n"},
        {"msg 0", {&cdu1, &cdu2}, "<message state=\"false\"/>\r\n<screen>\r\n"},
        {"fail 1", {&cdu1, &cdu2}, "<fail state=\"true\"/>\r\n<screen>\r\n"},
        {"cdu <power state=\"true\"/>\\r\\n", {&cdu1, &cdu2}, "<power state=\"true\"/>\r\n"},
    };
    for (const Case& c : cases) {
        command(commands, c.command);
        for (Client* t : c.target) {
            EXPECT_TRUE(t->receives(c.sent)) << c.command << ": " << t->received();
            t->forget();
        }
    }
    // Each service's clients got only their own: a last line on each shows what came before it.
    command(commands, "value END 1");
    command(commands, "cdu END\\n");
    for (Client* c : {&system1, &system2}) {
        ASSERT_TRUE(c->receives("END=1\r\n"));
        EXPECT_EQ(c->received(), "END=1\r\n") << "CDU text went to a system client";
    }
    for (Client* c : {&cdu1, &cdu2}) {
        ASSERT_TRUE(c->receives("END\n"));
        EXPECT_EQ(c->received(), "END\n") << "system values went to a CDU client";
    }

    // What the clients send is printed, one line each.
    ASSERT_TRUE(system2.send("EFIS1_BARO_ENC=-2\r\nEFIS1_MINS_ENC=1\r\n"));
    ASSERT_TRUE(cdu1.send("EXEC\n"));
    ASSERT_TRUE(cdu2.send("LSKL1\nA\n"));
    for (const char* line : {"system received EFIS1_BARO_ENC=-2", "system received EFIS1_MINS_ENC=1", "cdu key EXEC",
                             "cdu key LSKL1", "cdu key A"})
        EXPECT_TRUE(printed(line)) << line << "\n" << read(output);
}

TEST_F(ProsimStandIn, BadCommandsAreRefusedAndNothingChanges) {
    Client cdu(kCduPort);
    ASSERT_TRUE(cdu.receives("</screen>\r\n"));
    cdu.forget();
    struct Case {
        const char* command;
        const char* answer;
    };
    const Case cases[] = {
        {"page 0", "error: page 1..3"},
        {"page 4", "error: page 1..3"},
        {"page 2x", "error: page 1..3"},
        {"value ALTITUDE", "error: value NAME VALUE"},
        {"exec 2", "error: exec 0|1"},
        {"fly", "error: unknown command fly"},
    };
    for (const Case& c : cases) {
        command(commands, c.command);
        EXPECT_TRUE(printed(c.answer)) << c.command << "\n" << read(output);
    }
    // The page is still the first one, and the client got nothing meanwhile.
    command(commands, "cdu END\\n");
    ASSERT_TRUE(cdu.receives("END\n"));
    EXPECT_EQ(cdu.received(), "END\n");
    Client late(kCduPort);
    EXPECT_TRUE(late.receives("INIT/REF INDEX")) << late.received();
}

// Whatever a client sends is printed readably or cut, and the services go on.
TEST_F(ProsimStandIn, ClientsThatSendGarbageAreCutAndPrinted) {
    struct Case {
        std::uint16_t port;
        std::string sent;
        std::string printed;
    };
    const std::string longLine(300, 'x');
    const Case cases[] = {
        {kSystemPort, "EFIS2_BARO_ENC=4\n", "system received EFIS2_BARO_ENC=4\n"},       // LF alone ends a line too
        {kSystemPort, "\x01\x7F\xFFok\r\n", "system received \\x01\\x7F\\xFFok\n"},         // bytes shown as codes
        {kSystemPort, "a\rb\r\n", "system received a\\x0Db\n"},                            // a CR inside stays visible
        {kSystemPort, longLine + "\r\nafter\r\n",
         "system received " + longLine.substr(0, 256) + " (cut)\nsystem received after\n"},  // the rest of it is dropped
        {kCduPort, std::string("NUL\0KEY\n", 8), "cdu key NUL\\x00KEY\n"},
        {kCduPort, "\n", "cdu key \n"},
    };
    for (const Case& c : cases) {
        Client client(c.port);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send(c.sent));
        EXPECT_TRUE(printed(c.printed)) << c.printed << read(output);
    }
    // A client that goes away in the middle of a line, and one that floods: the
    // half line is never printed, and the services still answer.
    {
        Client half(kSystemPort);
        ASSERT_TRUE(half.send("HALF_LINE=1"));
        Client flood(kCduPort);
        const std::string burst(64 * 1024, 'z');
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(flood.send(burst));
    }
    Client system(kSystemPort), cdu(kCduPort);
    ASSERT_TRUE(cdu.receives("</screen>\r\n"));
    ASSERT_TRUE(system.send("AFTER=1\r\n"));
    EXPECT_TRUE(printed("system received AFTER=1")) << read(output);
    EXPECT_EQ(printedCount("HALF_LINE"), 0);
    // 1 MB of one line is one cut line.
    EXPECT_TRUE(printed(" (cut)", 2));
    EXPECT_EQ(printedCount("cdu key zzz"), 1);
}

TEST_F(ProsimStandIn, StopClosesEverythingAndStartBringsItBack) {
    Client system(kSystemPort), cdu(kCduPort);
    ASSERT_TRUE(cdu.receives("</screen>\r\n"));
    command(commands, "stop");
    ASSERT_TRUE(printed("stopped")) << read(output);
    EXPECT_TRUE(system.ends());
    EXPECT_TRUE(cdu.ends());
    EXPECT_FALSE(Client(kSystemPort).connected());
    EXPECT_FALSE(Client(kCduPort).connected());
    EXPECT_FALSE(platform::findWindow(nullptr, "ProSim737 System"));
    EXPECT_FALSE(platform::findWindow(nullptr, "ProSim737 CDU"));
    // Commands for the clients are refused while stopped; a page is remembered.
    command(commands, "value ALTITUDE 1");
    EXPECT_TRUE(printed("error: stopped")) << read(output);
    command(commands, "page 3");
    ASSERT_TRUE(printed("page 3 to 0 cdu clients")) << read(output);

    command(commands, "start");
    ASSERT_TRUE(printed("ready: system 8091 cdu 8092", 2)) << read(output);
    EXPECT_TRUE(windowsShown());
    Client again(kCduPort), system2(kSystemPort);
    EXPECT_TRUE(again.receives("<![CDATA[KLAX]]>")) << again.received();
    ASSERT_TRUE(system2.send("BACK=1\n"));
    EXPECT_TRUE(printed("system received BACK=1")) << read(output);

    command(commands, "quit");
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_FALSE(Client(kCduPort).connected());
}

}  // namespace
