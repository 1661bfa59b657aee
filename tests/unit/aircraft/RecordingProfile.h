#pragma once
// A profile as the core holds it, with a fake data source: published values
// are stored as the core stores them and kept by token, so a test can give a
// row its value as the value pass would and see what the profile shows and
// publishes.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "interface/aircraft/Aircraft.h"
#include "interface/tokens/KRTokens.h"
#include "tokens/FakeDataSource.h"

template <class Profile>
struct Recording {
    // `args` go to the profile's constructor.
    template <class... Args>
    explicit Recording(Simulator simulator = Simulator::FSX, Args&&... args) : profile(std::forward<Args>(args)...) {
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
    // The first input row of `token` at `position`.
    const InputRow* input(std::uint32_t token, int position) const {
        for (int i = 0; i < profile.inputCount; ++i)
            if (profile.inputTable[i].token == token && profile.inputTable[i].position == position)
                return &profile.inputTable[i];
        return nullptr;
    }
    FakeDataSource data;
    Profile profile;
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
