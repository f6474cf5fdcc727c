/*
 * Carries the character routines' questions and orders to the game's own systems: the Tumbo, its
 * navigator, the camera, the animals, quests, timers and story posts. Calls on the Tumbo, the
 * navigator or the camera look their target up afresh, and a missing one gives a neutral answer,
 * the base class's answer or no action. Held items and offered gestures come from the
 * routineWorlds part and cached joint samples from objectWorld; Install sets both, and it has to
 * run before a routine uses the services. The state kept from call to call is those pointers, the
 * profile and the registration of the dream callback.
 */
#include "GameRoutineServices.h"

#include "GameTumboWiring.h"
#include "GameRoutineWorlds.h"

#include "AnimNetworkInstance.h"
#include "Animal.h"
#include "AnimalManager.h"
#include "AI/AnimalAiManager.h"
#include "BallGun/BallGun.h"
#include "GameWorld.h"
#include "Balloon/Balloon.h"
#include "Character/Tumbo/Tumbo.h"
#include "Camera/Camera.h"
#include "CameraUtilities.h"
#include "CameraManager.h"
#include "Camera/CameraFrameTarget.h"
#include "AI/AIMath.h"
#include "Pathfinder.h"
#include "Interactions/InteractionList.h"
#include "ObjectRoutineWorld.h"
#include "PlayerSource.h"
#include "Renderable/GameRenderable.h"
#include "VFX/Render2DEffect.h"
#include "CharacterNavigator.h"
#include "DynamicObject/DynamicObject.h"
#include "ExtendedTouchEvent.h"
#include "HeldItem/HeldItemManager.h"
#include "Interactions/InteractionCamera.h"
#include "GameWorldSpec.h"
#include "ProfileSource.h"
#include "Progression.h"
#include "RoutineServices.h"
#include "SocialNetworkingManager.h"
#include "Currency/SleepRewards.h"
#include "Minigames/MinigameManager.h"
#include "Quests/Component/QuestComponentRoutines.h"
#include "Quests/InvestigatoryAchievement.h"
#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "Timer/GameTime.h"

#include <cstring>

