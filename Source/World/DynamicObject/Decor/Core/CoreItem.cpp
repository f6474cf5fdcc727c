/*
 * Runs the courtyard's core items: builds them from their object file, keeps lock and level in
 * step with the game, times their tells and answers taps. Create loads the data, takes a locked or
 * levelled item out of the physics scene, then lets UpdateUnlockState bring it back; OnGameEvent
 * repeats that call when something may have changed. UpdateTells advances one clock held in
 * file-level state, and the items' Update reads it to decide whether to start a tell. What an item
 * asks about the game goes through the CoreItemWorld it was made with.
 */
#include "Core/CoreItem.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "Core/CoreItemWorld.h"
#include "Tree/Tree.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "GameEvents.h"
#include "JsonHelpers.h"

#include "TavHashId.h"

#include "TavJSON.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pp = platform::physics;

namespace {

constexpr DynamicObject::Type kCoreItemTypes[] = {DynamicObject::Type::kCoreItem, DynamicObject::Type::kTree};

// The tell clock and the list, shared by every core item for the program's
// life.
TavArray<CoreItem*> g_items;
// g_beatIndex picks whose turn it is, g_beatTimer gathers the seconds since the last beat, g_beat
// marks a step on which a beat fell, and g_holdOff is the seconds of quiet left.
int32_t g_beatIndex = 0;
float g_beatTimer = 0.0f;
uint8_t g_beat = 0;
float g_holdOff = 0.0f;

// Compared exactly, in this order.
constexpr struct {
    const char* name;
    CoreItemType type;
} kTypeNames[] = {
    {"ChickenCoop", CoreItemType::kChickenCoop}, {"BeeHive", CoreItemType::kBeeHive},
    {"CoinChest", CoreItemType::kCoinChest},     {"TreeCherry", CoreItemType::kTreeCherry},
    {"SquirrelHouse", CoreItemType::kSquirrelHouse}, {"TreeBamboo", CoreItemType::kTreeBamboo},
    {"TreeApple", CoreItemType::kTreeApple},     {"SleepingBag", CoreItemType::kSleepingBag},
    {"SignPost", CoreItemType::kSignPost},       {"ClothesChest", CoreItemType::kClothesChest},
    {"Poster", CoreItemType::kPoster},           {"Polaroid", CoreItemType::kPolaroid},
    {"DummyDoor", CoreItemType::kDummyDoor},
};

bool IsProduceType(CoreItemType type)
{
    // Relies on the enum keeping the produce types adjacent, from 1 to 7; a type inserted between
    // them would count as produce.
    return type >= CoreItemType::kChickenCoop && type <= CoreItemType::kTreeBamboo;
}

bool Unlocked(const CoreItemWorld& world, const TavStringT& name)
{
    // No unlock name means nothing to wait for, so a signpost without one is opened by the first
    // UpdateUnlockState, inside Create.
    return name.IsEmpty() || world.IsUnlocked(CoreItem::kUnlockGroup, name.CStr());
}

int32_t EffectState(const CoreItemWorld& world, CoreItem* item, const char* name)
{
    // Callers treat a negative state as the item not having the effect, and 0 as off.
    return world.GetEffectState(item, name);
}

void SetEffect(CoreItem* item, const char* name, int32_t activation)
{
    item->GetObjectWorld().SetEffectActive(item, name, activation);
}

const char* StringArgument(GameEventValue* const* values, int32_t count, int32_t index)
{
    if (!values || index < 0 || index >= count)
        return nullptr;
    const auto* text = dynamic_cast<const GameEventString*>(values[index]);
    return text ? text->value.CStr() : nullptr;
}


CoreItem* FirstOfType(CoreItemType type)
{
    for (CoreItem* item : g_items)
        if (item->GetCoreType() == type)
            return item;
    return nullptr;
}

} // namespace

CoreItem::CoreItem(DynamicObjectSpecification* objectSpec, CoreItemWorld& world)
    : Decor(objectSpec), m_coreWorld(world)
{
    // The item joins the list before its data is loaded, so its type is still kNone here. The list
    // holds plain pointers, which the destructor has to take out again.
    g_items.PushBack(this);
}

CoreItem::~CoreItem()
{
    for (uint32_t i = 0; i < g_items.GetCount(); ++i) {
        if (g_items[i] == this) {
            g_items.RemoveAt(i);
            break;
        }
    }
    // The beat that takes the tells round belongs to the courtyard's items:
    // a courtyard made anew (the next game) starts it from its first item,
    // as the program's first courtyard does.
    if (g_items.IsEmpty())
        ResetTells();
}

