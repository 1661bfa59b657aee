#pragma once
// ProSim737: the cockpit software that flies the 737 beside the simulator. Its
// lamps, windows and switches are FSUIPC offsets of its own (table rows the
// core and the link handle), its captain's CDU comes from its CDU service
// (PROSIM737CDU), and its EFIS encoders go to its system service
// (ProsimSystemLink). The IBD737 board's three servo gauges are computed here
// from ProSim737's values and the board's calibration.
//
// Chosen only when the profile list names it for an aircraft; no module in the
// simulator tells that ProSim737 flies it.
#include <cstdint>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/prosim/PROSIM737CDU.h"
#include "interface/aircraft/prosim/ProsimServos.h"
#include "interface/aircraft/prosim/ProsimSystemLink.h"

class PROSIM737 final : public AddOnDriver {
public:
    // The services' addresses: ProSim737's own on this machine unless a test
    // gives its own; the IBD737 board's servo ends as the settings give them.
    explicit PROSIM737(platform::Ipv4Endpoint systemService = platform::loopbackAddress(ProsimSystemLink::kPort),
                       platform::Ipv4Endpoint cduService = platform::loopbackAddress(PROSIM737CDU::kPort),
                       const ProsimServoCalibration& servos = {});
    ~PROSIM737() override;

    // Starts the readers of both services.
    void attach(Aircraft& profile) override;
    double derive(int row, double value) override;
    std::optional<int> act(int elementType, const InputRow* row, int value) override;
    int poll(int fullRefresh) override;
    // What the readers handed over is taken every pass.
    std::uint32_t pollIntervalMs() const override { return poll_interval::kEveryPass; }

    const ProsimServoCalibration& calibration() const { return calibration_; }
    const ProsimSystemLink& systemLink() const { return system_; }
    const PROSIM737CDU& cduReader() const { return cdu_; }

    // The value a window input of `token` writes to ProSim737's offset.
    static std::int32_t windowValue(std::uint32_t token, std::int32_t value);

private:
    Aircraft* profile_ = nullptr;
    // The data blocks the CDU's output rows read.
    CduScreenLines lines_ = {};
    std::uint8_t annunciators_[kCduAnnunciatorCount] = {};
    ProsimServoCalibration calibration_;
    ProsimSystemLink system_;
    PROSIM737CDU cdu_;
};