namespace {

// Together with kTimerSleep this is the key of the sleep timer. Starting, finding and destroying
// it must use the same pair, or a running timer is not found again.
constexpr const char* kSleepTimerName = "sleep";
// The body's limb that is the head, as the touches number them.
constexpr int32_t kHeadLimb = 2;

// The spawned animal with its AI manager; null otherwise.
Animal* AiAnimal(RoutineServices::Animal which)
{
    // Whatever is not kChicken is answered with the squirrel, so a further animal kind needs its
    // own case here.
    Animal* animal = which == RoutineServices::kChicken ? AnimalManager::GetChicken() : AnimalManager::GetSquirrel();
    // The callers go through aiManager without a check of their own, so an animal without one has
    // to count as not there.
    return animal && animal->aiManager ? animal : nullptr;
}

// The part lives in the slot given to Install and owns none of the systems it points to.
// routineWorlds is dereferenced unchecked by the held item and gesture calls, so those depend on
// Install having run.
class ProgramRoutineServices final : public RoutineServices, public CompositionPart {
public:
    bool HasFlag(FlagSet set, uint32_t flag) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo && tumbo->HasFlag(set, flag);
    }
    bool HasSampledEvent(int32_t first, int32_t second) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        const AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
        // Without a Tumbo or a network instance the event counts as not sampled, so a routine that
        // waits for it goes on waiting.
        return instance && instance->GetSampledEvents().Find(first, second, nullptr) != 0;
    }
    void SendRequest(const char* name) override
    {
        // With no Tumbo the request is dropped, not kept for one that comes later.
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->SendRequest(name, true);
    }
    // A routine's look at what it deals with.
    uint32_t RegisterInterest(int32_t type, bool forced, float minPriority, float maxPriority,
                              DynamicObject* object) override
    {
        return GameTumboWiring::RegisterObjectInterest(type, forced, minPriority, maxPriority, object);
    }
    void UnregisterInterest(uint32_t handle) override
    {
        // Zero stands for no interest held, so a routine can unregister without knowing whether it
        // ever registered.
        if (handle != 0)
            GameTumboWiring::UnregisterInterest(handle);
    }
    void SetStateMachineState(const char* machine, const char* state) override
    {
        GameTumboWiring::Player().SetStateMachineState(machine, state);
    }
    // The routines' cached samples are the object routines' too.
    float GetCachedSampleZTravel(int32_t sample) const override
    {
        // The world is null until Install, and a sample then reads as no travel.
        return objectWorld ? objectWorld->GetCachedJointSampleZ(sample) : 0.0f;
    }
    void SetParameter(const char* name, float value) override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->SetControlParameterByName(name, value);
    }
    // The drives a routine forbids for this frame, whatever the radar or a
    // body out of action asks for.
    void SuppressDrive(uint32_t bits) override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo())
            tumbo->GetDriveStateMachine().Suppress(bits);
    }
    float GetParameter(const char* name) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // A missing Tumbo reads as 0, which the caller cannot tell from a parameter that really is
        // 0.
        return tumbo ? tumbo->GetControlParameterByName(name) : 0.0f;
    }
    QMP::Vector3 GetPosition() const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo ? tumbo->GetRootPosition() : RoutineServices::GetPosition();
    }
    QMP::Vector3 GetForward() const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // Forward is the root's own +z axis turned into the world, so an unturned Tumbo faces (0,
        // 0, 1). The w of 0 marks a direction, not a point.
        return tumbo ? tumbo->GetRootOrientation().rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f))
                     : RoutineServices::GetForward();
    }
    QMP::Vector3 GetHandPosition(int32_t hand) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        if (!tumbo)
            return RoutineServices::GetHandPosition(hand);
        // Hand 0 is the left one; every other number gives the right hand.
        return tumbo->GetJointTracker(hand == 0 ? Tumbo::kTrackerLeftHandAttachment : Tumbo::kTrackerRightHandAttachment)
            .GetPosition();
    }

    int32_t GetNavigatorState() const override
    {
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        // No navigator reads as idle, so a routine waiting for the end of a move is not held up by
        // its absence.
        return navigator ? navigator->GetState() : CharacterNavigator::kIdle;
    }
    void GoTo(const QMP::Vector3& destination, const QMP::Vector3& facing, uint32_t flags) override
    {
        // Without a navigator the order is lost, and HasNavigatorArrived stays false for as long
        // as there is none.
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->GoTo(destination, facing, flags, 0, 0.8f, 10.0f);
    }
    // The frame already steps a running move (GameTumboWiring::UpdateNavigator),
    // so a routine's step would step it twice.
    void UpdateNavigator(float) override {}
    void StopNavigator() override
    {
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->Stop();
    }
    bool HasNavigatorArrived() const override
    {
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        return navigator && navigator->HasArrived();
    }
    bool IsRootMotionRunning() const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        if (!tumbo)
            return false;
        const RootMotion& motion = tumbo->GetRootMotion();
        // The mode can still be set when the time is used up, so both are tested: with a duration
        // of 0.5 and 0.5 elapsed the motion no longer counts as running.
        return motion.mode != RootMotion::kNone && motion.elapsed < motion.duration;
    }
    bool GetNavigatorDestination(QMP::Vector3* out) const override
    {
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        // A destination exists only while the navigator is busy and its path has points. In the
        // other cases out is left as the caller had it, so the result must be tested first.
        if (!navigator || navigator->GetState() == CharacterNavigator::kIdle || navigator->GetPath().pointCount == 0)
            return false;
        *out = navigator->GetPath().end;
        return true;
    }

    const char* GetLevelName() const override
    {
        // A null name is replaced by a string, so the caller can compare the result without
        // testing it for null.
        const char* name = GameWorldSpec::GetCurrentLevelName();
        return name ? name : "";
    }
    float GetFourthWallDepth() const override { return GameWorldSpec::GetFourthWallDepth(); }
    int32_t CountAttachedBalloons() const override { return Balloon::CountAttachedBalloons(nullptr, ""); }
    void DetachAllBalloons() override { Balloon::DetachAllFrom(GameWorld::GetPlayerCharacter()); }
    void ReleaseAllBalloons() override { Balloon::ReleaseAllFrom(GameWorld::GetPlayerCharacter()); }
    QMP::Vector3 GetObjectPosition(const DynamicObject* object) const override
    {
        // A routine may still hold the pointer of an object that has gone, so Exists is asked
        // before anything is read through it. Null and gone objects get the base class's answer.
        if (!object || !DynamicObject::Exists(object))
            return RoutineServices::GetObjectPosition(object);
        QMP::Vector3 at = object->GetPosition();
        at.w = 1.0f;
        return at;
    }
    void DropHeldItem(int32_t slot, float countdown) override
    {
        // Asking for the held items can also set them up for a new Tumbo. Null comes back when
        // there is no Tumbo, and then there is nothing to drop.
        if (HeldItemManager* held = GameRoutineWorlds::GetHeldItems(*routineWorlds))
            held->DropItem(slot, countdown);
    }
    void RequestBallGunFire(DynamicObject* gun) override
    {
        // The cast gives null for a null pointer and for an object that is no BallGun, and both
        // are ignored. It reads the object's type, so a gun that is not null must still exist.
        if (auto* ballGun = dynamic_cast<BallGun*>(gun))
            ballGun->RequestFire();
    }
    void StartBallGunFiring(DynamicObject* gun) override
    {
        if (auto* ballGun = dynamic_cast<BallGun*>(gun))
            ballGun->StartFiring();
    }

    QMP::Vector3 GetCameraPosition() const override
    {
        const Camera* camera = CameraUtilities::GetMainCamera();
        if (!camera)
            return RoutineServices::GetCameraPosition();
        // The position is rebuilt with a w of 1, so that it counts as a point whatever the camera
        // keeps there.
        return QMP::Vector3(camera->position.x, camera->position.y, camera->position.z, 1.0f);
    }

    // The animals an investigation looks at: held still in their static
    // behaviour while it lasts, back to their animated one after.
    DynamicObject* FindInvestigableAnimal(Animal which) const override
    {
        ::Animal* animal = AiAnimal(which);
        // -1 means the animal has no behaviour timer at the moment. It is offered for
        // investigation only while it has one.
        return animal && animal->aiManager->FindBehaviourTimer() != -1 ? animal : nullptr;
    }
    bool AcceptInvestigation(Animal which) override
    {
        ::Animal* animal = AiAnimal(which);
        // The AI manager may refuse, and the routine learns of it here: only a nonzero answer
        // means that the animal will hold still.
        return animal && animal->aiManager->RequestStaticBehaviour() != 0;
    }
    void EndInvestigation(Animal which) override
    {
        if (::Animal* animal = AiAnimal(which))
            animal->aiManager->RequestAnimatedBehaviour();
    }

    // The walkable point `depth` metres in front of the main camera's
    // framing.
    bool GetCameraFacingPosition(float depth, QMP::Vector3& out) const override
    {
        const CameraFrameTarget* frame = CameraManager::GetNewestFrameTarget();
        const Pathfinder* mesh = GameWorld::GetPathfinder();
        // The main camera is tested although it is not used here: GetCameraPosition would
        // otherwise quietly give the base class's position, and the point would be worked out from
        // a false viewpoint.
        if (!frame || !mesh || !CameraUtilities::GetMainCamera())
            return false;
        // The near side of the framing box (its smallest z) is what the depth is given with. Only
        // a result of 1 counts as a point found, so out is to be used only on true.
        return AIMath::GetCameraFacingPosition(GetCameraPosition(), frame->box.min.z, depth, *mesh, out) == 1;
    }
    int32_t CountTouchInteractions() const override
    {
        const void* tumbo = GameWorld::GetPlayerCharacter();
        return tumbo ? InteractionList::CountInteractionsOn(tumbo) : 0;
    }
    void EnableInteractions() override { InteractionList::SetEnabled(true); }
    // A pulse around the box (the hand that asks for a high five).
    void ShowPulse(const QMP::Vector3& min, const QMP::Vector3& max) override
    {
        // The four rows are the smallest corner, the largest corner, the centre and the half size.
        // An x range from 1 to 3 gives a centre of 2 and a half size of 1. Points carry a w of 1,
        // the half size a w of 0.
        GameRenderBounds bounds{{min.x, min.y, min.z, 1.0f},
                                {max.x, max.y, max.z, 1.0f},
                                {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f, 1.0f},
                                {(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f, 0.0f}};
        RenderPulse::Create(bounds, "ENVIRONMENT", false);
    }

    bool GestureHitsHead(int32_t gesture) const override
    {
        // The gesture is found only during the call that offers it to the routine; a handle kept
        // for later finds no touch and so no head.
        const ExtendedTouchEvent* touch = GameRoutineWorlds::FindGesture(*routineWorlds, gesture);
        InteractionCamera::TouchedLimb limb;
        // The order of the tests matters: limb has no value until GetTouchedLimb has answered
        // true, so its index may only be read last.
        return touch &&
               GameRoutineWorlds::Camera(*routineWorlds)
                   .GetTouchedLimb(touch->currentPixelPosition.x, touch->currentPixelPosition.y, &limb) &&
               limb.limbIndex == kHeadLimb;
    }

    bool GetPlayerLevel(int32_t& out) const override
    {
        // Without a current profile there is no level to give, and out stays untouched.
        if (!profile->Current())
            return false;
        out = Progression::GetLevel();
        return true;
    }

    bool QuestAsksForRoutine(int32_t kind) const override
    {
        const Quest* quest = QuestManager::GetCurrentQuest();
        return quest && GameRoutineServices::FirstEnabledRequirementAsksFor(quest->GetRequirements(), kind);
    }
    void StopActiveMinigame() override { MinigameManager::StopActiveMinigame(); }
    void AwardAchievement(const QMP::Vector3& at, bool isNew, int32_t flags) override
    {
        const float position[3] = {at.x, at.y, at.z};
        InvestigatoryAchievement::Award(position, isNew, static_cast<uint32_t>(flags));
    }
    void ProcessSleepRewards() override { SleepRewards::ProcessWakeUp(); }

    bool HasSleepTimer() const override { return GameTime::HasEventTimer(kTimerSleep, kSleepTimerName); }
    float GetSleepTimerRemaining() const override
    {
        const int32_t id = GameTime::FindEventTimer(kTimerSleep, kSleepTimerName);
        // No timer and a timer with no time left both answer 0; HasSleepTimer tells the two apart.
        return id == -1 ? 0.0f : static_cast<float>(GameTime::GetTimeRemaining(id));
    }
    void StartSleepTimer(int32_t seconds) override
    {
        GameTime::StartEventTimer(kTimerSleep, seconds, kSleepTimerName, 0);
    }
    void DestroySleepTimer() override
    {
        const int32_t id = GameTime::FindEventTimer(kTimerSleep, kSleepTimerName);
        // Destroying is allowed when no timer runs; -1 is not an id and must not be passed on.
        if (id != -1)
            GameTime::DestroyEventTimer(id);
    }

    bool IsStorySharingAllowed() const override { return SocialNetworkingManager::MayPostPlayStory(); }
    void PublishStory(int32_t story) override
    {
        SocialNetworkingManager::PublishPhotoStory(story, nullptr, false, nullptr);
    }
    // The dream's markup event (values 70 and 0) of the Tumbo's network
    // posts the dream story while the player cannot see the Tumbo.
    void EnableSleepStories(bool enable) override
    {
        // Switching off goes by the handle alone, so it needs neither a Tumbo nor its network.
        if (!enable) {
            MarkupEventCallbackList::Remove(m_dreamCallback);
            return;
        }
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
        // A set handle means the callback is already registered; adding it again would post twice
        // for one dream and lose the first handle. Without a network nothing is registered or
        // remembered, so the routine has to enable the stories again later.
        if (m_dreamCallback || !instance)
            return;
        AnimEventFilter filter;
        filter.Set(kDreamEvent, 0);
        m_dreamStory.postType = kPostDream;
        m_dreamCallback = instance->GetMarkupCallbacks().Add(
            filter,
            [](MarkupEventCallbackData& record, const AnimSampledEvent&) {
                // The lambda captures nothing, so the story record reaches it through the user
                // data handed to Add.
                SocialNetworkingManager::OnStoryAnimEventOffScreen(record.userData);
            },
            &m_dreamStory);
        // The network's end destroys the record and clears the handle.
        if (m_dreamCallback)
            m_dreamCallback->owner = &m_dreamCallback;
    }

    // The routines' worlds, whose held items and offered gestures these
    // read, and the object routines' world: set by Install.
    CompositionPart* routineWorlds = nullptr;
    // Not owned, like the other two; whoever calls Install keeps them alive for as long as the
    // services are used.
    ObjectRoutineWorld* objectWorld = nullptr;
    // Starts at the empty source instead of null, so that GetPlayerLevel can ask it unchecked even
    // before Install.
    const ProfileSource* profile = &ProfileSource::None();

private:
    static constexpr int32_t kDreamEvent = 70;
    // The registered callback holds this record's address, so the record must stay where it is
    // while the callback exists.
    SocialStoryRecord m_dreamStory;
    // Not null while the callback is registered. The callback's record is given the address of
    // this member as its owner, which is one more reason why the services must not move in memory.
    MarkupEventCallbackData* m_dreamCallback = nullptr;
};

} // namespace

