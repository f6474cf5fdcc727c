// The unlock cache, the automatic stories and the tweet entry point.

#include "SocialNetworkingManager.h"

#include "Facebook.h"
#include "GameEvents.h"
#include "Progression.h"
#include "SocialData.h"
#include "SocialHooks.h"
#include "TavString.h"
#include "TavStringHashMap.h"
#include "TavTranslator.h"
#include "Twitter.h"
#include "UnlockManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace socialmanager_internal {
SocialHooks& Game();
} // namespace socialmanager_internal

namespace {

// The cache holds at most one item per post type, because AddUnlockCacheItem looks for an existing
// one first. beltPostPending is set by PostLevelUp and used up by PostGotBelt.
struct Module {
    std::vector<UnlockCacheItem> cache;
    bool beltPostPending = false;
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

// The pointer goes into the cache vector, so adding, removing or clearing items can leave it
// dangling. Copy the item before calling anything that may change the cache.
UnlockCacheItem* FindCached(uint32_t postType)
{
    for (UnlockCacheItem& item : M().cache)
        if (item.postType == postType)
            return &item;
    return nullptr;
}

// The result is copied into a std::string before the temporary key is destroyed, since the
// translator may answer with the key itself.
std::string Translated(const std::string& key)
{
    return TavTranslator::Translate(TavStringT(key.c_str())).CStr();
}

// Only the text is lowered, so word must already be in lower case: "PunchBag_Kick" matches
// "punchbag_kick". Each position of the text is tried as a start, and the p[i] test stops a match
// from running past the end.
bool ContainsIgnoringCase(const char* text, const char* word)
{
    const size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::tolower(static_cast<unsigned char>(p[i])) == word[i])
            ++i;
        if (i == n)
            return true;
    }
    return false;
}

// The code of a move's share image from its icon path; null when none of the
// words is in it.
const char* MoveCode(const char* key)
{
    // The first match wins, so the longer words come first. An icon with "punchbag_kick" in its
    // path also contains "punchbag" and would get "pb" instead of "kb" if the order were reversed.
    static const char* const kWords[][2] = {{"punchbag_kick", "kb"}, {"punchdummy_kick", "kd"}, {"punchbag", "pb"},
                                            {"punchdummy", "pd"},    {"trampoline", "t"},        {"deflection", "d"}};
    const char* icon = H().GetIconForFlash(key);
    if (!icon)
        return nullptr;
    for (const auto& word : kWords)
        if (ContainsIgnoringCase(icon, word[0]))
            return word[1];
    return nullptr;
}

void BeltPhotoPost(const UnlockCacheItem& item, bool interactive)
{
    // A photo that was already written is reused; a new capture is made only when there is none.
    if (!H().WasPhotoWritten())
        H().CapturePhoto();
    TavStringHashMap parameters;
    SocialNetworkingManager::AddDeviceParameter(&parameters);
    TavTranslator::SetParameter(parameters, "BELTNAME", item.name.c_str());
    SocialNetworkingManager::SharePhotoOnFacebook(kPostGotBelt, item.name.c_str(), interactive, &parameters);
}

// The pointer belongs to link, so the string must live until the publish call has returned.
const char* LinkOrNull(const std::string& link)
{
    return link.empty() ? nullptr : link.c_str();
}

// Gives null both for a null value and for an argument of another type, so the caller needs a
// single test.
const TavStringT* StringArgument(GameEventValue* value)
{
    const auto* text = dynamic_cast<const GameEventString*>(value);
    return text ? &text->value : nullptr;
}

