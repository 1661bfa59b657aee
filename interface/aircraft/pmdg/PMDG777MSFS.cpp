// The PMDG 777 for Flight Simulator 2020/2024: chosen by the aircraft's title;
// its driver is the SDK's (PmdgMsfsDriver), with three CDUs (left, right,
// centre). Its MCP lights and buttons go on the 737 MCP's tokens of the same
// job: A/P L and R on CMD A and B, FLCH on LVL CHG, HDG HOLD on HDG SEL, LOC on
// VOR/LOC, CLB/CON on N1.
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"
#include "interface/aircraft/pmdg/PmdgMsfsDriver.h"
#include "interface/aircraft/pmdg/PmdgRows.h"

namespace {

using pmdg::addOnEvent;
using pmdg::control;
using pmdg::letGo;
using pmdg::press;
using pmdg::window;

constexpr std::size_t kDataBytes = 684;  // PMDG_777X_Data

// Data block 0 is the data area; the left, right and centre screens follow.
enum : std::uint8_t { kScreen1Block = 1, kScreen2Block = 2, kScreen3Block = 3 };

using Area = pmdg::AreaRows<kDataBytes>;
constexpr auto u8 = &Area::u8;
constexpr auto u16 = &Area::u16;
using pmdg::computed;

// clang-format off
constexpr OutputRow kOutputs[] = {
    KR_CDU_SCREEN_ROWS(kScreen1Block, CDU1),
    KR_CDU_SCREEN_ROWS(kScreen2Block, CDU2),
    KR_CDU_SCREEN_ROWS(kScreen3Block, CDU3),
    u8(tok::CDU1_EXEC, 397), u8(tok::CDU2_EXEC, 398), u8(tok::CDU3_EXEC, 399),
    u8(tok::CDU1_DSPY, 400), u8(tok::CDU2_DSPY, 401), u8(tok::CDU3_DSPY, 402),
    u8(tok::CDU1_FAIL, 403), u8(tok::CDU2_FAIL, 404), u8(tok::CDU3_FAIL, 405),
    u8(tok::CDU1_MSG, 406), u8(tok::CDU2_MSG, 407), u8(tok::CDU3_MSG, 408),
    u8(tok::CDU1_OFST, 409), u8(tok::CDU2_OFST, 410), u8(tok::CDU3_OFST, 411),
    u8(tok::MIP_LIGHT, 250),  // the left forward panel's knob, 0-100
    // The MCP windows and their blanking.
    Area::f32(tok::MCP_IAS, 308), u8(tok::MCP_HIDEIAS, 312),
    u16(tok::MCP_HDGSEL, 314), u16(tok::MCP_ALTSEL, 316),
    Area::i16(tok::MCP_VSSEL, 318), u8(tok::MCP_HIDEVS, 324),
    computed(tok::MCP_NEGVS), computed(tok::MCP_MACH),
    // The MCP's switches and lights.
    u8(tok::MCP_LFDSW, 325), u8(tok::MCP_RFDSW, 326), u8(tok::MCP_ATSW, 327), u8(tok::MCP_APDISCSW, 331),
    u8(tok::MCP_CMDA, 356), u8(tok::MCP_CMDB, 357), u8(tok::MCP_AT, 358), u8(tok::MCP_LNAV, 359),
    u8(tok::MCP_VNAV, 360), u8(tok::MCP_LVLCHG, 361), u8(tok::MCP_HDG, 362), u8(tok::MCP_VS, 363),
    u8(tok::MCP_ALT, 364), u8(tok::MCP_VOR, 365), u8(tok::MCP_APP, 366),
    // Master caution lights; power: the battery switch.
    u8(tok::MIP_CAPMSTCAUT, 391), u8(tok::MIP_FOMSTCAUT, 392), u8(tok::ELEC_POWERED, 37),
};

#define KR_777_KEY(key, number) press(tok::CDU1_KEY_##key, number), letGo(tok::CDU1_KEY_##key, number)
// The left CDU's keys, clicked and released; the right's lie 73 higher, the
// centre's 325, except the FMC COMM keys.
constexpr InputRow kLeftCduKeys[] = {
    KR_777_KEY(LSK1, 328), KR_777_KEY(LSK2, 329), KR_777_KEY(LSK3, 330), KR_777_KEY(LSK4, 331),
    KR_777_KEY(LSK5, 332), KR_777_KEY(LSK6, 333), KR_777_KEY(RSK1, 334), KR_777_KEY(RSK2, 335),
    KR_777_KEY(RSK3, 336), KR_777_KEY(RSK4, 337), KR_777_KEY(RSK5, 338), KR_777_KEY(RSK6, 339),
    KR_777_KEY(INITREF, 340), KR_777_KEY(RTE, 341), KR_777_KEY(DEPARR, 342), KR_777_KEY(ALTN, 343),
    KR_777_KEY(VNAV, 344), KR_777_KEY(FIX, 345), KR_777_KEY(LEGS, 346), KR_777_KEY(HOLD, 347),
    KR_777_KEY(FMCCOMM, 3471), KR_777_KEY(PROG, 348), KR_777_KEY(EXEC, 349), KR_777_KEY(MENU, 350),
    KR_777_KEY(NAVRAD, 351), KR_777_KEY(PREVP, 352), KR_777_KEY(NEXTP, 353),
    KR_777_KEY(1, 354), KR_777_KEY(2, 355), KR_777_KEY(3, 356), KR_777_KEY(4, 357), KR_777_KEY(5, 358),
    KR_777_KEY(6, 359), KR_777_KEY(7, 360), KR_777_KEY(8, 361), KR_777_KEY(9, 362),
    KR_777_KEY(POINT, 363), KR_777_KEY(0, 364), KR_777_KEY(MINUS, 365),
    KR_777_KEY(A, 366), KR_777_KEY(B, 367), KR_777_KEY(C, 368), KR_777_KEY(D, 369), KR_777_KEY(E, 370),
    KR_777_KEY(F, 371), KR_777_KEY(G, 372), KR_777_KEY(H, 373), KR_777_KEY(I, 374), KR_777_KEY(J, 375),
    KR_777_KEY(K, 376), KR_777_KEY(L, 377), KR_777_KEY(M, 378), KR_777_KEY(N, 379), KR_777_KEY(O, 380),
    KR_777_KEY(P, 381), KR_777_KEY(Q, 382), KR_777_KEY(R, 383), KR_777_KEY(S, 384), KR_777_KEY(T, 385),
    KR_777_KEY(U, 386), KR_777_KEY(V, 387), KR_777_KEY(W, 388), KR_777_KEY(X, 389), KR_777_KEY(Y, 390),
    KR_777_KEY(Z, 391), KR_777_KEY(SP, 392), KR_777_KEY(DEL, 393), KR_777_KEY(SLASH, 394), KR_777_KEY(CLR, 395),
};
#undef KR_777_KEY
constexpr InputRow kRightFmcComm[] = {press(tok::CDU2_KEY_FMCCOMM, 4201), letGo(tok::CDU2_KEY_FMCCOMM, 4201)};
constexpr InputRow kCentreFmcComm[] = {press(tok::CDU3_KEY_FMCCOMM, 6721), letGo(tok::CDU3_KEY_FMCCOMM, 6721)};

#define KR_777_BUTTON(key, number) press(tok::MCP_##key, number), letGo(tok::MCP_##key, number)
constexpr InputRow kMcpInputs[] = {
    // Push buttons.
    KR_777_BUTTON(CMDA, 203), KR_777_BUTTON(CMDB, 229), KR_777_BUTTON(N1, 206), KR_777_BUTTON(SPEED, 207),
    KR_777_BUTTON(CO, 208), KR_777_BUTTON(LNAV, 211), KR_777_BUTTON(VNAV, 212), KR_777_BUTTON(LVLCHG, 213),
    KR_777_BUTTON(HDG, 219), KR_777_BUTTON(VS, 223), KR_777_BUTTON(ALT, 226), KR_777_BUTTON(VOR, 227),
    KR_777_BUTTON(APP, 228), KR_777_BUTTON(SPDINT, 2100), KR_777_BUTTON(ALTINT, 2251),
    // Knobs: clockwise (position 1) rolls the wheel up; the V/S wheel the other way.
    addOnEvent(tok::MCP_IAS, 1, 210, pmdg::kWheelUp), addOnEvent(tok::MCP_IAS, 0, 210, pmdg::kWheelDown),
    addOnEvent(tok::MCP_HDGSEL, 1, 2180, pmdg::kWheelUp), addOnEvent(tok::MCP_HDGSEL, 0, 2180, pmdg::kWheelDown),
    addOnEvent(tok::MCP_ALTSEL, 1, 2250, pmdg::kWheelUp), addOnEvent(tok::MCP_ALTSEL, 0, 2250, pmdg::kWheelDown),
    addOnEvent(tok::MCP_VSSEL, 1, 222, pmdg::kWheelDown), addOnEvent(tok::MCP_VSSEL, 0, 222, pmdg::kWheelUp),
    addOnEvent(tok::MCP_BANK, 1, 2181, pmdg::kWheelUp), addOnEvent(tok::MCP_BANK, 0, 2181, pmdg::kWheelDown),
    // Two-position switches through the control area: the position is the value.
    control(tok::MCP_LFD, 0, 202, 0), control(tok::MCP_LFD, 1, 202, 1),
    control(tok::MCP_RFD, 0, 230, 0), control(tok::MCP_RFD, 1, 230, 1),
    control(tok::MCP_AT, 0, 204, 0), control(tok::MCP_AT, 1, 204, 1),
    control(tok::MCP_APDISC, 0, 214, 0), control(tok::MCP_APDISC, 1, 214, 1),
    // Values set in the windows: the direct-set events (no course on the 777).
    window(tok::MCP_VIAS), window(tok::MCP_VMACHSEL), window(tok::MCP_VHDGSEL), window(tok::MCP_VALTSEL),
    window(tok::MCP_VVSSEL),
};
#undef KR_777_BUTTON
// clang-format on

constexpr OutputRule kRules[] = {
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Negative, .to = tok::MCP_NEGVS},
    {.on = tok::MCP_NEGVS, .kind = RuleKind::Negative, .from = tok::MCP_VSSEL, .to = tok::MCP_NEGVS},
};

