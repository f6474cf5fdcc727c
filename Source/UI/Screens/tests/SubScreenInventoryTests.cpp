// The inventory on the shipped canvas with a recording inventory movie: a
// catalogue built here, and the player's records, balances and world given by
// a recording fake of the game the program installs.

#include "ScreenTestKit.h"

#include "GameEvents.h"
#include "IconForFlash.h"
#include "ScreenCustomisation.h"
#include "SubScreenInventory.h"

#include "TavDictionary.h"
#include "TavKeyboard.h"

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace inventorytest {

using platform::flashui::Value;
using platform::flashui::testing::Describe;
using InventoryCatalogue::Catalogue;
using InventoryCatalogue::Category;
using InventoryCatalogue::Item;
using InventoryCatalogue::Price;
using Inv = SubScreenInventory;

// What the fake answers, and what it was told.
struct Fake {
    int32_t level = 5;
    int32_t coins = 1000;
    int32_t gems = 100;
    int32_t xpInLevel = 0;
    // Keyed by level; a level without an entry reads as 0, so a test that adds up experience has
    // to fill in each level on the way to the gate.
    std::map<int32_t, int32_t> thresholds;
    // An entry at 0 differs from no entry: ItemCount answers 0 for both, but HasEntry is true as
    // soon as the key exists.
    std::map<std::string, int32_t> counts;
    std::set<std::string> broken;
    // An item without an entry reads as -1 rather than 0.
    std::map<std::string, int32_t> repairSeconds;
    std::set<std::string> seenInstructions;
    bool seenCap = false;
    int32_t capResult = 0; // checkObjectCap: 0, or the cap popup's answer
    std::map<std::string, Inv::RepairTimer> timers;
    std::map<std::string, Inv::ObjectSpecFacts> specs;
    std::map<std::string, int32_t> liveBySpec;
    std::map<std::string, int32_t> liveByFactory;
    int32_t destructible = 0;
    int32_t removable = 0;
    bool hasSelected = false;
    Inv::SelectedObject selected;
    Inv::Uniform worn;
    Inv::Uniform saved;
    std::map<std::string, Inv::UniformColour> colours;
    std::map<std::string, int32_t> outfits;
    std::set<int32_t> customisable;
    std::string levelName = "Courtyard";
    bool twitter = false;
    int32_t repairMode = 0;
    int32_t invites = 1;
    bool video = false;
    std::string freeRepairItem;
    // UnlockState returns this for whatever pair of names it is asked about; the free-repair test
    // sets it to 0.
    int32_t stopFreeRepairs = -1;
    std::set<std::string> entitySets;
    // Both clocks start at 1000, so windows ending at 10 or 500 have already passed, while sales
    // until 1100 or 2000 are still running.
    int64_t now = 1000;
    int64_t timerNow = 1000;
    std::map<std::string, std::vector<std::pair<int32_t, bool>>> unlocks;
    std::map<std::string, int32_t> cartRating;
    std::map<int32_t, int32_t> cartLevel;
    // The log in call order. Tests compare whole lines, so the wording that each Note writes is
    // part of the expectations.
    std::vector<std::string> calls;
    std::vector<Inv::Popup> popups;
    std::vector<std::string> popupItems;
};
// Points at the running test's Fake, from InventoryTest::SetUp until TearDown. The const overrides
// below change the records through it, and none of them checks it for null, so no game call may
// arrive outside that span.
Fake* g = nullptr;


void Note(const std::string& call)
{
    g->calls.push_back(call);
}

// Sets just the first colour component and the second specular one; the others keep their
// defaults. Tests tell colours apart by id.
Inv::UniformColour Colour(const std::string& id, float r)
{
    Inv::UniformColour c;
    c.id = id;
    c.colour[0] = r;
    c.specular[1] = 1.0f;
    return c;
}

// A recording fake of the game the inventory asks; what it is not told to
// answer it answers as no game would.
class FakeGame final : public Inv::Game {
public:
    int32_t PlayerLevel() const override { return g->level; }
    int32_t XpInLevel() const override { return g->xpInLevel; }
    int32_t XpThreshold(int32_t level) const override { return g->thresholds.count(level) ? g->thresholds[level] : 0; }
    int32_t Coins() const override { return g->coins; }
    int32_t Gems() const override { return g->gems; }
    // There is no floor here: a purchase beyond the balance would drive it negative, so the
    // refusal in the tests has to come from the inventory before this call.
    void SpendCoins(int32_t n) override
    {
        g->coins -= n;
        Note("spendCoins " + std::to_string(n));
    }
    void SpendGems(int32_t n) override
    {
        g->gems -= n;
        Note("spendGems " + std::to_string(n));
    }
    int32_t ItemCount(const char* id) const override { return g->counts.count(id) ? g->counts[id] : 0; }
    bool HasEntry(const char* id) const override { return g->counts.count(id) > 0; }
    bool IsBroken(const char* id) const override { return g->broken.count(id) > 0; }
    bool IsMastered(const char*) const override { return false; }
    // The -1 for an unlisted item keeps it apart from a repair that takes 0 seconds.
    int32_t RepairSeconds(const char* id) const override
    {
        return g->repairSeconds.count(id) ? g->repairSeconds[id] : -1;
    }
    // An id not yet owned starts from 0, so adding also creates the entry that HasEntry looks for.
    void AddItem(const char* id, int32_t n) override
    {
        g->counts[id] += n;
        Note(std::string("addItem ") + id + " " + std::to_string(n));
    }
    // The entry stays when its count reaches 0, so HasEntry still answers true afterwards. The
    // amount is left out of the logged line.
    void RemoveItem(const char* id, int32_t n) override
    {
        g->counts[id] -= n;
        Note(std::string("removeItem ") + id);
    }
    bool HasSeenInstructions(const char* id) const override { return g->seenInstructions.count(id) > 0; }
    void AddSeenInstructions(const char* id) override { g->seenInstructions.insert(id); }
    bool SeenObjectCapPopup() const override { return g->seenCap; }
    void SetSeenObjectCapPopup() override { g->seenCap = true; }
    void StartRepairTimer(const char*) override {}
    // Clears the broken mark as well as logging, so a test can check the outcome in broken and the
    // call in the log. Repairing the same item again needs the mark put back first.
    void CompleteRepair(const char* id, int32_t seconds) override
    {
        g->broken.erase(id);
        Note(std::string("completeRepair ") + id + " " + std::to_string(seconds));
    }
    void RequestSave() override { Note("save"); }
    std::vector<std::pair<int32_t, bool>> UnlocksForItem(const char* id) const override { return g->unlocks[id]; }
    int32_t UnlockState(const char*, const char*) const override { return g->stopFreeRepairs; }
    bool QuestCrumbFor(const char*) const override { return false; }
    bool GemCrumbForCategory(const char*) const override { return false; }
    bool QuestItemCrumb(const char*, const char*) const override { return false; }
    bool AnyQuestCrumb() const override { return false; }
    bool GemCrumb(const char*, const char*) const override { return false; }
    bool QuestHighlight() const override { return false; }
    bool PromoHighlight() const override { return false; }
    void RefreshPurchaseDataNow() override {}
    int64_t CurrentTime() const override { return g->now; }
    int64_t TimerTime() const override { return g->timerNow; }
    // Without an entry the answer is a default-constructed timer, which stands for no repair
    // running.
    Inv::RepairTimer FindRepairTimer(const char* id) const override
    {
        return g->timers.count(id) ? g->timers[id] : Inv::RepairTimer{};
    }
    void DestroyTimer(int32_t id) override { Note("destroyTimer " + std::to_string(id)); }
    // Whole-number division: 600 seconds cost 10, but 59 seconds or less cost 0. A minimum price
    // of one gem therefore has to come from the inventory, not from here.
    int32_t GemCostForWait(int32_t seconds) const override { return seconds / 60; }
    void QueuePopup(const Inv::Popup& p) override
    {
        g->popups.push_back(p);
        g->popupItems.push_back(p.itemId);
        Note(std::string("popup ") + p.name);
    }
    const char* CurrentFlowEventName() const override { return nullptr; }
    void PushGoToCoinShop() override {}
    void LoadScreen(const char*) override {}
    void QueueSpecialOffer(const Inv::SpecialOffer&) override {}
    bool TutorialHidesInventory() const override { return false; }
    const char* CurrentLevelName() const override { return g->levelName.c_str(); }
    bool IsCartUpgrade(const char* id) const override { return g->cartRating.count(id) > 0; }
    // One type for all ids, so the cart tests set their owned level in cartLevel[1].
    int32_t CartUpgradeType(const char*) const override { return 1; }
    // The lookup adds a missing id with rating 0, and IsCartUpgrade would then answer true for it.
    // The order is therefore IsCartUpgrade first, and the rating just for ids it accepts.
    int32_t CartUpgradeRating(const char* id) const override { return g->cartRating[id]; }
    int32_t CartLevel(int32_t type) const override { return g->cartLevel[type]; }
    bool HasAnyCartUpgrade() const override { return false; }
    void IncrementCartLevel(int32_t) override {}
    // When the id has no spec, out is left untouched and the false result is the sole sign of it.
    bool ObjectSpec(const char* id, Inv::ObjectSpecFacts* out) const override
    {
        auto found = g->specs.find(id);
        if (found == g->specs.end())
            return false;
        *out = found->second;
        return true;
    }
    int32_t CountBySpecName(const char* name) const override { return g->liveBySpec[name]; }
    int32_t CountByFactoryType(const char* type) const override { return g->liveByFactory[type]; }
    int32_t CountDestructible() const override { return g->destructible; }
    bool FocusOnFirstOf(const char* name) override
    {
        Note(std::string("focus ") + name);
        return true;
    }
    void FocusOnItem(const char*) override {}
    void CreateInWorld(const char* name) override { Note(std::string("create ") + name); }
    // Hands out the removable count once and drops it to 0, so a second clean-up in the same test
    // finds nothing unless the test sets removable again.
    int32_t RemoveAllPlacedObjects() override
    {
        Note("removeAll");
        const int32_t n = g->removable;
        g->removable = 0;
        return n;
    }
    void CollectAll() override { Note("collectAll"); }
    void SetRandomDelayForFactoryType(const char* type) override { Note(std::string("delay ") + type); }
    bool HasEntitySet(const char* id) const override { return g->entitySets.count(id) > 0; }
    void LoadEntitySet(const char* id) override { Note(std::string("loadSet ") + id); }
    void CreateHoopBasketball() override { Note("basketball"); }
    // A non-zero capResult is a switch, not the answer: it sends the question back into
    // Inv::ShowObjectCapPopup, which can see through seenCap whether the popup was shown before.
    // The value returned is the one that call gives.
    int32_t CheckObjectCap() override { return g->capResult ? static_cast<int32_t>(Inv::ShowObjectCapPopup()) : 0; }
    bool SelectedObject(Inv::SelectedObject* out) override
    {
        if (g->hasSelected)
            *out = g->selected;
        return g->hasSelected;
    }
    // Leaves the new object selected, so that the next confirmation has something to finish. The
    // selection is rebuilt from defaults, which drops fromWorld and damage of the previous one,
    // and its item id is found by searching the specs for the object's name.
    void PlaceNewObject(const char* name) override
    {
        Note(std::string("place ") + name);
        g->hasSelected = true;
        g->selected = Inv::SelectedObject {};
        for (const auto& [id, spec] : g->specs)
            if (spec.name == name)
                g->selected.specItemId = id;
    }
    bool CanPlaceSelected() const override { return false; }
    bool CanRotateSelected() const override { return false; }
    void RotateSelected(float) override {}
    // Clears the flag but keeps the selected record, so a test can raise hasSelected again and
    // confirm the same item without filling it in anew.
    void FinishPlacement() override
    {
        Note("finish");
        g->hasSelected = false;
    }
    // The event line is written before the flag falls and depends on fromWorld, so it marks an
    // object that was picked up from the world and not a new copy.
    void CancelPlacement() override
    {
        Note("cancel");
        if (g->selected.fromWorld)
            Note("event 66");
        g->hasSelected = false;
    }
    void StartPlacement(void*) override {}
    int32_t ActiveMinigameType() const override { return 0; }
    const char* ActiveMinigameItem() const override { return nullptr; }
    void StartMinigame(int32_t type) override { Note("minigame " + std::to_string(type)); }
    void AbortActiveMinigame() override { Note("abortMinigame"); }
    void SelectDeflectBall(const char* spec) override { Note(std::string("ball ") + spec); }
    int32_t ConsumableEffect(const char*) const override { return -1; }
    void ApplyConsumable(const char*) override {}
    void SetInteractiveMode(int32_t) override {}
    int32_t BalloonType() const override { return 0; }
    void SetBalloonType(int32_t) override {}
    void* SpawnBalloon(float, float) override { return nullptr; }
    void ClearSpawnedBalloons() override {}
    bool TwitterAvailable() const override { return g->twitter; }
    int32_t RepairMode() override { return g->repairMode; }
    int32_t RemainingTwitterInvites() const override { return g->invites; }
    void PostTwitterInvite() override { Note("tweet"); }
    void RecordTwitterInvite() override { --g->invites; }
    void RecordRepairVideo() override {}
    bool RepairVideoAvailable() const override { return g->video; }
    void ShowRepairVideo() override { Note("video"); }
    void ShowLocation(const char*) override {}
    // Builds one line from the name, item, category and then the parameters in the order p yields
    // them. The purchase-attempt test compares the complete line, so a change in that order shows
    // up there.
    void LogEvent(const char* name, const char* item, const char* category, const Inv::MetricsParameters& p) override
    {
        std::string line = std::string("log ") + name + " " + item + " " + category;
        for (const auto& [k, v] : p)
            line += " " + k + "=" + v;
        Note(line);
    }
    void LogCleanUp(int32_t) override {}
    void StorePurchase(const char*) override {}
    std::string StorePriceText(const char*) const override { return {}; }
    // An empty setting becomes a null pointer, the answer for no free repair on offer.
    const char* FreeRepairItemId() const override
    {
        return g->freeRepairItem.empty() ? nullptr : g->freeRepairItem.c_str();
    }
    void ForceXpRefresh() override { Note("xpRefresh"); }
    // Shop item ids and colour ids are separate names: beltcolor2 leads to belt_red. An unknown id
    // returns false and leaves out alone.
    bool ColourForShopItem(const char* id, Inv::UniformColour* out) const override
    {
        auto found = g->colours.find(id);
        if (found == g->colours.end())
            return false;
        *out = found->second;
        return true;
    }
    Inv::Uniform WornUniform() const override { return g->worn; }
    Inv::Uniform SavedUniform() const override { return g->saved; }
    // The worn colour changes in either mode, the saved one just for a real save that differs from
    // what is stored. Trying on belt_red as a preview gives worn belt_red, saved belt_white and no
    // event line; saving a colour that is already saved gives no event line either.
    void SetColour(Inv::UniformSlot slot, const Inv::UniformColour& c, bool save, bool preview) override
    {
        g->worn.colours[slot] = c.id;
        if (save && !preview && g->saved.colours[slot] != c.id) {
            g->saved.colours[slot] = c.id;
            Note("event 97");
        }
        Note("colour " + std::to_string(slot) + " " + c.id + (preview ? " preview" : ""));
    }
    // Stores silently, with neither an event nor a log line, unlike a saving SetColour.
    void AssignSavedColour(Inv::UniformSlot slot, const Inv::UniformColour& c) override
    {
        g->saved.colours[slot] = c.id;
    }
    void SetSavedOutfit(int32_t outfit) override { g->saved.outfit = outfit; }
    void RequestOutfit(int32_t outfit, bool preview) override
    {
        g->worn.outfit = outfit;
        Note("outfit " + std::to_string(outfit) + (preview ? " preview" : ""));
    }
    // An unlisted outfit reads as index 0, so the outfits in the tests use 1 and 2 to stay
    // distinguishable from it.
    int32_t OutfitIndex(const char* id) const override { return g->outfits.count(id) ? g->outfits[id] : 0; }
    bool OutfitCustomisable(int32_t outfit) const override { return g->customisable.count(outfit) > 0; }
    const char* UltimateSuitId() const override { return "outfit_ultimate"; }
    void EmitBeltBurst() override { Note("burst"); }
    void PlayAudio(const char* name) override { Note(std::string("audio ") + name); }
};

// The character's uniform as the fake game keeps it; the name as a test
// sets it (none by default).
class FakeCustomisation : public ScreenCustomisation::Game {
public:
    const char* CharacterName() const override { return name ? name->c_str() : nullptr; }
    void SetName(const char* newName) override
    {
        if (onRename)
            onRename(newName);
    }
    // Reads the same worn record that FakeGame writes, so a preview made through one interface is
    // seen and restored through the other. Just the ids are copied; the colour values stay at
    // their defaults.
    ScreenCustomisation::StoredUniform WornUniform() const override
    {
        ScreenCustomisation::StoredUniform u;
        for (int i = 0; i < 3; ++i)
            u.colours[i].id = g->worn.colours[i];
        u.outfit = g->worn.outfit;
        return u;
    }
    // This and SetColour below write no log line, so putting a uniform back through this interface
    // cannot be mistaken for a colour or outfit call made on Inv::Game.
    void RequestOutfit(int32_t outfit) override { g->worn.outfit = outfit; }
    void SetColour(Inv::UniformSlot slot, const Inv::UniformColour& c) override { g->worn.colours[slot] = c.id; }
    void AbortActiveMinigame() override {}

    // Borrowed, not owned: the string has to outlive this object's use. RenameTest points it at a
    // static.
    const std::string* name = nullptr;
    // A plain function pointer, so a lambda given here cannot capture; whatever it changes must be
    // static or global.
    void (*onRename)(const char* name) = nullptr;
};

// The catalogue under test, written as a table.
struct CatalogueBuilder {
    // The shop, customisation and items lists hold pointers to elements of this object's own
    // containers. Those elements must keep their addresses while more are added and when Use moves
    // the catalogue out, otherwise the lists would dangle.
    Catalogue c;
    // The category's position in its list is the index the tests pass to the screen, so the order
    // of these calls matters. Shop and customisation are counted separately, each from 0.
    Category& AddCategory(const std::string& id, bool customisation = false)
    {
        Category& category = c.categories.emplace_back();
        category.id = id;
        category.name = "name_" + id;
        category.description = "desc_" + id;
        (customisation ? c.customisation : c.shop).push_back(&category);
        return category;
    }
    // Ties the item to its category twice, by id and by pointer. The returned reference lets a
    // test set a rarer field in the same statement, such as a sale end or an environment.
    Item& AddItem(Category& category, const std::string& id, const std::string& type = "placement",
                  std::vector<Price> prices = {})
    {
        Item& item = c.items.emplace_back();
        item.id = id;
        item.name = "name_" + id;
        item.type = type;
        item.category = category.id;
        item.prices = std::move(prices);
        category.items.push_back(&item);
        return item;
    }
};

// index is the slot number the screen uses, counted from 1, and is independent of where the price
// stands in the item's list.
Price Soft(int32_t amount, int32_t unlock = 0, int32_t index = 1, int32_t quantity = 1)
{
    Price p;
    p.soft = amount;
    p.unlockLevel = unlock;
    p.index = index;
    p.quantity = quantity;
    return p;
}

// A reduced price of 0 is a real one, as Hard(0, 0) is shown with a discount of 100; -1 is the
// value for none.
Price Hard(int32_t amount, int32_t reduced = -1, int32_t unlock = 0, int32_t index = 1)
{
    Price p;
    p.hard = amount;
    p.reducedHard = reduced;
    p.unlockLevel = unlock;
    p.index = index;
    return p;
}

// Keeps a missing member, "absent", apart from one that was sent without a value, "undefined".
// Describe puts strings in quotes and marks integers with (int), so the expected texts pin the
// type as well as the value.
std::string Member(const Value& object, const char* name)
{
    Value v;
    if (!object.GetMember(name, &v))
        return "absent";
    return Describe(v);
}

// The outcome of GetElement is not looked at, so the tests assert the array size before they ask
// for elements.
Value Element(const Value& array, uint32_t index)
{
    Value v;
    array.GetElement(index, &v);
    return v;
}

// Event ids as text, in the order posted. These come from GameEvents itself, unlike the "event 66"
// and "event 97" lines that FakeGame writes into its own log.
std::vector<std::string> g_events;
// Keeps the id and drops the values. Tests install it right before the call they watch and remove
// it right after, so events from the set-up do not mix in.
const GameEvents::Listener kEventLog[] = {
    {[](int32_t id, GameEventValue* const*, int32_t) { g_events.push_back(std::to_string(id)); }},
};

// Shared fixture: a fresh Fake behind the inventory, with the screen started. Each test then fills
// a CatalogueBuilder, hands it over with Use, and drives the screen through Call as the movie
// would.
class InventoryTest : public screentest::ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        // Has to come before the inventory gets its game, because FakeGame answers through g.
        g = &m_fake;
        g_events.clear();
        // The inventory keeps its state in statics that outlive a fixture, so what an earlier test
        // left is cleared here and again in TearDown.
        Inv::ResetState();
        Inv::SetGame(&m_game);
        m_customisation = FakeCustomisation();
        ScreenServices().customisation = &m_customisation;
        // The only pictures the inventory can find. The keys are plain ids or an id with _locked
        // or _preview added, and a missing key matters too: instructionballgun has none, which the
        // how-to test relies on.
        const std::string icons =
            R"({"trampoline_1":"icons/trampoline.png","instructiontrampoline":"icons/howto_trampoline.png",)"
            R"("Trampolines_locked":"icons/cat_trampolines_locked.png","outfit_ninja_preview":"icons/ninja_preview.png"})";
        IconForFlash::GetDictionary().LoadFromString(icons.c_str(), icons.size(), nullptr);
        Start();
    }
    void TearDown() override
    {
        // Detaches the fake before g becomes null below; a call reaching FakeGame after that would
        // dereference null.
        Inv::SetGame(nullptr);
        Inv::SetCatalogue({});
        Inv::ResetState();
        IconForFlash::Deinitialise();
        g = nullptr;
        ScreensTest::TearDown();
    }
    // Moves the catalogue out, so the builder is spent afterwards; a test that needs a second
    // catalogue makes a second builder.
    void Use(CatalogueBuilder& b) { Inv::SetCatalogue(std::move(b.c)); }
    // Dereferences the search result unchecked: the id must be in the catalogue in use.
    const Item& ItemOf(const char* id) { return *Inv::GetCatalogue().FindItem(id); }
    // -2 means the argument is not sent. It cannot be -1, because GetData(0, -1) is a real
    // request, the one for the category itself.
    Value Call3(const char* name, double a, double b = -2, double c = -2)
    {
        std::vector<Value> args{Value(a)};
        if (b != -2)
            args.push_back(Value(b));
        if (c != -2)
            args.push_back(Value(c));
        return Call("inventory", name, args);
    }
    void Place(bool confirm)
    {
        const Value args[] = {Value(confirm)};
        Call("inventory", "ItemPlacement", args);
    }
    // Matches a whole line, not part of one. The log keeps growing through a test, so a later
    // negative check needs calls cleared first.
    bool Called(const std::string& call) const
    {
        return std::find(m_fake.calls.begin(), m_fake.calls.end(), call) != m_fake.calls.end();
    }
    Fake m_fake;
    FakeGame m_game;
    FakeCustomisation m_customisation;
};

