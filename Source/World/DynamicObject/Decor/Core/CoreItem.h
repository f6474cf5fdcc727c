#pragma once

// The courtyard's fixed features the player does not place: the produce
// items (coop, squirrel house, bee hive, coin chest, the fruit trees), which
// show their cart-upgrade level as a model and call attention to themselves
// with a "tell" when their produce is ready, and the sleeping bag, signpost,
// clothes chest, polaroid, poster and the dummy's door. Every core item is
// in one list in creation order; one tell clock, shared by all, makes two
// items five places apart tell on each beat. Main thread only.

#include "Decor.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"

#include "TavArray.h"
#include "TavString.h"

#include <cstdint>

class CoreItemWorld;
class GameEventValue;
struct TavJSONValue;

enum class CoreItemType : int32_t {
    kNone = 0,
    kChickenCoop = 1,
    kSquirrelHouse = 2,
    kBeeHive = 3,
    kCoinChest = 4,
    kTreeCherry = 5,
    kTreeApple = 6,
    kTreeBamboo = 7,
    kSleepingBag = 8,
    kSignPost = 9,
    kClothesChest = 10,
    kPolaroid = 11,
    kPoster = 12,
    kDummyDoor = 13,
};

class CoreItem : public Decor {
public:
    static constexpr float kBeatTime = 0.75f;
    static constexpr float kSleepHoldOff = 5.0f;
    static constexpr const char* kTellEffect = "AnimTell-CoreItem";
    static constexpr const char* kPulseEffect = "Pulse-CoreItem";
    static constexpr const char* kSleepPulseEffect = "Pulse-SleepActivate";
    static constexpr const char* kUnlockGroup = "CoreItemAccess";
    static constexpr int32_t kEventBeltUp = 9;
    static constexpr int32_t kEventUnlock = 123;
    static constexpr int32_t kEventBeltPosterTapped = 73;
    static constexpr int32_t kEventPolaroidTapped = 74;
    static constexpr int32_t kEventCustomisationOpened = 99;
    // The collect screen stays between these fractions of the height.
    static constexpr float kCollectScreenTop = 0.15f;
    static constexpr float kCollectScreenBottom = 0.9f;

    // The creation template with a core item, its "COREITEM_DATA", then its
    // physics, lock and level brought up to date. An object file without the section
    // or with an unknown type name is refused (null): the factory makes a
    // plain object instead.
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec,
                                 const platform::physics::Transform& transform, CoreItemWorld& world);

    // `world`: the game the item asks (CoreItemWorld.h); borrowed, it
    // outlives the item.
    CoreItem(DynamicObjectSpecification* objectSpec, CoreItemWorld& world);
    ~CoreItem() override;

    // The exact type name, or kNone.
    static CoreItemType ParseCoreItemType(const char* name);
    static bool IsLevelledType(CoreItemType type);
    // The resource the type produces ("" for none).
    static const char* ProduceName(CoreItemType type);
    // Reads the section; false when there is none or its type is unknown.
    bool LoadCoreItemData(const TavJSONValue* root);
    void UpdateUnlockState();

    // The tell clock, once per world step.
    static void UpdateTells(float dt);
    // Back to the start (all zero).
    static void ResetTells();
    static int32_t GetBeatIndex();
    static bool IsBeat();
    static float GetHoldOff();
    static const TavArray<CoreItem*>& GetAll();
    // Keeps an open collect screen beside its item on the screen. Called once
    // a frame after the camera has moved, so that the screen does not trail
    // its item by a frame while the view pans.
    static void PlaceCollectScreens();

    // The game-event listener: belt rises (9) and unlocks (123) mark items
    // with something to show; 35, 123 and 142 bring every item's lock and
    // level up to date. Each item asks the game it was made with.
    static void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);

    void Update(float dt) override;
    // A tap: the produce items open their collect screen (not while it is
    // open), the sleeping bag sends the Tumbo to sleep and starts its
    // repeating pulse, the signpost opens the map, the clothes chest the
    // customisation, the polaroid queues the story's cut-scene, the poster
    // opens the belt progress and the dummy's door queues its story.
    void OnTapped() override;
    void OnInteract();
    bool IsNotEnvironmentProp() const override { return false; }

    CoreItemType GetCoreType() const { return m_coreType; }
    int32_t GetLevel() const { return m_level; }
    int32_t GetLockState() const { return m_lockState; }
    int32_t GetTellOrder() const { return m_tellOrder; }
    bool GetTellFlag() const { return m_tellFlag != 0; }
    void SetTellFlag(bool on) { m_tellFlag = on ? 1 : 0; }
    const char* GetUnlockName() const { return m_unlockName.CStr(); }
    const char* GetProduceName() const { return m_produceName.CStr(); }
    // Tells started on this item (one-cycle or repeating), for the game's
    // view and the tests.
    int32_t GetTellsStarted() const { return m_tellsStarted; }

    // Switches the item's tell (and its dependants') to the activation.
    void SetTell(int32_t activation);
    void SetDependantsTell(int32_t activation);
    bool IsEligible() const;

private:
    struct Dependant {
        CoreItemType type = CoreItemType::kNone;
        TavStringT effect;
    };
    void UpdateTellDecision();
    void UpdateSleepPulse();
    // Refreshes an open collect screen of this item's produce once a second.
    void UpdateCollectScreen();
    void PlaceCollectScreen() const;
    void SetHotspotsRegistered(bool registered);

    CoreItemWorld& m_coreWorld;
    int32_t m_level = 0;
    CoreItemType m_coreType = CoreItemType::kNone;
    uint8_t m_levelled = 0;
    int32_t m_lockState = 0;
    TavStringT m_unlockName;
    int32_t m_tellOrder = 0;
    uint8_t m_tellFlag = 0;
    TavArray<Dependant> m_dependants;
    TavStringT m_produceName;
    int32_t m_tellsStarted = 0;
    int64_t m_collectRefreshSecond = -1;
};

// Makes the core items and the courtyard trees (Tree.h), each with the game
// it holds. Main thread.
class CoreItemFactory final : public DynamicObjectTypeFactory {
public:
    // `world`: borrowed; it outlives the factory and the items it makes.
    explicit CoreItemFactory(CoreItemWorld& world);

    // Core items and trees take no creation settings.
    DynamicObject* Create(DynamicObjectSpecification* objectSpec, const platform::physics::Transform& transform,
                          const TavDictionaryEntry* settings) override;

private:
    CoreItemWorld& m_world;
};
