// krvirtualdevice: a cockpit device without hardware. Connects to a running
// KRInterface as the kind you name, prints every output it receives, decoded, and
// sends inputs you type. A CDU terminal (FMT, FMT7, FMTA320) shows its screen in
// the terminal, in colour, redrawn in place as lines arrive; with --plain, or when
// the output is not a terminal, it prints the received lines instead.
//
//   krvirtualdevice APL737 --port 9000
//   > switch 2 1        (switch 2 on)     > encoder 1 -3   (knob 1, three steps left)
//   > value 2 5         > axis 0 512      > key 29          > line K3=1
//   > ka                (a keep-alive)    > state           > quit
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Console.h"
#include "platform/Sockets.h"
#include "tools/virtualdevice/TerminalScreen.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

// Output comes from the receiving thread and from the commands: one at a time,
// so that no escape sequence is cut by another line.
std::mutex g_print;

// The match is made on the table's own spelling, not on the typed one, so "fmt7" counts as a
// terminal too. A name that the table lacks gives false.
bool isTerminalKind(const std::string& model) {
    const vdev::KindInfo* kind = vdev::findKind(model);
    return kind && std::strncmp(kind->model, "FMT", 3) == 0;
}

// The screen of a CDU terminal, drawn in place.
struct ScreenView {
    // The comparison is exact, so the caller must pass the name in capitals: "FMT" gives the
    // screen false, while "FMT7" and "FMTA320" give true.
    ScreenView(const std::string& model, const std::string& title)
        : screen(model != "FMT"), renderer(title) {}
    vdev::TerminalScreen screen;
    vdev::ScreenRenderer renderer;
};

// Takes no lock itself. Once the receiving thread may be printing, the caller must hold g_print
// around it, as the help command does.
void usage() {
    std::printf(
        "usage: krvirtualdevice KIND [options]\n"
        "  KIND: one of");
    for (const vdev::KindInfo& k : vdev::kinds()) std::printf(" %s", k.model);
    std::printf(
        "\noptions:\n"
        "  --host ADDRESS      KRInterface's address (127.0.0.1)\n"
        "  --port N            its device port (9000)\n"
        "  --descriptor TEXT   send TEXT as the descriptor instead of the kind's\n"
        "  --serial S          serial number (0000001)\n"
        "  --hw X.YY --sw X.YY panel versions in the stored data (1.00)\n"
        "  --side N            panel side in the stored data (1), or CDU number (type=) of a terminal\n"
        "  --model NAME        model name in the stored data (the kind's)\n"
        "  --input-length N    second generation: bytes per input message\n"
        "  --alias A --hwver V --swver V   identification fields of a text device\n"
        "  --no-identification a text device sends its name only\n"
        "  --keepalive SECONDS send a keep-alive this often\n"
        "  --plain             a CDU terminal prints the lines it receives instead of its screen\n"
        "  --screen            a CDU terminal draws its screen even when the output is not a terminal\n"
        "  --quiet             print nothing but errors\n"
        "  --exit-after MS     leave after MS milliseconds (for scripts)\n"
        "commands: switch I S | encoder I STEPS | axis I V | value I V | key I | line TEXT |\n"
        "          ka [RETRY] | raw HEX.. | state | help | quit\n");
}

// Reads both parts as hexadecimal, so the digits typed appear unchanged in the two bytes: "1.00"
// gives 0x0100 and "2.15" gives 0x0215. Without a dot the minor part stays 0, so "2" gives 0x0200.
// Each part keeps its low 8 bits only.
std::uint16_t parseVersion(const char* text) {
    unsigned major = 0, minor = 0;
    std::sscanf(text, "%x.%x", &major, &minor);
    return static_cast<std::uint16_t>(((major & 0xFF) << 8) | (minor & 0xFF));
}

// The device's state as text. Gathered before printing: the device's lock is
// never taken while the print lock is held (its receiving thread takes them the
// other way round).
std::string stateText(const vdev::VirtualDevice& device) {
    std::string s = "run flag " + std::to_string(device.runFlag()) + "; LEDs on:";
    for (int i = 0; i < 64; ++i)
        if (device.led(i) == 1) s += " " + std::to_string(i);
    s += "\ndigits (position 23..0): ";
    // Goes down from 23 so that the highest position is printed leftmost, as the label says.
    for (int p = 23; p >= 0; --p) {
        const int d = device.digit(p);
        // A position never set (-1) and the value 15 both show as "_", 0 to 9 as their digit, and
        // 10 to 14 as "?".
        s += d < 0 || d == 15 ? '_' : d < 10 ? static_cast<char>('0' + d) : '?';
    }
    s += "\nchannels:";
    // Only -1 means never set, so a channel at 0 is still listed.
    for (int c = 0; c < 16; ++c)
        if (device.channel(c) >= 0) s += " " + std::to_string(c) + "=" + std::to_string(device.channel(c));
    s += "\nkeep-alives answered: " + std::to_string(device.keepAliveEchoes()) + "\n";
    return s;
}

