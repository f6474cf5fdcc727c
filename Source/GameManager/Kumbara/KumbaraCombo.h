#pragma once

// Feats completed in quick succession: each completion gives the combo
// another three seconds; when three seconds pass without one it empties.

#include <cstdint>
#include <vector>

class KumbaraFeat;

struct KumbaraComboEntry {
    const KumbaraFeat* feat = nullptr; // borrowed; feats outlive the combo's entries
    int32_t intValue = -1;             // the text requirement's total when it is an integer one
    float floatValue = -1.0f;          // ... when it is a float one
};

class KumbaraCombo {
public:
    static constexpr float kWindowSeconds = 3.0f;

    // The entry for a feat completing now: its text requirement's total
    // before the feat resets.
    static KumbaraComboEntry CreateFeatComplete(const KumbaraFeat& feat);
    // Appends the entry; the window is three seconds again.
    void Add(const KumbaraComboEntry& entry);
    // Runs the window down; once it falls below 0 the combo empties.
    void Update(float dt);
    void Clear();
    // The debug drawing hook; draws nothing.
    void RenderDebug() const {}

    const std::vector<KumbaraComboEntry>& GetEntries() const { return m_entries; }
    float GetWindow() const { return m_window; }

private:
    std::vector<KumbaraComboEntry> m_entries; // in completion order
    float m_window = 0.0f;                    // seconds left; 0 when empty
};
