/*
 * Keeps the running totals behind a feat's requirements. A report is first matched against the
 * filters by Accepts, then the typed AddValue adds to the total and ends in Took, which marks the
 * update and latches the met state. Neither Accepts nor AddValue looks at the active flag, so the
 * caller has to test it first, as the tracker's report loops do.
 */
#include "Kumbara/KumbaraRequirement.h"

#include <cstdio>
#include <limits>

namespace {

void SetColour(float out[4], float r, float g, float b)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = 1.0f;
}

} // namespace

void KumbaraRequirement::AddFilter(uint32_t key, uint32_t value, bool negate)
{
    m_filters.push_back({key, value, negate});
}

bool KumbaraRequirement::Accepts(KumbaraReport report) const
{
    // Filters combine as "and", so the first failing one decides. A negated filter also passes
    // when its key is absent: a report of {UserData: Tumbo} alone passes a negated HitObject
    // filter.
    for (const KumbaraUserData& filter : m_filters) {
        bool found = false;
        for (const KumbaraUserData& pair : report)
            if (pair.key == filter.key && pair.value == filter.value) {
                found = true;
                break;
            }
        if (found == filter.negate)
            return false;
    }
    return true;
}

// Reset alone leaves the active and updated flags as they are, so a "Closed" requirement that
// completed stays inactive after it until SetActive(true).
void KumbaraRequirement::ResetAll()
{
    m_active = false;
    m_updated = false;
    m_met = false;
    Reset();
}

void KumbaraRequirement::Took(bool reached)
{
    // Set even when the requirement was already met, so an "Open" one still shows that it took a
    // value.
    m_updated = true;
    // Met is latched: a later negative value can lower the total but does not clear it;
    // ClearProgress does.
    if (m_met || !reached)
        return;
    m_met = true;
    if (m_style == kKumbaraStyleClosed) {
        m_completed = true;
        m_active = false;
    }
}

void KumbaraRequirementInt::AddValue(int32_t value)
{
    // A total that would pass the int range stays at its end: the requirement
    // is long met by then.
    const int64_t sum = static_cast<int64_t>(m_current) + value;
    m_current = sum > std::numeric_limits<int32_t>::max()   ? std::numeric_limits<int32_t>::max()
                : sum < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                            : static_cast<int32_t>(sum);
    Took(m_current >= m_required);
}

void KumbaraRequirementInt::Reset()
{
    m_current = 0;
    ClearProgress();
}

void KumbaraRequirementInt::GetDebugText(float& ioY, char* outLine, int32_t lineSize, float outColour[4]) const
{
    std::snprintf(outLine, static_cast<size_t>(lineSize), "%s %s - Duration %d of %d", IsMet() ? "Y" : "N",
                  KumbaraTrackerKinds::GetName(GetTracker()), m_current, m_required);
    if (IsMet())
        SetColour(outColour, 0.0f, 1.0f, 0.0f);
    else if (IsActive())
        SetColour(outColour, 1.0f, 0.7f, 0.0f);
    else
        SetColour(outColour, 1.0f, 0.0f, 0.0f);
    ioY += 15.0f;
}

void KumbaraRequirementFloat::AddValue(float value)
{
    m_current += value;
    Took(m_current >= m_required);
}

void KumbaraRequirementFloat::Reset()
{
    m_current = 0.0f;
    ClearProgress();
}

void KumbaraRequirementFloat::GetDebugText(float& ioY, char* outLine, int32_t lineSize, float outColour[4]) const
{
    std::snprintf(outLine, static_cast<size_t>(lineSize), "%s %s - Float %.2f of %.2f", IsMet() ? "Y" : "N",
                  KumbaraTrackerKinds::GetName(GetTracker()), static_cast<double>(m_current),
                  static_cast<double>(m_required));
    if (IsMet() || IsCompleted())
        SetColour(outColour, 0.0f, 1.0f, 0.0f);
    else if (IsActive())
        SetColour(outColour, 1.0f, 0.7f, 0.0f);
    else
        SetColour(outColour, 1.0f, 0.0f, 0.0f);
    ioY += 15.0f;
}
