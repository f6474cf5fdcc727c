// Seeds: what the fuzz tree saves, and variations of it that load partly.

#include "AnimalFuzzTree.h"
#include "FuzzSeedFiles.h"
#include "TavDictionary.h"
#include "TavString.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    // A wrong argument count ends the run with 2 before a tree is built or a file written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    AnimalFsm* top = BuildAnimalFuzzTree();
    TavDictionary dictionary;
    top->SaveToChild(dictionary.GetRoot());
    top->Destroy();
    TavStringT saved;
    dictionary.ToString(&saved, dictionary.GetRoot(), 0);

    // The first seed points into `saved`, which must outlive the write. The third swaps arrays and
    // objects and lists four states for a machine of three; the last has no outer "Fsm", so the
    // target loads its root instead.
    const std::string_view seeds[] = {
        saved.CStr(),
        R"({"Fsm":{"FsmStates":[{},{"Fsm":{"FsmStates":[{}]}}]}})",
        R"({"Fsm":{"FsmStates":[{},{"Fsm":[]},{"Fsm":{"FsmStates":{}}},{}]}})",
        R"({"FsmStates":[[],7,{"Fsm":{"FsmStates":[{"Fsm":null}]}}]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
