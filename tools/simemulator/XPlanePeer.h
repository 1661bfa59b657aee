#pragma once
// X-Plane's UDP interface as the emulator plays it: it takes subscriptions
// (RREF) and answers each at its rate, several values to a datagram; takes
// dataref writes (DREF) and commands (CMND), which act on its datarefs as the
// stock autopilot and radios do; and sends its beacon once a second. The
// beacon goes out on the loopback interface only (multicast interface
// 127.0.0.1, time-to-live 0). It can listen on another loopback address
// (127.0.0.2) to stand for another computer.
//
// Commands (one line each, from the emulator's standard input):
//   set PATH = VALUE   a dataref ("set sim/cockpit2/autopilot/heading_dial_deg_mag_pilot = 120")
//   get PATH           prints "dataref PATH = VALUE"
//   stop | start       X-Plane goes (it forgets its subscriptions and falls silent) and comes back
//   junk KIND          sends every subscriber a bad datagram: short, long, unknown, index, flood,
//                      foreign (from another loopback address)
// Everything it does is printed, one line each.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "interface/simlink/XPlaneMessages.h"
#include "platform/Sockets.h"

class XPlanePeer {
public:
    struct Options {
        platform::Ipv4Endpoint address = platform::loopbackAddress(xplane::kDefaultPort);
        bool beacon = true;
        std::uint16_t beaconPort = xplane::kBeaconPort;
        std::int32_t version = 121400;
        std::string computer = "emulated-xplane";
    };

    explicit XPlanePeer(const Options& options);
    // Binds its address; false (said) when it cannot.
    bool start();
    // Takes what arrived and sends what is due.
    void poll(std::uint32_t now);
    // One command line; false for a line it does not know.
    bool run(const std::string& line);

    float value(const std::string& dataref) const;
    void setValue(const std::string& dataref, float value);

private:
    struct Subscriber {
        platform::Ipv4Endpoint to;
        std::int32_t index = 0;
        std::int32_t frequency = 0;
        std::string dataref;
        std::uint32_t next = 0;
    };
    void take(const std::uint8_t* data, std::size_t size, const platform::Ipv4Endpoint& from, std::uint32_t now);
    void runCommand(const std::string& path);
    void answer(std::uint32_t now);
    void sendBeacon();
    void junk(const std::string& kind);

    Options options_;
    platform::Socket socket_;
    platform::Socket beaconSocket_;
    std::map<std::string, float> datarefs_;
    std::vector<Subscriber> subscribers_;
    bool running_ = true;
    std::uint32_t nextBeacon_ = 0;
};
