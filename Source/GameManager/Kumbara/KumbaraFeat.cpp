/*
 * Steps one feat from waiting for its trigger, through open and started, to complete or reset.
 * Update moves the state on, while IsComplete and ShouldReset only read it; the owner must call
 * Reset itself after either answers true.
 */
#include "Kumbara/KumbaraFeat.h"

#include "Kumbara/KumbaraRequirement.h"

KumbaraFeat::KumbaraFeat(const KumbaraFeatSettings& settings) : m_settings(settings)
{
    m_requirements.reserve(kMaxRequirements);
}

KumbaraFeat::~KumbaraFeat() = default;

bool KumbaraFeat::AddRequirement(std::unique_ptr<KumbaraRequirement> requirement)
{
    if (!requirement || m_requirements.size() >= static_cast<size_t>(kMaxRequirements))
        return false;
    if (m_requirements.empty())
        requirement->SetActive(true);
    m_requirements.push_back(std::move(requirement));
    return true;
}

void KumbaraFeat::SetTextRequirement(int32_t kind)
{
    m_textRequirement = nullptr;
    for (const auto& r : m_requirements)
        if (r->GetTracker() == kind) {
            // Borrowed from m_requirements, whose elements are not removed during the feat's life.
            m_textRequirement = r.get();
            return;
        }
}

void KumbaraFeat::Update(float dt)
{
    if (m_requirements.empty())
        return;
    if (!m_opened) {
        // The other requirements become active only from here on.
        m_opened = m_requirements[0]->IsMet();
        if (m_opened)
            for (const auto& r : m_requirements)
                r->SetActive(true);
    }
    m_keptActive = false;
    for (const auto& r : m_requirements) {
        if (r->KeepsFeatActive() && r->IsUpdated())
            m_keptActive = true;
        // Cleared for every requirement, so one update keeps the feat active for a single frame.
        r->ClearUpdated();
    }
    if (m_keptActive) {
        m_started = true;
        m_inactiveTime = 0.0f;
    } else if (m_started) {
        m_inactiveTime += dt;
    }
}

bool KumbaraFeat::IsComplete() const
{
    if (m_requirements.empty())
        return false;
    const bool idle = m_inactiveTime > m_settings.inactiveResetDuration;
    // With a reset duration of 2, a requirement that is met but not completed counts once the idle
    // time passes 2 seconds.
    for (const auto& r : m_requirements)
        if (!r->IsCompleted() && !(r->IsMet() && idle))
            return false;
    return true;
}

bool KumbaraFeat::ShouldReset() const
{
    if (!m_started || !(m_inactiveTime > m_settings.inactiveResetDuration))
        return false;
    // One requirement neither met nor completed is enough to fail the attempt.
    for (const auto& r : m_requirements)
        if (!r->IsMet() && !r->IsCompleted())
            return true;
    return false;
}

void KumbaraFeat::Reset()
{
    m_opened = false;
    m_started = false;
    for (const auto& r : m_requirements)
        r->ResetAll();
    if (!m_requirements.empty())
        m_requirements[0]->SetActive(true);
}
