/*
 * Drives the three CDUs of a PMDG 777X from two sources: annunciator bytes that arrive as
 * SimConnect client data in data_, and screens read out of the add-on's memory. attach() must come
 * first, because the other methods use the profile it stores; start() then checks the options file
 * and subscribes to the data area. poll() looks for the CDU objects until the search is settled,
 * and after that reads them at the timer's pace, composes the screens that changed and publishes
 * their lines. Key presses need no method here: the constant rows turn them into simulator events.
 */
#include "interface/aircraft/pmdg/PMDG777X.h"

#include <cstring>

#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"
#include "interface/base/Log.h"

namespace {

constexpr const char* kTag = "PMDG777";
constexpr const char* kProbeTag = "PMDG777X";

// The profile's data blocks, in the order the constructor hands them over:
// the add-on's data area as the link hands it over, and the screens' lines.
enum : std::uint8_t { kDataBlock, kScreen1Block, kScreen2Block, kScreen3Block };

// The data area from byte `at` on.
constexpr BlockBytes dataAt(std::size_t at) {
    // The last argument is what remains of the area: at 377 that is 540 - 377 = 163 bytes. An
    // offset above kDataBlockBytes would wrap the unsigned subtraction to a huge length.
    return blockBytes(kDataBlock, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(PMDG777X::kDataBlockBytes - at));
}

// The offset counts from the start of the SDK area, since start() defines the block from byte 0.
// The size of 1 keeps the row to its own byte, because the next byte belongs to another light.
constexpr OutputRow annunciatorRow(std::uint32_t token, std::size_t at) {
    return {.sourceKind = kSourceLocalBytes, .token = token, .local = dataAt(at), .flags = kFlagInteger,
            .size = 1};
}

constexpr OutputRow kOwnOutputs[] = {
    KR_CDU_SCREEN_ROWS(kScreen1Block, CDU1),
    KR_CDU_SCREEN_ROWS(kScreen2Block, CDU2),
    KR_CDU_SCREEN_ROWS(kScreen3Block, CDU3),
    annunciatorRow(tok::CDU1_EXEC, 377), annunciatorRow(tok::CDU1_MSG, 386), annunciatorRow(tok::CDU1_OFST, 389),
    annunciatorRow(tok::CDU1_DSPY, 380), annunciatorRow(tok::CDU1_FAIL, 383),
    annunciatorRow(tok::CDU2_EXEC, 378), annunciatorRow(tok::CDU2_MSG, 387), annunciatorRow(tok::CDU2_OFST, 390),
    annunciatorRow(tok::CDU2_DSPY, 381), annunciatorRow(tok::CDU2_FAIL, 384),
    annunciatorRow(tok::CDU3_EXEC, 379), annunciatorRow(tok::CDU3_MSG, 388), annunciatorRow(tok::CDU3_OFST, 391),
    annunciatorRow(tok::CDU3_DSPY, 382), annunciatorRow(tok::CDU3_FAIL, 385),
};

// The add-on's events take the mouse action as their parameter, so press and release share one
// event number and differ only in this value.
constexpr std::int32_t kLeftClick = 0x20000000;
constexpr std::int32_t kLeftRelease = 0x20000;

// Position 1 is the key going down. Letting it go sends nothing unless the table also holds a
// release() row for the token, as it does for CLR.
constexpr InputRow click(std::uint32_t token, std::uint32_t number) {
    return {.actionKind = kActionSimEvent, .token = token, .position = 1,
            .event = {.controlNumber = number, .eventParameter = kLeftClick}};
}
constexpr InputRow release(std::uint32_t token, std::uint32_t number) {
    return {.actionKind = kActionSimEvent, .token = token, .position = 0,
            .event = {.controlNumber = number, .eventParameter = kLeftRelease}};
}

// The left CDU's 70 key rows.
// clang-format off
constexpr InputRow kLeftCduKeys[] = {
    click(tok::CDU1_KEY_A, 0x1116E), click(tok::CDU1_KEY_B, 0x1116F), click(tok::CDU1_KEY_C, 0x11170),
    click(tok::CDU1_KEY_D, 0x11171), click(tok::CDU1_KEY_E, 0x11172), click(tok::CDU1_KEY_F, 0x11173),
    click(tok::CDU1_KEY_G, 0x11174), click(tok::CDU1_KEY_H, 0x11175), click(tok::CDU1_KEY_I, 0x11176),
    click(tok::CDU1_KEY_J, 0x11177), click(tok::CDU1_KEY_K, 0x11178), click(tok::CDU1_KEY_L, 0x11179),
    click(tok::CDU1_KEY_M, 0x1117A), click(tok::CDU1_KEY_N, 0x1117B), click(tok::CDU1_KEY_O, 0x1117C),
    click(tok::CDU1_KEY_P, 0x1117D), click(tok::CDU1_KEY_Q, 0x1117E), click(tok::CDU1_KEY_R, 0x1117F),
    click(tok::CDU1_KEY_S, 0x11180), click(tok::CDU1_KEY_T, 0x11181), click(tok::CDU1_KEY_U, 0x11182),
    click(tok::CDU1_KEY_V, 0x11183), click(tok::CDU1_KEY_W, 0x11184), click(tok::CDU1_KEY_X, 0x11185),
    click(tok::CDU1_KEY_Y, 0x11186), click(tok::CDU1_KEY_Z, 0x11187), click(tok::CDU1_KEY_SP, 0x11188),
    click(tok::CDU1_KEY_DEL, 0x11189), click(tok::CDU1_KEY_SLASH, 0x1118A), click(tok::CDU1_KEY_CLR, 0x1118B),
    click(tok::CDU1_KEY_1, 0x11162), click(tok::CDU1_KEY_2, 0x11163), click(tok::CDU1_KEY_3, 0x11164),
    click(tok::CDU1_KEY_4, 0x11165), click(tok::CDU1_KEY_5, 0x11166), click(tok::CDU1_KEY_6, 0x11167),
    click(tok::CDU1_KEY_7, 0x11168), click(tok::CDU1_KEY_8, 0x11169), click(tok::CDU1_KEY_9, 0x1116A),
    click(tok::CDU1_KEY_POINT, 0x1116B), click(tok::CDU1_KEY_0, 0x1116C), click(tok::CDU1_KEY_MINUS, 0x1116D),
    click(tok::CDU1_KEY_INITREF, 0x11154), click(tok::CDU1_KEY_RTE, 0x11155), click(tok::CDU1_KEY_DEPARR, 0x11156),
    click(tok::CDU1_KEY_ALTN, 0x11157), click(tok::CDU1_KEY_VNAV, 0x11158), click(tok::CDU1_KEY_FIX, 0x11159),
    click(tok::CDU1_KEY_LEGS, 0x1115A), click(tok::CDU1_KEY_HOLD, 0x1115B), click(tok::CDU1_KEY_FMCCOMM, 0x11D8F),
    click(tok::CDU1_KEY_PROG, 0x1115C), click(tok::CDU1_KEY_MENU, 0x1115E), click(tok::CDU1_KEY_NAVRAD, 0x1115F),
    click(tok::CDU1_KEY_PREVP, 0x11160), click(tok::CDU1_KEY_NEXTP, 0x11161), click(tok::CDU1_KEY_EXEC, 0x1115D),
    click(tok::CDU1_KEY_RSK1, 0x1114E), click(tok::CDU1_KEY_RSK2, 0x1114F), click(tok::CDU1_KEY_RSK3, 0x11150),
    click(tok::CDU1_KEY_RSK4, 0x11151), click(tok::CDU1_KEY_RSK5, 0x11152), click(tok::CDU1_KEY_RSK6, 0x11153),
    click(tok::CDU1_KEY_LSK1, 0x11148), click(tok::CDU1_KEY_LSK2, 0x11149), click(tok::CDU1_KEY_LSK3, 0x1114A),
    click(tok::CDU1_KEY_LSK4, 0x1114B), click(tok::CDU1_KEY_LSK5, 0x1114C), click(tok::CDU1_KEY_LSK6, 0x1114D),
    release(tok::CDU1_KEY_CLR, 0x1118B),
};
// clang-format on

// The right and centre CDUs' events lie 0x49 and 0x145 above the left one's,
// except the FMC COMM keys'.
constexpr InputRow kRightFmcComm[] = {click(tok::CDU2_KEY_FMCCOMM, 0x12069)};
// The plain shift would give 0x11D8F + 0x145 = 0x11ED4 for this key, but its event is 0x12A41, so
// the row has to replace the copied one.
constexpr InputRow kCentreFmcComm[] = {click(tok::CDU3_KEY_FMCCOMM, 0x12A41)};

// The two copied sets rename the token prefix and add the shift to the event number. EXEC is
// 0x1115D on the left, 0x1115D + 0x49 = 0x111A6 on the right and 0x1115D + 0x145 = 0x112A2 in the
// centre. A key corrected in the left table therefore changes on all three CDUs, except FMC COMM.
constexpr RowSet kSets[] = {
    {.name = "777", .outputs = kOwnOutputs},
    {.name = "777-left-cdu-keys", .inputs = kLeftCduKeys},
    {.name = "777-right-cdu-keys",
     .copy = {.of = "777-left-cdu-keys", .fromPrefix = "CDU1_", .toPrefix = "CDU2_", .shift = 0x49,
              .replacing = kRightFmcComm}},
    {.name = "777-centre-cdu-keys",
     .copy = {.of = "777-left-cdu-keys", .fromPrefix = "CDU1_", .toPrefix = "CDU3_", .shift = 0x145,
              .replacing = kCentreFmcComm}},
};
constexpr const char* kInputTable[] = {"common", "777-left-cdu-keys", "777-right-cdu-keys", "777-centre-cdu-keys"};
constexpr const char* kOutputTable[] = {"777", "common"};
constexpr SimulatorLayout kLayouts[] = {
    {.inputSets = kInputTable, .outputSets = kOutputTable, .module = "pmdg_777x.dll"}};

// manualFormat is a format string whose single %s stands for the place of the options file. A
// reworded text must keep exactly that one placeholder and double any other percent sign.
constexpr pmdg::OptionTexts kOptionTexts{
    .logTag = kTag,
    .optionFile = "PMDG\\PMDG 777X\\777X_Options.ini",
    .enabledMessage = "KRInterface has enabled on 777X_Options.ini file the setting SDK EnableDataBroadcast, it is "
                      "needed to establish communication with 777X. Please re-start FSX to allow setting to be "
                      "loaded.",
    .manualFormat = "KRInterface needs to have data broadcast enabled on PMDG 777X in order to work, it has tried to "
                    "do it automatically but had no permission to change this setting. Please manually enable this "
                    "setting or devices connecting to 777X will not work properly. Steps are described below "
                    ":\r\n\r\n1. Open the file 777X_Options.ini, it is usually located on %s \r\n2. Check if the "
                    "text below is present :\r\n      [SDK]\r\n      EnableDataBroadcast=1\r\n3. If not present, "
                    "copy and paste the text above to the end of file and save it.\r\n4. Probably, due the access "
                    "control, you will need to save the file to another place and copy it back.\r\n",
};

}  // namespace

