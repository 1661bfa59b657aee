/*
 * Turns the files of a folder into profile kinds in two stages: load() brings the entries, one for
 * each file name, up to date with the folder, then makeKinds() builds the kinds anew from the
 * entries that hold a good file. An entry carries its last good profile and last message from one
 * load to the next. kinds_ and kindFiles_ run in parallel: the same index in both means the same
 * profile.
 */
#include "interface/aircraft/UserProfiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

#include "platform/Files.h"

namespace {

bool hasProfileExtension(const std::string& name) {
    const std::size_t n = std::strlen(UserProfiles::kExtension);
    // A file called just ".toml" is left out too: it has no name before the extension.
    if (name.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != UserProfiles::kExtension[i])
            return false;
    return true;
}

}  // namespace

UserProfiles::Outcome UserProfiles::load(const std::string& folder) {
    Outcome outcome;
    std::vector<std::string> names;
    for (std::string& name : platform::filesIn(folder.c_str()))
        if (hasProfileExtension(name)) names.push_back(std::move(name));

    std::vector<Entry> entries;
    entries.reserve(std::min<std::size_t>(names.size(), kMaxProfiles));
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto old = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == names[i]; });
        // Moving the old entry out leaves its file pointer null in entries_, which the search for
        // files that are gone relies on below.
        Entry entry = old != entries_.end() ? std::move(*old) : Entry{names[i], 0, 0, nullptr, {}};
        const std::string path = platform::joinPath(folder, names[i]);
        if (i >= static_cast<std::size_t>(kMaxProfiles)) {
            // Only the message is kept: it is not repeated while the files stay.
            if (entry.file) outcome.changed = true;
            report(entry, path + ":1:1: more than " + std::to_string(kMaxProfiles) +
                              " profile files in the folder; this one is left out", outcome);
            // Size and hash go back to zero, so the text counts as new once the file comes back
            // under the limit.
            entries.push_back(Entry{entry.name, 0, 0, nullptr, entry.refusal});
            continue;
        }
        std::string text, error;
        if (!ProfileFile::readText(path, text, error)) {
            // Being written, or locked a moment: the profile it had stays.
            report(entry, error, outcome);
        } else if (const std::size_t hash = std::hash<std::string>{}(text);
                   text.size() != entry.size || hash != entry.hash || (!entry.file && entry.refusal.empty())) {
            // Noted before parsing, so that a refused text is not parsed again at each load; only
            // another text is.
            entry.size = text.size();
            entry.hash = hash;
            if (std::unique_ptr<ProfileFile> file = ProfileFile::parse(text, path, error)) {
                entry.file = std::move(file);
                entry.refusal.clear();
                outcome.changed = true;
            } else {
                report(entry, error, outcome);
            }
        }
        entries.push_back(std::move(entry));
    }
    // Entries carried over were moved from and hold no file here, so one that still does belongs
    // to a name no longer in the folder.
    for (const Entry& gone : entries_)
        if (gone.file && std::none_of(entries.begin(), entries.end(),
                                      [&](const Entry& e) { return e.name == gone.name; }))
            outcome.changed = true;
    entries_ = std::move(entries);
    makeKinds(outcome);
    return outcome;
}

void UserProfiles::report(Entry& entry, const std::string& message, Outcome& outcome) {
    if (entry.refusal != message) outcome.refusals.push_back(message);
    entry.refusal = message;
}

// Pointers and spans handed out by find(), findByName() and kinds() end here, so callers must
// fetch them again after a load. An entry refused for its name keeps its file and is tried again
// at the next load, when the name may be free.
void UserProfiles::makeKinds(Outcome& outcome) {
    kinds_.clear();
    kindFiles_.clear();
    int next = kProfileCount;
    for (Entry& entry : entries_) {
        if (!entry.file) continue;
        const ProfileData& data = entry.file->data();
        const auto refuse = [&](const std::string& reason) {
            report(entry, entry.file->fileName() + ":1:1: " + reason, outcome);
        };
        // This searches the kinds made so far, so of two files with one profile name the earlier
        // entry gets it.
        if (const ProfileKind* taken = findByName(data.name)) {
            const auto at = std::find_if(kinds_.begin(), kinds_.end(),
                                         [&](const ProfileKind& k) { return &k == taken; });
            refuse(std::string("the profile '") + data.name + "' is already in " +
                   kindFiles_[static_cast<std::size_t>(at - kinds_.begin())]->fileName());
            continue;
        }
        if (const ProfileKind* builtIn = findProfileKindByName(data.name)) {
            if (builtIn->driver) {
                refuse(std::string("'") + data.name +
                       "' is a built-in profile with code of its own for its add-on; give this profile another name");
                continue;
            }
            kinds_.push_back(ProfileKind{builtIn->id, &data, builtIn->cdu, nullptr});
        } else {
            // Only a profile with a new name uses up a number: if the second of three good files
            // replaces a built-in, the first and third get kProfileCount and kProfileCount + 1.
            kinds_.push_back(ProfileKind{next++, &data, CduFamily::None, nullptr});
        }
        kindFiles_.push_back(entry.file);
    }
}

const ProfileKind* UserProfiles::find(int id) const {
    for (const ProfileKind& kind : kinds_)
        if (kind.id == id) return &kind;
    return nullptr;
}

const ProfileKind* UserProfiles::findByName(const char* name) const {
    if (!name) return nullptr;
    for (const ProfileKind& kind : kinds_)
        if (std::strcmp(kind.name(), name) == 0) return &kind;
    return nullptr;
}

std::shared_ptr<const ProfileFile> UserProfiles::fileOf(int id) const {
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i].id == id) return kindFiles_[i];
    return nullptr;
}
