#pragma once

// The interstitial and more-applications advertising client: an application
// id and signature, one session, interstitials cached and shown by location
// name. Its listener hears about each location.
//
// Shared() is the client the adapters use: the local stand-in (offline or
// sandbox, AdsEnvironment.h) unless a test installed another.

#include <string>

namespace platform::ads {

class InterstitialListener
{
public:
    virtual ~InterstitialListener() = default;
    virtual bool ShouldRequestInterstitial(const std::string& location) = 0;
    virtual void DidCacheInterstitial(const std::string& location) = 0;
    virtual bool ShouldDisplayInterstitial(const std::string& location) = 0;
    virtual void DidDismissInterstitial(const std::string& location) = 0;
    virtual void DidCloseInterstitial(const std::string& location) = 0;
    virtual void DidClickInterstitial(const std::string& location) = 0;
    virtual void DidFailToLoadInterstitial(const std::string& location) = 0;
    virtual void DidFailToLoadMoreApps() = 0;
};

class InterstitialClient
{
public:
    virtual ~InterstitialClient() = default;
    virtual void SetAppId(const std::string& appId) = 0;
    virtual void SetAppSignature(const std::string& signature) = 0;
    // Not owned; null stops the notifications.
    virtual void SetListener(InterstitialListener* listener) = 0;
    virtual void StartSession() = 0;
    virtual void CacheInterstitial(const std::string& location) = 0;
    // Loads the interstitial first when it is not cached.
    virtual void ShowInterstitial(const std::string& location) = 0;

    static InterstitialClient& Shared();
    // Null goes back to the local stand-in. Not owned.
    static void SetShared(InterstitialClient* client);
};

} // namespace platform::ads
