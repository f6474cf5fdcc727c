/*
 * Stores one announcement at a time and turns it into the data object the movie asks for. A public
 * show operation goes through Show, which refuses or resets the fields, then fills in its own
 * values and ends in FinishShow, which pauses the world and asks the canvas for the screen. Once
 * the movie has loaded, OnMovieLoaded registers two callbacks: GetData builds the content for the
 * stored popup type, and ButtonClicked shares it or takes the reward and closes. The popup type
 * selects the branch in both GetData and Share, so a new type needs a case in each.
 */
#include "ScreenLevelUp.h"

#include "GameEvents.h"
#include "GameFlags.h"
#include "IconForFlash.h"
#include "ShopScreenServices.h"
#include "SubScreen.h"
#include "UICanvas.h"
#include "internal/ScreenKit.h"

#include "TavTranslator.h"

#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_levelup";
// Item rewards listed for one level at most.
constexpr int32_t kMaxItemRewards = 3;

// The icon name the map holds for the key, or empty.
std::string Icon(const std::string& key)
{
    const TavStringT* icon = IconForFlash::GetIcon(key.c_str());
    return icon ? std::string(icon->CStr()) : std::string();
}

// Compares the item's uniform kind with the clothing kinds. The outfit kind counts only when
// withOutfit is set, as QualifiesAsReward asks for.
bool IsCustomisation(const ShopView::Item& item, bool withOutfit)
{
    return ShopView::IsUniformKind(item, "customisation_suit") ||
           ShopView::IsUniformKind(item, "customisation_headband") ||
           ShopView::IsUniformKind(item, "customisation_belt") ||
           (withOutfit && ShopView::IsUniformKind(item, "customisation_outfit"));
}

// Reads the first price alone; later prices do not matter here. An item without prices gives -1,
// which matches no level of zero or above, so it is never announced for such a level.
int32_t FirstUnlockLevel(const ShopView::Item& item)
{
    return item.prices.empty() ? -1 : item.prices.front().unlockLevel;
}

const ShopView::Item* ItemAt(const ShopScreens::Services& services, size_t i)
{
    return services.GetItemAt(i);
}

size_t ItemCount(const ShopScreens::Services& services)
{
    return services.GetItemCount();
}

std::vector<ShopScreens::Unlock> TrainingUnlocks(const ShopScreens::Services& services, const TavStringT& item,
                                                 int32_t sessions)
{
    return services.GetTrainingUnlocks(item.CStr(), sessions);
}

const char* EnvironmentTextId(const ShopScreens::Services& services, const TavStringT& name)
{
    return services.GetUnlockTextId("Environments", name.CStr());
}

// An item the level makes available: not owned, not clothing, and a cart
// upgrade only when it beats the cart's current level.
bool QualifiesAsReward(const ShopScreens::Services& services, const ShopView::Item& item, int32_t level)
{
    // The level must match exactly: at level 5 an item whose first price unlocks at 4 is left out,
    // since it was already available before.
    if (FirstUnlockLevel(item) != level || IsCustomisation(item, true))
        return false;
    if (services.GetOwnedCount(item.id.c_str()) != 0)
        return false;
    if (services.IsCartUpgrade(item.id.c_str())) {
        const int32_t rating = services.GetCartUpgradeRating(item.id.c_str());
        const int32_t type = services.GetCartUpgradeType(item.id.c_str());
        const int32_t current = services.GetCartLevel(type);
        // An equal rating is no gain: with the cart at level 2, an upgrade rated 2 is dropped and
        // one rated 3 passes.
        if (rating <= current)
            return false;
    }
    return true;
}

void OnButtonClicked(ScreenLevelUp& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value* args, uint32_t count)
{
    // The movie supplies the arguments, so the count is tested before args[0] is read; a call
    // without a string as its first argument does nothing.
    if (count >= 1 && args[0].IsString())
        screen.ButtonClicked(args[0].GetString());
}

void OnGetData(ScreenLevelUp& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie,
               const Value&, const Value*, uint32_t)
{
    // The result slot is written only when there is data. Before the first accepted show GetData
    // returns an undefined value and the slot keeps what it held.
    Value data = screen.GetData(movie);
    if (outResult && !data.IsUndefined())
        *outResult = data;
}

} // namespace

ScreenLevelUp::ScreenLevelUp(ShopScreens::Services& services) : ScreenInterface(kScreenId), m_services(services)
{
}

