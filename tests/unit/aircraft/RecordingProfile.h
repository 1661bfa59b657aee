#pragma once
// A profile as the core holds it, with a fake data source: published values
// are stored as the core stores them and kept by token, so a test can give a
// row its value as the value pass would and see what the profile shows and
// publishes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/a320/ASA320X.h"
#include "interface/aircraft/ifly/IFLY737.h"
#include "interface/aircraft/pmdg/PMDG777X.h"
#include "interface/aircraft/pmdg/PMDGNGX.h"
#include "interface/aircraft/prosim/PROSIM737.h"
#include "interface/tokens/InputActions.h"
#include "interface/tokens/KRTokens.h"
#include "interface/tokens/OutputDecoding.h"
#include "tokens/FakeDataSource.h"

// The built-in data a driver serves.
template <class Driver>
const ProfileData& builtInData() {
    if constexpr (std::is_same_v<Driver, PMDGNGX>) return kPMDGNGXProfile;
    else if constexpr (std::is_same_v<Driver, PMDG777X>) return kPMDG777XProfile;
    else if constexpr (std::is_same_v<Driver, IFLY737>) return kIFLY737Profile;
    else if constexpr (std::is_same_v<Driver, PROSIM737>) return kPROSIM737Profile;
    else return kASA320XProfile;
}

// Aircraft: a profile of data alone, `args` its data; a driver: its built-in
// data with that driver, `args` the driver's constructor's.
template <class Kind, class... Args>
std::unique_ptr<Aircraft> makeRecordedProfile(Args&&... args) {
    if constexpr (std::is_same_v<Kind, Aircraft>)
        return std::make_unique<Aircraft>(std::forward<Args>(args)...);
    else
        return std::make_unique<Aircraft>(builtInData<Kind>(), std::make_unique<Kind>(std::forward<Args>(args)...));
}

template <class Kind>
struct Recording {
    template <class... Args>
    explicit Recording(Simulator simulator = Simulator::FSX, Args&&... args)
        : made(makeRecordedProfile<Kind>(std::forward<Args>(args)...)), profile(*made) {
        // The link reads the profile's data blocks, as the core sets it up.
        data.blocks = profile.blocks;
        profile.setSimVersion(simulator);
        profile.simulatorData = &data;
        profile.init();
        profile.publishValue = [this](int index, double value) {
            profile.values[static_cast<std::size_t>(index)] = value;
            published[profile.outputTable[index].token] = value;
        };
    }
    // Row `token` takes `value` as the value pass would give it; the value to show.
    double derive(std::uint32_t token, double value) {
        const int row = profile.findOutputRow(token);
        EXPECT_GE(row, 0) << token_name(token);
        profile.values[static_cast<std::size_t>(row)] = value;
        return profile.deriveValue(row);
    }
    void set(std::uint32_t token, double value) {
        profile.values[static_cast<std::size_t>(profile.findOutputRow(token))] = value;
    }
    // An element carrying `token` reports `value`, as the core handles it: the
    // row the maps bind (the last of the token at the position the value picks)
    // goes to the profile (action kind 8) or to the simulator side. False when
    // no row is bound there.
    bool press(std::uint32_t token, int elementType, int value) {
        const int position = elementType == kElementSwitch   ? (value == 1 ? 1 : 0)
                             : elementType == kElementRotary ? (value >= 0 ? 1 : 0)
                                                             : 0;
        const InputRow* row = nullptr;
        for (int i = 0; i < profile.inputCount; ++i)
            if (profile.inputTable[i].token == token && profile.inputTable[i].position == position)
                row = &profile.inputTable[i];
        if (!row) return false;
        if (row->actionKind == kActionProfile && elementType != kElementAxis)
            profile.profileAction(elementType, row, value);
        else
            SendEvent(data, elementType, *row, value);
        return true;
    }
    // The value output row `token` decodes to from the data source now.
    double decode(std::uint32_t token) {
        const int row = profile.findOutputRow(token);
        EXPECT_GE(row, 0) << token_name(token);
        return DecodeOutput(profile.outputTable[row], row, 0, data);
    }
    // The first input row of `token` at `position`.
    const InputRow* input(std::uint32_t token, int position) const {
        for (int i = 0; i < profile.inputCount; ++i)
            if (profile.inputTable[i].token == token && profile.inputTable[i].position == position)
                return &profile.inputTable[i];
        return nullptr;
    }
    // The profile's driver (a recording of a driver kind only).
    Kind& driver() { return static_cast<Kind&>(*profile.driver()); }

    FakeDataSource data;
    std::unique_ptr<Aircraft> made;
    Aircraft& profile;
    std::map<std::uint32_t, double> published;
};

// A deriveValue case: the values the profile has already seen, the value that
// comes for `token`, what the profile shows and what it publishes beside it.
struct DeriveCase {
    const char* what;
    std::vector<std::pair<std::uint32_t, double>> before;
    std::uint32_t token;
    double value, shown;
    std::map<std::uint32_t, double> published;
};

template <class Profile>
void expectDerived(Recording<Profile>& r, const DeriveCase& c) {
    for (const auto& [token, value] : c.before) r.set(token, value);
    EXPECT_DOUBLE_EQ(r.derive(c.token, c.value), c.shown) << c.what;
    EXPECT_EQ(r.published, c.published) << c.what;
}