// Caches a story for a ground or a move that was unlocked, and posts it without interaction when
// implicit stories are on. Other unlock types, and names without a description, are ignored.
void OnUnlock(const TavStringT& group, const TavStringT& name)
{
    const UnlockDescription* unlock = UnlockManager::GetUnlockDescription(group, name);
    if (!unlock)
        return;
    const std::string unlockName = unlock->Name.CStr();
    const std::string textId = unlock->TextID.CStr();
    if (unlock->type == kUnlockXPLevel) {
        // The unlock's own name stands in when it has no text id. The key is what gets cached,
        // because PostReachedGroundStory translates it again; the translated text is used only to
        // reject an empty one.
        const std::string displayKey = textId.empty() ? unlockName : textId;
        const std::string displayText = textId.empty() ? unlockName : Translated(textId);
        // Only these two levels count as grounds, which is what lets GetShareImageLink tell them
        // apart with a single comparison.
        if (displayText.empty() || (unlockName != "Hills" && unlockName != "Temple"))
            return;
        UnlockCacheItem* item = SocialNetworkingManager::AddUnlockCacheItem(kPostReachedGround, displayKey.c_str(),
                                                                            unlockName.c_str());
        // The story gets a copy of the item, because one that succeeds at once can change the
        // cache that item points into.
        if (Facebook::IsImplicitOpenGraphEnabled())
            SocialNetworkingManager::PostReachedGroundStory(UnlockCacheItem(*item), false);
    } else if (unlock->type == kUnlockTrainingSession) {
        // A move without a display text would make a story with an empty title, so it is not
        // cached at all.
        if (Translated(textId).empty())
            return;
        UnlockCacheItem* item =
            SocialNetworkingManager::AddUnlockCacheItem(kPostLearntMove, textId.c_str(), unlockName.c_str());
        if (Facebook::IsImplicitOpenGraphEnabled())
            SocialNetworkingManager::PostLearntMoveStory(UnlockCacheItem(*item), false);
    }
}

} // namespace

namespace socialmanager_internal {
void ResetStories()
{
    M() = Module();
}
} // namespace socialmanager_internal

// The first item of a post type wins: a later call with another name or key returns the old item
// unchanged. Null name or key is stored as an empty string. The returned pointer holds only until
// the cache next changes.
UnlockCacheItem* SocialNetworkingManager::AddUnlockCacheItem(int32_t postType, const char* name, const char* key)
{
    if (UnlockCacheItem* cached = FindCached(static_cast<uint32_t>(postType)))
        return cached;
    std::vector<UnlockCacheItem>& cache = M().cache;
    // Capacity grows by half, for example from 4 to 6. The size plus one is needed for small
    // vectors, where half of 0 or 1 adds nothing.
    if (cache.size() == cache.capacity())
        cache.reserve(std::max<size_t>(cache.size() + 1, cache.capacity() + cache.capacity() / 2));
    UnlockCacheItem item;
    item.postType = static_cast<uint32_t>(postType);
    item.name = name ? name : "";
    item.key = key ? key : "";
    cache.push_back(std::move(item));
    return &cache.back();
}

void SocialNetworkingManager::ClearUnlockCache()
{
    M().cache.clear();
}

void SocialNetworkingManager::RemoveUnlockCacheItem(int32_t postType)
{
    std::vector<UnlockCacheItem>& cache = M().cache;
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->postType == static_cast<uint32_t>(postType)) {
            // The erase invalidates the iterator, so the loop must end here; with one item per
            // type there is nothing more to find.
            cache.erase(it);
            return;
        }
}

// A live reference to the cache, not a snapshot: copy it before posting stories while walking
// through it.
const std::vector<UnlockCacheItem>& SocialNetworkingManager::GetUnlockCache()
{
    return M().cache;
}

// Event 7 caches and may post a level story, 123 carries the group and name of an unlock as two
// strings, and 130 carries a post type whose published mark is taken away. Events with too few or
// wrongly typed arguments do nothing.
void SocialNetworkingManager::OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id == 7) {
        // No name or key is needed, as PostGotLevelStory reads the level at the time of posting.
        AddUnlockCacheItem(kPostGotLevel, nullptr, nullptr);
        if (Facebook::IsImplicitOpenGraphEnabled())
            PostGotLevelStory(false);
    } else if (id == 123 && count == 2 && values) {
        const TavStringT* group = StringArgument(values[0]);
        const TavStringT* name = StringArgument(values[1]);
        if (group && name)
            OnUnlock(*group, *name);
    } else if (id == 130 && count >= 1 && values) {
        const auto* postType = dynamic_cast<const GameEventInt*>(values[0]);
        SocialData* social = H().SocialRecord();
        // With the mark gone, PublishPhotoStory accepts this post type again.
        if (postType && social && social->HasPublishedStory(postType->value))
            social->UnmarkStoryPublished(postType->value);
    }
}

