/*
 * Answers the walk-through's questions about the player's character and carries out its orders,
 * through one object that Install hands to Onboarding. Each call looks up the Tumbo, its director,
 * the main camera and the walkable mesh afresh, so no pointer to them is held from one call to the
 * next. When something needed is absent, questions get false or -1 and orders do nothing. Walks
 * and the high five go through the director, while placing and the entrance state act on the
 * character or its network directly.
 */
#include "GameOnboardingWiring.h"

#include "GameTumboWiring.h"

#include "AI/AIMath.h"
#include "AIDirector.h"
#include "AnimNetworkBinding.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "Camera/Camera.h"
#include "Camera/CameraFrameTarget.h"
#include "CameraManager.h"
#include "Character/Tumbo/Tumbo.h"
#include "CharacterNavigator.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "GameWorld.h"
#include "Interactions/InteractionList.h"
#include "Pathfinder.h"
#include "TouchManager.h"
#include "Tutorial/Onboarding.h"

#include "TavDebug.h"
#include "TavRandom.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {
// Named apart: the program is built a folder at a time.
namespace onboardingworld {

constexpr const char* kCoconutSpec = "Media/Objects/Fluff/Fruit/Coconut/Coconut.spec";
constexpr int32_t kCoconutCount = 3;
// How far around the character's feet the coconuts land, metres.
constexpr float kCoconutSpread = 0.9f;
// Near enough to a start position, metres squared in the horizontal plane.
constexpr float kNearSquared = 0.16f;
// The walk speed parameter the director takes with a walk.
constexpr float kWalkParameter = 100.0f;

// The fourth component is 0 because this is a direction; positions made by Point carry 1.
const QMP::Vector3 kFacingForward(0.0f, 0.0f, 1.0f, 0.0f);

// Only the first three floats are read; the fourth is replaced by 1 whatever the caller passed.
QMP::Vector3 Point(const float position[4])
{
    return QMP::Vector3(position[0], position[1], position[2], 1.0f);
}

// The flag's number in the network's flag sets; the count for a name that
// is no flag.
uint32_t FlagNamed(const char* name)
{
    // The match is exact, case included. Callers must compare the result with the count before
    // using it as a flag number.
    for (uint32_t flag = 0; flag < ANIMATION_STATE_FLAG_COUNT; ++flag)
        if (std::strcmp(GetAnimationStateFlagName(flag), name) == 0)
            return flag;
    return ANIMATION_STATE_FLAG_COUNT;
}

// Leaves out untouched when it answers false, so callers must test the result before reading the
// point.
bool MainCameraPosition(QMP::Vector3* out)
{
    const Camera* camera = CameraManager::GetRegistry().mainCamera;
    if (!camera)
        return false;
    *out = QMP::Vector3(camera->position.x, camera->position.y, camera->position.z, 1.0f);
    return true;
}

// The walkable point `depth` metres in front of the main camera's framing.
bool CameraFacingPoint(float depth, QMP::Vector3* out)
{
    QMP::Vector3 camera;
    const CameraFrameTarget* frame = CameraManager::GetNewestFrameTarget();
    const Pathfinder* mesh = GameWorld::GetPathfinder();
    if (!frame || !mesh || !MainCameraPosition(&camera))
        return false;
    // Only a result of 1 counts as a point found.
    return AIMath::GetCameraFacingPosition(camera, frame->box.min.z, depth, *mesh, *out) == 1;
}

class ProgramOnboardingWorld final : public OnboardingWorld, public CompositionPart {
public:
    bool HasCharacter() const override { return GameTumboWiring::GetTumbo() != nullptr; }

    bool HasCharacterFlag(const char* name) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        const uint32_t flag = name ? FlagNamed(name) : ANIMATION_STATE_FLAG_COUNT;
        // A null name and an unknown name both arrive here as the count, and the range test stops
        // them before HasFlag is asked.
        return tumbo && flag < ANIMATION_STATE_FLAG_COUNT && tumbo->HasFlag(AnimNetworkInstance::kAllFlags, flag);
    }

