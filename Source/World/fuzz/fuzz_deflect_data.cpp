// Hostile deflect data files: the group name and every special read into
// the table, each record read back, and the table emptied.

#include "Projectile/DeflectData.h"

#include "TavJSON.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    DeflectData::LoadDocument(document.GetRoot());
    size_t total = DeflectData::GetSpecialsUnlockableGroupName().GetLength();
    for (uint32_t i = 0; i < DeflectData::GetSpecialCount(); ++i) {
        const DeflectSpecial* special = DeflectData::GetSpecial(static_cast<int32_t>(i));
        total += special->special.GetLength() + special->kinetraJoint2.GetLength();
    }
    DeflectData::Reset();
    return total == SIZE_MAX ? 1 : 0;
}
