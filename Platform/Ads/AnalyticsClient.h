#pragma once

// The analytics client with an advertising part. The analytics side: four
// switches, a session with an application key, events with up to ten string
// parameters. The advertising side: advertisement spaces named by the
// caller, fetched into a frame and displayed, with a listener; user cookies.

#include "AdsEnvironment.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::ads {

struct AdFrame
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

class AdSpaceListener
{
public:
    virtual ~AdSpaceListener() = default;
    virtual void DidReceiveAd(const std::string& space) = 0;
    virtual void DidFailToReceiveAd(const std::string& space, const std::string& error) = 0;
    virtual bool ShouldDisplayAd(const std::string& space, bool interstitial) = 0;
    virtual void DidClickAd(const std::string& space) = 0;
    virtual void VideoDidFinish(const std::string& space) = 0;
    virtual void DidDismissAd(const std::string& space, bool interstitial) = 0;
};

using AnalyticsParameters = std::vector<std::pair<std::string, std::string>>;
using AdCookies = std::vector<std::pair<std::string, AdValue>>;

class AnalyticsClient
{
public:
    // The full-screen size code of FetchAd.
    static constexpr int kSizeFullScreen = 3;

    virtual ~AnalyticsClient() = default;
    virtual void SetCrashReporting(bool on) = 0;
    virtual void SetDebugLogging(bool on) = 0;
    virtual void SetShowErrorsInLog(bool on) = 0;
    virtual void SetEventLogging(bool on) = 0;
    virtual void StartSession(const std::string& key) = 0;
    // Null parameters: the event goes without a parameter set.
    virtual void LogEvent(const std::string& name, const AnalyticsParameters* parameters) = 0;

    virtual void InitialiseAds() = 0;
    // Not owned; null stops the notifications.
    virtual void SetAdListener(AdSpaceListener* listener) = 0;
    virtual bool IsAdReady(const std::string& space) = 0;
    virtual void FetchAd(const std::string& space, const AdFrame& frame, int sizeCode) = 0;
    virtual void DisplayAd(const std::string& space) = 0;
    virtual void SetUserCookies(const AdCookies& cookies) = 0;

    static AnalyticsClient& Shared();
    static void SetShared(AnalyticsClient* client);
};

} // namespace platform::ads
