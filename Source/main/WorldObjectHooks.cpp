/*
 * Connects the world's objects to the game systems above them. Small adapter classes answer the
 * objects' questions and carry out their requests by calling managers, screens and other wiring.
 * WorldObjectHooks owns the adapters in its Worlds struct; Install hands them to static setters
 * and factories, and Remove takes them back, so the objects may ask only between those two calls.
 * An answer that needs a player, profile or screen falls back to a neutral value such as false, 0
 * or -1 when there is none. Saving, loading and bulk work on objects pass to DopFile and
 * DynamicObject.
 */
#include "WorldObjectHooks.h"

#include "Character/CharacterEntity.h"
#include "Collectable.h"
#include "Core/CoreItem.h"
#include "Core/CoreItemWorld.h"
#include "Currency/SleepRewards.h"
#include "ScreenGeneratorCollect.h"
#include "AIDirector.h"
#include "AIRoutine.h"
#include "BodyMotion.h"
#include "ProfileSource.h"
#include "UnlockManager.h"
#include "CartUpgrades.h"
#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "CraftingItem.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "Character/Tumbo/Tumbo.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameWorld.h"
#include "Kumbara/KumbaraManager.h"
#include "PhysicsContact.h"
#include "HeldItem/HeldItem.h"
#include "XP/XpOrb.h"
#include "CraftingManager.h"
#include "Currency/CurrencyManager.h"
#include "Resource/ResourceGenerator.h"
#include "DopFile.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "DynamicObject/HintsComponent.h"
#include "DynamicObject/NavigationComponent.h"
#include "DynamicObject/ObjectCap.h"
#include "GameBoot.h"
#include "Metrics.h"
#include "SubScreenInventory.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "GameDebugCommands.h"
#include "DynamicObject/CustomBehaviour.h"
#include "GameCustomBehaviourWiring.h"
#include "GameFightingWiring.h"
#include "Customisation.h"
#include "Progression.h"
#include "CameraManager.h"
#include "GameRenderWiring.h"
#include "GameStates.h"
#include "GameTumboWiring.h"
#include "IdleHints.h"
#include "Interactions/InteractionList.h"
#include "Minigames/MinigameManager.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "Projectile/ProjectileComponent.h"
#include "Quests/ResourceSources.h"
#include "VFX/Render2DEffect.h"
#include "ShoppingInventory.h"
#include "SubScreenXP.h"
#include "Timer/GameTime.h"
#include "TrainingItem.h"
#include "TrainingItemWorld.h"
#include "Balloon/Balloon.h"
#include "GameBalloonWiring.h"
#include "Character/Tumbo/TumboRadar.h"

#include "AI/MainCameraFsm.h"
#include "Audio/AudioManager.h"
#include "CameraUtilities.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "TavDevice.h"
#include "TavHashId.h"
#include "TavTouch.h"
#include "Tutorial/TutorialManager.h"
#include "UICanvas.h"

#include <algorithm>
#include <memory>
#include <vector>

// Named rather than anonymous: WorldObjectHooks::Worlds holds these worlds as
// members, and a named type may not hold members of an anonymous namespace's
// types without losing its own linkage.
namespace WorldObjectWorlds {

// An object with a hints component as the idle hints see it.
class ObjectHint final : public IdleHints::HintedObject {
public:
    // Borrows the object and does not own it. The view has to go before the object does, which
    // OnObjectRemoved sees to.
    explicit ObjectHint(DynamicObject* object) : m_object(object) {}

    bool HasHintsComponent() const override { return m_object->GetHintsComponent() != nullptr; }
    const char* GetSpecificationName() const override { return m_object->GetSpecificationName(); }
    // Fills the record from two sources: the kind, anchor and text come from the hints component,
    // the box from the object itself. The time argument is not used.
    void GetTargetPosition(float, IdleHints::HintRecord* out) override
    {
        // Without a hints component the target keeps the values it was constructed with, and those
        // are what the record receives.
        HintsComponent::Target target;
        if (const HintsComponent* hints = m_object->GetHintsComponent())
            hints->GetTargetPosition(&target);
        out->kind = target.type;
        std::copy(target.position, target.position + 3, out->anchor);
        out->textId = target.assetName;
        // All three axes must pass the test that follows. A flat box still counts, since a minimum
        // and maximum both at 2 satisfy <=, while a minimum of 1 with a maximum of -1 on a single
        // axis clears hasBounds.
        m_object->GetWorldBounds(out->boundsMin, out->boundsMax);
        // An object without a body has no box (its bounds come inside out).
        out->hasBounds = out->boundsMin[0] <= out->boundsMax[0] && out->boundsMin[1] <= out->boundsMax[1] &&
                         out->boundsMin[2] <= out->boundsMax[2];
    }
    const DynamicObject* GetObject() const { return m_object; }

private:
    DynamicObject* m_object;
};

// The objects' view of the systems above the world. It keeps the idle hints'
// view of each object with a hints component, from its making to its
// removal. The toys hear of each object removed through their worlds.
class ProgramDynamicObjectWorld final : public DynamicObjectWorld {
public:
    // Keeps references to the toys and the profile and a plain pointer to the render part, so all
    // three must outlive this world.
    ProgramDynamicObjectWorld(GameBalloonWiring::Worlds& toys, CompositionPart* render, const ProfileSource& profile)
        : m_toys(toys), m_render(render), m_profile(profile)
    {
    }
    // IdleHints was given raw pointers to the views in m_hints, so they are unregistered before
    // the vector frees them.
    ~ProgramDynamicObjectWorld() override { ForgetHints(); }