// Each screen is built on its own element of lines_, the same storage that attach() registers as a
// data block.
PMDG777X::PMDG777X(CduCompositionTimer::TickSource ticks)
    : timer_(std::move(ticks)),
      screens_{CduScreen(lines_[0], CduRunFormat::Sized, pmdg::terminalGlyph, kProbeTag),
               CduScreen(lines_[1], CduRunFormat::Sized, pmdg::terminalGlyph, kProbeTag),
               CduScreen(lines_[2], CduRunFormat::Sized, pmdg::terminalGlyph, kProbeTag)} {}

// The order of the add() calls must match the block enum: data_ is block 0 and the three screens
// are 1 to 3. Rows name their block by that number, so a swapped call would feed them another
// block's bytes.
void PMDG777X::attach(Aircraft& profile) {
    profile_ = &profile;
    profile.blocks.add(data_);
    profile.blocks.add(lines_[0]);
    profile.blocks.add(lines_[1]);
    profile.blocks.add(lines_[2]);
}

// The link was given a pointer to data_, which dies with this object, so the pointer is withdrawn
// first. The profile must still be alive here; a driver that was never attached has nothing to
// undo.
PMDG777X::~PMDG777X() {
    if (!profile_ || !profile_->clientDataLink) return;
    profile_->clientDataLink->handOverClientData({});
    profile_->clientDataLink->clearClientDataDefinition(kDataDefinition);
}

