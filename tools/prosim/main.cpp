// krprosim: a stand-in for the ProSim737 cockpit programs, so that the ProSim737
// profile can be tried and tested without them.
//
// It shows the windows "ProSim737 System" and "ProSim737 CDU", serves the system
// service on 127.0.0.1:8091 and the CDU service on 127.0.0.1:8092 (any number of
// clients each) and reads commands from standard input:
//
//   value NAME VALUE   sends "NAME=VALUE\r\n" to every system client
//   gvalue NAME VALUE  sends "G_NAME = VALUE\r\n" to every system client
//   page N             shows built-in CDU page N (1..3) on every CDU client
//   cdu TEXT           sends TEXT as it is to every CDU client (\r \n \t \\ escapes)
//   exec|msg|fail 0|1  sends that annunciator element, then the current page
//   stop               closes every client, both services and both windows
//   start              brings them back
//   quit               ends
//
// It prints "ready: system 8091 cdu 8092" when the services are up, every line a
// system client sends ("system received EFIS1_BARO_ENC=-2") and every CDU key
// ("cdu key EXEC"). A line longer than the services take is printed cut
// ("... (cut)"), and bytes that are not printable as \xNN.
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/Sockets.h"
#include "platform/Window.h"
#include "tools/ConsoleCommands.h"
#include "tools/prosim/CduPages.h"
#include "tools/prosim/TextService.h"

namespace {

constexpr std::uint16_t kSystemPort = 8091;
constexpr std::uint16_t kCduPort = 8092;
constexpr const char* kSystemTitle = "ProSim737 System";
constexpr const char* kCduTitle = "ProSim737 CDU";

ConsoleCommands g_console;  // static: its reader may outlive main
std::atomic<bool> g_quit{false};

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

class StandIn {
public:
    StandIn()
        : system_(kSystemPort, [](const std::string& line, bool cut) {
              say("system received %s%s", printable(line).c_str(), cut ? " (cut)" : "");
          }),
          cdu_(kCduPort,
               [](const std::string& line, bool cut) { say("cdu key %s%s", printable(line).c_str(), cut ? " (cut)" : ""); },
               [this](platform::SocketHandle client) { cdu_.sendTo(client, cdupages::document(page_)); }) {}

    ~StandIn() { stop(); }

    bool running() const { return systemWindow_ != 0; }

    // Windows first, as the programs show them, then the services.
    bool start() {
        if (running()) return true;
        auto closeQuits = [](platform::WindowHandle, std::uint32_t msg, std::uintptr_t,
                             std::intptr_t) -> std::optional<std::intptr_t> {
            if (msg == platform::MsgClose) {
                g_quit = true;
                return 0;
            }
            return std::nullopt;
        };
        systemWindow_ = platform::createWindow({"TProsimSystemStandIn"}, kSystemTitle, closeQuits);
        cduWindow_ = platform::createWindow({"TProsimCduStandIn"}, kCduTitle, closeQuits);
        if (!systemWindow_ || !cduWindow_) {
            say("error: cannot create the windows (is another stand-in running?)");
            stop();
            return false;
        }
        if (!open(system_, kSystemPort) || !open(cdu_, kCduPort)) {
            stop();
            return false;
        }
        say("ready: system %u cdu %u", kSystemPort, kCduPort);
        return true;
    }

    // A stand-in started just after another one ended may find the port still
    // held while the old one's sockets go (under Wine the server closes them a
    // little later): it tries again for a few seconds before it gives up.
    static bool open(TextService& service, std::uint16_t port) {
        int error = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (service.open(error)) return true;
            platform::sleepMs(100);
        }
        say("error: cannot listen on %u (socket error %d)", port, error);
        return false;
    }

    void stop() {
        system_.close();
        cdu_.close();
        if (cduWindow_) platform::destroyWindow(cduWindow_);
        if (systemWindow_) platform::destroyWindow(systemWindow_);
        cduWindow_ = systemWindow_ = 0;
    }

    void poll() {
        system_.poll();
        cdu_.poll();
    }

    void run(const std::string& line) {
        const std::size_t space = line.find(' ');
        std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        for (char& c : command) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (command.empty()) return;
        if (command == "value" || command == "gvalue") {
            char name[128] = {}, value[128] = {};
            if (std::sscanf(rest.c_str(), "%127s %127s", name, value) != 2)
                return say("error: %s NAME VALUE", command.c_str());
            const std::string text = command == "value" ? std::string(name) + "=" + value + "\r\n"
                                                         : "G_" + std::string(name) + " = " + value + "\r\n";
            if (!running()) return say("error: stopped");
            system_.broadcast(text);
            say("sent %s to %zu system clients", printable(text.substr(0, text.size() - 2)).c_str(), system_.clientCount());
        } else if (command == "page") {
            char* end = nullptr;
            const long page = std::strtol(rest.c_str(), &end, 10);
            if (rest.empty() || *end || page < 1 || page > cdupages::kPageCount)
                return say("error: page 1..%d", cdupages::kPageCount);
            page_ = static_cast<int>(page);
            if (running()) cdu_.broadcast(cdupages::document(page_));
            say("page %d to %zu cdu clients", page_, cdu_.clientCount());
        } else if (command == "cdu") {
            if (!running()) return say("error: stopped");
            cdu_.broadcast(cdupages::unescape(rest));
            say("cdu sent %zu bytes to %zu cdu clients", cdupages::unescape(rest).size(), cdu_.clientCount());
        } else if (command == "exec" || command == "msg" || command == "fail") {
            if (rest != "0" && rest != "1") return say("error: %s 0|1", command.c_str());
            if (!running()) return say("error: stopped");
            // An annunciator element alone is not a whole document: the page follows it.
            const char* element = command == "msg" ? "message" : command.c_str();
            cdu_.broadcast(cdupages::annunciator(element, rest == "1") + cdupages::document(page_));
            say("%s %s to %zu cdu clients", command.c_str(), rest.c_str(), cdu_.clientCount());
        } else if (command == "stop") {
            stop();
            say("stopped");
        } else if (command == "start") {
            start();
        } else if (command == "quit") {
            g_quit = true;
        } else if (command == "help") {
            say("commands: value NAME VALUE, gvalue NAME VALUE, page 1..%d, cdu TEXT, exec|msg|fail 0|1, stop, start, quit",
                cdupages::kPageCount);
        } else {
            say("error: unknown command %s", printable(command).c_str());
        }
    }

private:
    TextService system_;
    TextService cdu_;
    platform::WindowHandle systemWindow_ = 0;
    platform::WindowHandle cduWindow_ = 0;
    int page_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: krprosim (commands on standard input; \"help\" lists them)\n");
        return 1;
    }
    platform::installStopRequestHandler();
    if (const int error = platform::startSockets(); error != 0) {
        std::fprintf(stderr, "krprosim: cannot start sockets (error %d)\n", error);
        return 1;
    }
    int code = 0;
    {
        auto standIn = std::make_unique<StandIn>();
        if (!standIn->start()) code = 1;
        g_console.start();
        while (code == 0 && !g_quit && !platform::stopRequested()) {
            for (int i = 0; i < 32; ++i)
                if (platform::pumpOneMessage() != platform::PumpResult::Dispatched) break;
            std::string line;
            while (g_console.take(line)) standIn->run(line);
            standIn->poll();
            platform::sleepMs(1);
        }
    }
    platform::stopSockets();
    say("quit");
    std::_Exit(code);  // the console reader may still wait for a line
}