    // Tells each system that may still refer to the object to let go of it, then drops its hint
    // view. A new system that keeps object pointers needs its own call here, or it would go on
    // holding a pointer to an object that has left the world.
    void OnObjectRemoved(DynamicObject* object) override
    {
        GameBalloonWiring::NotifyObjectRemoved(m_toys, object);
        MinigameManager::OnObjectRemoved(object);
        ObjectPlacementManager::OnObjectRemoved(object);
        // The trackers that watch launches, airtime and hits forget it.
        KumbaraManager::OnObjectRemoved(object);
        // A finger dragging or prodding the object lets go of it.
        InteractionList::EndInteractionsWithObject(object);
        // A camera state that shows the object lets go of it.
        CameraManager::NotifyObjectRemoved(object);
        GameRenderWiring::ForgetObject(m_render, object);
        GameTumboWiring::NotifyObjectRemoved(object);
        // Views are matched by object address. An object that never registered hints is simply not
        // found, and nothing more happens.
        const auto hint = std::find_if(m_hints.begin(), m_hints.end(),
                                       [object](const auto& h) { return h->GetObject() == object; });
        if (hint != m_hints.end()) {
            // Unregister first: the erase destroys the view, and IdleHints would otherwise be left
            // with a dangling pointer.
            IdleHints::UnregisterObject(hint->get());
            m_hints.erase(hint);
        }
    }
    // Expects one call per object. Nothing here checks for a second one, and OnObjectRemoved
    // erases only the first view that matches.
    void RegisterHints(DynamicObject* object) override
    {
        // Each view is allocated on its own, so its address stays the same when the vector grows
        // or an earlier entry is erased. The raw pointer registered on the next line depends on
        // that.
        m_hints.push_back(std::make_unique<ObjectHint>(object));
        IdleHints::RegisterObject(m_hints.back().get());
    }
    // The idle hints let go of every object.
    void ForgetHints()
    {
        for (const auto& hint : m_hints)
            IdleHints::UnregisterObject(hint.get());
        // Emptying the list makes a second call harmless, which matters because both
        // WorldObjectHooks::Remove and the destructor come through here.
        m_hints.clear();
    }

    bool IsSelectedInPlacement(const DynamicObject* object) const override
    {
        // The null test keeps a null object from counting as selected when GetSelected returns
        // null as well.
        return object && object == ObjectPlacementManager::GetSelected();
    }
    bool IsMinigameActive() const override { return MinigameManager::GetActiveMinigame() != nullptr; }
    void AwardXp(int32_t amount, const float position[4]) override
    {
        ResourceSources::AwardXp(amount, 2, position, ResourceSources::kAwardFlyUp, 1);
    }
    void ShowDurability(const char* shopId, float from, float to) override
    {
        SubScreenXP::ShowDamage(shopId, from, to, false, true);
    }
    bool HasShopItem(const char* shopId) const override { return ShoppingInventory::GetItem(shopId) != nullptr; }
    const ProfileSource& GetProfileSource() const override { return m_profile; }

    Entity* GetPlayerEntity() const override { return CharacterEntity::GetWorldEntity(); }
    // Returns false and leaves out untouched when there is no Tumbo, so callers must check the
    // result before they read the position.
    bool GetPlayerHipPosition(float out[3]) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        if (!tumbo)
            return false;
        const QMP::Vector3 hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        out[0] = hip.x;
        out[1] = hip.y;
        out[2] = hip.z;
        return true;
    }

