#include "ScreenBeltProgress.h"

#include "GameEvents.h"
#include "IconForFlash.h"
#include "ShopScreenServices.h"
#include "SubScreen.h"
#include "UICanvas.h"
#include "internal/MoviePicture.h"
#include "internal/ScreenKit.h"

#include "TavString.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_belt_progress";
constexpr const char* kChickenItem = "cartupgrade_egg_1";
constexpr const char* kSquirrelItem = "cartupgrade_nut_1";

// Where the flow event stands: the load asked for, the screen up, or
// nothing to wait for.
enum class EventState { Idle, Requested, Shown };

struct State {
    Value clip;
    bool dataRequested = false;
    bool newLevel = false;
    EventState event = EventState::Idle;
};
State g_state;

ShopScreens::Services& S()
{
    return ShopScreens::Get();
}

int32_t FirstUnlockLevel(const ShopView::Item& item)
{
    return item.prices.empty() ? -1 : item.prices.front().unlockLevel;
}

bool UnlocksAt(const char* id, int32_t level)
{
    const ShopView::Item* item = S().GetItem(id);
    return item && FirstUnlockLevel(*item) == level;
}

int32_t UnlockLevelOf(const char* place)
{
    return S().GetUnlockLevel("Environments", place);
}

// The first catalogue item shown on the belt of the level.
const ShopView::Item* BeltProgressItem(int32_t level)
{
    const size_t n = S().GetItemCount();
    for (size_t i = 0; i < n; ++i) {
        const ShopView::Item* item = S().GetItemAt(i);
        if (!item || ShopView::IsUniformKind(*item, "customisation_suit") ||
            ShopView::IsUniformKind(*item, "customisation_headband") ||
            ShopView::IsUniformKind(*item, "customisation_belt"))
            continue;
        if (item->onBeltProg > 0.0f && FirstUnlockLevel(*item) == level)
            return item;
    }
    return nullptr;
}

Value Colour(platform::flashui::Movie* movie, const float rgb[3])
{
    Value list = screenkit::NewArray(movie);
    for (int i = 0; i < 3; ++i)
        list.PushBack(Value(static_cast<int32_t>(std::clamp(rgb[i], 0.0f, 1.0f) * 255.0f)));
    return list;
}

Value Belt(platform::flashui::Movie* movie, int32_t n, int32_t current, int32_t count, int32_t xp, bool lowEnd)
{
    Value belt = screenkit::NewObject(movie);
    if (n == current) {
        const char* name = S().GetPlayerName();
        belt.SetMember("pName", Value(name ? name : ""));
        int32_t currentXp = xp;
        int32_t required = xp;
        if (current < count) {
            required = S().GetXpThreshold(current);
            currentXp = std::min(xp, required);
        }
        belt.SetMember("pCurrent", Value(currentXp));
        belt.SetMember("pRequired", Value(required));
        belt.SetMember("pHasPhoto", Value(true));
        belt.SetMember("pPlayer", Value(n));
    }
    float colour[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    if (S().GetBeltColour(n, colour, specular)) {
        belt.SetMember("pBelt0", Colour(movie, colour));
        belt.SetMember("pBelt1", Colour(movie, specular));
    }
    if (S().CountBeltFriends(n) >= 1) {
        Value friends = screenkit::NewArray(movie);
        const std::vector<int32_t> slots = S().AddBeltFriends(n);
        for (size_t i = 0; i < slots.size() && i < 6; ++i)
            friends.PushBack(Value(slots[i]));
        belt.SetMember("pFriends", friends);
    }
    if (n == UnlockLevelOf("Town") + 1 && UnlockLevelOf("Town") >= 0)
        belt.SetMember("pLocation", Value("home"));
    else if (n == UnlockLevelOf("Hills"))
        belt.SetMember("pLocation", Value("hills"));
    else if (n == UnlockLevelOf("Temple"))
        belt.SetMember("pLocation", Value("temple"));
    const char* animal = nullptr;
    if (UnlocksAt(kChickenItem, n))
        animal = "chicken";
    if (UnlocksAt(kSquirrelItem, n))
        animal = "squirrel";
    if (animal)
        belt.SetMember("pAnimal", Value(animal));
    if (!lowEnd) {
        if (const ShopView::Item* item = BeltProgressItem(n)) {
            const TavStringT* icon = IconForFlash::GetIcon(item->id.c_str());
            belt.SetMember("pItem", Value(icon ? std::string(icon->CStr()) : std::string()));
            belt.SetMember("pItemScale", Value(static_cast<int32_t>(item->onBeltProg * 100.0f)));
        }
    }
    belt.SetMember("pLevel", Value(n));
    belt.SetMember("pState", n == current ? Value("current") : n < current ? Value("past") : Value());
    return belt;
}

void OfferFacebookLogin()
{
    if (!S().IsFacebookAvailable())
        return;
    if (S().IsFacebookSessionOpen())
        return;
    if (!S().ShouldOfferBeltLogin())
        return;
    std::string currency;
    int32_t amount = 0;
    if (!S().GetConnectIncentive(&currency, &amount)) {
        currency.clear();
        amount = 0;
    }
    const TavStringT* icon = IconForFlash::GetIcon("Facebook");
    const char* const buttons[] = {"TXT_FB_LOGIN", "TXT_FB_NOT_NOW"};
    S().QueuePopupUnique("popup_fb_belt_login", "TXT_FACEBOOK", "TXT_FB_LOGIN_BELT", buttons, 2,
                         ScreenBeltProgress::OnFacebookLoginResult, false, icon ? icon->CStr() : "", amount,
                         currency.c_str());
}

void OnGetData(TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie, const Value&, const Value*,
               uint32_t)
{
    if (outResult)
        *outResult = ScreenBeltProgress::GetData(movie);
}

void OnGetSocialData(TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie, const Value&,
                     const Value*, uint32_t)
{
    if (outResult)
        *outResult = ScreenBeltProgress::GetSocialData(movie);
}

void OnButtonPressed(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value* args,
                     uint32_t count)
{
    if (count >= 1 && args[0].IsString())
        ScreenBeltProgress::ButtonPressed(args[0].GetString());
}

} // namespace

