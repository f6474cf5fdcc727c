/*
 * Connects the balloons, the touch interactions, the ball gun, the snow machine, the ice rink and
 * the awning to the rest of the game through adapter classes that implement the interfaces those
 * objects call. Worlds owns the adapters and the factories that point at them; Install registers
 * them and Remove takes the registrations back, so Worlds must live from one to the other. Code
 * that needs the player looks it up at the call instead of keeping a pointer, and a missing player
 * gives a neutral answer or no action. The functions at the end place objects in the world, move
 * and draw the balloons' strings, and start balloons in the hands or at the last tap.
 */
#include "GameBalloonWiring.h"

#include "Awning/Awning.h"
#include "Tool/Tool.h"
#include "BallGun/BallGun.h"
#include "Balloon/Balloon.h"
#include "Balloon/BalloonWorld.h"
#include "Balloon/BalloonShape.h"
#include "VFX/GameRenderSpecialEffects.h"
#include "Collectable.h"
#include "InventoryItem.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "TavDictionary.h"
#include <map>
#include "GameRenderEnvironment.h"
#include "GameStateFunctions.h"
#include "IceRink/IceRink.h"
#include "AIDirector.h"
#include "BodyMotion.h"
#include "Routines/Routine_Investigate.h"
#include "Routines/Routine_Skating.h"
#include "Particle/ParticleEffectFalling.h"
#include "SnowMachine/SnowMachine.h"
#include "Character/Tumbo/TumboCustomBehaviour.h"
#include "GameWorldSpec.h"
#include "Camera/Camera.h"
#include "CameraUtilities.h"
#include "Character/CharacterEntity.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboQueries.h"
#include "Character/Tumbo/TumboRadar.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameCustomBehaviourWiring.h"
#include "GameRenderWiring.h"
#include "GameWorld.h"
#include "Renderable/RenderObject/BalloonRenderable.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "Interactions/BalloonInteraction.h"
#include "Interactions/InteractionList.h"
#include "InventoryManager.h"
#include "ProfileSource.h"
#include "ShoppingInventory.h"
#include "ShoppingItem.h"
#include "SubScreenInventory.h"
#include "UserProfile.h"
#include "VFX/RenderParticle.h"

#include "TavDevice.h"

#include <vector>
#include <memory>

namespace pp = platform::physics;