CoreItemType CoreItem::ParseCoreItemType(const char* name)
{
    for (const auto& entry : kTypeNames)
        if (name && std::strcmp(entry.name, name) == 0)
            return entry.type;
    return CoreItemType::kNone;
}

bool CoreItem::IsLevelledType(CoreItemType type)
{
    return IsProduceType(type) || type == CoreItemType::kClothesChest;
}

const char* CoreItem::ProduceName(CoreItemType type)
{
    switch (type) {
    case CoreItemType::kChickenCoop: return "egg";
    case CoreItemType::kSquirrelHouse: return "acorn";
    case CoreItemType::kBeeHive: return "honey";
    case CoreItemType::kCoinChest: return "coin";
    case CoreItemType::kTreeCherry: return "cherries";
    case CoreItemType::kTreeApple: return "apple";
    case CoreItemType::kTreeBamboo: return "bamboo";
    default: return "";
    }
}

bool CoreItem::LoadCoreItemData(const TavJSONValue* root)
{
    const TavJSONValue* data = nullptr;
    if (!JsonHelpers::GetObject(root, "COREITEM_DATA", &data))
        return false;
    TavStringT typeName;
    JsonHelpers::GetString(data, "Type", &typeName);
    JsonHelpers::GetInt(data, "TellSyncOrder", &m_tellOrder);
    const TavJSONValue* dependants = nullptr;
    if (JsonHelpers::GetArray(data, "TellSyncDependants", &dependants)) {
        for (size_t i = 0; i < dependants->count; ++i) {
            Dependant dependant;
            TavStringT type;
            JsonHelpers::GetString(dependants->values[i], "Type", &type);
            // An unknown name becomes kNone, which matches no item that Create has finished, so
            // the dependant does nothing.
            dependant.type = ParseCoreItemType(type.CStr());
            JsonHelpers::GetString(dependants->values[i], "Effect", &dependant.effect);
            m_dependants.PushBack(dependant);
        }
    }
    // Naming an unlock locks the item with state 1, and the type below may replace that: state 2
    // also hides the item until it is unlocked. A levelled type keeps what was set here, so it can
    // have both a level and a lock.
    if (JsonHelpers::GetString(data, "Unlockable", &m_unlockName))
        m_lockState = 1;
    m_coreType = ParseCoreItemType(typeName.CStr());
    if (IsLevelledType(m_coreType))
        m_levelled = 1;
    else if (m_coreType == CoreItemType::kSignPost || m_coreType == CoreItemType::kPolaroid)
        m_lockState = 2;
    else if (m_coreType == CoreItemType::kDummyDoor)
        m_lockState = 1;
    return m_coreType != CoreItemType::kNone;
}

DynamicObject* CoreItem::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                                CoreItemWorld& world)
{
    // An unknown type is refused before anything is made, so nothing joins
    // the list or the physics scene for it.
    {
        const TavJSONValue* data = nullptr;
        TavStringT typeName;
        if (!objectSpec || !JsonHelpers::GetObject(objectSpec->document.GetRoot(), "COREITEM_DATA", &data) ||
            !JsonHelpers::GetString(data, "Type", &typeName) ||
            ParseCoreItemType(typeName.CStr()) == CoreItemType::kNone) {
            std::fprintf(stderr, "CoreItem: %s has no known core item type; made as a plain object\n",
                         objectSpec ? objectSpec->name.CStr() : "(null)");
            return nullptr;
        }
    }
    auto* item = static_cast<CoreItem*>(CreateAndInitialise(
        objectSpec, transform,
        [](DynamicObjectSpecification* spec, void* game) -> DynamicObject* {
            return new CoreItem(spec, *static_cast<CoreItemWorld*>(game));
        },
        &world));
    item->LoadCoreItemData(objectSpec->document.GetRoot());
    // UpdateUnlockState below puts the item back at once if its level or lock allows. A levelled
    // item begins at level 0, so a first level above 0 counts as a change and shows its model.
    if (item->m_levelled) {
        item->SetPhysicsInScene(false);
    } else if (item->m_lockState != 0) {
        item->SetPhysicsInScene(false);
        if (item->m_lockState == 2)
            world.SetHidden(item, true);
        item->SetHotspotsRegistered(false);
    }
    if (item->m_tellOrder == -1 && EffectState(world, item, kPulseEffect) >= 0)
        SetEffect(item, kPulseEffect, 2);
    item->UpdateUnlockState();
    // Stays empty for items without produce, which is how Update and PlaceCollectScreens skip
    // their collect screen work. UpdateUnlockState can run before this because it derives the name
    // from the type.
    item->m_produceName.AssignCString(ProduceName(item->m_coreType));
    return item;
}