// Returns false only for quit and exit; an unknown command or a failed send prints a note and
// returns true, so the session goes on. A command with too few or non-numeric arguments fails its
// extraction, matches no later branch and ends in the "?" reply: "switch 2" does so.
bool runCommand(vdev::VirtualDevice& device, const std::string& input) {
    std::istringstream words(input);
    std::string command;
    words >> command;
    if (command.empty()) return true;
    int a = 0, b = 0;
    bool ok = true;
    if (command == "quit" || command == "exit") return false;
    std::string reply;
    if (command == "help") {
        // This guard ends with the branch. The lock is taken again at the end of the function, and
        // a std::mutex locked twice by one thread would hang.
        std::lock_guard<std::mutex> guard(g_print);
        usage();
    } else if (command == "switch" && (words >> a >> b)) {
        ok = device.setSwitch(a, b);
    } else if ((command == "encoder" || command == "rotary") && (words >> a >> b)) {
        ok = device.turn(a, b);
    } else if (command == "axis" && (words >> a >> b)) {
        ok = device.moveAxis(a, b);
    } else if (command == "value" && (words >> a >> b)) {
        ok = device.setValue(a, b);
    } else if (command == "key" && (words >> a)) {
        ok = device.pressKey(a);
    } else if (command == "line") {
        // getline also returns the blank that separates the command from its text. Just one is
        // dropped, so further leading spaces typed on purpose reach the device, and "line" alone
        // sends an empty line.
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        ok = device.sendLine(rest);
    } else if (command == "ka") {
        // The retry is optional: "ka" sends retry 0 and "ka 2" sends retry 2.
        if (!(words >> a)) a = 0;
        ok = device.sendKeepAlive(a);
    } else if (command == "raw") {
        // Each word is one byte in hexadecimal, with or without 0x: "raw 0A ff" sends two bytes.
        // The cast keeps the low 8 bits, and a word that is not hexadecimal becomes 00.
        std::string byte;
        std::string bytes;
        while (words >> byte) bytes.push_back(static_cast<char>(std::strtoul(byte.c_str(), nullptr, 16)));
        ok = device.sendRaw(bytes.data(), bytes.size());
    } else if (command == "state") {
        reply = stateText(device);
    } else {
        reply = "? " + input + " (type help)\n";
    }
    if (!ok) reply += "! not sent\n";
    std::lock_guard<std::mutex> guard(g_print);
    std::fputs(reply.c_str(), stdout);
    std::fflush(stdout);
    return true;
}

}  // namespace

