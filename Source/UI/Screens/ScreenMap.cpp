/*
 * Offers a fixed list of places to the movie and moves the world to the one the player picks and
 * confirms. GetData describes the places; LocationSelected stores the pick in m_pending and queues
 * a yes/no popup; OnConfirmResult reads m_pending back and changes the level. The popup carries a
 * raw pointer to the map, so the destructor must withdraw it from the services.
 */
#include "ScreenMap.h"

#include "BackdropManager.h"
#include "GameEvents.h"
#include "ShopScreenServices.h"
#include "internal/ScreenKit.h"

#include <cstring>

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

constexpr const char* kConfirmation = "popup_confirm_env";

void OnGetData(ScreenMap& map, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie, const Value&,
               const Value*, uint32_t)
{
    if (outResult)
        *outResult = map.GetData(movie);
}

void OnLocationSelected(ScreenMap& map, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                        const Value* args, uint32_t count)
{
    map.LocationSelected(args, count);
}

} // namespace

ScreenMap::ScreenMap(ShopScreens::Services& services) : ScreenInterface(kScreenId), m_services(services)
{
}

ScreenMap::~ScreenMap()
{
    // A queued confirmation still holds this object as its user value; unless it is forgotten
    // here, a late answer would reach a destroyed map.
    m_services.ForgetAnswersTo(this);
}

bool ScreenMap::AwaitingAnswer() const
{
    return m_services.IsPopupPending(kConfirmation);
}

bool ScreenMap::Unlocked(const char* location) const
{
    return m_services.IsUnlocked("Environments", location);
}

Value ScreenMap::GetData(platform::flashui::Movie* movie)
{
    BackdropManager::SetVisible(false);
    Value list = screenkit::NewArray(movie);
    const char* current = m_services.GetCurrentLevelName();
    for (const char* location : kLocations) {
        Value place = screenkit::NewObject(movie);
        place.SetMember("locationID", Value(location));
        const char* textId = m_services.GetUnlockTextId("Environments", location);
        place.SetMember("locationName", Value(textId ? textId : ""));
        // The current level name may be null, in which case no place is marked as selected.
        place.SetMember("locationSelected", Value(current && std::strcmp(current, location) == 0));
        // The level member is present for locked places alone, so its absence tells the movie that
        // a place is open.
        if (!Unlocked(location))
            place.SetMember("locationLockedLevel", Value(m_services.GetUnlockLevel("Environments", location)));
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
    // The comparison is exact and case-sensitive, and a name outside the table leaves body null,
    // so the pick is ignored.
    for (const Confirmation& c : kConfirmations)
        if (location == c.location) {
            body = c.body;
            break;
        }
    if (!body || AwaitingAnswer())
        return;
    // Stored before the popup is queued, because the answer carries no place name. It is a copy:
    // the argument belongs to the movie's call and may be gone by the time the player answers.
    m_pending = location;
    const char* const buttons[] = {"TXT_YES", "TXT_NO"};
    m_services.QueuePopupUnique(kConfirmation, "TXT_ENVIRONMENT_CONFIRMATION_TITLE", body, buttons, 2, OnConfirmResult,
                                this, false, "", 0, "");
}

void ScreenMap::OnConfirmResult(int32_t result, void* userValue)
{
    auto* self = static_cast<ScreenMap*>(userValue);
    if (!self || result != 1 || self->m_pending.empty())
        return;
    // The lock is tested when the answer arrives. A locked place can therefore be picked and
    // confirmed, but the yes changes nothing.
    if (self->Unlocked(self->m_pending.c_str()))
        self->m_services.ChangeLevel(self->m_pending.c_str());
}

void ScreenMap::OnMovieLoaded(TavFlashManagerEvent& event)
{
    static const char* const kNames[] = {"GetData", "LocationSelected"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnGetData>,
                                                             screenkit::Bound<OnLocationSelected>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}