CoreItemFactory::CoreItemFactory(CoreItemWorld& world) : DynamicObjectTypeFactory(kCoreItemTypes), m_world(world) {}

DynamicObject* CoreItemFactory::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                                       const TavDictionaryEntry*)
{
    if (DynamicObject::TypeOf(objectSpec ? objectSpec->factoryType.CStr() : nullptr) == DynamicObject::Type::kTree)
        return Tree::Create(objectSpec, transform, m_world);
    return CoreItem::Create(objectSpec, transform, m_world);
}

void CoreItem::UpdateUnlockState()
{
    if (m_levelled) {
        int32_t level = 0;
        if (m_coreType == CoreItemType::kClothesChest)
            level = Unlocked(m_coreWorld, m_unlockName) ? 1 : 0;
        else
            level = m_coreWorld.GetCartLevel(ProduceName(m_coreType));
        if (level < 0)
            level = 0;
        // Only crossing 0 touches physics: 0 to 2 shows the model and enters the scene, 2 to 3
        // just changes the model, and 2 to 0 leaves the scene. m_level is stored last because the
        // tests need the old level.
        if (level != m_level) {
            m_coreWorld.ShowLevelModel(this, level);
            if (m_level == 0)
                SetPhysicsInScene(true);
            else if (level == 0)
                SetPhysicsInScene(false);
            m_level = level;
        }
    }
    if (m_lockState != 0 && Unlocked(m_coreWorld, m_unlockName)) {
        // A levelled item still at level 0 stays out of the scene although its lock opens; the
        // level branch above puts it in when the level rises. Clearing m_lockState afterwards
        // keeps this block from running again until something locks the item anew.
        if (!m_levelled || m_level > 0)
            SetPhysicsInScene(true);
        if (m_lockState == 2)
            m_coreWorld.SetHidden(this, false);
        SetHotspotsRegistered(true);
        m_lockState = 0;
    }
}

void CoreItem::SetHotspotsRegistered(bool registered)
{
    m_coreWorld.SetHotspotsRegistered(this, registered);
}

void CoreItem::UpdateTells(float dt)
{
    if (g_items.IsEmpty())
        return;
    // Every item asks the same game: the first answers for the clock.
    if (g_items[0]->m_coreWorld.IsCharacterSleeping()) {
        // Renewed on each step while the character sleeps, so the five seconds run from waking.
        // Tells wait meanwhile, since UpdateTellDecision returns while g_holdOff is above 0.
        g_holdOff = kSleepHoldOff - dt;
        return;
    }
    if (g_holdOff > 0.0f) {
        g_holdOff -= dt;
        return;
    }
    g_beat = 0;
    g_beatTimer += dt;
    if (g_beatTimer > kBeatTime) {
        // The index moves before the beat is announced, so after a reset the first beat is for
        // index 1 when there are two or more items. The timer restarts at 0 and drops the excess:
        // with steps of 0.1 a beat falls on every eighth step, at 0.8.
        g_beatIndex = (g_beatIndex + 1) % static_cast<int32_t>(g_items.GetCount());
        g_beat = 1;
        g_beatTimer = 0.0f;
    }
}

void CoreItem::ResetTells()
{
    g_beatIndex = 0;
    g_beatTimer = 0.0f;
    g_beat = 0;
    g_holdOff = 0.0f;
}

int32_t CoreItem::GetBeatIndex()
{
    return g_beatIndex;
}

bool CoreItem::IsBeat()
{
    return g_beat != 0;
}

float CoreItem::GetHoldOff()
{
    return g_holdOff;
}

const TavArray<CoreItem*>& CoreItem::GetAll()
{
    return g_items;
}

bool CoreItem::IsEligible() const
{
    if (m_tellFlag)
        return true;
    return IsProduceType(m_coreType) && !m_produceName.IsEmpty() && m_coreWorld.HasResource(m_produceName.CStr());
}

void CoreItem::SetTell(int32_t activation)
{
    const int32_t state = EffectState(m_coreWorld, this, kTellEffect);
    if (state < 0)
        return;
    if (IsEligible()) {
        // An effect already in the wanted state is left alone, so the repeating tell that
        // UpdateTellDecision requests on each update is not restarted or counted again while it
        // runs.
        if (state != activation) {
            SetDependantsTell(activation);
            SetEffect(this, kTellEffect, activation);
            if (activation != 0)
                ++m_tellsStarted;
        }
    } else if (state == 0) {
        SetEffect(this, kTellEffect, 0);
        SetDependantsTell(0);
    }
}

