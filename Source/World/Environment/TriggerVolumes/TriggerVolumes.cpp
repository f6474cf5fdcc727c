/*
 * Turns each child of an instanced scene into a TriggerVolume with its placement, box size and
 * diagonal. Initialise clears first, so calling it again replaces the earlier volumes and
 * instance.
 */
#include "Environment/TriggerVolumes/TriggerVolumes.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"

#include <cmath>

TriggerVolume TriggerVolume::FromBox(const Tav3dSubInstance& subInstance, const Tav3dBox& box)
{
    TriggerVolume volume;
    for (int i = 0; i < 4; ++i) {
        volume.placement[0][i] = subInstance.scale[i];
        volume.placement[1][i] = subInstance.translation[i];
    }
    for (int i = 0; i < 3; ++i)
        volume.size[i] = box.max[i] - box.min[i];
    volume.size[3] = 0.0f;
    // Sizes 3, 4 and 12 give 13. The child's scale is not applied here; it stays in placement[0].
    volume.diagonal =
        std::sqrt(volume.size[0] * volume.size[0] + volume.size[1] * volume.size[1] + volume.size[2] * volume.size[2]);
    return volume;
}

TriggerVolumes::~TriggerVolumes()
{
    m_volumes.Release();
}

void TriggerVolumes::Initialise(Tav3dDatabase& database)
{
    Clear();
    m_instance = database.CreateInstance(nullptr, kSceneName, 0);
    if (!m_instance || !m_instance->scene)
        return;
    const size_t count = m_instance->scene->children.size();
    for (size_t i = 0; i < count && m_instance->children; ++i) {
        const Tav3dSubInstance& sub = m_instance->children[i];
        Tav3dBox box;
        // A child without a scene keeps the default-constructed box and still gets a volume, in
        // child order.
        if (sub.scene)
            sub.scene->GetBoundingBox(&box);
        m_volumes.PushBack(TriggerVolume::FromBox(sub, box));
    }
}

void TriggerVolumes::Clear()
{
    m_volumes.Clear();
    Tav3dInstance::Destroy(m_instance);
    // Reset so that a second Clear does not pass on an instance already destroyed.
    m_instance = nullptr;
}