    // The object's visual effects live with the renderers, so this call and the save and load
    // below go through the render part, which finds them by object.
    void SetEffectActive(DynamicObject* object, const char* name, int32_t state) override
    {
        GameRenderWiring::SetObjectEffectActive(m_render, object, name, state);
    }
    void SaveRenderEffects(DynamicObject* object, TavDictionaryEntry* state) override
    {
        GameRenderWiring::SaveObjectEffects(m_render, object, state);
    }
    void LoadRenderEffects(DynamicObject* object, const TavJSONValue* state) override
    {
        GameRenderWiring::LoadObjectEffects(m_render, object, state);
    }

private:
    GameBalloonWiring::Worlds& m_toys;
    CompositionPart* m_render;
    const ProfileSource& m_profile;
    // Owns the views, while IdleHints only points at them. Each change to this list has to be
    // paired with a register or unregister call.
    std::vector<std::unique_ptr<ObjectHint>> m_hints;
};

// The produce's resource: generator group 0, then 1.
static const GeneratedResource* FindProduce(const char* produce)
{
    // Group 0 wins when both groups hold the name; null means neither does.
    // ProgramCollectableWorld searches group 1 alone, so the two lookups can give different
    // answers for the same name.
    const GeneratedResource* resource = ResourceGenerator::FindResource(0, produce);
    return resource ? resource : ResourceGenerator::FindResource(1, produce);
}

// The core items' view of the game: the profile, the resource generators,
// the Tumbo, the renderers, the collect screen and the flow above them.
class ProgramCoreItemWorld final : public CoreItemWorld {
public:
    ProgramCoreItemWorld(CompositionPart* render, const ProfileSource& profile) : m_render(render), m_profile(profile)
    {
    }

    // Without cart upgrades in the profile the level reads as 0, so a caller cannot tell a missing
    // profile part from a cart at level 0.
    int32_t GetCartLevel(const char* produce) const override
    {
        const CartUpgrades* carts = m_profile.GetCartUpgrades();
        return carts ? carts->GetLevel(TavStringT(produce)) : 0;
    }
    bool IsUnlocked(const char* group, const char* name) const override
    {
        return UnlockManager::IsUnlocked(TavStringT(group), TavStringT(name));
    }
    bool HasResource(const char* produce) const override { return ResourceGenerator::HasResource(produce); }
    // An unknown produce is reported as not ready, the same answer as for one that is still being
    // made. HasResource is the separate question of whether it exists.
    bool IsResourceReady(const char* produce) const override
    {
        const GeneratedResource* resource = FindProduce(produce);
        return resource && resource->ready;
    }

    bool IsCharacterSleeping() const override
    {
        // The cast gives null when the player character is absent or is not a Tumbo. A null
        // director then reads as not sleeping.
        const AIDirector* director = AIDirector::Of(dynamic_cast<const Tumbo*>(GameWorld::GetPlayerCharacter()));
        return director && director->GetCurrentRoutineKind() == RoutineKind::kSleep;
    }
    // Gives the root position, unlike GetPlayerHipPosition above, which reads a joint tracker. On
    // false, out is left as it was.
    bool GetCharacterPosition(float out[3]) const override
    {
        const Character* player = GameWorld::GetPlayerCharacter();
        if (!player)
            return false;
        const QMP::Vector3& root = player->GetRootPosition();
        out[0] = root.x;
        out[1] = root.y;
        out[2] = root.z;
        return true;
    }
    // Both the entity and the character it carries can be missing; either case gives -1 in place
    // of a routine kind.
    int32_t GetCharacterRoutineKind() const override
    {
        const CharacterEntity* character = CharacterEntity::GetWorldEntity();
        return character && character->GetCharacter() ? character->GetCharacter()->GetRunningRoutineKind() : -1;
    }
    // A belt up without a new belt colour below the level points the player
    // to the clothes chest.
    bool HasBeltColour(int32_t index) const override
    {
        // Only here because GetBeltColour needs somewhere to write. The colour is thrown away and
        // just the return value is used.
        UniformColour colour;
        return Customisation::GetBeltColour(index, colour, nullptr, 0) != 0;
    }
    int32_t GetPlayerLevel() const override { return Progression::GetLevel(); }

    // Returns -1 both when the object has no renderer and when the renderer has no effect of that
    // name, which keeps a missing effect apart from one whose state is 0.
    int32_t GetEffectState(DynamicObject* object, const char* name) const override
    {
        GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(m_render, object);
        const RenderObjectEffect* effect = renderer ? renderer->GetEffects().Find(name) : nullptr;
        return effect ? effect->GetState() : -1;
    }
    void ShowLevelModel(DynamicObject* object, int32_t level) override
    {
        GameRenderWiring::ShowCoreItemLevel(m_render, object, level);
    }
    void SetHidden(DynamicObject* object, bool hidden) override
    {
        // The flag is inverted on the way: hidden true stores visible 0, hidden false stores 1.
        // For an object without a renderer the request is dropped and not remembered, so it has to
        // be repeated once a renderer exists.
        if (GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(m_render, object))
            renderer->visible = hidden ? 0 : 1;
    }

