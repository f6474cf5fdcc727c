#pragma once

// A character with a scripted network for the navigator's tests: flags and
// sampled events are set by the test, control parameters are plain values,
// requests and root-motion corrections are recorded, and SetOrientation
// turns it at once.

#include "NavCharacter.h"

#include "AnimNetworkCache.h"

#include <array>
#include <cmath>
#include <bitset>
#include <utility>
#include <vector>

namespace navigation_tests {

// The main network cache's 229 samples; tests write the entries they use.
class SampleCache final : public AnimNetworkCache {
public:
    // In a constructor body virtual calls resolve to this class, so the base's setup can reach the
    // overrides below. The destructor calls Release for the same reason: by the base's destructor
    // they would be gone.
    SampleCache() { Initialise(nullptr); }
    ~SampleCache() override { Release(); }
    uint32_t GetNumNodeFlagSets() const override { return 0; }
    uint32_t GetNumJointSamples() const override { return 229; }
    uint32_t GetNumFlags() const override { return 0; }
    void Set(uint32_t entry, float x, float z) { GetJointSample(entry)->position = QMP::Vector3(x, 0.0f, z, 0.0f); }

protected:
    void OnInitialise() override {}
    void OnRelease() override {}
};

class FakeNavCharacter final : public NavCharacter {
public:
    QMP::Vector3 GetPosition() const override { return position; }
    QMP::Quat GetOrientation() const override { return orientation; }
    void SetOrientation(const QMP::Quat& q) override
    {
        orientation = q;
        ++orientationsSet;
    }
    // Flags from 256 up read as unset, as bitset::test would throw for them.
    bool HasFlag(FlagSet set, uint32_t flag) const override { return flag < 256 && flags[set].test(flag); }
    // -1 matches anything on its side: with {41, 41} sampled, (41, -1) is true and (41, 7) false.
    bool HasSampledEvent(int32_t first, int32_t second) const override
    {
        for (const auto& e : events)
            if ((first == -1 || e.first == first) && (second == -1 || e.second == second))
                return true;
        return false;
    }
    float GetParameter(Param p) const override { return parameters[static_cast<size_t>(p)]; }
    void SetParameter(Param p, float value) override { parameters[static_cast<size_t>(p)] = value; }
    void SendRequest(Request r) override { requests.push_back(r); }
    float GetClipSyncEventPosition(Clip clip) const override { return clip == Clip::Walk ? walkSync : jogSync; }
    void ChooseWalkStop(int32_t foot) override { walkStops.push_back(foot); }
    void ClearRootMotion() override { ++rootMotionClears; }
    // Only records: position and rootMotionRunning stay as the test left them.
    void SetRootMotion(const QMP::Vector3& offset, float yaw, float duration) override
    {
        rootMotions.push_back({offset, yaw, duration});
    }
    bool IsRootMotionRunning() const override { return rootMotionRunning; }
    Turning GetTurning() const override { return turning; }
    const AnimNetworkCache* GetNetworkCache() const override { return cache; }

    // Sets the flag in the set, and in the union too.
    void Flag(FlagSet set, uint32_t flag)
    {
        flags[set].set(flag);
        // The union is stored, not derived, so only ClearFlags takes a flag out of it.
        flags[kUnion].set(flag);
    }
    void ClearFlags()
    {
        for (auto& f : flags)
            f.reset();
    }
    float ParamValue(Param p) const { return parameters[static_cast<size_t>(p)]; }
    bool Requested(Request r) const
    {
        for (Request made : requests)
            if (made == r)
                return true;
        return false;
    }
    // Facing along the ground direction (x, z) given.
    void Face(float x, float z)
    {
        // Measured from +Z towards +X: (1, 0) gives a quarter turn, so y and w are both about
        // 0.707.
        const float heading = std::atan2(x, z);
        orientation = QMP::Quat(0.0f, std::sin(heading * 0.5f), 0.0f, std::cos(heading * 0.5f));
    }
    // Undoes Face; it holds only for turns purely about Y.
    float Heading() const { return 2.0f * std::atan2(orientation.y, orientation.w); }

    struct RootMotionCall {
        QMP::Vector3 offset;
        float yaw = 0.0f;
        float duration = 0.0f;
    };

    QMP::Vector3 position{0.0f, 0.0f, 0.0f, 0.0f};
    QMP::Quat orientation;
    std::array<std::bitset<256>, 4> flags;
    std::vector<std::pair<int32_t, int32_t>> events;
    std::array<float, static_cast<size_t>(Param::kCount)> parameters{};
    std::vector<Request> requests;
    float walkSync = -1.0f;
    float jogSync = -1.0f;
    std::vector<int32_t> walkStops;
    int32_t rootMotionClears = 0;
    std::vector<RootMotionCall> rootMotions;
    bool rootMotionRunning = false;
    Turning turning;
    // Borrowed, so it must outlive the updates that read it.
    const AnimNetworkCache* cache = nullptr;
    // Counts SetOrientation calls only; Face writes the orientation directly.
    int32_t orientationsSet = 0;
};

} // namespace navigation_tests