void SocialNetworkingManager::PostLevelUp()
{
    PublishScore();
    // A copy: a story that succeeds at once would change the cache.
    const std::vector<UnlockCacheItem> items = M().cache;
    for (const UnlockCacheItem& item : items) {
        switch (item.postType) {
        case kPostGotBelt:
            BeltPhotoPost(item, true);
            break;
        case kPostLearntMove:
            PostLearntMoveStory(item, true);
            break;
        case kPostGotLevel:
            PostGotLevelStory(true);
            break;
        case kPostReachedGround:
            PostReachedGroundStory(item, true);
            break;
        default:
            break;
        }
    }
    // Arms one later PostGotBelt call, even when no belt is in the cache.
    M().beltPostPending = true;
}

// Posts the cached belt without interaction, at most once for each PostLevelUp. The flag is
// cleared whether or not a belt was found, so a belt cached later waits for the next PostLevelUp.
void SocialNetworkingManager::PostGotBelt()
{
    if (M().beltPostPending)
        if (const UnlockCacheItem* item = FindCached(kPostGotBelt))
            BeltPhotoPost(UnlockCacheItem(*item), false);
    M().beltPostPending = false;
}

// At level 12 the title is the translated "TXT_LEVEL" followed by 12, and the image link ends in
// lvl/12.jpg.
int32_t SocialNetworkingManager::PostGotLevelStory(bool interactive)
{
    const int32_t level = Progression::GetLevel();
    char levelText[16];
    std::snprintf(levelText, sizeof levelText, "%i", static_cast<int>(level));
    char title[256];
    std::snprintf(title, sizeof title, "%s %i", TavTranslator::Translate(TavStringT("TXT_LEVEL")).CStr(),
                  static_cast<int>(level));
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "LEVEL", levelText);
    std::string link;
    // The return value can be ignored, because a failed lookup leaves link empty and LinkOrNull
    // then passes null.
    GetShareImageLink(kPostGotLevel, levelText, link);
    return Facebook::PublishOpenGraphStory(kPostGotLevel, title, LinkOrNull(link), nullptr, interactive, &parameters,
                                           nullptr);
}

// The item's name is a text key translated for the title, while its key is the unlock name from
// which the icon, and so the share image, is found.
int32_t SocialNetworkingManager::PostLearntMoveStory(const UnlockCacheItem& item, bool interactive)
{
    const std::string move = Translated(item.name);
    TavStringHashMap parameters;
    AddDeviceParameter(&parameters);
    TavTranslator::SetParameter(parameters, "MOVENAME", move.c_str());
    std::string link;
    GetShareImageLink(kPostLearntMove, item.key.c_str(), link);
    return Facebook::PublishOpenGraphStory(kPostLearntMove, move.c_str(), LinkOrNull(link), nullptr, interactive,
                                           &parameters, nullptr);
}

int32_t SocialNetworkingManager::PostReachedGroundStory(const UnlockCacheItem& item, bool interactive)
{
    const std::string environment = Translated(item.name);
    // Only the ENVIRONMENTNAME parameter is in lower case; the story title keeps the translated
    // spelling.
    TavStringT lowered(environment.c_str());
    lowered.ToLower();
    TavStringHashMap parameters;
    AddDeviceParameter(&parameters);
    TavTranslator::SetParameter(parameters, "ENVIRONMENTNAME", lowered.CStr());
    std::string link;
    GetShareImageLink(kPostReachedGround, item.key.c_str(), link);
    return Facebook::PublishOpenGraphStory(kPostReachedGround, environment.c_str(), LinkOrNull(link), nullptr,
                                           interactive, &parameters, nullptr);
}

