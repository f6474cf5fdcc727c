/*
 * Each game event is handed synchronously, in a fixed order, to the systems that listen for it.
 * The numbered helpers pack their values into a local array and call Broadcast, which picks the
 * short listener list for physics contacts and the full one otherwise. Listeners run inside the
 * call, so whatever they change is visible to those after them.
 */
#include "GameEvents.h"

#include "FrameworkStandIns.h"
#include "ServicesStandIns.h"
#include "WorldStandIns.h"

namespace GameEvents {

void TraceEvent(int32_t)
{
}

void Broadcast(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Listeners then see an empty event in one form only: a null array with a count of 0.
    if (count <= 0) {
        values = nullptr;
        count = 0;
    }
    TraceEvent(id);

    // Sent for every contact of every physics step: only its listeners.
    if (id == kPhysicsContact) {
        KumbaraManager::OnGameEvent(id, values, count);
        MinigameManager::OnGameEvent(id, values, count);
        GameAudio::OnGameEvent(id, values);
        return;
    }

    if (TutorialManager::Exists())
        TutorialManager::OnGameEvent(id, values, count);
    QuestManager::OnGameEvent(id, values, count);
    KumbaraManager::OnGameEvent(id, values, count);
    CharacterEntity::OnGameEvent(id, values, count);
    MinigameManager::OnGameEvent(id, values, count);
    GameAudio::OnGameEvent(id, values);
    PlayerActivity::OnGameEvent(id, values, count);
    Metrics::OnGameEvent(id, values, count);
    // These two are called only while a user profile exists; the other listeners of this list do
    // not depend on it.
    if (UserProfile::Exists()) {
        UserStats::OnGameEvent(id, values, count);
        FtueMetrics::OnGameEvent(id, values, count);
    }
    MarketingManager::OnGameEvent(id, values, count);
    SocialNetworkingManager::OnGameEvent(id, values, count);
    Breadcrumbs::OnGameEvent(id, values, count);
    CoreItem::OnGameEvent(id, values, count);
    RateTheApp::OnGameEvent(id, values, count);
}

// The array lives on this function's stack, as in the other helpers, so a listener must copy what
// it wants to keep after the broadcast.
void Broadcast1(int32_t id, GameEventValue* value0)
{
    GameEventValue* values[] = {value0};
    Broadcast(id, values, 1);
}

void Broadcast2(int32_t id, GameEventValue* value0, GameEventValue* value1)
{
    GameEventValue* values[] = {value0, value1};
    Broadcast(id, values, 2);
}

void Broadcast3(int32_t id, GameEventValue* value0, GameEventValue* value1, GameEventValue* value2)
{
    GameEventValue* values[] = {value0, value1, value2};
    Broadcast(id, values, 3);
}

void Broadcast4(int32_t id, GameEventValue* value0, GameEventValue* value1, GameEventValue* value2,
                GameEventValue* value3)
{
    GameEventValue* values[] = {value0, value1, value2, value3};
    Broadcast(id, values, 4);
}

} // namespace GameEvents