    // A screen that cannot be found counts as closed. The open, move and close calls below
    // likewise do nothing without it.
    bool IsCollectScreenOpen() const override
    {
        const auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>();
        return panel && panel->IsOpen();
    }
    void OpenCollectScreen(const char* produce) override
    {
        if (auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>())
            panel->Open(TavStringT(produce));
    }
    // The item that asks is not used. The active minigame is stopped before the director is asked
    // for the sleep routine.
    void RequestSleep(CoreItem*) override
    {
        MinigameManager::StopActiveMinigame();
        if (AIDirector* director = AIDirector::Of(dynamic_cast<const Tumbo*>(GameWorld::GetPlayerCharacter())))
            director->RequestSleep(QMP::Vector3(0.0f, 0.0f, 1.0f));
        // Outside the director test, so the sleep is marked even when no director was there to
        // take the request.
        SleepRewards::MarkSlept();
    }

    // Null when the panel is missing or has no resource name. Otherwise the text belongs to the
    // panel's own string, so use it at once or copy it; it must not be kept across a change of the
    // panel.
    const char* GetCollectScreenProduce() const override
    {
        const auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>();
        const TavStringT* name = panel ? panel->GetResourceName() : nullptr;
        return name ? name->CStr() : nullptr;
    }
    // Gives the position as a fraction of the screen, not in pixels: on a screen 2000 wide and
    // 1000 high, a point at pixel (500, 250) gives (0.25, 0.25). On false outFraction is not
    // written.
    bool ProjectToScreen(const float world[4], float outFraction[2]) const override
    {
        Vector4 pixels;
        const float width = static_cast<float>(TavDevice::GetScreenWidth());
        const float height = static_cast<float>(TavDevice::GetScreenHeight());
        // The size tests come first, so a screen without a size never reaches the projection or
        // the divisions below. The point's w is set to 1 whatever world[3] holds.
        if (!(width > 0.0f) || !(height > 0.0f) ||
            !CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera,
                                                  Vector4(world[0], world[1], world[2], 1.0f), width, height,
                                                  &pixels))
            return false;
        outFraction[0] = pixels.x / width;
        outFraction[1] = pixels.y / height;
        return true;
    }
    void GetScreenSize(float* outWidth, float* outHeight) const override
    {
        *outWidth = static_cast<float>(TavDevice::GetScreenWidth());
        *outHeight = static_cast<float>(TavDevice::GetScreenHeight());
    }
    void MoveCollectScreen(float x, float y) override
    {
        if (auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>())
            panel->UpdatePosition(x, y);
    }
    void CloseCollectScreen() override
    {
        if (auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>())
            panel->Close();
    }

    double GetGameTime() const override { return static_cast<double>(GameTime::GetCurrentTime()); }

    bool IsFlowEventPending(const char* name) const override { return FlowManager::HasEventNamed(name); }
    void LoadScreen(const char* id) override { UICanvas::LoadScreen(id); }
    void PlaySound(const char* tag) override
    {
        const TavHashId id(tag);
        AudioManager::CreateEvent(&id, 0);
    }
    int32_t GetActiveTouchCount() const override { return TavTouch::GetActiveTouchCount(); }
    // Switches the inventory and the main camera to customising first, then asks the director to
    // bring in the character. The first two happen even without a director.
    void BeginCustomisation() override
    {
        SubScreenInventory::SetCustomising(true);
        CameraManager::SetMainState(MainCameraFsm::State::kCustomise);
        const Character* player = GameWorld::GetPlayerCharacter();
        // The player is read only inside this branch, once a director has been found for it, so a
        // missing player is not dereferenced by the request.
        if (AIDirector* director = AIDirector::Of(dynamic_cast<const Tumbo*>(player)))
            director->RequestCustomize(player->GetRootPosition());
    }
    void QueueCutscene(const char* movie) override
    {
        FlowManager::QueueEvent(FlowEvents::CreateCutsceneEvent(TavStringT(movie)));
    }
    void QueueQuestIntro(const char* title, const char* body, const char* giver) override
    {
        FlowManager::QueueEvent(
            FlowEvents::CreateQuestIntroEvent(TavStringT(title), TavStringT(body), TavStringT(giver)));
    }
    bool IsTutorialRunning() const override { return TutorialManager::IsRunning(); }
    // A running tutorial that forbids object taps holds the poster back.
    bool IsTutorialBlocking() const override
    {
        // The permissions matter only while a tutorial runs; with none running the answer is false
        // whatever they say.
        return TutorialManager::IsRunning() && !TutorialManager::Permissions().allowObjectTapInteractions;
    }

    void SetHotspotsRegistered(CoreItem* item, bool registered) override
    {
        // Without a hotspot manager the request is dropped, not queued, so an item that asks too
        // early has to ask again.
        HotspotManager* manager = GameWorld::GetHotspotManager();
        if (!manager)
            return;
        // The manager receives the address of the item's container, not a list of hotspots. An
        // item has to unregister before it is destroyed, or the manager could be left pointing
        // into freed memory.
        if (registered)
            manager->RegisterContainer(&item->GetHotspots());
        else
            manager->UnregisterContainer(&item->GetHotspots());
    }

