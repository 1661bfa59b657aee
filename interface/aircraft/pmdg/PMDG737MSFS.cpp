// The PMDG 737 for Flight Simulator 2020/2024 (the SDK's "NG3"): chosen by the
// aircraft's title; its driver is the SDK's (PmdgMsfsDriver).
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"
#include "interface/aircraft/pmdg/PmdgMsfsDriver.h"
#include "interface/aircraft/pmdg/PmdgRows.h"

namespace {

using pmdg::control;
using pmdg::letGo;
using pmdg::press;
using pmdg::window;

// Used for the row builders and again as dataBytes of the add-on description, so the rows and the
// driver work with one size. The highest offset in kOutputs is 552, well inside it.
constexpr std::size_t kDataBytes = 916;  // PMDG_NG3_Data

// Data block 0 is the data area; the captain's and first officer's screens follow.
enum : std::uint8_t { kScreen1Block = 1, kScreen2Block = 2 };

using Area = pmdg::AreaRows<kDataBytes>;
// Short names for the static row builders, so that the table reads as token and offset. The
// builder must fit the field's width: MCP_LCRS at 416 and MCP_RCRS at 418 take two bytes each, and
// MCP_IAS at 420 fills the four bytes up to MCP_HIDEIAS at 424. MCP_VSSEL needs the signed form,
// because the Negative rules test its sign.
constexpr auto u8 = &Area::u8;
constexpr auto u16 = &Area::u16;
using pmdg::computed;

// clang-format off
constexpr OutputRow kOutputs[] = {
    KR_CDU_SCREEN_ROWS(kScreen1Block, CDU1),
    KR_CDU_SCREEN_ROWS(kScreen2Block, CDU2),
    u8(tok::CDU1_EXEC, 543), u8(tok::CDU2_EXEC, 544), u8(tok::CDU1_FAIL, 547), u8(tok::CDU2_FAIL, 548),
    u8(tok::CDU1_MSG, 549), u8(tok::CDU2_MSG, 550), u8(tok::CDU1_OFST, 551), u8(tok::CDU2_OFST, 552),
    u8(tok::MIP_LIGHT, 526),  // the captain's main panel knob, 0-150
    // The MCP windows and their blanking.
    u16(tok::MCP_LCRS, 416), u16(tok::MCP_RCRS, 418),
    Area::f32(tok::MCP_IAS, 420), u8(tok::MCP_HIDEIAS, 424),
    u16(tok::MCP_HDGSEL, 428), u16(tok::MCP_ALTSEL, 430),
    Area::i16(tok::MCP_VSSEL, 432), u8(tok::MCP_HIDEVS, 434),
    computed(tok::MCP_NEGVS), computed(tok::MCP_MACH),
    // The MCP's switches and lights.
    u8(tok::MCP_LFDSW, 435), u8(tok::MCP_RFDSW, 436), u8(tok::MCP_ATSW, 437), u8(tok::MCP_APDISCSW, 439),
    u8(tok::MCP_LFD, 440), u8(tok::MCP_RFD, 441), u8(tok::MCP_AT, 442), u8(tok::MCP_N1, 443),
    u8(tok::MCP_SPEED, 444), u8(tok::MCP_VNAV, 445), u8(tok::MCP_LVLCHG, 446), u8(tok::MCP_HDG, 447),
    u8(tok::MCP_LNAV, 448), u8(tok::MCP_VOR, 449), u8(tok::MCP_APP, 450), u8(tok::MCP_ALT, 451),
    u8(tok::MCP_VS, 452), u8(tok::MCP_CMDA, 453), u8(tok::MCP_CWSA, 454), u8(tok::MCP_CMDB, 455),
    u8(tok::MCP_CWSB, 456),
    // Power: the MCP shows values while it has power.
    u8(tok::ELEC_POWERED, 457), u8(tok::ELEC_SRCOFF1, 151), u8(tok::ELEC_SRCOFF2, 152),
    // The glareshield's warnings and the six-packs (the first officer's DOORS light has no token).
    u8(tok::MIP_CAPFIREWARN, 388), u8(tok::MIP_FOFIREWARN, 389), u8(tok::MIP_CAPMSTCAUT, 390),
    u8(tok::MIP_FOMSTCAUT, 391), u8(tok::MIP_CAP6PFLTCONT, 392), u8(tok::MIP_CAP6PIRS, 393),
    u8(tok::MIP_CAP6PFUEL, 394), u8(tok::MIP_CAP6PELEC, 395), u8(tok::MIP_CAP6PAPU, 396),
    u8(tok::MIP_CAP6POVHT, 397), u8(tok::MIP_FO6PANTICE, 398), u8(tok::MIP_FO6PHYDR, 399),
    u8(tok::MIP_FO6PENG, 401), u8(tok::MIP_FO6POVHD, 402), u8(tok::MIP_FO6PAIRCOND, 403),
    // The autopilot and autothrottle disengage lights and the FMC alert.
    u8(tok::MIP_CAPAPRED, 465), u8(tok::MIP_FOAPRED, 466), u8(tok::MIP_CAPAPAMBER, 467),
    u8(tok::MIP_FOAPAMBER, 468), u8(tok::MIP_CAPATRED, 469), u8(tok::MIP_FOATRED, 470),
    u8(tok::MIP_CAPATAMBER, 471), u8(tok::MIP_FOATAMBER, 472), u8(tok::MIP_CAPFMC, 473),
    u8(tok::MIP_FOFMC, 474),
};

// Makes two rows with one number: KR_NG3_KEY(EXEC, 556) gives press(tok::CDU1_KEY_EXEC, 556) and
// letGo(tok::CDU1_KEY_EXEC, 556). The CDU1_ prefix is fixed here, and the first officer's set
// relies on it, since that set is made by replacing the prefix.
#define KR_NG3_KEY(key, number) press(tok::CDU1_KEY_##key, number), letGo(tok::CDU1_KEY_##key, number)
// The captain's CDU keys, clicked and released; the first officer's lie 72 higher.
constexpr InputRow kCaptainCduKeys[] = {
    KR_NG3_KEY(LSK1, 534), KR_NG3_KEY(LSK2, 535), KR_NG3_KEY(LSK3, 536), KR_NG3_KEY(LSK4, 537),
    KR_NG3_KEY(LSK5, 538), KR_NG3_KEY(LSK6, 539), KR_NG3_KEY(RSK1, 540), KR_NG3_KEY(RSK2, 541),
    KR_NG3_KEY(RSK3, 542), KR_NG3_KEY(RSK4, 543), KR_NG3_KEY(RSK5, 544), KR_NG3_KEY(RSK6, 545),
    KR_NG3_KEY(INITREF, 546), KR_NG3_KEY(RTE, 547), KR_NG3_KEY(CLB, 548), KR_NG3_KEY(CRZ, 549),
    KR_NG3_KEY(DES, 550), KR_NG3_KEY(MENU, 551), KR_NG3_KEY(LEGS, 552), KR_NG3_KEY(DEPARR, 553),
    KR_NG3_KEY(HOLD, 554), KR_NG3_KEY(PROG, 555), KR_NG3_KEY(EXEC, 556), KR_NG3_KEY(N1LIMIT, 557),
    KR_NG3_KEY(FIX, 558), KR_NG3_KEY(PREVP, 559), KR_NG3_KEY(NEXTP, 560),
    KR_NG3_KEY(1, 561), KR_NG3_KEY(2, 562), KR_NG3_KEY(3, 563), KR_NG3_KEY(4, 564), KR_NG3_KEY(5, 565),
    KR_NG3_KEY(6, 566), KR_NG3_KEY(7, 567), KR_NG3_KEY(8, 568), KR_NG3_KEY(9, 569),
    KR_NG3_KEY(POINT, 570), KR_NG3_KEY(0, 571), KR_NG3_KEY(MINUS, 572),
    KR_NG3_KEY(A, 573), KR_NG3_KEY(B, 574), KR_NG3_KEY(C, 575), KR_NG3_KEY(D, 576), KR_NG3_KEY(E, 577),
    KR_NG3_KEY(F, 578), KR_NG3_KEY(G, 579), KR_NG3_KEY(H, 580), KR_NG3_KEY(I, 581), KR_NG3_KEY(J, 582),
    KR_NG3_KEY(K, 583), KR_NG3_KEY(L, 584), KR_NG3_KEY(M, 585), KR_NG3_KEY(N, 586), KR_NG3_KEY(O, 587),
    KR_NG3_KEY(P, 588), KR_NG3_KEY(Q, 589), KR_NG3_KEY(R, 590), KR_NG3_KEY(S, 591), KR_NG3_KEY(T, 592),
    KR_NG3_KEY(U, 593), KR_NG3_KEY(V, 594), KR_NG3_KEY(W, 595), KR_NG3_KEY(X, 596), KR_NG3_KEY(Y, 597),
    KR_NG3_KEY(Z, 598), KR_NG3_KEY(SP, 599), KR_NG3_KEY(DEL, 600), KR_NG3_KEY(SLASH, 601), KR_NG3_KEY(CLR, 602),
};
#undef KR_NG3_KEY

// The same pair of rows for a button of the MCP: KR_NG3_BUTTON(N1, 381) presses and lets go of
// tok::MCP_N1 with number 381.
#define KR_NG3_BUTTON(key, number) press(tok::MCP_##key, number), letGo(tok::MCP_##key, number)
// Three kinds of row stand side by side. Buttons and knobs send mouse-like actions, where a knob
// has one number for both directions and only the wheel action differs. Switches and selector
// positions give a target value, so repeating one does not move it further. The bank selector,
// number 389, can be reached both ways: MCP_BANK turns it step by step, while MCP_BANK20 sets
// value 2 directly.
constexpr InputRow kMcpInputs[] = {
    // Push buttons.
    KR_NG3_BUTTON(N1, 381), KR_NG3_BUTTON(SPEED, 382), KR_NG3_BUTTON(CO, 383), KR_NG3_BUTTON(VNAV, 386),
    KR_NG3_BUTTON(SPDINT, 387), KR_NG3_BUTTON(LVLCHG, 391), KR_NG3_BUTTON(HDG, 392), KR_NG3_BUTTON(APP, 393),
    KR_NG3_BUTTON(ALT, 394), KR_NG3_BUTTON(VS, 395), KR_NG3_BUTTON(VOR, 396), KR_NG3_BUTTON(LNAV, 397),
    KR_NG3_BUTTON(CMDA, 402), KR_NG3_BUTTON(CMDB, 403), KR_NG3_BUTTON(CWSA, 404), KR_NG3_BUTTON(CWSB, 405),
    KR_NG3_BUTTON(ALTINT, 885),
    // Knobs: clockwise (position 1) rolls the wheel up; the V/S wheel the other way.
    pmdg::addOnEvent(tok::MCP_LCRS, 1, 376, pmdg::kWheelUp), pmdg::addOnEvent(tok::MCP_LCRS, 0, 376, pmdg::kWheelDown),
    pmdg::addOnEvent(tok::MCP_IAS, 1, 384, pmdg::kWheelUp), pmdg::addOnEvent(tok::MCP_IAS, 0, 384, pmdg::kWheelDown),
    pmdg::addOnEvent(tok::MCP_BANK, 1, 389, pmdg::kWheelUp), pmdg::addOnEvent(tok::MCP_BANK, 0, 389, pmdg::kWheelDown),
    pmdg::addOnEvent(tok::MCP_HDGSEL, 1, 390, pmdg::kWheelUp),
    pmdg::addOnEvent(tok::MCP_HDGSEL, 0, 390, pmdg::kWheelDown),
    pmdg::addOnEvent(tok::MCP_ALTSEL, 1, 400, pmdg::kWheelUp),
    pmdg::addOnEvent(tok::MCP_ALTSEL, 0, 400, pmdg::kWheelDown),
    pmdg::addOnEvent(tok::MCP_VSSEL, 1, 401, pmdg::kWheelDown), pmdg::addOnEvent(tok::MCP_VSSEL, 0, 401, pmdg::kWheelUp),
    pmdg::addOnEvent(tok::MCP_RCRS, 1, 409, pmdg::kWheelUp), pmdg::addOnEvent(tok::MCP_RCRS, 0, 409, pmdg::kWheelDown),
    // Two-position switches through the control area: the position is the value.
    control(tok::MCP_LFD, 0, 378, 0), control(tok::MCP_LFD, 1, 378, 1),
    control(tok::MCP_RFD, 0, 407, 0), control(tok::MCP_RFD, 1, 407, 1),
    control(tok::MCP_AT, 0, 380, 0), control(tok::MCP_AT, 1, 380, 1),
    control(tok::MCP_APDISC, 0, 406, 0), control(tok::MCP_APDISC, 1, 406, 1),
    // The bank angle selector's positions.
    control(tok::MCP_BANK10, 1, 389, 0), control(tok::MCP_BANK15, 1, 389, 1), control(tok::MCP_BANK20, 1, 389, 2),
    control(tok::MCP_BANK25, 1, 389, 3), control(tok::MCP_BANK30, 1, 389, 4),
    // Values set in the windows: the direct-set events.
    window(tok::MCP_VIAS), window(tok::MCP_VMACHSEL), window(tok::MCP_VHDGSEL), window(tok::MCP_VALTSEL),
    window(tok::MCP_VVSSEL), window(tok::MCP_VLCRS), window(tok::MCP_VRCRS),
};
#undef KR_NG3_BUTTON
// clang-format on

constexpr OutputRule kRules[] = {
    {.on = tok::MIP_LIGHT, .kind = RuleKind::Scale, .to = tok::MIP_LIGHT, .a = 100, .b = 150},
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Negative, .to = tok::MCP_NEGVS},
    {.on = tok::MCP_NEGVS, .kind = RuleKind::Negative, .from = tok::MCP_VSSEL, .to = tok::MCP_NEGVS},
};