// Sets up in a fixed order: options, screen, sockets, output callback, connection, keep-alive
// thread, then commands from standard input, and closes down after them. The exit code is 0 after
// a session, 1 when the connection failed and 2 for wrong usage.
int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage();
        return argc < 2 ? 2 : 0;
    }
    vdev::Options options;
    options.model = argv[1];
    int keepAliveSeconds = 0;
    long exitAfterMs = -1;
    bool quiet = false;
    bool sideGiven = false;
    int screenMode = -1;  // -1: a terminal kind on an ANSI terminal; 0 plain; 1 screen
    // Starts at 2 because argv[1] is the kind.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Hands out the argument after the option and moves i onto it, so the loop's own ++i lands
        // on the next option: with "--port" at 2, take() returns argv[3] and the loop goes on at
        // 4. Options without a value must not call it, or they would swallow the next option.
        auto take = [&]() -> const char* {
            if (!value) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            ++i;
            return value;
        };
        if (arg == "--host") options.host = take();
        else if (arg == "--port") options.port = static_cast<std::uint16_t>(std::atoi(take()));
        else if (arg == "--descriptor") options.descriptor = take();
        else if (arg == "--serial") options.serial = take();
        else if (arg == "--hw") options.hwVersion = parseVersion(take());
        else if (arg == "--sw") options.swVersion = parseVersion(take());
        else if (arg == "--side") {
            options.side = static_cast<std::uint8_t>(std::atoi(take()));
            sideGiven = true;
        } else if (arg == "--model") options.storedModel = take();
        else if (arg == "--input-length") options.inputLength = std::atoi(take());
        else if (arg == "--alias") options.alias = take();
        else if (arg == "--hwver") options.hwver = take();
        else if (arg == "--swver") options.swver = take();
        else if (arg == "--no-identification") options.identification = false;
        else if (arg == "--keepalive") keepAliveSeconds = std::atoi(take());
        else if (arg == "--quiet") quiet = true;
        else if (arg == "--plain") screenMode = 0;
        else if (arg == "--screen") screenMode = 1;
        else if (arg == "--exit-after") exitAfterMs = std::atol(take());
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            usage();
            return 2;
        }
    }
    if (!vdev::findKind(options.model) && options.descriptor.empty()) {
        std::fprintf(stderr, "unknown kind %s\n", options.model.c_str());
        usage();
        return 2;
    }
    // Done after the loop, so the place of --side among the options does not matter. Without
    // --side the two defaults stay different: side 1, type 0.
    if (sideGiven) options.type = options.side;

    const bool ansi = platform::prepareAnsiOutput();
    std::unique_ptr<ScreenView> view;
    // --quiet wins over --screen, and a kind that is not a terminal never gets a view. Without
    // --plain or --screen the output must also accept escape sequences.
    if (!quiet && isTerminalKind(options.model) && (screenMode == 1 || (screenMode == -1 && ansi))) {
        std::string model = options.model;
        // The kind may be typed in any case, but ScreenView compares with "FMT" exactly. The cast
        // is needed because toupper is undefined for negative char values.
        for (char& c : model) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        view = std::make_unique<ScreenView>(model, model + " " + std::to_string(options.port));
        std::fputs(view->renderer.begin(view->screen).c_str(), stdout);
        std::fflush(stdout);
    }

    // Has to come before connect(), and both ways out below pair it with stopSockets().
    platform::startSockets();
    // Declared after view, so it is destroyed first: the callback set below holds a reference to
    // view and runs on the device's receiving thread. It is set before connect() so that the first
    // outputs are not missed.
    vdev::VirtualDevice device(options);
    if (!quiet)
        device.setOutputCallback([&view](const vdev::Output& out) {
            std::lock_guard<std::mutex> guard(g_print);
            // Only text lines are offered to the screen. Other outputs, and lines that change
            // nothing on it, count as kNothing and are printed as ordinary "<-" lines.
            const int changed = view && out.kind == vdev::Output::TextLine ? view->screen.take(out.text)
                                                                            : vdev::TerminalScreen::kNothing;
            if (changed != vdev::TerminalScreen::kNothing) {
                std::fputs(view->renderer.update(view->screen, changed).c_str(), stdout);
                // A message is long: it also scrolls by in full below the screen.
                if (changed == vdev::TerminalScreen::kMessage) std::printf("<- %s\n", out.describe().c_str());
            } else {
                std::printf("<- %s\n", out.describe().c_str());
            }
            std::fflush(stdout);
        });
    if (!device.connect()) {
        if (view) std::fputs(view->renderer.end().c_str(), stdout);
        std::fprintf(stderr, "cannot connect to %s:%u\n", options.host.c_str(), options.port);
        platform::stopSockets();
        return 1;
    }
    if (!quiet) {
        // The receiving thread is already running here and may be printing.
        std::lock_guard<std::mutex> guard(g_print);
        std::printf("connected to %s:%u as %s; type help for commands\n", options.host.c_str(), options.port,
                    device.descriptorText().c_str());
        std::fflush(stdout);
    }

    std::thread keepAlive;
    if (keepAliveSeconds > 0)
        keepAlive = std::thread([&device, keepAliveSeconds] {
            while (!device.peerClosed() && device.isConnected()) {
                // Waits in steps of 100 ms, 50 of them for 5 seconds, so that a lost connection
                // ends the thread promptly instead of after the whole interval. The first
                // keep-alive goes out after one full interval.
                for (int t = 0; t < keepAliveSeconds * 10 && device.isConnected(); ++t)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // Checked again because the wait also ends when the connection goes.
                if (device.isConnected()) device.sendKeepAlive(0);
            }
        });

    if (exitAfterMs >= 0) {
        // Scripted: run the commands given on standard input, then wait.
        std::string line;
        // The time starts to run once the input has ended or quit was read, so the commands do not
        // use it up. Quit ends the reading but not the wait.
        while (std::getline(std::cin, line) && runCommand(device, line)) {
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(exitAfterMs);
        while (std::chrono::steady_clock::now() < end && !device.peerClosed())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else {
        std::string line;
        // getline blocks, so a close by the system is noticed only after the next line or the end
        // of the input.
        while (!device.peerClosed() && std::getline(std::cin, line))
            if (!runCommand(device, line)) break;
    }
    // Read before our own disconnect(), so that the message can only mean that the system closed
    // the connection.
    const bool closedByPeer = device.peerClosed();
    {
        std::lock_guard<std::mutex> guard(g_print);
        if (closedByPeer && !quiet) std::printf("connection closed by KRInterface\n");
    }
    // Must come before the join below: the keep-alive thread runs for as long as the device is
    // connected, and the join would otherwise not return.
    device.disconnect();
    if (view) {
        std::fputs(view->renderer.end().c_str(), stdout);
        std::fflush(stdout);
    }
    // The thread uses device by reference and may still be sending, so it has to end before the
    // sockets are stopped and device is destroyed. Without --keepalive there is nothing to join.
    if (keepAlive.joinable()) keepAlive.join();
    platform::stopSockets();
    return 0;
}
