#pragma once

// The label set of an entity: a kind id (0 until the entity's type sets one)
// and the 32-bit label ids (each a TavHashId of the label's name) by which
// other parts recognise what an entity is without knowing its class. Labels
// keep the order they were added in; one id may be present more than once.

#include <cstdint>
#include <span>
#include <vector>

class EntityLabel {
public:
    bool Contains(uint32_t id) const;
    // Appends the id (duplicates kept); the new count.
    int32_t Add(uint32_t id);
    // Appends every id, in order.
    void AddAll(std::span<const uint32_t> ids);
    // Removes the first occurrence, keeping the others' order; nothing when
    // absent.
    void Remove(uint32_t id);

    uint32_t GetKind() const { return m_kind; }
    void SetKind(uint32_t kind) { m_kind = kind; }
    std::span<const uint32_t> GetLabels() const { return m_labels; }

private:
    uint32_t m_kind = 0;
    std::vector<uint32_t> m_labels;
};
