/*
 * Answers the skating routine's questions about the rink and the Tumbo, and carries its commands
 * to the navigator, the minigames, the shared zone and the camera. Rink and Tumbo are looked up
 * afresh on each call, so one that has gone gives a neutral answer or a skipped command. The state
 * kept between calls is the camera's frame target and the link that registers it: SetFramed puts
 * the link in and out, and GetFrameTarget hands the box out only while it is in. Install comes
 * first, and Uninstall has to run before the part is destroyed.
 */
#include "GameSkatingWiring.h"

#include "GameTumboWiring.h"

#include "AIDirector.h"
#include "AnimNetworkInstance.h"
#include "BodyMotionMath.h"
#include "Camera/CameraFrameTarget.h"
#include "CameraManager.h"
#include "Character/Tumbo/Emotion/InterestTypes.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboRadar.h"
#include "CharacterNavigator.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"
#include "Minigames/Minigame_Skating.h"
#include "Routines/Routine_Skating.h"
#include "Routines/SkatingWorld.h"
#include "ShapeFilters.h"

namespace pp = platform::physics;

namespace {

Tumbo* T()
{
    return GameTumboWiring::GetTumbo();
}

// Turns a rink pointer that may have outlived its object into null. The order of the tests
// matters: Exists is asked about the pointer before IsDestroyed is called through it.
const DynamicObject* Live(const DynamicObject* object)
{
    return object && DynamicObject::Exists(object) && !object->IsDestroyed() ? object : nullptr;
}

// Null when the rink has gone, has no physics or has no root actor; callers cannot tell which.
pp::RigidActor* RootOf(const DynamicObject* rink)
{
    const DynamicObject* live = Live(rink);
    const PhysicsEntity* physics = live ? live->GetPhysics() : nullptr;
    return physics ? physics->GetRootActor() : nullptr;
}

// The slot holds this object as a CompositionPart while the routine sees it as a SkatingWorld.
// With two bases the addresses may differ, so going back from the part takes a static_cast to this
// class. In the vectors built here positions carry w = 1, while directions, sizes and offsets
// carry w = 0.
class ProgramSkatingWorld final : public SkatingWorld, public CompositionPart {
public:
    // A null rink counts as destroyed too.
    bool IsDestroyed(const DynamicObject* rink) const override { return !Live(rink); }
    QMP::Vector3 GetRinkPosition(const DynamicObject* rink) const override
    {
        const pp::Vec3 p = BodyMotion::PoseOf(RootOf(rink)).p;
        return QMP::Vector3(p.x, p.y, p.z, 1.0f);
    }
    QMP::Quat GetRinkOrientation(const DynamicObject* rink) const override
    {
        const pp::Quat q = BodyMotion::PoseOf(RootOf(rink)).q;
        return QMP::Quat(q.x, q.y, q.z, q.w);
    }
    QMP::Vector3 GetRinkSize(const DynamicObject* rink) const override
    {
        const DynamicObject* live = Live(rink);
        const PhysicsEntity* physics = live ? live->GetPhysics() : nullptr;
        if (!physics)
            return QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        pp::Vec3 centre;
        pp::Vec3 size;
        physics->GetWorldBounds(centre, size);
        // No actors: no size.
        return size.x < 0.0f ? QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f) : QMP::Vector3(size.x, size.y, size.z, 0.0f);
    }
    QMP::Vector3 GetRinkShapeOffset(const DynamicObject* rink) const override
    {
        const pp::RigidActor* root = RootOf(rink);
        float p[3];
        float q[4];
        // Just the position is used; the rotation is filled in because the call needs room for it.
        // A zero offset can mean a centred shape as well as a missing one.
        if (!root || !ShapeFilters::FirstShapePose(*root, p, q))
            return QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        return QMP::Vector3(p[0], p[1], p[2], 0.0f);
    }
    // The ice is a low slab the Tumbo steps onto: the radar is told to leave
    // it be, so that it does not shy away from it, and its shapes carry
    // filter bit 0x10, so that the body passes onto it.
    void SetRinkBoarded(DynamicObject* rink, bool on) override
    {
        if (!Live(rink))
            return;
        TumboRadar::SetObjectIgnored(rink, on);
        rink->SetShapeFilterFlag10(!on);
    }

    QMP::Vector3 GetRootPosition() const override
    {
        const Tumbo* tumbo = T();
        QMP::Vector3 p = tumbo ? tumbo->GetRootPosition() : QMP::Vector3();
        // Set after both cases, so that the answer is a point even without a Tumbo.
        p.w = 1.0f;
        return p;
    }
    QMP::Vector3 GetForward() const override
    {
        const Tumbo* tumbo = T();
        if (!tumbo)
            return QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        // The root's +z axis is flattened onto the ground and brought back to length 1. Pitched
        // down by 60 degrees it is about (0, -0.87, 0.5), which becomes (0, 0, 0.5) and then (0,
        // 0, 1).
        QMP::Vector3 f = tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
        f.y = 0.0f;
        f.w = 0.0f;
        // Looking straight up or down leaves nothing after the flattening. The negated test
        // catches a NaN as well as zero, and both fall back to +z.
        if (!(f.normalise() > 0.0f))
            return QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        return f;
    }
    bool IsStandingOn(const DynamicObject* rink) const override
    {
        const Tumbo* tumbo = T();
        const pp::RigidActor* stood = tumbo ? tumbo->GetStandingBody() : nullptr;
        // The null test on the body comes first: a Tumbo in the air and a rink without an actor
        // would otherwise compare null with null and count as standing.
        return stood && stood == RootOf(rink);
    }
    bool HasSupport() const override
    {
        const Tumbo* tumbo = T();
        return tumbo && tumbo->IsOnGround();
    }
    void AddRootOffset(const QMP::Vector3& offset, float yaw) override
    {
        GameTumboWiring::AddRootOffset(offset, yaw);
    }
    void SetPendingReact() override { GameTumboWiring::RequestReact(); }
    void SetAlternateCollisionFilter(bool on) override { GameTumboWiring::SetAlternateCollisionFilter(on); }
    bool HasSampledEvent(int32_t value) const override
    {
        const Tumbo* tumbo = T();
        const AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
        float weight = 0.0f;
        // The weight is not looked at, so an event counts however faintly its animation is blended
        // in.
        return instance && instance->GetSampledEvents().Find(-1, value, &weight) != 0;
    }

