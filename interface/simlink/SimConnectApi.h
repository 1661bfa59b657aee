#pragma once
// Our declarations of the SimConnect client library's interface, written from
// its published facts: the 19 functions this program resolves, the later ones
// it uses when the library has them, the layout of
// the messages that the dispatch routine receives, and the constants used.
// Both the link (FSXComm) and our own SimConnect library (tools/simconnect)
// build on this one header.
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define KR_SIMCONNECT_CALL __stdcall
#else
#define KR_SIMCONNECT_CALL
#endif

namespace simconnect {

using Handle = void*;
using Result = std::int32_t;  // negative = failure
inline constexpr Result kOk = 0;
inline constexpr Result kFail = static_cast<Result>(0x80004005u);

using DispatchProc = void(KR_SIMCONNECT_CALL*)(const void* message, std::uint32_t size, void* context);

using OpenFn = Result(KR_SIMCONNECT_CALL*)(Handle* out, const char* name, void* window, std::uint32_t userEvent,
                                           void* event, std::uint32_t configIndex);
using CloseFn = Result(KR_SIMCONNECT_CALL*)(Handle);
using CallDispatchFn = Result(KR_SIMCONNECT_CALL*)(Handle, DispatchProc, void* context);
using RequestDataOnSimObjectFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t requestId, std::uint32_t defineId,
                                                             std::uint32_t objectId, std::uint32_t period,
                                                             std::uint32_t flags, std::uint32_t origin,
                                                             std::uint32_t interval, std::uint32_t limit);
using SubscribeToSystemEventFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t eventId, const char* name);
using AddToDataDefinitionFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t defineId, const char* datum,
                                                          const char* units, std::uint32_t dataType, float epsilon,
                                                          std::uint32_t datumId);
using ClearDataDefinitionFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t defineId);
using MapClientEventToSimEventFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t eventId, const char* eventName);
using TransmitClientEventFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t objectId, std::uint32_t eventId,
                                                          std::uint32_t data, std::uint32_t groupId,
                                                          std::uint32_t flags);
using MapClientDataNameToIDFn = Result(KR_SIMCONNECT_CALL*)(Handle, const char* name, std::uint32_t clientDataId);
using AddToClientDataDefinitionFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t defineId, std::uint32_t offset,
                                                                std::uint32_t sizeOrType, float epsilon,
                                                                std::uint32_t datumId);
using RequestClientDataFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t clientDataId, std::uint32_t requestId,
                                                        std::uint32_t defineId, std::uint32_t period,
                                                        std::uint32_t flags, std::uint32_t origin,
                                                        std::uint32_t interval, std::uint32_t limit);
using SetClientDataFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t clientDataId, std::uint32_t defineId,
                                                    std::uint32_t flags, std::uint32_t reserved,
                                                    std::uint32_t unitSize, void* data);
using ClearClientDataDefinitionFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t defineId);
using RequestDataOnSimObjectTypeFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t requestId,
                                                                 std::uint32_t defineId, std::uint32_t radiusMeters,
                                                                 std::uint32_t objectType);
using SetNotificationGroupPriorityFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t groupId,
                                                                   std::uint32_t priority);
using AddClientEventToNotificationGroupFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t groupId,
                                                                        std::uint32_t eventId, std::int32_t maskable);
using RequestSystemStateFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t requestId, const char* state);
using ClearInputGroupFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t groupId);

