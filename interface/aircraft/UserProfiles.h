#pragma once
// The profiles that users write: every ".toml" file of the profiles folder
// (beside the settings file), read and checked as a profile file. Each good
// file is a profile kind beside the built-in ones: a file whose profile has the
// name of a built-in profile that is data alone takes that profile's place and
// id; any other gets an id after the built-in ones, in file-name order. The
// files are read again when the folder changes; a file whose new text is
// refused keeps the profile it had, so a bad edit never takes a flying
// profile away.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "interface/aircraft/ProfileFile.h"
#include "interface/aircraft/ProfileRegistry.h"

class UserProfiles {
public:
    // More files than this are left out, with a message (the control panel
    // numbers profiles in one signed byte).
    static constexpr int kMaxProfiles = 100;
    static constexpr const char* kFolder = "Profiles";
    static constexpr const char* kExtension = ".toml";

    // What one reading of the folder did: whether the profiles changed, and
    // one message "FILE:LINE:COLUMN: reason" for each file refused that was
    // not refused so before (a file refused again for the same reason is not
    // repeated).
    struct Outcome {
        bool changed = false;
        std::vector<std::string> refusals;
    };

    // Reads the profile files of `folder` again: new and changed files are
    // parsed, files gone are dropped. A missing folder holds no profiles.
    Outcome load(const std::string& folder);

    // The kinds the files make, in file-name order.
    std::span<const ProfileKind> kinds() const { return kinds_; }
    // The kind made from a file with that id (a built-in's when the file
    // takes its place); null when no file serves it.
    const ProfileKind* find(int id) const;
    // The kind made from a file whose profile has that name (exact); null when none.
    const ProfileKind* findByName(const char* name) const;
    // The file a kind of `id` was made from, to keep with the profiles made of
    // it; null when no file serves that id.
    std::shared_ptr<const ProfileFile> fileOf(int id) const;

private:
    struct Entry {
        std::string name;  // the file's name in the folder
        // Its bytes as last read, told by their number and hash (files may be
        // large, and a profile keeps what it needs of them).
        std::size_t size = 0;
        std::size_t hash = 0;
        std::shared_ptr<const ProfileFile> file;  // its last good profile; null: none yet
        std::string refusal;  // the last message about it; empty: none
    };
    // Gives ids to the good files' profiles; refusals for names taken.
    void makeKinds(Outcome& outcome);
    void report(Entry& entry, const std::string& message, Outcome& outcome);

    std::vector<Entry> entries_;
    std::vector<ProfileKind> kinds_;
    std::vector<std::shared_ptr<const ProfileFile>> kindFiles_;  // the file of each kind
};