// Walks five categories whose flags are off, off, on, on, off, plus one unavailable at the end. A
// divider is expected where the flag changes: at index 2 going into training and at index 4 coming
// out.
TEST_F(InventoryTest, ShopDividersFollowTheTrainingFlagAndAnUnavailableCategoryKeepsThePreviousOne)
{
    CatalogueBuilder b;
    const bool training[] = {false, false, true, true, false};
    for (int i = 0; i < 5; ++i) {
        Category& c = b.AddCategory("cat" + std::to_string(i));
        b.AddItem(c, "item" + std::to_string(i), "placement", {Soft(10)}).training = training[i];
    }
    // Past its window and not owned: unavailable, though its item trains.
    Category& gone = b.AddCategory("gone");
    // The clock stands at 1000, so a window that closed at 10 is long over.
    gone.buyableUntil = 10;
    b.AddItem(gone, "goneItem", "placement", {Soft(10)}).training = true;
    Use(b);
    const Value reply = Call("inventory", "GetCategories");
    EXPECT_EQ(Member(reply, "hasCleanup"), "true");
    Value list;
    ASSERT_TRUE(reply.GetMember("catItems", &list));
    ASSERT_EQ(list.GetArraySize(), 6u);
    const char* const divs[] = {"false", "false", "true", "false", "true", "false"};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Member(Element(list, i), "cDiv"), divs[i]) << i;
    EXPECT_EQ(Member(Element(list, 2), "cDivTitle"), "\"TXT_TRAINING\"");
    EXPECT_EQ(Member(Element(list, 4), "cDivTitle"), "\"TXT_FUNSTUFF\"");
    EXPECT_EQ(Member(Element(list, 1), "cDivTitle"), "absent");
    // The hidden category takes over the flag of cat4, which is off. Had its own training item
    // counted, a third divider would open at index 5.
    EXPECT_EQ(Member(Element(list, 5), "cTraining"), "false");
    EXPECT_EQ(Member(Element(list, 5), "cVisible"), "false");
    EXPECT_EQ(Member(Element(list, 0), "cTitle"), "\"cat0\"");
}

