/*
 * Prepares an animal's animation network from the species' tables: it flags nodes and measures how
 * far the trajectory moves between two events or over a whole clip. OnInitialise does this work
 * and stores the results as joint samples. The sample getters then answer from that cache, and an
 * index out of range gives zero or an empty string.
 */
#include "AnimalAnimEventHandler.h"

#include "AnimEventNames.h"

#include "TavString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* AnimalAnimEventHandler::GetFlagName(uint32_t flag) const
{
    return flag < m_species.flags.size() ? m_species.flags[flag].name : "";
}

const char* AnimalAnimEventHandler::GetEventTrackName(uint32_t index) const
{
    return index < AnimEventNames::kCount ? AnimEventNames::Names[index].CStr() : "";
}

float AnimalAnimEventHandler::GetSampleDistance(uint32_t sample) const
{
    if (sample >= m_species.sampleCount)
        return 0.0f;
    const QMP::Vector3& p = GetCachedJointPosition(sample);
    // The length of the cached movement: (0.3, 0, 0.4, 0) gives 0.5.
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w);
}

float AnimalAnimEventHandler::GetSampleTime(uint32_t sample) const
{
    return sample < m_species.sampleCount ? GetCachedJointSampleTime(sample) : 0.0f;
}

void AnimalAnimEventHandler::OnInitialise()
{
    // Initialising again must not keep results of an earlier network, so the skipped list and the
    // samples are reset before anything can return early.
    m_skipped.clear();
    for (uint32_t i = 0; i < m_species.sampleCount; ++i)
        if (JointSample* sample = GetJointSample(i))
            *sample = JointSample{};
    const KR::NetworkDef* definition = GetNetworkDef();
    if (!definition) {
        if (m_species.unbind)
            m_species.unbind();
        return;
    }
    // Has to run before the loops below, which read the node ids through the rows' pointers.
    if (m_species.bind)
        m_species.bind(*definition);

    // An unresolved id (0xFFFF) or one past the definition or the flag sets
    // names no node: its flag is skipped, never written out of bounds.
    const uint32_t limit = std::min<uint32_t>(m_species.nodeCount, GetNodeCount());
    for (uint32_t flag = 0; flag < m_species.flags.size(); ++flag) {
        const FlagRow& row = m_species.flags[flag];
        const uint32_t node = *row.node;
        if (node < limit)
            SetNodeFlag(flag, node);
        else if (std::find(m_skipped.begin(), m_skipped.end(), row.path) == m_skipped.end())
            m_skipped.emplace_back(row.path);
    }
    if (!m_skipped.empty()) {
        std::string list;
        for (const std::string& path : m_skipped)
            list += (list.empty() ? "" : ", ") + path;
        std::fprintf(stderr, "The %s network lacks %zu flagged nodes; their flags are skipped: %s\n",
                     m_species.name, m_skipped.size(), list.c_str());
    }

    for (const SampleRow& row : m_species.samples) {
        const uint32_t node = *row.node;
        // A sample whose node is missing keeps its reset values.
        if (node >= limit)
            continue;
        if (!row.wholeClip) {
            CacheTrajectoryDeltaBetweenEvents(row.sample, node, row.userData0, row.event0, row.userData1, row.event1,
                                              0);
            continue;
        }
        // A whole-clip sample runs from time 0 to the clip's duration. It is written only when
        // sampling succeeds, so a failure also leaves the reset values.
        JointSample* cycle = GetJointSample(row.sample);
        QMP::Vector3 delta;
        QMP::Quat attitude;
        float time = 0.0f;
        if (cycle && SampleTrajectoryDeltaBetweenTimes(node, 0.0f, GetNodeClipDuration(node), 0, delta, attitude, time)) {
            cycle->position = delta;
            cycle->orientation = attitude;
            cycle->time = time;
        }
    }
}
