#include "GameQuestQueries.h"

#include "CameraManager.h"
#include "DynamicObject/DynamicObject.h"
#include "Balloon/Balloon.h"
#include "GameWorldSpec.h"
#include "Quests/Component/QuestComponent.h"

namespace {

// What the quests' requirements ask of the world.
class ProgramQuestQueries final : public QuestComponentGame, public CompositionPart {
public:
    ~ProgramQuestQueries() override { QuestComponent::SetGame(nullptr); }
    // An event's object is a world object only while the world lists it.
    const char* GetSpecName(const void* object) override
    {
        const auto* candidate = static_cast<const DynamicObject*>(object);
        return candidate && DynamicObject::Exists(candidate) ? candidate->GetSpecificationName() : nullptr;
    }
    bool IsPlacingBalloon() override { return Balloon::GetMode() == 1; }
    const Camera* GetPhotoCamera() override { return CameraManager::GetRegistry().mainCamera; }
    // The environment requirements read the world's current level.
    const char* GetCurrentLevelName() override { return GameWorldSpec::GetCurrentLevelName(); }
};

} // namespace

void GameQuestQueries::Install(CompositionPartPtr& slot)
{
    QuestComponent::SetGame(&MadePart<ProgramQuestQueries>(slot));
}
