/*
 * Gives back the bytes of the first file the logs directory yields, or an empty string without
 * one.
 */
#include "DeviceTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

std::string logText() {
    for (const auto& entry : std::filesystem::directory_iterator("logs")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    return {};
}