bool GameRoutineServices::FirstEnabledRequirementAsksFor(const std::vector<QuestComponent*>& requirements,
                                                         int32_t kind)
{
    // Null and disabled entries do not count as the first. With a disabled "routines" entry, then
    // an enabled one of kind 3, kind 3 is true and kind 4 false, whatever follows. An enabled
    // requirement of another type in front makes every kind false.
    for (const QuestComponent* component : requirements) {
        if (!component || !component->IsEnabled())
            continue;
        if (std::strcmp(component->GetRequirementType(), "routines") != 0)
            return false;
        // The cast is unchecked and rests on the type string compared just above, so the
        // comparison must stay before it.
        const auto* data = static_cast<const QuestComponentRoutinesData*>(component->GetData());
        return data && data->routineType == kind;
    }
    // Reached when the list is empty or holds no enabled requirement.
    return false;
}

RoutineServices& GameRoutineServices::Install(CompositionPartPtr& slot, CompositionPart& routineWorlds,
                                              ObjectRoutineWorld& objectWorld, const ProfileSource& profile)
{
    // A later call finds the part already made and only points it at the new worlds and profile; a
    // registered dream callback stays as it is.
    ProgramRoutineServices& part = MadePart<ProgramRoutineServices>(slot);
    part.routineWorlds = &routineWorlds;
    part.objectWorld = &objectWorld;
    part.profile = &profile;
    return part;
}
