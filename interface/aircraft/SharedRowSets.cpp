/*
 * Keeps the rows that profiles share in one fixed table of named sets; the full list and the
 * search by name both read it, so a set added there shows up in both.
 */
#include "interface/aircraft/SharedRowSets.h"

#include "interface/aircraft/CommonRows.h"

namespace {

const RowSet kSharedSets[] = {
    {.name = "common", .inputs = kCommonInputs, .outputs = kCommonOutputs, .rules = kCommonRules},
    {.name = "vs-mode-window", .rules = kVsModeWindowRules},
    {.name = "autopilot-knobs", .inputs = kAutopilotKnobInputs},
    {.name = "guidance-panel-knobs", .inputs = kGuidancePanelKnobInputs},
    {.name = "autopilot-selections", .outputs = kAutopilotSelectionOutputs},
    {.name = "autopilot-lamps", .outputs = kAutopilotLampOutputs},
};

}  // namespace

std::span<const RowSet> sharedRowSets() { return kSharedSets; }

const RowSet* findSharedRowSet(std::string_view name) {
    // The comparison is exact and the first match wins, so names must differ.
    for (const RowSet& set : kSharedSets)
        if (name == set.name) return &set;
    return nullptr;
}
