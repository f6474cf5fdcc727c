#pragma once

// One Facebook user: the logged-in user or a friend entry, with the user's
// profile picture in seven sizes.
//
// Each size has a slot: a texture (owned), a cached flag, a download mode (0
// none, 1 load into a texture when downloaded, 2 cache only) and the id of a
// running download (-1 when none). Pictures come only over https from the
// configured picture host, never through a redirect, at most 1 MB, and are
// kept in "CACHE:Facebook/<id>_<size>". Only a Graph id of digits names a
// file or an address: every picture operation on another id does nothing.
//
// Main thread only.

#include "TavString.h"

#include <cstddef>
#include <cstdint>

class TavHTTPResponse;
class TavMemoryId;
class TavTexture;

enum TavFacebookPictureSize : int32_t {
    kTavFacebookPictureSmall = 0,
    kTavFacebookPictureNormal = 1,
    kTavFacebookPictureLarge = 2,
    kTavFacebookPictureSquare = 3,
    kTavFacebookPicture64 = 4,
    kTavFacebookPicture128 = 5,
    kTavFacebookPicture256 = 6,
    kTavFacebookPictureSizeCount = 7,
};

// Makes a texture from picture bytes (null when they do not decode) and
// destroys one; the engine's texture system by default. Tests replace it.
struct TavFacebookTextureMaker {
    TavTexture* (*create)(TavMemoryId* memoryId, const void* data, size_t size) = nullptr;
    void (*destroy)(TavTexture* texture) = nullptr;
};

class TavFacebookProfile {
public:
    static constexpr int32_t kMaxPictureBytes = 1024 * 1024;
    enum : uint32_t { kFlagBirthday = 1, kFlagLocation = 2 };
    enum : uint32_t { kDeviceIOS = 1, kDeviceAndroid = 2 };

    TavFacebookProfile();
    // Releases the seven slots (textures destroyed, downloads abandoned,
    // files kept).
    ~TavFacebookProfile();
    TavFacebookProfile(const TavFacebookProfile&) = delete;
    TavFacebookProfile& operator=(const TavFacebookProfile&) = delete;

    // True for a Graph id that may name a file or an address: 1 to 32
    // digits.
    static bool IsPlainId(const TavStringT& id);
    // "CACHE:Facebook/<id>_<size name>"; false (out emptied) for an id that is
    // not plain or a size outside 0-6.
    static bool GetCachePath(const TavStringT& userId, int32_t size, TavStringT& out);
    bool GetCachePath(int32_t size, TavStringT& out) const { return GetCachePath(id, size, out); }

    bool IsDownloading(int32_t size) const;
    // False when no download runs; else polls it and answers whether it
    // ended (well or not).
    bool IsDownloadDone(int32_t size);
    // Cached flag, or the file exists (then the flag is set); false while a
    // download runs. Starts nothing.
    bool IsPictureAvailable(int32_t size);
    // Makes sure the cache holds the picture: nothing while a download runs;
    // without force nothing when cached; else a cache-only download.
    void RequestPictureDownload(int32_t size, bool force);
    // The loaded texture; null while a download runs or when nothing is
    // cached; else loads the cached file (null when it does not decode).
    TavTexture* GetLoadedPicture(int32_t size);
    // Loads the cached file into the slot, or starts a download in mode 1
    // when there is none.
    void LoadPicture(int32_t size);
    // Destroys the texture, abandons a running download (both, whichever
    // there are) and, when asked, deletes the cache file.
    void ReleasePicture(int32_t size, bool deleteCacheFile);
    void StartPictureDownload(int32_t size, bool cacheOnly);
    void UpdatePictureDownload(int32_t size);
    void SavePictureToCache(int32_t size, const TavHTTPResponse& response);

    static void SetTextureMaker(const TavFacebookTextureMaker& maker);
    static const char* GetSizeName(int32_t size);

    TavTexture* textures[kTavFacebookPictureSizeCount];
    uint8_t cached[kTavFacebookPictureSizeCount];
    int32_t downloadModes[kTavFacebookPictureSizeCount];
    int32_t downloadIds[kTavFacebookPictureSizeCount];
    TavStringT id;
    TavStringT name;
    TavStringT firstName;
    TavStringT lastName;
    TavStringT gender;
    TavStringT email;
    TavStringT locale;
    TavStringT updatedTime;
    // Year, month and day texts joined ("19900517"); valid with flag bit 0.
    TavStringT birthday;
    // The location's name; valid with flag bit 1.
    TavStringT location;
    // Whole years; valid with flag bit 0.
    int32_t age = 0;
    // Bit 0 an iOS device, bit 1 an Android device (friends).
    int32_t devices = 0;
    int32_t flags = 0;
    int32_t timezone = 0;
    // The caller's; never freed by the module; kept across friend-list
    // rebuilds by id.
    void* userData = nullptr;
    uint8_t verified = 0;

private:
    bool IsSlot(int32_t size) const { return size >= 0 && size < kTavFacebookPictureSizeCount && IsPlainId(id); }
    void StoreTexture(int32_t size, TavTexture* texture);
};
