/*
 * Drives a PMDG 737 NGX: its two CDUs, the MCP and the captain's EFIS panel. The SDK's data area
 * fills data_, from which the output rows are read, and derive() corrects or supplements the
 * values that panels cannot show as they come. Buttons and encoders go out as simulator events,
 * while switch positions pass through act() into control_, a mailbox for one command that also
 * makes poll() hold back device inputs until it is empty. The CDU screens come from the add-on's
 * memory, found by probeCdus() and composed in poll(). attach() must precede the other calls, and
 * start() must run before data or controls can flow.
 */
#include "interface/aircraft/pmdg/PMDGNGX.h"

#include <cmath>
#include <cstring>

#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"
#include "interface/base/Log.h"

namespace {

constexpr const char* kTag = "PMDGNGX";

// The profile's data blocks, in the order the constructor hands them over:
// the add-on's data area as the link hands it over, and the screens' lines.
enum : std::uint8_t { kDataBlock, kScreen1Block, kScreen2Block };

// The data area from byte `at` on.
constexpr BlockBytes dataAt(std::size_t at) {
    // The offset counts from the start of data_, not of the SDK's area, because the subscription
    // begins at kDataAreaOffset. It must not exceed kDataBlockBytes, or the unsigned subtraction
    // wraps.
    return blockBytes(kDataBlock, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(PMDGNGX::kDataBlockBytes - at));
}

// For lights and switches that take one byte each, which is why neighbouring rows can lie a single
// byte apart.
constexpr OutputRow u8Row(std::uint32_t token, std::size_t at) {
    return {.sourceKind = kSourceLocalBytes, .token = token, .local = dataAt(at), .flags = kFlagInteger,
            .size = 1};
}
// Covers two bytes: MCP_ALTSEL at 266 uses 266 and 267, and the vertical speed follows at 268.
constexpr OutputRow u16Row(std::uint32_t token, std::size_t at) {
    return {.sourceKind = kSourceLocalBytes, .token = token, .local = dataAt(at), .flags = kFlagInteger,
            .size = 2};
}
// Vertical speed can be negative, so the sign flag matters: -1500 is stored as 0xFA24 and would
// read as 64036 without it.
constexpr OutputRow i16Row(std::uint32_t token, std::size_t at) {
    return {.sourceKind = kSourceLocalBytes, .token = token, .local = dataAt(at),
            .flags = kFlagInteger | kFlagSigned, .size = 2};
}
// The speed window needs a float, since it can show a fraction when it holds a Mach number. Its
// four bytes at 256 end just before the blanking flag at 260.
constexpr OutputRow f32Row(std::uint32_t token, std::size_t at) {
    return {.sourceKind = kSourceLocalBytes, .token = token, .local = dataAt(at), .flags = kFlagFloat,
            .size = 4};
}
// A computed row has no bytes in the data area; its value has to be published by code. derive()
// does so for MCP_NEGVS and ELEC_POWERED while it handles the rows they depend on.
constexpr OutputRow computedRow(std::uint32_t token) {
    return {.sourceKind = kSourceProfile, .token = token, .flags = kFlagInteger, .size = 4};
}

constexpr OutputRow kOwnOutputs[] = {
    KR_CDU_SCREEN_ROWS(kScreen1Block, CDU1),
    KR_CDU_SCREEN_ROWS(kScreen2Block, CDU2),
    u8Row(tok::CDU1_EXEC, 373), u8Row(tok::CDU1_MSG, 379), u8Row(tok::CDU1_OFST, 381), u8Row(tok::CDU1_DSPY, 375),
    u8Row(tok::CDU1_FAIL, 377), u8Row(tok::CDU2_EXEC, 374), u8Row(tok::CDU2_MSG, 380), u8Row(tok::CDU2_OFST, 382),
    u8Row(tok::CDU2_DSPY, 376), u8Row(tok::CDU2_FAIL, 378),
    u8Row(tok::MIP_LIGHT, 356),
    u16Row(tok::MCP_RCRS, 254), u16Row(tok::MCP_ALTSEL, 266), u16Row(tok::MCP_HDGSEL, 264), f32Row(tok::MCP_IAS, 256),
    i16Row(tok::MCP_VSSEL, 268), u16Row(tok::MCP_LCRS, 252),
    u8Row(tok::MCP_VOR, 285), u8Row(tok::MCP_HDG, 283), u8Row(tok::MCP_LNAV, 284), u8Row(tok::MCP_APP, 286),
    u8Row(tok::MCP_LVLCHG, 282), u8Row(tok::MCP_VNAV, 281), u8Row(tok::MCP_VS, 288), u8Row(tok::MCP_ALT, 287),
    u8Row(tok::MCP_SPEED, 280), u8Row(tok::MCP_AT, 273), u8Row(tok::MCP_N1, 279), u8Row(tok::MCP_RFD, 277),
    u8Row(tok::MCP_LFD, 276), u8Row(tok::MCP_CMDA, 289), u8Row(tok::MCP_CWSA, 290), u8Row(tok::MCP_CMDB, 291),
    u8Row(tok::MCP_CWSB, 292),
    computedRow(tok::MCP_NEGVS), computedRow(tok::MCP_MACH),
    u8Row(tok::MCP_HIDEVS, 270), u8Row(tok::MCP_HIDEIAS, 260), u8Row(tok::MCP_ATSW, 273), u8Row(tok::MCP_LFDSW, 271),
    u8Row(tok::MCP_RFDSW, 272), u8Row(tok::MCP_APDISCSW, 275),
    u8Row(tok::ELEC_SRCOFF1, 99), u8Row(tok::ELEC_SRCOFF2, 100),
    computedRow(tok::ELEC_POWERED),
};

// The simulator's gauge mouse codes, the parameters of the add-on's events.
constexpr std::int32_t kLeftClick = 0x20000000;
// The literal does not fit a signed 32-bit integer, so it is written unsigned and cast; the bit
// pattern, with only the top bit set, is what the event needs.
constexpr std::int32_t kRightClick = static_cast<std::int32_t>(0x80000000u);
// Encoders send one wheel code per step, so the direction lies in the parameter while both
// directions share an event number.
constexpr std::int32_t kWheelUp = 0x2000;
constexpr std::int32_t kWheelDown = 0x4000;
constexpr std::int32_t kLeftRelease = 0x20000;

// Builds the general event row; the position says which state of the device's control triggers it.
// A key can thus have one row for the press and another for the release.
constexpr InputRow event(std::uint32_t token, std::uint8_t position, std::uint32_t number, std::int32_t parameter) {
    return {.actionKind = kActionSimEvent, .token = token, .position = position,
            .event = {.controlNumber = number, .eventParameter = parameter}};
}
// Fires at position 1 only, so a button made with this alone sends nothing when let go.
constexpr InputRow click(std::uint32_t token, std::uint32_t number) { return event(token, 1, number, kLeftClick); }
// A switch position sent through the control area.
constexpr InputRow control(std::uint32_t token, std::uint8_t position, std::uint32_t number, std::int32_t value) {
    // Rows of this kind are not sent as simulator events but end in act(), which copies number and
    // value into control_. Setting MCP_LFD to position 1 sends 0x1117A with value 1. Selectors
    // such as the bank angle use position 1 of several tokens, each with its own value.
    return {.actionKind = kActionProfile, .token = token, .position = position,
            .profile = {.number = number, .value = value}};
}

// The captain's CDU keys: the CLR key also sends its release.
// clang-format off
constexpr InputRow kCaptainCduKeys[] = {
    click(tok::CDU1_KEY_A, 0x1123D), click(tok::CDU1_KEY_B, 0x1123E), click(tok::CDU1_KEY_C, 0x1123F),
    click(tok::CDU1_KEY_D, 0x11240), click(tok::CDU1_KEY_E, 0x11241), click(tok::CDU1_KEY_F, 0x11242),
    click(tok::CDU1_KEY_G, 0x11243), click(tok::CDU1_KEY_H, 0x11244), click(tok::CDU1_KEY_I, 0x11245),
    click(tok::CDU1_KEY_J, 0x11246), click(tok::CDU1_KEY_K, 0x11247), click(tok::CDU1_KEY_L, 0x11248),
    click(tok::CDU1_KEY_M, 0x11249), click(tok::CDU1_KEY_N, 0x1124A), click(tok::CDU1_KEY_O, 0x1124B),
    click(tok::CDU1_KEY_P, 0x1124C), click(tok::CDU1_KEY_Q, 0x1124D), click(tok::CDU1_KEY_R, 0x1124E),
    click(tok::CDU1_KEY_S, 0x1124F), click(tok::CDU1_KEY_T, 0x11250), click(tok::CDU1_KEY_U, 0x11251),
    click(tok::CDU1_KEY_V, 0x11252), click(tok::CDU1_KEY_W, 0x11253), click(tok::CDU1_KEY_X, 0x11254),
    click(tok::CDU1_KEY_Y, 0x11255), click(tok::CDU1_KEY_Z, 0x11256), click(tok::CDU1_KEY_SP, 0x11257),
    click(tok::CDU1_KEY_DEL, 0x11258), click(tok::CDU1_KEY_SLASH, 0x11259), click(tok::CDU1_KEY_CLR, 0x1125A),
    click(tok::CDU1_KEY_1, 0x11231), click(tok::CDU1_KEY_2, 0x11232), click(tok::CDU1_KEY_3, 0x11233),
    click(tok::CDU1_KEY_4, 0x11234), click(tok::CDU1_KEY_5, 0x11235), click(tok::CDU1_KEY_6, 0x11236),
    click(tok::CDU1_KEY_7, 0x11237), click(tok::CDU1_KEY_8, 0x11238), click(tok::CDU1_KEY_9, 0x11239),
    click(tok::CDU1_KEY_POINT, 0x1123A), click(tok::CDU1_KEY_0, 0x1123B), click(tok::CDU1_KEY_MINUS, 0x1123C),
    click(tok::CDU1_KEY_INITREF, 0x11222), click(tok::CDU1_KEY_RTE, 0x11223), click(tok::CDU1_KEY_CLB, 0x11224),
    click(tok::CDU1_KEY_CRZ, 0x11225), click(tok::CDU1_KEY_DES, 0x11226), click(tok::CDU1_KEY_MENU, 0x11227),
    click(tok::CDU1_KEY_LEGS, 0x11228), click(tok::CDU1_KEY_DEPARR, 0x11229), click(tok::CDU1_KEY_HOLD, 0x1122A),
    click(tok::CDU1_KEY_PROG, 0x1122B), click(tok::CDU1_KEY_N1LIMIT, 0x1122D), click(tok::CDU1_KEY_FIX, 0x1122E),
    click(tok::CDU1_KEY_PREVP, 0x1122F), click(tok::CDU1_KEY_NEXTP, 0x11230), click(tok::CDU1_KEY_EXEC, 0x1122C),
    click(tok::CDU1_KEY_RSK1, 0x1121C), click(tok::CDU1_KEY_RSK2, 0x1121D), click(tok::CDU1_KEY_RSK3, 0x1121E),
    click(tok::CDU1_KEY_RSK4, 0x1121F), click(tok::CDU1_KEY_RSK5, 0x11220), click(tok::CDU1_KEY_RSK6, 0x11221),
    click(tok::CDU1_KEY_LSK1, 0x11216), click(tok::CDU1_KEY_LSK2, 0x11217), click(tok::CDU1_KEY_LSK3, 0x11218),
    click(tok::CDU1_KEY_LSK4, 0x11219), click(tok::CDU1_KEY_LSK5, 0x1121A), click(tok::CDU1_KEY_LSK6, 0x1121B),
    event(tok::CDU1_KEY_CLR, 0, 0x1125A, kLeftRelease),
};
// clang-format on

constexpr InputRow kOwnInputs[] = {
    // Encoders: position 0 turns the wheel up, 1 down (the VS wheel the other way).
    event(tok::MCP_RCRS, 0, 0x11199, kWheelUp), event(tok::MCP_RCRS, 1, 0x11199, kWheelDown),
    event(tok::MCP_ALTSEL, 0, 0x11190, kWheelUp), event(tok::MCP_ALTSEL, 1, 0x11190, kWheelDown),
    event(tok::MCP_HDGSEL, 0, 0x11186, kWheelUp), event(tok::MCP_HDGSEL, 1, 0x11186, kWheelDown),
    event(tok::MCP_IAS, 0, 0x11180, kWheelUp), event(tok::MCP_IAS, 1, 0x11180, kWheelDown),
    event(tok::MCP_LCRS, 0, 0x11178, kWheelUp), event(tok::MCP_LCRS, 1, 0x11178, kWheelDown),
    event(tok::MCP_BANK, 0, 0x11185, kWheelUp), event(tok::MCP_BANK, 1, 0x11185, kWheelDown),
    event(tok::MCP_VSSEL, 0, 0x11191, kWheelDown), event(tok::MCP_VSSEL, 1, 0x11191, kWheelUp),
    // Push buttons.
    click(tok::MCP_CMDB, 0x11193), click(tok::MCP_CMDA, 0x11192), click(tok::MCP_CWSB, 0x11195),
    click(tok::MCP_CWSA, 0x11194), click(tok::MCP_VS, 0x1118B), click(tok::MCP_LVLCHG, 0x11187),
    click(tok::MCP_ALT, 0x1118A), click(tok::MCP_VNAV, 0x11182), click(tok::MCP_LNAV, 0x1118D),
    click(tok::MCP_N1, 0x1117D), click(tok::MCP_CO, 0x1117F), click(tok::MCP_VOR, 0x1118C),
    click(tok::MCP_APP, 0x11189), click(tok::MCP_HDG, 0x11188), click(tok::MCP_SPEED, 0x1117E),
    // Two-position switches: the position is the value.
    control(tok::MCP_LFD, 0, 0x1117A, 0), control(tok::MCP_LFD, 1, 0x1117A, 1),
    control(tok::MCP_RFD, 0, 0x11197, 0), control(tok::MCP_RFD, 1, 0x11197, 1),
    control(tok::MCP_AT, 0, 0x1117C, 0), control(tok::MCP_AT, 1, 0x1117C, 1),
    control(tok::MCP_APDISC, 0, 0x11196, 0), control(tok::MCP_APDISC, 1, 0x11196, 1),
    // The bank angle selector's positions.
    control(tok::MCP_BANK10, 1, 0x11185, 0), control(tok::MCP_BANK15, 1, 0x11185, 1),
    control(tok::MCP_BANK20, 1, 0x11185, 2), control(tok::MCP_BANK25, 1, 0x11185, 3),
    control(tok::MCP_BANK30, 1, 0x11185, 4),
    click(tok::MCP_TOGA, 0x112AC), click(tok::MCP_AUX2, 0x112AC), click(tok::MCP_ALTINT, 0x11375),
    click(tok::MCP_SPDINT, 0x11183),
    // The captain's EFIS control panel.
    event(tok::EFIS1_MINS, 0, 0x11163, kWheelUp), event(tok::EFIS1_MINS, 1, 0x11163, kWheelDown),
    click(tok::EFIS1_MINSBARO, 0x11164), event(tok::EFIS1_MINSRADIO, 1, 0x11164, kRightClick),
    click(tok::EFIS1_RST, 0x11165), click(tok::EFIS1_FPV, 0x1116B), click(tok::EFIS1_MTRS, 0x1116C),
    event(tok::EFIS1_BARO, 0, 0x1116D, kWheelUp), event(tok::EFIS1_BARO, 1, 0x1116D, kWheelDown),
    click(tok::EFIS1_BAROIN, 0x1116E), event(tok::EFIS1_BAROHPA, 1, 0x1116E, kRightClick),
    click(tok::EFIS1_STD, 0x1116F), click(tok::EFIS1_WXR, 0x11171), click(tok::EFIS1_STA, 0x11172),
    click(tok::EFIS1_WPT, 0x11173), click(tok::EFIS1_ARPT, 0x11174), click(tok::EFIS1_DATA, 0x11175),
    click(tok::EFIS1_POS, 0x11176), click(tok::EFIS1_TERR, 0x11177), click(tok::EFIS1_CTR, 0x11168),
    click(tok::EFIS1_TFC, 0x1116A),
    control(tok::EFIS1_VOR1, 1, 0x11166, 0), control(tok::EFIS1_OFF1, 1, 0x11166, 1),
    control(tok::EFIS1_ADF1, 1, 0x11166, 2),
    control(tok::EFIS1_VOR2, 1, 0x11170, 0), control(tok::EFIS1_OFF2, 1, 0x11170, 1),
    control(tok::EFIS1_ADF2, 1, 0x11170, 2),
    control(tok::EFIS1_APP, 1, 0x11167, 0), control(tok::EFIS1_VOR, 1, 0x11167, 1),
    control(tok::EFIS1_MAP, 1, 0x11167, 2), control(tok::EFIS1_PLN, 1, 0x11167, 3),
    control(tok::EFIS1_R5, 1, 0x11169, 0), control(tok::EFIS1_R10, 1, 0x11169, 1),
    control(tok::EFIS1_R20, 1, 0x11169, 2), control(tok::EFIS1_R40, 1, 0x11169, 3),
    control(tok::EFIS1_R80, 1, 0x11169, 4), control(tok::EFIS1_R160, 1, 0x11169, 5),
    control(tok::EFIS1_R320, 1, 0x11169, 6), control(tok::EFIS1_R640, 1, 0x11169, 7),
};

// The add-on's panel light runs to 153; the panels take percent.
constexpr OutputRule kRules[] = {
    {.on = tok::MIP_LIGHT, .kind = RuleKind::Scale, .to = tok::MIP_LIGHT, .a = 100, .b = 153},
    {.on = tok::MCP_NEGVS, .kind = RuleKind::Negative, .from = tok::MCP_VSSEL, .to = tok::MCP_NEGVS},
};

// The first officer's rows are made from the captain's by renaming the prefix and adding 0x48:
// EXEC goes from 0x1122C to 0x11274. The release row of CLR is copied the same way, from 0x1125A
// to 0x112A2. No key is replaced here, so each one has to follow the shift.
constexpr RowSet kSets[] = {
    {.name = "ngx", .inputs = kOwnInputs, .outputs = kOwnOutputs, .rules = kRules},
    {.name = "ngx-captain-cdu-keys", .inputs = kCaptainCduKeys},
    // The first officer's CDU: its events lie 0x48 higher.
    {.name = "ngx-first-officer-cdu-keys",
     .copy = {.of = "ngx-captain-cdu-keys", .fromPrefix = "CDU1_", .toPrefix = "CDU2_", .shift = 0x48}},
};
// These strings refer to sets by their .name, so a set renamed in kSets must be renamed here and
// in any .copy.of that uses it.
constexpr const char* kInputTable[] = {"common", "ngx", "ngx-captain-cdu-keys", "ngx-first-officer-cdu-keys"};
constexpr const char* kOutputTable[] = {"ngx", "common"};
constexpr SimulatorLayout kLayouts[] = {
    {.inputSets = kInputTable, .outputSets = kOutputTable, .module = "pmdg_737ngx.dll"}};

// manualFormat is a format string with one %s for the place of the options file; a changed text
// must keep that single placeholder.
constexpr pmdg::OptionTexts kOptionTexts{
    .logTag = kTag,
    .optionFile = "PMDG\\PMDG 737 NGX\\737NGX_Options.ini",
    .enabledMessage = "KRInterface has enabled on PMDG 737NGX_Options.ini file the setting SDK EnableDataBroadcast, "
                      "it is needed to establish communication with 737NGX. Please re-start FSX to allow setting to "
                      "be loaded.",
    .manualFormat = "KRInterface needs to have data broadcast enabled on PMDG 737NGX in order to work. KRInterface "
                    "tried to do it automatically but had no permission to change this setting. Please manually "
                    "enable this setting or devices connecting to 737NGX will not work properly. Steps are described "
                    "below :\r\n\r\n1. Open the file 737NGX_Options.ini, it is usually located on %s \r\n2. Check "
                    "if the text below is present :\r\n      [SDK]\r\n      EnableDataBroadcast=1\r\n3. If not "
                    "present, copy and paste the text above to the end of file and save it.\r\n4. Probably, due the "
                    "access control, you will need to save the file to another place and copy it back.\r\n",
};

}  // namespace

