// krvirtualdevice: a cockpit device without hardware. Connects to a running
// KRInterface as the kind you name, prints every output it receives, decoded, and
// sends inputs you type.
//
//   krvirtualdevice APL737 --port 9000
//   > switch 2 1        (switch 2 on)     > encoder 1 -3   (knob 1, three steps left)
//   > value 2 5         > axis 0 512      > key 29          > line K3=1
//   > ka                (a keep-alive)    > state           > quit
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Sockets.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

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
        "  --quiet             print nothing but errors\n"
        "  --exit-after MS     leave after MS milliseconds (for scripts)\n"
        "commands: switch I S | encoder I STEPS | axis I V | value I V | key I | line TEXT |\n"
        "          ka [RETRY] | raw HEX.. | state | help | quit\n");
}

std::uint16_t parseVersion(const char* text) {
    unsigned major = 0, minor = 0;
    std::sscanf(text, "%x.%x", &major, &minor);
    return static_cast<std::uint16_t>(((major & 0xFF) << 8) | (minor & 0xFF));
}

void printState(const vdev::VirtualDevice& device) {
    std::printf("run flag %d; LEDs on:", device.runFlag());
    for (int i = 0; i < 64; ++i)
        if (device.led(i) == 1) std::printf(" %d", i);
    std::printf("\ndigits (position 23..0): ");
    for (int p = 23; p >= 0; --p) {
        const int d = device.digit(p);
        std::printf("%c", d < 0 || d == 15 ? '_' : d < 10 ? static_cast<char>('0' + d) : '?');
    }
    std::printf("\nchannels:");
    for (int c = 0; c < 16; ++c)
        if (device.channel(c) >= 0) std::printf(" %d=%d", c, device.channel(c));
    std::printf("\nkeep-alives answered: %d\n", device.keepAliveEchoes());
    std::fflush(stdout);
}

bool runCommand(vdev::VirtualDevice& device, const std::string& input) {
    std::istringstream words(input);
    std::string command;
    words >> command;
    if (command.empty()) return true;
    int a = 0, b = 0;
    bool ok = true;
    if (command == "quit" || command == "exit") return false;
    if (command == "help") {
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
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        ok = device.sendLine(rest);
    } else if (command == "ka") {
        if (!(words >> a)) a = 0;
        ok = device.sendKeepAlive(a);
    } else if (command == "raw") {
        std::string byte;
        std::string bytes;
        while (words >> byte) bytes.push_back(static_cast<char>(std::strtoul(byte.c_str(), nullptr, 16)));
        ok = device.sendRaw(bytes.data(), bytes.size());
    } else if (command == "state") {
        printState(device);
    } else {
        std::printf("? %s (type help)\n", input.c_str());
    }
    if (!ok) std::printf("! not sent\n");
    std::fflush(stdout);
    return true;
}

}  // namespace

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
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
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
    if (sideGiven) options.type = options.side;

    platform::startSockets();
    vdev::VirtualDevice device(options);
    if (!quiet)
        device.setOutputCallback([](const vdev::Output& out) {
            std::printf("<- %s\n", out.describe().c_str());
            std::fflush(stdout);
        });
    if (!device.connect()) {
        std::fprintf(stderr, "cannot connect to %s:%u\n", options.host.c_str(), options.port);
        platform::stopSockets();
        return 1;
    }
    if (!quiet) {
        std::printf("connected to %s:%u as %s; type help for commands\n", options.host.c_str(), options.port,
                    device.descriptorText().c_str());
        std::fflush(stdout);
    }

    std::thread keepAlive;
    if (keepAliveSeconds > 0)
        keepAlive = std::thread([&device, keepAliveSeconds] {
            while (!device.peerClosed() && device.isConnected()) {
                for (int t = 0; t < keepAliveSeconds * 10 && device.isConnected(); ++t)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (device.isConnected()) device.sendKeepAlive(0);
            }
        });

    if (exitAfterMs >= 0) {
        // Scripted: run the commands given on standard input, then wait.
        std::string line;
        while (std::getline(std::cin, line) && runCommand(device, line)) {
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(exitAfterMs);
        while (std::chrono::steady_clock::now() < end && !device.peerClosed())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else {
        std::string line;
        while (!device.peerClosed() && std::getline(std::cin, line))
            if (!runCommand(device, line)) break;
    }
    const bool closedByPeer = device.peerClosed();
    if (closedByPeer && !quiet) std::printf("connection closed by KRInterface\n");
    device.disconnect();
    if (keepAlive.joinable()) keepAlive.join();
    platform::stopSockets();
    return 0;
}
