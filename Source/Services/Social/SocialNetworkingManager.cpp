/*
 * Keeps social sharing's on/off state, starts, updates and stops the Facebook and Twitter
 * services, guards many of the calls to them, and pays the one-time rewards. The state sits in one
 * Module reached through M(), and H() returns the hooks that Connect stored there. Connect comes
 * first, then the enabled setting, then Initialise, which already branches on that setting. New
 * metadata passes through OnSocialMetadataChanged to the social record, the services and the mail
 * data. CheckSocialRewards decides what is due and GrantSocialReward pays it.
 */
#include "SocialNetworkingManager.h"

#include "Facebook.h"
#include "GameEvents.h"
#include "GameMetadata.h"
#include "SocialData.h"
#include "SocialHooks.h"
#include "TavAssert.h"
#include "TavDictionary.h"
#include "TavString.h"
#include "TavStringHashMap.h"
#include "TavTranslator.h"
#include "Twitter.h"
#include "internal/SocialJson.h"

#include <cstdio>
#include <cstring>
#include <memory>

// Photos, e-mail and stories are in their own files; this one holds the
// module state, the life cycle, availability, forwards and rewards.

namespace socialmanager_internal {
SocialHooks& Game();
} // namespace socialmanager_internal

namespace {

constexpr int32_t kSocialSection = 21;
constexpr int32_t kRewardSourceSocial = 3;

// Indexed by SocialPostType, so the order must follow the enum: entry 6, "got_belt", is
// kPostGotBelt. A name left out would shift the later ones and leave a null at the end, which
// GetPostTypeByName would pass to strcmp.
const char* const kPostTypeNames[kPostTypeCount] = {
    "invalid",       "level_up",       "picture",           "picture_level_up",    "invite",
    "fix",           "got_belt",       "took_photo",        "learnt_move",         "got_level",
    "reached_ground", "learnt_move_wall", "reached_ground_wall", "og_photo_bomb",  "og_dream",
    "og_tickle",     "og_potion_anti_gravity", "og_potion_dizzy", "og_potion_frozen", "og_potion_jelly",
    "og_potion_rage", "og_potion_tornado",
};

struct Module {
    int32_t enabledState = 0;
    // Set by Initialise and cleared by Deinitialise; OnSocialDataLoaded does nothing while it is
    // false.
    bool running = false;
    // Game clock reading, in seconds, from which the next GetSecondsSinceLastSocialEvent measures.
    int64_t lastSocialEventTime = 0;
    // Borrowed, never deleted here; null until Connect.
    SocialHooks* game = nullptr;
};

Module& M()
{
    static Module m;
    return m;
}

SocialHooks& H()
{
    return socialmanager_internal::Game();
}

int64_t GameNow()
{
    return H().GetGameTime();
}

void RebuildSettingsMenu()
{
    H().SettingsCreateMenu();
}

bool FacebookModuleAvailable()
{
    return Facebook::Engine().IsAvailable();
}

bool SessionOpen()
{
    return Facebook::Engine().IsSessionOpen();
}

bool TwitterBridgeAvailable()
{
    return Twitter::Engine().IsAvailable();
}

// Claimable: the section defines an incentive for the action, and it was
// never paid for this target.
bool Claimable(const SocialData& social, int32_t action, const char* target)
{
    return social.CanClaimReward(action, target) && !social.IsRewardClaimedForAction(action, target);
}

} // namespace

namespace socialmanager_internal {
void LoadMailPostData();
void ReleaseMailPostData();
void UpdatePhotoSaveResult();
void ResetPhotosAndMail();
void ResetStories();
} // namespace socialmanager_internal

SocialHooks& socialmanager_internal::Game()
{
    SocialHooks* game = M().game;
    // Reports a missing Connect at this one place, so users of H() take the reference without a
    // null check of their own.
    if (!game)
        TAV_FATAL("social sharing asked the game before it was connected to one");
    return *game;
}