// Each screen writes to its own element of lines_, which attach() registers as a block for the
// output rows.
PMDGNGX::PMDGNGX(CduCompositionTimer::TickSource ticks)
    : timer_(std::move(ticks)),
      screens_{CduScreen(lines_[0], CduRunFormat::Plain, pmdg::terminalGlyph, kTag),
               CduScreen(lines_[1], CduRunFormat::Plain, pmdg::terminalGlyph, kTag)} {}

// The order of these calls has to follow the block enum, data_ as 0 and the screens as 1 and 2,
// because the rows find their bytes by block number alone.
void PMDGNGX::attach(Aircraft& profile) {
    profile_ = &profile;
    profile.blocks.add(data_);
    profile.blocks.add(lines_[0]);
    profile.blocks.add(lines_[1]);
}

// The link holds pointers to data_ and control_, which are members of this object, so they are
// withdrawn before the memory goes. The profile has to outlive the driver for this to work.
PMDGNGX::~PMDGNGX() {
    if (!profile_ || !profile_->clientDataLink) return;
    profile_->clientDataLink->handOverClientData({});
    profile_->clientDataLink->clearClientDataDefinition(kDataDefinition);
}

void PMDGNGX::start() {
    profile_->readModuleVersion(profile_->modulePath);
    // A command left over from an earlier run would keep act() refusing and poll() holding the
    // inputs back, so the mailbox starts empty.
    control_[0] = control_[1] = 0;
    // The buffers are handed over before the subscription, so the first data to arrive has a place
    // to go. control_ is included because the add-on's clearing of the event must come back into
    // it; apart from this method, nothing in the class sets it to 0.
    if (profile_->clientDataLink) profile_->clientDataLink->handOverClientData({data_, sizeof data_, control_});
    writeLog(kTag, "Checking SDK data broadcast");
    checkDataBroadcast();
    setUpClientData();
}

