/*
 * Answers the trampoline routine's questions about the world and carries out its orders, passing
 * them on to the Tumbo, its navigator, the trampoline object, the minigame or the routine
 * services. One class serves both as the world the routine acts through and as the source that
 * finds the running routine. The Tumbo and the navigator are looked up again whenever they are
 * needed and never stored, so the object can outlast them. Install must set the services before a
 * method that uses them is called.
 */
#include "GameTrampolineWiring.h"

#include "AIDirector.h"
#include "AnimNetworkBinding.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "BodyMotionMath.h"
#include "Character/Tumbo/Tumbo.h"
#include "CharacterController.h"
#include "CharacterNavigator.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "GameFingerHolds.h"
#include "GameTumboWiring.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/Minigame_Trampoline.h"
#include "PhysXUtils.h"
#include "RoutineServices.h"
#include "Routines/PlayerRoutines.h"
#include "Routines/Routine_Trampoline.h"
#include "TavRandom.h"
#include "Trampoline/Trampoline.h"
#include "VFX/RenderTrail.h"

#include <cmath>

namespace {

namespace pp = platform::physics;

// The Tumbo's trackers the routine reads: both hands, both ankles.
constexpr int32_t kTrackers[4] = {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment,
                                  Tumbo::kTrackerLeftAnkle, Tumbo::kTrackerRightAnkle};
// The most trampolines the routine looks through in one pass.
constexpr int32_t kMaxTrampolines = 16;
// The interest the routine holds on its trampoline ("AI Object").
constexpr int32_t kInterestObject = 2;
// The leg's length when the body has not been measured yet.
constexpr float kDefaultLegLength = 0.5f;

// Null when there is no Tumbo, so the methods below test the result and fall back to a neutral
// value or do nothing.
Tumbo* T()
{
    return GameTumboWiring::GetTumbo();
}

// The type check comes before the static_cast, which checks nothing itself; an object of another
// kind gives null.
const Trampoline* AsTrampoline(const DynamicObject* object)
{
    return Trampoline::IsTrampolineObject(object) ? static_cast<const Trampoline*>(object) : nullptr;
}

Trampoline* AsTrampoline(DynamicObject* object)
{
    return Trampoline::IsTrampolineObject(object) ? static_cast<Trampoline*>(object) : nullptr;
}

TrampolineMove MoveOf(const Trampoline::MoveEntry& entry)
{
    return {entry.name.c_str(), entry.networkIndex};
}

// The sync-event position of what the node plays; false without one.
bool PlayingSyncPosition(const AnimNetworkInstance& instance, uint16_t node, float* position)
{
    // A missing node is given -1 so that it fails the same test as a node reporting a negative
    // position. Zero is a valid position and returns true; on false the output keeps its old
    // value.
    const float at = node == AnimNetworkIds::kMissingNodeID ? -1.0f : instance.GetPlayingSyncEventPosition(node);
    if (at < 0.0f)
        return false;
    *position = at;
    return true;
}

// Apart from the services pointer and the list of trampolines from the last count, it keeps no
// state, so its answers follow the game as it stands at the moment of the call.
class ProgramTrampolineWorld final : public TrampolineWorld, public TrampolineRoutineSource, public CompositionPart {
public:
    TrampolineRoutineView* FindActive() override
    {
        const AIDirector* director = GameTumboWiring::Routines().GetDirector();
        AIRoutine* routine = director ? director->GetRoutine(TrampolineRoutineView::kKind) : nullptr;
        // The dynamic_cast crosses from the routine's base class to the view interface and gives
        // null if the routine does not implement it. A routine that exists but is not active also
        // counts as none.
        return routine && routine->IsActive() ? dynamic_cast<TrampolineRoutineView*>(routine) : nullptr;
    }