private:
    CompositionPart* m_render;
    const ProfileSource& m_profile;
};

// The character's radar ignores (and stops tracking) an object, or tracks it
// again.
static void SetObjectRadarIgnored(const DynamicObject* object, bool ignored)
{
    // The callers hold const objects while the radar takes a non-const Entity, so the const is
    // cast away here, in one place for both the training items and the held items.
    Entity* entity = const_cast<DynamicObject*>(object);
    TumboRadar::SetObjectIgnored(entity, ignored);
    TumboRadar::SetObjectTracked(entity, ignored);
}

// The training items' view of the interactions, the balloons, the player
// character and its rig, the radar and the fighting's dummies.
class ProgramTrainingItemWorld final : public TrainingItemWorld {
public:
    bool IsBeingInteractedWith(const DynamicObject* object) const override
    {
        return InteractionList::IsObjectInteracted(object);
    }
    int32_t CountAttachedBalloons(const DynamicObject* object) const override
    {
        return Balloon::CountAttachedBalloons(object, "");
    }
    bool GetMainCharacterPosition(float out[3]) const override
    {
        const CharacterEntity* character = CharacterEntity::GetWorldEntity();
        if (!character)
            return false;
        const QMP::Vector3 position = character->GetPosition();
        out[0] = position.x;
        out[1] = position.y;
        out[2] = position.z;
        return true;
    }
    // True only for a physics link that FindBodyPart can place on the world entity's own
    // character; a link of another body fails that search.
    bool IsPlayerCharacterLink(const platform::physics::RigidActor* actor) const override
    {
        const CharacterEntity* character = CharacterEntity::GetWorldEntity();
        // FindBodyPart needs places for the limb and the part, but only whether it found them is
        // used.
        int32_t limb = 0;
        int32_t part = 0;
        return BodyMotion::IsLink(actor) && character &&
               character->GetCharacter() &&
               character->GetCharacter()->FindBodyPart(nullptr, actor, &limb, &part);
    }
    bool IsRigActor(const platform::physics::RigidActor* actor) const override
    {
        return PhysicsContacts::IsRigPartActor(actor);
    }
    bool IsCharacterOnTrampolineRoutine() const override
    {
        const CharacterEntity* character = CharacterEntity::GetWorldEntity();
        // The trampoline routine's kind.
        return character && character->GetCharacter() && character->GetCharacter()->GetRunningRoutineKind() == 9;
    }
    void SetRadarIgnored(const DynamicObject* object, bool ignored) override
    {
        SetObjectRadarIgnored(object, ignored);
    }
    // Dummies are offered and withdrawn by pointer. Each one added should be withdrawn before it
    // is destroyed, so that the fighting does not keep a stale one.
    void AddDummy(DynamicObject* dummy) override { GameFightingWiring::OfferDummy(dummy); }
    void RemoveDummy(DynamicObject* dummy) override { GameFightingWiring::WithdrawDummy(dummy); }
    bool IsLowEndDevice() const override { return GameBoot::IsLowEndDevice(); }
};