ScreenBeltProgress* ScreenBeltProgress::s_instance = nullptr;

ScreenBeltProgress::ScreenBeltProgress() : ScreenInterface(kScreenId)
{
}

ScreenBeltProgress* ScreenBeltProgress::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenBeltProgress();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    g_state = State();
    return s_instance;
}

void ScreenBeltProgress::Destroy()
{
    g_state = State();
    delete s_instance;
    s_instance = nullptr;
}

bool ScreenBeltProgress::IsDataRequested()
{
    return g_state.dataRequested;
}

void ScreenBeltProgress::OnBeltScreenEventStart(FlowEvent*, void*)
{
    g_state.newLevel = true;
    const bool loading = UICanvas::LoadScreen(kScreenId);
    g_state.event = loading ? EventState::Requested : EventState::Idle;
    if (s_instance && s_instance->IsShown())
        g_state.event = EventState::Shown;
    S().PlayAudio("SCROLL");
    S().BeginLevelMusic();
}

bool ScreenBeltProgress::IsBeltScreenEventFinished(FlowEvent*, void*)
{
    return g_state.event == EventState::Idle;
}

void ScreenBeltProgress::CreateMenu()
{
    if (!g_state.clip.IsUndefined())
        g_state.clip.Invoke("CreateMenu");
}

void ScreenBeltProgress::SetPicture(TavTexture* texture, int32_t slot)
{
    if (!texture || slot < 0 || slot > kMaxPictureSlot)
        return;
    TavStringT group;
    group.Printf("_image%i-nopack", slot);
    moviepicture::Draw(moviepicture::FindTarget(kMovieFile, group.CStr()), texture);
}

Value ScreenBeltProgress::GetData(platform::flashui::Movie* movie)
{
    if (!movie)
        return Value();
    Value result = screenkit::NewObject(movie);
    Value belts = screenkit::NewArray(movie);
    const bool newLevel = g_state.newLevel;
    g_state.newLevel = false;
    const bool lowEnd = S().IsLowEndDevice();
    const int32_t count = S().GetLevelCount();
    const int32_t current = S().GetCurrentLevel();
    const int32_t xp = S().GetXpInLevel();
    for (int32_t n = count; n >= 1; --n)
        belts.PushBack(Belt(movie, n, current, count, xp, lowEnd));
    result.SetMember("newLevel", Value(newLevel));
    result.SetMember("hasConfirm", Value(true));
    result.SetMember("belts", belts);
    S().LoadPlayerPicture();
    OfferFacebookLogin();
    GameEvents::Broadcast(72, nullptr, 0);
    g_state.dataRequested = true;
    return result;
}

Value ScreenBeltProgress::GetSocialData(platform::flashui::Movie* movie)
{
    Value result = screenkit::NewObject(movie);
    const bool like = S().IsFacebookReady() && S().IsFacebookAvailable() && !S().IsPageLiked();
    result.SetMember("sFacebookLike", Value(like));
    return result;
}

void ScreenBeltProgress::ButtonPressed(const std::string& name)
{
    const bool supported = name != "invite_twitter" && S().CheckFacebookSupported();
    if (name == "facebook_like") {
        if (supported && !S().IsPageLiked())
            S().LikePage();
    } else if (name == "invite_facebook") {
        if (supported)
            S().InviteFacebookFriends(4);
    } else if (name == "invite_twitter") {
        S().SharePhotoOnTwitter(4, {}, false);
    }
}

void ScreenBeltProgress::OnFacebookLoginResult(int32_t result, void*)
{
    if (result == 1) {
        S().FacebookLogin(1);
    } else {
        S().OnBeltLoginRefused();
    }
    S().OnBeltLoginSeen();
}

void ScreenBeltProgress::OnMovieLoaded(TavFlashManagerEvent& event)
{
    g_state.clip = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"GetData", "GetSocialData", "ButtonPressed"};
    static const TavScaleformCallback kCallbacks[] = {OnGetData, OnGetSocialData, OnButtonPressed};
    screenkit::RegisterOnCodeObj(event, kNames, kCallbacks);
}

void ScreenBeltProgress::OnShow()
{
    if (g_state.event == EventState::Requested)
        g_state.event = EventState::Shown;
}

void ScreenBeltProgress::OnHide()
{
    g_state.clip = Value();
    g_state.dataRequested = false;
    g_state.event = EventState::Idle;
    S().PostGotBelt();
    UICanvas::DisableInputFor(1000);
}
