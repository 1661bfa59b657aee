#pragma once
// The aircraft profiles the program knows, in one table: for each, the id the
// control panel and the settings file rely on, its data (the class name the
// settings file stores, the add-on module that recognises it in the simulator's
// process, its rows), the CDU terminals it feeds, and its add-on's driver if it
// has one. The profile manager chooses and creates profiles through it, and the
// core asks it which terminals a profile can serve.
#include <cstdint>
#include <memory>
#include <span>

#include "interface/aircraft/AddOnDriver.h"
#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/DriverSettings.h"
#include "interface/aircraft/ProfileData.h"

// The screens a profile feeds, and so the CDU terminals that can serve it.
enum class CduFamily : std::uint8_t { None, Boeing737, Boeing777, AirbusA320 };

struct ProfileKind {
    int id;
    const ProfileData* data;
    CduFamily cdu;
    // Makes the add-on's driver; null: the data runs on the engine alone.
    std::unique_ptr<AddOnDriver> (*driver)(const DriverSettings& settings);

    // The class name of the settings file ("PMDG737NGX").
    const char* name() const { return data->name; }
    // A new profile of this kind; its driver takes `settings`.
    std::unique_ptr<Aircraft> make(const DriverSettings& settings = {}) const;
};

inline constexpr int kProfileCount = 14;

// Every profile, by id from 0 (Default) to kProfileCount - 1.
std::span<const ProfileKind> profileKinds();
// The profile of `id`; null for an id outside the table.
const ProfileKind* findProfileKind(int id);
// The profile whose class name is `name` (exact); null when there is none.
const ProfileKind* findProfileKindByName(const char* name);
// Whether `data` recognises an aircraft of `title` on `simulator` by its title
// (see ProfileData::titles).
bool recognisesTitle(const ProfileData& data, Simulator simulator, const char* title);
// The first profile that recognises the aircraft by its title; null when none does.
const ProfileKind* findProfileKindByTitle(Simulator simulator, const char* title);
// The screens the profile of `id` feeds; None for an unknown id.
CduFamily profileCduFamily(int id);
