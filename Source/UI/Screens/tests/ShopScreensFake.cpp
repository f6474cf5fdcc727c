/*
 * Answers the screens' questions from one global world and writes many of their requests as text
 * into its call log, so a test fills in fields, drives a screen and then compares the log. Some
 * requests also change the world, such as spending gems or claiming the sleep reward. A queued
 * popup leaves the screen's callback in variables beside the world, and the world's own
 * popupCallback carries the test's answer to it. All of this outlives a single test, so Install
 * has to run before each one.
 */
#include "ShopScreensFake.h"

#include <algorithm>

namespace shopfake {

namespace {

// Get, AddItem, AddCategory and the catalogue lookups hand out references and pointers into this
// object. Install replaces its contents, so none of them may be kept from one test to the next.
World g_world;

void Log(const std::string& call)
{
    // The hook runs before the push, so entries it adds to calls itself land ahead of this one. It
    // must not make a logged request, which would run the hook again without end.
    if (g_world.beforeLog)
        g_world.beforeLog();
    g_world.calls.push_back(call);
}

// Joins the pairs in the container's order: A=1 and B=2 give "A=1;B=2", and no parameters give an
// empty text.
std::string Params(const ShopScreens::TextParameters& parameters)
{
    std::string out;
    for (const auto& [name, value] : parameters)
        out += (out.empty() ? "" : ";") + name + "=" + value;
    return out;
}

const ShopView::Category* GetCategory(const char* name)
{
    for (const ShopView::Category& c : g_world.categories)
        if (c.name == name)
            return &c;
    return nullptr;
}

const ShopView::Item* GetItem(const char* id)
{
    // AddItem does not look for an id already in use, so of two items with the same id the one
    // added first is found.
    for (const ShopView::Item& i : g_world.items)
        if (i.id == id)
            return &i;
    return nullptr;
}

// Tests must fill unlockLevels, unlocked and textIds with keys of this joined form, or the lookups
// miss them.
std::string Key(const char* group, const char* name)
{
    return std::string(group) + "/" + name;
}

} // namespace

World& Get()
{
    return g_world;
}

ShopView::Category& AddCategory(const std::string& name)
{
    // An existing category is returned as it is, so several AddItem calls with one category name
    // fill the same list.
    for (ShopView::Category& c : g_world.categories)
        if (c.name == name)
            return c;
    // Growing a deque at its end leaves references to its elements valid, so a category returned
    // earlier can still be used after more are added.
    g_world.categories.emplace_back();
    g_world.categories.back().name = name;
    return g_world.categories.back();
}

ShopView::Item& AddItem(const std::string& category, const std::string& id, int32_t kind, int32_t amount,
                        int32_t quantity)
{
    // The item is stored first and filled in place, because the category needs the address of the
    // stored one. The returned reference lets the test set further fields.
    g_world.items.emplace_back();
    ShopView::Item& item = g_world.items.back();
    item.id = id;
    item.name = "name_" + id;
    item.category = category;
    ShopView::Price price;
    price.kind = kind;
    price.amount = amount;
    price.quantity = quantity;
    // Every item gets exactly one price, even with the default amount of 0; a test that needs none
    // or several edits the list afterwards.
    item.prices.push_back(price);
    // The pointer stays good while items are added because they live in a deque; a vector could
    // move them when it grows.
    AddCategory(category).items.push_back(&item);
    return item;
}

namespace {

// What the last queued popup answers into.
ScreenPopup::PopupResultCallback g_screenCallback = nullptr;
void* g_screenUserValue = nullptr;
std::string g_popupName;

// The answer reaches the screen with the value it queued the popup with, as
// the flow's does.
void AnswerPopup(int32_t result, void*)
{
    // The name is taken out before the callback runs, so a screen asking IsPopupPending from its
    // callback sees the popup gone and can queue one of the same name without losing it here.
    g_world.pendingPopups.erase(g_popupName);
    // Null once ForgetAnswersTo or Uninstall has run; the answer then only clears the pending
    // name.
    if (g_screenCallback)
        g_screenCallback(result, g_screenUserValue);
}

// Every request is logged; an answer the world does not hold is the answer
// of a game without that system (no friends, no Facebook, nothing owned).
class FakeServices final : public ShopScreens::Services {
public:
    // The namespace is spelled out because the member hides the free function of the same name;
    // without it the method would call itself forever.
    const ShopView::Category* GetCategory(const char* name) const override { return shopfake::GetCategory(name); }
    const ShopView::Item* GetItem(const char* id) const override { return shopfake::GetItem(id); }
    size_t GetItemCount() const override { return g_world.items.size(); }
    const ShopView::Item* GetItemAt(size_t i) const override
    {
        return i < g_world.items.size() ? &g_world.items[i] : nullptr;
    }
    std::string GetStorePriceText(const char* product) const override
    {
        // A product the test gave no price yields an empty text, not an error.
        auto it = g_world.storePrices.find(product);
        return it == g_world.storePrices.end() ? std::string() : it->second;
    }
    bool HasAllProductPrices() const override { return false; }
    // The completion callback is dropped, so a screen that starts a purchase hears nothing back;
    // only the request can be checked.
    void Purchase(const char* product, PurchaseDone, void*) override
    {
        Log(std::string("purchase(") + product + ")");
    }

