// The emulator's add-on module stand-in: a file loaded as a module of this
// process, found in its module list under its name, with memory others can read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "UnderEmulator.h"
#include "TestFolder.h"
#include "platform/ProcessAccess.h"
#include "tools/simemulator/AddonModule.h"

namespace {

std::uintptr_t listedAt(const std::string& name) {
    for (const platform::ModuleInfo& m : platform::processModules(static_cast<platform::ProcessHandle>(getpid())))
        if (m.baseName == name) return m.base;
    return 0;
}

TEST(AddonModule, LoadsBelow4GiBListedUnderItsNameAndGoesWithItsFile) {
    if (underEmulator()) GTEST_SKIP() << "under " << underEmulator() << " this process's memory is read as the emulator's";
    TestFolder folder;
    AddonModule module;
    std::string error;
    ASSERT_TRUE(module.load(folder.path() + "/Gauges", "pmdg_777x.dll", {.imageSize = 0x21000}, &error)) << error;
    EXPECT_GE(module.base(), 0x10000u);
    EXPECT_EQ(module.size(), 0x21000u);
    EXPECT_EQ(listedAt("pmdg_777x.dll"), module.base());

    // What the stand-in writes, another reader sees at the module's addresses.
    ASSERT_TRUE(module.putU32(0x20FFC, 0xCAFEF00D));
    std::uint32_t seen = 0;
    ASSERT_TRUE(platform::readProcessMemory(static_cast<platform::ProcessHandle>(getpid()), module.address(0x20FFC), &seen, 4));
    EXPECT_EQ(seen, 0xCAFEF00Du);
    EXPECT_EQ(module.u32(0x20FFC), 0xCAFEF00Du);
    // The headers, and anything past the image, are not the stand-in's to write.
    EXPECT_FALSE(module.putU32(0x10, 1));
    EXPECT_FALSE(module.putU32(0x20FFD, 1));
    EXPECT_EQ(module.u32(0x21000), 0u);
    std::uint32_t offset = 0;
    EXPECT_TRUE(module.offsetOf(module.address(0x1234), offset));
    EXPECT_EQ(offset, 0x1234u);
    EXPECT_FALSE(module.offsetOf(module.address(0x21000), offset));

    // A second module takes another place.
    AddonModule second;
    ASSERT_TRUE(second.load(folder.path() + "/Gauges", "fmgs.dll", {}, &error)) << error;
    EXPECT_NE(second.base(), module.base());

    const std::string path = module.path();
    EXPECT_TRUE(std::filesystem::exists(path));
    module.unload();
    EXPECT_FALSE(module.loaded());
    EXPECT_EQ(listedAt("pmdg_777x.dll"), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(module.putU32(0x2000, 1));
    EXPECT_FALSE(module.load(folder.path(), "a/b.dll", {}, &error));
}

TEST(AddonModule, TheFileIsALibraryImageBasedWhereItIsLoaded) {
    struct Case {
        AddonModule::Options options;
        bool resource;
    };
    const Case cases[] = {
        {{.imageSize = 0x1D8000}, false},
        {{.imageSize = 0x100, .version = {1, 2, 6, 20}}, true},
    };
    for (const Case& c : cases) {
        const std::string image = AddonModule::imageFile(0x31000000, c.options);
        ASSERT_GE(image.size(), 0x200u);
        EXPECT_EQ(image.substr(0, 2), "MZ");
        ASSERT_EQ(image.substr(0x40, 4), std::string("PE\0\0", 4));
        std::uint32_t base = 0;
        const std::size_t optional = 0x58;  // after the signature and the file header
        std::memcpy(&base, image.data() + optional + (sizeof(void*) == 8 ? 24 : 28), 4);
        EXPECT_EQ(base, 0x31000000u);
        std::uint32_t size = 0;
        std::memcpy(&size, image.data() + optional + 56, 4);
        EXPECT_EQ(size, AddonModule::imageSize(c.options));
        EXPECT_GE(size, c.options.imageSize);
        EXPECT_EQ(image.find(".rsrc") != std::string::npos, c.resource);
        if (c.resource) {
            // The fixed file information with the version, after its signature.
            const std::size_t fixed = image.find(std::string("\xBD\x04\xEF\xFE", 4));
            ASSERT_NE(fixed, std::string::npos);
            std::uint32_t ms = 0, ls = 0;
            std::memcpy(&ms, image.data() + fixed + 8, 4);
            std::memcpy(&ls, image.data() + fixed + 12, 4);
            EXPECT_EQ(ms, 0x00010002u);
            EXPECT_EQ(ls, 0x00060014u);
        }
    }
}

}  // namespace