namespace {

// A joint whose local pose the game sets (no animation takes it back).
constexpr int32_t kAwningJointOverridden = 0x4;

// The cast gives null both when there is no player character and when it is not a Tumbo, so
// callers have one pointer to test.
Tumbo* Player()
{
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}

// Null when there is no Tumbo, no name, or no part that fits (a negative index).
pp::RigidActor* PartActor(const char* name)
{
    const Tumbo* tumbo = Player();
    if (!tumbo || !name)
        return nullptr;
    // A balloon tied to the middle of a rig with no middle part of its own
    // hangs from the chest.
    const int32_t index = TumboQueries::BodyRigPartOrNearestTrunkIndex(*tumbo, name);
    return index >= 0 ? TumboQueries::BodyRigPartActor(*tumbo, index) : nullptr;
}

// Zero stands for "no Tumbo", so a caller must not divide by the result untested.
float BodyMass()
{
    const Tumbo* tumbo = Player();
    return tumbo ? TumboQueries::BodyRigMass(*tumbo) : 0.0f;
}

// Null without a director, without a skating routine, or when the routine is of another class. The
// routine is found whether or not it is the one running now; IsSkating makes that distinction.
Routine_Skating* SkatingRoutine()
{
    const AIDirector* director = AIDirector::Of(Player());
    return director ? dynamic_cast<Routine_Skating*>(director->GetRoutine(RoutineKind::kSkating)) : nullptr;
}

// The snow machine reaches the Tumbo's custom behaviour, the falling snow,
// the decorations and the smoke transition here.
class ProgramSnowMachineWorld final : public SnowMachineWorld {
public:
    void CharacterGoToIdle() override
    {
        if (Tumbo* tumbo = Player())
            tumbo->GetCustomBehaviour().GoToIdle(1);
    }
    void CharacterPlayAnimation(int32_t animation, float wait) override
    {
        if (Tumbo* tumbo = Player())
            tumbo->GetCustomBehaviour().PlayAnimation(animation, wait, 1);
    }
    void* CreateSnow(const FallingSnowDescription& description) override
    {
        return GameCustomBehaviourWiring::CreateSnow(description);
    }
    void SetSnowRunning(void* effect, bool running) override
    {
        // The cast is unchecked: effect has to be the pointer CreateSnow gave out, and not null.
        static_cast<ParticleEffectFalling*>(effect)->SetRunning(running);
    }
    void DestroySnow(void* effect) override { GameCustomBehaviourWiring::DestroySnow(effect); }
    // This is one static switch for the whole environment, so with several callers the last one
    // decides.
    void ShowDecorations(bool show) override { GameRenderEnvironment::showDecorations = show; }
    // The smoke overlay is the game's one smoke movie: it covers the view,
    // fades, and the movie's "SmokeCleared" unloads it (so the machine holds
    // no movie of its own).
    bool StartSmoke() override
    {
        GameStates::StartSmokeTransition();
        // False does not mean that the smoke failed to start.
        return false;
    }
};

// The rink reaches the character's Skating routine through its director.
class ProgramIceRinkWorld final : public IceRinkWorld {
public:
    void SetRink(DynamicObject* object) override
    {
        if (auto* skating = SkatingRoutine())
            skating->SetRink(object);
    }
    bool IsSkating() const override
    {
        const AIDirector* director = AIDirector::Of(Player());
        // Compares the kind of the routine running now; asking SkatingRoutine() would also say yes
        // while the character does something else.
        return director && director->GetCurrentRoutineKind() == RoutineKind::kSkating;
    }
    void SetSkatingTarget(const float position[3]) override
    {
        if (auto* skating = SkatingRoutine())
            skating->SetTarget(QMP::Vector3(position[0], position[1], position[2]));
    }
    void RequestSkating() override
    {
        if (AIDirector* director = AIDirector::Of(Player()))
            director->RequestSkating();
    }
    // Whatever holds the character lets go before it is put on the ice.
    void PrepareCharacter(DynamicObject*) override
    {
        if (Tumbo* tumbo = Player())
            InteractionList::EndInteractionsWithEntity(tumbo);
    }
};

void InstallSnowMachine(SnowMachineFactory& machines, IceRinkFactory& rinks)
{
    machines.Register();
    rinks.Register();
}

// The awning's corners are joints of its model's skeleton: bound by name,
// each at rest where the model puts it, and moved along the awning's up
// axis (in the model's own space) by the wobble.
class ProgramAwningModel final : public Awning::Model {
public:
    explicit ProgramAwningModel(CompositionPart* render) : m_render(render) {}
    // Finds a corner's joint and its rest place. Both outputs are written only on success; false
    // means that the awning has no renderer, opaque model or skeleton at this moment, or that no
    // joint has the name.
    bool BindJoint(const DynamicObject* awning, const char* name, int32_t* outIndex, pp::Vec3* outRest) override
    {
        Tav3dSkeletonInstance* skeleton = Skeleton(awning);
        if (!skeleton)
            return false;
        skeleton->UpdateWorldTransforms();
        const int32_t joint = skeleton->FindJoint(name);
        if (joint < 0)
            return false;
        // This is the joint's local translation, the same field ApplyCorners writes. Bind before
        // the first wobble, or a displaced place is taken for the rest.
        const float* rest = skeleton->joints[static_cast<size_t>(joint)].translation;
        *outIndex = joint;
        *outRest = pp::Vec3{rest[0], rest[1], rest[2]};
        return true;
    }
    void ApplyCorners(DynamicObject* awning, const std::array<Awning::Corner, Awning::kCorners>& corners,
                      const pp::Vec3& up) override
    {
        Tav3dSkeletonInstance* skeleton = Skeleton(awning);
        const PhysicsEntity* physics = awning->GetPhysics();
        if (!skeleton || !physics)
            return;
        const pp::Quat q = physics->GetRootOrientation();
        // The up axis comes in world space, while the joints' translations are in the model's;
        // undoing the root's rotation converts it. For an awning turned 90 degrees about z, world
        // up (0, 1, 0) becomes (1, 0, 0).
        const pp::Vec3 local = q.rotateInv(up);
        for (const Awning::Corner& corner : corners) {
            // A corner without a valid joint is passed over, and the others still move.
            if (corner.joint < 0 || corner.joint >= skeleton->jointCount)
                continue;
            Tav3dJointInstance& joint = skeleton->joints[static_cast<size_t>(corner.joint)];
            // Computed from the rest place each time and not from the current one, so offsets do
            // not add up: with a rest height of 2, up along y and an offset of 0.1, the corner is
            // at 2.1 however often this runs.
            const pp::Vec3 at = corner.rest + local * corner.offset;
            joint.translation[0] = at.x;
            joint.translation[1] = at.y;
            joint.translation[2] = at.z;
            joint.flags |= kAwningJointOverridden;
        }
        // The loop writes local translations only; the world transforms are worked out again once,
        // after the last corner.
        skeleton->UpdateWorldTransforms();
    }

private:
    // Goes from the object to its renderer, to the first opaque instance, to the skeleton, and
    // gives null at the first one lacking. The result is not kept between calls, so a model that
    // is replaced leaves no stale pointer here.
    Tav3dSkeletonInstance* Skeleton(const DynamicObject* awning) const
    {
        GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(m_render, awning);
        Tav3dInstance* model = renderer ? renderer->GetFirstInstance(GameRenderable::kOpaquePass) : nullptr;
        return model ? model->skeletonInstance : nullptr;
    }

