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

// Kept for the whole process, across game re-initialisations.
bool g_requestOnBoot = true;
// The boot decided to register; the engine's notifications are main-thread
// only and the boot runs on the initialisation worker.
bool g_registrationPending = false;

int32_t DisplayCount()
{
    NotificationGame* game = Notifications::GetGame();
    return game ? game->GetPushDisplayCount() : 0;
}

void OnPopupResult(const char*, int32_t button, void*)
{
    Notifications::OnPermissionPopupClosed(button);
}

} // namespace

bool Notifications::GetRequestOnBoot()
{
    return g_requestOnBoot;
}

void Notifications::SetRequestOnBoot(bool value)
{
    g_requestOnBoot = value;
}

void Notifications::CheckPermissionOnBoot()
{
    const TavDictionaryEntry* base = GameMetadata::GetSection(0);
    const TavDictionaryEntry* flag =
        base ? TavDictionaryEntry::GetEntry(base, "PushNotificationsRequestOnBoot", 1) : nullptr;
    if (flag && flag->type == kTavDictionaryBool)
        g_requestOnBoot = flag->boolValue != 0;
    g_registrationPending = g_requestOnBoot;
}

void Notifications::RegisterPendingPermission()
{
    if (!g_registrationPending)
        return;
    g_registrationPending = false;
    TavNotifications::RegisterForRemoteNotifications();
}

bool Notifications::RequestPermissionIfNeeded(const TavStringT& termId)
{
    return RequestPermissionIfNeeded(termId.CStr());
}

bool Notifications::RequestPermissionIfNeeded(const char* termId)
{
    const notifications::Manager* manager = notifications::Get();
    if (!manager || g_requestOnBoot || TavNotifications::IsRegistered())
        return false;
    if (DisplayCount() > manager->settings.numPermissionRequests)
        return false;
    if (std::strcmp(termId ? termId : "", manager->settings.permissionRequestTermID.CStr()) != 0)
        return false;
    ShowPermissionPopup(true);
    return true;
}

bool Notifications::AskPermissionAfterRepairs(int32_t repairCount)
{
    const notifications::Manager* manager = notifications::Get();
    if (!manager || TavNotifications::IsRegistered())
        return false;
    const int32_t shown = DisplayCount();
    // The first prompt comes only from the quest term.
    if (shown == 0 || shown > manager->settings.numPermissionRequests)
        return false;
    if (repairCount < manager->settings.numRepairsForPopup)
        return false;
    ShowPermissionPopup(true);
    return true;
}

void Notifications::ShowPermissionPopup(bool automatic)
{
    const notifications::Manager* manager = notifications::Get();
    const int32_t limit = manager ? manager->settings.numPermissionRequests : 2;
    NotificationPopup popup;
    popup.name = "popup_pushnotification_permission";
    popup.priority = 1;
    popup.title = "TXT_POPUP_PUSHN_TITLE";
    popup.body = "TXT_POPUP_PUSHN_BODY";
    popup.buttons[0] = "TXT_PUSHN_ALLOW";
    popup.buttons[1] = DisplayCount() < limit ? "TXT_PUSHN_ASKMELATER" : "TXT_PUSHN_DONTASKAGAIN";
    popup.buttonCount = 2;
    popup.closeButton = false;
    popup.result = OnPopupResult;
    if (NotificationGame* game = GetGame())
        game->QueuePopup(popup);
    GameEventBool value(automatic);
    GameEvents::Broadcast1(kEventPromptQueued, &value);
}

void Notifications::OnPermissionPopupClosed(int32_t button)
{
    const bool allowed = button == 1;
    if (allowed)
        TavNotifications::RegisterForRemoteNotifications();
    GameEventBool value(allowed);
    GameEvents::Broadcast1(kEventPromptAnswered, &value);
}