// Common start of the show operations: decides whether the announcement may replace the present
// one, then clears what the last one left behind. It does not load anything; the caller sets its
// own fields after a result of 1 and then calls FinishShow.
int32_t ScreenLevelUp::Show(int32_t kind, const TavStringT& name, int32_t sessionCount, int32_t force)
{
    // Tested before any field changes, so a refusal leaves the visible announcement intact. Only a
    // force of 1 gets past a shown screen. The callers treat any nonzero force as instant, so a
    // force of 2 gives an instant popup when nothing is shown but is still refused when something
    // is.
    if (IsShown() && force != 1)
        return 0;
    m_popupType = kind;
    m_level = 0;
    m_environmentName.Clear();
    m_itemName.Clear();
    m_rewardName.Clear();
    m_sessionCount = -1;
    m_rewardPending = 0;
    m_rewardQuantity = 0;
    // Cleared with each accepted show, so that the next level-up can queue its own environment
    // announcements in GetData.
    m_environmentsQueued = false;
    // A level-up gets its level and reward from ShowLevelUp after this returns. The other types
    // take the current level and keep the name either as the environment or as the item, which are
    // the fields GetData and Share read for them.
    if (kind != kLevelUp) {
        m_level = m_services.GetCurrentLevel();
        if (kind == kEnvironment)
            m_environmentName = name;
        else
            m_itemName = name;
        if (kind == kStarMove)
            m_sessionCount = sessionCount;
    }
    return 1;
}

namespace {

// The last steps of every show: world paused, touches blocked, the load.
int32_t FinishShow()
{
    GameFlags::SetWorldPaused(true);
    GameFlags::SetTouchBlocked(true);
    UICanvas::DisableInputFor(1000);
    return UICanvas::LoadScreen(kScreenId) ? 1 : 0;
}

} // namespace

int32_t ScreenLevelUp::ShowLevelUp(const TavStringT& rewardName, int32_t rewardQuantity, int32_t rewardPending,
                                   int32_t level, int32_t force)
{
    if (!Show(kLevelUp, TavStringT(), -1, force))
        return 0;
    // These must follow Show, which has just cleared the same fields; set earlier, the level and
    // the reward would be lost.
    m_level = level;
    m_rewardName = rewardName;
    m_rewardQuantity = rewardQuantity;
    m_rewardPending = rewardPending;
    m_openRequested = true;
    m_instant = force != 0;
    return FinishShow();
}

int32_t ScreenLevelUp::ShowEnvironmentUnlocked(const TavStringT& environment, int32_t force)
{
    if (!Show(kEnvironment, environment, -1, force))
        return 0;
    m_openRequested = true;
    m_instant = force != 0;
    return FinishShow();
}

int32_t ScreenLevelUp::ShowNewStarMove(const TavStringT& item, int32_t sessionCount, int32_t force)
{
    if (!Show(kStarMove, item, sessionCount, force))
        return 0;
    m_openRequested = true;
    m_instant = force != 0;
    // No flow event stands behind a star move to lift the pause: the screen
    // lifts it when it closes.
    m_pausedWorld = true;
    return FinishShow();
}

int32_t ScreenLevelUp::ShowMastered(const TavStringT& item, int32_t force)
{
    if (!Show(kMastered, item, -1, force))
        return 0;
    m_openRequested = true;
    m_instant = force != 0;
    return FinishShow();
}

