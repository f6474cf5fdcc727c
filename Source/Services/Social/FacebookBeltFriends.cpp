// The belt friends: Facebook friends who play, by level, from the game's
// scores, kept in "DOCUMENTS:beltfr.dat", and their profile pictures.

#include "Facebook.h"

#include "Progression.h"
#include "SocialHooks.h"
#include "TavFacebookProfile.h"
#include "TavFile.h"
#include "internal/FacebookModule.h"
#include "internal/SocialJson.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The availability checks, the downloads and the cache path all use this one size, so they speak
// of the same picture.
constexpr int32_t kPictureSize = kTavFacebookPicture64;
constexpr size_t kMaxPictureFileBytes = 1024 * 1024;

FacebookEngine& E()
{
    return Facebook::Engine();
}

SocialHooks& H()
{
    return facebook_internal::Game();
}

// Gives null while the engine has no friend list or the id is empty. An entry read from the file
// before the list arrives therefore has no profile until OnFriendsReceived looks it up again.
TavFacebookProfile* FindFriend(const std::string& id)
{
    if (E().GetFriendCount() == 0 || id.empty())
        return nullptr;
    return E().FindFriend(TavStringT(id.c_str()));
}

// Only a Graph id of digits may name a cache file or an address.
bool IsPlainId(const std::string& id)
{
    return TavFacebookProfile::IsPlainId(TavStringT(id.c_str()));
}

// Both the age and the picture itself count. A profile without a stamp reads as 0, so its age is
// the whole of now, and a recent stamp does not help when the picture is missing.
bool IsFresh(TavFacebookProfile& profile, int64_t now)
{
    return now - Facebook::GetTimestamp(&profile) <= Facebook::kPictureFreshSeconds &&
           profile.IsPictureAvailable(kPictureSize);
}

// The queue holds bare pointers to profiles it does not own, each at most once. A second call for
// a queued profile returns before the download request, so redrawing a belt does not ask again for
// a picture still waiting.
void Refresh(TavFacebookProfile& profile)
{
    std::vector<TavFacebookProfile*>& queue = FB().pictureQueue;
    if (std::find(queue.begin(), queue.end(), &profile) != queue.end())
        return;
    queue.push_back(&profile);
    profile.RequestPictureDownload(kPictureSize, true);
}

void Draw(TavTexture* texture, int32_t slot)
{
    if (texture)
        H().BeltProgressRenderShareImage(texture, slot);
}

// True means the slot has been drawn. Each failure along the way gives false, and
// ShowProfilePicture then falls back to a default image.
bool DrawCachedFile(const std::string& id, int32_t slot)
{
    TavStringT cachePath;
    if (!TavFacebookProfile::GetCachePath(TavStringT(id.c_str()), kPictureSize, cachePath))
        return false;
    char resolved[1024];
    if (!TavFile::ResolvePath(resolved, sizeof resolved, cachePath.CStr()))
        return false;
    std::ifstream file(resolved, std::ios::binary);
    if (!file)
        return false;
    std::vector<char> bytes;
    bytes.reserve(4096);
    char chunk[4096];
    // The last read usually comes up short and fails, yet leaves bytes in the chunk, so gcount is
    // tested too. A file of 5000 bytes gives 4096, then 904, and the third read gives 0 and ends
    // the loop.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
        // The test follows the append, so the buffer can pass the limit by at most one chunk
        // before the file is refused. A file of exactly the limit is accepted.
        if (bytes.size() > kMaxPictureFileBytes)
            return false;
    }
    if (bytes.empty())
        return false;
    TavTexture* texture = H().CreateTexture(".jpg", 78, bytes.data(), bytes.size());
    if (!texture)
        return false;
    Draw(texture, slot);
    // This texture was created here and is destroyed here, unlike a profile's loaded picture,
    // which is released through the profile.
    H().DestroyTexture(texture);
    return true;
}

