#include "InteractionGame.h"

#include "Character/Tumbo/Tumbo.h"
#include "GameWorld.h"

namespace {

// The installed world; the harmless one when none is.
InteractionGame::World g_noGameWorld;
InteractionGame::World* g_gameWorld = &g_noGameWorld;

InteractionGame::World& Current()
{
    return *g_gameWorld;
}

} // namespace

Tumbo* InteractionGame::World::GetPlayer() const
{
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}

void InteractionGame::Install(World* world)
{
    g_gameWorld = world ? world : &g_noGameWorld;
}

InteractionGame::World& InteractionGame::Get()
{
    return Current();
}

InteractionGame::Permissions InteractionGame::GetPermissions()
{
    return Current().GetPermissions();
}

bool InteractionGame::IsPlacing()
{
    return Current().IsPlacing();
}

Interaction* InteractionGame::GetPlacementInteraction(const TouchHitRecord& record, const ExtendedTouchEvent& touch)
{
    return Current().GetPlacementInteraction(record, touch);
}

bool InteractionGame::IsSubScreenOpen()
{
    return Current().IsSubScreenOpen();
}

int32_t InteractionGame::GetBalloonMode()
{
    return Current().GetBalloonMode();
}

void InteractionGame::PlaceTimerShow(float duration, int32_t x, int32_t y)
{
    Current().PlaceTimerShow(duration, x, y);
}

void InteractionGame::PlaceTimerHide()
{
    Current().PlaceTimerHide();
}

void InteractionGame::OpenPlaceMode(DynamicObject* object)
{
    Current().OpenPlaceMode(object);
}

void InteractionGame::EndInteractiveMode()
{
    Current().EndInteractiveMode();
}

int32_t InteractionGame::GetActiveMinigame()
{
    return Current().GetActiveMinigame();
}

bool InteractionGame::IsInMinigameZone(const Vector4& point)
{
    return Current().IsInMinigameZone(point);
}

bool InteractionGame::GetMinigameZoneDepth(float* outDepth)
{
    return outDepth && Current().GetMinigameZoneDepth(outDepth);
}

void InteractionGame::AbortMinigame()
{
    Current().AbortMinigame();
}

void InteractionGame::StartTrampolineMinigame(DynamicObject* trampoline)
{
    Current().StartTrampolineMinigame(trampoline);
}

void InteractionGame::ShowRipple(float x, float y)
{
    Current().ShowRipple(x, y);
}

void InteractionGame::ApplyStimulus(int32_t emotion, float amount)
{
    Current().ApplyStimulus(emotion, amount);
}

float InteractionGame::GetEmotionLevel(int32_t emotion)
{
    return Current().GetEmotionLevel(emotion);
}

void InteractionGame::RequestBlink()
{
    Current().RequestBlink();
}

uintptr_t InteractionGame::RegisterGrabInterest(const void* dragActor)
{
    return Current().RegisterGrabInterest(dragActor);
}

void InteractionGame::UnregisterGrabInterest(uintptr_t handle)
{
    if (handle)
        Current().UnregisterGrabInterest(handle);
}

bool InteractionGame::IsAnimal(const void* entity)
{
    return entity && Current().IsAnimal(entity);
}

void InteractionGame::AnimalReactToTouch(void* animal, const ExtendedTouchEvent& touch)
{
    Current().AnimalReactToTouch(animal, touch);
}

const char* InteractionGame::GetBalloonName()
{
    const char* name = Current().GetBalloonName();
    return name ? name : "balloon_red";
}

int32_t InteractionGame::GetItemCount(const char* name)
{
    return name ? Current().GetItemCount(name) : 0;
}

void InteractionGame::AwardInvestigatory(const float position[3], bool isNew, uint32_t flags)
{
    Current().AwardInvestigatory(position, isNew, flags);
}

void InteractionGame::FireDeflectProjectile(float angle, float power)
{
    Current().FireDeflectProjectile(angle, power);
}

void InteractionGame::SetSkatingTarget(const Vector4& point)
{
    Current().SetSkatingTarget(point);
}

bool InteractionGame::IsPlacementModeOn()
{
    return Current().IsPlacementModeOn();
}

DynamicObject* InteractionGame::GetPlacementSelected()
{
    return Current().GetPlacementSelected();
}

void InteractionGame::PlacementDragBy(const float offset[3])
{
    Current().PlacementDragBy(offset);
}

void InteractionGame::SetPlacementInteraction(Interaction* interaction)
{
    Current().SetPlacementInteraction(interaction);
}
