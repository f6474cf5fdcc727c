// Hostile saved animal state: a dictionary parsed from the bytes is looked
// up for "Fsm" and loaded into a machine tree three levels deep, which then
// saves again.

#include "AnimalFuzzTree.h"
#include "TavDictionary.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavDictionary dictionary;
    if (!dictionary.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr))
        return 0;
    AnimalFsm* top = BuildAnimalFuzzTree();
    const TavDictionaryEntry* fsm = TavDictionaryEntry::GetEntry(dictionary.GetRoot(), "Fsm", 1);
    top->LoadState(fsm ? fsm : dictionary.GetRoot());
    TavDictionary saved;
    top->SaveToChild(saved.GetRoot());
    top->Destroy();
    return 0;
}
