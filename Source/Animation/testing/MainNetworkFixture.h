#pragma once

// A small main-character network written with the asset writer and loaded
// through the engine's bundle loader, for the main network cache's tests:
// clip nodes named by main-table paths, each playing a generated one-second
// (or longer) clip whose trajectory moves in a straight line and whose
// duration-event tracks the test chooses; a few physical and behaviour
// nodes; every other main-table name absent.
//
// The rig: "Trajectory", "Hip" (1 m up), and the joints the cache samples
// as children of the hip, each at a fixed offset (JointOffset).

#include "AnimNetworkTypeManager.h"
#include "QMP/Vector3.h"
#include "TempDir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AnimNetworkCache;
class AnimNetworkDef;

namespace AnimTesting {

struct EventSpec
{
    uint32_t userData = 0;
    std::vector<std::pair<float, float>> events; // start and length, fractions of the clip
};

struct ClipNodeSpec
{
    std::string path;           // a main node-table path
    float duration = 1.0f;      // seconds, a multiple of 0.5
    QMP::Vector3 travel;        // the trajectory's move over the whole clip, linear in time
    std::vector<EventSpec> tracks;
};

struct MainNetworkSettings
{
    std::vector<ClipNodeSpec> clips;
    std::vector<std::string> physicalNodes;  // pass-throughs the runtime marks physical
    std::vector<std::string> behaviourNodes; // nodes of the runtime's behaviour type
};

// The offset of a sampled joint from the hip (x, y, z all distinct).
QMP::Vector3 JointOffset(const std::string& joint);
// The joints the rig holds.
const std::vector<std::string>& FixtureJoints();

// The asset writer's JSON for the network and its clips.
std::string MainNetworkJson(const MainNetworkSettings& settings);

// A started engine (file system on a temporary folder, animation runtime)
// that loads the fixture as network type 0 with the cache the test makes.
class LoadedMainNetwork
{
public:
    using CacheFactory = AnimNetworkCache* (*)();
    LoadedMainNetwork(const MainNetworkSettings& settings, CacheFactory factory);
    ~LoadedMainNetwork();
    LoadedMainNetwork(const LoadedMainNetwork&) = delete;
    LoadedMainNetwork& operator=(const LoadedMainNetwork&) = delete;

    AnimNetworkDef* Definition() const;
    AnimNetworkCache* Cache() const;
    // A file in the resource folder (engine path relative to it).
    void WriteResource(const std::string& path, const std::string& text);
    std::string ResourcePath(const std::string& path) const;

private:
    class Types;
    tavtest::TempDir m_temp;
    std::unique_ptr<Types> m_types;
};

} // namespace AnimTesting
