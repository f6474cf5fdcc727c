/*
 * Answers the Deflect routine's questions about the game and gives the deflect minigame its way
 * back to that routine. One part in the composition's slot plays both roles. It stores nothing:
 * the Tumbo, director, minigame and pathfinder are looked up at each call, and a missing one gives
 * a neutral answer such as false, zero or null.
 */
#include "GameDeflectWiring.h"

#include "AIDirector.h"
#include "AnimNetworkInstance.h"
#include "Character/Tumbo/Tumbo.h"
#include "GameTumboWiring.h"
#include "GameWorld.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"
#include "Minigames/Minigame_Deflect.h"
#include "Pathfinder.h"
#include "Projectile/DeflectData.h"
#include "Routines/PlayerRoutines.h"
#include "Routines/Routine_Deflect.h"
#include "VFX/RenderTrail.h"

namespace {

Tumbo* T()
{
    return GameTumboWiring::GetTumbo();
}

const DeflectSpecial* Special(int32_t index)
{
    // With three specials, indexes 0 to 2 give an entry, while -1 and 3 give null. Callers turn
    // that null into an empty name or a joint count of zero.
    return index >= 0 && static_cast<uint32_t>(index) < DeflectData::GetSpecialCount() ? DeflectData::GetSpecial(index)
                                                                                        : nullptr;
}

// The player's director's Deflect routine; null without one.
AIRoutine* PlayerDeflectRoutine()
{
    const AIDirector* director = GameTumboWiring::Routines().GetDirector();
    return director ? director->GetRoutine(DeflectRoutineView::kKind) : nullptr;
}

class ProgramDeflectWorld final : public DeflectWorld, public DeflectRoutineSource, public CompositionPart {
public:
    // A cast of null gives null, so a missing routine and one of another type look the same to the
    // caller.
    DeflectRoutineView* Find() override { return dynamic_cast<DeflectRoutineView*>(PlayerDeflectRoutine()); }
    DeflectRoutineView* FindActive() override
    {
        AIRoutine* routine = PlayerDeflectRoutine();
        // Unlike Find, this answers null for a routine that exists but is not running.
        return routine && routine->IsActive() ? dynamic_cast<DeflectRoutineView*>(routine) : nullptr;
    }

    bool IsMinigameActive() const override { return MinigameManager::GetActiveMinigameType() == kMinigameDeflect; }
    float GetMinigameCompetency() const override
    {
        const Minigame* minigame = MinigameManager::GetActiveMinigame();
        return minigame ? minigame->ComputeCompetency() : 0.0f;
    }
    void MoveTargetZone(const QMP::Vector3& centre) override
    {
        const float point[4] = {centre.x, centre.y, centre.z, 1.0f};
        Minigame_Deflect::GetDeflectZone().SetCentre(point);
    }
    bool GetNearestPointDistance(const QMP::Vector3& point, float* distance) const override
    {
        const Pathfinder* pathfinder = GameWorld::GetPathfinder();
        const float position[3] = {point.x, point.y, point.z};
        float nearest[3];
        // Without a pathfinder the distance is left unwritten, so the caller may read it only
        // after a true answer. The nearest point itself is dropped.
        return pathfinder && pathfinder->GetNearestPointDistance(position, nearest, distance) == 1;
    }
    int32_t GetSpecialCount() const override { return static_cast<int32_t>(DeflectData::GetSpecialCount()); }
    const char* GetSpecialName(int32_t index) const override
    {
        const DeflectSpecial* special = Special(index);
        return special ? special->special.CStr() : "";
    }
    int32_t GetSpecialJoints(int32_t index, const char* out[2]) const override
    {
        const DeflectSpecial* special = Special(index);
        if (!special)
            return 0;
        // The names are borrowed from the special's own strings. With a single joint the second
        // entry is not written, so callers must go by the returned count: 0, 1 or 2.
        out[0] = special->kinetraJoint.CStr();
        if (!special->hasKinetraJoint2)
            return 1;
        out[1] = special->kinetraJoint2.CStr();
        return 2;
    }
    bool HasSampledEvent(int32_t value) const override
    {
        const Tumbo* tumbo = T();
        const AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
        float weight = 0.0f;
        // Find needs somewhere to put the weight, but only whether the event was found is passed
        // on.
        return instance && instance->GetSampledEvents().Find(-1, value, &weight) != 0;
    }
    QMP::Vector3 GetTrackerPosition(int32_t tracker) const override
    {
        const Tumbo* tumbo = T();
        // An index outside the Tumbo's trackers, or no Tumbo, gives the world's origin, so the
        // lookup below gets only an index in range.
        if (!tumbo || tracker < 0 || tracker >= Tumbo::kNumTrackers)
            return QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        return tumbo->GetJointTracker(tracker).GetPosition();
    }
    void* StartTrail(int32_t colour, float duration, const QMP::Vector3& at) override
    {
        const float p[4] = {at.x, at.y, at.z, 1.0f};
        // Colour 0 is gold and every other value is blue.
        return RenderTrail::Start(colour == 0 ? TrailColour::Gold : TrailColour::Blue, p, duration);
    }
    void AddTrailPoint(void* trail, const QMP::Vector3& at) override
    {
        const float p[4] = {at.x, at.y, at.z, 1.0f};
        RenderTrail::AddPoint(static_cast<RenderTrail*>(trail), p);
    }
    void StopTrail(void* trail) override { RenderTrail::Stop(static_cast<RenderTrail*>(trail)); }
};

} // namespace

DeflectWorld& GameDeflectWiring::Install(CompositionPartPtr& slot)
{
    return MadePart<ProgramDeflectWorld>(slot);
}

DeflectRoutineSource& GameDeflectWiring::RoutineSource(CompositionPartPtr& slot)
{
    // This makes the part too if the slot is still empty, so Install and RoutineSource may come in
    // either order.
    return MadePart<ProgramDeflectWorld>(slot);
}
