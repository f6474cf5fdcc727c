/*
 * Builds the data the belt movie draws and answers its buttons. Once OnMovieLoaded has registered
 * the callbacks, GetData walks the levels from the highest down to 1 and has Belt turn each into
 * one object; it also asks for the player's picture and may queue the login popup. The flow event
 * runs beside this as a small state: StartBeltScreenEvent requests the load, OnShow confirms it
 * and OnHide ends it. The new-level flag set by the event is used up by the next GetData that has
 * a movie.
 */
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
#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_belt_progress";
constexpr const char* kChickenItem = "cartupgrade_egg_1";
constexpr const char* kSquirrelItem = "cartupgrade_nut_1";

// Gives -1 for an item without prices; as belts are numbered from 1, such an item matches no belt.
int32_t FirstUnlockLevel(const ShopView::Item& item)
{
    return item.prices.empty() ? -1 : item.prices.front().unlockLevel;
}

bool UnlocksAt(const ShopScreens::Services& services, const char* id, int32_t level)
{
    const ShopView::Item* item = services.GetItem(id);
    return item && FirstUnlockLevel(*item) == level;
}

int32_t UnlockLevelOf(const ShopScreens::Services& services, const char* place)
{
    return services.GetUnlockLevel("Environments", place);
}

// The first catalogue item shown on the belt of the level.
const ShopView::Item* BeltProgressItem(const ShopScreens::Services& services, int32_t level)
{
    // The catalogue's order decides when several items open at one level: the first match wins.
    // Suits, headbands and belts are passed over even when they carry a belt value, and onBeltProg
    // must be above zero because Belt sends it as the picture's scale.
    const size_t n = services.GetItemCount();
    for (size_t i = 0; i < n; ++i) {
        const ShopView::Item* item = services.GetItemAt(i);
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
    // Clamping before the cast keeps each channel within 0 to 255; the fraction is cut off, so 0.5
    // becomes 127.
    for (int i = 0; i < 3; ++i)
        list.PushBack(Value(static_cast<int32_t>(std::clamp(rgb[i], 0.0f, 1.0f) * 255.0f)));
    return list;
}

Value Belt(ShopScreens::Services& services, platform::flashui::Movie* movie, int32_t n, int32_t current, int32_t count,
           int32_t xp, bool lowEnd)
{
    Value belt = screenkit::NewObject(movie);
    if (n == current) {
        const char* name = services.GetPlayerName();
        belt.SetMember("pName", Value(name ? name : ""));
        // At the last level no threshold is asked for and both numbers stay equal. Below it the
        // experience is capped: 120 against a threshold of 100 is sent as 100 of 100.
        int32_t currentXp = xp;
        int32_t required = xp;
        if (current < count) {
            required = services.GetXpThreshold(current);
            currentXp = std::min(xp, required);
        }
        belt.SetMember("pCurrent", Value(currentXp));
        belt.SetMember("pRequired", Value(required));
        belt.SetMember("pHasPhoto", Value(true));
        belt.SetMember("pPlayer", Value(n));
    }
    float colour[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    if (services.GetBeltColour(n, colour, specular)) {
        belt.SetMember("pBelt0", Colour(movie, colour));
        belt.SetMember("pBelt1", Colour(movie, specular));
    }
    if (services.CountBeltFriends(n) >= 1) {
        Value friends = screenkit::NewArray(movie);
        const std::vector<int32_t> slots = services.AddBeltFriends(n);
        // At most six friends go to a belt, even when more slots come back.
        for (size_t i = 0; i < slots.size() && i < 6; ++i)
            friends.PushBack(Value(slots[i]));
        belt.SetMember("pFriends", friends);
    }
    // A belt carries one location at most, tested in this order. Town is marked one belt above its
    // unlock level, so level 0 puts "home" on belt 1, while Hills and Temple sit on the belt of
    // their own level; a negative Town level marks nothing.
    if (n == UnlockLevelOf(services, "Town") + 1 && UnlockLevelOf(services, "Town") >= 0)
        belt.SetMember("pLocation", Value("home"));
    else if (n == UnlockLevelOf(services, "Hills"))
        belt.SetMember("pLocation", Value("hills"));
    else if (n == UnlockLevelOf(services, "Temple"))
        belt.SetMember("pLocation", Value("temple"));
    const char* animal = nullptr;
    if (UnlocksAt(services, kChickenItem, n))
        animal = "chicken";
    // Tested without an else, so the squirrel replaces the chicken when both unlock at this level.
    if (UnlocksAt(services, kSquirrelItem, n))
        animal = "squirrel";
    if (animal)
        belt.SetMember("pAnimal", Value(animal));
    // The item search goes through the catalogue again for each belt; a low-end device skips both
    // the search and the picture.
    if (!lowEnd) {
        if (const ShopView::Item* item = BeltProgressItem(services, n)) {
            const TavStringT* icon = IconForFlash::GetIcon(item->id.c_str());
            belt.SetMember("pItem", Value(icon ? std::string(icon->CStr()) : std::string()));
            belt.SetMember("pItemScale", Value(static_cast<int32_t>(item->onBeltProg * 100.0f)));
        }
    }
    belt.SetMember("pLevel", Value(n));
    belt.SetMember("pState", n == current ? Value("current") : n < current ? Value("past") : Value());
    return belt;
}

// The popup answers into the screen that offered it (screen).
void OfferFacebookLogin(ShopScreens::Services& services, ScreenBeltProgress* screen)
{
    if (!services.IsFacebookAvailable())
        return;
    if (services.IsFacebookSessionOpen())
        return;
    if (!services.ShouldOfferBeltLogin())
        return;
    std::string currency;
    int32_t amount = 0;
    // A failed call may have filled in part of the answer, so both values are reset and the popup
    // goes out without an incentive.
    if (!services.GetConnectIncentive(&currency, &amount)) {
        currency.clear();
        amount = 0;
    }
    const TavStringT* icon = IconForFlash::GetIcon("Facebook");
    const char* const buttons[] = {"TXT_FB_LOGIN", "TXT_FB_NOT_NOW"};
    services.QueuePopupUnique("popup_fb_belt_login", "TXT_FACEBOOK", "TXT_FB_LOGIN_BELT", buttons, 2,
                              ScreenBeltProgress::OnFacebookLoginResult, screen, false, icon ? icon->CStr() : "",
                              amount, currency.c_str());
}

void OnGetData(ScreenBeltProgress& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie,
               const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = screen.GetData(movie);
}

void OnGetSocialData(ScreenBeltProgress& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie,
                     const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = screen.GetSocialData(movie);
}

void OnButtonPressed(ScreenBeltProgress& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value* args, uint32_t count)
{
    if (count >= 1 && args[0].IsString())
        screen.ButtonPressed(args[0].GetString());
}

} // namespace

ScreenBeltProgress::ScreenBeltProgress(ShopScreens::Services& services)
    : ScreenInterface(kScreenId), m_services(services)
{
}

ScreenBeltProgress::~ScreenBeltProgress()
{
    // The login popup holds this screen as its user value, and OnFacebookLoginResult uses it
    // unchecked except for null, so a waiting answer must be dropped here.
    m_services.ForgetAnswersTo(this);
}

void ScreenBeltProgress::StartBeltScreenEvent()
{
    m_newLevel = true;
    // A refused load leaves the event Idle, which counts as finished, so the flow does not wait
    // for a screen that will not come.
    const bool loading = UICanvas::LoadScreen(kScreenId);
    m_event = loading ? EventState::Requested : EventState::Idle;
    // A screen that is already up counts as shown whatever LoadScreen returned, because OnShow
    // moves on from Requested alone.
    if (IsShown())
        m_event = EventState::Shown;
    m_services.PlayAudio("SCROLL");
    m_services.BeginLevelMusic();
}

void ScreenBeltProgress::CreateMenu()
{
    if (!m_clip.IsUndefined())
        m_clip.Invoke("CreateMenu");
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
    ShopScreens::Services& services = m_services;
    Value result = screenkit::NewObject(movie);
    Value belts = screenkit::NewArray(movie);
    const bool newLevel = m_newLevel;
    // Cleared on reading, so a second GetData reports false until the event starts again; the
    // early return above leaves the flag set for a later call.
    m_newLevel = false;
    const bool lowEnd = services.IsLowEndDevice();
    const int32_t count = services.GetLevelCount();
    const int32_t current = services.GetCurrentLevel();
    const int32_t xp = services.GetXpInLevel();
    for (int32_t n = count; n >= 1; --n)
        belts.PushBack(Belt(services, movie, n, current, count, xp, lowEnd));
    result.SetMember("newLevel", Value(newLevel));
    result.SetMember("hasConfirm", Value(true));
    result.SetMember("belts", belts);
    services.LoadPlayerPicture();
    OfferFacebookLogin(services, this);
    GameEvents::Broadcast(72, nullptr, 0);
    m_dataRequested = true;
    return result;
}

Value ScreenBeltProgress::GetSocialData(platform::flashui::Movie* movie)
{
    Value result = screenkit::NewObject(movie);
    ShopScreens::Services& services = m_services;
    const bool like = services.IsFacebookReady() && services.IsFacebookAvailable() && !services.IsPageLiked();
    result.SetMember("sFacebookLike", Value(like));
    return result;
}

void ScreenBeltProgress::ButtonPressed(const std::string& name)
{
    ShopScreens::Services& services = m_services;
    // The short circuit keeps the Facebook check from running for a Twitter invitation; for other
    // names it runs once, before the name is matched.
    const bool supported = name != "invite_twitter" && services.CheckFacebookSupported();
    if (name == "facebook_like") {
        if (supported && !services.IsPageLiked())
            services.LikePage();
    } else if (name == "invite_facebook") {
        if (supported)
            services.InviteFacebookFriends(4);
    } else if (name == "invite_twitter") {
        services.SharePhotoOnTwitter(4, {}, false);
    }
}

void ScreenBeltProgress::OnFacebookLoginResult(int32_t result, void* userValue)
{
    auto* self = static_cast<ScreenBeltProgress*>(userValue);
    if (!self)
        return;
    ShopScreens::Services& services = self->m_services;
    // Any answer but 1 counts as a refusal, and both ways the offer is then reported as seen.
    if (result == 1) {
        services.FacebookLogin(1);
    } else {
        services.OnBeltLoginRefused();
    }
    services.OnBeltLoginSeen();
}

void ScreenBeltProgress::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_clip = SubScreen::TakeClip(event);
    // Names and callbacks pair by position, so both arrays must keep the same order.
    static const char* const kNames[] = {"GetData", "GetSocialData", "ButtonPressed"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<OnGetData>, screenkit::Bound<OnGetSocialData>, screenkit::Bound<OnButtonPressed>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenBeltProgress::OnShow()
{
    // A screen opened without the flow event stays Idle here, so the event still reads as
    // finished.
    if (m_event == EventState::Requested)
        m_event = EventState::Shown;
}

void ScreenBeltProgress::OnHide()
{
    // Without its clip the screen ignores CreateMenu until the next load. The event turns Idle
    // before PostGotBelt, so code reached from there already finds it finished.
    m_clip = Value();
    m_dataRequested = false;
    m_event = EventState::Idle;
    m_services.PostGotBelt();
    UICanvas::DisableInputFor(1000);
}
