// The PMDG profiles. The 737 NGX: its tables, the values it computes, the
// control area's one-at-a-time hand-shake, the option file check, the client
// data set-up and the CDU screens read from the add-on's memory (a fake process
// memory laid out as the SP1C build keeps it). The 777X: its three builds and
// three screens.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FakeClientData.h"
#include "RecordingProfile.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/aircraft/pmdg/PMDG777X.h"
#include "interface/aircraft/pmdg/PMDGNGX.h"
#include "net/NetTestSupport.h"
#include "platform/ByteOrder.h"
#include "platform/Dialogs.h"

namespace {

// These addresses are just keys into FakeMemory. They lie far enough apart for each object's bytes
// to keep clear of the next one's.
constexpr std::uint32_t kModule = 0x10000000;
constexpr std::uint32_t kManager = 0x20000000;
constexpr std::uint32_t kCdu[2] = {0x30000000, 0x30010000};
constexpr std::uint32_t kCdu777 = 0x40000000;

// The simulator's memory as the SP1C build lays it out.
struct FakeMemory {
    // Only bytes that were put exist. An address without an entry acts like unmapped memory, so a
    // test must lay out every byte the driver is meant to read, zeros included.
    std::map<std::uint64_t, std::uint8_t> bytes;
    void put32(std::uint64_t at, std::uint32_t v) {
        // Stores the number low byte first, as the 32-bit simulator keeps it: 0x20000000 becomes
        // 00 00 00 20.
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void putBytes(std::uint64_t at, const std::vector<std::uint8_t>& b) {
        for (std::size_t i = 0; i < b.size(); ++i) bytes[at + i] = b[i];
    }
    // Succeeds only if the whole range exists. On failure the bytes before the gap have already
    // been copied, so the destination must not be used.
    bool read(std::uint64_t at, void* destination, std::size_t size) const {
        auto* out = static_cast<std::uint8_t*>(destination);
        for (std::size_t i = 0; i < size; ++i) {
            auto it = bytes.find(at + i);
            if (it == bytes.end()) return false;
            out[i] = it->second;
        }
        return true;
    }
    // Lays out the chain that the probe follows: a pointer in the module leads to a second address
    // in the module, that one to the manager, and the manager's fields at 492 and 496 to the two
    // CDU objects. With `rightBuild` false just the first pointer differs, while the objects stay
    // in place, so a refusal comes from that pointer.
    void sp1c(bool rightBuild = true) {
        put32(kModule + PMDGNGX::kCduManagerPointer, kModule + (rightBuild ? PMDGNGX::kCduManagerExpected : 0x1234));
        put32(kModule + PMDGNGX::kCduManagerExpected, kManager);
        put32(kManager + 492, kCdu[0]);
        put32(kManager + 496, kCdu[1]);
        for (std::uint32_t cdu : kCdu) {
            // An item block of zeros is an empty screen. It has to be written out, since a missing
            // byte would make the read fail instead.
            putBytes(cdu + PMDGNGX::kCduLayout.items, std::vector<std::uint8_t>(pmdg::kItemBlockBytes, 0));
            for (std::uint32_t field : {PMDGNGX::kCduLayout.stateA, PMDGNGX::kCduLayout.stateB, PMDGNGX::kCduLayout.itemCount, PMDGNGX::kCduLayout.messageFlag})
                bytes[cdu + field] = 0;
        }
    }
    // The 777X's build `build` (0..2): its pointer leading to three CDU objects.
    void build777(int build) {
        // Unlike the NGX there is no manager in between: the three CDU pointers lie side by side
        // at b.expected, four bytes apart. Each object gets its own text, "CDU 1" to "CDU 3", so
        // screens that were mixed up would be noticed.
        const PMDG777X::Build& b = PMDG777X::kBuilds[build];
        put32(kModule + b.pointerAt, kModule + b.expected);
        for (int s = 0; s < 3; ++s) {
            const std::uint32_t cdu = kCdu777 + 0x10000u * static_cast<std::uint32_t>(s);
            put32(kModule + b.expected + 4u * static_cast<std::uint32_t>(s), cdu);
            const pmdg::CduObjectLayout& l = PMDG777X::kCduLayout;
            putBytes(cdu + l.items, std::vector<std::uint8_t>(pmdg::kItemBlockBytes, 0));
            for (std::uint32_t field : {l.stateA, l.stateB, l.itemCount, l.messageFlag}) bytes[cdu + field] = 0;
            item777(s, 3, ("CDU " + std::to_string(s + 1)).c_str());
        }
    }
    void item777(int s, int k, const char* text) {
        // Items follow one another at a fixed size, so item k starts k * kItemBytes after the
        // first. The text lies 28 bytes into the item. The column field keeps the zero that
        // build777() wrote, which puts the text at the left edge.
        const std::uint64_t at = kCdu777 + 0x10000u * static_cast<std::uint32_t>(s) + PMDG777X::kCduLayout.items +
                                 pmdg::kFirstItem + static_cast<std::uint64_t>(k) * pmdg::kItemBytes;
        // The text field is written at full length with zeros behind the text, so a shorter text
        // leaves nothing of a longer one. `text` must fit in kTextBytes, as the copy does not
        // check it.
        std::vector<std::uint8_t> t(pmdg::kTextBytes, 0);
        std::memcpy(t.data(), text, std::strlen(text));
        putBytes(at + 28, t);
    }
    // Item k of CDU `s`: a title-row text at a column.
    void titleItem(int s, int k, const char* text, int column = 0) {
        // Same item layout as item777(), with the column written at offset 12. The row is not set:
        // the zeros from sp1c() already mean the title row, so sp1c() has to run before this.
        const std::uint64_t at = kCdu[s] + PMDGNGX::kCduLayout.items + pmdg::kFirstItem + static_cast<std::uint64_t>(k) * pmdg::kItemBytes;
        put32(at + 12, static_cast<std::uint32_t>(column));
        std::vector<std::uint8_t> t(pmdg::kTextBytes, 0);
        std::memcpy(t.data(), text, std::strlen(text));
        putBytes(at + 28, t);
    }
};

// make() replaces each way a profile has of looking at the simulator: the module list, the file
// information, the process memory and the client data. The driver then follows its real path
// through init() and poll(), on what the test put into `memory` and `link`.
class PmdgProfile : public ::testing::Test {
protected:
    // A profile as the factory makes it, with the module loaded at kModule.
    template <class Profile>
    void make(Recording<Profile>& r) {
        // All the hooks and the folder are set before init(), which already looks for the module,
        // checks the option file and requests the areas.
        r.profile.clientDataLink = &link;
        r.profile.processHandle = 1;
        // Both add-on modules are listed at the same base, so one make() serves the 737 and the
        // 777 alike; each profile looks for its own file name.
        r.profile.moduleAccess.lister = [](std::uintptr_t, std::vector<SimModule>& out) {
            out = {{"fsx.exe", 0x400000, "C:\\FSX\\fsx.exe"},
                   {"PMDG_737NGX.dll", kModule, "C:\\FSX\\pmdg_737ngx.dll"},
                   {"pmdg_777X.dll", kModule, "C:\\FSX\\pmdg_777x.dll"}};
            return 0;
        };
        r.profile.moduleAccess.fileReader = [](const char*, ModuleFileInfo&) { return false; };
        // Reads the fixture's memory at the time of the call. A test can therefore change a byte,
        // or replace the whole memory, after make() and the next read sees it.
        r.profile.moduleAccess.memoryReader = [this](std::uintptr_t, std::uint64_t at, void* d, std::size_t n) {
            return memory.read(at, d, n);
        };
        std::snprintf(r.profile.simFolder, sizeof r.profile.simFolder, "%s", folder.path().c_str());
        r.profile.init();
    }
    void optionFile(const std::string& text) {
        std::filesystem::create_directories(folder.path() + "/PMDG/PMDG 737 NGX");
        folder.write("PMDG/PMDG 737 NGX/737NGX_Options.ini", text);
    }