    bool HasFlag(FlagSet set, uint32_t flag) const override
    {
        // Indexed by the FlagSet value, so the entries must stay in the order of that enum: main,
        // destination, source, all. A new set needs its entry here too, or the lookup reads past
        // the end.
        static constexpr uint32_t kSets[] = {AnimNetworkInstance::kMainFlags, AnimNetworkInstance::kDestinationFlags,
                                             AnimNetworkInstance::kSourceFlags, AnimNetworkInstance::kAllFlags};
        const Tumbo* tumbo = T();
        return tumbo && tumbo->HasFlag(kSets[set], flag);
    }
    void Broadcast(const char* request, bool set) override
    {
        // Without a Tumbo the request is dropped, not kept for a later one.
        if (Tumbo* tumbo = T())
            tumbo->SendRequest(request, set);
    }
    void SetControlParameter(const char* name, float value) override
    {
        if (Tumbo* tumbo = T())
            tumbo->SetControlParameterByName(name, value);
    }
    float GetControlParameter(const char* name) const override
    {
        const Tumbo* tumbo = T();
        // A caller cannot tell a missing Tumbo from a parameter that is really 0.
        return tumbo ? tumbo->GetControlParameterByName(name) : 0.0f;
    }
    bool GetNodeSyncPosition(const char* node, float* position) const override
    {
        const AnimNetworkInstance* instance = Instance();
        // Instance() is only non-null when a Tumbo exists, which is why T() is used here without a
        // test of its own.
        return instance && PlayingSyncPosition(*instance, T()->Node(node), position);
    }
    bool IsNodeActive(const char* node) const override
    {
        const AnimNetworkInstance* instance = Instance();
        // Without an instance the id stays at the missing value, so the one comparison below also
        // keeps the null instance from being used.
        const uint16_t id = instance ? T()->Node(node) : AnimNetworkIds::kMissingNodeID;
        return id != AnimNetworkIds::kMissingNodeID && instance->IsNodeActive(id) != 0;
    }
    // The switch's first input as the definition wires it, or that input's
    // own first input when it has inputs.
    bool GetSwitchInputPosition(const char* switchNode, float* position) const override
    {
        const AnimNetworkInstance* instance = Instance();
        const uint16_t id = instance ? T()->Node(switchNode) : AnimNetworkIds::kMissingNodeID;
        if (id == AnimNetworkIds::kMissingNodeID)
            return false;
        // Instance() has already ruled out a null definition.
        const AnimNetworkDef& def = *instance->GetDefinition();
        uint16_t input = def.GetFirstInputNode(id);
        if (input == AnimNetworkIds::kMissingNodeID)
            return false;
        // Goes down one more level at most. If the switch's first input is node 12 and the first
        // input of 12 is node 15, node 15 is read; if 12 has no inputs, 12 itself is read.
        if (const uint16_t inner = def.GetFirstInputNode(input); inner != AnimNetworkIds::kMissingNodeID)
            input = inner;
        return PlayingSyncPosition(*instance, input, position);
    }

