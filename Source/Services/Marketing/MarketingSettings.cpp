/*
 * Turns a settings document into a MarketingSettings. Load reads the whole file into memory and
 * passes it to Parse, which fills a fresh object through ReadText. A missing or refused text does
 * not fail the parse, so true means the document was readable, not that a given key is set.
 */
#include "MarketingSettings.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <fstream>
#include <iterator>

namespace {

constexpr size_t kMaxText = 256;

// Leaves out untouched on refusal, so the field keeps its default. Text is never cut short: 256
// characters pass, 257 are refused whole.
void ReadText(const TavDictionaryEntry* parent, const char* name, std::string& out)
{
    TavStringT text;
    if (!parent || !TavDictionaryUtils::GetString(parent, name, &text))
        return;
    if (text.GetLength() > kMaxText)
        return;
    for (uint32_t i = 0; i < text.GetLength(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would be refused.
        if (static_cast<unsigned char>(text.CStr()[i]) < 0x20)
            return;
    }
    out.assign(text.CStr(), text.GetLength());
}

} // namespace

bool MarketingSettingsFile::Parse(const char* text, size_t length, MarketingSettings& out)
{
    if (!text)
        return false;
    TavDictionary document(nullptr, kTavDictionaryObject);
    if (!document.LoadFromString(text, length, nullptr) || !document.GetRoot() ||
        document.GetRoot()->type != kTavDictionaryObject)
        return false;
    const TavDictionaryEntry* root = document.GetRoot();
    // Filled aside so that a failed parse leaves the caller's settings as they were.
    MarketingSettings read;
    ReadText(root, "analyticsKey", read.analyticsKey);
    ReadText(root, "attributionKey", read.attributionKey);
    ReadText(root, "attributionSecret", read.attributionSecret);
    bool share = false;
    if (TavDictionaryUtils::GetBool(root, "shareSocialProfile", &share))
        read.shareSocialProfile = share;
    const TavDictionaryEntry* ads = TavDictionaryEntry::GetEntry(root, "ads", 1);
    if (ads && ads->type == kTavDictionaryObject) {
        ReadText(ads, "interstitialAppId", read.interstitialAppId);
        ReadText(ads, "interstitialSignature", read.interstitialSignature);
        ReadText(ads, "contentToken", read.contentToken);
        ReadText(ads, "contentSecret", read.contentSecret);
        ReadText(ads, "mediationAppId", read.mediationAppId);
        ReadText(ads, "videoAppId", read.videoAppId);
        ReadText(ads, "videoRewardKey", read.videoRewardKey);
        ReadText(ads, "videoZoneId", read.videoZoneId);
    }
    out = std::move(read);
    return true;
}

bool MarketingSettingsFile::Load(const char* path, MarketingSettings& out)
{
    if (!path)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // An empty file still reaches Parse, with length 0.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Parse(text.data(), text.size(), out);
}

