/*
 * Answers the shared animal machinery from a species' record: names, volumes and requests are read
 * from it at each call, and behaviour requests become state indices on one top machine. The
 * constructor only stores its data. Initialise then creates the machine, starts the sleep timer
 * and applies the stored cooldowns. The record is held by reference, so it must outlive the
 * manager.
 */
#include "AnimalSpeciesAiManager.h"

#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "AnimalFsmStateAnimation.h"
#include "AnimalTurnStates.h"
#include "TavString.h"

AnimalSpeciesAiManager::AnimalSpeciesAiManager(AnimalBody* animal, const AnimalSpecies& species, int32_t sleepingCooldown,
                                               std::initializer_list<Cooldown> cooldowns)
    : AnimalAiManager(animal), m_species(species), m_sleepingCooldown(sleepingCooldown)
{
    // The entries are copied because the list's backing array does not outlive the constructor
    // call. The key is copied as a pointer only, so its text must stay alive until Initialise
    // hashes it.
    for (const Cooldown& cooldown : cooldowns)
        if (m_cooldownCount < kMaxCooldowns)
            m_cooldowns[m_cooldownCount++] = cooldown;
}

AnimationRequest AnimalSpeciesAiManager::Request(int32_t id, int32_t beginFlag, int32_t endFlag)
{
    AnimationRequest request;
    request.SetRequest(id);
    request.SetFlags(beginFlag, endFlag);
    return request;
}

void AnimalSpeciesAiManager::GetBehaviourTimerName(TavStringT* outName)
{
    if (outName)
        *outName = TavStringT(m_species.sleepTimerName);
}

int32_t AnimalSpeciesAiManager::StartBehaviourTimer()
{
    AnimalWorld* world = GetAnimal() ? GetAnimal()->GetWorld() : nullptr;
    // A timer already known to the world is left to run on, so initialising an animal again does
    // not restart its sleep cooldown.
    if (!world || world->FindEventTimer(kSleepTimerKind, m_species.sleepTimerName) != -1)
        return -1;
    return world->StartEventTimer(kSleepTimerKind, m_species.sleepTimerName, m_sleepingCooldown);
}

TargetVolume* AnimalSpeciesAiManager::GetSharedTargetVolume()
{
    AnimalWorld* world = GetAnimal() ? GetAnimal()->GetWorld() : nullptr;
    return world ? world->FindTargetVolume(m_species.sharedVolume) : nullptr;
}

TargetVolume* AnimalSpeciesAiManager::GetOwnTargetVolume()
{
    AnimalWorld* world = GetAnimal() ? GetAnimal()->GetWorld() : nullptr;
    return world ? world->FindTargetVolume(m_species.ownVolume) : nullptr;
}

AnimalFsmState* AnimalSpeciesAiManager::CreateAnimationState(AnimalFsm* inMachine, const char* name)
{
    return AnimalFsmStateAnimation::CreateWithRequest(name, inMachine, m_species.idle.Make());
}

AnimalFsmState* AnimalSpeciesAiManager::CreateTurnToTargetState(AnimalFsm* inMachine, const char* name)
{
    return AnimalFsmStateTurnToTarget::CreateWithRequests(name, inMachine, m_species.turnLeft.Make(),
                                                          m_species.turnRight.Make(), m_species.idle.Make());
}

int32_t AnimalSpeciesAiManager::CurrentTopState() const
{
    // The state is found by comparing pointers, so the index is its slot in the machine and can be
    // compared with TopState: a match in slot 2 means kPhysicalBehaviour.
    const AnimalFsmState* current = machine ? machine->GetCurrentState() : nullptr;
    if (!current)
        return -1;
    for (uint32_t i = 0; i < machine->GetStateCount(); ++i)
        if (machine->GetState(i) == current)
            return static_cast<int32_t>(i);
    return -1;
}

int AnimalSpeciesAiManager::RequestAnimatedBehaviour()
{
    return RequestState(machine, kAnimatedBehaviour, 1);
}

int AnimalSpeciesAiManager::RequestPhysicalBehaviour()
{
    return RequestState(machine, kPhysicalBehaviour, 1);
}

int AnimalSpeciesAiManager::RequestStaticBehaviour()
{
    // With no current state the index is -1, which also fails this test, so the request is refused
    // with 0.
    if (CurrentTopState() != kAnimatedBehaviour)
        return 0;
    return RequestState(machine, kStaticBehaviour, 1);
}

int AnimalSpeciesAiManager::RequestResourceAction()
{
    // Two levels are addressed: slot 1 of the top machine, then slot 4 of the machine inside it.
    return RequestSubState(machine, kAnimatedBehaviour, kDropItemState, 1);
}

int AnimalSpeciesAiManager::RequestPhysicalBehaviourUnlessStatic()
{
    // Here -1 passes, so a machine with no current state still gets the physical request.
    if (CurrentTopState() == kStaticBehaviour)
        return 0;
    return RequestState(machine, kPhysicalBehaviour, 1);
}

bool AnimalSpeciesAiManager::Initialise()
{
    // CreateMachine is pure virtual and so cannot be called from the constructor. The test keeps a
    // repeated Initialise from replacing the machine.
    if (!machine)
        machine = CreateMachine();
    InitialiseSpecies();
    StartBehaviourTimer();
    for (uint32_t i = 0; i < m_cooldownCount; ++i) {
        const Cooldown& cooldown = m_cooldowns[i];
        // A key without a timer is skipped. The duration is set before Start so that the count
        // begins with the right length.
        if (IntervalTimer* timer = GetTimer(TavHashId(cooldown.key))) {
            timer->SetDuration(cooldown.duration);
            if (cooldown.started)
                timer->Start();
        }
    }
    return true;
}