// A key that is missing leaves the field at its BeltFriend default. The level is worked out from
// the score, not read, so it follows the present level count, and the profile stays null when the
// id matches no friend in the engine.
void ReadFriend(const TavDictionaryEntry* element, BeltFriend& out)
{
    int64_t number = 0;
    socialjson::String(element, "id", &out.id);
    if (socialjson::Integer(element, "score", &number))
        out.score = socialjson::Clamp32(number);
    number = 0;
    if (socialjson::Integer(element, "tstamp", &number))
        out.timeStamp = number;
    out.level = Facebook::ClampLevel(out.score);
    out.profile = FindFriend(out.id);
}

} // namespace

// The stamps stay, and GetScoresSucceeded relies on that: it clears the list first and then reads
// each friend's earlier stamp back by id.
void facebook_internal::ClearBeltFriends()
{
    FB().beltFriends.clear();
    FB().pictureQueue.clear();
}

// With 10 levels a score of -5 or 0 gives 1, 7 gives 7 and 250 gives 10. Without levels the result
// is 0, which GetScoresSucceeded takes as no place for the friend.
int32_t Facebook::ClampLevel(int64_t score)
{
    const int32_t count = Progression::GetLevelCount();
    if (count <= 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(score, 1), count));
}

// Stamps are kept by id, not by pointer, so they outlive a rebuilt friend list. Null and unknown
// profiles both read as 0, and looking one up adds no entry.
int64_t Facebook::GetTimestamp(const TavFacebookProfile* profile)
{
    if (!profile)
        return 0;
    const auto it = FB().stamps.find(profile->id.CStr());
    return it == FB().stamps.end() ? 0 : it->second;
}

void Facebook::SetTimestamp(const TavFacebookProfile* profile, int64_t stamp)
{
    if (profile)
        FB().stamps[profile->id.CStr()] = stamp;
}

// False means only that the array is missing, and the list is empty then. Entries skipped for
// their id do not count towards kMaxBeltFriends.
bool Facebook::ReadBeltFriends(const TavDictionaryEntry* object, const char* key, std::vector<BeltFriend>& list)
{
    list.clear();
    const TavDictionaryEntry* array = socialjson::Array(object, key);
    if (!array)
        return false;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(array, 0);
         e && static_cast<int32_t>(list.size()) < kMaxBeltFriends; e = TavDictionaryEntry::GetNext(e)) {
        BeltFriend beltFriend;
        ReadFriend(e, beltFriend);
        // A friend's id names a picture file: anything but digits is not
        // a friend of ours.
        if (!IsPlainId(beltFriend.id))
            continue;
        list.push_back(std::move(beltFriend));
    }
    return true;
}

// When the file does not load, or its root is not an object, the current list stays as it was, so
// a caller that wants a fresh start clears it first. The player's stamp can be restored only once
// the user profile exists.
void Facebook::LoadBeltFriends()
{
    TavDictionary file;
    if (file.Load(kBeltFriendsFile, nullptr, nullptr, nullptr, nullptr, nullptr) != 1 ||
        file.GetRoot()->type != kTavDictionaryObject)
        return;
    int64_t stamp = 0;
    if (TavFacebookProfile* user = E().GetUserProfile()) {
        socialjson::Integer(file.GetRoot(), "tstamp", &stamp);
        SetTimestamp(user, stamp);
    }
    std::vector<BeltFriend> list;
    ReadBeltFriends(file.GetRoot(), "beltfriends", list);
    FB().beltFriends = std::move(list);
}

