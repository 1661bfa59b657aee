/*
 * Connects to the flight simulator through the FSC client, reads its outputs and passes events and
 * variable requests on. Attach must succeed before the connection counts as up; CheckConnection
 * then confirms or drops it and notices a changed title.
 */
#include "interface/simlink/FS9Comm.h"

#include <cstring>

#include "interface/base/Log.h"

namespace {
constexpr const char* kTag = "FS9Comm";
}

int FS9Comm::Attach() {
    if (!fsc_.FscBind()) {
        writeLog(kTag, "Attach => FAIL");
        return 0;
    }
    FscVersionReply version;
    int result = fsc_.FscVersion(version);
    // Here 1 means success; the flags are set only after this reply.
    if (result != 1) {
        writeLog(kTag, "Error communicating with FSConnect : %i", result);
        return 0;
    }
    writeLog(kTag, "Attached : FSC version %s", version.version);
    attached = 1;
    running = 1;
    return 1;
}

void FS9Comm::SetDataDefinition(const OutputRow* table, int count) {
    AllocateValues(table, count);
    MapFSUIPCOffsets();
}

int FS9Comm::ReadOutputs() {
    ReadFSUIPCGroup();
    DecodeOutputs(false);
    return 1;
}

int FS9Comm::CheckConnection() {
    // Unlike FscVersion, a result of 1 here means the connection is lost: both flags fall and the
    // client is unbound.
    if (fsc_.FscEvaluate(kTitleExpression, fscTitle_, sizeof fscTitle_) == 1) {
        running = 0;
        attached = 0;
        fsc_.FscUnbind();
        return 0;
    }
    if (std::strcmp(fscTitle_, title) != 0) {
        titleChanged = 1;
        std::memcpy(title, fscTitle_, sizeof title);
    }
    running = 1;
    attached = 1;
    return 1;
}

int FS9Comm::TransmitEvent(std::uint32_t controlNumber, std::int32_t parameter) {
    return fsc_.FscSendEvent(controlNumber, parameter);
}

int FS9Comm::ReadSimVariable(std::uint32_t number, double* value) {
    // Starts at 0, so the caller gets 0 if the read stores nothing; the return value is 1 either
    // way.
    double v = 0;
    fsc_.FscReadVariable(number, &v);
    if (value) *value = v;
    return 1;
}
