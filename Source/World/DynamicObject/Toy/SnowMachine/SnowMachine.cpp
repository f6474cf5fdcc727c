/*
 * Runs the snow machines: a tap toggles the snowfall, and Update times each machine's bursts and a
 * delayed smoke overlay. The snow effects and the running and smoke flags sit in the factory and
 * are shared by the machines it makes, while each machine keeps its own switch and timers. Taps go
 * from the machine to the factory's StartSnow, which reaches the game through an optional
 * SnowMachineWorld.
 */
#include "SnowMachine/SnowMachine.h"
#include "DynamicObject/DynamicObjectWorld.h"

#include "Audio/ObjectAudio.h"
#include "TavHashId.h"

#include <vector>

namespace pp = platform::physics;

namespace {

DynamicObject* AllocateSnowMachine(DynamicObjectSpecification* objectSpec, void* snow)
{
    // The allocator's pointer is the factory itself, not its world, and it is dereferenced here,
    // so it must not be null. Each machine keeps using the factory, which therefore has to outlive
    // it.
    return new SnowMachine(objectSpec, *static_cast<SnowMachineFactory*>(snow));
}

constexpr DynamicObject::Type kSnowMachineType[] = {DynamicObject::Type::kSnowMachine};

} // namespace

SnowMachineFactory::SnowMachineFactory(SnowMachineWorld* world)
    : DynamicObjectTypeFactory(kSnowMachineType), m_world(world)
{
}

// Machines take no creation settings.
DynamicObject* SnowMachineFactory::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                                          const TavDictionaryEntry*)
{
    return DynamicObject::CreateAndInitialise(objectSpec, transform, AllocateSnowMachine, this);
}

void SnowMachine::SetEffect(const char* name, int32_t state)
{
    GetObjectWorld().SetEffectActive(this, name, state);
}

void SnowMachine::SetEffectsActive(bool on)
{
    // The on and off animations are set as opposites in one go, so neither set is left active
    // beside the other.
    SetEffect("FanOnAnim", on ? 2 : 0);
    SetEffect("FanOnAnim2", on ? 2 : 0);
    SetEffect("SwitchOnAnim", on ? 1 : 0);
    SetEffect("FanOffAnim", on ? 0 : 1);
    SetEffect("SwitchOffAnim", on ? 0 : 1);
}

FallingSnowDescription SnowMachine::SnowDescription()
{
    FallingSnowDescription description;
    description.particles = 200;
    description.centre[1] = 5.5f;
    description.extents[0] = 16.0f;
    description.extents[1] = 8.0f;
    description.extents[2] = 16.0f;
    description.minScale = 0.03f;
    description.maxScale = 0.07f;
    description.maxSpeed = 4.0f;
    description.minSpeed = 3.0f;
    return description;
}

void SnowMachineFactory::StartSnow(SnowMachine& machine, bool on)
{
    // The effects are made on the first start and reused afterwards. Null ones are skipped; if
    // none could be made, m_snowExists stays false and the next start tries again with the list
    // still empty.
    if (!m_snowExists && m_world) {
        const FallingSnowDescription description = SnowMachine::SnowDescription();
        for (int i = 0; i < SnowMachine::kSnowEffects; ++i)
            if (void* effect = m_world->CreateSnow(description))
                m_snowEffects.push_back(effect);
        m_snowExists = !m_snowEffects.empty();
        m_world->ShowDecorations(m_snowExists);
    }
    // Set even when there is no world or no effect, so the next tap still switches off.
    m_snowRunning = on;
    if (m_world)
        for (void* effect : m_snowEffects)
            m_world->SetSnowRunning(effect, on);
    ObjectAudio::PlayEvent(&machine.GetAudio(), TavHashId(on ? "TurnedOn" : "TurnedOff"), 0);
}

void SnowMachine::OnTapped()
{
    // The snow is shared: whichever machine started it, a running snow
    // means this tap switches off.
    if (m_snow.SnowRunning()) {
        if (SnowMachineWorld* world = m_snow.GetWorld())
            world->CharacterGoToIdle();
        m_snow.StartSnow(*this, false);
        m_on = false;
        SetEffectsActive(false);
        return;
    }
    if (SnowMachineWorld* world = m_snow.GetWorld())
        world->CharacterPlayAnimation(0, 1.0f);
    m_snow.StartSnow(*this, true);
    m_on = true;
    // Only this machine's first switching on starts the smoke countdown; later ones leave the
    // timer alone.
    if (!m_switchedOnBefore)
        m_smokeTimer = 0.0f;
    m_switchedOnBefore = true;
    m_cycleTimer = kFirstCycleTime;
    SetEffectsActive(true);
}

void SnowMachine::Update(float dt)
{
    // A negative timer means no countdown. This runs before the m_on check, so switching off does
    // not cancel the smoke, but smoke already played through another machine holds it back.
    if (m_smokeTimer >= 0.0f && !m_snow.SmokePlayed()) {
        m_smokeTimer += dt;
        if (m_smokeTimer > kSmokeDelay)
            ShowSmokeOverlay();
    }
    if (!m_on)
        return;
    m_cycleTimer += dt;
    // The timer stays past kShootAt for many frames; the flag keeps the shot to one per cycle.
    if (m_cycleTimer > kShootAt && !m_shootPlayed) {
        SetEffect("ShootAnim", 1);
        m_shootPlayed = true;
    }
    if (m_cycleTimer > kCycle) {
        SetEffect("SnowBurst1", 1);
        SetEffect("SnowBurst2", 1);
        m_cycleTimer = 0.0f;
        m_shootPlayed = false;
    }
}

void SnowMachine::ShowSmokeOverlay()
{
    m_snow.ShowSmoke();
    m_smokeTimer = -1.0f;
}

void SnowMachineFactory::ShowSmoke()
{
    // StartSmoke stands first so that it is called each time, and a failed start does not forget
    // smoke loaded earlier that still has to be unloaded.
    if (m_world)
        m_smokeLoaded = m_world->StartSmoke() || m_smokeLoaded;
    // Smoke counts as played only if snow exists; otherwise another machine's countdown may still
    // show it.
    m_smokePlayed = m_snowExists;
}

void SnowMachineFactory::OnSmokeCleared()
{
    // The flag is cleared below, so a repeated call unloads nothing twice.
    if (m_smokeLoaded && m_world)
        m_world->UnloadSmoke();
    m_smokeLoaded = false;
}

void SnowMachineFactory::DestroyEffects()
{
    if (m_world)
        for (void* effect : m_snowEffects)
            m_world->DestroySnow(effect);
    // The list and both flags are reset together, so the next StartSnow makes new effects instead
    // of using destroyed ones.
    m_snowEffects.clear();
    m_snowExists = false;
    m_snowRunning = false;
}
