#pragma once
// The simulator link for Flight Simulator 2004, over the FSConnect module.
#include "interface/simlink/FSComm.h"
#include "interface/simlink/FSConnectClient.h"

class FS9Comm : public FSComm {
public:
    explicit FS9Comm(FSUIPC* fsuipc = nullptr) : FSComm(Simulator::FS2004, fsuipc) {}

    int Attach() override;
    int Detach() override { return 1; }
    void SetDataDefinition(const OutputRow* table, int count) override;
    int ReadOutputs() override;
    int CheckConnection() override;
    int TransmitEvent(std::uint32_t controlNumber, std::int32_t parameter) override;
    void OpenFSProcess() override { openSimulatorProcess("FS9Comm", true); }
    // Source kind 1: the FSConnect variable; 0 when FSConnect gives no value.
    int ReadSimVariable(std::uint32_t number, double* value) override;

    static constexpr const char* kTitleExpression = "(A:TITLE,string)";

private:
    FSConnectClient fsc_;
    char fscTitle_[256] = {};  // the last title text FSConnect returned
};