void CoreItem::SetDependantsTell(int32_t activation)
{
    for (const Dependant& dependant : m_dependants)
        for (CoreItem* item : g_items)
            if (item->m_coreType == dependant.type && EffectState(item->m_coreWorld, item, dependant.effect.CStr()) >= 0)
                SetEffect(item, dependant.effect.CStr(), activation);
}

void CoreItem::UpdateTellDecision()
{
    if (m_lockState != 0 || (m_levelled && m_level == 0) || g_holdOff > 0.0f)
        return;
    if (m_tellOrder < 0) {
        SetTell(2);
        return;
    }
    // Two orders match on a beat: the index and the one five further on, wrapped round. With 8
    // items and index 6 these are 6 and (6 + 5) % 8 = 3; with 5 items both are the same. The count
    // is tested before the modulo so that it cannot divide by zero.
    const int32_t count = static_cast<int32_t>(g_items.GetCount());
    if (g_beat && count > 0 && (m_tellOrder == g_beatIndex || m_tellOrder == (g_beatIndex + 5) % count) &&
        IsEligible())
        SetTell(1);
}

void CoreItem::UpdateSleepPulse()
{
    const int32_t state = EffectState(m_coreWorld, this, kSleepPulseEffect);
    if (state <= 0)
        return;
    // Only a character near the bag or awake ends the repeating pulse.
    float at[3];
    float bag[4];
    GetRootPosition(bag);
    // The position is read only if the call succeeded; when it fails, far is false and the pulse
    // ends. The distance is compared squared, so offsets of 0.6, 0 and 0.6 give 0.72 and count as
    // near.
    const bool far = m_coreWorld.GetCharacterPosition(at) &&
                     (at[0] - bag[0]) * (at[0] - bag[0]) + (at[1] - bag[1]) * (at[1] - bag[1]) +
                             (at[2] - bag[2]) * (at[2] - bag[2]) >=
                         1.0f;
    if (far && m_coreWorld.IsCharacterSleeping())
        return;
    SetEffect(this, kSleepPulseEffect, 1);
}

void CoreItem::UpdateCollectScreen()
{
    // Set afresh on each update of a produce item, so a flag that OnGameEvent puts on one lasts
    // only until then.
    m_tellFlag = m_coreWorld.IsResourceReady(m_produceName.CStr()) ? 1 : 0;
    const char* shown = m_coreWorld.GetCollectScreenProduce();
    if (!shown || !(m_produceName == shown))
        return;
    // What the screen shows (the time left, the amount) is read again once a
    // second.
    const int64_t second = static_cast<int64_t>(std::floor(m_coreWorld.GetGameTime()));
    // At a game time of 12.7 the second is 12, and the next refresh waits for 13. The initial -1
    // lets the first pass through.
    if (second != m_collectRefreshSecond) {
        if (m_coreWorld.IsCollectScreenOpen())
            m_coreWorld.OpenCollectScreen(m_produceName.CStr());
        m_collectRefreshSecond = second;
    }
}

