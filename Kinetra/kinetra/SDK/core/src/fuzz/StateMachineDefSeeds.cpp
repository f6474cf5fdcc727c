// Seeds for the state machine definition fuzzer: definitions written by the
// asset writer, with and without an any-state record and conditions.
#include "FuzzSeedFiles.h"
#include "StateMachineWriter.h"

#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace KinetraTools;
    StateMachineDesc full;
    full.conditions = {{601, {1, 0, 0, 0, 1}}, {606, {6, 0, 0, 0, 0, 0, 0, 63}}, {607, {}}};
    StateDesc a;
    a.node = 3;
    a.conditions = {0, 1};
    a.numBreakoutConditions = 1;
    a.exits = {{2, {0, 1}}, {0xFFFFFFFFu, {}}};
    StateDesc b;
    b.node = 4;
    b.conditions = {2};
    b.exits = {{0, {2}}};
    StateDesc t;
    t.node = 5;
    full.states = {a, b, t};
    StateDesc any;
    any.conditions = {2};
    any.exits = {{1, {2}}};
    full.anyState = any;
    StateMachineDesc single;
    single.states = {t};
    const std::vector<Bytes> seeds = {writeStateMachineDefAttrib(full), writeStateMachineDefAttrib(single)};
    return tavtest::WriteSeedFiles(argv[1], seeds, "");
}
