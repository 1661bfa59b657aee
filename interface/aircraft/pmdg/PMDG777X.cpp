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
    return blockBytes(kDataBlock, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(PMDG777X::kDataBlockBytes - at));
}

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

constexpr std::int32_t kLeftClick = 0x20000000;
constexpr std::int32_t kLeftRelease = 0x20000;

constexpr InputRow click(std::uint32_t token, std::uint32_t number) {
    return {.actionKind = kActionSimEvent, .token = token, .position = 1,
            .event = {.controlNumber = number, .eventParameter = kLeftClick}};
}
constexpr InputRow release(std::uint32_t token, std::uint32_t number) {
    return {.actionKind = kActionSimEvent, .token = token, .position = 0,
            .event = {.controlNumber = number, .eventParameter = kLeftRelease}};
}

// The 70 key rows of one CDU: its events lie `shift` above the left CDU's,
// except the FMC COMM key's, which is `comm`.
// clang-format off
#define KR_777_CDU_KEYS(P, shift, comm) \
    click(tok::P##_KEY_A, 0x1116E + (shift)), click(tok::P##_KEY_B, 0x1116F + (shift)), \
    click(tok::P##_KEY_C, 0x11170 + (shift)), click(tok::P##_KEY_D, 0x11171 + (shift)), \
    click(tok::P##_KEY_E, 0x11172 + (shift)), click(tok::P##_KEY_F, 0x11173 + (shift)), \
    click(tok::P##_KEY_G, 0x11174 + (shift)), click(tok::P##_KEY_H, 0x11175 + (shift)), \
    click(tok::P##_KEY_I, 0x11176 + (shift)), click(tok::P##_KEY_J, 0x11177 + (shift)), \
    click(tok::P##_KEY_K, 0x11178 + (shift)), click(tok::P##_KEY_L, 0x11179 + (shift)), \
    click(tok::P##_KEY_M, 0x1117A + (shift)), click(tok::P##_KEY_N, 0x1117B + (shift)), \
    click(tok::P##_KEY_O, 0x1117C + (shift)), click(tok::P##_KEY_P, 0x1117D + (shift)), \
    click(tok::P##_KEY_Q, 0x1117E + (shift)), click(tok::P##_KEY_R, 0x1117F + (shift)), \
    click(tok::P##_KEY_S, 0x11180 + (shift)), click(tok::P##_KEY_T, 0x11181 + (shift)), \
    click(tok::P##_KEY_U, 0x11182 + (shift)), click(tok::P##_KEY_V, 0x11183 + (shift)), \
    click(tok::P##_KEY_W, 0x11184 + (shift)), click(tok::P##_KEY_X, 0x11185 + (shift)), \
    click(tok::P##_KEY_Y, 0x11186 + (shift)), click(tok::P##_KEY_Z, 0x11187 + (shift)), \
    click(tok::P##_KEY_SP, 0x11188 + (shift)), click(tok::P##_KEY_DEL, 0x11189 + (shift)), \
    click(tok::P##_KEY_SLASH, 0x1118A + (shift)), click(tok::P##_KEY_CLR, 0x1118B + (shift)), \
    click(tok::P##_KEY_1, 0x11162 + (shift)), click(tok::P##_KEY_2, 0x11163 + (shift)), \
    click(tok::P##_KEY_3, 0x11164 + (shift)), click(tok::P##_KEY_4, 0x11165 + (shift)), \
    click(tok::P##_KEY_5, 0x11166 + (shift)), click(tok::P##_KEY_6, 0x11167 + (shift)), \
    click(tok::P##_KEY_7, 0x11168 + (shift)), click(tok::P##_KEY_8, 0x11169 + (shift)), \
    click(tok::P##_KEY_9, 0x1116A + (shift)), click(tok::P##_KEY_POINT, 0x1116B + (shift)), \
    click(tok::P##_KEY_0, 0x1116C + (shift)), click(tok::P##_KEY_MINUS, 0x1116D + (shift)), \
    click(tok::P##_KEY_INITREF, 0x11154 + (shift)), click(tok::P##_KEY_RTE, 0x11155 + (shift)), \
    click(tok::P##_KEY_DEPARR, 0x11156 + (shift)), click(tok::P##_KEY_ALTN, 0x11157 + (shift)), \
    click(tok::P##_KEY_VNAV, 0x11158 + (shift)), click(tok::P##_KEY_FIX, 0x11159 + (shift)), \
    click(tok::P##_KEY_LEGS, 0x1115A + (shift)), click(tok::P##_KEY_HOLD, 0x1115B + (shift)), \
    click(tok::P##_KEY_FMCCOMM, comm), \
    click(tok::P##_KEY_PROG, 0x1115C + (shift)), click(tok::P##_KEY_MENU, 0x1115E + (shift)), \
    click(tok::P##_KEY_NAVRAD, 0x1115F + (shift)), click(tok::P##_KEY_PREVP, 0x11160 + (shift)), \
    click(tok::P##_KEY_NEXTP, 0x11161 + (shift)), \
    click(tok::P##_KEY_EXEC, 0x1115D + (shift)), \
    click(tok::P##_KEY_RSK1, 0x1114E + (shift)), click(tok::P##_KEY_RSK2, 0x1114F + (shift)), \
    click(tok::P##_KEY_RSK3, 0x11150 + (shift)), click(tok::P##_KEY_RSK4, 0x11151 + (shift)), \
    click(tok::P##_KEY_RSK5, 0x11152 + (shift)), click(tok::P##_KEY_RSK6, 0x11153 + (shift)), \
    click(tok::P##_KEY_LSK1, 0x11148 + (shift)), click(tok::P##_KEY_LSK2, 0x11149 + (shift)), \
    click(tok::P##_KEY_LSK3, 0x1114A + (shift)), click(tok::P##_KEY_LSK4, 0x1114B + (shift)), \
    click(tok::P##_KEY_LSK5, 0x1114C + (shift)), click(tok::P##_KEY_LSK6, 0x1114D + (shift)), \
    release(tok::P##_KEY_CLR, 0x1118B + (shift))
// clang-format on

constexpr InputRow kOwnInputs[] = {
    KR_777_CDU_KEYS(CDU1, 0, 0x11D8F),
    KR_777_CDU_KEYS(CDU2, 0x49, 0x12069),
    KR_777_CDU_KEYS(CDU3, 0x145, 0x12A41),
};

constexpr auto kOutputs = joinRows(kOwnOutputs, kCommonOutputs);
constexpr auto kInputs = joinRows(kCommonInputs, kOwnInputs);
static_assert(kOutputs.size() == 64 && kInputs.size() == 235);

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

PMDG777X::PMDG777X(CduCompositionTimer::TickSource ticks)
    : timer_(std::move(ticks)),
      screens_{CduScreen(lines_[0], CduRunFormat::Sized, pmdg::terminalGlyph, kProbeTag),
               CduScreen(lines_[1], CduRunFormat::Sized, pmdg::terminalGlyph, kProbeTag),
               CduScreen(lines_[2], CduRunFormat::Sized, pmdg::terminalGlyph, kProbeTag)} {
    outputTable = kOutputs.data();
    outputCount = static_cast<int>(kOutputs.size());
    inputTable = kInputs.data();
    inputCount = static_cast<int>(kInputs.size());
    std::strcpy(moduleName, "pmdg_777x.dll");
    blocks.add(data_);
    blocks.add(lines_[0]);
    blocks.add(lines_[1]);
    blocks.add(lines_[2]);
}

PMDG777X::~PMDG777X() {
    if (!clientDataLink) return;
    clientDataLink->handOverClientData({});
    clientDataLink->clearClientDataDefinition(kDataDefinition);
}

pmdg::OptionCheck PMDG777X::checkDataBroadcast() { return pmdg::checkDataBroadcast(simFolder, kOptionTexts); }

void PMDG777X::init() {
    Aircraft::init();
    readModuleVersion(modulePath);
    checkDataBroadcast();
    if (clientDataLink && !dataRequested_) {
        clientDataLink->mapClientDataName("PMDG_777X_Data", kDataArea);
        clientDataLink->addToClientDataDefinition(kDataDefinition, 0, kDataBlockBytes);
        clientDataLink->requestClientData(kDataArea, ClientDataLink::kRequestData, kDataDefinition);
        dataRequested_ = true;
    }
    if (clientDataLink) clientDataLink->handOverClientData({data_, sizeof data_, nullptr});
}

void PMDG777X::probeCdus() {
    cduAddress_[0] = kProbeFailed;
    for (const Build& build : kBuilds) {
        std::uint32_t pointer = 0;
        if (!moduleBase || !moduleAccess.readMemory(processHandle, moduleBase + build.pointerAt, &pointer, 4)) continue;
        if (pointer != moduleBase + build.expected) continue;
        writeLog(kProbeTag, "%s", build.logText);
        cduLinkReady = 1;
        if (pointer != 0) {
            for (int s = 0; s < kScreens; ++s) {
                std::uint32_t address = 0;
                moduleAccess.readMemory(processHandle, pointer + 4u * static_cast<std::uint32_t>(s), &address, 4);
                cduAddress_[s] = address;
            }
        }
        break;
    }
    for (pmdg::CduObject& cdu : cdus_) cdu.clearItems();
}

int PMDG777X::poll(int) {
    if (cduAddress_[0] == 0) {
        timer_.restart();
        probeCdus();
        return 0;
    }
    if (!cduLinkReady || !timer_.due()) return 0;
    for (int s = 0; s < kScreens; ++s) {
        pmdg::CduObject& cdu = cdus_[s];
        cdu.read(*this, cduAddress_[s], kCduLayout);
        if (!cdu.changed()) continue;
        pmdg::compose777Screen(cdu.items, sizeof cdu.items, cdu.itemCount, cdu.messageFlag != 0,
                               static_cast<char>(cdu.stateB), screens_[s]);
        screens_[s].publish(parameters, s * kCduLineCount, cdu.stateChanged());
        cdu.remember();
    }
    return 1;
}

const char* PMDG777X::screenLine(int screen, int line) const {
    if (screen < 0 || screen >= kScreens) return "";
    return screens_[screen].line(line);
}

// The profile this driver serves: its name and the module that recognises it.
const ProfileData kPMDG777XProfile{.name = "PMDG777X", .module = "pmdg_777x.dll"};
