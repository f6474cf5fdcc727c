// Hostile scene files and level collision files: every "ITEMS" element read
// as a placed object (and written back when it is accepted), and the same
// document built as the level's static collision on a recording physics.

#include "DopFileItem.h"
#include "LevelCollision.h"

#include "TavDictionary.h"
#include "TavJSON.h"

#include "platform/physics/RecordingPhysics.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    const TavJSONValue* items = nullptr;
    if (TavJSON::GetArrayByName(document.GetRoot(), &items, "ITEMS")) {
        TavDictionary out;
        TavDictionaryEntry* written = out.AddArray(out.GetRoot(), "ITEMS");
        for (size_t i = 0; i < items->count; ++i) {
            DopFileItem item;
            TavStringT message;
            if (!DopFileItem::Read(items->values[i], item, &message))
                continue;
            item.GetMatrix(nullptr);
            item.WriteGroupId(out, item.WriteHead(out, written, true));
        }
    }
    platform::physics::RecordingPhysics physics;
    platform::physics::Material* material = physics.createMaterial(1.0f, 1.0f, 0.0f);
    float depth = 0.0f;
    LevelCollision::Load(document.GetRoot(), physics, nullptr, *material, &depth);
    return 0;
}
