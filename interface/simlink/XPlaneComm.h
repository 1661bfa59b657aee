#pragma once
// The simulator link for X-Plane 11 and 12, over its UDP interface: one socket
// that sends the subscriptions (RREF), writes (DREF) and commands (CMND) to
// X-Plane's address and receives the answers, which X-Plane sends back to the
// address and port they were asked from.
//
// Output rows of source kind 10 name datarefs; each distinct dataref is
// subscribed once, at the highest rate its rows ask for. Two subscriptions are
// the link's own: a heartbeat, which tells that X-Plane is there, and the
// version. X-Plane answers at the asked rates whether values changed or not, so
// when no answer has come for kSilenceMs the link is lost.
//
// Nothing that arrives is trusted: a datagram from another address, of another
// kind or size, or with an index that was not asked for is left out, with a log
// line (a few per minute and sender, the rest counted).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interface/base/LogLimit.h"
#include "interface/simlink/FSComm.h"
#include "platform/Sockets.h"

class XPlaneComm : public FSComm {
public:
    using Clock = std::function<std::uint32_t()>;

    static constexpr std::uint32_t kSilenceMs = 3000;
    // The datagrams taken in one pass; the rest wait for the next.
    static constexpr int kMaxDatagramsPerPass = 256;
    // X-Plane sends a few dozen answers a second: beyond this many in one second
    // the rest of the second is a flood, left out unread.
    static constexpr int kFloodPerSecond = 500;
    // The rate of rows that name none, and of the heartbeat, in answers per second.
    static constexpr int kDefaultRate = 20;
    static constexpr int kHeartbeatRate = 4;
    // Indices of the link's own subscriptions; the rows' follow.
    static constexpr std::int32_t kHeartbeatIndex = 0;
    static constexpr std::int32_t kVersionIndex = 1;
    static constexpr std::int32_t kFirstRowIndex = 2;
    static constexpr const char* kHeartbeatDataref = "sim/cockpit/electrical/avionics_on";
    static constexpr const char* kVersionDataref = "sim/version/xplane_internal_version";

    // The link to X-Plane at `where`; `versionMajor` is the beacon's (0: not known).
    explicit XPlaneComm(const platform::Ipv4Endpoint& where, int versionMajor = 0, Clock clock = nullptr);
    // Ends every subscription.
    ~XPlaneComm() override;

    // Opens the socket and asks for the heartbeat and the version; 0 when no
    // socket could be had.
    int Attach() override;
    int Detach() override;
    void SetDataDefinition(const OutputRow* table, int count) override;
    void SetEventKeys(const InputRow*, int) override {}
    int ReadOutputs() override;
    int CheckConnection() override;
    // Answers cannot signal the loop: it looks for them at the rows' pace.
    std::uint32_t pollIntervalMs() const override { return 1000 / kDefaultRate / 2; }
    int TransmitEvent(std::uint32_t, std::int32_t) override { return 0; }
    // Neither FSUIPC nor a module channel runs beside X-Plane.
    int ConnectModuleChannel() override { return 0; }
    int ConnectFSUIPC() override { return 0; }

    int RunCommand(const char* path) override;
    int WriteDataref(const DatarefName& name, float value) override;

    // Takes everything that has arrived; the count of answers taken.
    int receive();
    // Whether X-Plane has answered since Attach.
    bool answered() const { return answered_; }
    // The major version: the beacon's, else the version dataref's; 0 when neither told.
    int versionMajor() const;
    void setBeaconMajor(int major) { beaconMajor_ = major; }
    // "a.b.c.d:port".
    std::string endpointText() const;
    const platform::Ipv4Endpoint& endpoint() const { return where_; }
    // The distinct datarefs subscribed for the rows (tests).
    std::size_t rowSubscriptions() const { return subscriptions_.size(); }
    // The port the link's socket took (tests).
    std::uint16_t localPort() const;

private:
    struct Subscription {
        std::string dataref;  // path with its element
        int rate = 0;
        std::vector<int> rows;
    };
    int send(const std::vector<std::uint8_t>& datagram);
    void subscribeRows();
    void unsubscribeRows();
    // One datagram from `from`; false when it was left out.
    bool take(const std::uint8_t* data, std::size_t size, const platform::Ipv4Endpoint& from);
    // Logs (within the limit) that a datagram from `sender` was left out for
    // reason `why`; `detail` in place of the reason when given.
    void refuse(const std::string& sender, const char* why, const std::string& detail);

    platform::Ipv4Endpoint where_;
    int beaconMajor_ = 0;
    float version_ = 0;
    Clock clock_;
    platform::Socket socket_;
    std::vector<Subscription> subscriptions_;
    bool answered_ = false;
    std::uint32_t lastAnswer_ = 0;
    LogLimit logLimit_;
    bool lostLogged_ = false;
    std::uint32_t secondStart_ = 0;
    int inThisSecond_ = 0;
};
