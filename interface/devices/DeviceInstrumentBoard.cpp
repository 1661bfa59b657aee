/*
 * Runs the board's lamps, switches and servo gauges from fixed id tables and works out the
 * selector positions that have no contact of their own. pollInputs passes a switch event on,
 * stores its state, and then judges the selector it belongs to from the stored states, so the new
 * state must be in before the group is read. setAuxOutput relies on the channel the constructor
 * put in each servo record and on the position left by the previous call.
 */
#include "interface/devices/DeviceInstrumentBoard.h"

namespace {
constexpr std::uint16_t N = tok::NOT_MAPPED;
// clang-format off
constexpr std::uint16_t kLeds[] = {
    tok::MIP_CAPBLWGS, tok::MIP_OUT01, tok::MIP_CAPFIREWARN, tok::MIP_CAPMSTCAUT, tok::MIP_CAP6PFLTCONT,
    tok::MIP_CAP6PIRS, tok::MIP_CAP6PFUEL, tok::MIP_CAP6PELEC, tok::MIP_CAP6PAPU, tok::MIP_CAP6POVHT,
    tok::MIP_CAPATAMBER, tok::MIP_CAPATRED, tok::MIP_CAPAPAMBER, tok::MIP_CAPAPRED, tok::MIP_CAPFMC,
    tok::MIP_SPDBRKDNA, tok::MIP_SPDBRKEXT, tok::MIP_STABOTRIM, tok::MIP_AUTBRKDIS, tok::MIP_ANTSKDINOP,
    tok::MIP_EVNTPRNT, tok::MIP_LEFLPTRN, tok::MIP_LEFLPEXT, tok::MIP_NGEARRED, tok::MIP_LGEARRED,
    tok::MIP_RGEARRED, tok::MIP_NGEARGREEN, tok::MIP_LGEARGREEN, tok::MIP_RGEARGREEN, tok::MIP_GPWSINOP,
    tok::MIP_FOATAMBER, tok::MIP_FOATRED, tok::MIP_FOAPAMBER, tok::MIP_FOAPRED, tok::MIP_FOFMC,
    tok::MIP_FOBLWGS, tok::MIP_SPDBRKEXT, tok::MIP_FOFIREWARN, tok::MIP_FOMSTCAUT, tok::MIP_FO6PANTICE,
    tok::MIP_FO6PHYDR, tok::MIP_FO6PFUEL, tok::MIP_FO6PENG, tok::MIP_FO6POVHD, tok::MIP_FO6PAIRCOND,
    N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
};
// The order is tied to kVirtualSwitches, which names these entries by index: 5 is MIP_CAPMDUOUT,
// 36 is MIP_AUTOBRKRTO and 40 is MIP_AUTOBRKMAX.
constexpr std::uint16_t kSwitches[] = {
    tok::MIP_BLWGS, tok::MIP_NSWSTEER, tok::MIP_CAPFIREWARN, tok::MIP_CAPMSTCAUT, tok::MIP_CAPWARNTEST,
    tok::MIP_CAPMDUOUT, tok::MIP_CAPMDUENG, tok::MIP_CAPMDUPFD, tok::MIP_CAPMDUMFD, tok::MIP_CAPLDUENG,
    tok::MIP_CAPLDUND, tok::MIP_ATRESET, tok::MIP_APRESET, tok::MIP_FMCRESET, tok::MIP_ASATEST1,
    tok::MIP_ASATEST2, tok::MIP_LIGHTSTEST, tok::MIP_LIGHTSDIM, tok::MIP_RFU1, tok::MIP_RFU2, tok::MIP_RFU3,
    tok::MIP_N1SET1, tok::MIP_N1SET2, tok::MIP_N1BOTH, tok::MIP_N1CHANA, tok::MIP_N1CHANB, tok::MIP_FUELFRESET,
    tok::MIP_FUELFUSED, tok::MIP_SPDREFSET, tok::MIP_SPDREFV1, tok::MIP_SPDREFVR, tok::MIP_SPDREFWT,
    tok::MIP_SPDREFVREF, tok::MIP_SPDREFBUG, tok::MIP_SPDREFCA, tok::MIP_SPDREFCB, tok::MIP_AUTOBRKRTO,
    tok::MIP_AUTOBRK1, tok::MIP_AUTOBRK2, tok::MIP_AUTOBRK3, tok::MIP_AUTOBRKMAX, tok::MIP_MFDSYS, tok::MIP_MFDENG,
    tok::MIP_GEARUP, tok::MIP_GEARDOWN, tok::MIP_GRDPRXTI, tok::MIP_GRDPRXGI, tok::MIP_GRDPRXFI, tok::MIP_GRDPRXST,
    tok::MIP_RFU4, tok::MIP_RFU5, tok::MIP_RFU6, tok::MIP_RFU7, tok::MIP_FOBLWGS, tok::MIP_RFU8,
    tok::MIP_FOMDUOUT, tok::MIP_FOMDUENG, tok::MIP_FOMDUPFD, tok::MIP_FOMDUMFD, tok::MIP_FOLDUENG,
    tok::MIP_FOLDUND, tok::MIP_FOFIREWARN, tok::MIP_FOMSTCAUT, tok::MIP_FOWARNTEST, tok::MIP_CAPMDUNORM,
    tok::MIP_CAPLDUNORM, tok::MIP_FOMDUNORM, tok::MIP_FOLDUNORM, tok::MIP_LIGHTSBRT, tok::MIP_N1AUTO,
    tok::MIP_SPDREFAUTO, tok::MIP_AUTOBRKOFF, tok::MIP_FUELFRATE, N, N, N,
};
// clang-format on
static_assert(std::size(kLeds) == 64 && std::size(kSwitches) == 76);
static_assert(kSwitches[64] == tok::MIP_CAPMDUNORM && kSwitches[72] == tok::MIP_FUELFRATE);
// The empty initializer gives all eight knobs id 0.
constexpr std::uint16_t kRotaries[8] = {};
constexpr std::uint16_t kServos[] = {tok::MIP_YDPOS, tok::MIP_FLAPPOS, tok::MIP_PBRKPOS};
}  // namespace

