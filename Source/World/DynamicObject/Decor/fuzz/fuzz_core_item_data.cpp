// Hostile JSON as a core item's object file: reading "COREITEM_DATA" never
// fails, the lock state is one of the three, only the levelled types are
// levelled, and the tell clock with the item in its list stays in range.

#include "Core/CoreItem.h"
#include "Core/CoreItemWorld.h"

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
    document.Parse(reinterpret_cast<const char*>(data), size);
    CoreItemWorld world;
    auto* item = new CoreItem(nullptr, world);
    const bool known = item->LoadCoreItemData(document.GetRoot());
    Check(item->GetLockState() >= 0 && item->GetLockState() <= 2);
    Check(!known || item->GetCoreType() != CoreItemType::kNone);
    Check(item->GetLevel() == 0);
    CoreItem::ResetTells();
    for (int i = 0; i < 4; ++i)
        CoreItem::UpdateTells(0.5f);
    Check(CoreItem::GetBeatIndex() == 0);
    item->SetTell(1);
    item->Update(0.1f);
    delete item;
    Check(CoreItem::GetAll().IsEmpty());
    return 0;
}
