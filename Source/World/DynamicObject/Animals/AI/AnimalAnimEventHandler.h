#pragma once

// An animal network's cache, one class for every species: it binds the
// species' identifiers, marks the nodes whose appearance tells the animal's
// states that an animation began or ended, and caches how far and how long
// the species' clips carry it. What differs per species is data: a Species
// record of flag rows (name, node, path) and trajectory-sample rows. Before
// every flag write the node id is checked: an id the binding left
// unresolved (0xFFFF), or one at or past the definition's or the table's
// node count, is skipped and listed, so a network lacking a flagged node
// loses that flag and nothing else; the list is logged once per load.

#include "AnimNetworkBinding.h"
#include "AnimNetworkCache.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class AnimalAnimEventHandler : public AnimNetworkCache {
public:
    // A node flag, by its index in the table.
    struct FlagRow {
        const char* name;
        // The identifier slot the binding fills; read at each load, so a
        // definition bound again is followed.
        const uint16_t* node;
        // The node's path, for the skipped list.
        const char* path;
    };
    // One trajectory sample: the root motion of the node's whole clip, or
    // between the starts of two duration events (user data and index of
    // each). A clip without its events (or missing) leaves the sample zero.
    struct SampleRow {
        uint32_t sample;
        const uint16_t* node;
        bool wholeClip = false;
        uint32_t userData0 = 0;
        uint32_t event0 = 0;
        uint32_t userData1 = 0;
        uint32_t event1 = 1;
    };
    // What a species' network is to its cache. The spans point at tables
    // that live as long as the program.
    struct Species {
        // "chicken": names the species in the skipped-flags log.
        const char* name = "";
        uint32_t nodeCount = 0;
        uint32_t sampleCount = 0;
        std::span<const FlagRow> flags;
        std::span<const SampleRow> samples;
        AnimNetworkIds::AnimBindResult (*bind)(const KR::NetworkDef& definition) = nullptr;
        void (*unbind)() = nullptr;
    };

    explicit AnimalAnimEventHandler(const Species& species) : m_species(species) {}

    uint32_t GetNumNodeFlagSets() const override { return m_species.nodeCount; }
    uint32_t GetNumJointSamples() const override { return m_species.sampleCount; }
    uint32_t GetNumFlags() const override { return static_cast<uint32_t>(m_species.flags.size()); }
    // The row's name; "" past the table.
    const char* GetFlagName(uint32_t flag) const override;
    const char* GetEventTrackName(uint32_t index) const override;

    // The length of a sample's position change over all four components,
    // and its time; 0 for a sample out of range.
    float GetSampleDistance(uint32_t sample) const;
    float GetSampleTime(uint32_t sample) const;

    // The node paths whose flags were skipped at the last load.
    const std::vector<std::string>& GetSkippedNodePaths() const { return m_skipped; }

protected:
    void OnInitialise() override;
    void OnRelease() override {}

private:
    const Species& m_species;
    std::vector<std::string> m_skipped;
};
