// Seeds: what a camera machine with a child machine saves, and variations
// of it that load partly.

#include "Camera/AI/CameraFsm.h"
#include "Camera/AI/CameraFsmState.h"
#include "TavDictionary.h"
#include "TavString.h"
#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The same shape as the machine the fuzz target loads into: three states, with a two-state
    // child under state 1, so the saved text matches it.
    CameraFsm* fsm = CameraFsm::Create("Seed", nullptr);
    for (int i = 0; i < 3; ++i)
        fsm->AddState(i, CameraFsmStateNULL::Create("State", fsm));
    CameraFsm* child = CameraFsm::Create("State", nullptr);
    child->AddState(0, CameraFsmStateNULL::Create("A", child));
    child->AddState(1, CameraFsmStateNULL::Create("B", child));
    fsm->GetState(1)->child = child;
    TavDictionary dictionary;
    fsm->SaveStates(dictionary.GetRoot());
    fsm->Destroy();
    TavStringT saved;
    dictionary.ToString(&saved, dictionary.GetRoot(), 0);

    // The first view points into saved, which must outlive the write. The second seed gives two
    // states for three and one child state for two; the third gives four states and an array where
    // the child's object belongs.
    const std::string_view seeds[] = {
        saved.CStr(),
        R"({"FsmStates":[{},{"Fsm":{"FsmStates":[{}]}}]})",
        R"({"FsmStates":[{},{"Fsm":[]},{},{}]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