// Outfits stands before the divided group: the divider opens at Suit, index 1, and the right-hand
// end falls on Headbands, index 3. The categories hold no items and are still visible.
TEST_F(InventoryTest, CustomisationDividersOpenOnTheFirstUniformCategoryAndCloseOnTheLast)
{
    CatalogueBuilder b;
    for (const char* id : {"Outfits", "Suit", "Belts", "Headbands"})
        b.AddCategory(id, true);
    Use(b);
    Inv::SetCustomising(true);
    const Value reply = Call("inventory", "GetCategories");
    EXPECT_EQ(Member(reply, "hasCleanup"), "false");
    Value list;
    ASSERT_TRUE(reply.GetMember("catItems", &list));
    ASSERT_EQ(list.GetArraySize(), 4u);
    const char* const divs[] = {"false", "true", "false", "false"};
    const char* const rights[] = {"false", "false", "false", "true"};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Member(Element(list, i), "cDiv"), divs[i]) << i;
        EXPECT_EQ(Member(Element(list, i), "cDivRight"), rights[i]) << i;
        EXPECT_EQ(Member(Element(list, i), "cTitle"), "absent");
        EXPECT_EQ(Member(Element(list, i), "cVisible"), "true");
    }
    // The opening divider sends its title member without a value, whereas a category title is not
    // sent at all here.
    EXPECT_EQ(Member(Element(list, 1), "cDivTitle"), "undefined");
}

