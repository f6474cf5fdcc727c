/*
 * Brings a user's pictures from the web into a cache file and, if wanted, on into a texture.
 * Starting a download only stores its id; the answer is taken when IsDownloadDone or
 * UpdatePictureDownload polls, which saves the file and, in load mode, fills the texture slot.
 * Later loads read the file instead. A download id of -1 marks an idle slot, and both loading and
 * starting are refused while an id is held, so a slot has one download at a time.
 */
#include "TavFacebookProfile.h"

#include "FacebookBridge.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavMemory.h"
#include "TavTexture.h"

#include <string>

namespace {

// Indexed by the size enum, so the order must match it. The names end the cache file names, and
// the last three also serve as width and height in the picture query.
const char* const kSizeNames[kTavFacebookPictureSizeCount] = {"small", "normal", "large", "square",
                                                              "64",    "128",    "256"};

TavMemoryId& PictureMemory()
{
    static TavMemoryId id("TavFacebookProfile");
    return id;
}

TavTexture* CreateTexture(TavMemoryId* memoryId, const void* data, size_t size)
{
    // Pictures are always decoded by the reader the name ".jpg" selects.
    return TavTexture::CreateFromFile(memoryId, ".jpg", 0, 80, data, size, 1);
}

// Shared by all profiles. Textures are destroyed through the maker set at that moment, so change
// it while no profile holds a texture made by another one.
TavFacebookTextureMaker g_maker{CreateTexture, TavTexture::Destroy};

} // namespace

TavFacebookProfile::TavFacebookProfile()
{
    for (int32_t i = 0; i < kTavFacebookPictureSizeCount; ++i) {
        textures[i] = nullptr;
        cached[i] = 0;
        downloadModes[i] = 0;
        downloadIds[i] = -1;
    }
}

TavFacebookProfile::~TavFacebookProfile()
{
    for (int32_t i = 0; i < kTavFacebookPictureSizeCount; ++i) {
        if (textures[i])
            g_maker.destroy(textures[i]);
        textures[i] = nullptr;
        if (downloadIds[i] != -1)
            TavHTTP::ReleaseRequest(downloadIds[i]);
        downloadIds[i] = -1;
    }
}

void TavFacebookProfile::SetTextureMaker(const TavFacebookTextureMaker& maker)
{
    g_maker = maker.create && maker.destroy ? maker : TavFacebookTextureMaker{CreateTexture, TavTexture::Destroy};
}

const char* TavFacebookProfile::GetSizeName(int32_t size)
{
    return size >= 0 && size < kTavFacebookPictureSizeCount ? kSizeNames[size] : "";
}