// Virtual switch, then the first and last switch of its group, both included. The groups do not
// overlap, so one event concerns at most one virtual switch, and none of them contains a virtual
// switch, so no result feeds another.
const DeviceInstrumentBoard::VirtualSwitch DeviceInstrumentBoard::kVirtualSwitches[9] = {
    {64, 5, 8}, {65, 9, 10}, {66, 55, 58}, {67, 59, 60}, {68, 16, 17},
    {69, 21, 25}, {70, 28, 35}, {71, 36, 40}, {72, 26, 27},
};

DeviceInstrumentBoard::DeviceInstrumentBoard() {
    setModelName("IBD737");
    setDisplayName("IBD Board 737");
    connected = 0;
    inventory.leds = Inventory::records<LedRecord>(kLeds);
    inventory.switches = Inventory::records<SwitchRecord>(kSwitches);
    inventory.rotaries = Inventory::records<RotaryRecord>(kRotaries);
    inventory.servos = Inventory::records<ServoRecord>(kServos);
    // A servo's channel is its place in kServos: 0, 1 or 2.
    for (std::size_t i = 0; i < inventory.servos.size(); ++i)
        inventory.servos[i].data[0] = static_cast<std::uint8_t>(i);
}

void DeviceInstrumentBoard::pollInputs(const InputHandler& handler) {
    int type = 0, index = 0, value = 0;
    if (!readEvent(type, index, value) || !handler) return;
    handler(*this, type, index, value);
    if (type != kElementSwitch) return;
    // The groups are judged on the switch states, which the handler keeps only
    // while a profile is active: keep the reported one here as well.
    inventory.switches[static_cast<std::size_t>(index)].state = static_cast<std::int8_t>(value);
    // Example: with MIP_AUTOBRK1 (37) on, its release leaves 36 to 40 all off and 71 is reported
    // as 1; when 38 then comes on, 71 is reported as 0. The value goes out on each event of the
    // group, even when it has not changed.
    for (const VirtualSwitch& v : kVirtualSwitches) {
        if (index < v.first || index > v.last) continue;
        int rest = 1;
        for (int i = v.first; i <= v.last; ++i)
            if (inventory.switches[static_cast<std::size_t>(i)].state != 0) rest = 0;
        handler(*this, kElementSwitch, v.index, rest);
    }
}

int DeviceInstrumentBoard::setAuxOutput(int index, int position) {
    if (index < 0 || static_cast<std::size_t>(index) >= inventory.servos.size()) return 0;
    ServoRecord& servo = inventory.servos[static_cast<std::size_t>(index)];
    // The message takes the new position and the previous one, so the record may be updated only
    // after the message is built.
    const int sent = sendMessage(winusbmsg::value(servo.data[0], position, servo.position));
    servo.position = position;
    return sent;
}
