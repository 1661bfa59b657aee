// The platform services of the simulator link: name tables, window owners,
// other processes, run-time libraries and exclusive shared memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "UnderEmulator.h"
#include "ShmPrefix.h"
#include "TestFolder.h"
#include "platform/Atoms.h"
#include "platform/DynamicLibrary.h"
#include "platform/ProcessAccess.h"
#include "platform/SharedMemory.h"
#include "platform/Window.h"

namespace {

// Runs the platform's named services against real system objects and, where two processes must
// agree, against a forked child. The fixture points KR_RUNTIME_DIR into its own TestFolder before
// a test body calls the platform, and children inherit the variable, so parent and child look in
// the same place. Children report by exit status or pipe and leave through _exit, so they never
// run on into the rest of the test or gtest's own end. Within a test the order matters: reference
// counts, removed names and killed processes build on the lines before.
class ProcessServices : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder.path() + "/run");
        // create_directory leaves the mode to the umask; the chmod makes the folder owner-only
        // whatever the umask is.
        chmod((folder.path() + "/run").c_str(), 0700);
        setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1);
    }
    void TearDown() override { unsetenv("KR_RUNTIME_DIR"); }
    TestFolder folder;
};

TEST_F(ProcessServices, AtomsAreCountedAndNamesIgnoreLetterCase) {
    platform::Atom a = platform::addGlobalAtom("FsasmLib:IPC:1A:1");
    ASSERT_GE(a, 0xC000);
    // The other spelling finds the same entry and raises its count to two, which is why two
    // deletes are needed further down.
    EXPECT_EQ(platform::addGlobalAtom("fsasmlib:ipc:1a:1"), a);  // a second reference
    EXPECT_EQ(platform::findGlobalAtom("FSASMLIB:IPC:1A:1"), a);
    char name[300];
    // The length leaves out the terminator: 8 + 1 + 3 + 1 + 2 + 1 + 1 = 17. The spelling that
    // comes back is the one of the first add.
    EXPECT_EQ(platform::globalAtomName(a, name, sizeof name), 17);
    EXPECT_STREQ(name, "FsasmLib:IPC:1A:1");
    // A buffer of 6 takes five characters and the terminator, and the return value is the cut
    // length, not the full 17.
    EXPECT_EQ(platform::globalAtomName(a, name, 6), 5);  // cut to the buffer
    EXPECT_STREQ(name, "Fsasm");

    // The newline, the percent sign and the 0x7F byte count as one character each, 31 in total, so
    // whatever form the table stores a name in, it must give back the original bytes.
    platform::Atom b = platform::addGlobalAtom("line\nbreak and 100% odd \x7F bytes");
    EXPECT_NE(b, a);
    EXPECT_EQ(platform::globalAtomName(b, name, sizeof name), 31);

    // The count goes from two to one, so the name stays; the next delete takes it to zero and the
    // name and number are both gone. A third delete has nothing to release and reports false.
    EXPECT_TRUE(platform::deleteGlobalAtom(a));
    EXPECT_EQ(platform::findGlobalAtom("FsasmLib:IPC:1A:1"), a);  // one reference left
    EXPECT_TRUE(platform::deleteGlobalAtom(a));
    EXPECT_EQ(platform::findGlobalAtom("FsasmLib:IPC:1A:1"), 0);
    EXPECT_EQ(platform::globalAtomName(a, name, sizeof name), 0);
    EXPECT_FALSE(platform::deleteGlobalAtom(a));

    // Names of 1 to 255 characters are accepted: the empty one and one of 256 give 0, and 255 is
    // the longest that still gets a number.
    EXPECT_EQ(platform::addGlobalAtom(""), 0);
    EXPECT_EQ(platform::addGlobalAtom(std::string(256, 'x').c_str()), 0);
    EXPECT_NE(platform::addGlobalAtom(std::string(255, 'x').c_str()), 0);
}

