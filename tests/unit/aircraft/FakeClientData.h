#pragma once
// A SimConnect link's client data as a record of calls, for the PMDG drivers'
// tests: what they map, define, request and set, and where they want the areas.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interface/simlink/ClientDataLink.h"

// A SimConnect link's client data as a record of calls.
struct FakeClientData : ClientDataLink {
    std::vector<std::string> calls;
    ClientDataHandOver where;
    bool mapResult = true, definitionResult = true, requestResult = true;
    bool mapClientDataName(const char* name, std::uint32_t areaId) override {
        calls.push_back(std::string("map ") + name + " " + std::to_string(areaId));
        return mapResult;
    }
    bool addToClientDataDefinition(std::uint32_t definitionId, std::uint32_t offset, std::uint32_t size) override {
        calls.push_back("define " + std::to_string(definitionId) + " " + std::to_string(offset) + " " +
                        std::to_string(size));
        return definitionResult;
    }
    bool requestClientData(std::uint32_t areaId, std::uint32_t requestId, std::uint32_t definitionId) override {
        calls.push_back("request " + std::to_string(areaId) + " " + std::to_string(requestId) + " " +
                        std::to_string(definitionId));
        return requestResult;
    }
    bool setClientData(std::uint32_t areaId, std::uint32_t, const void* data, std::uint32_t size) override {
        std::uint32_t record[2] = {};
        std::memcpy(record, data, size < sizeof record ? size : sizeof record);
        calls.push_back("set " + std::to_string(areaId) + " " + std::to_string(record[0]) + " " +
                        std::to_string(record[1]));
        return true;
    }
    void clearClientDataDefinition(std::uint32_t definitionId) override {
        calls.push_back("clear " + std::to_string(definitionId));
    }
    void handOverClientData(const ClientDataHandOver& w) override { where = w; }
    // The add-on acknowledges a control by clearing its event.
    void acknowledge() {
        if (where.controlAck) where.controlAck[0] = 0;
    }
};
