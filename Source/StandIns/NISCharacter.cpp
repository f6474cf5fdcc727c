/*
 * Plays a cut-scene character on a simple clock: Update adds its time step, fires due markup
 * callbacks and so drives what IsNodeActive reports. Callbacks are kept per character in
 * registration order. Rendering, control and material parameters are only recorded, while the
 * transform is stored for GetTransform. Create allocates the character and Destroy frees it.
 */
#include "NISCharacter.h"

#include "StandInRecord.h"

#include <cstring>

namespace {
constexpr float kEndSwitchTime = 2.0f;
constexpr float kPhotoTime = 1.0f;
constexpr float kEndTime = 3.0f;
} // namespace

NISCharacter::NISCharacter(const char* name) : m_name(name ? name : "") {}

NISCharacter* NISCharacter::Create(const char* network, const char* model)
{
    standins::RecordF("NISCharacter::Create", "%s,%s", network, model);
    return new NISCharacter(model);
}

void NISCharacter::Destroy(NISCharacter* character)
{
    // The name is read before the delete; null is accepted and leaves no record.
    if (character)
        standins::RecordF("NISCharacter::Destroy", "%s", character->m_name.c_str());
    delete character;
}

void NISCharacter::Shutdown()
{
    standins::Record("NISCharacter::Shutdown");
}

void NISCharacter::Update(float dt)
{
    standins::RecordF("NISCharacter::Update", "%s,%g", m_name.c_str(), static_cast<double>(dt));
    m_time += dt;
    // Callbacks may register others: index, never iterators.
    for (size_t i = 0; i < m_markups.size(); ++i) {
        // A copy, because a callback that registers another can reallocate the vector and leave a
        // reference dangling.
        Markup markup = m_markups[i];
        // With steps of 0.5, events 101 to 108 fire on the second update and event 100 on the
        // sixth.
        const bool due = markup.event == 100 ? m_time >= kEndTime : m_time >= kPhotoTime;
        if (markup.fired || !due || markup.event < 100 || markup.event > 108)
            continue;
        // Marked before the call, so a callback that updates this character again does not fire
        // the same entry twice.
        m_markups[i].fired = true;
        markup.callback(markup.event, markup.user);
    }
}

void NISCharacter::Render()
{
    standins::RecordF("NISCharacter::Render", "%s", m_name.c_str());
}

void NISCharacter::SetControlParameter(const char* name, float value)
{
    standins::RecordF("NISCharacter::SetControlParameter", "%s,%s,%g", m_name.c_str(), name,
                      static_cast<double>(value));
}

void NISCharacter::RegisterMarkupCallback(int32_t event, MarkupCallback callback, void* user)
{
    standins::RecordF("NISCharacter::RegisterMarkupCallback", "%s,%d", m_name.c_str(), event);
    // Registering one event twice adds two entries, and both fire. A null callback is recorded but
    // not kept.
    if (callback)
        m_markups.push_back({event, callback, user, false});
}

bool NISCharacter::IsNodeActive(const char* node) const
{
    return node && std::strcmp(node, "EndTree|EndSwitch") == 0 && m_time >= kEndSwitchTime;
}

void NISCharacter::GetHipPosition(float out[4]) const
{
    out[0] = 0.0f;
    out[1] = 1.0f;
    out[2] = 0.1f;
    out[3] = 1.0f;
}

void NISCharacter::SetTransform(const float matrix[16])
{
    std::memcpy(m_transform, matrix, sizeof(m_transform));
}

void NISCharacter::SetMaterialParameter(const char* material, const char* parameter, const float value[4])
{
    standins::RecordF("NISCharacter::SetMaterialParameter", "%s,%s,%s,%g,%g,%g,%g", m_name.c_str(), material, parameter,
                      static_cast<double>(value[0]), static_cast<double>(value[1]), static_cast<double>(value[2]),
                      static_cast<double>(value[3]));
}

NISTumbo::NISTumbo() : NISCharacter("Tumbo") {}

NISTumbo* NISTumbo::Create()
{
    standins::Record("NISTumbo::Create");
    return new NISTumbo();
}
