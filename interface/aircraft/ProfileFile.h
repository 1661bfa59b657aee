#pragma once
// A profile read from a file a user wrote (the format is described in the
// README, "Profile files"): the ProfileData the engine runs, and everything its
// spans and names point at. The file object owns that storage, so it must
// outlive every Aircraft made from its data; it cannot be copied or moved.
//
// A file that is not a valid profile is refused as a whole, with one message
// "FILE:LINE:COLUMN: reason" that names the first fault.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interface/aircraft/ProfileData.h"

class ProfileFile {
public:
    // Files larger than this are refused before they are parsed.
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;

    // Reads the profile file at `path`; null with the message in `error` when
    // it cannot be read or is no valid profile.
    static std::unique_ptr<ProfileFile> read(const std::string& path, std::string& error);
    // The bytes of the file at `path`, at most kMaxFileSize + 1 of them (parse
    // refuses that many); false with the message in `error` when it cannot be read.
    static bool readText(const std::string& path, std::string& text, std::string& error);
    // Reads the profile from `text`; `fileName` names it in the messages.
    static std::unique_ptr<ProfileFile> parse(std::string_view text, const std::string& fileName, std::string& error);

    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    const ProfileData& data() const { return data_; }
    const std::string& fileName() const { return fileName_; }

private:
    friend class ProfileFileReader;
    ProfileFile() = default;

    // Stable storage for what `data_` points at: deques never move their
    // elements when they grow, and each vector is complete before a span is
    // taken of it.
    const char* keep(std::string text);

    std::string fileName_;
    ProfileData data_;
    std::deque<std::string> strings_;
    std::deque<std::vector<const char*>> nameLists_;
    std::deque<std::vector<InputRow>> inputRows_;
    std::deque<std::vector<OutputRow>> outputRows_;
    std::deque<std::vector<OutputRule>> rules_;
    std::vector<RowSet> sets_;
    std::vector<SimulatorLayout> layouts_;
    std::vector<Simulator> titleSimulators_;
    std::vector<ProfileCommand> commands_;
    std::vector<SetupMinimum> setup_;
};
