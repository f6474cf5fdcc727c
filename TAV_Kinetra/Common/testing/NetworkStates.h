#pragma once

// What a character's network plays, by the paths of its states, for the
// tests that watch the network rather than what was asked of it.

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "KR/NetworkDef.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kinetratesting {

inline const KR::NetworkDef* NetworkDefOf(const AnimNetworkInstance& instance)
{
    const AnimNetworkDef* definition = instance.GetDefinition();
    return definition ? definition->GetNetworkDef() : nullptr;
}

// Whether the node's name is `path` or lies below it ("path|...").
inline bool NamedAtOrBelow(const char* name, const char* path)
{
    const size_t length = std::strlen(path);
    return name && std::strncmp(name, path, length) == 0 && (name[length] == '\0' || name[length] == '|');
}

// Whether a node at or below `path` answers `active`.
template <typename Active>
bool AnyAtOrBelow(const KR::NetworkDef* def, const char* path, Active active)
{
    if (!def || !path)
        return false;
    for (uint32_t node = 0; node < def->getNumNodeDefs(); ++node)
        if (NamedAtOrBelow(def->getNodeNameFromNodeID(static_cast<uint16_t>(node)), path) &&
            active(static_cast<uint16_t>(node)))
            return true;
    return false;
}

// Whether the network plays the state at `path`: the node of that name, or
// any node below it, is active. False for a network without such a node.
inline bool Plays(const AnimNetworkInstance& instance, const char* path)
{
    return AnyAtOrBelow(NetworkDefOf(instance), path,
                        [&instance](uint16_t node) { return instance.IsNodeActive(node) != 0; });
}

// What a network played and the values the watched float control
// parameters held in the frames a test read it after, since the watch began
// or was cleared: every node that was active, every value each parameter read.
class NetworkWatch {
public:
    // The parameters (full names) whose values are kept.
    explicit NetworkWatch(std::vector<std::string> parameters = {})
    {
        for (std::string& name : parameters)
            m_parameters.push_back({std::move(name), {}});
    }
    // Reads the network as the last frame left it.
    void Sample(const AnimNetworkInstance& instance)
    {
        const KR::NetworkDef* def = NetworkDefOf(instance);
        if (!def)
            return;
        m_def = def;
        m_played.resize(def->getNumNodeDefs(), 0);
        for (uint32_t node = 0; node < def->getNumNodeDefs(); ++node)
            if (instance.IsNodeActive(static_cast<uint16_t>(node)))
                m_played[node] = 1;
        for (Parameter& parameter : m_parameters) {
            const uint16_t node = def->getNodeIDFromNodeName(parameter.name.c_str());
            if (node >= def->getNumNodeDefs())
                continue;
            const float value = instance.GetControlParameterFloat(node);
            if (std::find(parameter.values.begin(), parameter.values.end(), value) == parameter.values.end())
                parameter.values.push_back(value);
        }
    }
    void Clear()
    {
        std::fill(m_played.begin(), m_played.end(), 0);
        for (Parameter& parameter : m_parameters)
            parameter.values.clear();
    }
    // Whether a node at or below `path` was active in a frame read.
    bool Played(const char* path) const
    {
        return AnyAtOrBelow(m_def, path, [this](uint16_t node) { return node < m_played.size() && m_played[node]; });
    }
    // The values a watched parameter read, each once, in the order read.
    std::vector<float> Values(const char* name) const
    {
        for (const Parameter& parameter : m_parameters)
            if (parameter.name == name)
                return parameter.values;
        return {};
    }
    bool Held(const char* name, float value) const
    {
        const std::vector<float> values = Values(name);
        return std::find(values.begin(), values.end(), value) != values.end();
    }

private:
    struct Parameter {
        std::string name;
        std::vector<float> values;
    };
    const KR::NetworkDef* m_def = nullptr;
    std::vector<uint8_t> m_played;
    std::vector<Parameter> m_parameters;
};

} // namespace kinetratesting
