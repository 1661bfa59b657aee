#pragma once
// The aircraft profiles the program knows, in one table: for each, the id the
// control panel and the settings file rely on, the class name the settings file
// stores, the add-on module that recognises it in the simulator's process, the
// CDU terminals it feeds, and how it is made. The profile manager chooses and
// creates profiles through it, and the core asks it which terminals a profile
// can serve.
#include <cstdint>
#include <memory>
#include <span>

#include "interface/aircraft/Aircraft.h"

// The screens a profile feeds, and so the CDU terminals that can serve it.
enum class CduFamily : std::uint8_t { None, Boeing737, Boeing777, AirbusA320 };

struct ProfileKind {
    int id;
    const char* name;          // the class name of the settings file ("PMDG737NGX")
    const char* module;        // lower case; null: no module recognises it
    int moduleGeneration;      // the module counts on this simulator generation only (9, 10); 0: on any
    CduFamily cdu;
    std::unique_ptr<Aircraft> (*make)();
};

inline constexpr int kProfileCount = 12;

// Every profile, by id from 0 (Default) to kProfileCount - 1.
std::span<const ProfileKind> profileKinds();
// The profile of `id`; null for an id outside the table.
const ProfileKind* findProfileKind(int id);
// The profile whose class name is `name` (exact); null when there is none.
const ProfileKind* findProfileKindByName(const char* name);
// The screens the profile of `id` feeds; None for an unknown id.
CduFamily profileCduFamily(int id);
