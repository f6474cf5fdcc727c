#include "ScreenMap.h"

#include "BackdropManager.h"
#include "GameEvents.h"
#include "ShopScreenServices.h"
#include "internal/ScreenKit.h"

#include <cstring>
#include <new>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_map";
constexpr const char* kLocations[] = {"Hills", "Town", "Temple"};

struct Confirmation {
    const char* location;
    const char* body;
};
constexpr Confirmation kConfirmations[] = {
    {"Town", "TXT_ENVIRONMENT_CONFIRMATION_BODY_TOWN"},
    {"Hills", "TXT_ENVIRONMENT_CONFIRMATION_BODY_HILLS"},
    {"Temple", "TXT_ENVIRONMENT_CONFIRMATION_BODY_TEMPLE"},
};

std::string g_pending;
constexpr const char* kConfirmation = "popup_confirm_env";

ShopScreens::Services& S()
{
    return ShopScreens::Get();
}

// A confirmation was queued and has not answered yet: the flow keeps it.
bool AwaitingAnswer()
{
    return S().IsPopupPending(kConfirmation);
}

bool Unlocked(const char* location)
{
    return S().IsUnlocked("Environments", location);
}

void OnGetData(TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie, const Value&, const Value*,
               uint32_t)
{
    if (outResult)
        *outResult = ScreenMap::GetData(movie);
}

void OnLocationSelected(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value* args,
                        uint32_t count)
{
    ScreenMap::LocationSelected(args, count);
}

} // namespace

ScreenMap* ScreenMap::s_instance = nullptr;

ScreenMap::ScreenMap() : ScreenInterface(kScreenId)
{
}

ScreenMap* ScreenMap::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenMap();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void ScreenMap::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

const std::string& ScreenMap::GetPendingLocation()
{
    return g_pending;
}

Value ScreenMap::GetData(platform::flashui::Movie* movie)
{
    BackdropManager::SetVisible(false);
    Value list = screenkit::NewArray(movie);
    const char* current = S().GetCurrentLevelName();
    for (const char* location : kLocations) {
        Value place = screenkit::NewObject(movie);
        place.SetMember("locationID", Value(location));
        const char* textId = S().GetUnlockTextId("Environments", location);
        place.SetMember("locationName", Value(textId ? textId : ""));
        place.SetMember("locationSelected", Value(current && std::strcmp(current, location) == 0));
        if (!Unlocked(location))
            place.SetMember("locationLockedLevel", Value(S().GetUnlockLevel("Environments", location)));
        list.PushBack(place);
    }
    GameEvents::Broadcast(70, nullptr, 0);
    return list;
}

void ScreenMap::LocationSelected(const Value* args, uint32_t count)
{
    if (count < 1 || !args || !args[0].IsString())
        return;
    const std::string& location = args[0].GetString();
    const char* body = nullptr;
    for (const Confirmation& c : kConfirmations)
        if (location == c.location) {
            body = c.body;
            break;
        }
    if (!body || AwaitingAnswer())
        return;
    g_pending = location;
    const char* const buttons[] = {"TXT_YES", "TXT_NO"};
    S().QueuePopupUnique(kConfirmation, "TXT_ENVIRONMENT_CONFIRMATION_TITLE", body, buttons, 2, OnConfirmResult,
                         false, "", 0, "");
}

void ScreenMap::OnConfirmResult(int32_t result, void*)
{
    if (result != 1 || g_pending.empty())
        return;
    if (Unlocked(g_pending.c_str()))
        S().ChangeLevel(g_pending.c_str());
}

void ScreenMap::OnMovieLoaded(TavFlashManagerEvent& event)
{
    static const char* const kNames[] = {"GetData", "LocationSelected"};
    static const TavScaleformCallback kCallbacks[] = {OnGetData, OnLocationSelected};
    screenkit::RegisterOnCodeObj(event, kNames, kCallbacks);
}