    // Not owned; it is used to look renderers up.
    CompositionPart* m_render;
};

// The ball gun reaches placement, the Tumbo's trackers, the balls it fires,
// the inventory, the shop and the coins here.
class ProgramBallGunWorld final : public BallGunWorld {
public:
    // The head is 0.6 above the root along the world's y axis, however the gun leans: a root at
    // (2, 0, 5) gives (2, 0.6, 5).
    bool GetHeadPosition(const DynamicObject* gun, float out[3]) const override
    {
        float root[4];
        gun->GetRootPosition(root);
        out[0] = root[0];
        out[1] = root[1] + 0.6f;
        out[2] = root[2];
        return true;
    }
    // Turns the gun's local z axis by the root's rotation and drops the height. The result is not
    // brought back to unit length: a gun pitched by 60 degrees gives a vector 0.5 long.
    bool GetBaseForward(const DynamicObject* gun, float out[3]) const override
    {
        const PhysicsEntity* physics = gun->GetPhysics();
        const pp::Vec3 f = (physics ? physics->GetRootOrientation() : pp::Quat()).rotate(pp::Vec3{0.0f, 0.0f, 1.0f});
        out[0] = f.x;
        out[1] = 0.0f;
        out[2] = f.z;
        return true;
    }
    // On false neither output has been written.
    bool GetPlayerTargets(float outHip[3], float outCowl[3]) const override
    {
        const Tumbo* tumbo = Player();
        if (!tumbo)
            return false;
        const QMP::Vector3 hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        const QMP::Vector3 cowl = tumbo->GetJointTracker(Tumbo::kTrackerCowl).GetPosition();
        outHip[0] = hip.x;
        outHip[1] = hip.y;
        outHip[2] = hip.z;
        outCowl[0] = cowl.x;
        outCowl[1] = cowl.y;
        outCowl[2] = cowl.z;
        return true;
    }
    bool IsBeingPlaced(const DynamicObject* gun) const override { return gun == ObjectPlacementManager::GetSelected(); }
    // Makes a ball from the specification and throws it. Velocities can be given only to a dynamic
    // body, so a ball whose root is something else is destroyed at once and false is returned,
    // which leaves no motionless ball behind.
    bool FireBall(DynamicObject*, const char* spec, const float position[3], const float velocity[3]) override
    {
        DynamicObject* ball = DynamicObject::CreateFromSpecification(spec, position, nullptr);
        PhysicsEntity* physics = ball ? ball->GetPhysics() : nullptr;
        pp::RigidActor* root = physics ? physics->GetRootActor() : nullptr;
        if (!BodyMotion::IsDynamic(root)) {
            // This branch is also reached when no ball was made at all.
            if (ball)
                ball->Destroy(0);
            return false;
        }
        // The spin axis is the direction of flight, with a rate of 5 for each unit of speed: a
        // velocity of (0, 3, 10) gives a spin of (0, 15, 50).
        const float spin[3] = {velocity[0] * 5.0f, velocity[1] * 5.0f, velocity[2] * 5.0f};
        BodyMotion::SetLinearVelocity(root, velocity, true);
        // Raised before the spin is set, so that the body's own limit does not hold it back. A
        // speed of 20 already reaches it (20 * 5 = 100); faster balls spin no quicker.
        BodyMotion::SetMaxAngularVelocity(root, 100.0f);
        BodyMotion::SetAngularVelocity(root, spin, true);
        // The world takes the ball away 5 s later.
        ball->SetDestroyCountdown(5.0f);
        return true;
    }
    // A null id, a missing inventory and an item the player does not have all give false, with out
    // left as it was.
    bool GetInventoryUsage(const char* itemId, float* out) const override
    {
        const InventoryManager* inventory = profile->GetInventory();
        const InventoryItem* item = inventory && itemId ? inventory->GetItem(TavStringT(itemId)) : nullptr;
        if (!item)
            return false;
        *out = item->usage.GetUsageValue();
        return true;
    }
    // As with the usage, out is written only when the item is found.
    bool GetShopCoinValue(const char* itemId, int32_t* out) const override
    {
        const ShoppingItem* item = itemId ? ShoppingInventory::GetItem(itemId) : nullptr;
        if (!item)
            return false;
        *out = item->coinvalue;
        return true;
    }
    void DropCoins(const float position[3], int32_t value, float autoCollect) override
    {
        // The settings carry the value and the collect time to the new object. The dictionary ends
        // with this call, so nothing may hold on to its root afterwards.
        TavDictionary settings(nullptr, kTavDictionaryObject);
        settings.AddInt(settings.GetRoot(), Collectable::kCollectValueKey, value);
        settings.AddFloat(settings.GetRoot(), Collectable::kAutoCollectTimeKey, autoCollect);
        DynamicObject::CreateFromSpecification("Media/Objects/Collectables/Coins/Coins.spec", position,
                                               settings.GetRoot());
    }
    void AddToInvestigations(DynamicObject* gun) override
    {
        // The player's Tumbo is made before the saved objects are loaded,
        // so a gun from the save finds its routine too.
        const AIDirector* director = AIDirector::Of(Player());
        if (auto* investigate = director ? dynamic_cast<Routine_Investigate*>(
                                               director->GetRoutine(RoutineKind::kInvestigate))
                                         : nullptr)
            investigate->AddObject(gun);
    }

    // The profile whose inventory holds the guns' balls.
    const ProfileSource* profile = &ProfileSource::None();
};

void InstallBallGun(BallGunFactory& guns)
{
    guns.Register();
    // The awning and the tool are registered by type, with no factory object to unregister; Remove
    // clears their creators by type instead.
    Awning::RegisterType();
    Tool::RegisterType();
}

// Null for a null object and for one that is not a balloon, so the methods below quietly pass over
// other objects.
Balloon* AsBalloon(DynamicObject* object)
{
    return dynamic_cast<Balloon*>(object);
}

// The touch interactions reach the real balloons here. The balloons' own
// step inflates every balloon still being blown up, so the interaction's
// inflation step adds nothing; the inflation sound starts with the balloon.
class ProgramInteractionBalloons final : public InteractionBalloons::World {
public:
    explicit ProgramInteractionBalloons(BalloonWorld& balloons) : m_balloons(balloons) {}