pmdg::OptionCheck PMDG777X::checkDataBroadcast() {
    return pmdg::checkDataBroadcast(profile_->simFolder, kOptionTexts);
}

void PMDG777X::start() {
    profile_->readModuleVersion(profile_->modulePath);
    checkDataBroadcast();
    ClientDataLink* link = profile_->clientDataLink;
    // A second start() must not map the name and extend the same definition again, so the
    // subscription is made once per object.
    if (link && !dataRequested_) {
        link->mapClientDataName("PMDG_777X_Data", kDataArea);
        link->addToClientDataDefinition(kDataDefinition, 0, kDataBlockBytes);
        link->requestClientData(kDataArea, ClientDataLink::kRequestData, kDataDefinition);
        dataRequested_ = true;
    }
    // Handing over the buffer is repeated on each start. The last field is null because this
    // driver has no control area; its inputs are simulator events.
    if (link) link->handOverClientData({data_, sizeof data_, nullptr});
}

// Finds the CDU objects by testing each known build in turn and stopping at the first match.
void PMDG777X::probeCdus() {
    Aircraft& p = *profile_;
    // The failure mark is set before the search. It is not zero, so poll() does not search again
    // after a miss; a match overwrites it below.
    cduAddress_[0] = kProbeFailed;
    for (const Build& build : kBuilds) {
        std::uint32_t pointer = 0;
        if (!p.moduleBase ||
            !p.moduleAccess.readMemory(p.processHandle, p.moduleBase + build.pointerAt, &pointer, 4))
            continue;
        // The stored pointer is absolute, so the expected offset is added to the module's base.
        // With a base of 0x10000000, SP1 matches when the word at 0x1002BC23 holds 0x1045725C.
        // SP1B and SP1C expect the same offset and differ only in where the pointer lies.
        if (pointer != p.moduleBase + build.expected) continue;
        writeLog(kProbeTag, "%s", build.logText);
        p.cduLinkReady = 1;
        if (pointer != 0) {
            for (int s = 0; s < kScreens; ++s) {
                std::uint32_t address = 0;
                // The three object addresses are consecutive 4-byte words at +0, +4 and +8. A
                // failed read leaves 0, and a 0 for the first screen makes poll() probe again on
                // its next call.
                p.moduleAccess.readMemory(p.processHandle, pointer + 4u * static_cast<std::uint32_t>(s), &address, 4);
                cduAddress_[s] = address;
            }
        }
        break;
    }
    for (pmdg::CduObject& cdu : cdus_) cdu.clearItems();
}

