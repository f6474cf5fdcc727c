#pragma once

// The advertising-mediation client: one interstitial object per
// (application id, zone id), which caches and shows its advertisement and
// reports to its listener with itself as the argument.

#include <map>
#include <memory>
#include <string>

namespace platform::ads {

class MediationInterstitial;

class MediationListener
{
public:
    virtual ~MediationListener() = default;
    virtual void InterstitialHidden(MediationInterstitial& interstitial) = 0;
    virtual void InterstitialShown(MediationInterstitial& interstitial) = 0;
    virtual void InterstitialCached(MediationInterstitial& interstitial) = 0;
    virtual void InterstitialClicked(MediationInterstitial& interstitial) = 0;
    virtual void InterstitialFailed(MediationInterstitial& interstitial,
                                    const std::map<std::string, std::string>& information) = 0;
    virtual void WillTakeOverFullScreen(MediationInterstitial& interstitial) = 0;
    virtual void WillDismissFullScreen(MediationInterstitial& interstitial) = 0;
};

class MediationInterstitial
{
public:
    virtual ~MediationInterstitial() = default;
    virtual void CacheAd() = 0;
    virtual void ShowAd() = 0;
    virtual std::string ZoneId() const = 0;
};

class MediationClient
{
public:
    virtual ~MediationClient() = default;
    // The listener is not owned and must outlive the object.
    virtual std::unique_ptr<MediationInterstitial> CreateInterstitial(const std::string& appId,
                                                                      const std::string& zoneId,
                                                                      MediationListener* listener) = 0;

    static MediationClient& Shared();
    static void SetShared(MediationClient* client);
};

} // namespace platform::ads
