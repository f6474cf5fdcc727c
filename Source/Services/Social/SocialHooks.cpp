/*
 * Gives the device half of SocialHooks its default bodies, each a thin forward to the engine or
 * the system clock, and reads the sharing settings from JSON text. The hooks that ask the game
 * itself are pure virtual, so a subclass has to supply them, while the device ones work until
 * overridden. The three album calls share one saver, so a save, its state and its reset all
 * concern the same object. Parse fills a copy and assigns it to the caller's object last, so a
 * rejected text leaves the settings in force.
 */
#include "SocialHooks.h"

#include "TavDevice.h"
#include "TavDictionary.h"
#include "TavMail.h"
#include "TavPhotoLibrary.h"
#include "TavString.h"
#include "TavSvcs.h"
#include "TavTexture.h"

#include <cstring>
#include <ctime>

namespace {

// The album saver lives for the program, as the device's album does.
TavPhotoLibrary& Album()
{
    static TavPhotoLibrary album;
    return album;
}

bool IsWebAddress(const char* text)
{
    return std::strncmp(text, "http://", 7) == 0 || std::strncmp(text, "https://", 8) == 0;
}

// Copies a string member into a fixed field; false for the wrong type or a
// text that does not fit. A missing member keeps the field.
bool ReadText(const TavDictionaryEntry* object, const char* name, char* out, size_t capacity)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(object, name, 1);
    if (!entry)
        return true;
    if (entry->type != kTavDictionaryString || !entry->stringValue)
        return false;
    const char* text = entry->stringValue->CStr();
    const size_t length = std::strlen(text);
    // length leaves out the terminator, so an equal length is already too long: a 128-byte field
    // takes at most 127 characters.
    if (length >= capacity)
        return false;
    std::memcpy(out, text, length + 1);
    return true;
}

} // namespace

bool SocialHooks::ShowMailComposer(const TavStringT& subject, const TavStringT& body,
                                   const TavMailAttachment* attachment)
{
    return TavMail::ShowMailComposer(TavStringT(""), subject, body, attachment);
}

int32_t SocialHooks::GetMailResult()
{
    return TavMail::GetMailResult();
}

void SocialHooks::SavePhotoToAlbum(const TavStringT& path)
{
    Album().SaveImage(path);
}

int32_t SocialHooks::GetPhotoAlbumState() const
{
    return Album().GetState();
}

void SocialHooks::ResetPhotoAlbum()
{
    Album().Reset();
}

TavTexture* SocialHooks::CreateTexture(const char* path, int32_t format, const void* data, size_t size)
{
    // data decides the last flag: 1 with bytes in memory, 0 when null.
    return TavTexture::CreateFromFile(nullptr, path, 0, format, data, size, data ? 1 : 0);
}

void SocialHooks::DestroyTexture(TavTexture* texture)
{
    TavTexture::Destroy(texture);
}

const char* SocialHooks::GetDeviceFamily() const
{
    // Points into the device info's own string; the caller must not free it.
    return TavDevice::GetInfo().family.c_str();
}

bool SocialHooks::OpenURL(const char* url)
{
    return TavDevice::OpenURL(url);
}

int64_t SocialHooks::GetWallClock() const
{
    return static_cast<int64_t>(std::time(nullptr));
}

void SocialHooks::SetUserSocialData(int32_t kind, const char* value)
{
    TavSvcs::SetUserSocialData(kind, value);
}

bool SocialSharingSettings::Parse(const char* text, size_t length, SocialSharingSettings& out)
{
    if (!text)
        return false;
    TavDictionary dictionary;
    // The load is tested first, so the root is looked at only after a successful load.
    if (dictionary.LoadFromString(text, length, nullptr) != 1 || dictionary.GetRoot()->type != kTavDictionaryObject)
        return false;
    const TavDictionaryEntry* sharing = TavDictionaryEntry::GetEntry(dictionary.GetRoot(), "sharing", 1);
    // Starts from the caller's values, so a member the text omits keeps what out held before, not
    // the struct's default.
    SocialSharingSettings read = out;
    if (sharing) {
        if (sharing->type != kTavDictionaryObject)
            return false;
        if (!ReadText(sharing, "assetHost", read.assetHost, sizeof read.assetHost) ||
            !ReadText(sharing, "facebookSite", read.facebookSite, sizeof read.facebookSite) ||
            !ReadText(sharing, "tweetLink", read.tweetLink, sizeof read.tweetLink) ||
            !ReadText(sharing, "facebookAppId", read.facebookAppId, sizeof read.facebookAppId))
            return false;
        // Tests the merged values, so an address already in out must pass too, even when the text
        // does not mention it.
        if (!IsWebAddress(read.assetHost) || !IsWebAddress(read.facebookSite) || !IsWebAddress(read.tweetLink))
            return false;
        const size_t idLength = std::strlen(read.facebookAppId);
        // strspn counts the leading digits: "12a4" gives 2 against a length of 4 and is refused.
        if (idLength == 0 || idLength > 20 || std::strspn(read.facebookAppId, "0123456789") != idLength)
            return false;
        // The player's consents, each off unless the file says true.
        const struct {
            const char* name;
            bool* value;
        } consents[] = {{"shareEmail", &read.shareEmail}, {"postStories", &read.postStories}};
        for (const auto& consent : consents) {
            const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(sharing, consent.name, 1);
            if (!entry)
                continue;
            // A number such as 1 is not taken for true; it fails the whole text.
            if (entry->type != kTavDictionaryBool)
                return false;
            *consent.value = entry->boolValue != 0;
        }
    }
    out = read;
    return true;
}
