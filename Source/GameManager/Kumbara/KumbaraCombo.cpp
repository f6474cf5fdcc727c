/*
 * Records completed feats under one shared countdown: adding an entry refills the window for all
 * of them, and they are dropped together.
 */
#include "Kumbara/KumbaraCombo.h"

#include "Kumbara/KumbaraFeat.h"
#include "Kumbara/KumbaraRequirement.h"

KumbaraComboEntry KumbaraCombo::CreateFeatComplete(const KumbaraFeat& feat)
{
    KumbaraComboEntry entry;
    entry.feat = &feat;
    // At most one of the two values is filled; the other keeps -1, as both do without a text
    // requirement.
    if (const KumbaraRequirement* text = feat.GetTextRequirement()) {
        if (const KumbaraRequirementInt* i = text->AsInt())
            entry.intValue = i->GetCurrent();
        else if (const KumbaraRequirementFloat* f = text->AsFloat())
            entry.floatValue = f->GetCurrent();
    }
    return entry;
}

void KumbaraCombo::Add(const KumbaraComboEntry& entry)
{
    m_entries.push_back(entry);
    m_window = kWindowSeconds;
}

void KumbaraCombo::Update(float dt)
{
    if (!(m_window > 0.0f) || m_entries.empty())
        return;
    m_window -= dt;
    if (m_window < 0.0f)
        Clear();
}

void KumbaraCombo::Clear()
{
    m_entries.clear();
    m_window = 0.0f;
}