// The second argument of GetVisibleItem is a position among the visible items, not in the
// catalogue, so each hidden item moves the following ones up by one.
TEST_F(InventoryTest, VisibilityByLevelCartStepAndBuyingWindow)
{
    CatalogueBuilder b;
    Category& c = b.AddCategory("Fun");
    b.AddItem(c, "a", "placement", {Soft(1)});
    b.AddItem(c, "snowOnly", "placement", {Soft(1)}).environment = "Snowfield";
    b.AddItem(c, "b", "placement", {Soft(1)});
    b.AddItem(c, "cart_2", "placement", {Soft(1)});
    b.AddItem(c, "cart_3", "placement", {Soft(1)});
    b.AddItem(c, "old", "placement", {Soft(1)}).buyableUntil = 500;
    Use(b);
    // With level 1 owned, rating 2 is the next step and visible, while rating 3 is two steps away
    // and hidden. The visible list is a, b, cart_2, so position 3 is empty.
    m_fake.cartRating = {{"cart_2", 2}, {"cart_3", 3}};
    m_fake.cartLevel[1] = 1;
    EXPECT_EQ(Inv::GetVisibleItem(0, 1)->id, "b");  // the other level's item shifts the later ones
    EXPECT_EQ(Inv::GetVisibleItem(0, 2)->id, "cart_2");
    EXPECT_EQ(Inv::GetVisibleItem(0, 3), nullptr);  // one step above the owned level only; "old" past its window
    // Owning the item outweighs its closed window: it now fills position 3, which was empty a
    // moment ago.
    m_fake.counts["old"] = 1;
    EXPECT_EQ(Inv::GetVisibleItem(0, 3)->id, "old");
    // snowOnly appears at position 1, right after a, which has no environment and shows on both
    // levels.
    m_fake.levelName = "Snowfield";
    EXPECT_EQ(Inv::GetVisibleItem(0, 1)->id, "snowOnly");
}

// A one-item catalogue that counts its reads.
class OneItemCatalogue final : public InventoryCatalogue::Source {
public:
    Catalogue ReadCatalogue() override
    {
        // Atomic, because the read happens on whichever of two threads asks first while the test
        // reads the count from its own.
        ++reads;
        CatalogueBuilder b;
        b.AddItem(b.AddCategory("Fun"), "read", "placement", {Soft(1)});
        // A member is not moved out by a plain return. A memberwise copy would keep pointers into
        // the builder's containers, which die at the end of this function.
        return std::move(b.c);
    }
    std::atomic<int> reads{0};
};

TEST_F(InventoryTest, ALoaderIsReadOnceByTheFirstReaderOnWhicheverThreadAndASetCatalogueReplacesIt)
{
    OneItemCatalogue source;
    Inv::SetCatalogueSource(&source);
    // Setting the source alone reads nothing; the read waits for the first lookup.
    EXPECT_EQ(source.reads, 0);
    // Two threads ask at once: one reads, both see its items.
    const Item* seen[2] = {};
    // Each thread writes its own slot, and the join comes before either is compared, so the array
    // itself needs no lock.
    std::thread other([&] { seen[1] = Inv::GetCatalogue().FindItem("read"); });
    seen[0] = Inv::GetCatalogue().FindItem("read");
    other.join();
    EXPECT_EQ(source.reads, 1);
    ASSERT_NE(seen[0], nullptr);
    // Equal addresses, not just equal ids: both threads were given the item of one shared
    // catalogue.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(Inv::GetVisibleItem(0, 0)->id, "read");
    EXPECT_EQ(source.reads, 1);
    // A catalogue set before the first read wins over the pending loader.
    Inv::SetCatalogueSource(&source);
    CatalogueBuilder b;
    b.AddItem(b.AddCategory("Fun"), "set", "placement", {Soft(1)});
    Use(b);
    // The item from the first read is gone too, and the count stays at 1 after these lookups, so
    // the waiting loader was dropped rather than postponed.
    EXPECT_EQ(Inv::GetCatalogue().FindItem("read"), nullptr);
    EXPECT_NE(Inv::GetCatalogue().FindItem("set"), nullptr);
    EXPECT_EQ(source.reads, 1);
}

TEST_F(InventoryTest, CategoryDetailsWithoutPricesSendUnlockLevelMinusOne)
{
    CatalogueBuilder b;
    b.AddItem(b.AddCategory("Trampolines"), "trampoline_1");
    Category& priced = b.AddCategory("Priced");
    b.AddItem(priced, "p", "placement", {Soft(5, 7), Hard(2, -1, 4, 2)});
    Use(b);
    EXPECT_EQ(Describe(Call3("GetData", 0, -1)),
              R"({itemName:"name_Trampolines",itemDescription:"desc_Trampolines",itemUnlockLevel:-1(int),)"
              R"(itemIcon:"icons/cat_trampolines_locked.png"})");
    // Of the unlock levels 7 and 4 in the price list, the category reports 4. The reply above has
    // no price to take a level from and sends -1.
    EXPECT_EQ(Member(Call3("GetData", 1, -1), "itemUnlockLevel"), "4(int)");
}

TEST_F(InventoryTest, HowToQueuesOncePerInstructionUnlessForced)
{
    CatalogueBuilder b;
    b.AddItem(b.AddCategory("Trampolines"), "trampoline_1").instructionId = "instructiontrampoline";
    b.AddItem(b.AddCategory("Other"), "noPicture").instructionId = "instructionballgun";
    Use(b);
    // The first call queues the popup and marks the instruction as seen, the second stops at that
    // mark, and the third passes it by force. Force does not help noPicture, whose instruction has
    // no icon, so two popups remain.
    EXPECT_TRUE(Inv::ShowHowTo("trampoline_1", false));
    EXPECT_FALSE(Inv::ShowHowTo("trampoline_1", false));
    EXPECT_TRUE(Inv::ShowHowTo("trampoline_1", true));
    EXPECT_FALSE(Inv::ShowHowTo("noPicture", true));
    ASSERT_EQ(m_fake.popups.size(), 2u);
    EXPECT_STREQ(m_fake.popups[0].title, "TXT_TRAMPOLINES_SHOP");
    EXPECT_STREQ(m_fake.popups[0].body, "TXT_INSTRUCTIONS_TRAMPOLINE");
    EXPECT_STREQ(m_fake.popups[0].picture, "icons/howto_trampoline.png");
    EXPECT_EQ(m_fake.popups[0].priority, 2);
    EXPECT_STREQ(Inv::GetInstructionTitle("unknown"), "");
    // Closing it posts 77 with the item.
    GameEvents::SetListeners(kEventLog);
    m_fake.popups[0].closed->Answered(1, "trampoline_1");
    GameEvents::SetListeners({});
    EXPECT_EQ(g_events, std::vector<std::string>{"77"});
}

TEST_F(InventoryTest, UnlockProgressPercent)
{
    m_fake.unlocks["bag"] = {{2, true}, {6, false}};
    // Measured between the unlock levels on either side: at level 3, between 2 and 6, it is (3 -
    // 2) / (6 - 2) = 25 percent. Below the first unlock the count starts from 0, so level 1 of 2
    // gives 50.
    EXPECT_EQ(Inv::GetUnlockProgressPercent("bag", 3), 25);
    EXPECT_EQ(Inv::GetUnlockProgressPercent("bag", 2), 0);
    EXPECT_EQ(Inv::GetUnlockProgressPercent("bag", 1), 50);
    EXPECT_EQ(Inv::GetUnlockProgressPercent("bag", 6), 100);  // nothing left above
    // The two entries differ in their flag: passing false leaves one of them out, passing true
    // counts both.
    EXPECT_EQ(Inv::CountUnlocksForItem("bag", false), 1);
    EXPECT_EQ(Inv::CountUnlocksForItem("bag", true), 2);
}