bool TavFacebookProfile::IsPlainId(const TavStringT& id)
{
    const uint32_t length = id.GetLength();
    if (id.GetWidth() != 1 || length == 0 || length > 32)
        return false;
    const char* text = id.CStr();
    for (uint32_t i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

bool TavFacebookProfile::GetCachePath(const TavStringT& userId, int32_t size, TavStringT& out)
{
    out.Clear();
    if (size < 0 || size >= kTavFacebookPictureSizeCount || !IsPlainId(userId))
        return false;
    // User 123 at size 3 gives "CACHE:Facebook/123_square".
    out.Printf("%s%s_%s", "CACHE:Facebook/", userId.CStr(), kSizeNames[size]);
    return true;
}

bool TavFacebookProfile::IsDownloading(int32_t size) const
{
    return size >= 0 && size < kTavFacebookPictureSizeCount && downloadIds[size] != -1;
}

// True comes once per download: the poll that ends it clears the id, so the next call finds no
// download and returns false.
bool TavFacebookProfile::IsDownloadDone(int32_t size)
{
    if (!IsDownloading(size))
        return false;
    UpdatePictureDownload(size);
    return downloadIds[size] == -1;
}

bool TavFacebookProfile::IsPictureAvailable(int32_t size)
{
    if (!IsSlot(size) || downloadIds[size] != -1)
        return false;
    if (cached[size])
        return true;
    TavStringT path;
    GetCachePath(size, path);
    if (!TavFile::Exists(path.CStr()))
        return false;
    cached[size] = 1;
    return true;
}

void TavFacebookProfile::RequestPictureDownload(int32_t size, bool force)
{
    if (!IsSlot(size) || downloadIds[size] != -1)
        return;
    if (!force && IsPictureAvailable(size))
        return;
    StartPictureDownload(size, true);
}

TavTexture* TavFacebookProfile::GetLoadedPicture(int32_t size)
{
    if (!IsSlot(size))
        return nullptr;
    // A texture already held is returned even while a forced download runs for the slot.
    if (textures[size])
        return textures[size];
    // Testing availability first keeps LoadPicture from taking its download branch, so asking for
    // a picture here does not start one.
    if (downloadIds[size] != -1 || !IsPictureAvailable(size))
        return nullptr;
    LoadPicture(size);
    return textures[size];
}

void TavFacebookProfile::LoadPicture(int32_t size)
{
    if (!IsSlot(size) || downloadIds[size] != -1)
        return;
    if (!cached[size] && !IsPictureAvailable(size)) {
        StartPictureDownload(size, false);
        return;
    }
    TavStringT path;
    GetCachePath(size, path);
    const int32_t fileSize = TavFile::GetFileSize(path.CStr());
    // The size is checked before loading so that an oversized file is not read, and again on the
    // loaded data, as the file may have changed in between.
    if (fileSize <= 0 || fileSize > kMaxPictureBytes)
        return;
    TavFile file;
    if (!file.Load(path.CStr()))
        return;
    TavTexture* texture = nullptr;
    if (file.GetSize() > 0 && file.GetSize() <= kMaxPictureBytes)
        texture = g_maker.create(&PictureMemory(), file.GetData(), static_cast<size_t>(file.GetSize()));
    file.FreeData();
    // When decoding fails, the slot keeps the texture it had.
    if (texture)
        StoreTexture(size, texture);
}

void TavFacebookProfile::StoreTexture(int32_t size, TavTexture* texture)
{
    if (textures[size])
        g_maker.destroy(textures[size]);
    textures[size] = texture;
}

void TavFacebookProfile::ReleasePicture(int32_t size, bool deleteCacheFile)
{
    // Only the range is checked, not the id, so a slot can still be emptied when the profile's id
    // is not plain.
    if (size < 0 || size >= kTavFacebookPictureSizeCount)
        return;
    if (textures[size]) {
        g_maker.destroy(textures[size]);
        textures[size] = nullptr;
    }
    // A running download is abandoned whether or not a texture was held:
    // the HTTP client has few requests and reuses their ids.
    if (downloadIds[size] != -1) {
        TavHTTP::ReleaseRequest(downloadIds[size]);
        downloadIds[size] = -1;
        downloadModes[size] = 0;
    }
    if (deleteCacheFile) {
        TavStringT path;
        if (GetCachePath(size, path) && TavFile::Exists(path.CStr()))
            TavFile::Delete(path.CStr());
        cached[size] = 0;
    }
}

void TavFacebookProfile::StartPictureDownload(int32_t size, bool cacheOnly)
{
    if (!IsSlot(size) || downloadIds[size] != -1)
        return;
    TavStringT query;
    // Sizes 0 to 3 are asked for by name, as in "type=large"; 4 to 6 go by pixels, so size 5 gives
    // "width=128&height=128".
    if (size <= kTavFacebookPictureSquare)
        query.Printf("type=%s", kSizeNames[size]);
    else
        query.Printf("width=%s&height=%s", kSizeNames[size], kSizeNames[size]);
    std::string url;
    std::string caFile;
    if (!FacebookBridgeMakePictureURL(id.CStr(), query.CStr(), url, caFile))
        return;
    TavHTTPRequestOptions options;
    options.timeout = 30;
    options.followRedirects = 0;
    options.maxBodySize = kMaxPictureBytes;
    options.totalTimeout = 60;
    options.caFile = caFile.empty() ? nullptr : caFile.c_str();
    downloadModes[size] = cacheOnly ? 2 : 1;
    downloadIds[size] = TavHTTP::GetAsync(url.c_str(), &options, 0);
    // A request that could not start must leave mode 0, as in an idle slot.
    if (downloadIds[size] == -1)
        downloadModes[size] = 0;
}

void TavFacebookProfile::UpdatePictureDownload(int32_t size)
{
    if (size < 0 || size >= kTavFacebookPictureSizeCount || downloadIds[size] == -1)
        return;
    // Polled every frame while a picture downloads: one record, reused, so
    // the poll allocates nothing (main thread only).
    static TavHTTPResponse& response = *new TavHTTPResponse;
    const int32_t result = TavHTTP::GetResponse(downloadIds[size], response);
    if (result == TavHTTP::kResponseDone) {
        downloadIds[size] = -1;
        if (response.GetStatusCode() == 200 && response.GetBodyFitted() && response.GetSize() > 0 &&
            response.GetSize() <= kMaxPictureBytes) {
            SavePictureToCache(size, response);
            // The mode is read before it is cleared below. The texture is made from the response
            // bytes, so it appears even when the file could not be saved.
            if (downloadModes[size] == 1) {
                TavTexture* texture =
                    g_maker.create(&PictureMemory(), response.GetData(), static_cast<size_t>(response.GetSize()));
                if (texture)
                    StoreTexture(size, texture);
            }
        }
        downloadModes[size] = 0;
        // The record is shared by all profiles, so it is emptied before another poll uses it.
        response.Reset();
    } else if (result == TavHTTP::kResponseFailed || result == TavHTTP::kResponseUnknown) {
        // An id the client no longer holds will never answer: forget it.
        downloadIds[size] = -1;
        downloadModes[size] = 0;
    }
}

void TavFacebookProfile::SavePictureToCache(int32_t size, const TavHTTPResponse& response)
{
    TavStringT path;
    if (!GetCachePath(size, path))
        return;
    TavFile::CreateDirectory("CACHE:Facebook/");
    // The flag follows a successful save, because IsPictureAvailable answers from it without
    // looking at the disk again.
    if (TavFile::Save(path.CStr(), response.GetData(), response.GetSize()))
        cached[size] = 1;
}