    DynamicObject* Create(const Vector4& position) override
    {
        return Balloon::SpawnFromInventory(m_balloons, pp::Vec3{position.x, position.y, position.z});
    }
    // The balloon is handed to StopInflation instead of being destroyed here.
    void Pop(DynamicObject* object) override
    {
        if (Balloon* balloon = AsBalloon(object))
            Balloon::StopInflation(m_balloons, balloon);
    }
    // A balloon is inactive while it is blown up and active afterwards. Released means active and
    // tied to nothing, so a growing balloon and a tied one both give false.
    bool IsReleased(const DynamicObject* object) const override
    {
        const auto* balloon = dynamic_cast<const Balloon*>(object);
        return balloon && balloon->IsActive() && !balloon->IsAttached();
    }
    bool IsBlowingUp(const DynamicObject* object) const override
    {
        const auto* balloon = dynamic_cast<const Balloon*>(object);
        return balloon && !balloon->IsActive();
    }
    // A balloon still being blown up is kinematic and sits under the finger;
    // a flying one is pulled by its string only.
    void SetHeldPosition(DynamicObject* object, const Vector4& position) override
    {
        Balloon* balloon = AsBalloon(object);
        // An active balloon gives no body, which keeps the finger from dragging it about as a
        // kinematic one.
        pp::RigidDynamic* body = balloon && !balloon->IsActive() ? balloon->GetBody() : nullptr;
        float at[3];
        float rotation[4];
        if (!BodyMotion::GetPose(body, at, rotation))
            return;
        const float to[3] = {position.x, position.y, position.z};
        // The rotation just read goes back in unchanged: the finger moves the balloon without
        // turning it.
        BodyMotion::SetKinematicTarget(body, to, rotation);
    }

    bool RegisterTouch(Interaction* touch) override
    {
        if (!touch)
            return false;
        // Allocated on its own because the balloons' touch list is given its address: the address
        // stays the same when the entry moves into the map and when the map changes.
        auto entry = std::make_unique<Balloon::Touch>();
        Vector4 at;
        // Read once, at registration; a finger that moves later does not move the entry.
        touch->GetTargetPosition(&at);
        entry->position[0] = at.x;
        entry->position[1] = at.y;
        entry->position[2] = at.z;
        // A refused touch never enters the map, and its entry is freed on return.
        if (!Balloon::AddTouch(m_balloons, entry.get()))
            return false;
        m_touches[touch] = std::move(entry);
        return true;
    }
    void RemoveTouch(Interaction* touch) override
    {
        const auto it = m_touches.find(touch);
        if (it == m_touches.end())
            return;
        // The touch list has to drop the address before erase frees the entry behind it.
        Balloon::RemoveTouch(it->second.get());
        m_touches.erase(it);
    }
    bool IsTouchNearOther(Interaction* touch) const override
    {
        const auto it = m_touches.find(touch);
        // A finger that is not registered is near no other.
        return it != m_touches.end() && Balloon::IsTouchNearOther(it->second.get());
    }

    void AttachAtPoint(DynamicObject* object, pp::RigidActor* actor, const Vector4& point) override
    {
        if (Balloon* balloon = AsBalloon(object))
            balloon->AttachAtPoint(actor, pp::Vec3{point.x, point.y, point.z});
    }
    // The balloons know the player character by the world's own pointer.
    void AttachToCharacter(DynamicObject* object, pp::RigidActor* part, const Vector4& point, Tumbo* tumbo,
                           int32_t index) override
    {
        Balloon* balloon = AsBalloon(object);
        // A Tumbo other than the world's current player is ignored.
        if (balloon && tumbo && tumbo == Player())
            balloon->AttachToCharacter(part, pp::Vec3{point.x, point.y, point.z}, GameWorld::GetPlayerCharacter(),
                                       index);
    }
    void AttachToObject(DynamicObject* object, PhysicsActorRecord* actor, const Vector4& point, DynamicObject* holder,
                        const Vector4& pixel) override
    {
        const float screen[2] = {pixel.x, pixel.y};
        if (Balloon* balloon = AsBalloon(object))
            balloon->AttachToObject(actor, pp::Vec3{point.x, point.y, point.z}, holder, screen);
    }
    void Detach(DynamicObject* object) override
    {
        if (Balloon* balloon = AsBalloon(object))
            balloon->Detach();
    }
    // Null for a free balloon as well as for an object that is not a balloon.
    const pp::RigidActor* TiedTo(const DynamicObject* object) const override
    {
        const auto* balloon = dynamic_cast<const Balloon*>(object);
        return balloon && balloon->IsAttached() ? balloon->GetHolderActor() : nullptr;
    }