TEST_F(InventoryTest, PriceSlotsHidingAndDiscounts)
{
    CatalogueBuilder b;
    Category& c = b.AddCategory("Fun");
    // Slot 2 offers the item for gems while slot 1 is still locked. Its hides flag keeps the
    // default, so it vanishes once the player reaches level 8 and slot 1 opens; the
    // purchase-attempt test turns that flag off.
    Price second = Hard(9, -1, 0, 2);
    b.AddItem(c, "gated", "placement", {Soft(50, 8), second});
    b.AddItem(c, "sale", "placement", {Hard(40, 30)}).saleUntil = 2000;
    b.AddItem(c, "free", "placement", {Hard(0, 0)}).saleUntil = 2000;
    Use(b);
    const Value low = Call3("GetData", 0, 0);
    EXPECT_EQ(Member(low, "itemPrice1"), "50(int)");
    EXPECT_EQ(Member(low, "itemLocked1"), "true");
    EXPECT_EQ(Member(low, "itemCurrency2"), "\"gems\"");
    EXPECT_EQ(Member(low, "itemPrice2"), "9(int)");
    m_fake.level = 8;
    const Value high = Call3("GetData", 0, 0);
    EXPECT_EQ(Member(high, "itemLocked1"), "false");
    EXPECT_EQ(Member(high, "itemPrice2"), "absent");
    // The sale runs until 2000 and the clock says 1000, so the reduced price applies: 10 off 40 is
    // 25 percent.
    const Value sale = Call3("GetData", 0, 1);
    EXPECT_EQ(Member(sale, "itemPrice1"), "30(int)");
    EXPECT_EQ(Member(sale, "itemPriceDiscount1"), "25(int)");
    // With a full price of 0 the percentage has no divisor, and the expected answer is a fixed
    // 100.
    const Value free = Call3("GetData", 0, 2);
    EXPECT_EQ(Member(free, "itemPrice1"), "0(int)");
    EXPECT_EQ(Member(free, "itemPriceDiscount1"), "100(int)");
    // Asking for an item's details also makes it the shown item, so the last GetData decides.
    EXPECT_EQ(Inv::GetShownItemId(), TavStringT("free"));
}

TEST_F(InventoryTest, BuyingAFreeSoftItemSpendsNothingButGrantsAndPosts35)
{
    CatalogueBuilder b;
    b.AddItem(b.AddCategory("Fun"), "gift", "consumable", {Soft(0)});
    Use(b);
    GameEvents::SetListeners(kEventLog);
    // The arguments are category, item and price slot, with the slot counted from 1. A price of 0
    // still goes through the grant and the screen refresh; the spending and its sound are what
    // drop out.
    Call3("BuyItem", 0, 0, 1);
    GameEvents::SetListeners({});
    EXPECT_EQ(m_fake.coins, 1000);
    EXPECT_FALSE(Called("audio QMPURCHASE"));
    EXPECT_TRUE(Called("addItem gift 1"));
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "35"), g_events.end());
    EXPECT_NE(Calls().find("inventory.CreateItems(0)"), std::string::npos) << Calls();
}

TEST_F(InventoryTest, BuyingWithCoinsLowersTheBalanceAndEntersPlaceMode)
{
    CatalogueBuilder b;
    b.AddItem(b.AddCategory("Fun"), "crate", "placement", {Soft(150)});
    Use(b);
    // The spec's name, ST_Crate, is what reaches the placement call, while counts and removal use
    // the item id crate.
    m_fake.specs["crate"] = {"ST_Crate", "Destructible", "crate", false, false, true};
    Call3("BuyItem", 0, 0, 1);
    // 1000 - 150 = 850.
    EXPECT_EQ(m_fake.coins, 850);
    EXPECT_TRUE(Called("audio QMPURCHASE"));
    EXPECT_TRUE(Called("place ST_Crate"));
    EXPECT_TRUE(Called("removeItem crate"));  // a non-repairable item leaves the inventory while placed
    // 100 is below the price of 150, so the second attempt must leave the balance as it is.
    m_fake.coins = 100;
    Call3("BuyItem", 0, 0, 1);
    EXPECT_EQ(m_fake.coins, 100);  // not enough: nothing spent
}

TEST_F(InventoryTest, PurchaseAttemptAtTheGateUsesTheSlotsOwnEntry)
{
    CatalogueBuilder b;
    // The index-2 entry comes first in the document and stays shown: a slot
    // found by position would be the wrong entry.
    Price second = Hard(20, -1, 9, 2);
    second.hides = false;
    b.AddItem(b.AddCategory("Fun"), "gated", "placement", {second, Soft(100, 3)});
    Use(b);
    m_fake.level = 5;
    m_fake.coins = 500;
    // The gate is at level 9 and the player is at 5 with 40 points, so levels 5 to 8 add up: 100 +
    // 200 + 300 + 400 - 40 = 960, the xpShort expected below. A shortage of -1 means the balance
    // suffices: 500 coins against 100 and 100 gems against 20.
    m_fake.thresholds = {{5, 100}, {6, 200}, {7, 300}, {8, 400}};
    m_fake.xpInLevel = 40;
    // Slot 1 unlocks at 3: the player is past it, nothing is logged.
    Call3("ItemPurchaseAttempt", 0, 0, 1);
    // xpRefresh is the witness for the logging path: it is missing when the gate is already passed
    // and present when the log line is written.
    EXPECT_FALSE(Called("xpRefresh"));
    // Slot 2 is the index-2 entry, unlocking at 9.
    Call3("ItemPurchaseAttempt", 0, 0, 2);
    EXPECT_TRUE(Called("xpRefresh"));
    EXPECT_TRUE(Called("log attemptPurchaseAtGate gated Fun type=coins xpShort=960 sftShort=-1 hrdShort=-1 "
                       "xpReq=100 sftReq=100 hrdReq=20"))
        << (m_fake.calls.empty() ? "" : m_fake.calls.back());
}

TEST_F(InventoryTest, UpdatePurchaseDataWithZeroRestoresTheFullPrice)
{
    CatalogueBuilder b;
    b.AddItem(b.AddCategory("Fun"), "sale", "placement", {Hard(40, 30)}).saleUntil = 1100;
    Use(b);
    // Makes sale the shown item, the one UpdatePurchaseData then refreshes. Its own calls are
    // cleared so that the comparison sees the update alone.
    Call3("GetData", 0, 0);
    ClearCalls();
    Inv::UpdatePurchaseData(0);
    // The full price of 40 comes back although 1100 - 1000 = 100 seconds of the sale are left, and
    // that rest is still sent along.
    EXPECT_EQ(Calls(), "inventory.UpdatePurchaseData(itemPrice1=40i,itemPriceTime1=100);");
}

TEST_F(InventoryTest, ConfirmingPlacementReentersPlaceModeUntilTheCapPopupEndsIt)
{
    CatalogueBuilder b;
    b.AddItem(b.AddCategory("Fun"), "crate", "placement", {Soft(1)});
    Use(b);
    m_fake.specs["crate"] = {"ST_Crate", "Destructible", "crate", false, false, true};
    m_fake.counts["crate"] = 3;
    // Stands for a placement already under way: the screen asks the game for the selected object
    // and takes the item id from it.
    m_fake.hasSelected = true;
    m_fake.selected.specItemId = "crate";
    Place(true);
    EXPECT_TRUE(Called("place ST_Crate"));
    // The next copy is taken from the inventory as place mode is entered again, so 3 falls to 2.
    EXPECT_EQ(m_fake.counts["crate"], 2);
    // Over the cap: the popup shows and place mode ends.
    m_fake.calls.clear();
    m_fake.capResult = 1;
    Place(true);
    EXPECT_TRUE(Called("popup popup_object_capping_full"));
    EXPECT_FALSE(Called("place ST_Crate"));
    // Seen once: the next copy enters place mode again.
    m_fake.calls.clear();
    // The previous confirmation finished the placement and cleared the flag; the item id is still
    // in selected.
    m_fake.hasSelected = true;
    Place(true);
    EXPECT_TRUE(Called("place ST_Crate"));
    // Moved from the world: never another placement.
    m_fake.calls.clear();
    m_fake.capResult = 0;
    // The step before placed another copy and left it selected, so marking that one as moved is
    // enough.
    m_fake.selected.fromWorld = true;
    Place(true);
    EXPECT_FALSE(Called("place ST_Crate"));
}

