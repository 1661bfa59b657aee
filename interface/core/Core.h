#pragma once
// The core state of KRInterface and the operations of its main loop.
#include <atomic>
#include <cstdint>

#include "interface/core/CoreState.h"
#include "platform/Sockets.h"


// Start-up of the core objects (vocabulary, profile list, devices, and last the
// device listener on settings().devicePort with its discovery responder).
void startCore();
// One core cycle; returns the core status.
std::uint32_t krinterface_process();
// Removes disconnected devices and adds newly connected ones.
void krinterface_updatedevices();
// Applies a profile chosen in the control panel.
void applyProfileChoice(int profile);
// Applies a side chosen in the control panel for one device slot.
void applySideChoice(int slot, int side);
// Destroys devices, profile and link and closes the control-panel memory.
void shutdownCore();

// The device listener's onAccept, on the listener's thread: waits in steps of 1 ms
// until the hand-off slot is empty, stores the socket there, then raises
// devicesChanged; returns 1. While the listener is being stopped it closes the
// socket instead of waiting.
int handOffSocket(platform::SocketHandle socket);
// Main thread (the device manager's acceptDevice): takes the socket waiting in the
// hand-off slot and empties the slot; 0 when none waits. The caller owns the socket
// (it opens an IPComm on it, which closes it). Emptying the slot lets the listener
// hand over the next connection, which raises devicesChanged again.
platform::SocketHandle takeHandedOffSocket();
// Stops the device listener and its discovery responder, waits for both threads and
// closes a socket still waiting in the slot. shutdownCore calls it; tests use it to
// start and stop the listener many times.
void stopDeviceListener();
// The TCP port the listener bound; 0 before it listens and when it failed.
std::uint16_t deviceListenerPort();
// The UDP port of the discovery responder that the next startCore starts: 12080
// unless a test chooses another (0: the system's choice).
void setDiscoveryPort(std::uint16_t port);

// Runs the loop until the exit flag is set.
void runMainLoop(std::uintptr_t accelerators);
