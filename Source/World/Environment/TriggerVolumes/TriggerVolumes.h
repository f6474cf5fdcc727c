#pragma once

// The level's trigger boxes: one per sub-instance of the environment
// model's root scene "TRIGGERS". The world makes the set when it is
// populated and deletes it at its teardown. The names of the target volumes
// the animals look up live here too.
//
// Main thread (or the Initialise Game worker while the main thread only
// shows the loading screen).

#include "TavArray.h"

#include <cstdint>

class Tav3dDatabase;
class Tav3dInstance;
struct Tav3dBox;
struct Tav3dSubInstance;

namespace TargetVolumeNames {
// The volume the chicken and the squirrel share.
inline constexpr const char* kAnimalPlayground = "AnimalPlayground";
inline constexpr const char* kChickenInactive = "ChickenInactive";
inline constexpr const char* kSquirrelInactive = "SquirrelInactive";
// The chicken's rodeo state.
inline constexpr const char* kAnimalRodeo = "AnimalRodeo";
} // namespace TargetVolumeNames

struct TriggerVolume {
    // The sub-instance's scale and translation.
    float placement[2][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    // The bounding box's maximum - minimum; w 0.
    float size[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float reserved = 0.0f;
    // The length of the size.
    float diagonal = 0.0f;

    static TriggerVolume FromBox(const Tav3dSubInstance& subInstance, const Tav3dBox& box);
};

class TriggerVolumes {
public:
    static constexpr const char* kSceneName = "TRIGGERS";

    TriggerVolumes() = default;
    ~TriggerVolumes();
    TriggerVolumes(const TriggerVolumes&) = delete;
    TriggerVolumes& operator=(const TriggerVolumes&) = delete;

    // One volume per sub-instance of the database's "TRIGGERS" scene, in
    // order; nothing when it has none. The database must outlive Clear.
    void Initialise(Tav3dDatabase& database);
    // Deletes the volumes and the scene instance.
    void Clear();

    uint32_t GetCount() const { return m_volumes.GetCount(); }
    const TriggerVolume& Get(uint32_t index) const { return m_volumes[index]; }
    const Tav3dInstance* GetInstance() const { return m_instance; }

private:
    Tav3dInstance* m_instance = nullptr;
    TavArray<TriggerVolume> m_volumes;
};