constexpr RowSet kSets[] = {
    {.name = "777msfs", .inputs = kMcpInputs, .outputs = kOutputs, .rules = kRules},
    {.name = "777msfs-left-cdu-keys", .inputs = kLeftCduKeys},
    {.name = "777msfs-right-cdu-keys",
     .copy = {.of = "777msfs-left-cdu-keys", .fromPrefix = "CDU1_", .toPrefix = "CDU2_", .shift = 73,
              .replacing = kRightFmcComm}},
    {.name = "777msfs-centre-cdu-keys",
     .copy = {.of = "777msfs-left-cdu-keys", .fromPrefix = "CDU1_", .toPrefix = "CDU3_", .shift = 325,
              .replacing = kCentreFmcComm}},
};
constexpr const char* kInputTable[] = {"common", "777msfs", "777msfs-left-cdu-keys", "777msfs-right-cdu-keys",
                                       "777msfs-centre-cdu-keys"};
constexpr const char* kOutputTable[] = {"777msfs", "common"};
constexpr SimulatorLayout kLayouts[] = {{.inputSets = kInputTable, .outputSets = kOutputTable}};
constexpr const char* kTitles[] = {"PMDG 777"};
constexpr Simulator kTitleSimulators[] = {Simulator::MSFS2020, Simulator::MSFS2024};

