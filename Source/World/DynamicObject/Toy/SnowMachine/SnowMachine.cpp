#include "SnowMachine/SnowMachine.h"
#include "DynamicObject/DynamicObjectWorld.h"

#include "Audio/ObjectAudio.h"
#include "TavHashId.h"

#include <vector>

namespace pp = platform::physics;

namespace {

SnowMachineWorld* g_world = nullptr; // the game; null: none
// The shared snow's effects. A stopped snow is taken out of the weather
// list and kept for the next switch-on.
std::vector<void*> g_snow;
bool g_snowExists = false;
bool g_snowRunning = false;
bool g_smokePlayed = false;
bool g_smokeLoaded = false;

DynamicObject* AllocateSnowMachine(DynamicObjectSpecification* objectSpec, void*)
{
    return new SnowMachine(objectSpec);
}

} // namespace

void SnowMachine::SetWorld(SnowMachineWorld* world)
{
    g_world = world;
}

DynamicObject* SnowMachine::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform)
{
    return CreateAndInitialise(objectSpec, transform, AllocateSnowMachine, nullptr);
}

void SnowMachine::RegisterType()
{
    DynamicObject::SetTypeCreator(Type::kSnowMachine,
                                  [](DynamicObjectSpecification* spec, const pp::Transform& at,
                                     const TavDictionaryEntry*) { return SnowMachine::Create(spec, at); });
}

SnowMachine::SnowMachine(DynamicObjectSpecification* objectSpec) : DynamicObject(objectSpec) {}

bool SnowMachine::SnowExists()
{
    return g_snowExists;
}

bool SnowMachine::SnowRunning()
{
    return g_snowExists && g_snowRunning;
}

bool SnowMachine::SmokePlayed()
{
    return g_smokePlayed;
}

void SnowMachine::ResetShared()
{
    DestroyEffects();
    g_snowExists = false;
    g_snowRunning = false;
    g_smokePlayed = false;
    g_smokeLoaded = false;
}

void SnowMachine::SetEffect(const char* name, int32_t state)
{
    DynamicObject::GetWorld().SetEffectActive(this, name, state);
}

void SnowMachine::SetEffectsActive(bool on)
{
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

void SnowMachine::StartSnow(SnowMachine& machine, bool on)
{
    if (!g_snowExists && g_world) {
        const FallingSnowDescription description = SnowDescription();
        for (int i = 0; i < kSnowEffects; ++i)
            if (void* effect = g_world->CreateSnow(description))
                g_snow.push_back(effect);
        g_snowExists = !g_snow.empty();
        g_world->ShowDecorations(g_snowExists);
    }
    g_snowRunning = on;
    if (g_world)
        for (void* effect : g_snow)
            g_world->SetSnowRunning(effect, on);
    ObjectAudio::PlayEvent(&machine.GetAudio(), TavHashId(on ? "TurnedOn" : "TurnedOff"), 0);
}

void SnowMachine::OnTapped()
{
    // The snow is shared: whichever machine started it, a running snow
    // means this tap switches off.
    if (SnowRunning()) {
        if (g_world)
            g_world->CharacterGoToIdle();
        StartSnow(*this, false);
        m_on = false;
        SetEffectsActive(false);
        return;
    }
    if (g_world)
        g_world->CharacterPlayAnimation(0, 1.0f);
    StartSnow(*this, true);
    m_on = true;
    if (!m_switchedOnBefore)
        m_smokeTimer = 0.0f;
    m_switchedOnBefore = true;
    m_cycleTimer = kFirstCycleTime;
    SetEffectsActive(true);
}

void SnowMachine::Update(float dt)
{
    if (m_smokeTimer >= 0.0f && !g_smokePlayed) {
        m_smokeTimer += dt;
        if (m_smokeTimer > kSmokeDelay)
            ShowSmokeOverlay();
    }
    if (!m_on)
        return;
    m_cycleTimer += dt;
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
    if (g_world)
        g_smokeLoaded = g_world->StartSmoke() || g_smokeLoaded;
    m_smokeTimer = -1.0f;
    g_smokePlayed = g_snowExists;
}

void SnowMachine::OnSmokeCleared()
{
    if (g_smokeLoaded && g_world)
        g_world->UnloadSmoke();
    g_smokeLoaded = false;
}

void SnowMachine::DestroyEffects()
{
    if (g_world)
        for (void* effect : g_snow)
            g_world->DestroySnow(effect);
    g_snow.clear();
    g_snowExists = false;
    g_snowRunning = false;
}