    int32_t GetGems() const override { return g_world.gems; }
    bool SpendGems(int32_t gems) override
    {
        // Logged before the balance is checked, so a refused request shows up too: with 15 gems,
        // spendGems(20) is in the log, the result is false and the 15 stay.
        Log("spendGems(" + std::to_string(gems) + ")");
        if (gems < 0 || gems > g_world.gems)
            return false;
        g_world.gems -= gems;
        return true;
    }
    bool AddCoins(int32_t coins, int32_t source) override
    {
        Log("addCoins(" + std::to_string(coins) + "," + std::to_string(source) + ")");
        // Accepts 1 to 5000000 coins, both ends included. Zero is refused here, while spending
        // zero gems succeeds.
        if (coins < 1 || coins > 5000000)
            return false;
        g_world.coins += coins;
        return true;
    }

    void QueuePopupUnique(const char* name, const char* title, const char* body, const char* const* buttons,
                          int32_t count, ScreenPopup::PopupResultCallback result, void* userValue, bool,
                          const char* icon, int32_t incentive, const char* currency) override
    {
        // The log line holds name, title, body, the buttons in order, then icon, incentive and
        // currency. The bool is left out, so a test cannot see it there.
        std::string text = std::string("queuePopupUnique(") + name + "," + title + "," + body;
        for (int32_t i = 0; i < count; ++i)
            text += std::string(",") + buttons[i];
        text += std::string(",") + icon + "," + std::to_string(incentive) + "," + currency + ")";
        Log(text);
        // Only one callback is kept: a second popup replaces the first one's, though both names
        // stay pending.
        g_screenCallback = result;
        g_screenUserValue = userValue;
        g_popupName = name;
        g_world.pendingPopups.insert(name);
        // The test gets AnswerPopup, not the screen's callback, so that an answer also clears the
        // pending name. Any user value the test passes is ignored in favour of the queued one.
        g_world.popupCallback = AnswerPopup;
        g_world.popupBody = body;
    }
    void ForgetAnswersTo(const void* requester) override
    {
        // The requester is recognised by the user value it queued the popup with, and another
        // requester's callback is left alone. The popup itself stays pending, as only its answer
        // is cut off.
        if (g_screenUserValue == requester) {
            g_screenCallback = nullptr;
            g_screenUserValue = nullptr;
        }
    }
    bool IsPopupPending(const char* name) const override { return g_world.pendingPopups.count(name) != 0; }
    void QueueEnvironmentEvent(const char* env) override { Log(std::string("queueEnvironmentEvent(") + env + ")"); }
    int64_t GetCurrentTime() const override { return g_world.now; }

    bool IsOfferWallAvailable() const override { return g_world.offerWall; }
    bool CanShowOfferWall(const char*) const override { return g_world.offerWall; }
    void TriggerLocation(const char* l) override { Log(std::string("triggerLocation(") + l + ")"); }
    void ShowLocation(const char* l) override { Log(std::string("showLocation(") + l + ")"); }

