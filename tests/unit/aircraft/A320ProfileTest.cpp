// The Aerosoft A320 profile: which build of the add-on's module it recognises,
// the MCDU page it walks to in the simulator's memory (a fake process memory
// here), how the display items become screen lines, and the terminals it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestLog.h"
#include "tokens/FakeDataSource.h"
#include "interface/tokens/InputActions.h"
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/a320/ASA320X.h"

namespace {

// Items of the add-on's display list, as bytes.
struct Item {
    // At most 27 bytes of this reach the block; the byte after them stays zero and ends the text.
    std::string text;
    std::int32_t column = 0, line = 0, colour = 0;
    std::uint8_t size = 0;
};
// Writes each item into a slot of kA320ItemBytes: text at 0, column at 28, line at 32, colour at
// 36 and size at 40. There may be no more than kA320Items of them, as the copy does not check.
std::vector<std::uint8_t> itemBlock(const std::vector<Item>& items) {
    std::vector<std::uint8_t> block(kA320ItemBlock, 0);
    for (std::size_t k = 0; k < items.size(); ++k) {
        std::uint8_t* at = block.data() + kA320ItemBytes * k;
        std::memcpy(at, items[k].text.data(), std::min<std::size_t>(items[k].text.size(), 27));
        std::memcpy(at + 28, &items[k].column, 4);
        std::memcpy(at + 32, &items[k].line, 4);
        std::memcpy(at + 36, &items[k].colour, 4);
        at[40] = items[k].size;
    }
    // An unused item slot ends the list the way the add-on does.
    if (items.size() < static_cast<std::size_t>(kA320Items)) {
        // The mark goes into the line field of the first free slot. A full list has no free slot
        // and so gets no mark.
        const std::int32_t end = 14;
        std::memcpy(block.data() + kA320ItemBytes * items.size() + 32, &end, 4);
    }
    return block;
}

std::string blank(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(A320Screen, ItemsArePlacedCutAndColoured) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        int line;
        std::string expected;
    };
    // The suffix after the text is colour, size, two digits of column and two of length. In the
    // first case two leading spaces move column 3 to 5, add-on colour 4 becomes terminal colour 2
    // and three letters remain, which gives C210503. A line has 24 columns, so "ABCDEFGH" at
    // column 20 keeps four letters.
    const Case cases[] = {
        {"leading spaces move the column", {{"  ABC", 3, 2, 4, 1}}, 2, "LINE02:" + blank(5) + "ABC" + blank(16) + ";C210503"},
        {"cut at the screen's edge", {{"ABCDEFGH", 20, 1, 0, 0}}, 1, "LINE01:" + blank(20) + "ABCD;C402004"},
        {"line 14 ends the list", {{"END", 0, 14, 0, 0}, {"LATER", 0, 1, 0, 0}}, 1, "LINE01:" + blank(24)},
        {"glyphs become plain characters", {{"!#\\_X", 0, 0, 7, 0}}, 0, "LINE00:{}#" " X" + blank(19) + ";C000005"},
        {"a '*' mark stays over later items", {{"*ABC", 0, 3, 1, 0}, {"ZZ", 0, 3, 2, 0}}, 3,
         "LINE03:*ZBC" + blank(20) + ";C100004;C100002"},
        {"empty and all-space items are skipped", {{"", 0, 4, 1, 0}, {"   ", 2, 4, 1, 0}, {"A", 1, 4, 5, 2}}, 4,
         "LINE04: A" + blank(22) + ";C320101"},
        {"items off the screen write nothing", {{"X", -3, 5, 1, 0}, {"Y", 30, 5, 1, 0}, {"Z", 0, -1, 1, 0}}, 5,
         "LINE05:" + blank(24)},
    };
    for (const Case& c : cases) {
        static CduScreenLines lines;
        // A cell must be mapped once: a backslash becomes '#', and a second pass would turn that
        // into a closing brace. The underscore is not in this table, though the glyph case expects
        // it as a blank.
        CduScreen screen(lines, CduRunFormat::Sized, [](char cell) {
            switch (cell) {
            case '!': return '{';
            case '#': return '}';
            case '\\': return '#';
            default: return cell;
            }
        });
        const std::vector<std::uint8_t> block = itemBlock(c.items);
        // The items have to be placed before compose makes the lines that are compared.
        composeA320Items(block.data(), screen);
        screen.compose();
        EXPECT_EQ(std::string(screen.line(c.line)), c.expected) << c.name;
    }
}