// The 19 functions, in the order in which they are resolved.
struct Functions {
    OpenFn Open = nullptr;
    CloseFn Close = nullptr;
    CallDispatchFn CallDispatch = nullptr;
    RequestDataOnSimObjectFn RequestDataOnSimObject = nullptr;
    SubscribeToSystemEventFn SubscribeToSystemEvent = nullptr;
    AddToDataDefinitionFn AddToDataDefinition = nullptr;
    ClearDataDefinitionFn ClearDataDefinition = nullptr;
    MapClientEventToSimEventFn MapClientEventToSimEvent = nullptr;
    TransmitClientEventFn TransmitClientEvent = nullptr;
    MapClientDataNameToIDFn MapClientDataNameToID = nullptr;
    AddToClientDataDefinitionFn AddToClientDataDefinition = nullptr;
    RequestClientDataFn RequestClientData = nullptr;
    SetClientDataFn SetClientData = nullptr;
    ClearClientDataDefinitionFn ClearClientDataDefinition = nullptr;
    RequestDataOnSimObjectTypeFn RequestDataOnSimObjectType = nullptr;
    SetNotificationGroupPriorityFn SetNotificationGroupPriority = nullptr;
    AddClientEventToNotificationGroupFn AddClientEventToNotificationGroup = nullptr;
    RequestSystemStateFn RequestSystemState = nullptr;
    ClearInputGroupFn ClearInputGroup = nullptr;
};

// Functions of later libraries, each used only when the library has it: a
// library without one still loads, and what needs it is turned off.
using SetDataOnSimObjectFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t defineId, std::uint32_t objectId,
                                                         std::uint32_t flags, std::uint32_t arrayCount,
                                                         std::uint32_t unitSize, void* data);
using GetLastSentPacketIDFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t* sendId);
// The data follow the group and the flags, unlike the classic call's.
using TransmitClientEventEx1Fn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t objectId, std::uint32_t eventId,
                                                             std::uint32_t groupId, std::uint32_t flags,
                                                             std::uint32_t data0, std::uint32_t data1,
                                                             std::uint32_t data2, std::uint32_t data3,
                                                             std::uint32_t data4);

// The aircraft's input events (Flight Simulator 2020 from its update of
// September 2023, and 2024), known by the 64-bit hash their list gives.
using EnumerateInputEventsFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t requestId);
using SubscribeInputEventFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint64_t hash);
using UnsubscribeInputEventFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint64_t hash);
using GetInputEventFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint32_t requestId, std::uint64_t hash);
using SetInputEventFn = Result(KR_SIMCONNECT_CALL*)(Handle, std::uint64_t hash, std::uint32_t unitSize,
                                                    const void* value);

struct OptionalFunctions {
    SetDataOnSimObjectFn SetDataOnSimObject = nullptr;
    GetLastSentPacketIDFn GetLastSentPacketID = nullptr;
    TransmitClientEventEx1Fn TransmitClientEvent_EX1 = nullptr;
    EnumerateInputEventsFn EnumerateInputEvents = nullptr;
    SubscribeInputEventFn SubscribeInputEvent = nullptr;
    UnsubscribeInputEventFn UnsubscribeInputEvent = nullptr;
    GetInputEventFn GetInputEvent = nullptr;
    SetInputEventFn SetInputEvent = nullptr;
};

inline constexpr int kOptionalFunctionCount = 8;
inline constexpr const char* kOptionalFunctionNames[kOptionalFunctionCount] = {
    "SimConnect_SetDataOnSimObject",
    "SimConnect_GetLastSentPacketID",
    "SimConnect_TransmitClientEvent_EX1",
    "SimConnect_EnumerateInputEvents",
    "SimConnect_SubscribeInputEvent",
    "SimConnect_UnsubscribeInputEvent",
    "SimConnect_GetInputEvent",
    "SimConnect_SetInputEvent",
};

inline constexpr int kFunctionCount = 19;
inline constexpr const char* kFunctionNames[kFunctionCount] = {
    "SimConnect_Open",
    "SimConnect_Close",
    "SimConnect_CallDispatch",
    "SimConnect_RequestDataOnSimObject",
    "SimConnect_SubscribeToSystemEvent",
    "SimConnect_AddToDataDefinition",
    "SimConnect_ClearDataDefinition",
    "SimConnect_MapClientEventToSimEvent",
    "SimConnect_TransmitClientEvent",
    "SimConnect_MapClientDataNameToID",
    "SimConnect_AddToClientDataDefinition",
    "SimConnect_RequestClientData",
    "SimConnect_SetClientData",
    "SimConnect_ClearClientDataDefinition",
    "SimConnect_RequestDataOnSimObjectType",
    "SimConnect_SetNotificationGroupPriority",
    "SimConnect_AddClientEventToNotificationGroup",
    "SimConnect_RequestSystemState",
    "SimConnect_ClearInputGroup",
};