// Builds a fresh object on every call from the stored fields and the services, so the movie may
// ask repeatedly. Each case fills the members for its popup type, and the members after the switch
// are common to all of them.
Value ScreenLevelUp::GetData(platform::flashui::Movie* movie)
{
    if (!m_openRequested || !movie)
        return Value();
    Value data = screenkit::NewObject(movie);
    switch (m_popupType) {
    case kEnvironment: {
        // The lookup may return null for a name without a text; the movie then gets an empty
        // string for moveName.
        const char* textId = EnvironmentTextId(m_services, m_environmentName);
        data.SetMember("popupTitle", Value("TXT_ENVIRONMENTUNLOCKED_TITLE"));
        data.SetMember("moveName", Value(textId ? textId : ""));
        data.SetMember("itemName", Value("TXT_ENVIRONMENTUNLOCKED_SUBTITLE"));
        data.SetMember("rewardLarge", Value(Icon(m_environmentName.CStr())));
        data.SetMember("popupType", Value("environment"));
        break;
    }
    case kStarMove: {
        // The item may be unknown to the services. Its id then stands in for the name, so the
        // popup still names something.
        const ShopView::Item* item = m_services.GetItem(m_itemName.CStr());
        const std::vector<ShopScreens::Unlock> unlocks = TrainingUnlocks(m_services, m_itemName, m_sessionCount);
        const std::string itemName = item ? item->name : std::string(m_itemName.CStr());
        // With an unlock the popup shows the item and the move by name. Without one those two
        // members are left out, and the item name goes into the subtitle and its own icon into
        // rewardLarge.
        if (!unlocks.empty()) {
            data.SetMember("itemName", Value(itemName));
            data.SetMember("moveName", Value(unlocks.front().textId));
        }
        data.SetMember("popupTitle", Value("TXT_NEWSTARMOVE"));
        data.SetMember("popupSubtitle", unlocks.empty() ? Value(itemName) : Value());
        data.SetMember("popupType", Value("skill"));
        data.SetMember("rewardLarge", Value(Icon(unlocks.empty() ? m_itemName.CStr() : unlocks.front().name)));
        // No matching unlock still shows one star; otherwise the number is the item's count of
        // open unlocks.
        const double stars = unlocks.empty() ? 1.0 : m_services.CountOpenUnlocks(m_itemName.CStr());
        data.SetMember("showStars", Value(stars));
        break;
    }
    case kLevelUp: {
        const std::string reward = m_rewardName.CStr();
        // Gems and coins are passed on as their own reward type and get no icon member. Anything
        // else is treated as an item: "gems" gives rewardType "gems", while a reward named "x"
        // gives "item" and the icon found for "x".
        const bool currency = reward == "gems" || reward == "coins";
        data.SetMember("popupTitle", Value("TXT_LEVELUP_TITLE"));
        data.SetMember("popupSubtitle", Value("TXT_LEVELUP_SUBTITLE"));
        data.SetMember("popupType", Value("level"));
        data.SetMember("rewardGems", Value(static_cast<double>(m_rewardQuantity)));
        data.SetMember("nextLevel", Value(static_cast<double>(m_level)));
        if (!currency)
            data.SetMember("rewardIcon", Value(Icon(reward)));
        data.SetMember("rewardType", Value(currency ? reward : std::string("item")));
        data.SetMember("rewardQuantity", Value(m_rewardQuantity));
        Value rewards = screenkit::NewArray(movie);
        const std::vector<ShopScreens::Unlock> unlocks = m_services.GetXpLevelUnlocks(m_level);
        for (const ShopScreens::Unlock& unlock : unlocks) {
            // These groups are left out of the reward list. Environments are left out as well, but
            // they get an announcement of their own through the queued event below.
            if (unlock.group == "GameFeatures" || unlock.group == "CraftingRecipes" || unlock.group == "CoreItemAccess")
                continue;
            if (unlock.group == "Environments") {
                // Once per level-up, however often the movie asks.
                if (!m_environmentsQueued)
                    m_services.QueueEnvironmentEvent(unlock.name.c_str());
                continue;
            }
            Value object = screenkit::NewObject(movie);
            object.SetMember("rTitle", Value());
            object.SetMember("rIcon", Value(Icon(unlock.name)));
            object.SetMember("rType", Value());
            rewards.PushBack(object);
        }
        // Set after the loop rather than beside the queueing call, so that a level opening two
        // environments queues both on the first pass and neither on a later one.
        m_environmentsQueued = true;
        int32_t items = 0;
        // The cap counts shop items alone, not the unlocks already in the array: two listed
        // unlocks and five qualifying items give 2 + 3 = 5 entries. Items are taken in the
        // services' order, so the first three that qualify win.
        for (size_t i = 0, n = ItemCount(m_services); i < n && items < kMaxItemRewards; ++i) {
            const ShopView::Item* item = ItemAt(m_services, i);
            if (!item || !QualifiesAsReward(m_services, *item, m_level))
                continue;
            Value object = screenkit::NewObject(movie);
            object.SetMember("rTitle", Value(item->name));
            object.SetMember("rIcon", Value(Icon(item->id)));
            object.SetMember("rType", Value("item"));
            rewards.PushBack(object);
            ++items;
        }
        data.SetMember("rewards", rewards);
        break;
    }
    case kMastered: {
        const ShopView::Item* item = m_services.GetItem(m_itemName.CStr());
        data.SetMember("popupTitle", Value("TXT_MASTERED_TITLE"));
        data.SetMember("itemName", Value(item ? item->name : std::string(m_itemName.CStr())));
        data.SetMember("popupType", Value("master"));
        data.SetMember("rewardLarge", Value(Icon("Mastered")));
        break;
    }
    default:
        break;
    }
    data.SetMember("showFacebookButton", Value(true));
    data.SetMember("popupInstant", Value(m_instant));
    return data;
}