void CoreItem::PlaceCollectScreen() const
{
    const char* shown = m_coreWorld.GetCollectScreenProduce();
    if (!shown || !(m_produceName == shown))
        return;
    float min[3];
    float max[3];
    GetWorldBounds(min, max);
    const float centre[4] = {(min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, (min[2] + max[2]) * 0.5f, 1.0f};
    float at[2];
    if (!m_coreWorld.ProjectToScreen(centre, at))
        return;
    // An item gone off either side takes its screen with it.
    if (at[0] < 0.0f || at[0] > 1.0f)
        m_coreWorld.CloseCollectScreen();
    float width = 0.0f;
    float height = 0.0f;
    m_coreWorld.GetScreenSize(&width, &height);
    // The projected point is in fractions of the screen. The vertical one is held between 0.15 and
    // 0.9, so an item at 0.05 on a screen 1000 high puts its collect screen at 150.
    const float x = std::clamp(at[0], 0.0f, 1.0f) * width;
    const float y = std::clamp(at[1], kCollectScreenTop, kCollectScreenBottom) * height;
    m_coreWorld.MoveCollectScreen(x, y);
}

void CoreItem::PlaceCollectScreens()
{
    for (const CoreItem* item : GetAll()) {
        if (!item->m_produceName.IsEmpty())
            item->PlaceCollectScreen();
    }
}

void CoreItem::Update(float dt)
{
    Decor::Update(dt);
    if (!m_produceName.IsEmpty())
        UpdateCollectScreen();
    // A running tutorial keeps the poster to itself.
    if (m_coreType == CoreItemType::kPoster && m_coreWorld.IsTutorialRunning())
        m_lockState = 1;
    if (m_coreType == CoreItemType::kSleepingBag)
        UpdateSleepPulse();
    // Comes last so that it sees the tell flag and the poster's lock as set above. A poster locked
    // there stays quiet until an event lets UpdateUnlockState clear the lock.
    UpdateTellDecision();
}

void CoreItem::OnTapped()
{
    OnInteract();
}

void CoreItem::OnInteract()
{
    if (IsProduceType(m_coreType)) {
        if (m_coreWorld.IsCollectScreenOpen())
            return;
        m_coreWorld.OpenCollectScreen(m_produceName.CStr());
        ObjectAudio::PlayEvent(&GetAudio(), TavHashId("Open"), 0);
        return;
    }
    switch (m_coreType) {
    case CoreItemType::kSleepingBag:
        m_coreWorld.RequestSleep(this);
        if (EffectState(m_coreWorld, this, kSleepPulseEffect) >= 0)
            SetEffect(this, kSleepPulseEffect, 2);
        break;
    case CoreItemType::kSignPost: {
        // Not over a presentation that holds the screen.
        static constexpr const char* kBusy[] = {"cutscene", "sessionEnd", "smoke", "levelup", "mastered", "env"};
        // A refused tap returns before the tell flag is cleared, so the signpost goes on calling
        // attention to itself.
        for (const char* name : kBusy)
            if (m_coreWorld.IsFlowEventPending(name))
                return;
        m_coreWorld.LoadScreen("scr_map");
        m_coreWorld.PlaySound("SCROLL");
        m_tellFlag = 0;
        break;
    }
    case CoreItemType::kClothesChest: {
        // Not in the middle of a training routine (trampoline, punch bag,
        // deflect, dummy), nor under more than one finger.
        const int32_t routine = m_coreWorld.GetCharacterRoutineKind();
        if (routine == 9 || routine == 13 || routine == 15 || routine == 18)
            return;
        if (m_coreWorld.GetActiveTouchCount() > 1)
            return;
        m_coreWorld.BeginCustomisation();
        m_coreWorld.LoadScreen("scr_customisation");
        GameEvents::Broadcast(kEventCustomisationOpened, nullptr, 0);
        m_coreWorld.PlaySound("DRAWSOPEN");
        m_tellFlag = 0;
        break;
    }
    case CoreItemType::kPolaroid:
        m_coreWorld.QueueCutscene("storyintro");
        GameEvents::Broadcast(kEventPolaroidTapped, nullptr, 0);
        break;
    case CoreItemType::kPoster:
        if (m_coreWorld.IsTutorialBlocking() || m_coreWorld.IsFlowEventPending("beltscreen"))
            return;
        m_coreWorld.LoadScreen("scr_belt_progress");
        GameEvents::Broadcast(kEventBeltPosterTapped, nullptr, 0);
        m_coreWorld.PlaySound("SCROLL");
        break;
    case CoreItemType::kDummyDoor:
        m_coreWorld.QueueQuestIntro("", "TXT_STORYPOPUP_DOOR1", "mentor");
        break;
    default:
        break;
    }
}

void CoreItem::OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id == kEventUnlock) {
        // Either (group, name) or only the name.
        const char* group = count >= 2 ? StringArgument(values, count, 0) : nullptr;
        const char* name = StringArgument(values, count, count >= 2 ? 1 : 0);
        // Signposts are passed over here; the group test below flags the first one instead,
        // whichever environment was unlocked.
        if (name)
            for (CoreItem* item : g_items)
                if (item->m_coreType != CoreItemType::kSignPost && item->m_unlockName == name)
                    item->m_tellFlag = 1;
        if (group && std::strcmp(group, "Environments") == 0)
            if (CoreItem* signpost = FirstOfType(CoreItemType::kSignPost))
                signpost->m_tellFlag = 1;
    } else if (id == kEventBeltUp) {
        if (CoreItem* chest = FirstOfType(CoreItemType::kClothesChest)) {
            const int32_t level = chest->m_coreWorld.GetPlayerLevel();
            bool found = false;
            // Tries the indices from 2 to one below the player's level: at level 4, 2 and 3. The
            // chest is flagged only when none of them is there; at level 2 there is nothing to
            // try, so it is flagged.
            for (int32_t index = 2; index < level && !found; ++index)
                found = chest->m_coreWorld.HasBeltColour(index);
            if (!found)
                chest->m_tellFlag = 1;
        }
    }
    // Follows the flagging above, so an item opened by an unlock event already carries its flag
    // when its lock clears. A belt rise only flags and does not come through here.
    if (id == 35 || id == kEventUnlock || id == 142)
        for (CoreItem* item : g_items)
            item->UpdateUnlockState();
}