void Facebook::SaveBeltFriends()
{
    TavDictionary file;
    TavDictionaryEntry* root = file.GetRoot();
    file.AddInt64(root, "tstamp", GetTimestamp(E().GetUserProfile()));
    TavDictionaryEntry* array = file.AddArray(root, "beltfriends");
    for (const BeltFriend& f : FB().beltFriends) {
        TavDictionaryEntry* element = file.AddObject(array, nullptr);
        file.AddString(element, "id", TavStringT(f.id.c_str()));
        file.AddInt(element, "score", f.score);
        // A friend with a profile has the current stamp in the map. One without keeps the stamp it
        // was loaded with, so saving before the friend list arrives does not lose it.
        file.AddInt64(element, "tstamp", f.profile ? GetTimestamp(f.profile) : f.timeStamp);
    }
    file.Save(kBeltFriendsFile, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Rebuilds the list from the reply, keeping entries of this game whose user is a known friend.
// Text that cannot be parsed counts as a reply without entries, so the list ends up empty and is
// saved that way.
void Facebook::GetScoresSucceeded(const char* text, size_t length)
{
    FacebookModule& m = FB();
    facebook_internal::ClearBeltFriends();
    const int32_t levels = Progression::GetLevelCount();
    // Levels run from 1, so one element more is needed: 5 levels give 6 counters, and index 5 is
    // valid. The max keeps a negative count from turning into a huge size.
    std::vector<int32_t> counts(static_cast<size_t>(std::max(levels, 0)) + 1, 0);
    TavDictionary reply;
    const TavDictionaryEntry* entries = nullptr;
    if (text && reply.LoadFromString(text, length, nullptr) == 1)
        entries = socialjson::Array(reply.GetRoot(), "data");
    const TavFacebookProfile* own = E().GetUserProfile();
    int32_t added = 0;
    for (const TavDictionaryEntry* e = entries ? TavDictionaryEntry::GetEntryByIndex(entries, 0) : nullptr; e;
         e = TavDictionaryEntry::GetNext(e)) {
        std::string nameSpace;
        if (!socialjson::String(socialjson::Object(e, "application"), "namespace", &nameSpace) ||
            nameSpace != kNamespace)
            continue;
        std::string id;
        if (!socialjson::String(socialjson::Object(e, "user"), "id", &id) || (own && id == own->id.CStr()) ||
            !IsPlainId(id))
            continue;
        int64_t score = 0;
        if (!socialjson::Integer(e, "score", &score))
            continue;
        TavFacebookProfile* profile = FindFriend(id);
        if (!profile)
            continue;
        const int32_t level = ClampLevel(score);
        // Places on a belt go in the order of the reply: once a level has kMaxFriendsPerBelt
        // friends, later ones at that level are dropped. A level below 1 occurs only when there
        // are no levels.
        if (level < 1 || counts[static_cast<size_t>(level)] >= kMaxFriendsPerBelt)
            continue;
        ++counts[static_cast<size_t>(level)];
        BeltFriend f;
        f.id = profile->id.CStr();
        f.score = socialjson::Clamp32(score);
        f.level = level;
        f.timeStamp = GetTimestamp(profile);
        f.profile = profile;
        m.beltFriends.push_back(std::move(f));
        if (++added == kMaxBeltFriends)
            break;
    }
    // The file follows the reply, an empty one included, so that friends who
    // left do not come back at the next start.
    SaveBeltFriends();
    // Comes last, so that a menu built now finds the finished list.
    if (H().IsBeltProgressOpen())
        H().BeltProgressCreateMenu();
}

// Looks up each profile again by id, since the old pointers belong to the former list. An entry
// that is no longer found stays with a null profile, and its picture can then come from the cached
// file.
void Facebook::OnFriendsReceived()
{
    const int64_t now = facebook_internal::Now();
    // The engine has built a new friend list: queued profiles may be gone.
    FB().pictureQueue.clear();
    for (BeltFriend& f : FB().beltFriends) {
        f.level = ClampLevel(f.score);
        f.profile = FindFriend(f.id);
        if (f.profile) {
            int64_t stamp = f.timeStamp;
            // A stamp of 0 means that no time is known. If the picture is there already it is
            // dated now and counts as fresh; otherwise the 0 stays and the friend is fetched when
            // next shown.
            if (stamp == 0)
                stamp = f.profile->IsPictureAvailable(kPictureSize) ? now : 0;
            SetTimestamp(f.profile, stamp);
        }
    }
}

int32_t Facebook::GetFriendCountAtBelt(int32_t level)
{
    return static_cast<int32_t>(std::count_if(FB().beltFriends.begin(), FB().beltFriends.end(),
                                              [&](const BeltFriend& f) { return f.level == level; }));
}

// Appends to outSlots without clearing it. Each picture is drawn at once from what is at hand, and
// a stale one is queued, to be drawn again by UpdatePictureQueue when the new one arrives.
void Facebook::GetFriendsAtBelt(std::vector<int32_t>& outSlots, int32_t level)
{
    const int64_t now = facebook_internal::Now();
    std::vector<BeltFriend>& list = FB().beltFriends;
    int32_t shown = 0;
    for (size_t i = 0; i < list.size() && shown < kMaxFriendsPerBelt; ++i) {
        BeltFriend& f = list[i];
        if (f.level != level)
            continue;
        // Slot 0 is the player's, so friends start at 1: the friend at index 4 has slot 5.
        // UpdatePictureQueue works out the slot in the same way, and the two must agree.
        const int32_t slot = static_cast<int32_t>(i) + 1;
        outSlots.push_back(slot);
        ++shown;
        ShowProfilePicture(f.profile, slot, &f);
        if (f.profile && !IsFresh(*f.profile, now))
            Refresh(*f.profile);
    }
}

void Facebook::ShowPlayerPicture()
{
    TavFacebookProfile* user = E().GetUserProfile();
    if (!user)
        return;
    ShowProfilePicture(user, 0, nullptr);
    if (!IsFresh(*user, facebook_internal::Now()))
        Refresh(*user);
}

// The cached file is tried only for a friend without a profile. With a profile whose picture is
// not available yet, the default image is drawn at once.
void Facebook::ShowProfilePicture(TavFacebookProfile* profile, int32_t slot, const BeltFriend* beltFriend)
{
    if (profile) {
        if (profile->IsPictureAvailable(kPictureSize)) {
            Draw(profile->GetLoadedPicture(kPictureSize), slot);
            profile->ReleasePicture(kPictureSize, false);
            return;
        }
    } else if (beltFriend && DrawCachedFile(beltFriend->id, slot)) {
        return;
    }
    const char* path =
        slot == 0 ? "Media/Social/tumbo_default_profile.png" : "Media/Social/facebook_default_profile.png";
    TavTexture* texture = H().CreateTexture(path, 80, nullptr, 0);
    if (!texture)
        return;
    Draw(texture, slot);
    H().DestroyTexture(texture);
}

// Handles only the head of the queue, and at most one finished picture per call, so it has to be
// called repeatedly.
void Facebook::UpdatePictureQueue()
{
    FacebookModule& m = FB();
    if (m.pictureQueue.empty())
        return;
    TavFacebookProfile* head = m.pictureQueue.front();
    if (head->IsDownloading(kPictureSize)) {
        head->IsDownloadDone(kPictureSize);
        return;
    }
    // The head leaves the queue before its result is checked, so a failed download does not hold
    // up those behind it. Its stamp is not renewed, so the profile can be queued again when next
    // shown.
    m.pictureQueue.erase(m.pictureQueue.begin());
    if (!head->IsPictureAvailable(kPictureSize))
        return;
    // The stamp must be set before the save, which reads it from the map.
    SetTimestamp(head, facebook_internal::Now());
    SaveBeltFriends();
    if (!H().IsBeltProgressOpen())
        return;
    if (head == E().GetUserProfile()) {
        ShowProfilePicture(head, 0, nullptr);
        return;
    }
    for (size_t i = 0; i < m.beltFriends.size(); ++i)
        if (m.beltFriends[i].profile == head) {
            ShowProfilePicture(head, static_cast<int32_t>(i) + 1, &m.beltFriends[i]);
            return;
        }
}

const std::vector<BeltFriend>& Facebook::GetBeltFriends()
{
    return FB().beltFriends;
}

int32_t Facebook::GetPictureQueueCount()
{
    return static_cast<int32_t>(FB().pictureQueue.size());
}
