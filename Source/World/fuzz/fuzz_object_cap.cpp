// Hostile JSON as the object cap file: every group's points and the cap load
// as numbers, the largest points are at least every group's, and a cap of 0
// or less is no cap.

#include "DynamicObject/ObjectCap.h"

#include "TavHashId.h"
#include "TavJSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    ObjectCap::LoadFrom(document.GetRoot());
    Check(ObjectCap::GetCap() >= 0);
    for (const char* group : {"SuperLight", "Crate", "Heavy", ""})
        Check(ObjectCap::GetPoints(TavHashId(group).GetId()) <= ObjectCap::GetMaxPoints() ||
              ObjectCap::GetMaxPoints() == 0);
    ObjectCap::LoadFrom(nullptr);
    Check(ObjectCap::GetCap() == 0 && ObjectCap::GetMaxPoints() == 0);
    return 0;
}