    QMP::Vector3 GetPosition() const override
    {
        const Tumbo* tumbo = T();
        QMP::Vector3 p = tumbo ? tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition() : QMP::Vector3();
        // The fourth component is set by hand throughout this class: 1 for a point, 0 for a
        // direction or a velocity.
        p.w = 1.0f;
        return p;
    }
    QMP::Vector3 GetVelocity() const override
    {
        const Tumbo* tumbo = T();
        QMP::Vector3 v = tumbo ? tumbo->GetJointTracker(Tumbo::kTrackerHip).GetVelocity() : QMP::Vector3();
        v.w = 0.0f;
        return v;
    }
    // Where the controller stands, at the height of the Tumbo's feet: while
    // the rig carries the body the controller keeps whatever height it had,
    // so the height it stands at is the hips' less the leg.
    QMP::Vector3 GetRootPosition() const override
    {
        const Tumbo* tumbo = T();
        QMP::Vector3 p = tumbo ? tumbo->GetRootPosition() : QMP::Vector3();
        // Only x and z come from the controller. With the hips at 1.4 and a leg of 0.5 the height
        // is 0.9, whatever height the controller reports.
        if (tumbo)
            p.y = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y - GetLegLength();
        p.w = 1.0f;
        return p;
    }
    QMP::Vector3 GetForward() const override
    {
        const Tumbo* tumbo = T();
        if (!tumbo)
            return {0.0f, 0.0f, 1.0f, 0.0f};
        QMP::Vector3 f = tumbo->GetFacing();
        // Levelled before it is normalised, so the result has unit length on the ground plane; the
        // other way round a tilted facing would come out short.
        f.y = 0.0f;
        f.w = 0.0f;
        // A facing straight up or down has no level part left and falls back to +Z. Written as a
        // negated comparison so that a length that is not a number takes the fallback too.
        if (!(f.normalise() > 0.0f))
            return {0.0f, 0.0f, 1.0f, 0.0f};
        return f;
    }
    // The controller keeps no rotation step of its own: no turn is carried
    // into a landing.
    QMP::Quat GetLastRotationStep() const override { return QMP::Quat::identity(); }
    // The hip's height above the feet: the body's first leg.
    float GetLegLength() const override
    {
        const Tumbo* tumbo = T();
        const float leg = tumbo ? tumbo->GetLimbLength(1) : 0.0f;
        // GetRootPosition takes this length off the hips' height, so a length of zero would put
        // the feet at the hips.
        return leg > 0.0f ? leg : kDefaultLegLength;
    }
    float GetTorsoUprightness() const override
    {
        const Tumbo* tumbo = T();
        return tumbo ? tumbo->GetTorsoUprightness() : 1.0f;
    }
    QMP::Vector3 GetTrackerPosition(int32_t tracker) const override
    {
        const Tumbo* tumbo = T();
        // The routine numbers its trackers 0 to 3: left hand, right hand, left ankle, right ankle.
        // Another number, or no Tumbo, gives the root position instead of failing, and StartTrail
        // relies on that.
        if (!tumbo || tracker < 0 || tracker > 3)
            return GetRootPosition();
        return tumbo->GetJointTracker(kTrackers[tracker]).GetPosition();
    }
    bool IsStandingOn(const DynamicObject* object) const override
    {
        const Tumbo* tumbo = T();
        const Trampoline* trampoline = AsTrampoline(object);
        const pp::RigidActor* stood = tumbo ? tumbo->GetStandingBody() : nullptr;
        // The body under the feet is tested for null first, so a Tumbo in the air never matches a
        // trampoline whose actor is missing. Only the trampoline's main actor counts.
        return stood && trampoline && BodyMotion::ActorOf(trampoline->GetMainActor()) == stood;
    }
    void AddRootOffset(const QMP::Vector3& offset, float yaw) override
    {
        GameTumboWiring::AddRootOffset(offset, yaw);
    }
    void AddCarriedRootOffset(const QMP::Vector3& offset, float yaw) override
    {
        if (Tumbo* tumbo = T())
            tumbo->AddCarriedRootOffset(offset, yaw);
    }
    void PlaceHips(const QMP::Vector3& hips) override
    {
        Tumbo* tumbo = T();
        const CharacterController* controller = tumbo ? tumbo->GetController() : nullptr;
        if (!controller)
            return;
        const QMP::Vector3 root = controller->GetPosition();
        const QMP::Vector3 hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        // Moves the controller by what the hips are short of the goal. With the root at (0, 1, 0),
        // the hips at (0.1, 1.6, 0) and a goal of (2, 3, 0), the root goes to (1.9, 2.4, 0). The
        // orientation is passed back unchanged, as a turn would swing the hips off the goal.
        QMP::Vector3 to(hips.x + root.x - hip.x, hips.y + root.y - hip.y, hips.z + root.z - hip.z);
        to.w = 1.0f;
        tumbo->SetBodyTransform(to, controller->GetOrientation());
    }
    void SetPendingReact() override { GameTumboWiring::RequestReact(); }
    void SetAlternateCollisionFilter(bool on) override { GameTumboWiring::SetAlternateCollisionFilter(on); }
    // Uses the services without a test, as GetCameraFacing and the two interest methods do, so
    // Install must have run.
    int32_t CountAttachedBalloons() const override { return services->CountAttachedBalloons(); }
    // TumboJuice is the competency potion: while it runs every bounce at
    // full height shows a move, with the blue trails.
    bool IsCompetencyPotionActive() const override
    {
        const Tumbo* tumbo = T();
        return tumbo && tumbo->GetConsumableTimeLeft(Tumbo::kConsumableTumboJuice) > 0.0f;
    }
    // From the camera to the Tumbo, level.
    QMP::Vector3 GetCameraFacing() const override
    {
        const QMP::Vector3 camera = services->GetCameraPosition();
        const QMP::Vector3 root = GetRootPosition();
        // The height is left out, so a camera at (0, 5, 10) and a root at the origin give (0, 0,
        // -1). A camera straight above leaves no direction, and the fallback is -Z, the reverse of
        // GetForward's +Z: with both fallbacks in use the Tumbo faces the camera.
        QMP::Vector3 f(root.x - camera.x, 0.0f, root.z - camera.z, 0.0f);
        if (!(f.normalise() > 0.0f))
            return {0.0f, 0.0f, -1.0f, 0.0f};
        return f;
    }
    float GetGravityY() const override { return PhysXUtils::GetGravityY(); }

