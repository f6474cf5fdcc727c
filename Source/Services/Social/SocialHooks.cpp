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

SocialHooks g_installed;
SocialHooks g_hooks;
SocialSharingSettings g_settings;

// The album saver lives for the program, as the device's album does.
TavPhotoLibrary& Album()
{
    static TavPhotoLibrary album;
    return album;
}

SocialHooks WithDefaults(const SocialHooks& given)
{
    SocialHooks h = given;
    if (!h.showMailComposer)
        h.showMailComposer = [](const TavStringT& subject, const TavStringT& body,
                                const TavMailAttachment* attachment) {
            return TavMail::ShowMailComposer(TavStringT(""), subject, body, attachment);
        };
    if (!h.getMailResult)
        h.getMailResult = &TavMail::GetMailResult;
    if (!h.savePhotoToAlbum)
        h.savePhotoToAlbum = [](const TavStringT& path) { Album().SaveImage(path); };
    if (!h.photoAlbumState)
        h.photoAlbumState = [] { return Album().GetState(); };
    if (!h.resetPhotoAlbum)
        h.resetPhotoAlbum = [] { Album().Reset(); };
    if (!h.createTexture)
        h.createTexture = [](const char* path, int32_t format, const void* data, size_t size) {
            return TavTexture::CreateFromFile(nullptr, path, 0, format, data, size, data ? 1 : 0);
        };
    if (!h.destroyTexture)
        h.destroyTexture = &TavTexture::Destroy;
    if (!h.deviceFamily)
        h.deviceFamily = [] { return TavDevice::GetInfo().family.c_str(); };
    if (!h.openURL)
        h.openURL = &TavDevice::OpenURL;
    if (!h.wallClock)
        h.wallClock = [] { return static_cast<int64_t>(std::time(nullptr)); };
    if (!h.setUserSocialData)
        h.setUserSocialData = &TavSvcs::SetUserSocialData;
    return h;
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
    if (length >= capacity)
        return false;
    std::memcpy(out, text, length + 1);
    return true;
}

} // namespace

void SocialHooks::Install(const SocialHooks& hooks)
{
    g_installed = hooks;
    g_hooks = WithDefaults(hooks);
}

const SocialHooks& SocialHooks::Get()
{
    if (!g_hooks.wallClock)
        g_hooks = WithDefaults(g_installed);
    return g_hooks;
}

void SocialSharingSettings::Set(const SocialSharingSettings& settings)
{
    g_settings = settings;
}

const SocialSharingSettings& SocialSharingSettings::Get()
{
    return g_settings;
}

bool SocialSharingSettings::Parse(const char* text, size_t length, SocialSharingSettings& out)
{
    if (!text)
        return false;
    TavDictionary dictionary;
    if (dictionary.LoadFromString(text, length, nullptr) != 1 || dictionary.GetRoot()->type != kTavDictionaryObject)
        return false;
    const TavDictionaryEntry* sharing = TavDictionaryEntry::GetEntry(dictionary.GetRoot(), "sharing", 1);
    SocialSharingSettings read = out;
    if (sharing) {
        if (sharing->type != kTavDictionaryObject)
            return false;
        if (!ReadText(sharing, "assetHost", read.assetHost, sizeof read.assetHost) ||
            !ReadText(sharing, "facebookSite", read.facebookSite, sizeof read.facebookSite) ||
            !ReadText(sharing, "tweetLink", read.tweetLink, sizeof read.tweetLink) ||
            !ReadText(sharing, "facebookAppId", read.facebookAppId, sizeof read.facebookAppId))
            return false;
        if (!IsWebAddress(read.assetHost) || !IsWebAddress(read.facebookSite) || !IsWebAddress(read.tweetLink))
            return false;
        const size_t idLength = std::strlen(read.facebookAppId);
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
            if (entry->type != kTavDictionaryBool)
                return false;
            *consent.value = entry->boolValue != 0;
        }
    }
    out = read;
    return true;
}