TEST(A320Screen, AddOnColoursMapToTerminalColours) {
    // The index is the add-on's colour. Several share a terminal colour, and values outside 0 to 8
    // come back unchanged, as the two checks after the loop show.
    const int expected[] = {4, 1, 1, 3, 2, 3, 6, 0, 4};
    for (int c = 0; c < 9; ++c) EXPECT_EQ(a320TerminalColour(c), expected[c]) << c;
    EXPECT_EQ(a320TerminalColour(9), 9);
    EXPECT_EQ(a320TerminalColour(-2), -2);
}

// A 32-bit process's memory in pieces; reads outside them fail.
struct FakeMemory {
    std::map<std::uint64_t, std::vector<std::uint8_t>> regions;
    // Counts failed reads too, so a test can tell that no read was even tried.
    int reads = 0;
    // Creates the region filled with zeros or enlarges it; it never shrinks one or clears what it
    // holds. Adding other regions leaves the returned reference valid, as map elements do not
    // move.
    std::vector<std::uint8_t>& region(std::uint64_t base, std::size_t size) {
        auto& r = regions[base];
        if (r.size() < size) r.resize(size, 0);
        return r;
    }
    // The four bytes must lie inside one region, which has to exist beforehand; a write elsewhere
    // fails the test instead of being lost.
    void put32(std::uint64_t address, std::uint32_t value) {
        for (auto& [base, bytes] : regions)
            if (address >= base && address + 4 <= base + bytes.size()) {
                std::memcpy(bytes.data() + (address - base), &value, 4);
                return;
            }
        ADD_FAILURE() << "no region at " << address;
    }
    void putBytes(std::uint64_t address, const void* data, std::size_t n) {
        for (auto& [base, bytes] : regions)
            if (address >= base && address + n <= base + bytes.size()) {
                std::memcpy(bytes.data() + (address - base), data, n);
                return;
            }
        ADD_FAILURE() << "no region at " << address;
    }
    // A read succeeds whole or not at all: one that runs past the end of its region leaves the
    // output untouched.
    bool read(std::uint64_t address, void* out, std::size_t n) {
        ++reads;
        for (auto& [base, bytes] : regions)
            if (address >= base && address + n <= base + bytes.size()) {
                std::memcpy(out, bytes.data() + (address - base), n);
                return true;
            }
        return false;
    }
};

// The bases lie 0x10000000 apart, far more than any region's size, so a wrong pointer or offset
// falls into a gap and fails.
constexpr std::uint32_t kModule = 0x10000000, kManager = 0x20000000, kMcdu = 0x30000000, kItems = 0x40000000;

class A320Profile : public ::testing::Test {
protected:
    // One MiB covers the highest module address used here, the end of the path text at 0xF0970.
    A320Profile() { memory.region(kModule, 0x100000); }
    // The profile on the fake memory and the test's ticks, with the module's version.
    std::unique_ptr<Aircraft> make(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint16_t revision) {
        // The clock is the fixture's ticks, so time moves when a test adds to it. The clock and
        // the memory reader both hold the fixture's address, so the profile must not outlive it.
        auto p = std::make_unique<Aircraft>(kASA320XProfile, std::make_unique<ASA320X>([this] { return ticks; }));
        p->moduleAccess.memoryReader = [this](std::uintptr_t, std::uint64_t a, void* d, std::size_t n) {
            return memory.read(a, d, n);
        };
        p->init();
        p->moduleBase = kModule;
        p->gaugeVersion[0] = revision;
        p->gaugeVersion[1] = build;
        p->gaugeVersion[2] = minor;
        p->gaugeVersion[3] = major;
        return p;
    }
    // The cast is unchecked and relies on make having put an ASA320X into the profile.
    static ASA320X& driver(Aircraft& p) { return static_cast<ASA320X&>(*p.driver()); }
    // Writes the text as UTF-16, up to 259 characters. The whole 520 bytes are written, so the
    // text is always terminated and nothing of a longer earlier path remains.
    void pathText(const std::string& text) {
        std::vector<std::uint8_t> wide(520, 0);
        for (std::size_t i = 0; i < text.size() && i < 259; ++i) wide[2 * i] = static_cast<std::uint8_t>(text[i]);
        memory.putBytes(kModule + 0xF0768, wide.data(), wide.size());
    }
    // The MCDU behind pointer P of a layout: P -> manager, manager + offset -> MCDU.
    void mcduBehind(std::uint32_t pointer, std::uint32_t managerOffset) {
        // The manager's region must exist before its pointer can be stored. The MCDU's own memory
        // is not made here: a test that reads the page adds it.
        memory.region(kManager, 0x100);
        memory.put32(pointer, kManager);
        memory.put32(kManager + managerOffset, kMcdu);
    }