    void RestoreUniform() override {}
    void StoreUniform() override {}
    void CloseInventoryPanels() override { Log("closeInventoryPanels()"); }
    void OnSpecialPurchaseCancelled() override {}
    void UseItem(const char* id) override { Log(std::string("useItem(") + id + ")"); }
    void RebuildShopCategory(int32_t) override {}
    bool QueueHowTo(const char*) override { return false; }
    void AddToInventory(const char* id, int32_t q) override
    {
        Log(std::string("addToInventory(") + id + "," + std::to_string(q) + ")");
    }
    int32_t GetOwnedCount(const char* id) const override
    {
        auto it = g_world.owned.find(id);
        return it == g_world.owned.end() ? 0 : it->second;
    }
    // Having an entry is what makes an item a cart upgrade, so one rated 0 still counts, although
    // GetCartUpgradeRating also gives 0 for unknown ids.
    bool IsCartUpgrade(const char* id) const override { return g_world.cartRatings.count(id) != 0; }
    int32_t GetCartUpgradeType(const char*) const override { return 0; }
    int32_t GetCartUpgradeRating(const char* id) const override
    {
        auto it = g_world.cartRatings.find(id);
        return it == g_world.cartRatings.end() ? 0 : it->second;
    }
    int32_t GetCartLevel(int32_t) const override { return g_world.cartLevel; }
    // Does nothing, so cartLevel keeps the test's value even after a screen raises the level.
    void IncrementCartLevel(int32_t) override {}
    void FocusOnObject(const char*) override {}
    int32_t CountOpenUnlocks(const char*) const override { return 2; }

    int32_t GetLevelCount() const override { return g_world.levelCount; }
    int32_t GetCurrentLevel() const override { return g_world.level; }
    int32_t GetXpInLevel() const override { return g_world.xp; }
    int32_t GetXpThreshold(int32_t level) const override
    {
        auto it = g_world.thresholds.find(level);
        return it == g_world.thresholds.end() ? 0 : it->second;
    }
    void GrantPendingReward(const char* name, int32_t q) override
    {
        Log(std::string("grantPendingReward(") + name + "," + std::to_string(q) + ")");
    }
    const char* GetPlayerName() const override { return "Pat"; }
    int32_t GetUnlockLevel(const char* group, const char* name) const override
    {
        auto it = g_world.unlockLevels.find(Key(group, name));
        return it == g_world.unlockLevels.end() ? -1 : it->second;
    }
    bool IsUnlocked(const char* group, const char* name) const override
    {
        auto it = g_world.unlocked.find(Key(group, name));
        // An absent entry and a false one both read as locked. The level and unlockLevels play no
        // part, so a test has to set this apart from them.
        return it != g_world.unlocked.end() && it->second;
    }
    const char* GetUnlockTextId(const char* group, const char* name) const override
    {
        auto it = g_world.textIds.find(Key(group, name));
        // The pointer reaches into the world's map and holds only until that entry changes or
        // Install runs.
        return it == g_world.textIds.end() ? nullptr : it->second.c_str();
    }
    std::vector<ShopScreens::Unlock> GetXpLevelUnlocks(int32_t level) const override
    {
        auto it = g_world.levelUnlocks.find(level);
        return it == g_world.levelUnlocks.end() ? std::vector<ShopScreens::Unlock>() : it->second;
    }
    std::vector<ShopScreens::Unlock> GetTrainingUnlocks(const char*, int32_t) const override
    {
        // The same list is given for whatever arguments are passed.
        return g_world.trainingUnlocks;
    }
    bool GetBeltColour(int32_t level, float colour[3], float specular[3]) const override
    {
        // Levels past the table have no belt.
        if (level < 1 || level > g_world.beltTableSize)
            return false;
        // One value fills all three channels, so 0.5 gives a mid grey. On the early return above,
        // neither array is touched.
        std::fill(colour, colour + 3, g_world.beltColour);
        std::fill(specular, specular + 3, 1.0f);
        return true;
    }
    const char* GetCurrentLevelName() const override { return g_world.levelName.c_str(); }
    void ChangeLevel(const char* name) override { Log(std::string("changeLevel(") + name + ")"); }
    void BeginLevelMusic() override {}
    bool IsLowEndDevice() const override { return g_world.lowEnd; }