void SocialNetworkingManager::Connect(SocialHooks& game)
{
    // All three get the same hooks, so the manager and both services ask one and the same game.
    M().game = &game;
    Facebook::Connect(game);
    Twitter::Connect(game);
}

void SocialNetworkingManager::RegisterMetadata()
{
    ApplyEnabledSetting(GameMetadata::GetSection(kSocialSection));
}

void SocialNetworkingManager::ApplyEnabledSetting(const TavDictionaryEntry* section)
{
    // Off is written first and raised to on afterwards, so a missing member, the string "true" or
    // a false all end at 1, and a later call can switch the features off again.
    M().enabledState = 1;
    const TavDictionaryEntry* enabled = socialjson::Member(section, "Enabled");
    if (enabled && enabled->type == kTavDictionaryBool && enabled->boolValue)
        M().enabledState = 2;
}

int32_t SocialNetworkingManager::GetEnabledState()
{
    return M().enabledState;
}

bool SocialNetworkingManager::IsEnabled()
{
    return M().enabledState == 2;
}

void SocialNetworkingManager::Initialise()
{
    Module& m = M();
    m.running = true;
    Facebook::Initialise();
    // Twitter starts only when the features are on, Facebook in either case. Deinitialise repeats
    // the same test, so the enabled state must stay the same between the two or Twitter's start
    // and stop no longer pair up.
    if (IsEnabled())
        Twitter::Initialise();
    // Registers the listener for later changes and also runs it at once on the present section, so
    // both take the same path. It follows the services' own start because it hands them their
    // metadata.
    OnSocialMetadataChanged(GameMetadata::GetSection(kSocialSection, &OnSocialMetadataChanged));
    // Without this the first interval would be measured from 0 instead of from set-up.
    m.lastSocialEventTime = GameNow();
    RebuildSettingsMenu();
}

void SocialNetworkingManager::OnSocialMetadataChanged(const TavDictionaryEntry* section)
{
    // The metadata answers an empty object for a section it has no data for.
    if (!section || TavDictionaryEntry::IsEmpty(section))
        return;
    // "Enabled" is not read again here: a changed section refreshes the data but does not turn the
    // features on or off.
    SocialData::SetMetadata(section);
    Facebook::SetMetadata(section);
    if (IsEnabled())
        Twitter::SetMetadata(section);
    socialmanager_internal::LoadMailPostData();
}

void SocialNetworkingManager::Deinitialise()
{
    Facebook::Deinitialise();
    if (IsEnabled())
        Twitter::Deinitialise();
    socialmanager_internal::ReleaseMailPostData();
    M().running = false;
}

void SocialNetworkingManager::OnReturnToApp()
{
    if (IsEnabled()) {
        if (FacebookModuleAvailable())
            Facebook::OnReturnToApp();
        if (TwitterBridgeAvailable())
            Twitter::ResetLookupTimers();
    }
    // Runs after the services have handled the return, so it sees what they updated; it tests the
    // enabled state itself.
    CheckSocialRewards();
}

void SocialNetworkingManager::OnSocialDataLoaded()
{
    // A profile can load while the services are not started; their flags are then left alone.
    if (!M().running)
        return;
    Facebook::RefreshLikedFlags();
    Twitter::RefreshFollowedFlags();
    // Last, so the menu is built after both sets of flags are refreshed.
    RebuildSettingsMenu();
}

void SocialNetworkingManager::Update()
{
    if (IsEnabled()) {
        if (FacebookModuleAvailable())
            Facebook::Update();
        if (TwitterBridgeAvailable())
            Twitter::Update();
    }
    // Outside the enabled test, so an album save or a mail is still followed to its result with
    // social features off.
    socialmanager_internal::UpdatePhotoSaveResult();
    UpdateMailResult();
}

bool SocialNetworkingManager::IsFacebookAvailable()
{
    return IsEnabled() && FacebookModuleAvailable();
}