// The character entity's view of the minigames, the balloons, the shop and
// the Tumbo's interests.
class ProgramCharacterEntityWorld final : public CharacterEntityWorld {
public:
    int32_t GetActiveMinigameType() const override { return MinigameManager::GetActiveMinigameType(); }
    void StopActiveMinigame() override { MinigameManager::StopActiveMinigame(); }
    // A balloon on the Tumbo (null: the character's own) keeps a tap close
    // by from scaring it.
    bool IsBalloonTied() const override { return Balloon::CountAttachedBalloons(nullptr, "") > 0; }
    // The category's identifier, which no translation changes ("Outfits").
    const char* GetShopCategoryOf(const char* item) const override
    {
        // The shop inventory is asked first and the bundled catalogue only when it has no category
        // for the item. The text returned is borrowed from the category found, so a caller that
        // keeps it across a change of the shop must copy it. An item in neither gives an empty
        // string.
        if (const ShoppingCategory* category = ShoppingInventory::GetCategoryForItem(item))
            return category->identifier.CStr();
        // Offline the services' shop is empty: the bundle's catalogue, which
        // the inventory sells from.
        const InventoryCatalogue::Catalogue& catalogue = SubScreenInventory::GetCatalogue();
        const InventoryCatalogue::Item* found = catalogue.FindItem(item);
        const InventoryCatalogue::Category* category = found ? catalogue.FindCategoryOfItem(*found) : nullptr;
        return category ? category->id.c_str() : "";
    }
    // A ball gun's shot touching the Tumbo renews its attention to the gun.
    bool OwnerHasInterest(DynamicObject* owner) const override
    {
        // Answers whether the Tumbo already has an interest whose subject is this owner; no Tumbo
        // means no interest.
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo && tumbo->GetInterests().FindBySubject(owner) != nullptr;
    }
    void ResetOwnerInterest(DynamicObject* owner) override
    {
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // Renews an existing interest and never creates one. With no Tumbo, or no interest in this
        // owner, nothing happens.
        if (Interest* interest = tumbo ? tumbo->GetInterests().FindBySubject(owner) : nullptr)
            interest->ResetAttention();
    }
};

// What collecting pays into: the currencies, the fly-ups and the resource
// generators.
class ProgramCollectableWorld final : public CollectableWorld {
public:
    void AddCoins(int32_t amount, int32_t kind) override { CurrencyManager::AddCoins(amount, kind); }
    void AddGems(int32_t amount, int32_t kind) override { CurrencyManager::AddGems(amount, kind); }
    void ShowCoinsFlyUp(const float position[4], int32_t amount) override
    {
        ResourceSources::ShowCoinsFlyUp(position, amount);
    }
    void ShowGemsFlyUp(const float position[4], int32_t amount) override
    {
        ResourceSources::ShowGemsFlyUp(position, amount);
    }
    // outPending may be null when the caller only wants to know whether the resource exists. It is
    // written only on success: a resource whose amount is 5 gives true and 5, an unknown name
    // gives false and leaves it alone.
    bool FindResource(const char* name, int32_t* outPending) const override
    {
        const GeneratedResource* resource = ResourceGenerator::FindResource(1, name);
        if (resource && outPending)
            *outPending = resource->amount;
        return resource != nullptr;
    }
    void CollectResource(const char* name) override
    {
        // Searches the same group 1 as FindResource above, so a name found there is the one
        // collected here. An unknown name is ignored.
        if (GeneratedResource* resource = ResourceGenerator::FindResource(1, name))
            GeneratedResource::Collect(*resource);
    }
};

// The orbs' view of the Tumbo's joints, the flow and the suit's flash.
class ProgramXpOrbWorld final : public XpOrbWorld {
public:
    bool GetPlayerTargets(float outHip[3], float outCowl[3]) const override
    {
        // Taken from the game world's player character, which need not be a Tumbo. If the cast
        // fails, false is returned and neither array is written, so the orbs must not use the
        // targets.
        const auto* tumbo = dynamic_cast<const Tumbo*>(GameWorld::GetPlayerCharacter());
        if (!tumbo)
            return false;
        const QMP::Vector3 hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        const QMP::Vector3 cowl = tumbo->GetJointTracker(Tumbo::kTrackerCowl).GetPosition();
        const float h[3] = {hip.x, hip.y, hip.z};
        const float c[3] = {cowl.x, cowl.y, cowl.z};
        for (int i = 0; i < 3; ++i) {
            outHip[i] = h[i];
            outCowl[i] = c[i];
        }
        return true;
    }
    void PushXpFlowEvent(const float centre[4], const float size[4], int32_t amount) override
    {
        FlowManager::PushEvent(FlowEvents::CreateXpEvent(centre, size, amount));
    }
    void FlashSuit() override { GameRenderCharacter::StartFlash(); }
};

// The object cap's view of the device, the inventory's popup and the metrics.
class ProgramObjectCapWorld final : public ObjectCap::World {
public:
    explicit ProgramObjectCapWorld(const ProfileSource& profile) : m_profile(profile) {}