TEST_F(InventoryTest, CancellingReturnsACopyOnlyWhenUndamaged)
{
    CatalogueBuilder b;
    b.AddItem(b.AddCategory("Fun"), "crate", "placement", {Soft(1)});
    Use(b);
    m_fake.specs["crate"] = {"ST_Crate", "Destructible", "crate", false, false, true};
    struct Case {
        float damage;
        bool fromWorld;
        bool copyBack;
        bool event66;
    } cases[] = {{40.0f, false, false, false}, {0.0f, true, true, true}, {0.0f, false, true, false}};
    // A copy damaged by 40 is lost on cancelling, an undamaged one goes back to the inventory, new
    // or moved. The event line depends on fromWorld alone and is written by FakeGame when
    // CancelPlacement reaches it, which is expected in all three cases.
    for (const Case& c : cases) {
        m_fake.calls.clear();
        m_fake.counts["crate"] = 0;
        m_fake.hasSelected = true;
        m_fake.selected = {"crate", c.fromWorld, c.damage, false};
        Place(false);
        EXPECT_EQ(m_fake.counts["crate"], c.copyBack ? 1 : 0) << c.damage;
        EXPECT_EQ(Called("event 66"), c.event66);
        EXPECT_TRUE(Called("cancel"));
    }
}

TEST_F(InventoryTest, HoopBallOnlyWithoutABasketballAndIceRinkGuard)
{
    CatalogueBuilder b;
    Category& c = b.AddCategory("Fun");
    b.AddItem(c, "hoop", "placement", {Soft(1)});
    b.AddItem(c, "rink", "placement", {Soft(1)});
    Use(b);
    m_fake.specs["hoop"] = {"ST_Hoop", "Hoop", "hoop", true, false, true};
    m_fake.specs["rink"] = {"ST_IceRink", "IceRink", "rink", true, false, false};
    m_fake.hasSelected = true;
    m_fake.selected = {"hoop", false, 0.0f, true};
    // One basketball already in the world is enough to hold the new one back. The item count for
    // hoop is not set, so confirming does not start another placement and selected still describes
    // the hoop for the second try.
    m_fake.liveBySpec["ST_Basketball"] = 1;
    Place(true);
    EXPECT_FALSE(Called("basketball"));
    m_fake.liveBySpec["ST_Basketball"] = 0;
    m_fake.hasSelected = true;
    Place(true);
    EXPECT_TRUE(Called("basketball"));
    // With an ice rink placed, another item asks to replace it; a second rink only closes.
    m_fake.liveByFactory["IceRink"] = 1;
    m_fake.counts["hoop"] = 1;
    ClearCalls();
    Inv::UseItem(ItemOf("hoop"), false);
    EXPECT_EQ(Calls(), "inventory.OpenCleanupConfirmation(cShopID=hoop,cTitle=TXT_CLEANUP_REPLACE);");
    ClearCalls();
    Inv::UseItem(ItemOf("rink"), false);
    EXPECT_EQ(Calls(), "inventory.InventoryAllClose();");
}

// An owned deflection ball, used, hands its object spec to the deflect
// training and starts it; none owned, nothing happens.
TEST_F(InventoryTest, AnOwnedDeflectionBallUsedStartsTheDeflectTrainingWithIt)
{
    CatalogueBuilder b;
    Category& c = b.AddCategory("DeflectionBalls");
    b.AddItem(c, "deflectball", "balldeflection", {Soft(200)});
    Use(b);
    // What the training receives is the spec's name, DeflectBall, and not the item id deflectball.
    m_fake.specs["deflectball"] = {"DeflectBall", "Ball", "deflectball", false, false, false};
    m_fake.counts["deflectball"] = 0;
    ClearCalls();
    Inv::UseItem(ItemOf("deflectball"), false);
    EXPECT_FALSE(Called("ball DeflectBall"));
    EXPECT_FALSE(Called("minigame 4"));
    m_fake.counts["deflectball"] = 1;
    Inv::UseItem(ItemOf("deflectball"), false);
    EXPECT_TRUE(Called("ball DeflectBall"));
    EXPECT_TRUE(Called("minigame 4"));
}

TEST_F(InventoryTest, EntitySetsWithinTwoSecondsLoadOnce)
{
    CatalogueBuilder b;
    b.AddItem(b.AddCategory("Fun"), "fence", "placement", {Soft(1)});
    Use(b);
    m_fake.counts["fence"] = 5;
    m_fake.entitySets.insert("fence");
    Inv::UseItem(ItemOf("fence"), false);
    // Two seconds after the load still counts as the same use. The ignored use does not restart
    // the window: one second later, three after the load, the set loads again.
    m_fake.now += 2;
    Inv::UseItem(ItemOf("fence"), false);
    EXPECT_EQ(std::count(m_fake.calls.begin(), m_fake.calls.end(), "loadSet fence"), 1);
    m_fake.now += 1;
    Inv::UseItem(ItemOf("fence"), false);
    EXPECT_EQ(std::count(m_fake.calls.begin(), m_fake.calls.end(), "loadSet fence"), 2);
}

// Customisation categories by index: 0 Outfits, 1 Suit, 2 Belts, 3 Headbands. The tests address
// them by these numbers, so the order of the AddCategory calls below must hold.
class CustomisationTest : public InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        CatalogueBuilder b;
        Category& outfits = b.AddCategory("Outfits", true);
        // Unlocks at level 12, above the player's 5, so this outfit is the locked one;
        // outfit_karate has no level to reach.
        b.AddItem(outfits, "outfit_ninja", "customisation_outfit", {Soft(10, 12)});
        b.AddItem(outfits, "outfit_karate", "customisation_outfit", {Soft(10)});
        Category& suit = b.AddCategory("Suit", true);
        b.AddItem(suit, "suitcolor1", "customisation_suit", {Soft(0)});
        Category& belts = b.AddCategory("Belts", true);
        b.AddItem(belts, "beltcolor1", "customisation_belt", {Soft(0)});
        b.AddItem(belts, "beltcolor2", "customisation_belt", {Soft(20)});
        Category& headbands = b.AddCategory("Headbands", true);
        b.AddItem(headbands, "headbandcolor2", "customisation_headband", {Soft(20)});
        b.AddItem(headbands, "headbandcolor3", "customisation_headband", {Soft(20)});
        Use(b);
        m_fake.colours = {{"suitcolor1", Colour("white", 1.0f)},      {"beltcolor1", Colour("belt_white", 1.0f)},
                          {"beltcolor2", Colour("belt_red", 0.5f)},    {"headbandcolor2", Colour("hb_blue", 0.2f)},
                          {"headbandcolor3", Colour("hb_pink", 0.9f)}};
        m_fake.outfits = {{"outfit_ninja", 2}, {"outfit_karate", 1}};
        m_fake.worn.colours[Inv::kSlotBelt] = "belt_white";
        // Worn and saved start out equal, so any later difference between them comes from the
        // test.
        m_fake.saved = m_fake.worn;
        Inv::SetCustomising(true);
        // Comes last, after the white belt is on, because this snapshot is what RestoreUniform and
        // closing the popup put back.
        ScreenCustomisation::StoreUniform();
    }
};

TEST_F(CustomisationTest, AnUnownedBeltPreviewsAndPopupCloseRestoresIt)
{
    // Category 2, item 1 is beltcolor2, which the player does not own. Opening its popup changes
    // the worn belt but neither the saved one nor the event log.
    Call3("PurchasePopupOpen", 2, 1);
    EXPECT_EQ(m_fake.worn.colours[Inv::kSlotBelt], "belt_red");
    EXPECT_TRUE(Called("burst"));
    EXPECT_TRUE(Called("audio CHANGECLOTHING"));
    EXPECT_FALSE(Called("event 97"));
    EXPECT_EQ(m_fake.saved.colours[Inv::kSlotBelt], "belt_white");
    EXPECT_EQ(Inv::GetLastAppliedType(), TavStringT("customisation_belt"));
    // Closing without buying returns to the snapshot taken in SetUp, the white belt.
    Call("inventory", "PopupClose");
    EXPECT_EQ(m_fake.worn.colours[Inv::kSlotBelt], "belt_white");
}