// Builds the asset host plus /fb_assets/, a folder and a code. A move whose icon path contains
// "trampoline" gives /fb_assets/mvs/t.jpg. On false outLink is empty, whatever it held before.
bool SocialNetworkingManager::GetShareImageLink(int32_t postType, const char* text, std::string& outLink)
{
    outLink.clear();
    const char* folder = nullptr;
    const char* code = nullptr;
    switch (postType) {
    case kPostGotLevel:
        folder = "lvl/";
        code = text ? text : "";
        break;
    case kPostLearntMove:
        folder = "mvs/";
        // A move with no known code has no share image.
        code = MoveCode(text ? text : "");
        break;
    case kPostReachedGround:
        folder = "env/";
        // Everything except "Hills", null included, gets the code "t".
        code = text && std::strcmp(text, "Hills") == 0 ? "h" : "t";
        break;
    default:
        break;
    }
    if (!folder || !code)
        return false;
    char path[160];
    std::snprintf(path, sizeof path, "/fb_assets/%s%s.%s", folder, code, "jpg");
    outLink = std::string(H().SharingSettings().assetHost) + path;
    return true;
}

int32_t SocialNetworkingManager::PublishPhotoStory(int32_t postType, const char* title, bool interactive,
                                                   TavStringHashMap* parameters)
{
    SocialData* social = H().SocialRecord();
    // Each post type is published once until its mark is removed. A story without interaction also
    // needs a session that is already open; an interactive one may go on without it.
    if (!IsEnabled() || (social && social->HasPublishedStory(postType)) || !Facebook::Engine().IsAvailable() ||
        (!interactive && !Facebook::Engine().IsSessionOpen()))
        return 0;
    int32_t result = 0;
    std::string prepared;
    // A prepared picture for the post type is preferred. Otherwise a photo is taken on the spot,
    // and if that fails the result stays 0.
    if (Facebook::GetPostPhotoPath(postType, prepared)) {
        result = Facebook::PublishImage(postType, prepared.c_str(), interactive, title, parameters);
    } else {
        TavStringT photo;
        TavStringT share;
        if (TakePhoto(photo, share))
            result = SharePhotoOnFacebook(postType, title, interactive, parameters);
    }
    // Only result 1 marks the story as published, so any other outcome leaves the type free to be
    // tried again.
    if (result != 1)
        return result;
    if (social)
        social->MarkStoryPublished(postType);
    return 1;
}

// Bit 0 of the flags makes the story interactive: flags 3 do, flags 2 do not. An empty title is
// passed as null.
int32_t SocialNetworkingManager::PublishEventStory(const SocialStoryRecord& record)
{
    TavStringHashMap parameters;
    for (const auto& [name, text] : record.parameters)
        TavTranslator::SetParameter(parameters, name.c_str(), text.c_str());
    return PublishPhotoStory(record.postType, record.title.empty() ? nullptr : record.title.c_str(),
                             (record.flags & 1) != 0, &parameters);
}

void SocialNetworkingManager::OnStoryAnimEvent(void* record)
{
    // The cast is unchecked, so the caller must pass a SocialStoryRecord or null.
    if (record && Facebook::IsImplicitOpenGraphEnabled())
        PublishEventStory(*static_cast<const SocialStoryRecord*>(record));
}

bool SocialNetworkingManager::MayPostPlayStory()
{
    return H().SharingSettings().postStories && Facebook::IsImplicitOpenGraphEnabled();
}

void SocialNetworkingManager::OnStoryAnimEventOffScreen(void* record)
{
    // The off-screen state is read when the event arrives; a story refused here is not kept for
    // later.
    if (record && Facebook::IsImplicitOpenGraphEnabled() && H().IsTumboOffScreen())
        PublishEventStory(*static_cast<const SocialStoryRecord*>(record));
}

void SocialNetworkingManager::SharePhotoOnTwitter(int32_t postType, TavStringHashMap* parameters, int32_t photo)
{
    if (!CheckTwitterSupported() || !IsEnabled() || !Twitter::Engine().IsAvailable()) {
        H().PhotoShowShareResult(1);
        return;
    }
    // Photo -1 sends a tweet with text only; other numbers attach the share version of that photo.
    if (photo == -1) {
        Twitter::PostTweet(postType, parameters);
        return;
    }
    TavStringT path;
    GetSharePhotoPath(path, photo);
    Twitter::PostTweetWithImage(postType, path, parameters);
}