    TestFolder folder;
    TestLog testLog;
    FakeClientData link;
    FakeMemory memory;
};

TEST_F(PmdgProfile, TablesAndTheClientDataSetUp) {
    Recording<PMDGNGX> r;
    make(r);
    // The counts pin the table sizes: an added or lost row would shift the row numbers checked
    // below.
    EXPECT_EQ(r.profile.outputCount, 80);
    EXPECT_EQ(r.profile.inputCount, 250);
    EXPECT_EQ(r.profile.moduleBase, kModule);
    // The data definition starts at offset 4 and takes 670 bytes, so the first four bytes of the
    // area are not part of what arrives. The control area follows with its own three calls.
    EXPECT_EQ(link.calls, (std::vector<std::string>{
                              "map PMDG_NGX_Data 1313306673", "define 1313306674 4 670",
                              "request 1313306673 0 1313306674", "map PMDG_NGX_Control 1313306675",
                              "define 1313306676 0 8", "request 1313306675 4 1313306676"}));
    EXPECT_EQ(link.where.size, PMDGNGX::kDataBlockBytes);
    const std::string log = TestLog::text();
    EXPECT_NE(log.find("PMDGNGX - Checking SDK data broadcast"), std::string::npos);
    // No option file exists in this test. That is logged, but the set-up still goes on to request
    // the data.
    EXPECT_NE(log.find("PMDGNGX - Not able to check data broadcast"), std::string::npos);
    EXPECT_NE(log.find("PMDGNGX - data request ok"), std::string::npos);

    struct RowCase {
        int row;
        std::uint32_t token;
        std::uint8_t actionKind, position;
        std::uint32_t number;
        std::int32_t parameter;
    };
    // The two kinds of row take different ways. A kActionSimEvent row sends an event with a mouse
    // parameter, 0x20000000 for a click and 0x20000 for a release. A kActionProfile row goes
    // through profileAction() with the value to set, such as 4 for MCP_BANK30. The second CDU
    // repeats the first 70 rows further on with numbers 72 higher: 0x1123D + 0x48 = 0x11285.
    const RowCase inputs[] = {
        {25, tok::MCP_RCRS, kActionSimEvent, 0, 0x11199, 0x2000},
        {37, tok::MCP_VSSEL, kActionSimEvent, 0, 0x11191, 0x4000},
        {39, tok::MCP_CMDB, kActionSimEvent, 1, 0x11193, 0x20000000},
        {55, tok::MCP_LFD, kActionProfile, 1, 0x1117A, 1},
        {66, tok::MCP_BANK30, kActionProfile, 1, 0x11185, 4},
        {74, tok::EFIS1_MINSRADIO, kActionSimEvent, 1, 0x11164, static_cast<std::int32_t>(0x80000000u)},
        {109, tok::EFIS1_R640, kActionProfile, 1, 0x11169, 7},
        {110, tok::CDU1_KEY_A, kActionSimEvent, 1, 0x1123D, 0x20000000},
        {179, tok::CDU1_KEY_CLR, kActionSimEvent, 0, 0x1125A, 0x20000},
        {180, tok::CDU2_KEY_A, kActionSimEvent, 1, 0x11285, 0x20000000},
        {249, tok::CDU2_KEY_CLR, kActionSimEvent, 0, 0x112A2, 0x20000},
    };
    for (const RowCase& c : inputs) {
        const InputRow& row = r.profile.inputTable[c.row];
        SCOPED_TRACE(c.row);
        EXPECT_EQ(row.token, c.token) << token_name(row.token);
        EXPECT_EQ(row.actionKind, c.actionKind);
        EXPECT_EQ(row.position, c.position);
        // The action kind decides which part of the row is filled, so the number and the parameter
        // have to be read from that part.
        const bool event = c.actionKind == kActionSimEvent;
        EXPECT_EQ(event ? row.event.controlNumber : row.profile.number, c.number);
        EXPECT_EQ(event ? row.event.eventParameter : row.profile.value, c.parameter);
    }
}

TEST_F(PmdgProfile, ASetUpStepThatFailsIsLogged) {
    struct Case {
        bool map, definition, request;
        const char* line;
        std::size_t calls;
    };
    // The call counts show how far each failure reaches. A refused mapping ends the set-up after
    // one call, a refused definition costs one of the six calls, and a refused request costs none.
    const Case cases[] = {
        {false, true, true, "failed on step #1", 1},
        {true, false, true, "failed on step #2", 5},
        {true, true, false, "failed on step #3", 6},
    };
    for (const Case& c : cases) {
        // A fresh link clears the calls and results of the case before. No profile still points to
        // it here, as each one ends with its turn of the loop.
        link = FakeClientData{};
        link.mapResult = c.map;
        link.definitionResult = c.definition;
        link.requestResult = c.request;
        Recording<PMDGNGX> r;
        make(r);
        EXPECT_NE(TestLog::text().find(std::string("PMDGNGX - ") + c.line), std::string::npos) << c.line;
        EXPECT_EQ(link.calls.size(), c.calls) << c.line;
    }
}

// The message boxes shown, as the platform reports them.
std::vector<std::string>& shownBoxes() {
    // The sink is a plain function pointer and cannot carry a reference to the fixture, so the
    // boxes are kept in a static. They outlive a test and must be cleared before use.
    static std::vector<std::string> boxes;
    return boxes;
}
void recordBox(const char* tag, const char* text) {
    // The sink is also given other tags; these are left out, so that the number of boxes can be
    // checked.
    if (std::strcmp(tag, "MessageBox") == 0) shownBoxes().push_back(text);
}

// Makes `path` unwritable for this process. Root writes through permission
// bits, so for root the file becomes a read-only bind mount in a mount
// namespace of this test process's own. Empty when done, else why not.
std::string makeReadOnly(const std::string& path) {
    if (geteuid() != 0) return chmod(path.c_str(), 0444) == 0 ? "" : "chmod failed";
    // A mount namespace of its own keeps the read-only mount away from the rest of the system.
    // Where the process is not allowed one, the reason is returned and the test is skipped.
    if (unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    // Keeps the mount below from reaching other namespaces (may fail where / is no mount point).
    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    // Two mounts are needed: Linux ignores the read-only flag when a bind mount is first made and
    // applies it on the remount. The file is bound onto itself, so path and content stay the same.
    if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return std::string("no read-only bind mount: ") + std::strerror(errno);
    return "";
}

TEST_F(PmdgProfile, TheOptionFileCheckHasFourOutcomes) {
    const std::string file = "PMDG/PMDG 737 NGX/737NGX_Options.ini";
    const std::string off = "[SDK]\r\nEnableDataBroadcast=0\r\n[Other]\r\nKey=1\r\n";
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        bool readOnly;
        pmdg::OptionCheck result;
        const char* logLine;  // nullptr: none expected
        const char* box;      // the start of the message shown; nullptr: none
        const char* after;    // the file afterwards
    };
    // When the setting is turned on, just that value may change: the [Other] section and the line
    // ends have to come through as they were. For the read-only file the text afterwards is the
    // text before.
    const Case cases[] = {
        {"missing", nullptr, false, pmdg::OptionCheck::Missing, "PMDGNGX - Not able to check data broadcast",
         nullptr, nullptr},
        {"on", "[SDK]\r\nEnableDataBroadcast=1\r\n", false, pmdg::OptionCheck::AlreadyOn, nullptr, nullptr,
         "[SDK]\r\nEnableDataBroadcast=1\r\n"},
        {"off", off.c_str(), false, pmdg::OptionCheck::TurnedOn, "PMDGNGX - Enabling data broadcast",
         "[KRInterface] KRInterface has enabled on PMDG 737NGX_Options.ini file the setting SDK EnableDataBroadcast",
         "[SDK]\r\nEnableDataBroadcast=1\r\n[Other]\r\nKey=1\r\n"},
        {"off and read-only", off.c_str(), true, pmdg::OptionCheck::NotWritable,
         "PMDGNGX - Asking user to enable data broadcast manually",
         "[KRInterface] KRInterface needs to have data broadcast enabled on PMDG 737NGX", off.c_str()},
    };
    // The sink is shared by the whole process, so it is taken back on both ways out of this test:
    // before the skip and at the end.
    platform::setDiagnosticSink(recordBox);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a simulator folder of its own, sim1 to sim4, so no file or mount of one
        // case is seen by another.
        const std::string simFolder = "sim" + std::to_string(++n);
        const std::string path = folder.path() + "/" + simFolder + "/" + file;
        if (c.content) {
            std::filesystem::create_directories(folder.path() + "/" + simFolder + "/PMDG/PMDG 737 NGX");
            folder.write(simFolder + "/" + file, c.content);
        }
        if (c.readOnly) {
            const std::string why = makeReadOnly(path);
            if (!why.empty()) {
                // GTEST_SKIP returns from the test at once, so the sink has to be taken back
                // before it.
                platform::setDiagnosticSink(nullptr);
                GTEST_SKIP() << "cannot make a file read-only here: " << why;
            }
        }
        shownBoxes().clear();
        const std::size_t logBefore = TestLog::text().size();
        Recording<PMDGNGX> r;
        // make() is not used, because its init() would run the check itself first and could
        // already have changed the file. The folder is all this check needs.
        std::snprintf(r.profile.simFolder, sizeof r.profile.simFolder, "%s/%s", folder.path().c_str(),
                      simFolder.c_str());
        // An EXPECT, so that a wrong result does not leave the test before the file is unmounted
        // below.
        EXPECT_EQ(r.driver().checkDataBroadcast(), c.result);
        const std::string logged = TestLog::text().substr(logBefore);
        if (c.logLine) {
            EXPECT_NE(logged.find(c.logLine), std::string::npos) << logged;
        }
        const std::vector<std::string> boxes = shownBoxes();
        EXPECT_EQ(boxes.size(), c.box ? 1u : 0u);
        const std::string box = boxes.empty() ? "" : boxes[0];
        if (c.box) {
            // rfind from position 0 matches at the start only, so the message must begin with this
            // text.
            EXPECT_EQ(box.rfind(c.box, 0), 0u) << box;
        }
        if (c.after) {
            EXPECT_EQ(folder.read(simFolder + "/" + file), c.after);
        }
        if (c.readOnly) {
            EXPECT_NE(box.find(path), std::string::npos) << "the manual steps name the file: " << box;
            // A mounted file cannot be deleted, so the mount has to go before the test's folder is
            // removed.
            if (geteuid() == 0) umount2(path.c_str(), MNT_DETACH);
        }
    }
    platform::setDiagnosticSink(nullptr);
}

TEST_F(PmdgProfile, ValuesItComputes) {
    // A case gives the tokens set beforehand, the token and its raw value, the result, and the
    // tokens published with it. The speed window tells Mach from knots by size: 0.78 becomes 78
    // with MCP_MACH at 1, 250 stays 250 with it at 0. A raw vertical speed of 10000 stands for a
    // blank window and gives 0. Power is gone only when both sources are off.
    const DeriveCase cases[] = {
        {"IAS window showing Mach .78", {}, tok::MCP_IAS, 0.78, 78, {{tok::MCP_IAS, 78}, {tok::MCP_MACH, 1}}},
        {"IAS window in knots", {}, tok::MCP_IAS, 250, 250, {{tok::MCP_IAS, 250}, {tok::MCP_MACH, 0}}},
        {"VS window negative", {}, tok::MCP_VSSEL, -1200, -1200, {{tok::MCP_NEGVS, 1}}},
        {"VS window blank", {}, tok::MCP_VSSEL, 10000, 0, {{tok::MCP_NEGVS, 0}}},
        {"panel light in percent", {}, tok::MIP_LIGHT, 153, 100, {{tok::MIP_LIGHT, 100}}},
        {"panel light off", {}, tok::MIP_LIGHT, 0, 0, {{tok::MIP_LIGHT, 0}}},
        {"both sources off: no power", {{tok::ELEC_SRCOFF2, 1}}, tok::ELEC_SRCOFF1, 1, 1, {{tok::ELEC_POWERED, 0}}},
        {"one source on: power", {{tok::ELEC_SRCOFF2, 0}}, tok::ELEC_SRCOFF1, 1, 1, {{tok::ELEC_POWERED, 1}}},
        {"a lamp passes", {}, tok::MCP_CMDA, 1, 1, {}},
    };
    for (const DeriveCase& c : cases) {
        // A new profile for each case, so that tokens set for one do not reach the next.
        Recording<PMDGNGX> r;
        make(r);
        expectDerived(r, c);
    }
}

TEST_F(PmdgProfile, ControlsGoOneAtATime) {
    Recording<PMDGNGX> r;
    make(r);
    link.calls.clear();
    const InputRow* lfdOn = r.input(tok::MCP_LFD, 1);
    const InputRow* atOff = r.input(tok::MCP_AT, 0);
    ASSERT_NE(lfdOn, nullptr);
    ASSERT_NE(atOff, nullptr);
    // profileAction() returns 1 when the control was sent and 0 when it was not.
    EXPECT_EQ(r.profile.profileAction(kElementSwitch, lfdOn, 1), 1);
    EXPECT_EQ(r.profile.profileAction(kElementSwitch, atOff, 0), 0);  // the add-on has not taken the first
    r.profile.poll(0);
    EXPECT_EQ(r.profile.inputsEnabled, 0);
    // The acknowledgement alone does not free the devices: inputsEnabled goes back to 1 in the
    // poll() that follows.
    link.acknowledge();
    r.profile.poll(0);
    EXPECT_EQ(r.profile.inputsEnabled, 1);
    EXPECT_EQ(r.profile.profileAction(kElementSwitch, atOff, 0), 1);
    EXPECT_EQ(r.profile.profileAction(kElementRotary, atOff, 1), 0);  // switches only
    // The refused press has left no trace: 70012 appears once, from the second attempt, so a
    // refused control is dropped and not queued. 70010 is 0x1117A, the number in the table row for
    // MCP_LFD.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"set 1313306675 70010 1", "set 1313306675 70012 0"}));
}

TEST_F(PmdgProfile, CduScreensFromTheAddOnsMemory) {
    memory.sp1c();
    memory.titleItem(0, 3, "INIT/REF INDEX", 5);
    memory.titleItem(1, 3, "FO SCREEN");
    std::uint32_t ticks = 1000;
    // The clock is handed in by reference, so adding to `ticks` moves the driver's time without
    // waiting.
    Recording<PMDGNGX> r(Simulator::FSX, [&ticks] { return ticks; });
    make(r);
    // The first poll only finds the CDU objects. The screens are read by a later one, once 100 ms
    // have passed.
    EXPECT_EQ(r.profile.poll(0), 0);  // the probe
    EXPECT_EQ(r.profile.cduLinkReady, 1);
    EXPECT_EQ(r.driver().cduAddress(0), kCdu[0]);
    EXPECT_EQ(r.driver().cduAddress(1), kCdu[1]);
    EXPECT_NE(TestLog::text().find("PMDGNGX - CDU Data Link OK (SP1C)"), std::string::npos);
    EXPECT_EQ(r.profile.poll(0), 0);  // within 100 ms
    ticks += 100;
    EXPECT_EQ(r.profile.poll(0), 1);
    // The item's column becomes leading blanks: 5 blanks, 14 letters and 5 more blanks fill the 24
    // columns.
    EXPECT_STREQ(r.driver().screenLine(0, 0), "LINE00:     INIT/REF INDEX     ");
    EXPECT_STREQ(r.driver().screenLine(1, 0), "LINE00:FO SCREEN               ");
    EXPECT_EQ(r.profile.parameters[0], 1);   // captain's title marked
    EXPECT_EQ(r.profile.parameters[14], 1);  // first officer's title marked
    EXPECT_EQ(r.profile.parameters[1], 1);   // every line goes the first time

    // Nothing changed: nothing marked again. A state byte that changes marks every line.
    for (double& p : r.profile.parameters) p = 0;
    // The marks were set to 0 by hand, so a 1 found from here on comes from a later poll.
    ticks += 100;
    r.profile.poll(0);
    EXPECT_EQ(r.profile.parameters[0], 0);
    // No text changes here. The state byte alone makes all lines of its CDU go out again, while
    // the other CDU, whose marks start at 14, is left as it is.
    memory.bytes[kCdu[0] + PMDGNGX::kCduLayout.stateA] = 1;
    ticks += 100;
    r.profile.poll(0);
    EXPECT_EQ(r.profile.parameters[5], 1);
    EXPECT_EQ(r.profile.parameters[14], 0);
}

TEST_F(PmdgProfile, AnotherBuildGetsNoScreens) {
    memory.sp1c(false);
    Recording<PMDGNGX> r;
    make(r);
    EXPECT_EQ(r.profile.poll(0), 0);
    EXPECT_EQ(r.profile.cduLinkReady, 0);
    // The failed probe is kept in place of the address, so callers must compare with kProbeFailed
    // before they treat it as one.
    EXPECT_EQ(r.driver().cduAddress(0), PMDGNGX::kProbeFailed);
    EXPECT_EQ(r.profile.poll(0), 0);
    EXPECT_EQ(TestLog::text().find("CDU Data Link OK"), std::string::npos);
}

TEST_F(PmdgProfile, The777xFindsItsBuildAndServesThreeScreens) {
    for (int build = 0; build < 3; ++build) {
        // Clears the layout of the build before; its pointer would otherwise still be there and
        // could match first.
        memory = FakeMemory{};
        link = FakeClientData{};
        memory.build777(build);
        std::uint32_t ticks = 5000;
        Recording<PMDG777X> r(Simulator::FSX, [&ticks] { return ticks; });
        make(r);
        EXPECT_EQ(r.profile.outputCount, 64);
        EXPECT_EQ(r.profile.inputCount, 235);
        // Three calls only: this profile maps its data area and no control area.
        EXPECT_EQ(link.calls, (std::vector<std::string>{"map PMDG_777X_Data 1313306673", "define 1313306674 0 540",
                                                        "request 1313306673 0 1313306674"}));
        EXPECT_EQ(r.profile.poll(0), 0);
        EXPECT_EQ(r.profile.cduLinkReady, 1);
        EXPECT_NE(TestLog::text().find(std::string("PMDG777X - ") + PMDG777X::kBuilds[build].logText),
                  std::string::npos);
        ticks += 100;
        EXPECT_EQ(r.profile.poll(0), 1);
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(r.driver().cduAddress(s), kCdu777 + 0x10000u * static_cast<std::uint32_t>(s));
            // The first 12 characters are the 7 of "LINE00:" and the 5 of the text, which leaves
            // out the blanks behind.
            EXPECT_EQ(std::string(r.driver().screenLine(s, 0)).substr(0, 12), "LINE00:CDU " + std::to_string(s + 1));
            EXPECT_EQ(r.profile.parameters[static_cast<std::size_t>(14 * s)], 1) << "screen " << s;
        }
    }
    // No build matches: no screens, ever.
    memory = FakeMemory{};
    // The memory is empty now, so the probe finds no pointer to compare. The input table is still
    // complete, and the rows below are checked on this profile.
    Recording<PMDG777X> r;
    make(r);
    EXPECT_EQ(r.profile.poll(0), 0);
    EXPECT_EQ(r.profile.cduLinkReady, 0);
    EXPECT_EQ(r.driver().cduAddress(0), PMDG777X::kProbeFailed);

