// Hostile training-item data: the first byte picks the reader (strike
// moves, dummy table, trampoline data, a punch bag's object file section), the rest
// is the JSON text. Every record is read back and the tables emptied.

#include "Dummy/Dummy.h"
#include "PunchBag/PunchBag.h"
#include "Trampoline/Trampoline.h"

#include "TavJSON.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data + 1), size - 1))
        return 0;
    size_t total = 0;
    switch (data[0] % 4) {
    case 0:
        PunchBag::LoadGlobalDocument(document.GetRoot(), "fuzz");
        for (uint32_t i = 0; i < PunchBag::GetMoveCount(); ++i)
            total += PunchBag::GetMove(i)->name.GetLength() + static_cast<size_t>(PunchBag::GetMove(i)->strikePart);
        for (uint32_t i = 0; i < PunchBag::GetPunchBagEntryCount(); ++i)
            total += PunchBag::GetPunchBagEntry(i)->spec.GetLength();
        PunchBag::UnloadGlobalData();
        break;
    case 1:
        Dummy::LoadGlobalDocument(document.GetRoot(), "fuzz");
        for (uint32_t i = 0; i < Dummy::GetDataCount(); ++i) {
            const DummyData* record = Dummy::GetDataAt(i);
            // A weight is always usable as a divisor.
            if (!(record->dummyWeight > 0.0f))
                __builtin_trap();
            total += record->shopId.GetLength();
        }
        Dummy::UnloadGlobalData();
        break;
    case 2:
        Trampoline::LoadTrampolineDocument(document.GetRoot(), "fuzz");
        total += Trampoline::GetData().getOns.size() + Trampoline::GetData().moves.size();
        Trampoline::UnloadTrampolineData();
        break;
    default: {
        PunchBagData section;
        total += PunchBagData::Load(document.GetRoot(), section) ? section.handleName.GetLength() : 0;
        break;
    }
    }
    return total == SIZE_MAX ? 1 : 0;
}