bool SocialNetworkingManager::IsTwitterAvailable()
{
    return IsEnabled() && TwitterBridgeAvailable();
}

bool SocialNetworkingManager::CheckFacebookSupported(int32_t showPopup)
{
    // A service that is not ready gives false without a pop-up; the message is kept for one that
    // is ready but unavailable.
    if (Facebook::GetState() != Facebook::kStateReady)
        return false;
    if (IsFacebookAvailable())
        return true;
    if (showPopup == 1)
        H().QueuePopupUnique("popup_social", "TXT_FACEBOOK", "TXT_FACEBOOK_NOT_SUPPORTED", false);
    return false;
}

bool SocialNetworkingManager::CheckTwitterSupported()
{
    if (Twitter::GetState() != 2)
        return false;
    if (IsTwitterAvailable())
        return true;
    // Shares its name with the Facebook pop-up, so while either is showing or queued the other is
    // not added.
    H().QueuePopupUnique("popup_social", "TXT_TWITTER", "TXT_TWITTER_NOT_SUPPORTED", false);
    return false;
}

void SocialNetworkingManager::PostToFacebookWall(int32_t postType, TavStringHashMap* parameters, const char* caption)
{
    Facebook::PostToUserWall(postType, parameters, caption);
}

void SocialNetworkingManager::InviteFacebookFriends(int32_t postType)
{
    Facebook::Invite(postType);
}

int32_t SocialNetworkingManager::PublishOpenGraphStory(int32_t postType, const char* title, bool interactive,
                                                       TavStringHashMap* parameters)
{
    if (!IsFacebookAvailable())
        return 0;
    return Facebook::PublishOpenGraphStory(postType, title, nullptr, nullptr, interactive, parameters, nullptr);
}

void SocialNetworkingManager::PublishScore()
{
    const SocialData* social = H().SocialRecord();
    if (social && social->GetXpToShare() != 0)
        Facebook::PublishScore(social->GetXpToShare());
}

bool SocialNetworkingManager::IsScorePublishingAllowed()
{
    return IsFacebookAvailable() && SessionOpen();
}

int32_t SocialNetworkingManager::GetFacebookFriendCountAtBelt(int32_t belt)
{
    return IsFacebookAvailable() ? Facebook::GetFriendCountAtBelt(belt) : 0;
}

void SocialNetworkingManager::GetFacebookFriendsAtBelt(std::vector<int32_t>& outSlots, int32_t belt)
{
    // outSlots is left as it came when Facebook is unavailable, so pass an empty vector.
    if (IsFacebookAvailable())
        Facebook::GetFriendsAtBelt(outSlots, belt);
}

void SocialNetworkingManager::LoadPlayerPicture()
{
    if (IsFacebookAvailable() && SessionOpen()) {
        Facebook::ShowPlayerPicture();
        return;
    }
    TavTexture* texture = H().CreateTexture("Media/Social/tumbo_default_profile.png", 80, nullptr, 0);
    if (!texture)
        return;
    H().BeltProgressRenderShareImage(texture, 0);
    // The screen draws from the texture without taking it over, so it is released here once drawn.
    H().DestroyTexture(texture);
}

int32_t SocialNetworkingManager::GetPostTypeByName(const char* name)
{
    if (!name)
        return kPostInvalid;
    for (int32_t i = 0; i < kPostTypeCount; ++i)
        if (std::strcmp(kPostTypeNames[i], name) == 0)
            return i;
    // An unknown name gives the same 0 as "invalid" itself, so the result cannot tell them apart.
    return kPostInvalid;
}

const char* SocialNetworkingManager::GetPostTypeName(int32_t postType)
{
    if (postType < 0 || postType >= kPostTypeCount)
        return kPostTypeNames[0];
    return kPostTypeNames[postType];
}

void SocialNetworkingManager::AddDeviceParameter(TavStringHashMap* parameters)
{
    if (parameters)
        TavTranslator::SetParameter(*parameters, "DEVICE", H().GetDeviceFamily());
}

