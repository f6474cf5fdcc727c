#pragma once

// A character for projectile tests: it records every request (in order,
// with whether a node took it), control parameter write and push, and
// answers what the test set: root, joint trackers, flag sets, sampled
// events, standing support and which requests a node handles.

#include "Projectile/ProjectileComponent.h"
#include "Projectile/ProjectileTarget.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace worldtest {

class RecordingProjectileTarget final : public ProjectileTarget {
public:
    struct Push {
        QMP::Vector3 direction;
        float strength = 0.0f;
        float rate = 0.0f;
        int32_t bodyPart = 0;
    };

    // The balls flying at it forget it as it goes: a test's target is often
    // a local that goes before the fixture deletes the balls' components.
    ~RecordingProjectileTarget() override { ProjectileComponent::ForgetCharacter(this); }

    QMP::Vector3 GetRootPosition() const override { return rootPosition; }
    QMP::Quat GetRootOrientation() const override { return rootOrientation; }
    QMP::Vector3 GetTrackerPosition(Tracker tracker) const override { return trackerPosition[tracker & 1]; }
    QMP::Quat GetTrackerOrientation(Tracker tracker) const override { return trackerOrientation[tracker & 1]; }
    QMP::Vector3 GetHipAveragedVelocity() const override { return hipVelocity; }
    uint32_t GetNetworkFlags(FlagSet set) const override
    {
        if (set == kFlagSetMain)
            return mainFlags;
        if (set == kFlagSetDestination)
            return destinationFlags;
        return mainFlags | destinationFlags | unionOnlyFlags;
    }
    bool HasSampledEvent(uint32_t userData) const override { return sampledEvents.count(userData) != 0; }
    bool BroadcastRequest(const char* request) override
    {
        requests.emplace_back(request);
        return handledRequests.count(request) != 0;
    }
    float GetControlParameter(const char* name) const override
    {
        const auto found = parameters.find(name);
        return found == parameters.end() ? 0.0f : found->second;
    }
    void SetControlParameter(const char* name, float value) override
    {
        parameters[name] = value;
        parameterWrites.emplace_back(name);
    }
    bool HasStandingSupport() const override { return standing; }
    void ApplyImpulseOverTime(const QMP::Vector3& direction, float strength, float rate, int32_t bodyPart) override
    {
        pushes.push_back({direction, strength, rate, bodyPart});
    }
    void* RegisterProjectileInterest(ProjectileComponent*, float priority) override
    {
        interestPriorities.push_back(priority);
        ++liveInterests;
        return &liveInterests;
    }
    void UnregisterInterest(void*) override { --liveInterests; }
    void SetRadarTracked(DynamicObject*, bool on) override { radarTracked += on ? 1 : -1; }
    void SetRadarIgnored(DynamicObject*, bool on) override { radarIgnored += on ? 1 : -1; }

    // Requests sent, of that name.
    int Count(const std::string& request) const
    {
        int n = 0;
        for (const std::string& r : requests)
            n += r == request ? 1 : 0;
        return n;
    }

    QMP::Vector3 rootPosition;
    QMP::Quat rootOrientation;
    QMP::Vector3 trackerPosition[2];
    QMP::Quat trackerOrientation[2];
    QMP::Vector3 hipVelocity;
    uint32_t mainFlags = 0;
    uint32_t destinationFlags = 0;
    uint32_t unionOnlyFlags = 0;
    std::set<uint32_t> sampledEvents;
    std::set<std::string> handledRequests;
    bool standing = true;

    std::vector<std::string> requests;
    std::map<std::string, float> parameters;
    std::vector<std::string> parameterWrites;
    std::vector<Push> pushes;
    std::vector<float> interestPriorities;
    int liveInterests = 0;
    int radarTracked = 0;
    int radarIgnored = 0;
};

} // namespace worldtest