// The captain's keys use 534 to 602 without a gap. With the shift of 72 the copied keys use 606 to
// 674, so the two ranges cannot meet: CDU1_KEY_LSK1 with 534 becomes CDU2_KEY_LSK1 with 606. A key
// added to the captain's list appears in the copy as well, so its number must also hold for the
// first officer 72 higher.
constexpr RowSet kSets[] = {
    {.name = "ng3", .inputs = kMcpInputs, .outputs = kOutputs, .rules = kRules},
    {.name = "ng3-captain-cdu-keys", .inputs = kCaptainCduKeys},
    {.name = "ng3-first-officer-cdu-keys",
     .copy = {.of = "ng3-captain-cdu-keys", .fromPrefix = "CDU1_", .toPrefix = "CDU2_", .shift = 72}},
};
// These names must match the ones in kSets; \"common\" is the one set named here that kSets does
// not define. A set left out of this table would leave its keys without effect.
constexpr const char* kInputTable[] = {"common", "ng3", "ng3-captain-cdu-keys", "ng3-first-officer-cdu-keys"};
// The add-on's own set comes first and opens with the screen rows, so the captain's lines start
// the output table and the first officer's follow.
constexpr const char* kOutputTable[] = {"ng3", "common"};
// One layout serves both simulators, so a row changed above changes for both.
constexpr SimulatorLayout kLayouts[] = {{.inputSets = kInputTable, .outputSets = kOutputTable}};
constexpr const char* kTitles[] = {"PMDG 737"};
// Narrows the title match to these two simulators, so the title alone is not enough to choose this
// profile.
constexpr Simulator kTitleSimulators[] = {Simulator::MSFS2020, Simulator::MSFS2024};