constexpr pmdg::SdkArea kScreens[] = {
    {"PMDG_777X_CDU_0", 0x4E477835, 0x4E477838},
    {"PMDG_777X_CDU_1", 0x4E477836, 0x4E477839},
    {"PMDG_777X_CDU_2", 0x4E477837, 0x4E47783A},
};
constexpr const char* kOptionFiles[] = {"777_Options.ini", "777X_Options.ini"};
constexpr const char* kOptionKeys[] = {"EnableDataBroadcast", "EnableCDUBroadcast.0", "EnableCDUBroadcast.1",
                                       "EnableCDUBroadcast.2"};

}  // namespace

const pmdg::MsfsAddOn kPMDG777MSFSAddOn{
    .logTag = "PMDG777MSFS",
    .aircraftName = "PMDG 777",
    .data = {"PMDG_777X_Data", 0x504D4447, 0x504D4448},
    .dataBytes = kDataBytes,
    .control = {"PMDG_777X_Control", 0x504D4449, 0x504D444A},
    .screens = kScreens,
    .packagePrefix = "pmdg-aircraft-77",
    .optionFiles = kOptionFiles,
    .optionKeys = kOptionKeys,
    .machFactor = 1000,
    .courseWindows = false,
    .runFormat = CduRunFormat::Sized,
};

const ProfileData kPMDG777MSFSProfile{.name = "PMDG777MSFS",
                                      .titles = kTitles,
                                      .titleSimulators = kTitleSimulators,
                                      .layouts = kLayouts,
                                      .sets = kSets};