    void TakePhoto() override { Log("takePhoto()"); }
    std::string GetPhotoPath(int32_t) const override { return std::string(); }
    bool CheckFacebookSupported() override
    {
        // A query, but logged all the same, so a test can tell whether and when the screen asked.
        Log("checkFacebookSupported()");
        return g_world.facebookSupported;
    }
    bool CheckTwitterSupported() override
    {
        Log("checkTwitterSupported()");
        return g_world.twitterSupported;
    }
    void SharePhotoOnFacebook(int32_t kind, const char* text, const ShopScreens::TextParameters&) override
    {
        Log("sharePhotoOnFacebook(" + std::to_string(kind) + "," + text + ")");
    }
    void SharePhotoOnTwitter(int32_t kind, const ShopScreens::TextParameters& p, bool photo) override
    {
        Log("sharePhotoOnTwitter(" + std::to_string(kind) + "," + Params(p) + "," + (photo ? "photo" : "none") + ")");
    }
    void PostToFacebookWall(int32_t kind, const ShopScreens::TextParameters& p) override
    {
        Log("postToFacebookWall(" + std::to_string(kind) + "," + Params(p) + ")");
    }
    void SharePhotoByEmail(int32_t kind, bool) override { Log("sharePhotoByEmail(" + std::to_string(kind) + ")"); }
    void SavePhotoToLibrary(int32_t i) override { Log("savePhotoToLibrary(" + std::to_string(i) + ")"); }
    void PostLevelUp() override { Log("postLevelUp()"); }
    void PostGotBelt() override {}
    void LoadPlayerPicture() override {}
    int32_t CountBeltFriends(int32_t) const override { return 0; }
    std::vector<int32_t> AddBeltFriends(int32_t) override { return {}; }
    bool IsFacebookAvailable() const override { return false; }
    bool IsFacebookReady() const override { return false; }
    bool IsFacebookSessionOpen() const override { return false; }
    bool IsPageLiked() const override { return false; }
    void LikePage() override {}
    void InviteFacebookFriends(int32_t) override {}
    void FacebookLogin(int32_t) override {}
    bool ShouldOfferBeltLogin() const override { return false; }
    void OnBeltLoginRefused() override {}
    void OnBeltLoginSeen() override {}
    bool GetConnectIncentive(std::string*, int32_t*) const override { return false; }
    void EndInteractions() override { Log("endInteractions()"); }

    int32_t GetSleepFirstDay() const override { return g_world.sleepFirst; }
    int32_t GetSleepLastDay() const override { return g_world.sleepLast; }
    int32_t GetSleepLastAwarded() const override { return g_world.sleepAwarded; }
    int32_t GetSleepToday() const override { return g_world.sleepToday; }
    bool GetSleepReward(int32_t day, int32_t* type, float* amount) const override
    {
        // Picks the row with the latest day not after the one asked for, whatever order the table
        // is in. With rows for days 1, 3 and 7, day 5 takes the row of day 3; day 0 finds none,
        // returns false and leaves the outputs unset.
        const std::pair<int32_t, std::pair<int32_t, float>>* best = nullptr;
        for (const auto& row : g_world.sleepTable)
            if (row.first <= day && (!best || row.first > best->first))
                best = &row;
        if (!best)
            return false;
        *type = best->second.first;
        *amount = best->second.second;
        return true;
    }
    void ClaimSleepReward() override
    {
        Log("claimSleepReward()");
        // One claim marks everything up to the last day as awarded. No gems or coins are added, so
        // a test checks the log and sleepAwarded, not the balances.
        g_world.sleepAwarded = g_world.sleepLast;
    }

    void PlayAudio(const char* name) override { Log(std::string("playAudio(") + name + ")"); }
    void RequestSave() override { Log("requestSave()"); }
};

FakeServices g_services;

} // namespace

void Install()
{
    // Assigning a new World also empties the log and drops popupCallback and beforeLog. The popup
    // variables live outside it and have to be cleared by hand.
    g_world = World();
    g_screenCallback = nullptr;
    g_screenUserValue = nullptr;
    g_popupName.clear();
}

void Uninstall()
{
    // The world is left as it was, so its log can still be read; an answer given after this
    // reaches no screen.
    g_screenCallback = nullptr;
    g_screenUserValue = nullptr;
}

ShopScreens::Services& Services()
{
    return g_services;
}

} // namespace shopfake