// Returns 1 when a composition pass has run, even if no screen changed, and 0 when it only probed
// or had to wait.
int PMDG777X::poll(int) {
    Aircraft& p = *profile_;
    if (cduAddress_[0] == 0) {
        timer_.restart();
        probeCdus();
        return 0;
    }
    // After a failed probe cduAddress_[0] holds kProbeFailed, which is no address; the
    // cduLinkReady test is what stops the reads below from using it.
    if (!p.cduLinkReady || !timer_.due()) return 0;
    for (int s = 0; s < kScreens; ++s) {
        pmdg::CduObject& cdu = cdus_[s];
        cdu.read(p, cduAddress_[s], kCduLayout);
        if (!cdu.changed()) continue;
        pmdg::compose777Screen(cdu.items, sizeof cdu.items, cdu.itemCount, cdu.messageFlag != 0,
                               static_cast<char>(cdu.stateB), screens_[s]);
        // Each screen owns a run of kCduLineCount parameters, so screen 2 starts at 2 *
        // kCduLineCount. stateChanged() is asked before remember() takes over the present content
        // as the one to compare with.
        screens_[s].publish(p.parameters, s * kCduLineCount, cdu.stateChanged());
        cdu.remember();
    }
    return 1;
}

// An unknown screen number gives an empty string rather than null, so the caller can print the
// result as it is.
const char* PMDG777X::screenLine(int screen, int line) const {
    if (screen < 0 || screen >= kScreens) return "";
    return screens_[screen].line(line);
}

const ProfileData kPMDG777XProfile{
    .name = "PMDG777X", .module = "pmdg_777x.dll", .layouts = kLayouts, .sets = kSets};
