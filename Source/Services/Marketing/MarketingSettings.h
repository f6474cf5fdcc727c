#pragma once

// The marketing and analytics members of the online settings file
// (TavSvcsSettings.h): the keys the analytics and attribution clients start
// with, the advertising networks' identifiers and the player's consent to
// share the social profile with analytics. None of them is built into the
// program; a member that is missing (or of another type) stays empty, and
// an empty key keeps that client from starting.
//
//   {"analyticsKey":"..","attributionKey":"..","attributionSecret":"..",
//    "shareSocialProfile":true,
//    "ads":{"interstitialAppId":"..","interstitialSignature":"..",
//           "contentToken":"..","contentSecret":"..","mediationAppId":"..",
//           "videoAppId":"..","videoRewardKey":"..","videoZoneId":".."}}
//
// Texts longer than 256 bytes or holding control characters are refused
// (left empty): they are no key of any network.

#include <cstddef>
#include <string>

struct MarketingSettings {
    std::string analyticsKey;
    std::string attributionKey;
    std::string attributionSecret;
    // The player agreed to share the social profile (gender, age, location,
    // date of birth, friend count) with analytics.
    bool shareSocialProfile = false;
    std::string interstitialAppId;
    std::string interstitialSignature;
    std::string contentToken;
    std::string contentSecret;
    std::string mediationAppId;
    std::string videoAppId;
    std::string videoRewardKey;
    std::string videoZoneId;
};

namespace MarketingSettingsFile {
// Reads the members from the settings text; false (and `out` unchanged)
// when the text is no JSON object.
bool Parse(const char* text, size_t length, MarketingSettings& out);
// The same over a file at a platform path; false when it cannot be read.
bool Load(const char* path, MarketingSettings& out);
} // namespace MarketingSettingsFile