    bool IsLowEndDevice() const override { return GameBoot::IsLowEndDevice(); }
    // Turns the popup's yes or no into the 1 or 0 that the cap's interface expects.
    int32_t ShowCapPopup() override { return SubScreenInventory::ShowObjectCapPopup() ? 1 : 0; }
    void LogCleanUp(int32_t removed) override { Metrics::LogCleanUpEvent(removed); }
    const ProfileSource& GetProfileSource() const override { return m_profile; }

private:
    const ProfileSource& m_profile;
};

// A struck ball's impact ring.
class ProgramProjectileGame final : public ProjectileGame {
public:
    // Passes the level on by name; the choice of effect for that name is left to
    // RenderStrikeImpact.
    void StrikeImpact(const float position[4], const char* level) override
    {
        RenderStrikeImpact::CreateByName(position, level);
    }
};

// A held item out of (or back on) the character's radar.
class ProgramHeldItemGame final : public HeldItem::Game {
public:
    // Shares its helper with the training items, so both kinds of object leave and rejoin the
    // radar in the same way.
    void SetRadarIgnored(const DynamicObject* object, bool ignored) override
    {
        SetObjectRadarIgnored(object, ignored);
    }
};

} // namespace WorldObjectWorlds

// The worlds the objects ask while the wiring is installed.
struct WorldObjectHooks::Worlds {
    // Members are built in the order they are declared below, not in the order of this list. toys
    // has to stay declared ahead of objects, because objects is built from *toys.
    Worlds(CompositionPart* render, const ProfileSource& profile)
        : toys(GameBalloonWiring::MakeWorlds(render, profile)), objects(*toys, render, profile), cap(profile),
          coreItems(render, profile)
    {
    }

    // Made before the objects' world, which tells them of removed objects.
    std::unique_ptr<GameBalloonWiring::Worlds, GameBalloonWiring::WorldsDeleter> toys;
    // Destroyed before toys, as members go in reverse order, so the reference it holds stays valid
    // for its whole life.
    WorldObjectWorlds::ProgramDynamicObjectWorld objects;
    // Holds on to the world declared just above it, so the two must keep this order. The core item
    // and training item factories below follow the same rule.
    PlainObjectFactory plainObjectFactory{objects};
    WorldObjectWorlds::ProgramCharacterEntityWorld character;
    WorldObjectWorlds::ProgramCollectableWorld collectables;
    WorldObjectWorlds::ProgramXpOrbWorld orbs;
    WorldObjectWorlds::ProgramObjectCapWorld cap;
    WorldObjectWorlds::ProgramCoreItemWorld coreItems;
    CoreItemFactory coreItemFactory{coreItems};
    WorldObjectWorlds::ProgramTrainingItemWorld trainingItems;
    TrainingItemFactory trainingItemFactory{trainingItems};
    WorldObjectWorlds::ProgramProjectileGame projectiles;
    WorldObjectWorlds::ProgramHeldItemGame heldItems;
    // Made along with the other worlds but put to use only when Install passes it to the custom
    // behaviour wiring.
    std::unique_ptr<CustomBehaviourWorld> customBehaviour = GameCustomBehaviourWiring::MakeWorld();
};

// Only builds the worlds. No object can reach them until Install runs, so construction and
// installation can happen at different points of the start.
WorldObjectHooks::WorldObjectHooks(CompositionPart* render, const ProfileSource& profile)
    : m_worlds(std::make_unique<Worlds>(render, profile))
{
}

// Defined here because unique_ptr needs the complete Worlds type to delete it, and that type is
// completed in this source file. It does not undo Install: Remove must run first, or the static
// setters would keep pointers to freed worlds.
WorldObjectHooks::~WorldObjectHooks() = default;

// The setters are given plain addresses of members of m_worlds, which stays in place on the heap
// until this object is destroyed. Every world set here needs its matching reset in Remove.
void WorldObjectHooks::Install()
{
    m_worlds->plainObjectFactory.Register();
    ProjectileComponent::SetGame(&m_worlds->projectiles);
    CharacterEntity::SetWorld(&m_worlds->character);
    // The function itself is passed, not its result, so the waypoints read the current time
    // whenever they ask. The game state query on the next line works the same way.
    EntityWaypointManager::SetClock(GameTime::GetCurrentTime);
    NavigationComponent::SetGameStateQuery(GameStates::GetCurrentState);
    // The collectables' payouts, and the factory's creators of them.
    Collectable::SetWorld(&m_worlds->collectables);
    // From here on the factory can make collectables, so their world is set first and one that is
    // made has somewhere to pay into.
    Collectable::RegisterTypes();
    m_worlds->coreItemFactory.Register();
    GameDebugCommands::Install();
    XpOrb::SetWorld(&m_worlds->orbs);
    ObjectCap::SetWorld(&m_worlds->cap);
    // Adapts the argument order: the crafting manager gives name then position, CreateByName takes
    // position then name. The lambda captures nothing, so it depends on no lifetime in this
    // object.
    CraftingManager::SetItemSpawner([](const char* name, const float position[3]) -> DynamicObject* {
        return CraftingItem::CreateByName(position, name);
    });
    m_worlds->trainingItemFactory.Register();
    GameCustomBehaviourWiring::Install(*m_worlds->customBehaviour);
    HeldItem::SetGame(&m_worlds->heldItems);
    GameBalloonWiring::Install(*m_worlds->toys);
}

