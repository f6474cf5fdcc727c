#pragma once

// A machine given as data: its states by index and its transitions in the
// order they are tried, each with its rules. A species writes its top
// machine (and any sub-machine of its own) as such a table.

#include <array>
#include <cstdint>
#include <span>

class AnimalFsm;
class AnimalFsmState;
class FsmStateTransitionRule;

namespace AnimalFsmTable {

inline constexpr uint32_t kMaxRules = 3;

// From and to are state indices; the rules (owned by the transition once
// it is built; null entries end the list) must all pass.
struct Transition {
    uint32_t from = 0;
    uint32_t to = 0;
    bool interrupts = false;
    std::array<FsmStateTransitionRule*, kMaxRules> rules{};
};

// Puts every state at its index (the machine's table grows to fit), then
// joins the transitions in order. A transition naming an index without a
// state is dropped and its rules deleted.
void Build(AnimalFsm* machine, std::span<AnimalFsmState* const> states, std::span<const Transition> transitions);

} // namespace AnimalFsmTable