// Received messages: a 12-byte header (size, version, id), then the fields.
inline constexpr std::uint32_t kHeaderSize = 12;
inline constexpr std::uint32_t kOffSize = 0, kOffVersion = 4, kOffId = 8;

enum RecvId : std::uint32_t {
    RecvNull = 0,
    RecvException = 1,
    RecvOpen = 2,
    RecvQuit = 3,
    RecvEvent = 4,
    RecvSimObjectData = 8,
    RecvSimObjectDataByType = 9,
    RecvSystemState = 15,
    RecvClientData = 16,
    // The input-event replies. Their numbers come from one secondary source;
    // the link names what it waited for when no list comes.
    RecvEnumerateInputEvents = 34,
    RecvGetInputEvent = 35,
    RecvSubscribeInputEvent = 36,
};

// Exception (1).
inline constexpr std::uint32_t kExcException = 12, kExcSendId = 16, kExcIndex = 20, kExcSize = 24;
// Open (2): application name, then ten u32 version fields.
inline constexpr std::uint32_t kOpenName = 12, kOpenNameSize = 256, kOpenSize = 308;
// Event (4).
inline constexpr std::uint32_t kEvtGroup = 12, kEvtId = 16, kEvtData = 20, kEvtSize = 24;
// Object data (8, 9) and client data (16).
inline constexpr std::uint32_t kDataRequest = 12, kDataObject = 16, kDataDefine = 20, kDataFlags = 24,
                               kDataEntry = 28, kDataOutOf = 32, kDataCount = 36, kDataStart = 40;

// The input-event list (34), a page of entries: each a name (64 bytes, ended
// by a zero), the 64-bit hash, the value's type, and in later libraries more
// after it. The entry's size is the page's bytes over its count.
inline constexpr std::uint32_t kListRequest = 12, kListArraySize = 16, kListEntry = 20, kListOutOf = 24,
                               kListStart = 28;
inline constexpr std::uint32_t kInputEventNameSize = 64, kInputEventHash = 64, kInputEventType = 72,
                               kInputEventEntrySize = 76;
// A value asked for (35): the request, the type, the value. A followed
// event's change (36): the hash, the type, the value.
inline constexpr std::uint32_t kGetInputRequest = 12, kGetInputType = 16, kGetInputValue = 20;
inline constexpr std::uint32_t kSubscribedHash = 12, kSubscribedType = 20, kSubscribedValue = 24;
inline constexpr std::uint32_t kInputEventTypeDouble = 0, kInputEventTypeString = 1;

// Data types.
inline constexpr std::uint32_t kTypeInt32 = 1, kTypeInt64 = 2, kTypeFloat32 = 3, kTypeFloat64 = 4,
                               kTypeString8 = 5, kTypeString32 = 6, kTypeString64 = 7, kTypeString128 = 8,
                               kTypeString256 = 9, kTypeString260 = 10;

// Periods of object data and of client data.
inline constexpr std::uint32_t kPeriodNever = 0, kPeriodOnce = 1, kPeriodVisualFrame = 2, kPeriodSimFrame = 3,
                               kPeriodSecond = 4;
inline constexpr std::uint32_t kClientPeriodNever = 0, kClientPeriodOnce = 1, kClientPeriodVisualFrame = 2,
                               kClientPeriodOnSet = 3, kClientPeriodSecond = 4;
inline constexpr std::uint32_t kFlagChanged = 1, kFlagTagged = 2;
inline constexpr std::uint32_t kEventFlagGroupIsPriority = 0x10;
inline constexpr std::uint32_t kUserObject = 0;
inline constexpr std::uint32_t kUnused = 0xFFFFFFFF;
inline constexpr std::uint32_t kClientDataMax = 8192;

// Exceptions that our own library and the emulator report.
inline constexpr std::uint32_t kExceptionError = 1, kExceptionUnrecognizedId = 3, kExceptionNameUnrecognized = 7,
                               kExceptionDataError = 20;

}  // namespace simconnect
