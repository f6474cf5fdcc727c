/*
 * Forwards each question and command of the settings menu to the subsystem that owns the matter,
 * one call per method, so the menu needs to know only ScreenSettings::Services. Nothing is cached
 * here: a query asks its subsystem anew each time, and an answer can change between two calls. The
 * one piece of state is the reference to the notification manager, which must outlive this object.
 */
#include "GameSettingsServices.h"

#include "GameCenter.h"
#include "GameWebPages.h"

#include "Facebook.h"
#include "Interactions/InteractionList.h"
#include "Notifications.h"
#include "ProfileSync.h"
#include "SocialNetworkingManager.h"
#include "Twitter.h"

#include "TavIAP.h"
#include "TavNotifications.h"
#include "TavSvcsDLC.h"
#include "TavSvcsGameProfile.h"

bool GameSettingsServices::ProfileSyncActive() const
{
    return ProfileSync::IsActive();
}

int64_t GameSettingsServices::ProfileId() const
{
    return TavSvcsGameProfile::GetProfileId();
}

bool GameSettingsServices::FacebookAvailable() const
{
    return SocialNetworkingManager::IsFacebookAvailable();
}

bool GameSettingsServices::FacebookSessionOpen() const
{
    // The engine's own session is asked here, while FacebookReady compares the state kept by
    // Facebook; the two are separate sources and one does not stand in for the other.
    return Facebook::Engine().IsSessionOpen();
}

bool GameSettingsServices::FacebookReady() const
{
    return Facebook::GetState() == Facebook::kStateReady;
}

const char* GameSettingsServices::FacebookPageId() const
{
    return Facebook::GetPageId(0);
}

bool GameSettingsServices::FacebookPageLiked() const
{
    // The same index as in FacebookPageId, so the id and the liked answer belong to one page.
    return Facebook::IsPageLiked(0);
}

bool GameSettingsServices::CheckFacebookSupported()
{
    return SocialNetworkingManager::CheckFacebookSupported(1);
}

void GameSettingsServices::FacebookLogin()
{
    Facebook::Login(1);
}

void GameSettingsServices::FacebookLogout()
{
    Facebook::RequestLogout();
}

void GameSettingsServices::FacebookLikePage()
{
    Facebook::LikePage();
}

void GameSettingsServices::InviteFacebookFriends()
{
    SocialNetworkingManager::InviteFacebookFriends(kPostInvite);
}

bool GameSettingsServices::TwitterReady() const
{
    return Twitter::GetState() == 2;
}

bool GameSettingsServices::TwitterAvailable() const
{
    return SocialNetworkingManager::IsTwitterAvailable();
}

bool GameSettingsServices::TwitterHasAccount() const
{
    return Twitter::Engine().HasAccount();
}

const char* GameSettingsServices::TwitterAccountName() const
{
    // TwitterAccountFollowed and TwitterFollow use index 0 too; the three have to change together
    // or the menu would name one account and follow another.
    return Twitter::GetAccountName(0);
}

bool GameSettingsServices::TwitterAccountFollowed() const
{
    return Twitter::IsAccountFollowed(0);
}

bool GameSettingsServices::CheckTwitterSupported()
{
    return SocialNetworkingManager::CheckTwitterSupported();
}

void GameSettingsServices::TwitterFollow()
{
    Twitter::RequestFollow(0);
}

void GameSettingsServices::InviteTwitter()
{
    // The invitation travels through the photo-sharing call; kPostInvite, which the Facebook and
    // e-mail invitations pass as well, tells it from other posts.
    SocialNetworkingManager::SharePhotoOnTwitter(kPostInvite, nullptr, -1);
}

void GameSettingsServices::InviteEmail()
{
    SocialNetworkingManager::SharePhotoByEmail(kPostInvite, -1);
}

void GameSettingsServices::ShowGameCenter()
{
    GameCenter::ShowGameCenterOrPopup();
}

void GameSettingsServices::SetWifiOnly(bool on)
{
    TavSvcsDLC::SetWifiOnly(on);
}

void GameSettingsServices::ShowPushPermission()
{
    m_notifications.ShowPermissionPopup(false);
}

bool GameSettingsServices::PushRegistered() const
{
    return TavNotifications::IsRegistered();
}

bool GameSettingsServices::PushRequestOnBoot() const
{
    return m_notifications.GetRequestOnBoot();
}

void GameSettingsServices::EndInteractions()
{
    // Ends the whole list, not just interactions the menu had a part in.
    InteractionList::EndAll();
}

void GameSettingsServices::OpenWebPage(const char* address)
{
    GameWebPages::Open(address);
}

void GameSettingsServices::RestorePurchases()
{
    TavIAP::RestorePurchases();
}

bool GameSettingsServices::HasRestorablePurchases() const
{
    return TavIAP::HasRestorableProducts();
}
