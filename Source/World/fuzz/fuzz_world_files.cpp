// Hostile world data files: the same document read as a level table, as an
// entity set list and as an object spec (with no catalogues, so no
// other file is opened).

#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/EntitySetManager.h"
#include "GameWorldSpec.h"

#include "TavJSON.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    LevelTable table;
    TavStringT message;
    GameWorldSpec::ReadTable(document.GetRoot(), table, &message);
    EntitySetManager::Load(document.GetRoot());
    EntitySetManager::FindSet("");
    EntitySetManager::Deinitialise();
    DynamicObjectSpecification spec("fuzz.spec");
    spec.LoadSpecification(document.GetRoot());
    return 0;
}