TEST_F(ProcessServices, RegisteredMessagesAreOneNumberPerNameAcrossProcesses) {
    std::uint32_t m = platform::registerWindowMessage("WM_FSCONNECT");
    ASSERT_GE(m, 0xC000u);
    ASSERT_LE(m, 0xFFFFu);
    EXPECT_EQ(platform::registerWindowMessage("wm_fsconnect"), m);
    EXPECT_NE(platform::registerWindowMessage("FsasmLib:IPC"), m);
    pid_t child = fork();
    // The comparison is made in the child because an exit status carries only 8 bits, too few for
    // a number from 0xC000 up.
    if (child == 0) _exit(platform::registerWindowMessage("WM_FSCONNECT") == m ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ProcessServices, AWindowNamesItsOwnerProcess) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    if (child == 0) {
        platform::WindowHandle w = platform::createWindow({"OWNERTEST"}, "owner", nullptr);
        char ready = w ? 'y' : 'n';
        (void)!write(pipeFds[1], &ready, 1);
        // Pumping lets the window answer requests from the parent. The 3000 rounds of 1 ms bound
        // the child's life to a few seconds if the parent stops at a failed assertion and never
        // kills it.
        for (int i = 0; i < 3000; ++i) {
            platform::pumpOneMessage();
            usleep(1000);
        }
        _exit(0);
    }
    char ready = 0;
    // Blocks until the child has tried to create its window, so the search below cannot come too
    // early.
    ASSERT_EQ(read(pipeFds[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');
    platform::WindowHandle w = platform::findWindow("OWNERTEST", nullptr);
    EXPECT_EQ(platform::windowProcessId(w), static_cast<std::uint32_t>(child));
    // Created only after the search, so that the class name alone could match no window but the
    // child's.
    platform::WindowHandle mine = platform::createWindow({"OWNERTEST"}, "mine", nullptr);
    EXPECT_EQ(platform::windowProcessId(mine), static_cast<std::uint32_t>(getpid()));
    platform::destroyWindow(mine);
    kill(child, SIGKILL);
    // The wait must come before the last check: a killed child keeps its process id until it is
    // reaped.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(platform::windowProcessId(w), 0u);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST_F(ProcessServices, AProcessShowsItsNameModulesAndMemory) {
    if (underEmulator()) GTEST_SKIP() << "under " << underEmulator() << " /proc and the memory are the emulator's";
    platform::ProcessHandle self = platform::openProcess(static_cast<std::uint32_t>(getpid()));
    ASSERT_NE(self, 0u);
    char name[32], path[256];
    EXPECT_GT(platform::processExecutableName(self, name, sizeof name), 0);
    EXPECT_STREQ(name, "krtests_unit");
    EXPECT_GT(platform::processExecutablePath(self, path, sizeof path), 0);
    EXPECT_EQ(std::filesystem::path(path).filename().string(), "krtests_unit");
    // Five bytes hold four characters and the terminator.
    char small[5];
    EXPECT_EQ(platform::processExecutableName(self, small, sizeof small), 4);
    EXPECT_STREQ(small, "krte");

    auto modules = platform::processModules(self);
    ASSERT_FALSE(modules.empty());
    // The executable itself comes first in the list, ahead of the libraries.
    EXPECT_EQ(modules[0].baseName, "krtests_unit");
    EXPECT_NE(modules[0].base, 0u);
    bool libc = false;
    // rfind with position 0 is a prefix test, so a versioned name such as libc.so.6 counts too.
    for (const auto& m : modules) libc = libc || m.baseName.rfind("libc.so", 0) == 0;
    EXPECT_TRUE(libc);

    std::uint32_t source = 0xC0FFEE, target = 0;
    std::size_t done = 0;
    // The process reads itself through the handle, so the result can be compared directly with the
    // variable at that address.
    EXPECT_TRUE(platform::readProcessMemory(self, reinterpret_cast<std::uintptr_t>(&source), &target, 4, &done));
    EXPECT_EQ(target, 0xC0FFEEu);
    EXPECT_EQ(done, 4u);
    const std::uint32_t value = 77;
    EXPECT_TRUE(platform::writeProcessMemory(self, reinterpret_cast<std::uintptr_t>(&source), &value, 4));
    EXPECT_EQ(source, 77u);
    // Address 8 lies in the first page, which is not mapped; the call has to report failure, not
    // crash.
    EXPECT_FALSE(platform::readProcessMemory(self, 8, &target, 4, &done));  // nothing mapped there

    platform::MemoryReader reader = platform::resolveMemoryReader();
    ASSERT_NE(reader, nullptr);
    target = 0;
    // The resolved function pointer does the same read but answers 1 or 0.
    EXPECT_EQ(reader(self, reinterpret_cast<std::uintptr_t>(&source), &target, 4, &done), 1);
    EXPECT_EQ(target, 77u);
    EXPECT_EQ(reader(self, 8, &target, 4, &done), 0);  // nothing mapped there
    EXPECT_EQ(reader(0, reinterpret_cast<std::uintptr_t>(&source), &target, 4, &done), 0);  // no process

    EXPECT_EQ(platform::openProcess(0), 0u);
    // 0x7FFFFFF0 lies above the highest process id Linux hands out, so no such process can exist.
    EXPECT_EQ(platform::openProcess(0x7FFFFFF0), 0u);
    platform::closeProcess(self);
}

TEST_F(ProcessServices, LibrariesLoadByTheirWindowsNames) {
    // Our SimConnect library lies beside the test program as simconnect.so.
    platform::DynamicLibrary library;
    ASSERT_TRUE(library.load("simconnect.DLL"));
    EXPECT_NE(library.symbol("SimConnect_Open"), nullptr);
    EXPECT_EQ(library.symbol("SimConnect_NoSuchFunction"), nullptr);
    library.unload();
    EXPECT_FALSE(library.isLoaded());
    // A name with a folder is not reduced to its last part; otherwise this would find the library
    // that loaded a few lines above.
    EXPECT_FALSE(library.load("C:\\no\\such\\folder\\simconnect.dll"));

    setenv("KR_WINDOWS_DIR", "/opt/windows", 1);
    EXPECT_EQ(platform::windowsFolder(), "/opt/windows");
    // The variable is looked up anew by each call: once it is unset the folder is empty again,
    // with no earlier value kept.
    unsetenv("KR_WINDOWS_DIR");
    EXPECT_EQ(platform::windowsFolder(), "");
}

TEST_F(ProcessServices, ExclusiveSharedMemoryRefusesAnExistingName) {
    ShmPrefix prefix;
    platform::SharedMemory first, second;
    ASSERT_TRUE(first.createNew("exclusive", 256));
    // The last of the 256 bytes is readable and zero, so the block has its full size from the
    // start.
    EXPECT_EQ(first.data()[255], 0);
    EXPECT_FALSE(second.createNew("exclusive", 256));
    EXPECT_TRUE(second.open("exclusive", 256));
    platform::SharedMemory::remove("exclusive");
    EXPECT_TRUE(first.isOpen());  // mappings outlive the name
    platform::SharedMemory third;
    // With the name removed, exclusive creation succeeds again even though first and second still
    // hold the old block.
    EXPECT_TRUE(third.createNew("exclusive", 256));
    platform::SharedMemory::remove("exclusive");
}

}  // namespace