pmdg::OptionCheck PMDGNGX::checkDataBroadcast() { return pmdg::checkDataBroadcast(profile_->simFolder, kOptionTexts); }

void PMDGNGX::setUpClientData() {
    // Only the first successful setup counts. Without this test a repeated start() would add to
    // the same definitions again.
    if (dataRequested_ || !profile_->clientDataLink) return;
    ClientDataLink& link = *profile_->clientDataLink;
    writeLog(kTag, "Setting client data request");
    // Failing here leaves dataRequested_ false, so the next start() tries the whole setup again.
    if (!link.mapClientDataName("PMDG_NGX_Data", kDataArea)) {
        writeLog(kTag, "failed on step #1");
        return;
    }
    // The definition skips the first kDataAreaOffset bytes of the SDK's area, so byte 0 of data_
    // is that byte of the area. Changing the offset would shift the row offsets above.
    if (!link.addToClientDataDefinition(kDataDefinition, kDataAreaOffset, kDataBlockBytes)) {
        writeLog(kTag, "failed on step #2");
    } else {
        const bool requested = link.requestClientData(kDataArea, ClientDataLink::kRequestData, kDataDefinition);
        // Set once the definition exists, whatever the request returned, so that a later start()
        // does not extend it a second time.
        dataRequested_ = true;
        writeLog(kTag, requested ? "data request ok" : "failed on step #3");
    }
    link.mapClientDataName("PMDG_NGX_Control", kControlArea);
    link.addToClientDataDefinition(kControlDefinition, 0, sizeof control_);
    // The control area is also subscribed to, not just written: that is how the cleared event
    // number is seen and the next command allowed.
    link.requestClientData(kControlArea, ClientDataLink::kRequestControl, kControlDefinition);
}

