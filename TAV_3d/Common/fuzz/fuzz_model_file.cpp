// A model file's bytes, loaded whole: refused or loaded, never a crash.

#include "Tav3dDatabase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Tav3dDatabase* database = Tav3dDatabase::CreateFromMemory(
        nullptr, "fuzz.bof", std::span<const uint8_t>(data, size),
        Tav3dDatabase::kFlagPlainFile | Tav3dDatabase::kFlagLineIndices);
    if (database) {
        // Walk what a caller would use right after loading.
        for (auto& scene : database->scenes) {
            Tav3dBox box;
            scene->GetBoundingBox(&box);
            if (scene->skeleton) {
                Tav3dSkeletonInstance* instance = scene->skeleton->ConstructInstance();
                instance->UpdatePalette();
                Tav3dSkeletonInstance::Destroy(instance);
            }
        }
        for (Tav3dAnimation& animation : database->sceneAnimations) {
            animation.SampleAtPosition({1, 1.25});
            animation.SampleAtPosition({0, 0.5});
        }
        for (Tav3dPlacementAnimation& animation : database->placementAnimations)
            animation.SampleAtPosition({1, 0.75});
        // The software forms a device without the format uploads, every
        // kept level: the loader bounds what a texture may decode to.
        std::vector<uint8_t> rgba;
        for (const Tav3dTexture& texture : database->textures)
            for (int32_t l = 0; l < texture.levelCount; ++l)
                texture.DecodeLevel(l, rgba);
    }
    Tav3dDatabase::Destroy(database);
    return 0;
}
