#include "GameQuestQueries.h"

#include "CameraManager.h"
#include "DynamicObject/DynamicObject.h"
#include "Balloon/Balloon.h"
#include "Quests/Component/QuestComponentInteraction.h"
#include "Quests/Component/QuestComponentToys.h"
#include "Quests/Component/QuestComponentUi.h"

void GameQuestQueries::Install()
{
    // An event's object is a world object only while the world lists it.
    QuestComponentInteraction::SetSpecNameQuery([](const void* object) -> const char* {
        const auto* candidate = static_cast<const DynamicObject*>(object);
        return candidate && DynamicObject::Exists(candidate) ? candidate->GetSpecificationName() : nullptr;
    });
    QuestComponentBalloon::SetPlacementQuery([] { return Balloon::GetMode() == 1; });
    QuestComponentUi::SetMainCameraQuery([]() -> const Camera* { return CameraManager::GetRegistry().mainCamera; });
}