    // While a finger blows a balloon up the Tumbo looks at it; once the
    // finger lets go the balloon keeps an interest of its own (when its
    // object file calls it interesting) until it leaves the world.
    uintptr_t RegisterInterest(DynamicObject* balloon) override
    {
        Tumbo* tumbo = Player();
        // Zero is the "no interest" handle; UnregisterInterest and SetInterestFlags both do
        // nothing with it.
        if (!tumbo || !balloon)
            return 0;
        InterestDescriptor descriptor;
        descriptor.forced = true;
        descriptor.subject = balloon;
        return tumbo->GetInterests().RegisterInterest(kInterestDynamicObject, descriptor).value;
    }
    void UnregisterInterest(uintptr_t handle) override
    {
        // The interface carries handles as uintptr_t, while InterestHandle takes 32 bits; the cast
        // restores the value that RegisterInterest widened.
        if (Tumbo* tumbo = Player(); tumbo && handle)
            tumbo->GetInterests().UnregisterInterest(InterestHandle{static_cast<uint32_t>(handle)});
    }
    void RegisterOwnInterest(DynamicObject* balloon) override
    {
        Tumbo* tumbo = Player();
        const DynamicObjectSpecification* spec = balloon ? balloon->GetSpecification() : nullptr;
        // A destroyed balloon is refused because its interest could otherwise be stored after its
        // removal was reported, with nothing left to take it back.
        if (!tumbo || !spec || !spec->interesting || balloon->IsDestroyed())
            return;
        // Unlike the interest of RegisterInterest this one is not forced, so it competes with
        // whatever else the Tumbo may look at.
        InterestDescriptor descriptor;
        descriptor.subject = balloon;
        const InterestHandle handle = tumbo->GetInterests().RegisterInterest(kInterestDynamicObject, descriptor);
        // Stored under the balloon, so that ForgetOwnInterest can find the handle from the object
        // alone.
        if (handle)
            m_ownInterests[balloon] = handle.value;
    }
    void SetInterestFlags(uintptr_t handle, bool on) override
    {
        Tumbo* tumbo = Player();
        // The interest is looked up by its handle at each call, as it may have ended since it was
        // registered.
        Interest* interest =
            tumbo && handle ? tumbo->GetInterests().Get(InterestHandle{static_cast<uint32_t>(handle)}) : nullptr;
        if (interest)
            interest->SetFlags(on);
    }
    bool IsBalloon(const DynamicObject* object) const override
    {
        return dynamic_cast<const Balloon*>(object) != nullptr;
    }
    bool CanBeCarried(const DynamicObject* object) const override
    {
        const auto* balloon = dynamic_cast<const Balloon*>(object);
        return balloon && balloon->CanBeGrabbed();
    }

