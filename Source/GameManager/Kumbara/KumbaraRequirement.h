#pragma once

// One requirement of a feat: it listens to the tracker of its kind, takes the
// values of the reports its filters accept while it is active, and is met
// once its running total reaches the required value. A "Closed" requirement
// then completes and stops taking values; an "Open" one (and any other
// style) stays active and keeps adding.
//
// Owned by its feat; the tracker of its kind holds a borrowed pointer.

#include "Kumbara/KumbaraTypes.h"

#include <cstdint>
#include <vector>

class KumbaraRequirementInt;
class KumbaraRequirementFloat;

class KumbaraRequirement {
public:
    virtual ~KumbaraRequirement() = default;
    KumbaraRequirement(const KumbaraRequirement&) = delete;
    KumbaraRequirement& operator=(const KumbaraRequirement&) = delete;

    // One line of the debug overlay ("Y"/"N" met, the kind's name, current
    // of required) and its colour (green met, orange active, red otherwise);
    // y advances by 15.
    virtual void GetDebugText(float& ioY, char* outLine, int32_t lineSize, float outColour[4]) const = 0;
    virtual KumbaraRequirementInt* AsInt() { return nullptr; }
    virtual const KumbaraRequirementInt* AsInt() const { return nullptr; }
    virtual KumbaraRequirementFloat* AsFloat() { return nullptr; }
    virtual const KumbaraRequirementFloat* AsFloat() const { return nullptr; }
    // The variant's total back to 0, met and completed cleared.
    virtual void Reset() = 0;

    void AddFilter(uint32_t key, uint32_t value, bool negate);
    // Every filter passes: a filter is found when the report holds its key
    // with its value, and passes when found differs from negate. No filters:
    // every report.
    bool Accepts(KumbaraReport report) const;
    // Clears active, updated and met, then Reset.
    void ResetAll();

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    bool IsUpdated() const { return m_updated; }
    void ClearUpdated() { m_updated = false; }
    bool KeepsFeatActive() const { return m_keepsFeatActive; }
    bool IsMet() const { return m_met; }
    bool IsCompleted() const { return m_completed; }
    int32_t GetTracker() const { return m_tracker; }
    int32_t GetStyle() const { return m_style; }
    const std::vector<KumbaraUserData>& GetFilters() const { return m_filters; }

protected:
    KumbaraRequirement(int32_t tracker, int32_t style, bool keepsFeatActive)
        : m_keepsFeatActive(keepsFeatActive), m_tracker(tracker), m_style(style)
    {
    }
    // The common end of AddValue: updated, and met (completed and inactive
    // when "Closed") once reached.
    void Took(bool reached);
    void ClearProgress()
    {
        m_met = false;
        m_completed = false;
    }

private:
    bool m_active = false;
    bool m_updated = false;
    bool m_keepsFeatActive = true;
    bool m_met = false;
    bool m_completed = false;
    int32_t m_tracker = -1;
    int32_t m_style = kKumbaraStyleOther;
    std::vector<KumbaraUserData> m_filters; // in file order
};

class KumbaraRequirementInt final : public KumbaraRequirement {
public:
    KumbaraRequirementInt(int32_t tracker, int32_t style, int32_t required, bool keepsFeatActive)
        : KumbaraRequirement(tracker, style, keepsFeatActive), m_required(required)
    {
    }
    void GetDebugText(float& ioY, char* outLine, int32_t lineSize, float outColour[4]) const override;
    KumbaraRequirementInt* AsInt() override { return this; }
    const KumbaraRequirementInt* AsInt() const override { return this; }
    void Reset() override;

    void AddValue(int32_t value);
    int32_t GetCurrent() const { return m_current; }
    int32_t GetRequired() const { return m_required; }

private:
    int32_t m_current = 0;
    int32_t m_required = 0;
};

class KumbaraRequirementFloat final : public KumbaraRequirement {
public:
    KumbaraRequirementFloat(int32_t tracker, int32_t style, float required, bool keepsFeatActive)
        : KumbaraRequirement(tracker, style, keepsFeatActive), m_required(required)
    {
    }
    void GetDebugText(float& ioY, char* outLine, int32_t lineSize, float outColour[4]) const override;
    KumbaraRequirementFloat* AsFloat() override { return this; }
    const KumbaraRequirementFloat* AsFloat() const override { return this; }
    void Reset() override;

    void AddValue(float value);
    float GetCurrent() const { return m_current; }
    float GetRequired() const { return m_required; }

private:
    float m_current = 0.0f;
    float m_required = 0.0f;
};
