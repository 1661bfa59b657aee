// The link's real clients against the emulator's servers, in one process: our
// SimConnect library loaded by the real loading path, the FSUIPC client, the
// FSConnect client and the module channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "EmulatorThread.h"
#include "SimlinkFixture.h"
#include "interface/simlink/FS9Comm.h"
#include "interface/simlink/FSUIPCClient.h"
#include "interface/simlink/FSXComm.h"
#include "interface/simlink/ModuleChannel.h"
#include "platform/Wake.h"

namespace {

// Runs the link's clients against an emulator living in the test process, so a test can change the
// simulator's state on one side and watch it arrive on the other. Clients are called step by step
// the way a main loop would: FSXComm gets its news in later calls and needs until(), while
// FS9Comm, FSUIPCClient and ModuleChannel have their result when a call returns. The emulator's
// state is touched only inside with(). Tests that hold the emulator in a unique_ptr can reset it
// to play a simulator that quits, after which the clients must notice or fail cleanly with their
// error code.
class EmulatorLink : public SimlinkFixture {
protected:
    // Repeats `step` until `done` or 3 s.
    template <class Step, class Done>
    bool until(Step step, Done done) {
        // 1500 rounds with 2 ms of sleep make the 3 s, plus the time the steps take. The step runs
        // before the check, so a condition is never judged without at least one step.
        for (int i = 0; i < 1500; ++i) {
            step();
            if (done()) return true;
            platform::sleepMs(2);
        }
        return false;
    }
    // Linux shows POSIX shared memory as files in /dev/shm. Only names starting with this test's
    // prefix count, so blocks of other runs do not disturb the result.
    bool noRequestMemoryLeft() const {
        for (auto& e : std::filesystem::directory_iterator("/dev/shm"))
            if (e.path().filename().string().rfind(shm.prefix() + "FsasmLib", 0) == 0) return false;
        return true;
    }
};

TEST_F(EmulatorLink, FSXLinkFollowsTheSimulatorThroughOurSimConnect) {
    // Held by pointer so that the test can end the simulator while the link lives on.
    auto emu = std::make_unique<EmulatorThread>(EmulatorThread::Options{});
    FSUIPCClient fsuipc;
    FSXComm link(Simulator::FSX, &fsuipc);
    ASSERT_EQ(link.Attach(), 1);
    EXPECT_TRUE(logged(" - SimConnect - Loaded 'simconnect.dll' "));

    // Attaching alone brings no title; it arrives in one of the later CheckConnection calls.
    ASSERT_TRUE(until([&] { link.CheckConnection(); }, [&] { return link.titleReceived == 1; }));
    EXPECT_EQ(link.running, 1);
    EXPECT_STREQ(link.GetTitle(), "Kestrova Test Aircraft");
    EXPECT_EQ(link.TakeTitleChanged(), 1);
    EXPECT_TRUE(logged("FSX is running ..."));
    EXPECT_TRUE(logged("FSX simstate = 1"));

    // A heading-bug row and its event: the autopilot answers, the value comes back.
    OutputRow outputs[1];
    outputs[0].sourceKind = kSourceSimVariable;
    outputs[0].address = 107;
    InputRow inputs[1];
    inputs[0].actionKind = kActionSimEvent;
    inputs[0].event.controlNumber = 65879;  // HEADING_BUG_INC
    link.SetDataDefinition(outputs, 1);
    link.SetEventKeys(inputs, 1);
    // Waits for the starting value 100 first, so that the 102 below can only come from the two
    // detents.
    ASSERT_TRUE(until([&] { link.ReadOutputs(); }, [&] { return link.GetCurrent(0) == 100.0; }));
    EXPECT_EQ(link.SendEvent(1, &inputs[0], 2), 0);  // two detents
    ASSERT_TRUE(until([&] { link.ReadOutputs(); }, [&] { return link.GetCurrent(0) == 102.0; }));

    emu->with([](EmulatorThread& e) { e.sim.title = "Airbus A320"; });
    // Relies on TakeTitleChanged having cleared the flag above; were it still set, the wait would
    // end at once, perhaps before the new title came.
    ASSERT_TRUE(until([&] { link.ReadOutputs(); }, [&] { return link.titleChanged == 1; }));
    EXPECT_STREQ(link.GetTitle(), "Airbus A320");
    EXPECT_EQ(TestLog::count("SimConnect recv exception"), 0);

    emu->with([](EmulatorThread& e) {
        // The state is changed and the clients are told of it in the same with() call.
        e.sim.running = false;
        e.simconnect.flightChanged(false);
    });
    ASSERT_TRUE(until([&] { link.ReadOutputs(); }, [&] { return link.running == 0; }));
    EXPECT_TRUE(logged("FSX stopped"));
    EXPECT_EQ(link.TransmitEvent(65879, 0), 0);

    emu.reset();  // the simulator quits
    // A stopped flight shows in running; a simulator that has quit shows in attached.
    EXPECT_TRUE(until([&] { link.CheckConnection(); }, [&] { return link.attached == 0; }));
    EXPECT_TRUE(logged("FSX exiting"));
    EXPECT_EQ(link.CheckConnection(), 0);
}

// Flight Simulator 2020's local variables through our SimConnect library: read
// into the rows, written by SetDataOnSimObject, a name the simulator lacks
// named in the log; an add-on's event with five parameters reaches it.
TEST_F(EmulatorLink, LocalVariablesAndEventParametersThroughOurSimConnect) {
    auto emu = std::make_unique<EmulatorThread>(EmulatorThread::Options{.kind = EmulatedSimulator::Kind::Msfs2020});
    emu->with([](EmulatorThread& e) {
        e.sim.setLocalVariable("SWITCH_LIGHTS", 1);
        e.sim.setLocalVariable("XMLVAR_BARO", 29.92);
    });
    FSUIPCClient fsuipc;
    FSXComm link(Simulator::MSFS2020, &fsuipc);
    ASSERT_EQ(link.Attach(), 1);
    ASSERT_TRUE(until([&] { link.CheckConnection(); }, [&] { return link.titleReceived == 1; }));

    // The unknown name stands between two known ones, so a refusal that shifted the rows would
    // show in the last. The last is also spelled in lower case, though the simulator has it in
    // capitals.
    OutputRow outputs[3] = {{.sourceKind = kSourceLocalVariable, .localVariable = "SWITCH_LIGHTS"},
                            {.sourceKind = kSourceLocalVariable, .localVariable = "NO_SUCH_VARIABLE"},
                            {.sourceKind = kSourceLocalVariable, .localVariable = "xmlvar_baro"}};
    InputRow inputs[2] = {{.actionKind = kActionLocalVariable, .localVariable = "SWITCH_LIGHTS"},
                          {.actionKind = kActionSimEvent,
                           .event = {.controlNumber = 69632, .parameterCount = 5, .parameters = {1, 2, 3, 4, 5}}}};
    link.SetDataDefinition(outputs, 3);
    link.SetEventKeys(inputs, 2);
    ASSERT_TRUE(until([&] { link.ReadOutputs(); }, [&] { return link.GetCurrent(2) == 29.92; }));
    // Needs no wait of its own: row 0 is expected to have come by the time row 2 holds its value.
    EXPECT_EQ(link.GetCurrent(0), 1.0);
    ASSERT_TRUE(until([&] { link.ReadOutputs(); },
                      [&] { return logged(" - FSXComm - The simulator does not know the local variable L:NO_SUCH_VARIABLE"); }))
        << TestLog::text();
    // Exactly one line: the two known names are not reported, and the unknown one is not reported
    // again with further reads.
    EXPECT_EQ(TestLog::count("does not know the local variable"), 1) << "the others were taken";

    // The switch writes the variable; the new value comes back to the row.
    EXPECT_EQ(link.SendEvent(kElementSwitch, &inputs[0], 0), 1);
    ASSERT_TRUE(until([&] { link.ReadOutputs(); }, [&] { return link.GetCurrent(0) == 0.0; }));
    // Starts at -1 so that the 0 below must have been read from the simulator.
    double inSimulator = -1;
    emu->with([&](EmulatorThread& e) { inSimulator = e.sim.localVariable("SWITCH_LIGHTS"); });
    EXPECT_EQ(inSimulator, 0.0);

    EXPECT_EQ(link.SendEvent(kElementSwitch, &inputs[1], 1), 1);
    std::string last;
    ASSERT_TRUE(until([&] { link.ReadOutputs(); }, [&] {
        // The text is copied out inside with() and compared outside. Waiting for a non-empty text
        // relies on the variable write above not having counted as an event.
        emu->with([&](EmulatorThread& e) { last = e.sim.lastEvent; });
        return !last.empty();
    }));
    // The control number follows '#', then the five parameters in their order.
    EXPECT_EQ(last, "#69632 1 2 3 4 5");
}

TEST_F(EmulatorLink, FSUIPCClientExchangesWithTheServer) {
    auto emu = std::make_unique<EmulatorThread>(EmulatorThread::Options{});
    FSUIPCClient client;
    int result = -1;
    std::uint8_t byte = 0;
    // Before a connection both queueing and exchanging are refused, with the same error.
    EXPECT_EQ(client.ipcQueueRead(0x0238, 1, &byte, &result), 0);
    EXPECT_EQ(result, FSUIPC_ERR_NOTOPEN);
    EXPECT_EQ(client.ipcExchange(&result), 0);
    EXPECT_EQ(result, FSUIPC_ERR_NOTOPEN);

    ASSERT_EQ(client.ipcConnect(0, &result), 1);
    EXPECT_EQ(result, FSUIPC_OK);
    EXPECT_EQ(client.simulatorNumber(), 8u);
    // A second connect on an open client is an error and leaves the first connection in use, as
    // the exchange below shows.
    EXPECT_EQ(client.ipcConnect(0, &result), 0);
    EXPECT_EQ(result, FSUIPC_ERR_OPEN);

    // Filled with 0xFF because 255 fails both range checks below; bytes the server never wrote
    // would be noticed.
    std::uint8_t clock[3] = {0xFF, 0xFF, 0xFF};
    const std::uint8_t lights[2] = {0x05, 0x02};
    std::uint8_t back[2] = {};
    // The write is queued ahead of the read of the same offset. One exchange serves both in that
    // order, so the read already returns the new bytes.
    EXPECT_EQ(client.ipcQueueWrite(0x0D0C, 2, lights, &result), 1);
    EXPECT_EQ(client.ipcQueueRead(0x0238, 3, clock, &result), 1);
    EXPECT_EQ(client.ipcQueueRead(0x0D0C, 2, back, &result), 1);
    ASSERT_EQ(client.ipcExchange(&result), 1);
    EXPECT_LT(clock[0], 24);
    EXPECT_LT(clock[1], 60);
    EXPECT_EQ(back[0], 0x05);
    EXPECT_EQ(back[1], 0x02);
    // Little-endian: the bytes 0x05, 0x02 read as one 16-bit value are 0x0205.
    EXPECT_EQ(emu->with([](EmulatorThread& e) { return e.sim.offset(0x0D0C, 2); }), 0x0205u);

    // A successful exchange empties the queue, so another one straight after has nothing to send.
    EXPECT_EQ(client.ipcExchange(&result), 0);
    EXPECT_EQ(result, FSUIPC_ERR_NODATA);
    std::vector<std::uint8_t> big(0x8000);
    // 0x7F00 - 16 = 0x7EF0 bytes would fit into big, which has 0x8000. The limit is the client's
    // own, and it refuses at queueing, before anything is sent.
    EXPECT_EQ(client.ipcQueueRead(0x1000, 0x7F00 - 16, big.data(), &result), 0);
    EXPECT_EQ(result, FSUIPC_ERR_SIZE);
    // 0xFFFE + 4 = 0x10002 runs past the 64 KB of offsets. Queueing does not check this; the error
    // comes with the exchange.
    EXPECT_EQ(client.ipcQueueRead(0xFFFE, 4, big.data(), &result), 1);  // past the offsets: refused
    EXPECT_EQ(client.ipcExchange(&result), 0);
    EXPECT_EQ(result, FSUIPC_ERR_DATA);

    client.ipcDisconnect();
    EXPECT_TRUE(noRequestMemoryLeft());
    EXPECT_EQ(client.ipcConnect(10, &result), 0);  // asks for Prepar3D, finds FSX
    // The server answers but is the wrong simulator, so the client must undo the half-made
    // connection: not connected, and no request memory left.
    EXPECT_EQ(result, FSUIPC_ERR_WRONGFS);
    EXPECT_FALSE(client.ipcConnected());
    EXPECT_TRUE(noRequestMemoryLeft());

    // The low half stays 8, the simulator number seen above; only the upper half is different, and
    // that is enough for the version error.
    emu->with([](EmulatorThread& e) { e.sim.putOffset(0x3308, 4, 0x12340008); });
    EXPECT_EQ(client.ipcConnect(0, &result), 0);
    EXPECT_EQ(result, FSUIPC_ERR_VERSION);

    emu.reset();
    EXPECT_EQ(client.ipcConnect(0, &result), 0);
    EXPECT_EQ(result, FSUIPC_ERR_NOFS);
    EXPECT_TRUE(noRequestMemoryLeft());
}

TEST_F(EmulatorLink, FSUIPCAbsentLeavesTheLinkWithoutIt) {
    EmulatorThread emu({.fsuipc = false});
    FSUIPCClient fsuipc;
    FSXComm link(Simulator::FSX, &fsuipc);
    ASSERT_EQ(link.Attach(), 1);
    EXPECT_EQ(link.ConnectFSUIPC(), 0);  // the simulator window does not answer for FSUIPC
    EXPECT_FALSE(fsuipc.ipcConnected());
    // The link itself stays attached: FSUIPC is an addition to it, not a condition.
    EXPECT_EQ(link.CheckConnection(), 1);
    EXPECT_FALSE(logged("FSUIPC OK"));
}

TEST_F(EmulatorLink, FS9LinkWorksThroughFSConnect) {
    auto emu = std::make_unique<EmulatorThread>(EmulatorThread::Options{.kind = EmulatedSimulator::Kind::Fs9});
    FSUIPCClient fsuipc;
    FS9Comm link(&fsuipc);
    ASSERT_EQ(link.Attach(), 1);
    EXPECT_TRUE(logged(" - FS9Comm - Attached : FSC version 1.5.0 "));
    EXPECT_EQ(link.CheckConnection(), 1);
    EXPECT_STREQ(link.GetTitle(), "Kestrova Test Aircraft");
    EXPECT_EQ(link.TakeTitleChanged(), 1);
    EXPECT_EQ(link.CheckConnection(), 1);
    // The second check read the same title again, and an equal title does not set the flag.
    EXPECT_EQ(link.TakeTitleChanged(), 0);  // unchanged

    OutputRow outputs[1];
    outputs[0].sourceKind = kSourceSimVariable;
    outputs[0].address = 107;
    // The row is fetched as a 4-byte integer, yet GetCurrent hands it out as a double.
    outputs[0].flags = kFlagInteger;
    outputs[0].size = 4;
    link.SetDataDefinition(outputs, 1);
    link.ReadOutputs();
    EXPECT_EQ(link.GetCurrent(0), 100.0);
    EXPECT_EQ(link.TransmitEvent(65880, 0), 0);  // HEADING_BUG_DEC
    // One read is enough here, 100 to 99, with no repeated steps as for the FSX link.
    link.ReadOutputs();
    EXPECT_EQ(link.GetCurrent(0), 99.0);

    emu.reset();
    // The first check after the end already notices the loss; a new Attach then fails and says so
    // in the log.
    EXPECT_EQ(link.CheckConnection(), 0);
    EXPECT_EQ(link.attached, 0);
    EXPECT_EQ(link.Attach(), 0);
    EXPECT_TRUE(logged(" - FS9Comm - Attach => FAIL "));
}

TEST_F(EmulatorLink, ModuleChannelPingsAndWritesVariables) {
    EmulatorThread emu({});
    ModuleChannel channel;
    EXPECT_EQ(channel.ConnectModuleChannel(), 1);
    EXPECT_TRUE(logged(" - FSComm - KRIPC OK "));
    // The ping's number is not fixed, so it is taken from the log line and only compared with the
    // number that came back.
    const std::string all = TestLog::text();
    const std::size_t at = all.find("KRIPC ping, sent ");
    ASSERT_NE(at, std::string::npos);
    // The two start values differ, so numbers that were never filled in could not pass as equal.
    int sent = -1, received = -2;
    ASSERT_EQ(std::sscanf(all.c_str() + at, "KRIPC ping, sent %d, received %d", &sent, &received), 2);
    EXPECT_EQ(sent, received);

    EXPECT_EQ(channel.WriteModuleVariable("A320_CDU_KEY_INIT", 1), 1);
    EXPECT_EQ(emu.with([](EmulatorThread& e) { return e.sim.moduleNames["A320_CDU_KEY_INIT"]; }), 1.0);
    // Texts longer than 31 characters are cut.
    EXPECT_EQ(channel.WriteModuleVariable(std::string(40, 'K').c_str(), 2), 1);
    EXPECT_EQ(emu.with([](EmulatorThread& e) { return e.sim.moduleNames[std::string(31, 'K')]; }), 2.0);
}

TEST_F(EmulatorLink, AnUnansweredModuleRequestGivesUpAfter100ms) {
    ModuleChannel channel;
    // No emulator runs in this test, so nothing ever answers in the block the channel opens.
    EXPECT_EQ(channel.OpenModuleChannel(), 0);  // the memory exists, the module does not
    const std::uint32_t start = platform::tickCount();
    double value = 4;
    EXPECT_EQ(channel.ModuleRequest(ModuleChannel::kWrite, ModuleChannel::kText, 0, "X", &value), 0);
    EXPECT_GE(platform::tickCount() - start, 100u);
    EXPECT_EQ(channel.ConnectModuleChannel(), 0);
    EXPECT_TRUE(logged("Not able to find KRIPC"));
    EXPECT_TRUE(logged("KRIPC ping, sent "));

    // An answer left from an earlier request is no answer to a new one.
    platform::SharedMemory block;
    // Opened a second time under its name, so that the test can set flags in the block as the
    // module would.
    ASSERT_TRUE(block.open(ModuleChannel::kName, ModuleChannel::kSize));
    // The answered flag is set before the request is made. A request that did not clear it first
    // would take it for its own answer and return 1.
    block.data()[0] = ModuleChannel::kPresent | ModuleChannel::kAnswered;
    EXPECT_EQ(channel.ModuleRequest(ModuleChannel::kRead, ModuleChannel::kNumber, 1, nullptr, &value), 0);
    // The stale answer flag is gone, and the posted flag remains because no module took the
    // request.
    EXPECT_EQ(block.data()[0] & (ModuleChannel::kPosted | ModuleChannel::kAnswered), ModuleChannel::kPosted);
}

// The link hands the main loop's signal to SimConnect_Open: the simulator's
// messages raise it, so that the loop wakes for them; a link without it raises
// nothing.
TEST_F(EmulatorLink, SimulatorMessagesRaiseTheSignalTheLinkGaveSimConnect) {
    auto emu = std::make_unique<EmulatorThread>(EmulatorThread::Options{});
    platform::WakeSignal wake;
    ASSERT_TRUE(wake.valid());
    // Waits up to `ms` for the signal; window messages of the emulator's windows may
    // end a wait early.
    auto raisedWithin = [&wake](std::uint32_t ms) {
        const std::uint32_t start = platform::tickCount();
        for (;;) {
            // The time left is worked out anew in each round, so early wake-ups do not stretch the
            // limit. The check before the wait also keeps ms - spent above zero.
            const std::uint32_t spent = platform::tickCount() - start;
            if (spent >= ms) return false;
            if (platform::waitForMessageOrSignal(wake, ms - spent) == platform::WakeReason::Signal) return true;
        }
    };
    FSUIPCClient fsuipc;
    {
        // The inner scope ends this link before the next one attaches to the same emulator.
        FSXComm silent(Simulator::FSX, &fsuipc);
        ASSERT_EQ(silent.Attach(), 1);
        EXPECT_FALSE(raisedWithin(500));
    }
    FSXComm link(Simulator::FSX, &fsuipc);
    // Must be set before Attach, which passes the handle on when it opens the connection.
    link.dataSignal = wake.nativeHandle();
    ASSERT_EQ(link.Attach(), 1);
    EXPECT_TRUE(raisedWithin(3000));  // the open message, the flight's state
    ASSERT_TRUE(until([&] { link.CheckConnection(); }, [&] { return link.titleReceived == 1; }));

    OutputRow outputs[1];
    outputs[0].sourceKind = kSourceSimVariable;
    outputs[0].address = 107;  // the heading bug
    link.SetDataDefinition(outputs, 1);
    ASSERT_TRUE(until([&] { link.ReadOutputs(); }, [&] { return link.GetCurrent(0) == 100.0; }));
    while (raisedWithin(100)) link.ReadOutputs();  // what came so far is taken
    emu->with([](EmulatorThread& e) { e.sim.setVariable("AUTOPILOT HEADING LOCK DIR", 250); });
    // The loop above drained the messages until 100 ms passed without a signal, so this one stems
    // from the changed heading.
    EXPECT_TRUE(raisedWithin(3000));
    ASSERT_TRUE(until([&] { link.ReadOutputs(); }, [&] { return link.GetCurrent(0) == 250.0; }));
}

}  // namespace
