#include "ShopScreensFake.h"

#include <algorithm>

namespace shopfake {

namespace {

World g_world;

void Log(const std::string& call)
{
    if (g_world.beforeLog)
        g_world.beforeLog();
    g_world.calls.push_back(call);
}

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
    for (const ShopView::Item& i : g_world.items)
        if (i.id == id)
            return &i;
    return nullptr;
}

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
    for (ShopView::Category& c : g_world.categories)
        if (c.name == name)
            return c;
    g_world.categories.emplace_back();
    g_world.categories.back().name = name;
    return g_world.categories.back();
}

ShopView::Item& AddItem(const std::string& category, const std::string& id, int32_t kind, int32_t amount,
                        int32_t quantity)
{
    g_world.items.emplace_back();
    ShopView::Item& item = g_world.items.back();
    item.id = id;
    item.name = "name_" + id;
    item.category = category;
    ShopView::Price price;
    price.kind = kind;
    price.amount = amount;
    price.quantity = quantity;
    item.prices.push_back(price);
    AddCategory(category).items.push_back(&item);
    return item;
}

void Install()
{
    g_world = World();
    ShopScreens::Services s;
    s.getCategory = GetCategory;
    s.getItem = GetItem;
    s.itemCount = [] { return g_world.items.size(); };
    s.itemAt = [](size_t i) -> const ShopView::Item* { return i < g_world.items.size() ? &g_world.items[i] : nullptr; };
    s.storePriceText = [](const char* product) {
        auto it = g_world.storePrices.find(product);
        return it == g_world.storePrices.end() ? std::string() : it->second;
    };
    s.purchase = [](const char* product, void (*)(const char*, int32_t)) { Log(std::string("purchase(") + product + ")"); };
    s.getGems = [] { return g_world.gems; };
    s.spendGems = [](int32_t gems) {
        Log("spendGems(" + std::to_string(gems) + ")");
        if (gems < 0 || gems > g_world.gems)
            return false;
        g_world.gems -= gems;
        return true;
    };
    s.addCoins = [](int32_t coins, int32_t source) {
        Log("addCoins(" + std::to_string(coins) + "," + std::to_string(source) + ")");
        if (coins < 1 || coins > 5000000)
            return false;
        g_world.coins += coins;
        return true;
    };
    s.queuePopupUnique = [](const char* name, const char* title, const char* body, const char* const* buttons,
                            int32_t count, ScreenPopup::PopupResultCallback result, bool, const char* icon,
                            int32_t incentive, const char* currency) {
        std::string text = std::string("queuePopupUnique(") + name + "," + title + "," + body;
        for (int32_t i = 0; i < count; ++i)
            text += std::string(",") + buttons[i];
        text += std::string(",") + icon + "," + std::to_string(incentive) + "," + currency + ")";
        Log(text);
        g_world.popupCallback = result;
        g_world.popupBody = body;
    };
    s.queueEnvironmentEvent = [](const char* env) { Log(std::string("queueEnvironmentEvent(") + env + ")"); };
    s.currentTime = [] { return g_world.now; };
    s.offerWallAvailable = [] { return g_world.offerWall; };
    s.canShowOfferWall = [](const char*) { return g_world.offerWall; };
    s.triggerLocation = [](const char* l) { Log(std::string("triggerLocation(") + l + ")"); };
    s.showLocation = [](const char* l) { Log(std::string("showLocation(") + l + ")"); };
    s.useItem = [](const char* id) { Log(std::string("useItem(") + id + ")"); };
    s.addToInventory = [](const char* id, int32_t q) { Log(std::string("addToInventory(") + id + "," + std::to_string(q) + ")"); };
    s.closeInventoryPanels = [] { Log("closeInventoryPanels()"); };
    s.ownedCount = [](const char* id) {
        auto it = g_world.owned.find(id);
        return it == g_world.owned.end() ? 0 : it->second;
    };
    s.isCartUpgrade = [](const char* id) { return g_world.cartRatings.count(id) != 0; };
    s.cartUpgradeType = [](const char*) { return 0; };
    s.cartUpgradeRating = [](const char* id) {
        auto it = g_world.cartRatings.find(id);
        return it == g_world.cartRatings.end() ? 0 : it->second;
    };
    s.cartLevel = [](int32_t) { return g_world.cartLevel; };
    s.countOpenUnlocks = [](const char*) { return 2; };
    s.levelCount = [] { return g_world.levelCount; };
    s.currentLevel = [] { return g_world.level; };
    s.xpInLevel = [] { return g_world.xp; };
    s.xpThreshold = [](int32_t level) {
        auto it = g_world.thresholds.find(level);
        return it == g_world.thresholds.end() ? 0 : it->second;
    };
    s.grantPendingReward = [](const char* name, int32_t q) {
        Log(std::string("grantPendingReward(") + name + "," + std::to_string(q) + ")");
    };
    s.playerName = [] { return "Pat"; };
    s.unlockLevel = [](const char* group, const char* name) {
        auto it = g_world.unlockLevels.find(Key(group, name));
        return it == g_world.unlockLevels.end() ? -1 : it->second;
    };
    s.isUnlocked = [](const char* group, const char* name) {
        auto it = g_world.unlocked.find(Key(group, name));
        return it != g_world.unlocked.end() && it->second;
    };
    s.unlockTextId = [](const char* group, const char* name) -> const char* {
        auto it = g_world.textIds.find(Key(group, name));
        return it == g_world.textIds.end() ? nullptr : it->second.c_str();
    };
    s.xpLevelUnlocks = [](int32_t level) {
        auto it = g_world.levelUnlocks.find(level);
        return it == g_world.levelUnlocks.end() ? std::vector<ShopScreens::Unlock>() : it->second;
    };
    s.trainingUnlocks = [](const char*, int32_t) { return g_world.trainingUnlocks; };
    s.beltColour = [](int32_t level, float colour[3], float specular[3]) {
        // Levels past the table have no belt.
        if (level < 1 || level > g_world.beltTableSize)
            return false;
        std::fill(colour, colour + 3, g_world.beltColour);
        std::fill(specular, specular + 3, 1.0f);
        return true;
    };
    s.currentLevelName = [] { return g_world.levelName.c_str(); };
    s.changeLevel = [](const char* name) { Log(std::string("changeLevel(") + name + ")"); };
    s.isLowEndDevice = [] { return g_world.lowEnd; };
    s.takePhoto = [] { Log("takePhoto()"); };
    s.checkFacebookSupported = [] {
        Log("checkFacebookSupported()");
        return g_world.facebookSupported;
    };
    s.checkTwitterSupported = [] {
        Log("checkTwitterSupported()");
        return g_world.twitterSupported;
    };
    s.sharePhotoOnFacebook = [](int32_t kind, const char* text, const ShopScreens::TextParameters&) {
        Log("sharePhotoOnFacebook(" + std::to_string(kind) + "," + text + ")");
    };
    s.sharePhotoOnTwitter = [](int32_t kind, const ShopScreens::TextParameters& p, bool photo) {
        Log("sharePhotoOnTwitter(" + std::to_string(kind) + "," + Params(p) + "," + (photo ? "photo" : "none") + ")");
    };
    s.postToFacebookWall = [](int32_t kind, const ShopScreens::TextParameters& p) {
        Log("postToFacebookWall(" + std::to_string(kind) + "," + Params(p) + ")");
    };
    s.sharePhotoByEmail = [](int32_t kind, bool) { Log("sharePhotoByEmail(" + std::to_string(kind) + ")"); };
    s.savePhotoToLibrary = [](int32_t i) { Log("savePhotoToLibrary(" + std::to_string(i) + ")"); };
    s.postLevelUp = [] { Log("postLevelUp()"); };
    s.endInteractions = [] { Log("endInteractions()"); };
    s.sleepFirstDay = [] { return g_world.sleepFirst; };
    s.sleepLastDay = [] { return g_world.sleepLast; };
    s.sleepLastAwarded = [] { return g_world.sleepAwarded; };
    s.sleepToday = [] { return g_world.sleepToday; };
    s.sleepReward = [](int32_t day, int32_t* type, float* amount) {
        const std::pair<int32_t, std::pair<int32_t, float>>* best = nullptr;
        for (const auto& row : g_world.sleepTable)
            if (row.first <= day && (!best || row.first > best->first))
                best = &row;
        if (!best)
            return false;
        *type = best->second.first;
        *amount = best->second.second;
        return true;
    };
    s.claimSleepReward = [] {
        Log("claimSleepReward()");
        g_world.sleepAwarded = g_world.sleepLast;
    };
    s.playAudio = [](const char* name) { Log(std::string("playAudio(") + name + ")"); };
    s.requestSave = [] { Log("requestSave()"); };
    ShopScreens::SetServices(s);
}

} // namespace shopfake