// Picks the message number for each network and the text parameters from the stored announcement,
// then hands them to the services. A popup type without a case, such as a mastered item, returns
// before anything is sent.
void ScreenLevelUp::Share(bool facebook)
{
    ShopScreens::TextParameters parameters;
    int32_t twitterKind = 0;
    int32_t facebookKind = 0;
    switch (m_popupType) {
    case kEnvironment: {
        const char* textId = EnvironmentTextId(m_services, m_environmentName);
        TavStringT name = TavTranslator::Translate(TavStringT(textId ? textId : ""));
        name.ToLower();
        parameters.emplace_back("ENVIRONMENTNAME", name.CStr());
        twitterKind = 10;
        facebookKind = 12;
        break;
    }
    case kStarMove: {
        // Runs the same lookup as GetData with the same item and session count, so the shared move
        // is the one on screen. An empty result sends an empty MOVENAME.
        const std::vector<ShopScreens::Unlock> unlocks = TrainingUnlocks(m_services, m_itemName, m_sessionCount);
        parameters.emplace_back(
            "MOVENAME",
            unlocks.empty() ? std::string() : TavTranslator::Translate(TavStringT(unlocks.front().textId.c_str())).CStr());
        twitterKind = 8;
        facebookKind = 11;
        break;
    }
    case kLevelUp: {
        const ShopView::Item* belt = nullptr;
        // Stops at the first belt whose first price unlocks at exactly this level. No match leaves
        // the pointer null, and the message then falls back to the level number.
        for (size_t i = 0, n = ItemCount(m_services); i < n && !belt; ++i) {
            const ShopView::Item* item = ItemAt(m_services, i);
            if (item && ShopView::IsUniformKind(*item, "customisation_belt") && FirstUnlockLevel(*item) == m_level)
                belt = item;
        }
        // The belt message exists for Twitter alone. A level-up to 7 with a belt sends BELTNAME
        // there but LEVEL "7" to Facebook; without a belt both send LEVEL.
        if (!facebook && belt) {
            parameters.emplace_back("BELTNAME", belt->name);
            twitterKind = 6;
        } else {
            parameters.emplace_back("LEVEL", std::to_string(m_level));
            twitterKind = 1;
            facebookKind = 1;
        }
        break;
    }
    default:
        return;
    }
    if (facebook) {
        if (m_services.CheckFacebookSupported())
            m_services.PostToFacebookWall(facebookKind, parameters);
    } else {
        m_services.SharePhotoOnTwitter(twitterKind, parameters, false);
    }
}

void ScreenLevelUp::ButtonClicked(const std::string& name)
{
    // Input is held off for every button, known or not, before the action runs, which keeps quick
    // repeated presses from starting it again.
    UICanvas::DisableInputFor(1500);
    if (name == "facebook") {
        m_services.PostLevelUp();
        Share(true);
    } else if (name == "twitter") {
        Share(false);
    } else if (name == "email") {
        m_services.SharePhotoByEmail(1, false);
    } else if (name == "ok") {
        if (IsShown() && m_rewardPending != 0) {
            // Taken once: a second press before the screen closes grants nothing.
            m_rewardPending = 0;
            m_services.GrantPendingReward(m_rewardName.CStr(), m_rewardQuantity);
        }
        // Copied before the unload, so the event reports the type that was just closed even if the
        // member changes while the screen goes away.
        const int32_t type = m_popupType;
        UICanvas::UnloadScreen(kScreenId);
        GameEventInt value(type);
        GameEvents::Broadcast1(68, &value);
    }
}

void ScreenLevelUp::OnMovieLoaded(TavFlashManagerEvent& event)
{
    // Without a clip there is nothing to talk to: the old clip and file name stay and no callbacks
    // are registered.
    if (!event.clipPath)
        return;
    m_clipValue = SubScreen::TakeClip(event);
    if (event.movieName)
        m_movieFile = *event.movieName;
    // Names and callbacks are paired by position, so an entry added to one array needs its partner
    // at the same index in the other.
    static const char* const kNames[] = {"ButtonClicked", "GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnButtonClicked>,
                                                             screenkit::Bound<OnGetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenLevelUp::OnHide()
{
    m_clipValue = Value();
    // Acts only for a star move, which set the flag itself. For the other types the pause is left
    // alone here. The flag is cleared first, so a second hide does not lift a pause that someone
    // else has set since.
    if (m_pausedWorld) {
        m_pausedWorld = false;
        GameFlags::SetWorldPaused(false);
        GameFlags::SetTouchBlocked(false);
    }
}