    int32_t GetNavigatorState() const override
    {
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        // -1 is returned in place of a state when there is no navigator.
        return navigator ? navigator->GetState() : -1;
    }
    void GoTo(const QMP::Vector3& goal, const QMP::Vector3& facing, uint32_t flags) override
    {
        // The routine chooses the goal, the facing and the flags; the last three arguments are the
        // same for every walk it starts.
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->GoTo(goal, facing, flags, 0, 0.01f, 0.1f);
    }
    void SetDestination(const QMP::Vector3& goal, const QMP::Vector3& facing) override
    {
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->SetDestination(goal, facing);
    }
    void UpdateNavigator(float dt) override
    {
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->Update(dt);
    }
    void StopNavigator() override
    {
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->Stop();
    }

    // The world's trampolines, gathered afresh on every count.
    int32_t GetTrampolineCount() const override
    {
        m_trampolineCount = 0;
        // Stops storing at the limit: with 20 trampolines in the world the first 16 in list order
        // are kept and the count returned is 16.
        for (DynamicObject* object : DynamicObject::GetAllObjects())
            if (object && Trampoline::IsTrampolineObject(object) && m_trampolineCount < kMaxTrampolines)
                m_trampolines[m_trampolineCount++] = object;
        return m_trampolineCount;
    }
    // Reads the list left by the last GetTrampolineCount, so that has to be called first, and
    // again once objects may have come or gone. Before the first count every index gives null.
    DynamicObject* GetTrampoline(int32_t index) const override
    {
        return index >= 0 && index < m_trampolineCount ? m_trampolines[index] : nullptr;
    }
    int32_t GetObjectCount() const override { return static_cast<int32_t>(DynamicObject::GetAllObjects().GetCount()); }
    DynamicObject* GetObject(int32_t index) const override
    {
        const auto& all = DynamicObject::GetAllObjects();
        // The sign is tested before the cast to unsigned, which would turn -1 into a huge index.
        // Unlike GetTrampoline this reads the live list, so an index is good only while the list
        // does not change.
        return index >= 0 && index < static_cast<int32_t>(all.GetCount()) ? all[static_cast<uint32_t>(index)] : nullptr;
    }
    QMP::Vector3 GetObjectPosition(const DynamicObject* object) const override
    {
        // The object is used without a null test here and in IsDestroyed, IsUsedUp,
        // IsPlacementObject and GetObjectName; the caller must pass a live one.
        QMP::Vector3 p = object->GetPosition();
        p.w = 1.0f;
        return p;
    }
    // Objects' interests are not reachable from here yet.
    void ResetAttention(DynamicObject*) override {}
    bool IsDestroyed(const DynamicObject* object) const override { return object->IsDestroyed(); }
    bool IsUsedUp(const DynamicObject* object) const override { return object->IsUsedUp(); }
    bool IsPlacementObject(const DynamicObject* object) const override
    {
        return object->GetObjectWorld().IsSelectedInPlacement(object);
    }
    // A finger on the trampoline (a drag holds its body): the bounces pull
    // the Tumbo back towards the middle.
    bool IsBeingInteractedWith(const DynamicObject* object) const override
    {
        return GameFingerHolds::IsObjectHeld(object);
    }
    const char* GetObjectName(const DynamicObject* object) const override { return object->GetName(); }
    bool GetShape(const DynamicObject* object, TrampolineShape* out) const override
    {
        const Trampoline* trampoline = AsTrampoline(object);
        float low[3];
        float high[3];
        // The order of the tests matters: the main actor is known to exist before its bounds are
        // asked for and its pose is read below. On false the shape is left unwritten.
        if (!trampoline || !trampoline->GetMainActor() || !Trampoline::GetMainActorBounds(object, low, high))
            return false;
        // Bounds from (-1, 0, -1) to (1, 0.5, 1) give the centre (0, 0.25, 0) and the half extents
        // (1, 0.25, 1).
        out->centre = {0.5f * (low[0] + high[0]), 0.5f * (low[1] + high[1]), 0.5f * (low[2] + high[2]), 1.0f};
        out->halfExtents = {0.5f * (high[0] - low[0]), 0.5f * (high[1] - low[1]), 0.5f * (high[2] - low[2]), 0.0f};
        // The actor's own Y axis turned by its pose, so a trampoline that stands tilted reports a
        // tilted up.
        const pp::Vec3 up =
            BodyMotion::PoseOf(BodyMotion::ActorOf(trampoline->GetMainActor())).q.rotate(pp::Vec3{0.0f, 1.0f, 0.0f});
        out->up = {up.x, up.y, up.z, 0.0f};
        return true;
    }
    float GetInnerRadius(const DynamicObject* object) const override
    {
        const Trampoline* trampoline = AsTrampoline(object);
        // Zero for an object that is not a trampoline, as with the outer radius and the bounce
        // height below.
        return trampoline ? trampoline->GetInnerRadius() : 0.0f;
    }
    float GetOuterRadius(const DynamicObject* object) const override
    {
        const Trampoline* trampoline = AsTrampoline(object);
        return trampoline ? trampoline->GetOuterRadius() : 0.0f;
    }
    float GetBounceHeight(const DynamicObject* object) const override
    {
        const Trampoline* trampoline = AsTrampoline(object);
        return trampoline ? trampoline->GetBounceHeight() : 0.0f;
    }
    void SetCollisionMode(DynamicObject* object, bool frame, bool mat, bool radarVisible, bool shared) override
    {
        if (Trampoline* trampoline = AsTrampoline(object))
            trampoline->SetCollisionMode(frame, mat, radarVisible, shared);
    }
    void BeginBounce(DynamicObject* object, float strength, float period, const QMP::Vector3& point) override
    {
        // The point arrives in world space and is turned into the trampoline's local space before
        // it is handed on.
        if (Trampoline* trampoline = AsTrampoline(object))
            trampoline->BeginBounce(strength, period, trampoline->ToLocalPosition(pp::Vec3{point.x, point.y, point.z}));
    }
    void CaptureRestPosition(DynamicObject* object) override
    {
        if (Trampoline* trampoline = AsTrampoline(object))
            trampoline->CaptureRestPosition();
    }
    // The trampoline rings its own "Bounce" when a body rises off its mat.
    void PlayAudioEvent(DynamicObject*, const char*) override {}
    uint32_t RegisterObjectInterest(DynamicObject* object) override
    {
        // The handle is not stored here: the caller has to keep it, as it is what
        // UnregisterInterest takes to end this interest.
        return services->RegisterInterest(kInterestObject, false, 0.0f, 1000.0f, object);
    }
    void UnregisterInterest(uint32_t handle) override { services->UnregisterInterest(handle); }