// Takes the value read for an output row and returns the one to show, publishing dependent tokens
// on the way. Rows without a case pass through unchanged.
double PMDGNGX::derive(int row, double v) {
    Aircraft& p = *profile_;
    // The speed window is tried first; when it yields a value, the row is finished and the switch
    // below is not reached.
    if (const std::optional<double> shown = pmdg::speedWindow(p, row, v)) return *shown;
    switch (p.outputTable[row].token) {
    case tok::ELEC_SRCOFF1:
    case tok::ELEC_SRCOFF2: {
        // Either light can change the result, so both rows recompute it from both values. Power
        // counts as off only when the two are lit together: 1 and 1 publish 0, while 1 and 0
        // publish 1.
        const bool bothOff = p.valueOf(tok::ELEC_SRCOFF1) != 0 && p.valueOf(tok::ELEC_SRCOFF2) != 0;
        p.publishTo(tok::ELEC_POWERED, bothOff ? 0 : 1);
        return v;
    }
    case tok::MCP_VSSEL:
        // Both limits belong to the valid range. A value of -1500 publishes a sign of 1 and is
        // returned as -1500; 0 publishes 0.
        if (v >= -9900 && v <= 9900) {
            p.publishTo(tok::MCP_NEGVS, v < 0 ? 1 : 0);
            return v;
        }
        p.publishTo(tok::MCP_NEGVS, 0);  // the window is blank
        // A number outside the range, such as 10000, is no real vertical speed, so the panel gets
        // 0 in its place.
        return 0;
    default: return v;
    }
}

