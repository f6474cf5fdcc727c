#include "GameListeners.h"

#include "Breadcrumbs.h"
#include "Character/CharacterEntity.h"
#include "Core/CoreItem.h"
#include "DynamicObject/CustomBehaviour.h"
#include "FtueMetrics.h"
#include "GameAudioWorld.h"
#include "Audio/EntityAudio.h"
#include "Kumbara/KumbaraManager.h"
#include "MarketingManager.h"
#include "Metrics.h"
#include "Minigames/MinigameManager.h"
#include "PhysicsContact.h"
#include "PlayerActivity.h"
#include "Quests/QuestManager.h"
#include "RateTheApp.h"
#include "SocialNetworkingManager.h"
#include "Tutorial/TutorialManager.h"
#include "UserProfile.h"
#include "UserStats.h"

namespace GameListeners {

namespace {

// Whether the world's previous step holds a record joining the contact's
// two actors.
bool PushedBefore(const PhysicsContact& contact)
{
    const PhysicsContactList* list = PhysicsContacts::GetWorldList();
    if (!list)
        return false;
    for (const PhysicsContact& c : list->GetPrevious())
        if (c.Joins(contact.actors[0], contact.actors[1]))
            return true;
    return false;
}

// Every contact of the physics step sounds through the entities' audio.
void GameAudioListener(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id != GameEvents::kPhysicsContact || count < 1)
        return;
    const auto* value = dynamic_cast<const GameEventPointer*>(values[0]);
    const auto* contact = value ? static_cast<const PhysicsContact*>(value->value) : nullptr;
    if (!contact)
        return;
    AudioContact sound = GameAudioWorld::SoundOf(*contact);
    // The kit finds a touch on the step two shapes come within the contact
    // margin, before anything pushes, and points without a push are not
    // recorded: the step a body strikes on carries no first touch. For the
    // sounds a pair's touch begins where it pushed at nothing the step
    // before.
    if (!PushedBefore(*contact))
        sound.pairFlags |= AudioContact::kTouchFound;
    GameAudio::PlayContactSounds(sound);
}

// The tutorial hears events only while it exists; the player's statistics
// and first-session metrics only while there is a profile. Only the three
// that react to contacts hear the physics-contact event.
constexpr GameEvents::Listener kTable[] = {
    {TutorialManager::OnGameEvent, TutorialManager::IsRunning, false},
    {QuestManager::OnGameEvent, nullptr, false},
    {KumbaraManager::OnGameEvent, nullptr, true},
    {CharacterEntity::OnGameEvent, nullptr, false},
    {MinigameManager::OnGameEvent, nullptr, true},
    {GameAudioListener, nullptr, true},
    {PlayerActivity::OnGameEvent, nullptr, false},
    {Metrics::OnGameEvent, nullptr, false},
    {UserStats::OnGameEvent, UserProfile::Exists, false},
    {FtueMetrics::OnGameEvent, UserProfile::Exists, false},
    {MarketingManager::OnGameEvent, nullptr, false},
    {SocialNetworkingManager::OnGameEvent, nullptr, false},
    {Breadcrumbs::OnGameEvent, nullptr, false},
    {CoreItem::OnGameEvent, nullptr, false},
    {RateTheApp::OnGameEvent, nullptr, false},
    // An object placed starts its custom behaviour.
    {CustomBehaviourTrigger::OnGameEvent, nullptr, false},
};

} // namespace

std::span<const GameEvents::Listener> Table()
{
    return kTable;
}

void Install()
{
    GameEvents::SetListeners(kTable);
}

} // namespace GameListeners