    int32_t GetActiveMinigameType() const override { return MinigameManager::GetActiveMinigameType(); }
    void StartMinigame(int32_t type, DynamicObject* trampoline) override
    {
        // The item lives on the stack and is gone when this method returns, so its address is good
        // only during the call.
        const MinigameItem item(Minigame_Trampoline::kObjectHandle, trampoline);
        MinigameManager::StartMinigame(type, &item);
    }
    bool GetGetOnForMastery(const DynamicObject* trampoline, TrampolineGetOn* out) const override
    {
        // The entry is looked up in the minigame's data for this trampoline. Null means there is
        // none, and then false is returned with the output untouched; the move pickers below
        // follow the same rule.
        const Trampoline::GetOnEntry* entry = Minigame_Trampoline::GetGetOnForMastery(trampoline);
        if (!entry)
            return false;
        *out = {entry->networkIndex, entry->distance};
        return true;
    }
    float GetLateralBounceStrength(const DynamicObject* trampoline) const override
    {
        return Minigame_Trampoline::GetLateralBounceStrength(trampoline);
    }
    float GetLateralBounceNoise(const DynamicObject* trampoline) const override
    {
        return Minigame_Trampoline::GetLateralBounceNoise(trampoline);
    }
    bool PickItemMove(const DynamicObject* trampoline, TrampolineMove* out) override
    {
        // Takes the player as well as the trampoline, where the general and the mastery move are
        // found from the trampoline alone.
        const Trampoline::MoveEntry* entry = Minigame_Trampoline::PickItemMove(trampoline, GameTumboWiring::Player());
        if (entry)
            *out = MoveOf(*entry);
        return entry != nullptr;
    }
    bool PickGeneralMove(const DynamicObject* trampoline, TrampolineMove* out) override
    {
        const Trampoline::MoveEntry* entry = Minigame_Trampoline::PickGeneralMove(trampoline);
        if (entry)
            *out = MoveOf(*entry);
        return entry != nullptr;
    }
    bool FindMasteryMove(const DynamicObject* trampoline, TrampolineMove* out) const override
    {
        const Trampoline::MoveEntry* entry = Minigame_Trampoline::FindMasteryMove(trampoline);
        if (entry)
            *out = MoveOf(*entry);
        return entry != nullptr;
    }