    FakeMemory memory;
    std::uint32_t ticks = 5000;
};

TEST_F(A320Profile, BuildsAreToldApartByVersionAndPointerChecks) {
    struct Case {
        const char* name;
        std::uint16_t version[4];  // major, minor, build, revision
        bool path;                 // the display picture's path at build 1's place
        std::vector<int> checks;   // builds whose pointer check passes (2, 3, 4)
        int build;
        std::uint32_t pageTable, pageIndex, manager;
    };
    const Case cases[] = {
        {"1.2.6.20 with its path", {1, 2, 6, 20}, true, {}, 1, 176, 504, 16},
        {"1.2.6.20 without the path: build 2", {1, 2, 6, 20}, false, {2}, 2, 176, 504, 16},
        {"1.2.6.5 has no build 1", {1, 2, 6, 5}, true, {}, 0, 0, 0, 0},
        {"1.2.6.5, build 2", {1, 2, 6, 5}, true, {2}, 2, 176, 504, 16},
        {"1.2.3.76, build 3", {1, 2, 3, 76}, false, {3, 4}, 3, 168, 480, 20},
        {"1.2.3.76 failing build 3: build 4", {1, 2, 3, 76}, false, {4}, 4, 168, 480, 20},
        {"1.2.3.10 has no build 3", {1, 2, 3, 10}, false, {3}, 0, 0, 0, 0},
        {"1.2.3.10, build 4", {1, 2, 3, 10}, false, {4}, 4, 168, 480, 20},
        {"an unknown version", {1, 3, 0, 0}, true, {2, 3, 4}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        memory = FakeMemory{};
        // Replacing the memory also drops the module region that the constructor made.
        memory.region(kModule, 0x100000);
        pathText(c.path ? "C:\\FSX\\SimObjects\\Airplanes\\A320\\panel\\MCDU_Dspl.png" : "C:\\FSX\\elsewhere.png");
        // The pointer's place for build 1, which has no entry in the tables below; a later build
        // replaces it.
        std::uint32_t pointer = kModule + 0xF075C;
        for (int b : c.checks) {
            // Both tables are indexed by build number, so the first two entries are fillers. For
            // build 2 the word at module + 0x997B3 must hold the address module + 0xEF75C, which
            // is also where that build's manager pointer lies.
            const std::uint32_t at[] = {0, 0, 0x997B3, 0x8AD24, 0x8A598};
            const std::uint32_t to[] = {0, 0, 0xEF75C, 0xE0924, 0xDF924};
            memory.put32(kModule + at[b], kModule + to[b]);
            if (b == c.build) pointer = kModule + to[b];
        }
        if (c.build) mcduBehind(pointer, c.manager);
        auto p = make(c.version[0], c.version[1], c.version[2], c.version[3]);
        // The first poll does the probing and reports no new screen, whether or not a build was
        // found.
        EXPECT_EQ(p->poll(0), 0) << c.name;
        EXPECT_EQ(driver(*p).layout().build, c.build) << c.name;
        EXPECT_EQ(p->cduLinkReady, c.build ? 1 : 0) << c.name;
        EXPECT_EQ(driver(*p).mcduAddress(), c.build ? kMcdu : ASA320X::kProbeFailed) << c.name;
        EXPECT_EQ(driver(*p).layout().pageTableOffset, c.pageTable) << c.name;
        EXPECT_EQ(driver(*p).layout().pageIndexOffset, c.pageIndex) << c.name;
        EXPECT_EQ(driver(*p).layout().managerOffset, c.manager) << c.name;
    }
}

TEST_F(A320Profile, AWrongPathIsLoggedBeforeBuild2IsTried) {
    TestFolder folder;  // where the log is written
    // Declared after the folder because it makes its logs folder in the current directory. Being
    // destroyed first, it closes the log before the folder is deleted.
    TestLog testLog;
    pathText("D:\\elsewhere\\display.png");
    memory.put32(kModule + 0x997B3, kModule + 0xEF75C);
    mcduBehind(kModule + 0xEF75C, 16);
    auto p = make(1, 2, 6, 20);
    p->poll(0);
    EXPECT_EQ(driver(*p).layout().build, 2);
    EXPECT_EQ(TestLog::count(" - ASA320X - path error:D:\\elsewhere\\display.png"), 1);
    EXPECT_EQ(TestLog::count(" - ASA320X - CDU Data Link OK"), 1);
}

TEST_F(A320Profile, AMatchedBuildWhoseMcduCannotBeReachedShowsNothing) {
    pathText("MCDU_Dspl.png");  // build 1, but nothing at its pointer
    auto p = make(1, 2, 6, 20);
    p->poll(0);
    EXPECT_EQ(p->cduLinkReady, 0);
    // The pointer of build 1 is still zero from the region's filling, so the first poll ends
    // without an MCDU. The count is taken after that poll, and the full second added next rules
    // out the waiting time as the reason for no reads.
    const int reads = memory.reads;
    ticks += 1000;
    EXPECT_EQ(p->poll(0), 0);
    EXPECT_EQ(memory.reads, reads) << "nothing is read without an MCDU";
}

TEST_F(A320Profile, ThePageIsWalkedAndAFailedReadKeepsTheScreen) {
    pathText("MCDU_Dspl.png");
    mcduBehind(kModule + 0xF075C, 16);
    memory.region(kMcdu, 0x400);
    // The walk with these numbers: page index 2 selects the table entry at 176 + 8 * 2 = 192, its
    // value 5 selects the pointer at 4 * 5 + 12 = 32, and the items begin 20 bytes after the
    // address found there.
    memory.put32(kMcdu + 504, 2);           // page index X
    memory.put32(kMcdu + 176 + 8 * 2, 5);   // page table entry Y
    memory.put32(kMcdu + 4 * 5 + 12, kItems);  // the page's items Z
    memory.region(kItems, 20 + kA320ItemBlock);
    const std::vector<std::uint8_t> block = itemBlock({{"INIT", 9, 0, 8, 1}, {"*", 0, 13, 0, 0}});
    memory.putBytes(kItems + 20, block.data(), block.size());
    auto p = make(1, 2, 6, 20);
    EXPECT_EQ(p->poll(0), 0);  // the probe
    ASSERT_EQ(p->cduLinkReady, 1);
    // The probe ran at tick 5000, so the poll at 5050 is too early and the one at 5100 reads the
    // page.
    ticks += 50;
    EXPECT_EQ(p->poll(0), 0) << "within 100 ms of the probe";
    ticks += 50;
    EXPECT_EQ(p->poll(0), 1);
    EXPECT_EQ(std::string(driver(*p).screenLine(0)), "LINE00:" + blank(9) + "INIT" + blank(11) + ";C410904");
    EXPECT_EQ(std::string(driver(*p).screenLine(13)), "LINE13:*" + blank(23) + ";C400001");
    // A filled line raises the parameter with its own number. It stays raised until someone clears
    // it, as the test does below.
    EXPECT_EQ(p->parameters[0], 1);
    EXPECT_EQ(p->parameters[13], 1);
    EXPECT_EQ(p->parameters[14], 0) << "the second screen is never filled";

    // The page's item pointer goes bad: the screen stays as it was.
    p->parameters[0] = 0;
    // This address lies in no region, so the walk gets as far as the items and fails on its last
    // read.
    memory.put32(kMcdu + 4 * 5 + 12, 0x7FFF0000);
    ticks += 100;
    EXPECT_EQ(p->poll(0), 0);
    EXPECT_EQ(std::string(driver(*p).screenLine(0)), "LINE00:" + blank(9) + "INIT" + blank(11) + ";C410904");
    // The flag was cleared by hand, so a 1 here would mean that the failed pass had announced the
    // line again.
    EXPECT_EQ(p->parameters[0], 0);
    // A page index that points outside the add-on's memory: the same.
    memory.put32(kMcdu + 504, 0x40000000);
    // Without another 100 ms the poll would return 0 for being too early, and the bad index would
    // not be tested.
    ticks += 100;
    EXPECT_EQ(p->poll(0), 0);
    EXPECT_EQ(std::string(driver(*p).screenLine(0)), "LINE00:" + blank(9) + "INIT" + blank(11) + ";C410904");
}

TEST_F(A320Profile, OldTerminalsAreRefusedOnlyByBuild126) {
    struct Case {
        std::uint16_t version[4];
        std::uint16_t firmware;
        bool accepted;
    };
    // The limit lies between firmware 0x010F and 0x0110, and applies when the version begins with
    // 1.2.6. Version 1.3.6 shows that the third part alone is not enough, and an all-zero version
    // refuses nothing.
    const Case cases[] = {
        {{1, 2, 6, 20}, 0x010F, false}, {{1, 2, 6, 0}, 0x0100, false}, {{1, 2, 6, 20}, 0x0110, true},
        {{1, 2, 3, 76}, 0x010F, true},  {{1, 3, 6, 0}, 0x010F, true},   {{0, 0, 0, 0}, 0x0001, true},
    };
    for (const Case& c : cases) {
        // The profile is not polled, so the answer must come from the version alone, without a
        // probe of the memory.
        auto p = make(c.version[0], c.version[1], c.version[2], c.version[3]);
        EXPECT_EQ(p->acceptsTerminal(c.firmware), c.accepted) << c.version[2] << " " << c.firmware;
    }
}

TEST_F(A320Profile, KeysGoToTheModuleChannel) {
    auto p = make(1, 2, 6, 20);
    EXPECT_STREQ(p->moduleName, "fmgs.dll");
    struct Key {
        std::uint32_t token;
        const char* variable;
    };
    const Key keys[] = {
        {tok::CDU1_KEY_A, "MCDU_A"},         {tok::CDU1_KEY_0, "MCDU_0"},     {tok::CDU1_KEY_LSK1, "MCDU_LSK1L"},
        {tok::CDU1_KEY_RSK1, "MCDU_LSK1R"},  {tok::CDU1_KEY_POINT, "MCDU_ST"}, {tok::CDU1_KEY_DIR, "MCDU1_DIR_key"},
        {tok::CDU1_KEY_DOWN, "MCDU_ARROWDn"}, {tok::CDU1_KEY_DIM, "MCDU_DIM"},
    };
    // A key pressed on the terminal: the row the maps bind for it (the last of
    // its token pressed) goes to the simulator side as the link performs it.
    for (const Key& k : keys) {
        const InputRow* bound = nullptr;
        // The loop has no break on purpose of the rule above: when several rows share a token, the
        // last one is kept.
        for (int i = 0; i < p->inputCount; ++i)
            if (p->inputTable[i].token == k.token && p->inputTable[i].position == 1) bound = &p->inputTable[i];
        ASSERT_NE(bound, nullptr) << token_name(k.token);
        // A new recorder for each key, so its list holds just this key's press and release, in
        // that order.
        FakeDataSource side;
        SendEvent(side, kElementSwitch, *bound, 1);
        // The release goes through the row found for position 1 as well; just the value changes,
        // from 1 to 0.
        SendEvent(side, kElementSwitch, *bound, 0);
        EXPECT_EQ(side.calls, (std::vector<std::string>{std::string("module ") + k.variable + " 1.000000",
                                                         std::string("module ") + k.variable + " 0.000000"}))
            << token_name(k.token);
    }
}

}  // namespace