    // A balloon leaving the world takes its own interest back.
    void ForgetOwnInterest(const DynamicObject* object)
    {
        const auto it = m_ownInterests.find(object);
        if (it == m_ownInterests.end())
            return;
        if (Tumbo* tumbo = Player())
            tumbo->GetInterests().UnregisterInterest(InterestHandle{it->second});
        // Erased even when there is no player to tell: the key is a bare pointer, and a later
        // object at the same address would otherwise inherit the old handle.
        m_ownInterests.erase(it);
    }
    // Every finger leaves the balloons' touch list; the interests go with the
    // Tumbo's director.
    void Clear()
    {
        // The touch list lets go of each entry first, since clearing the map frees them.
        for (const auto& [touch, entry] : m_touches)
            Balloon::RemoveTouch(entry.get());
        m_touches.clear();
        m_ownInterests.clear();
    }

private:
    // The inflating fingers as the balloons' touch list sees them: each with
    // the world point its balloon grows at. A finger's entry lives while it
    // is registered; there are only ever a few.
    std::map<const Interaction*, std::unique_ptr<Balloon::Touch>> m_touches;
    // What the balloons the fingers blow up ask of the game.
    BalloonWorld& m_balloons;
    // The balloons' own "Dynamic Object" interests, taken back when they go.
    std::map<const DynamicObject*, uint32_t> m_ownInterests;
};
// The balloons reach the Tumbo, its rig and director, the main camera, the
// inventory and its screen, and the shop here.
class ProgramBalloonWorld final : public BalloonWorld {
public:
    ProgramBalloonWorld(CompositionPart* render, const ProfileSource& profile) : m_render(render), m_profile(profile)
    {
    }
    const void* GetCharacter() const override { return GameWorld::GetPlayerCharacter(); }
    pp::RigidActor* GetCharacterPartActor(const char* partName) const override { return PartActor(partName); }
    // Asks the world's character entity and not the Tumbo, so it does not depend on the
    // character's class. False leaves out untouched.
    bool GetCharacterPosition(float out[3]) const override
    {
        const CharacterEntity* character = CharacterEntity::GetWorldEntity();
        if (!character)
            return false;
        const QMP::Vector3 p = character->GetPosition();
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
        return true;
    }
    float GetCharacterMass() const override { return BodyMass(); }
    // True only for a link that is found among the character's own body parts, so a link of
    // another body gives false. FindBodyPart also reports the limb and the part, which are not
    // needed here.
    bool IsCharacterLink(const pp::RigidActor* actor) const override
    {
        const CharacterEntity* character = CharacterEntity::GetWorldEntity();
        int32_t limb = 0;
        int32_t part = 0;
        return BodyMotion::IsLink(actor) && character && character->GetCharacter() &&
               character->GetCharacter()->FindBodyPart(nullptr, actor, &limb, &part);
    }
    bool HasAntigravity() const override
    {
        const Tumbo* tumbo = Player();
        return tumbo && tumbo->GetConsumableTimeLeft(Tumbo::kConsumableAntigravity) > 0.0f;
    }
    bool IsCharacterInteracted() const override
    {
        const CharacterEntity* character = CharacterEntity::GetWorldEntity();
        return character && InteractionList::IsObjectInteracted(character);
    }
    bool IsObjectInteracted(const DynamicObject* object) const override
    {
        return InteractionList::IsObjectInteracted(object);
    }
    // Without a Tumbo the answer is 0, which cannot be told from a parameter that is really 0.
    float GetControlParameter(const char* name) const override
    {
        const Tumbo* tumbo = Player();
        return tumbo ? tumbo->GetControlParameterByName(name) : 0.0f;
    }
    void SetControlParameter(const char* name, float value) override
    {
        if (Tumbo* tumbo = Player())
            tumbo->SetControlParameterByName(name, value);
    }
    void BroadcastRequest(const char* name) override
    {
        if (Tumbo* tumbo = Player())
            tumbo->SendRequest(name);
    }
    bool IsNetworkFlagSet(int32_t flag) const override
    {
        const Tumbo* tumbo = Player();
        // The sign is tested before the cast: -1 would turn into 4294967295 and ask for a flag
        // that does not exist.
        return tumbo && flag >= 0 && tumbo->HasFlag(0, static_cast<uint32_t>(flag));
    }
    void RequestDrive(uint32_t bits) override
    {
        if (Tumbo* tumbo = Player())
            tumbo->GetDriveStateMachine().Request(bits);
    }
    // One switch drives both marks, so ending the tracking also ends the ignoring. The const is
    // cast away because the radar takes a plain Entity pointer.
    void SetRadarTracked(const DynamicObject* balloon, bool on) override
    {
        Entity* entity = const_cast<DynamicObject*>(balloon);
        TumboRadar::SetObjectTracked(entity, on);
        TumboRadar::SetObjectIgnored(entity, on);
    }
    void OnCharacterTied(const float position[3]) override
    {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const float at[4] = {position[0], position[1], position[2], 1.0f};
        GameRenderParticle::Emit(6, white, at, 1.0f, 2.0f, true);
    }
    bool WorldToScreen(const float world[3], float out[2]) const override
    {
        Vector4 pixels;
        // When the projection fails out keeps its old contents, so the caller has to test the
        // result before using it.
        if (!CameraUtilities::WorldToScreenPixels(CameraUtilities::GetMainCamera(),
                                                  Vector4(world[0], world[1], world[2], 1.0f), &pixels))
            return false;
        out[0] = pixels.x;
        out[1] = pixels.y;
        return true;
    }
    // The size is written in either case; false says that the width or the height is zero and that
    // dividing by it would fail.
    bool GetScreenSize(float out[2]) const override
    {
        out[0] = static_cast<float>(TavDevice::GetScreenWidth());
        out[1] = static_cast<float>(TavDevice::GetScreenHeight());
        return out[0] > 0.0f && out[1] > 0.0f;
    }
    bool GetCameraPosition(float out[3]) const override
    {
        const Camera* camera = CameraUtilities::GetMainCamera();
        if (!camera)
            return false;
        out[0] = camera->position.x;
        out[1] = camera->position.y;
        out[2] = camera->position.z;
        return true;
    }
    bool GetViewProjection(float out[16], float viewport[2]) const override
    {
        const Camera* camera = CameraUtilities::GetMainCamera();
        if (!camera)
            return false;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out[r * 4 + c] = camera->viewProjection.rows[r][c];
        viewport[0] = camera->viewportWidth;
        viewport[1] = camera->viewportHeight;
        return true;
    }
    int32_t GetInventoryCount(const char* name) const override
    {
        const InventoryManager* inventory = m_profile.GetInventory();
        // A missing inventory counts as owning none.
        return inventory ? inventory->GetItemCount(TavStringT(name), false) : 0;
    }
    void RemoveFromInventory(const char* name) override
    {
        if (InventoryManager* inventory = m_profile.GetInventory())
            inventory->RemoveItemFromInventory(TavStringT(name), 1);
    }
    void OpenInventoryInteractive() override { SubScreenInventory::InteractiveOpen(); }
    void EndInventoryInteractive() override { SubScreenInventory::EndInteractiveMode(); }
    // An unknown name gives an empty string and not null. Otherwise the text belongs to the shop's
    // item, so the caller must neither free it nor keep it longer than the item.
    const char* GetShopItemId(const char* name) const override
    {
        const ShoppingItem* item = ShoppingInventory::GetItem(name);
        return item ? item->identifier.CStr() : "";
    }
    // A balloon blown up from the inventory is looked at while it grows.
    int32_t RegisterInterest(DynamicObject* balloon, float priority) override
    {
        Tumbo* tumbo = Player();
        if (!tumbo || !balloon)
            return 0;
        InterestDescriptor descriptor;
        descriptor.forced = true;
        // The caller caps how strongly the balloon draws the eye; the interest a touch registers
        // sets no such cap.
        descriptor.maxPriority = priority;
        descriptor.subject = balloon;
        // A large handle may come out negative here, and UnregisterInterest casts it back to the
        // same 32 bits: 4294967295 goes out as -1 and returns whole. Callers should therefore
        // compare with zero and not test for a positive number.
        return static_cast<int32_t>(tumbo->GetInterests().RegisterInterest(kInterestDynamicObject, descriptor).value);
    }
    void UnregisterInterest(int32_t handle) override
    {
        if (Tumbo* tumbo = Player(); tumbo && handle)
            tumbo->GetInterests().UnregisterInterest(InterestHandle{static_cast<uint32_t>(handle)});
    }
    // Zero when the balloon has no renderer or one of another class, so zero means "not known" and
    // not a tiny balloon.
    float GetDrawnRadius(const DynamicObject* balloon) const override
    {
        const auto* renderer = dynamic_cast<const BalloonRenderable*>(
            GameRenderWiring::FindObjectRenderer(m_render, balloon));
        return renderer ? renderer->GetCollisionRadius() : 0.0f;
    }

private:
    CompositionPart* m_render;
    // Held by reference: the source has to outlive this object, and the inventory is fetched from
    // it anew at each use.
    const ProfileSource& m_profile;
};

} // namespace