// Undoes Install's registrations while the worlds are still alive. The worlds themselves stay
// until destruction, so the accessors below still have something to refer to afterwards.
void WorldObjectHooks::Remove()
{
    // The hint views point at objects, so IdleHints gives them up before the rest of the wiring is
    // taken down.
    m_worlds->objects.ForgetHints();
    GameBalloonWiring::Remove(*m_worlds->toys);
    m_worlds->plainObjectFactory.Unregister();
    m_worlds->trainingItemFactory.Unregister();
    GameCustomBehaviourWiring::Uninstall();
    // Null takes the place of each world's address, so nothing static still points into m_worlds
    // when it is freed.
    HeldItem::SetGame(nullptr);
    ProjectileComponent::SetGame(nullptr);
    CharacterEntity::SetWorld(nullptr);
    EntityWaypointManager::SetClock(nullptr);
    NavigationComponent::SetGameStateQuery(nullptr);
    Collectable::SetWorld(nullptr);
    m_worlds->coreItemFactory.Unregister();
    // Clears the spawner, so crafting can no longer create items in the world through it.
    CraftingManager::SetItemSpawner(nullptr);
    GameDebugCommands::Remove();
    XpOrb::SetWorld(nullptr);
    ObjectCap::SetWorld(nullptr);
}

// The result comes out of the toys' worlds, which this object owns. It must not be used after this
// object is destroyed; the same holds for GetBalloonWorld below.
InteractionBalloons::World& WorldObjectHooks::GetInteractionBalloons()
{
    return GameBalloonWiring::InteractionWorld(*m_worlds->toys);
}

BalloonWorld& WorldObjectHooks::GetBalloonWorld()
{
    return GameBalloonWiring::BalloonsOf(*m_worlds->toys);
}

void WorldObjectHooks::DestroySharedSnow()
{
    GameBalloonWiring::DestroySharedSnow(*m_worlds->toys);
}

// Pairs with ReattachInventoryUsage below. Both act on all objects through a static call, not on
// anything held by this instance.
void WorldObjectHooks::DetachInventoryUsage()
{
    DynamicObject::DetachInventoryUsage();
}

void WorldObjectHooks::ReattachInventoryUsage()
{
    DynamicObject::ReattachInventoryUsage();
}

void WorldObjectHooks::CreateObject(const char* specPath, const float position[3], const TavDictionaryEntry* settings)
{
    DynamicObject::CreateFromSpecification(specPath, position, settings);
}

// Works in two steps: collect the objects that are to be saved, then write them into the caller's
// dictionary.
void WorldObjectHooks::SaveWorldObjects(TavDictionary* dictionary)
{
    // Kept between saves (every main-game frame saves): no allocation.
    static thread_local std::vector<DynamicObject*> saved;
    // Clearing keeps the capacity, which is what avoids the allocation. It also drops the last
    // save's pointers, since some of those objects may have been destroyed in the meantime and
    // must not reach SaveEntities. Being thread_local, the list is not shared between threads.
    saved.clear();
    DopFile::GetSavedObjects(saved);
    DopFile::SaveEntities(saved, *dictionary);
}

int32_t WorldObjectHooks::LoadWorldObjects(const TavJSON& document)
{
    return DopFile::LoadEntities(document);
}

void WorldObjectHooks::InitialiseObjects()
{
    DynamicObject::InitialiseSystem();
}

void WorldObjectHooks::DestroyObjects()
{
    DynamicObject::DestroyAll();
}

// Builds the full list of matches just to take its size, so each call costs a search and, with
// matches, an allocation. Avoid calling it every frame. No match gives 0.
int32_t WorldObjectHooks::CountWithLabel(const char* label)
{
    std::vector<DynamicObject*> found;
    DynamicObject::FindAllWithLabel(label, &found);
    return static_cast<int32_t>(found.size());
}