// Returns 1 when the command went to the add-on and 0 when it did not, whether through the wrong
// element type, a missing link or a command still waiting.
std::optional<int> PMDGNGX::act(int elementType, const InputRow* row, int) {
    if (elementType != kElementSwitch) return 0;
    // One control at a time: the add-on clears the event when it has taken it.
    if (control_[0] != 0 || !profile_->clientDataLink) return 0;
    // A non-zero event number marks the mailbox as taken, so a row's number must never be 0.
    // MCP_RFD at position 1 fills it with 0x11197 and 1, and both words are sent in one write.
    control_[0] = row->profile.number;
    control_[1] = static_cast<std::uint32_t>(row->profile.value);
    profile_->clientDataLink->setClientData(kControlArea, kControlDefinition, control_, sizeof control_);
    return 1;
}

void PMDGNGX::probeCdus() {
    Aircraft& p = *profile_;
    // The mark is not zero, so a failed search is not repeated by poll(). Each early return below
    // leaves it in place, with cduLinkReady untouched.
    cduAddress_[0] = kProbeFailed;
    std::uint32_t pointer = 0;
    if (!p.moduleBase || !p.moduleAccess.readMemory(p.processHandle, p.moduleBase + kCduManagerPointer, &pointer, 4))
        return;
    // The word must hold the module's base plus a known offset. Any other value means another
    // build, whose objects would lie elsewhere.
    if (pointer != p.moduleBase + kCduManagerExpected) return;
    writeLog(kTag, "CDU Data Link OK (SP1C)");
    p.cduLinkReady = 1;
    std::uint32_t manager = 0;
    // There is one more step than a plain table of objects: the checked pointer leads to the
    // manager, and the manager holds a pointer to each CDU at its own offset.
    p.moduleAccess.readMemory(p.processHandle, pointer, &manager, 4);
    for (int s = 0; s < 2; ++s) {
        std::uint32_t address = 0;
        p.moduleAccess.readMemory(p.processHandle, manager + kCduObjectOffsets[s], &address, 4);
        // A failed read gives 0 here. For the first screen this means that poll() probes again,
        // which covers a CDU object that does not exist yet.
        cduAddress_[s] = address;
    }
    for (pmdg::CduObject& cdu : cdus_) cdu.clearItems();
}

