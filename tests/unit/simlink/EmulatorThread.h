/*
 * Stands in for a running simulator: it creates the windows that clients look up, routes their
 * registered messages to the matching server, and polls the SimConnect and module sides from a
 * background loop. Construction goes from the simulated state to the servers, then the windows,
 * and last the thread; destruction joins the thread first, then shuts the servers down and removes
 * the windows. The loop, the window procedures and the tests share one mutex, and tests inspect
 * the servers through `with` or `waitFor`.
 */
#pragma once
// The simulator emulator's servers running on a thread of the test process, so
// that the link's real clients (our SimConnect library, the FSUIPC client, the
// FSConnect client, the module channel) can be tested against them in-process.
// Everything the emulator owns is touched only under its lock: by its thread,
// by the window procedures (which a waiting sender may run) and by `with`.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/Atoms.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "tools/simconnect/SimConnectChannel.h"
#include "tools/simemulator/FSConnectPeer.h"
#include "tools/simemulator/FSUIPCServer.h"
#include "tools/simemulator/ModuleSide.h"
#include "tools/simemulator/SimConnectServer.h"
#include "tools/simemulator/EmulatedSimulator.h"

class EmulatorThread {
public:
    struct Options {
        EmulatedSimulator::Kind kind = EmulatedSimulator::Kind::Fsx;
        bool fsuipc = true;
        bool module = true;
        bool fsconnect = true;
    };

    explicit EmulatorThread(Options options) : sim(options.kind), simconnect(sim), fsuipc(sim), fsconnect(sim), module(sim) {
        const std::uint32_t openMessage = platform::registerWindowMessage(SimConnectChannel::kOpenMessage);
        const std::uint32_t fsuipcMessage = platform::registerWindowMessage("FsasmLib:IPC");
        const std::uint32_t fsconnectMessage = platform::registerWindowMessage("WM_FSCONNECT");
        mainWindow = platform::createWindow(
            {"FS98MAIN"}, sim.windowTitle(),
            [this, openMessage](platform::WindowHandle, std::uint32_t msg, std::uintptr_t wParam,
                                std::intptr_t) -> std::optional<std::intptr_t> {
                std::lock_guard<std::recursive_mutex> lock(mutex_);
                if (msg == openMessage) return simconnect.accept(wParam);
                return std::nullopt;
            });
        if (options.fsuipc)
            fsuipcWindow = platform::createWindow(
                {"UIPCMAIN"}, "UIPCMAIN",
                [this, fsuipcMessage](platform::WindowHandle, std::uint32_t msg, std::uintptr_t wParam,
                                      std::intptr_t) -> std::optional<std::intptr_t> {
                    std::lock_guard<std::recursive_mutex> lock(mutex_);
                    if (msg == fsuipcMessage) return fsuipc.process(wParam);
                    return std::nullopt;
                });
        // This window needs the Fs9 kind as well as its option, so with the default options (Fsx)
        // `fsconnectWindow` stays 0.
        if (options.fsconnect && options.kind == EmulatedSimulator::Kind::Fs9)
            fsconnectWindow = platform::createWindow(
                {"FSCONNECT8"}, "FSConnect",
                [this, fsconnectMessage](platform::WindowHandle, std::uint32_t msg, std::uintptr_t wParam,
                                         std::intptr_t lParam) -> std::optional<std::intptr_t> {
                    std::lock_guard<std::recursive_mutex> lock(mutex_);
                    if (msg == fsconnectMessage) return fsconnect.process(wParam, lParam);
                    return std::nullopt;
                });
        if (options.module) module.start();
        // Started last, because the loop uses the servers, the mutex and the stop flag at once.
        thread_ = std::thread([this] { loop(); });
    }

    ~EmulatorThread() {
        stop_ = true;
        // Joined before the lock is taken: the loop needs that lock to finish its pass, so joining
        // while holding it would deadlock.
        thread_.join();
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            simconnect.quit();
            module.stop();
        }
        // The window procedures capture `this`, so the windows must go while the members still
        // exist. Handles left at 0 are skipped.
        for (platform::WindowHandle w : {fsconnectWindow, fsuipcWindow, mainWindow})
            if (w) platform::destroyWindow(w);
    }

    // Runs `f` with the emulator held still.
    template <class F>
    auto with(F f) {
        // The return type is plain `auto`, so a reference returned by `f` is copied while the lock
        // is still held.
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return f(*this);
    }

    // Polls the SimConnect side until `done` holds (checked under the lock) or
    // `ms` have passed.
    bool waitFor(const std::function<bool(EmulatorThread&)>& done, std::uint32_t ms = 3000) {
        const std::uint32_t start = platform::tickCount();
        // Progress comes from the loop thread, which can take the lock during the sleeps. With
        // `ms` 0 the condition is not tested at all.
        while (platform::tickCount() - start < ms) {
            if (with(done)) return true;
            platform::sleepMs(2);
        }
        return false;
    }

    // Must stay declared ahead of the servers: members are initialised in declaration order, and
    // each server's constructor receives it.
    EmulatedSimulator sim;
    SimConnectServer simconnect;
    FSUIPCServer fsuipc;
    FSConnectPeer fsconnect;
    ModuleSide module;
    platform::WindowHandle mainWindow = 0, fsuipcWindow = 0, fsconnectWindow = 0;

private:
    void loop() {
        while (!stop_) {
            // At most eight messages a pass, so a steady stream cannot keep the servers from being
            // polled.
            for (int i = 0; i < 8; ++i)
                if (platform::pumpOneMessage() != platform::PumpResult::Dispatched) break;
            {
                std::lock_guard<std::recursive_mutex> lock(mutex_);
                simconnect.poll(platform::tickCount());
                module.poll();
            }
            platform::sleepMs(1);
        }
    }

    // Recursive, since a window procedure can be entered on a thread that already holds the lock,
    // for example from code run inside `with`.
    std::recursive_mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
