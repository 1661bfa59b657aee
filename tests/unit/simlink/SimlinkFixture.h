#pragma once
// What the simulator-link tests run in: a scratch folder with the log open in
// it, a private runtime folder for window endpoints and the name tables, and a
// private prefix for shared memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ShmPrefix.h"
#include "TestFolder.h"
#include "TestLog.h"

class SimlinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder.path() + "/run");
        chmod((folder.path() + "/run").c_str(), 0700);
        setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KR_RUNTIME_DIR");
        for (const char* name : {"KRIPCFILEMAP"}) shm_unlink(("/" + shm.prefix() + name).c_str());
    }

    static bool logged(const std::string& text) { return TestLog::count(text) > 0; }

    TestFolder folder;
    TestLog testLog;
    ShmPrefix shm;
};