// The input gate is set before any return, so switches go on working while the CDUs are not found
// or not due. The result is 1 after a composition pass, changed or not, and 0 otherwise.
int PMDGNGX::poll(int) {
    Aircraft& p = *profile_;
    // Device inputs wait in the devices while the add-on has not taken the last control.
    p.inputsEnabled = control_[0] == 0 ? 1 : 0;
    if (cduAddress_[0] == 0) {
        // Restarting the timer with the probe makes the first composition wait its turn instead of
        // running straight after it.
        timer_.restart();
        probeCdus();
        return 0;
    }
    // cduLinkReady guards the reads after a failed probe, when cduAddress_[0] holds the failure
    // mark and not an address.
    if (!p.cduLinkReady || !timer_.due()) return 0;
    for (int s = 0; s < 2; ++s) {
        pmdg::CduObject& cdu = cdus_[s];
        cdu.read(p, cduAddress_[s], kCduLayout);
        if (!cdu.changed()) continue;
        pmdg::composeScreen(cdu.items, sizeof cdu.items, cdu.itemCount, cdu.messageFlag != 0, screens_[s]);
        // The second argument is the screen's first parameter: 0 for the captain's and
        // kCduLineCount for the first officer's. remember() has to follow, once both questions
        // about changes have been answered.
        screens_[s].publish(p.parameters, s * kCduLineCount, cdu.stateChanged());
        cdu.remember();
    }
    return 1;
}

// Screens are numbered 0 and 1; other numbers give an empty string, never null.
const char* PMDGNGX::screenLine(int screen, int line) const {
    if (screen < 0 || screen > 1) return "";
    return screens_[screen].line(line);
}

const ProfileData kPMDGNGXProfile{
    .name = "PMDG737NGX", .module = "pmdg_737ngx.dll", .layouts = kLayouts, .sets = kSets};
