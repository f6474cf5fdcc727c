// The push-permission prompt. By default the game registers for remote
// notifications at boot; when the remote configuration turns that off, the
// game first explains the request in its own popup: at a configured quest
// term, then after a number of repairs, a limited number of times, and
// whenever the player opens it from the settings screen. The counters live
// in the profile statistics, which count a prompt when event 145 reaches
// them.

#include "Notifications.h"

#include "internal/NotificationManager.h"

#include "GameEvents.h"
#include "GameMetadata.h"
#include "TavDictionary.h"
#include "TavNotifications.h"

#include <cstring>

namespace {

constexpr int32_t kEventPromptQueued = 145;
constexpr int32_t kEventPromptAnswered = 150;

int32_t DisplayCount(NotificationManager& owner)
{
    NotificationGame* game = owner.GetGame();
    return game ? game->GetPushDisplayCount() : 0;
}

void OnPopupResult(const char*, int32_t button, void* context)
{
    static_cast<NotificationManager*>(context)->OnPermissionPopupClosed(button);
}

} // namespace

bool NotificationManager::GetRequestOnBoot()
{
    return m_requestOnBoot;
}

void NotificationManager::SetRequestOnBoot(bool value)
{
    m_requestOnBoot = value;
}

void NotificationManager::CheckPermissionOnBoot()
{
    const TavDictionaryEntry* base = GameMetadata::GetSection(0);
    const TavDictionaryEntry* flag =
        base ? TavDictionaryEntry::GetEntry(base, "PushNotificationsRequestOnBoot", 1) : nullptr;
    if (flag && flag->type == kTavDictionaryBool)
        m_requestOnBoot = flag->boolValue != 0;
    m_registrationPending = m_requestOnBoot;
}

void NotificationManager::RegisterPendingPermission()
{
    if (!m_registrationPending)
        return;
    m_registrationPending = false;
    TavNotifications::RegisterForRemoteNotifications();
}

bool NotificationManager::RequestPermissionIfNeeded(const TavStringT& termId)
{
    return RequestPermissionIfNeeded(termId.CStr());
}

bool NotificationManager::RequestPermissionIfNeeded(const char* termId)
{
    const notifications::Manager* manager = State();
    if (!manager || m_requestOnBoot || TavNotifications::IsRegistered())
        return false;
    if (DisplayCount(*this) > manager->settings.numPermissionRequests)
        return false;
    if (std::strcmp(termId ? termId : "", manager->settings.permissionRequestTermID.CStr()) != 0)
        return false;
    ShowPermissionPopup(true);
    return true;
}

bool NotificationManager::AskPermissionAfterRepairs(int32_t repairCount)
{
    const notifications::Manager* manager = State();
    if (!manager || TavNotifications::IsRegistered())
        return false;
    const int32_t shown = DisplayCount(*this);
    // The first prompt comes only from the quest term.
    if (shown == 0 || shown > manager->settings.numPermissionRequests)
        return false;
    if (repairCount < manager->settings.numRepairsForPopup)
        return false;
    ShowPermissionPopup(true);
    return true;
}

void NotificationManager::ShowPermissionPopup(bool automatic)
{
    const notifications::Manager* manager = State();
    const int32_t limit = manager ? manager->settings.numPermissionRequests : 2;
    NotificationPopup popup;
    popup.name = "popup_pushnotification_permission";
    popup.priority = 1;
    popup.title = "TXT_POPUP_PUSHN_TITLE";
    popup.body = "TXT_POPUP_PUSHN_BODY";
    popup.buttons[0] = "TXT_PUSHN_ALLOW";
    popup.buttons[1] = DisplayCount(*this) < limit ? "TXT_PUSHN_ASKMELATER" : "TXT_PUSHN_DONTASKAGAIN";
    popup.buttonCount = 2;
    popup.closeButton = false;
    popup.result = OnPopupResult;
    popup.context = this;
    if (NotificationGame* game = GetGame())
        game->QueuePopup(popup);
    GameEventBool value(automatic);
    GameEvents::Broadcast1(kEventPromptQueued, &value);
}

void NotificationManager::OnPermissionPopupClosed(int32_t button)
{
    const bool allowed = button == 1;
    if (allowed)
        TavNotifications::RegisterForRemoteNotifications();
    GameEventBool value(allowed);
    GameEvents::Broadcast1(kEventPromptAnswered, &value);
}
