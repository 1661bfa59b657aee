#pragma once
// Finds X-Plane on this computer or another: at the address the settings give
// ("[SETUP] XPLANE=host:port"), else by its beacon (multicast 239.255.1.1,
// port 49707). A link is handed over only once X-Plane has answered it: until
// then the finder keeps it, and one that stays unanswered for
// XPlaneComm::kSilenceMs is dropped and tried again later.
//
// Of several beacons the configured address's is taken, else the first; the
// others are named in the log once each.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interface/base/LogLimit.h"
#include "interface/simlink/XPlaneComm.h"
#include "platform/Sockets.h"

class XPlaneFinder {
public:
    using Clock = std::function<std::uint32_t()>;
    // After an unanswered try, the next one waits this long.
    static constexpr std::uint32_t kRetryMs = 2000;
    // An X-Plane that answers, whose version no beacon named, is given this
    // long to answer the version dataref as well: its first answers may be the
    // heartbeat's alone, and it is named with its version when it can be.
    static constexpr std::uint32_t kVersionWaitMs = 1000;

    explicit XPlaneFinder(Clock clock = nullptr);

    // The settings' address: "host", "host:port" or empty (beacon only). False,
    // with a log line, for one that cannot be used; the beacon is looked for then.
    bool configure(const std::string& setting);
    // The configured address, if any.
    const std::optional<platform::Ipv4Endpoint>& configured() const { return configured_; }
    // Where the beacon is listened for (tests may give another port; 0: none).
    void setBeaconPort(std::uint16_t port) { beaconPort_ = port; }

    // An answered link to X-Plane, or null. Logs "FS name = X-Plane 12 at a.b.c.d:port".
    std::unique_ptr<XPlaneComm> find();

private:
    struct BeaconSeen {
        platform::Ipv4Endpoint from;  // the sender's address with the beacon's port
        int major = 0;
        std::string computer;
        bool named = false;  // logged as a beacon that is not linked
    };
    void openBeaconSocket();
    void readBeacons();
    // The X-Plane to link to now: the configured one, else the first beacon's.
    std::optional<BeaconSeen> target() const;

    Clock clock_;
    std::optional<platform::Ipv4Endpoint> configured_;
    std::uint16_t beaconPort_;
    platform::Socket beaconSocket_;
    bool beaconTried_ = false;
    std::vector<BeaconSeen> beacons_;
    std::unique_ptr<XPlaneComm> candidate_;
    std::uint32_t candidateSince_ = 0;
    std::optional<std::uint32_t> answeredAt_;  // when the candidate first answered
    std::uint32_t nextTry_ = 0;
    bool waiting_ = false;
    LogLimit logLimit_;
};