    int32_t GetNavigatorState() const override
    {
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        // A missing navigator reads the same as an idle one.
        return navigator ? navigator->GetState() : CharacterNavigator::kIdle;
    }
    void GoTo(const QMP::Vector3& goal, const QMP::Vector3& facing, uint32_t flags) override
    {
        // The flags have to be complete here, since SetMoveFlags ignores its argument; other flags
        // take a new GoTo.
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->GoTo(goal, facing, flags, 0, 0.8f, 10.0f);
    }
    // The navigator keeps the flags of the move it was given.
    void SetMoveFlags(uint32_t) override {}
    void SetDestination(const QMP::Vector3& goal, const QMP::Vector3& facing) override
    {
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->SetDestination(goal, facing);
    }
    // The frame already steps a running move (GameTumboWiring::UpdateNavigator).
    void UpdateNavigator(float) override {}
    void StopNavigator() override
    {
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->Stop();
    }

    uint32_t RegisterDestinationInterest(const QMP::Vector3& at) override
    {
        // The handle is not remembered here: the caller keeps it for MoveInterest and has to give
        // it back to UnregisterInterest.
        return GameTumboWiring::RegisterDestinationInterest(at, false);
    }
    void MoveInterest(uint32_t handle, const QMP::Vector3& at) override
    {
        Tumbo* tumbo = T();
        // The cast gives null for a handle that finds nothing and for an interest of another kind;
        // in both cases the move is dropped.
        auto* destination =
            tumbo ? dynamic_cast<Interest_Destination*>(tumbo->GetInterests().Get(InterestHandle{handle})) : nullptr;
        if (destination)
            destination->destination = at;
    }
    void UnregisterInterest(uint32_t handle) override { GameTumboWiring::UnregisterInterest(handle); }

    int32_t GetActiveMinigameType() const override { return MinigameManager::GetActiveMinigameType(); }
    void StartMinigame(int32_t type, DynamicObject* rink) override
    {
        // The item is a local, so its address holds only for the length of the call below.
        const MinigameItem item(Minigame_Skating::kRinkHandle, rink);
        MinigameManager::StartMinigame(type, &item);
    }
    void StopActiveMinigame() override { MinigameManager::StopActiveMinigame(); }
    // The glide target shows as the minigames' ring, standing where it is put.
    void ShowZone(const QMP::Vector3& at, float radius) override
    {
        const float centre[4] = {at.x, at.y, at.z, 1.0f};
        Minigame::GetSharedZone().Activate(centre, radius, 0.0f, true, false);
    }
    void HideZone() override
    {
        MinigameZone& zone = Minigame::GetSharedZone();
        // The zone is shared by the minigames, and this test does not ask who activated it: an
        // active zone is taken down whoever showed it.
        if (zone.IsActive())
            zone.Deactivate();
    }
    // While the Tumbo skates the camera frames the routine's own box: it
    // starts as the level's framing box and the camera's skating stage
    // writes its framing into it.
    void SetFramed(bool on) override
    {
        if (on) {
            // The box is copied, so what the camera writes later leaves the level's own box alone.
            // The copy comes before the registration, so that the link never offers a box from an
            // earlier ride when the level has one. Without a level target the box keeps its last
            // values.
            if (const CameraFrameTarget* level = CameraManager::GetRegistry().managerFrameTarget)
                frameTarget.box = level->box;
            frameLink.target = &frameTarget;
            CameraFrameTargetLink::Register(&frameLink);
        } else {
            CameraFrameTargetLink::Unregister(&frameLink);
        }
    }

    CameraFrameTarget frameTarget;
    // Points at frameTarget in this same object, so the part must stay at its address while the
    // link is registered.
    CameraFrameTargetLink frameLink;
};

} // namespace

SkatingWorld& GameSkatingWiring::Install(CompositionPartPtr& slot)
{
    return MadePart<ProgramSkatingWorld>(slot);
}

// The cast is unchecked: the part must be the one Install made. The link is a member of the part,
// and left registered it would be reached after the part's memory is gone. The part itself stays
// in its slot.
void GameSkatingWiring::Uninstall(CompositionPart& part)
{
    CameraFrameTargetLink::Unregister(&static_cast<ProgramSkatingWorld&>(part).frameLink);
}

CameraFrameTarget* GameSkatingWiring::GetFrameTarget(CompositionPart* part)
{
    // Casting a null part gives null, so one test after the cast covers it. The link's
    // registration doubles as the sign that the Tumbo skates; there is no separate flag to keep in
    // step.
    auto* world = static_cast<ProgramSkatingWorld*>(part);
    return world && world->frameLink.IsRegistered() ? &world->frameTarget : nullptr;
}