// The captain's area comes first, in the same order as kScreen1Block and kScreen2Block; exchanging
// the two would swap the CDUs. The numbers here differ from each other and from those of the data
// and control areas below, and a new area needs numbers of its own.
constexpr pmdg::SdkArea kScreens[] = {
    {"PMDG_NG3_CDU_0", 0x4E473335, 0x4E473338},
    {"PMDG_NG3_CDU_1", 0x4E473336, 0x4E473339},
};
constexpr const char* kOptionFiles[] = {"737NG3_Options.ini", "737_Options.ini"};
// The first key belongs to the data area and the other two to the screens, with the endings 0 and
// 1 as in the area names of kScreens. Adding a screen means extending both lists.
constexpr const char* kOptionKeys[] = {"EnableDataBroadcast", "EnableCDUBroadcast.0", "EnableCDUBroadcast.1"};

}  // namespace

// Holds what sets this aircraft apart for the shared driver: its areas, its option files and how
// its values are shown. The lists it refers to are constants at namespace scope, so they exist for
// the whole run and nothing has to be freed. A const object like this one is visible to other
// source files only if an included header declares it extern, so the includes above matter for
// linking too.
const pmdg::MsfsAddOn kPMDG737MSFSAddOn{
    .logTag = "PMDG737MSFS",
    .aircraftName = "PMDG 737",
    .data = {"PMDG_NG3_Data", 0x4E473331, 0x4E473332},
    .dataBytes = kDataBytes,
    .control = {"PMDG_NG3_Control", 0x4E473333, 0x4E473334},
    .screens = kScreens,
    .packagePrefix = "pmdg-aircraft-73",
    .optionFiles = kOptionFiles,
    .optionKeys = kOptionKeys,
    .machFactor = 100,
    .courseWindows = true,
    .runFormat = CduRunFormat::Plain,
};

// Gives titles where the iFly profile gives a module name, because this aircraft is recognised by
// its title. The tables are shared constants and are not changed at run time.
const ProfileData kPMDG737MSFSProfile{.name = "PMDG737MSFS",
                                      .titles = kTitles,
                                      .titleSimulators = kTitleSimulators,
                                      .layouts = kLayouts,
                                      .sets = kSets};
