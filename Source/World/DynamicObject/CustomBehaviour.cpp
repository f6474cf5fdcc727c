/*
 * Builds a spec's table of prototype actions from JSON and runs clones of them, one per trigger.
 * An event reaches OnGameEvent, which finds the object's trigger; OnEvent clones the prototype,
 * and later Update calls step the clone through start, update and end. The actions reach the game
 * through one shared world pointer, which may be null.
 */
#include "DynamicObject/CustomBehaviour.h"

#include "DynamicObject/DynamicObject.h"

#include "GameEvents.h"

#include "TavJSON.h"

#include <cstring>

namespace {

CustomBehaviourWorld* g_world = nullptr; // the game; null: none

std::unique_ptr<ICustomBehaviourAction> MakeAction(const char* name)
{
    if (std::strcmp(name, "SnowFalling") == 0)
        return std::make_unique<CustomBehaviourSnowFalling>();
    if (std::strcmp(name, "PlayAnim") == 0)
        return std::make_unique<CustomBehaviourPlayAnim>();
    return nullptr;
}

} // namespace

void ICustomBehaviourAction::SetWorld(CustomBehaviourWorld* world)
{
    g_world = world;
}

// Runs for every instance, the prototypes held by a spec included, and not just for actions that
// were started.
CustomBehaviourPlayAnim::~CustomBehaviourPlayAnim()
{
    if (g_world)
        g_world->SendStopGrab();
}

std::unique_ptr<ICustomBehaviourAction> CustomBehaviourPlayAnim::Clone() const
{
    return std::make_unique<CustomBehaviourPlayAnim>();
}

bool CustomBehaviourPlayAnim::Start()
{
    if (!g_world || !g_world->IsCharacterReady()) {
        // Asked again every frame until the network is ready for it.
        if (g_world)
            g_world->SendStopGrab();
        // False keeps the trigger in kWaiting, so Start is called again on its next Update.
        return false;
    }
    g_world->RequestCustomBehaviour();
    return true;
}

CustomBehaviourSnowFalling::~CustomBehaviourSnowFalling()
{
    if (m_effect && g_world)
        g_world->DestroySnow(m_effect);
}

std::unique_ptr<ICustomBehaviourAction> CustomBehaviourSnowFalling::Clone() const
{
    return std::make_unique<CustomBehaviourSnowFalling>();
}

bool CustomBehaviourSnowFalling::Start()
{
    // An existing effect is kept, so a repeated Start makes no second one. Start succeeds even
    // when no effect was made, and Update then has nothing to move.
    if (!m_effect && g_world)
        m_effect = g_world->CreateSnow(FallingSnowDescription{});
    return true;
}

bool CustomBehaviourSnowFalling::Update(float dt)
{
    if (m_effect && g_world) {
        const FallingSnowDescription description;
        // Only x follows the camera: at camera x 12.5 the centre is (12.5, 4, 0).
        const float centre[3] = {g_world->GetCameraX(), description.centre[1], 0.0f};
        g_world->UpdateSnow(m_effect, dt, centre);
    }
    // The snow falls for as long as the action lives.
    return false;
}

CustomBehaviourSpec::CustomBehaviourSpec(const TavJSONValue* block) : m_entries(kEventCount)
{
    // Of the 153 entries only number 64 is given a name, so no other event key can match.
    m_entries[kEventObjectPlaced].eventName.AssignCString("OBJECT_PLACED");
    CreateNewAction(block);
}

void CustomBehaviourSpec::CreateNewAction(const TavJSONValue* block)
{
    if (!block || block->type != kTavJSONObject)
        return;
    for (size_t e = 0; e < block->count; ++e) {
        const char* eventName = block->keys[e];
        const TavJSONValue* actions = block->values[e];
        // An empty key must not reach the comparison below, where it would match an unnamed entry.
        if (!eventName || !*eventName || !actions || actions->type != kTavJSONObject)
            continue;
        for (Entry& entry : m_entries) {
            if (std::strcmp(entry.eventName.CStr(), eventName) != 0)
                continue;
            // One prototype per entry: a later action replaces (and frees)
            // an earlier one.
            for (size_t a = 0; a < actions->count; ++a)
                entry.prototype = MakeAction(actions->keys[a] ? actions->keys[a] : "");
            break;
        }
    }
}

void CustomBehaviourTrigger::Update(float dt)
{
    if (!m_action)
        return;
    // One call makes at most one transition, so an action that succeeds at once takes three:
    // Start, Update, then End.
    switch (m_state) {
    case kWaiting:
        if (m_action->Start())
            m_state = kRunning;
        break;
    case kRunning:
        if (m_action->Update(dt))
            m_state = kEnding;
        break;
    case kEnding:
        if (m_action->End()) {
            // Destroying the action is part of ending it, since the destructors send the last
            // StopGrab or remove the snow.
            m_action.reset();
            m_state = kWaiting;
        }
        break;
    }
}

void CustomBehaviourTrigger::OnEvent(int32_t event)
{
    if (event < 0 || event >= m_spec->GetEntryCount())
        return;
    const ICustomBehaviourAction* prototype = m_spec->GetEntry(event).prototype.get();
    if (!prototype)
        return;
    // The clone is made first, then the assignment destroys any action still in progress without
    // calling its End.
    m_action = prototype->Clone();
    m_state = kWaiting;
}

void CustomBehaviourTrigger::OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id != CustomBehaviourSpec::kEventObjectPlaced || !values)
        return;
    for (int32_t i = 0; i < count; ++i) {
        const auto* pointer = dynamic_cast<const GameEventPointer*>(values[i]);
        auto* object = pointer ? static_cast<DynamicObject*>(pointer->value) : nullptr;
        // Exists has to come before any use of the object, as the event carries only a raw
        // pointer.
        if (!object || !DynamicObject::Exists(object))
            continue;
        if (CustomBehaviourTrigger* trigger = object->GetCustomBehaviour())
            trigger->OnEvent(id);
        // Only the first live object among the arguments counts, even if it has no trigger.
        return;
    }
}
