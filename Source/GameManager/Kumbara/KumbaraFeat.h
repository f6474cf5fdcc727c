#pragma once

// One feat: up to six requirements on trackers, the first of them its
// trigger. Until the trigger is met only the trigger takes values; once it
// is met the feat opens and every requirement listens. A requirement that
// keeps the feat active and took a value starts it; a started feat that
// stays idle longer than its reset duration either completes (every
// requirement completed, or met while idle) or falls back to its start.
//
// Owned by the manager; owns its requirements.

#include "Kumbara/KumbaraTypes.h"

#include "TavString.h"

#include <cstdint>
#include <memory>
#include <vector>

class KumbaraRequirement;

struct KumbaraFeatSettings {
    TavStringT name{""};
    TavStringT textId{""};
    TavStringT breadcrumbShopId{""};
    int32_t scoreStyle = kKumbaraScoreNone;
    float scoreValue = 0.0f;
    float inactiveResetDuration = 0.0f; // seconds
};

class KumbaraFeat {
public:
    static constexpr int32_t kMaxRequirements = 6;

    explicit KumbaraFeat(const KumbaraFeatSettings& settings);
    ~KumbaraFeat();
    KumbaraFeat(const KumbaraFeat&) = delete;
    KumbaraFeat& operator=(const KumbaraFeat&) = delete;

    // Takes the requirement; the first becomes the trigger and is made
    // active. A seventh is refused (false, and the requirement is deleted):
    // the loader refuses such feats before they get here.
    bool AddRequirement(std::unique_ptr<KumbaraRequirement> requirement);
    // The first requirement of the kind becomes the text requirement (none
    // when no requirement has that kind).
    void SetTextRequirement(int32_t kind);

    // The per-frame step: opening, keeping active, the idle time.
    void Update(float dt);
    bool IsComplete() const;
    bool ShouldReset() const;
    // Back to its start: not opened or started, every requirement reset, the
    // trigger active again. The idle time keeps its value.
    void Reset();

    const TavStringT& GetName() const { return m_settings.name; }
    const TavStringT& GetTextId() const { return m_settings.textId; }
    const TavStringT& GetBreadcrumbShopId() const { return m_settings.breadcrumbShopId; }
    int32_t GetScoreStyle() const { return m_settings.scoreStyle; }
    float GetScoreValue() const { return m_settings.scoreValue; }
    float GetInactiveResetDuration() const { return m_settings.inactiveResetDuration; }
    bool IsStarted() const { return m_started; }
    bool IsOpened() const { return m_opened; }
    float GetInactiveTime() const { return m_inactiveTime; }
    int32_t GetRequirementCount() const { return static_cast<int32_t>(m_requirements.size()); }
    KumbaraRequirement* GetRequirement(int32_t i) const { return m_requirements[static_cast<size_t>(i)].get(); }
    KumbaraRequirement* GetTrigger() const { return m_requirements.empty() ? nullptr : m_requirements[0].get(); }
    const KumbaraRequirement* GetTextRequirement() const { return m_textRequirement; }

private:
    KumbaraFeatSettings m_settings;
    bool m_started = false;
    bool m_opened = false;
    float m_inactiveTime = 0.0f;
    bool m_keptActive = false;
    std::vector<std::unique_ptr<KumbaraRequirement>> m_requirements; // in file order
    const KumbaraRequirement* m_textRequirement = nullptr;
};