    struct KeyCase {
        int row;
        std::uint32_t token, number;
        std::uint8_t position;
        std::int32_t parameter;
    };
    // Each CDU takes 70 rows: key A is in rows 25, 95 and 165. Its numbers lie 73 and 325 above
    // the first, 0x1116E + 0x49 = 0x111B7 and 0x1116E + 0x145 = 0x112B3. FMC COMM breaks the
    // pattern: 0x11D8F + 0x49 would be 0x11DD8, but the second CDU has 0x12069. Row 234 is the
    // last of the 235.
    const KeyCase keys[] = {
        {25, tok::CDU1_KEY_A, 0x1116E, 1, 0x20000000},   {75, tok::CDU1_KEY_FMCCOMM, 0x11D8F, 1, 0x20000000},
        {94, tok::CDU1_KEY_CLR, 0x1118B, 0, 0x20000},    {95, tok::CDU2_KEY_A, 0x111B7, 1, 0x20000000},
        {145, tok::CDU2_KEY_FMCCOMM, 0x12069, 1, 0x20000000}, {165, tok::CDU3_KEY_A, 0x112B3, 1, 0x20000000},
        {215, tok::CDU3_KEY_FMCCOMM, 0x12A41, 1, 0x20000000}, {234, tok::CDU3_KEY_CLR, 0x112D0, 0, 0x20000},
    };
    for (const KeyCase& k : keys) {
        const InputRow& row = r.profile.inputTable[k.row];
        EXPECT_EQ(row.token, k.token) << k.row;
        EXPECT_EQ(row.actionKind, kActionSimEvent) << k.row;
        EXPECT_EQ(row.event.controlNumber, k.number) << k.row;
        EXPECT_EQ(row.position, k.position) << k.row;
        EXPECT_EQ(row.event.eventParameter, k.parameter) << k.row;
    }
}

}  // namespace