TEST_F(CustomisationTest, BuyingAPreviewedHeadbandStoresItWithoutTheSound)
{
    Call3("PurchasePopupOpen", 3, 0);
    EXPECT_FALSE(Called("event 97"));
    // Drops the sound that the preview made, so the count below covers the purchase alone. The
    // headband is already on by then and need not be put on again.
    m_fake.calls.clear();
    GameEvents::SetListeners(kEventLog);
    Call3("BuyItem", 3, 0, 1);
    GameEvents::SetListeners({});
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "97"), g_events.end());
    EXPECT_EQ(m_fake.saved.colours[Inv::kSlotHeadband], "hb_blue");
    EXPECT_TRUE(Called("save"));
    EXPECT_EQ(std::count(m_fake.calls.begin(), m_fake.calls.end(), "audio CHANGECLOTHING"), 0);
    // 1000 - 20 = 980: the preview itself cost nothing.
    EXPECT_EQ(m_fake.coins, 980);
}

TEST_F(CustomisationTest, ACustomisableOutfitPreviewBringsItsDefaultColours)
{
    // Outfit index 1 is outfit_karate, category 0 item 1. Being customisable is what makes the
    // preview bring colours along, one for each slot: 0 suit, 1 belt, 2 headband.
    m_fake.customisable.insert(1);
    Call3("PurchasePopupOpen", 0, 1);
    EXPECT_TRUE(Called("outfit 1 preview"));
    EXPECT_TRUE(Called("colour 2 hb_blue preview"));
    EXPECT_TRUE(Called("colour 0 white preview"));
    EXPECT_TRUE(Called("colour 1 belt_white preview"));
    EXPECT_EQ(Inv::GetLastAppliedOutfit(), 1);
}

TEST_F(CustomisationTest, APickWhileCustomisingIsLeftForTheCharacterUntilTaken)
{
    const struct {
        int32_t category;
        int32_t item;
        const char* type; // empty: no pick left
        int32_t index;
    } cases[] = {
        {2, 1, "customisation_belt", 0},     // an unowned belt, previewed
        {3, 0, "customisation_headband", 0}, // an unowned headband
        {0, 1, "customisation_outfit", 1},   // an outfit: its outfit index
        {2, 0, "", 0},                       // the belt already worn: nothing put on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << "/" << c.item);
        // Both resets are needed between cases: the first removes the last pick, the second puts
        // the stored uniform back on, so that the belt of the last case really is the one worn.
        Inv::ClearPendingCustomisation();
        ScreenCustomisation::RestoreUniform();
        Call3("PurchasePopupOpen", c.category, c.item);
        const Inv::PendingCustomisation& pick = Inv::GetPendingCustomisation();
        EXPECT_EQ(pick.category, TavStringT(c.type));
        EXPECT_EQ(pick.index, c.index);
    }
    // Taken once: emptied, and a second look finds nothing.
    Call3("PurchasePopupOpen", 0, 0);
    EXPECT_EQ(Inv::GetPendingCustomisation().category, TavStringT("customisation_outfit"));
    EXPECT_EQ(Inv::GetPendingCustomisation().index, 2);
    Inv::ClearPendingCustomisation();
    EXPECT_TRUE(Inv::GetPendingCustomisation().category.IsEmpty());
    EXPECT_EQ(Inv::GetPendingCustomisation().index, 0);
}

TEST_F(CustomisationTest, APieceUsedOutsideCustomisationLeavesNoPick)
{
    Inv::SetCustomising(false);
    // The belt is put on although it is not owned, but with customisation off it leaves no pick
    // behind.
    Inv::UseItem(ItemOf("beltcolor2"), false);
    EXPECT_EQ(m_fake.worn.colours[Inv::kSlotBelt], "belt_red");
    EXPECT_TRUE(Inv::GetPendingCustomisation().category.IsEmpty());
    // A pick left before customisation ended stays until it is taken.
    Inv::SetCustomising(true);
    Inv::UseItem(ItemOf("headbandcolor3"), false);
    Inv::SetCustomising(false);
    // Used after customisation has ended, the outfit neither adds a pick nor replaces the waiting
    // headband.
    Inv::UseItem(ItemOf("outfit_karate"), false);
    EXPECT_EQ(Inv::GetPendingCustomisation().category, TavStringT("customisation_headband"));
}

TEST_F(CustomisationTest, AllowedOnlyUnderACustomisableOutfitExceptForOutfits)
{
    // Outfit 2 is not in the customisable set yet, so the suit category is refused while Outfits,
    // category 0, stays open; otherwise the player could not change to another outfit.
    m_fake.worn.outfit = 2;
    EXPECT_EQ(Describe(Call3("CustomisationAllowed", 1)), "false");
    EXPECT_EQ(Describe(Call3("CustomisationAllowed", 0)), "true");
    m_fake.customisable.insert(2);
    EXPECT_EQ(Describe(Call3("CustomisationAllowed", 1)), "true");
}

TEST_F(CustomisationTest, ALockedOutfitSendsOnlyItsTeaser)
{
    // Two levels short of the 12 that outfit_ninja needs. The whole reply is compared, so a price
    // or a real level number slipping into it would fail; the icon is found under the item id with
    // _preview added.
    m_fake.level = 10;
    EXPECT_EQ(Describe(Call3("GetCustomiseItemData", 0, 0)),
              R"({itemName:"name_outfit_ninja",itemUnlockLevel:"TXT_QUESTIONMARK",)"
              R"(itemIcon:"icons/ninja_preview.png",itemDescription:""})");
}

TEST_F(CustomisationTest, RestoreOutsideCustomisationChangesNothing)
{
    Call3("PurchasePopupOpen", 2, 1);
    // Ends customisation with the red belt still on. The restore that follows is then without
    // effect, whereas closing the popup during customisation brings the white belt back.
    Call("inventory", "ExitCustomisation");
    ScreenCustomisation::RestoreUniform();
    EXPECT_EQ(m_fake.worn.colours[Inv::kSlotBelt], "belt_red");
}

class RepairTest : public InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        CatalogueBuilder b;
        Category& trampolines = b.AddCategory("Trampolines");
        // The trampolines have no price list, and a cadence of 30 seconds is less than one gem's
        // worth; the bag's 600 seconds make 10 gems.
        b.AddItem(trampolines, "trampoline_1").cadence = 30;
        b.AddItem(trampolines, "trampoline_2").cadence = 30;
        Category& bags = b.AddCategory("Bags");
        b.AddItem(bags, "bag", "placement", {Soft(10)}).cadence = 600;
        Use(b);
        m_fake.specs["bag"] = {"ST_Bag", "PunchBag", "bag", true, false, true};
        m_fake.counts = {{"trampoline_1", 1}, {"trampoline_2", 1}, {"bag", 1}};
        // All three are owned and broken. The tests mostly work on the bag, which is category 1,
        // item 0.
        m_fake.broken = {"trampoline_1", "trampoline_2", "bag"};
    }
};

TEST_F(RepairTest, TheFirstTrampolineRepairsFreeAndOthersCostAtLeastOneGem)
{
    EXPECT_EQ(Inv::GetRepairGemCost(ItemOf("trampoline_1"), 30), 0);
    // One second is worth 0 gems by the fake's division; the inventory raises it to 1. For
    // trampoline_1 above, the cost stays 0.
    EXPECT_EQ(Inv::GetRepairGemCost(ItemOf("trampoline_2"), 1), 1);
    EXPECT_EQ(Inv::GetRepairGemCost(ItemOf("bag"), 600), 10);
    // Names the bag by the factory type in its spec, PunchBag, not by its item id.
    m_fake.freeRepairItem = "PunchBag";
    m_fake.stopFreeRepairs = 0;
    // A free repair is still offered in gems, at a price of 0. Searching for a part of the reply
    // leaves its other members open.
    EXPECT_EQ(Describe(Call3("GetData", 1, 0)).find("itemCurrency1:\"gems\",itemPrice1:0(int),itemLocked1:false") !=
                  std::string::npos,
              true);
}

TEST_F(RepairTest, TweetWithoutInvitesIsLockedAndTheGemSlotStillRepairs)
{
    // With Twitter available the tweet takes slot 1 and gems move to slot 2. Having no invite left
    // locks the slot instead of removing it, so the numbering stays the same.
    m_fake.twitter = true;
    m_fake.invites = 0;
    const Value details = Call3("GetData", 1, 0);
    EXPECT_EQ(Member(details, "itemCurrency1"), "\"tweet\"");
    EXPECT_EQ(Member(details, "itemPrice1"), "1(int)");
    EXPECT_EQ(Member(details, "itemLocked1"), "true");
    EXPECT_EQ(Member(details, "itemNoTweeting"), "\"TXT_CANTTWEET_NONELEFT\"");
    EXPECT_EQ(Member(details, "itemPrice2"), "10(int)");
    // The tweet slot does nothing with no invite left.
    Call3("FixNow", 1, 0, 1);
    EXPECT_FALSE(Called("tweet"));
    EXPECT_EQ(m_fake.broken.count("bag"), 1u);
    Call3("FixNow", 1, 0, 2);
    // 100 - 10 = 90, the price shown in slot 2.
    EXPECT_EQ(m_fake.gems, 90);
    EXPECT_TRUE(Called("completeRepair bag 0"));
    // The analytics' repair event reads how it was finished once.
    EXPECT_EQ(Inv::TakeRepairMode(), Inv::kRepairByGems);
    EXPECT_EQ(Inv::TakeRepairGemsPaid(), 10);
    EXPECT_EQ(Inv::TakeRepairMode(), 0);
    EXPECT_EQ(Inv::TakeRepairGemsPaid(), 0);
}

