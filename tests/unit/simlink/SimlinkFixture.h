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
#include "interface/base/Log.h"
#include "interface/base/Settings.h"

class SimlinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder.path() + "/run");
        chmod((folder.path() + "/run").c_str(), 0700);
        setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1);
        std::filesystem::create_directory("logs");
        settings() = Settings{};
        settings().loggingSwitch = 1;
        openLog();
    }
    void TearDown() override {
        closeLog();
        settings() = Settings{};
        unsetenv("KR_RUNTIME_DIR");
        for (const char* name : {"KRIPCFILEMAP"}) shm_unlink(("/" + shm.prefix() + name).c_str());
    }

    // Everything logged so far.
    std::string log() const {
        for (auto& e : std::filesystem::directory_iterator(folder.path() + "/logs"))
            return folder.read("logs/" + e.path().filename().string());
        return {};
    }
    int logCount(const std::string& text) const {
        const std::string all = log();
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    bool logged(const std::string& text) const { return logCount(text) > 0; }

    TestFolder folder;
    ShmPrefix shm;
};