    int32_t GetRoutineKind() const override
    {
        const AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo());
        // -1 means there is no director, so callers must not take it for a routine.
        return director ? director->GetCurrentRoutineKind() : -1;
    }

    void ForceEntrance() override
    {
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        AnimNetworkInstance* network = tumbo ? tumbo->GetNetworkInstance() : nullptr;
        if (!network)
            return;
        const uint16_t machine = tumbo->Node("AnimationStates");
        const uint16_t entrance = tumbo->Node("AnimationStates|Entrance");
        // Both nodes are checked before the state is set, since a network without either one has
        // nothing to switch.
        if (machine == AnimNetworkIds::kMissingNodeID || entrance == AnimNetworkIds::kMissingNodeID) {
            if (!m_entranceMissingLogged)
                TavDebug::Printf("Onboarding: the character's network has no entrance state");
            // This is never cleared, so the message is printed at most once in this object's life,
            // however often the entrance is forced.
            m_entranceMissingLogged = true;
            return;
        }
        network->SetStateMachineState(machine, entrance);
    }

    void SendRequest(const char* request) override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->SendRequest(request, true);
    }

    void PlaceAtEntry() override
    {
        const AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo());
        QMP::Vector3 camera;
        if (!director || !MainCameraPosition(&camera))
            return;
        // The offset counts from the eye, which stands outside the
        // courtyard's fourth wall: the character enters on the walkable
        // floor nearest that point, not in the air behind the wall.
        const QMP::Vector3& entry = director->GetPlacement().entryPosition;
        // x and z are offsets taken away from the camera, but y is used as an absolute height. A
        // camera at (2, 5, 10) with an entry of (0.5, 0, 4) gives (1.5, 0, 6).
        float at[4] = {camera.x - entry.x, entry.y, camera.z - entry.z, 1.0f};
        if (const Pathfinder* mesh = GameWorld::GetPathfinder()) {
            float onFloor[3];
            // If there is no mesh, or the search finds nothing, the unsnapped point above is used
            // as it stands.
            if (mesh->FindNearestPoly(at, onFloor) == 1) {
                at[0] = onFloor[0];
                at[1] = onFloor[1];
                at[2] = onFloor[2];
            }
        }
        PlaceCharacter(at);
    }

    void PlaceCharacter(const float position[4]) override
    {
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        if (!tumbo)
            return;
        // The body and the reset get the same pose; keep the two in step. The identity rotation
        // drops whatever heading the character had.
        tumbo->SetBodyTransform(Point(position), QMP::Quat::identity());
        tumbo->Reset(Point(position), QMP::Quat::identity());
    }

    void WalkTo(const float position[4]) override
    {
        if (AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo()))
            director->RequestMoveTo(Point(position), kFacingForward, false, kWalkParameter, FLT_MAX);
    }

    bool IsNear(const float position[4]) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        if (!tumbo)
            return false;
        const QMP::Vector3 at = tumbo->GetRootPosition();
        const float dx = at.x - position[0];
        const float dz = at.z - position[2];
        // The radius is 0.4 m, compared squared to spare a square root. Offsets of 0.3 and 0.2
        // give 0.13, which is near; 0.3 and 0.3 give 0.18, which is not. Height is ignored.
        return dx * dx + dz * dz < kNearSquared;
    }

    bool IsRoutineTargetAt(const float position[4]) const override
    {
        const AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo());
        return director && director->IsRoutineTargetAt(Point(position));
    }

    bool GetCameraFacingZ(float depth, float* outZ) const override
    {
        QMP::Vector3 point;
        if (!CameraFacingPoint(depth, &point))
            return false;
        *outZ = point.z;
        return true;
    }

    void MoveInFrontOfCamera() override
    {
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        AIDirector* director = AIDirector::Of(tumbo);
        const CharacterNavigator* navigator = director ? director->GetNavigator() : nullptr;
        // A walk is asked for only when the character is wholly at rest: navigator, routine and
        // both animation flags. A director without a navigator does not block it. HasCharacterFlag
        // is true only with a Tumbo present, which covers its use further down.
        if (!director || (navigator && navigator->GetState() != CharacterNavigator::kIdle) ||
            director->GetCurrentRoutineKind() != RoutineKind::kIdle || !HasCharacterFlag("IDLE") ||
            !HasCharacterFlag("IDLE_IDLE"))
            return;
        QMP::Vector3 camera;
        if (!MainCameraPosition(&camera))
            return;
        const float depth = director->GetPlacement().distance[TumboPositioning::kOnBoardingZ];
        // Distance is measured along z alone, so standing off to one side never starts a walk.
        // With a depth of 3 and the camera at z 10, a character at 7.5 stays and one at 5 walks.
        if (std::fabs(tumbo->GetRootPosition().z - camera.z) <= depth)
            return;
        QMP::Vector3 point;
        if (CameraFacingPoint(depth, &point))
            director->RequestMoveTo(point, kFacingForward, false, kWalkParameter, FLT_MAX);
    }

    void RequestHighFive() override
    {
        if (AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo()))
            director->RequestHighFive();
    }

    void PlaceCoconuts() override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        if (!tumbo)
            return;
        DynamicObjectSpecification* spec = DynamicObjectSpecification::GetSpecification(kCoconutSpec);
        if (!spec) {
            TavDebug::Printf("Onboarding: no object file %s; no coconuts", kCoconutSpec);
            return;
        }
        const QMP::Vector3 at = tumbo->GetRootPosition();
        // x and z are drawn separately: draws of 0.5 and -1 land a coconut 0.45 m along x and -0.9
        // m along z from the feet.
        for (int32_t i = 0; i < kCoconutCount; ++i) {
            const float x = at.x + TavRandom::GlobalGetFloatSigned() * kCoconutSpread;
            const float z = at.z + TavRandom::GlobalGetFloatSigned() * kCoconutSpread;
            // The height is 0 whatever the character's own. Nothing records the objects made, so a
            // second call adds three more.
            DynamicObject::CreateFromSpecification(spec, platform::physics::Transform(platform::physics::Vec3{x, 0.0f, z}));
        }
    }

    bool IsScreenTouched() const override { return !TouchManager::IsEmpty(); }

    bool IsCharacterTouched() const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo && InteractionList::IsObjectInteracted(tumbo);
    }

private:
    bool m_entranceMissingLogged = false;
};

} // namespace onboardingworld
} // namespace

void GameOnboardingWiring::Install(CompositionPartPtr& slot)
{
    onboardingworld::ProgramOnboardingWorld& part = MadePart<onboardingworld::ProgramOnboardingWorld>(slot);
    // Onboarding is given a bare pointer to the part, so the slot must keep the part until
    // Uninstall has run.
    Onboarding::SetWorld(&part);
}

// Clears only the pointer; the part stays in its slot for the slot's owner to release afterwards.
void GameOnboardingWiring::Uninstall()
{
    Onboarding::SetWorld(nullptr);
}