void SocialNetworkingManager::ShowSharingErrorPopup(const char* title)
{
    H().QueuePopupUnique("popup_social_error", title, "TXT_SHARING_ERROR_RETRY", false);
}

// Reading restarts the interval: after Initialise at 100, a call at 160 gives 60 and one at 165
// gives 5. A call made just to look therefore shortens the next answer.
int64_t SocialNetworkingManager::GetSecondsSinceLastSocialEvent()
{
    const int64_t now = GameNow();
    const int64_t seconds = now - M().lastSocialEventTime;
    M().lastSocialEventTime = now;
    return seconds;
}

void SocialNetworkingManager::CheckSocialRewards()
{
    if (!IsEnabled())
        return;
    SocialData* social = H().SocialRecord();
    if (!social)
        return;
    if (FacebookModuleAvailable() && SessionOpen()) {
        // Connecting has no page or account, so its claim is kept under a null target.
        if (Claimable(*social, kSocialFbConnect, nullptr))
            GrantSocialReward(kSocialFbConnect, nullptr);
        const char* page = Facebook::GetPageId(0);
        if (page && Claimable(*social, kSocialFbLike, page) && social->HasLiked(page))
            GrantSocialReward(kSocialFbLike, page);
    }
    // Stands apart from the Facebook block, so following can be rewarded without a Facebook
    // session.
    const char* account = Twitter::GetAccountName(0);
    if (account && TwitterBridgeAvailable() && Claimable(*social, kSocialTwFollow, account) &&
        social->HasFollowed(account))
        GrantSocialReward(kSocialTwFollow, account);
}

void SocialNetworkingManager::GrantSocialReward(int32_t action, const char* target)
{
    // Also keeps the kBodies index in range; the three texts must stay in the order of the
    // actions.
    if (action < kSocialFbConnect || action > kSocialTwFollow)
        return;
    TavStringT currency;
    int32_t amount = 0;
    // Without an incentive nothing is paid or marked, so the reward can still be claimed later.
    if (!SocialData::GetIncentive(action, &currency, &amount))
        return;
    char name[32];
    // The action is part of the name, so rewards for different actions do not block each other:
    // action 1 gives "popup_social_reward_1".
    std::snprintf(name, sizeof name, "popup_social_reward_%i", static_cast<int>(action));
    static const char* const kBodies[] = {"TXT_THANKS_FB_CONNECT", "TXT_THANKS_LIKE", "TXT_THANKS_FOLLOW"};
    const char* icon = H().GetIconForFlash(action == kSocialTwFollow ? "Twitter" : "Facebook");
    // The pop-up is the gate: if one of this name is already showing or queued, the function
    // leaves before paying or marking, and a later check can try again.
    if (H().QueueRewardPopup(name, "TXT_THANKS", kBodies[action], icon, amount, currency.CStr()) != 1)
        return;
    // Any currency other than "gems" is paid as coins.
    if (std::strcmp(currency.CStr(), "gems") == 0) {
        H().AddGems(amount, kRewardSourceSocial);
    } else {
        H().AddCoins(amount, kRewardSourceSocial);
    }
    // The mark makes Claimable false for this action and target, which keeps the reward to one
    // payment. The menu is rebuilt after it.
    if (SocialData* social = H().SocialRecord())
        social->SetRewardClaimedForAction(action, target);
    RebuildSettingsMenu();
}

void SocialNetworkingManager::ResetForTesting()
{
    // Replacing the whole Module would drop the hooks too, so they are carried across the reset.
    SocialHooks* const game = M().game;
    M() = Module();
    M().game = game;
    // Mail data, photos and stories are not held in Module, so each is cleared by its own call.
    socialmanager_internal::ReleaseMailPostData();
    socialmanager_internal::ResetPhotosAndMail();
    socialmanager_internal::ResetStories();
}