    void* StartTrail(int32_t colour, float duration, int32_t tracker) override
    {
        const QMP::Vector3 at = GetTrackerPosition(tracker);
        const float p[4] = {at.x, at.y, at.z, 1.0f};
        // Colour 0 is gold and every other number is blue. The trail goes back as a void pointer,
        // and AddTrailPoint and StopTrail cast it to RenderTrail unchecked, so they must be given
        // only what this method returned.
        return RenderTrail::Start(colour == 0 ? TrailColour::Gold : TrailColour::Blue, p, duration);
    }
    void AddTrailPoint(void* trail, const QMP::Vector3& position) override
    {
        const float p[4] = {position.x, position.y, position.z, 1.0f};
        RenderTrail::AddPoint(static_cast<RenderTrail*>(trail), p);
    }
    void StopTrail(void* trail) override { RenderTrail::Stop(static_cast<RenderTrail*>(trail)); }

    float RandomFloat() override { return TavRandom::GlobalGetFloat(); }
    float RandomFloatSigned() override { return TavRandom::GlobalGetFloatSigned(); }

    // The player's routines' services: set by Install.
    RoutineServices* services = nullptr;

private:
    // Non-null only when the Tumbo, its network instance, the definition and the network all
    // exist. The node queries above lean on this and use the Tumbo and the definition without
    // testing them again.
    static const AnimNetworkInstance* Instance()
    {
        const Tumbo* tumbo = T();
        const AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
        return instance && instance->GetDefinition() && instance->GetNetwork() ? instance : nullptr;
    }

    // Mutable because the const GetTrampolineCount refills it. The pointers are borrowed, not
    // owned, and entries past the count may be left over from an earlier, longer list;
    // GetTrampoline's range test keeps them out of reach.
    mutable DynamicObject* m_trampolines[kMaxTrampolines] = {};
    mutable int32_t m_trampolineCount = 0;
};

} // namespace

TrampolineWorld& GameTrampolineWiring::Install(CompositionPartPtr& slot, RoutineServices& services)
{
    ProgramTrampolineWorld& part = MadePart<ProgramTrampolineWorld>(slot);
    // Replaced on every call. Only the address is kept, so the services must outlive the last use
    // of the world returned here.
    part.services = &services;
    return part;
}

// FindActive does not touch the services, so the source does not depend on Install having set
// them. Both functions ask for the same part type, so they must be given the same slot to share
// one object.
TrampolineRoutineSource& GameTrampolineWiring::RoutineSource(CompositionPartPtr& slot)
{
    return MadePart<ProgramTrampolineWorld>(slot);
}