// The order of the members matters. interaction keeps a reference to balloons, and each factory is
// given the address of the world declared just before it. Members are destroyed in reverse, so
// whatever points at a world goes before that world does.
struct GameBalloonWiring::Worlds {
    Worlds(CompositionPart* render, const ProfileSource& profile)
        : balloons(render, profile), interaction(balloons), awning(render)
    {
        // Until this line the gun's world reads ProfileSource::None(); it is set here, before
        // Install lets a gun be made.
        ballGun.profile = &profile;
    }

    ProgramBalloonWorld balloons;
    ProgramInteractionBalloons interaction;
    ProgramBallGunWorld ballGun;
    BallGunFactory ballGunFactory{ballGun};
    ProgramSnowMachineWorld snowMachine;
    SnowMachineFactory snowMachineFactory{&snowMachine};
    ProgramIceRinkWorld iceRink;
    IceRinkFactory iceRinkFactory{&iceRink};
    ProgramAwningModel awning;
};

// Worlds is defined in this file alone, so elsewhere its type is incomplete and cannot be deleted
// properly. The deleter keeps the delete where the destructor is known.
void GameBalloonWiring::WorldsDeleter::operator()(Worlds* worlds) const
{
    delete worlds;
}

std::unique_ptr<GameBalloonWiring::Worlds, GameBalloonWiring::WorldsDeleter>
GameBalloonWiring::MakeWorlds(CompositionPart* render, const ProfileSource& profile)
{
    // std::make_unique would give the default deleter, hence the plain new. Nothing is registered
    // yet; that waits for Install.
    return std::unique_ptr<Worlds, WorldsDeleter>(new Worlds(render, profile));
}

InteractionBalloons::World& GameBalloonWiring::InteractionWorld(Worlds& worlds)
{
    return worlds.interaction;
}

BalloonWorld& GameBalloonWiring::BalloonsOf(Worlds& worlds)
{
    return worlds.balloons;
}

// Ends the snow effects held by the factory and leaves the factory registered.
void GameBalloonWiring::DestroySharedSnow(Worlds& worlds)
{
    worlds.snowMachineFactory.DestroyEffects();
}

// What is registered here are addresses inside worlds, so the object must stay where it is until
// Remove has run.
void GameBalloonWiring::Install(Worlds& worlds)
{
    Balloon::InitialiseBalloons();
    InstallSnowMachine(worlds.snowMachineFactory, worlds.iceRinkFactory);
    InstallBallGun(worlds.ballGunFactory);
    Awning::SetModel(&worlds.awning);
}

// Undoes Install while worlds is still whole. The fingers' entries go first, because the balloons'
// touch list points at memory that worlds owns.
void GameBalloonWiring::Remove(Worlds& worlds)
{
    worlds.interaction.Clear();
    Balloon::SetMode(0);
    worlds.snowMachineFactory.Unregister();
    worlds.iceRinkFactory.Unregister();
    // Awnings that remain must not reach the model in worlds, which may be deleted after this
    // call.
    Awning::SetModel(nullptr);
    worlds.ballGunFactory.Unregister();
    DynamicObject::SetTypeCreator(DynamicObject::Type::kAwning, nullptr);
    DynamicObject::SetTypeCreator(DynamicObject::Type::kTool, nullptr);
}

// Covers both parts an object can play: a balloon that leaves gives up its own interest, and a
// holder that leaves lets go of the balloons tied to it. Call it while the object can still be
// read.
void GameBalloonWiring::NotifyObjectRemoved(Worlds& worlds, DynamicObject* object)
{
    worlds.interaction.ForgetOwnInterest(object);
    Balloon::DetachFromObject(object);
}

// Makes a crate beside the character and ties up to three balloons to it. Returns how many were
// tied, from 0 to 3; 0 also covers a crate that has no physics to tie to.
int32_t GameBalloonWiring::CarryCrate(BalloonWorld& balloons)
{
    const CharacterEntity* character = CharacterEntity::GetWorldEntity();
    QMP::Vector3 base(0.0f, 0.0f, 0.0f, 0.0f);
    if (character)
        base = character->GetPosition();
    // With the character at (4, 0, 2) the crate is at (2.5, 0.3, 2). Without a character the base
    // is the origin.
    const float at[3] = {base.x - 1.5f, 0.3f, base.z};
    DynamicObject* crate = DynamicObject::CreateFromSpecification(kCarriedCrateSpec, at, nullptr);
    PhysicsEntity* physics = crate ? crate->GetPhysics() : nullptr;
    if (!physics || !physics->GetRootActorRecord())
        return 0;
    int32_t tied = 0;
    for (int i = 0; i < 3; ++i) {
        // The balloons stand in a row 0.25 apart, 1.2 above the crate's position. For a crate at
        // (2.5, 0.3, 2) they are at x = 2.25, 2.5 and 2.75, all at height 1.5.
        const pp::Vec3 knot{at[0] + 0.25f * static_cast<float>(i - 1), at[1] + 1.2f, at[2]};
        Balloon* balloon = Balloon::Create(Balloon::kSpecPath, pp::Transform(knot), i, balloons);
        if (!balloon)
            break;
        // Set to full and made active straight away, so the balloon skips being blown up and
        // counts as a flying one when it is tied.
        balloon->SetInflation(1.0f);
        balloon->Activate();
        if (balloon->AttachToObject(physics->GetRootActorRecord(), pp::Vec3{at[0], at[1] + 0.2f, at[2]}, crate))
            ++tied;
    }
    return tied;
}