TEST_F(RepairTest, ATweetRepairCompletesOnceAndClearsItsPendingRepair)
{
    m_fake.twitter = true;
    m_fake.invites = 2;
    Call3("GetData", 1, 0);
    // Posts the tweet and leaves the repair pending; the repair completes when OnTwitterInviteSent
    // reports back.
    Call3("FixNow", 1, 0, 1);
    EXPECT_TRUE(Called("tweet"));
    Inv::OnTwitterInviteSent();
    EXPECT_TRUE(Called("completeRepair bag 0"));
    // Broken again, so a leftover pending repair would have something to complete when the second
    // report arrives.
    m_fake.broken.insert("bag");
    m_fake.calls.clear();
    Inv::OnTwitterInviteSent();
    EXPECT_FALSE(Called("completeRepair bag 0"));
}

TEST_F(RepairTest, AVideoRepairEndsWithTheThankYouPopup)
{
    // With this mode and a video at hand, slot 1 offers the video. The repair is finished by
    // OnRepairVideoWatched, not by FixNow, and leaves the 100 gems alone.
    m_fake.repairMode = 1;
    m_fake.video = true;
    EXPECT_EQ(Member(Call3("GetData", 1, 0), "itemCurrency1"), "\"video\"");
    Call3("FixNow", 1, 0, 1);
    EXPECT_TRUE(Called("video"));
    Inv::OnRepairVideoWatched();
    EXPECT_TRUE(Called("popup popup_video_thanks"));
    EXPECT_EQ(m_fake.gems, 100);
    EXPECT_EQ(Inv::TakeRepairMode(), Inv::kRepairByVideo);
    EXPECT_EQ(Inv::TakeRepairGemsPaid(), 0);
}

TEST_F(RepairTest, ARunningRepairIsListedOnceHoweverOftenItsCategoryShows)
{
    m_fake.timers["bag"] = {7, 120};
    // Three replies show the same bag, and the list must still hold one entry for timer 7.
    Call3("GetItems", 1);
    Call3("GetItemUpdate", 1, 0);
    Call3("GetItemUpdate", 1, 0);
    ASSERT_EQ(Inv::GetRepairDisplayList().size(), 1u);
    EXPECT_EQ(Inv::GetRepairDisplayList()[0].timerId, 7);
    ClearCalls();
    // The entry remembers where the item is shown, category 1 and item 0, so one line of the
    // screen can be refreshed. It is used up by this.
    Inv::UpdateItemForTimer(7);
    EXPECT_EQ(Calls(), "inventory.UpdateSingleItem(1,0,false);");
    EXPECT_TRUE(Inv::GetRepairDisplayList().empty());
}

TEST_F(RepairTest, CleanupForAnIceRinkClearsFirstAndAReplacementPlaces)
{
    CatalogueBuilder b;
    Category& c = b.AddCategory("Fun");
    b.AddItem(c, "rink", "placement", {Soft(1)});
    b.AddItem(c, "crate", "placement", {Soft(1)});
    // Replaces the catalogue from SetUp, so Fun is now category 0 and the trampolines and bags are
    // gone.
    Use(b);
    m_fake.specs["rink"] = {"ST_IceRink", "IceRink", "rink", true, false, false};
    m_fake.specs["crate"] = {"ST_Crate", "Destructible", "crate", false, false, true};
    m_fake.counts = {{"rink", 1}, {"crate", 1}};
    m_fake.removable = 3;
    const Value rink[] = {Value("rink")};
    Call("inventory", "CleanupConfirmed", rink);
    // Guards the fixed indexes below. They hold because nothing has been logged before this call;
    // a Note during set-up would shift them.
    ASSERT_GE(m_fake.calls.size(), 3u);
    // Collecting comes before removal, since removal takes the placed objects away.
    EXPECT_EQ(m_fake.calls[0], "collectAll");
    EXPECT_EQ(m_fake.calls[1], "removeAll");
    EXPECT_TRUE(Called("create ST_IceRink"));
    m_fake.calls.clear();
    m_fake.liveByFactory["IceRink"] = 1;
    // The first clean-up used the count up. It is set again so that a removal would have objects
    // to take, and the missing removeAll line below means that none was asked for.
    m_fake.removable = 3;
    const Value crate[] = {Value("crate")};
    Call("inventory", "CleanupConfirmed", crate);
    EXPECT_FALSE(Called("removeAll"));
    EXPECT_TRUE(Called("delay IceRink"));
    EXPECT_TRUE(Called("place ST_Crate"));
}

// The customisation screen's name entry.
class RenameTest : public InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // Needed before the tests type: GetTextField and Hide below work on this keyboard.
        TavKeyboard::Initialise();
        s_name = "Tumbo";
        m_customisation.name = &s_name;
        // Captures nothing, as onRename is a plain function pointer; that is why the name and the
        // counter are static.
        m_customisation.onRename = [](const char* name) {
            s_name = name;
            ++s_renames;
        };
        // Statics survive from one test to the next, so the counter starts over here, as the name
        // does above.
        s_renames = 0;
        UICanvas::LoadScreen("scr_customisation");
        Advance();
        // Removes what loading the screen called, leaving the calls of the rename itself.
        ClearCalls();
    }
    void TearDown() override
    {
        TavKeyboard::Deinitialise();
        InventoryTest::TearDown();
    }
    // Sends one character at a time, as keys would arrive, so a limit on length is met in the
    // middle of the text. It splits by byte and so suits ASCII. The assertion leaves this helper,
    // not the calling test.
    void Type(const std::string& text)
    {
        platform::shell::TextField* field = TavKeyboard::GetTextField();
        ASSERT_NE(field, nullptr);
        for (char ch : text)
            field->Type(std::string(1, ch));
    }
    // The field opens with the current name in it, so a test that types a new one clears it first;
    // otherwise Tumbo would count towards the length.
    void Clear() { TavKeyboard::GetTextField()->text.clear(); }
    // Hiding the keyboard ends the entry. The tests advance once more before they look at the
    // result.
    void Finish() { TavKeyboard::Hide(); }
    static std::string s_name;
    static int s_renames;
};
std::string RenameTest::s_name;
int RenameTest::s_renames = 0;

TEST_F(RenameTest, TheFifteenthCharacterIsRefused)
{
    Call("scr_customisation", "EditName");
    Clear();
    // Fifteen letters, A to O: the first fourteen are kept and the O is dropped, without the entry
    // as a whole being rejected.
    Type("ABCDEFGHIJKLMNO");
    Finish();
    Advance(1);
    EXPECT_EQ(s_name, "ABCDEFGHIJKLMN");
    EXPECT_EQ(s_renames, 1);
    EXPECT_NE(Calls().find("scr_customisation.UpdateName(ABCDEFGHIJKLMN)"), std::string::npos) << Calls();
}

TEST_F(RenameTest, AnEmptyEntryKeepsTheNameAndTheSameNameStillRenames)
{
    Call("scr_customisation", "EditName");
    Clear();
    Finish();
    Advance(1);
    // Finishing with nothing typed counts as no rename at all, not as a rename to an empty name.
    EXPECT_EQ(s_renames, 0);
    EXPECT_EQ(s_name, "Tumbo");
    Call("scr_customisation", "EditName");
    // Nothing is cleared or typed this time, so the field still holds Tumbo, and the rename is
    // made although the name does not change.
    Finish();
    Advance(1);
    EXPECT_EQ(s_renames, 1);
    EXPECT_EQ(s_name, "Tumbo");
}

TEST_F(RenameTest, ClosingTheScreenAbandonsARunningEntry)
{
    Call("scr_customisation", "EditName");
    Clear();
    Type("Abandoned");
    // Closes the screen while the keyboard still holds the typed text, with no Finish before it.
    // Loading the screen again checks that the text is not delivered late.
    UICanvas::UnloadScreen("scr_customisation");
    Advance();
    UICanvas::LoadScreen("scr_customisation");
    Advance();
    EXPECT_EQ(s_renames, 0);
    EXPECT_EQ(s_name, "Tumbo");
}

} // namespace inventorytest