DynamicObject* GameBalloonWiring::PlaceBallGun()
{
    const CharacterEntity* character = CharacterEntity::GetWorldEntity();
    QMP::Vector3 base(0.0f, 0.0f, 0.0f, 0.0f);
    if (character)
        base = character->GetPosition();
    // Three units along x from the character and at height 0, whatever the character's own height.
    // With no character it is measured from the origin.
    const float at[3] = {base.x + 3.0f, 0.0f, base.z};
    return DynamicObject::CreateFromSpecification(kBallGunSpec, at, nullptr);
}

DynamicObject* GameBalloonWiring::PlaceSnowMachine()
{
    const CharacterEntity* character = CharacterEntity::GetWorldEntity();
    QMP::Vector3 base(0.0f, 0.0f, 0.0f, 0.0f);
    if (character)
        base = character->GetPosition();
    // A character at (5, 1, 5) gets the machine at (4, 0, 3).
    const float at[3] = {base.x - 1.0f, 0.0f, base.z - 2.0f};
    return DynamicObject::CreateFromSpecification(kSnowMachineSpec, at, nullptr);
}

DynamicObject* GameBalloonWiring::PlaceIceRink()
{
    // The rink does not follow the character: it goes to the world's origin wherever the character
    // stands.
    const float at[3] = {0.0f, 0.0f, 0.0f};
    return DynamicObject::CreateFromSpecification(kIceRinkSpec, at, nullptr);
}

DynamicObject* GameBalloonWiring::PlaceAwning()
{
    const CharacterEntity* character = CharacterEntity::GetWorldEntity();
    QMP::Vector3 base(0.0f, 0.0f, 0.0f, 0.0f);
    if (character)
        base = character->GetPosition();
    // The same distance as the ball gun's but on the other side, so the two are 6 units apart if
    // the character has not moved in between.
    const float at[3] = {base.x - 3.0f, 0.0f, base.z};
    return DynamicObject::CreateFromSpecification(kAwningSpec, at, nullptr);
}

// Moves each flying balloon's string end on from where it was last. Every call is a further step,
// so how often it is called sets how fast the strings follow; DrawStrings shows the ends as this
// leaves them.
void GameBalloonWiring::UpdateStrings()
{
    for (Balloon* b = Balloon::GetFirst(); b; b = b->GetNext())
        if (b->IsActive() && !b->IsDestroyed())
            b->SetStringEnd(BalloonShape::AdvanceStringEnd(*b, b->GetStringEnd()));
}

// Draws each flying balloon's string as a strip through three points worked out from the balloon
// and its stored string end. It changes no balloon, so drawing more than once does not move the
// strings.
void GameBalloonWiring::DrawStrings()
{
    static constexpr float kColour[4] = {0.85f, 0.85f, 0.85f, 0.65f};
    TavTexture* texture = GameRenderSpecialEffects::GetBalloonStringTexture();
    for (Balloon* b = Balloon::GetFirst(); b; b = b->GetNext()) {
        // The same balloons as in UpdateStrings: one still being blown up has no string drawn, and
        // neither has one already destroyed.
        if (!b->IsActive() || b->IsDestroyed())
            continue;
        pp::Vec3 p0;
        pp::Vec3 p1;
        pp::Vec3 p2;
        BalloonShape::ComputeStringPoints(*b, b->GetStringEnd(), &p0, &p1, &p2);
        const float a[4] = {p0.x, p0.y, p0.z, 0.0f};
        const float m[4] = {p1.x, p1.y, p1.z, 0.0f};
        const float c[4] = {p2.x, p2.y, p2.z, 0.0f};
        GameRenderSpecialEffects::DrawStrip(a, m, c, BalloonShape::kStringWidth, kColour, texture);
    }
}

void GameBalloonWiring::BalloonsToHands(BalloonWorld& balloons)
{
    // A negative type means that none is chosen, and the first is taken then: -1 becomes 0, while
    // 3 stays 3. This comes before the spawning so that both balloons find a type.
    Balloon::SetCurrentType(Balloon::GetCurrentType() < 0 ? 0 : Balloon::GetCurrentType());
    Balloon::SpawnForCharacter(balloons, 0, -1.0f);
    Balloon::SpawnForCharacter(balloons, 1, -1.0f);
}

// Null when there has been no tap or when the ray through the pixel finds no ground.
Balloon* GameBalloonWiring::InflateAtLastTap(BalloonWorld& balloons)
{
    // The ground under the pixel, as a resting finger's balloon finds it.
    float tap[2];
    Vector4 ground;
    // The order of the tests matters: tap has no value until GetLastTap has filled it, and the ray
    // reads it next.
    if (!Balloon::GetLastTap(tap) || !CameraUtilities::RaycastFromScreen(tap[0], tap[1], &ground))
        return nullptr;
    // Chosen only after the ground is found, so a call that fails above leaves the current type
    // alone.
    if (Balloon::GetCurrentType() < 0)
        Balloon::SetCurrentType(0);
    return Balloon::SpawnFromInventory(balloons, pp::Vec3{ground.x, ground.y, ground.z});
}
