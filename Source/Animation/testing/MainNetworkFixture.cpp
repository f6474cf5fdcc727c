/*
 * Builds a small main network on disk and runs the engine's own loading over it, so that tests can
 * work out the expected numbers by hand. MainNetworkJson describes rig, event tracks, nodes and
 * clips as JSON; the LoadedMainNetwork constructor has that turned into a bundle and clip files in
 * a temporary resource folder, then starts TavFile and TavKinetra. Loading waits for the first
 * call of Definition or Cache, so resources it reads must be written before. The definition is
 * fetched from TavKinetra by index 0, not held here, so two live objects would share it.
 */
#include "MainNetworkFixture.h"

#include "AnimNetworkDef.h"
#include "AssetWriter.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace AnimTesting {

namespace {

// Frames per second of the clips. The clip JSON below spells the same 2 out as "sampleFrequency",
// so the two must change together.
constexpr float kFrequency = 2.0f;

std::string Number(float value)
{
    // Nine significant digits are enough for a float to come back from the text with exactly the
    // same value.
    std::ostringstream out;
    out.precision(9);
    out << value;
    return out.str();
}

std::string Vec(const QMP::Vector3& v)
{
    std::string text = "[";
    text += Number(v.x) + ", ";
    text += Number(v.y) + ", ";
    text += Number(v.z) + "]";
    return text;
}

void WriteFile(const std::filesystem::path& path, const void* data, size_t size)
{
    // An ofstream does not create missing folders, so they are made first. Binary mode keeps
    // newline translation from altering bundle and clip bytes.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

// The order matters: joint i becomes bone i + 2 of the rig and channel i + 1 of each clip, and its
// offset is computed from i. Moving a name changes the positions that tests expect.
const std::vector<std::string>& FixtureJoints()
{
    static const std::vector<std::string> joints = {"lf_hand", "rt_hand",   "lf_ankle", "rt_ankle", "rt_middle_a",
                                                    "lf_toe",  "rt_toe",    "Cowl_end", "rt_knee",  "spine_hi",
                                                    "lf_elbow_roll"};
    return joints;
}

// Each joint gets its own offset, so sampling the wrong joint shows up as a wrong number.
// "rt_hand" has i = 1 and gives (0.2, 0.15, -0.08) from the hip; with the hip at y = 1 that is
// (0.2, 1.15, -0.08) from the trajectory bone. An unknown name gives a default-constructed vector.
QMP::Vector3 JointOffset(const std::string& joint)
{
    const auto& joints = FixtureJoints();
    for (size_t i = 0; i < joints.size(); ++i)
        if (joints[i] == joint)
            return QMP::Vector3(0.1f * static_cast<float>(i + 1), 0.05f * static_cast<float>(i + 2),
                                -0.02f * static_cast<float>(i + 3));
    return QMP::Vector3();
}

// Nodes carry no id of their own: a node's id is its position in the "nodes" list. Ids 0 and 1 are
// fixed, then come the clips, the physical nodes and the behaviour nodes. With 3 clips, 2 physical
// nodes and 1 behaviour node these are 2-4, 5-6 and 7. The child list, the node list and the name
// list must all keep this order.
std::string MainNetworkJson(const MainNetworkSettings& settings)
{
    const auto& joints = FixtureJoints();
    const size_t bones = 2 + joints.size();
    std::ostringstream j;
    // The rig: Trajectory, Hip, then the joints under the hip.
    j << "{\"assets\": [\n {\"id\": 100, \"rig\": {\"parents\": [-1, 0";
    for (size_t i = 0; i < joints.size(); ++i)
        j << ", 1";
    j << "], \"trajectoryBone\": 0, \"rootBone\": 1, \"boneNames\": [\"Trajectory\", \"Hip\"";
    for (const std::string& joint : joints)
        j << ", \"" << joint << "\"";
    j << "], \"bindPose\": [{\"position\": [0, 0, 0], \"attitude\": [0, 0, 0, 1]}, "
         "{\"position\": [0, 1, 0], \"attitude\": [0, 0, 0, 1]}";
    for (const std::string& joint : joints)
        j << ", {\"position\": " << Vec(JointOffset(joint)) << ", \"attitude\": [0, 0, 0, 1], \"used\": true}";
    j << "]}},\n";
    // Entry k names the bone that clip channel k drives: channel 0 the hip (bone 1), channel 1 the
    // first joint (bone 2), and so on. The trajectory bone has no entry because its motion comes
    // from the clip's separate trajectory block.
    j << " {\"id\": 301, \"rigToAnimMap\": {\"rigChannels\": " << bones << ", \"table\": [1";
    for (size_t i = 0; i < joints.size(); ++i)
        j << ", " << (i + 2);
    j << "]}},\n";

    // Event tracks and the clips' names.
    uint32_t trackID = 1000;
    std::vector<std::vector<uint32_t>> clipTracks;
    for (const ClipNodeSpec& clip : settings.clips) {
        // Track ids run on from clip to clip: with two tracks on the first clip and one on the
        // second, the lists are {1000, 1001} and {1002}. A clip without tracks still adds an empty
        // list, so clipTracks can be indexed by clip number.
        std::vector<uint32_t> ids;
        for (const EventSpec& track : clip.tracks) {
            j << " {\"id\": " << trackID << ", \"eventTrack\": {\"kind\": \"duration\", \"name\": \"T" << trackID
              << "\", \"userData\": " << track.userData << ", \"events\": [";
            for (size_t e = 0; e < track.events.size(); ++e)
                j << (e ? ", " : "") << "{\"start\": " << Number(track.events[e].first)
                  << ", \"length\": " << Number(track.events[e].second) << "}";
            j << "]}},\n";
            ids.push_back(trackID++);
        }
        clipTracks.push_back(ids);
    }
    // Two tables under the same ids: the first gives the file name of clip c, the second its
    // format. A clip node refers to its animation by the id 2000 + c, and the name must equal the
    // "file" entry written for the clip at the end.
    j << " {\"id\": 500, \"stringTableSet\": [[";
    for (size_t c = 0; c < settings.clips.size(); ++c)
        j << (c ? ", " : "") << "{\"id\": " << (2000 + c) << ", \"name\": \"clip" << c << ".nsa\"}";
    j << "], [";
    for (size_t c = 0; c < settings.clips.size(); ++c)
        j << (c ? ", " : "") << "{\"id\": " << (2000 + c) << ", \"name\": \"nsa\"}";
    j << "]]},\n";

    // The network: 0 the network, 1 its output over every other node.
    const size_t extra = settings.physicalNodes.size() + settings.behaviourNodes.size();
    const size_t first = 2;
    const size_t count = first + settings.clips.size() + extra;
    // A node's "queuingTable" picks one of these three by position: 0 for the network, 1 for nodes
    // that pass requests to their first child, 2 for clips. The numbers in the semantic lookup
    // tables are positions in a node's "attribs" list, so LOOP, SOURCE_ANIM and
    // SOURCE_EVENT_TRACKS must match the order in which the clip nodes write theirs.
    j << " {\"id\": 1, \"networkDef\": {\"animSets\": 1, \"queuingTables\": [\n"
         "  {\"CHARACTER_CONTROLLER_UPDATED\": \"nodeNetworkQueueUpdateCharacterController\",\n"
         "   \"PHYSICS_UPDATED\": \"nodeNetworkQueueUpdatePhysics\", \"ROOT_UPDATED\": \"nodeNetworkQueueUpdateRoot\",\n"
         "   \"MERGED_PHYSICS_RIG_TRANSFORM_BUFFER\": \"nodeNetworkQueueMergePhysicsRigTransformBuffer\"},\n"
         "  {\"UPDATE_TIME_POS\": \"queuePassThroughChild0\", \"TRANSFORM_BUFFER\": \"queuePassThroughChild0\",\n"
         "   \"TRAJECTORY_DELTA_TRANSFORM\": \"queuePassThroughChild0\"},\n"
         "  {\"UPDATE_SYNC_EVENT_POS\": \"nodeAnimSyncEventsQueueTimePosDynamicSyncTrack\",\n"
         "   \"TIME_POS\": \"nodeAnimSyncEventsQueueTimePosDynamicSyncTrack\",\n"
         "   \"ANIM_SAMPLE_POS\": \"nodeAnimSyncEventsQueueTimePosDynamicSyncTrack\",\n"
         "   \"FRACTION_POS\": \"nodeAnimSyncEventsQueueTimePosDynamicSyncTrack\",\n"
         "   \"LOOPED_ON_UPDATE\": \"nodeAnimSyncEventsQueueTimePosDynamicSyncTrack\",\n"
         "   \"TRANSFORM_BUFFER\": \"nodeAnimSyncEventsQueueSampleTransformsFromAnimSource\",\n"
         "   \"TRAJECTORY_DELTA_TRANSFORM\": \"nodeAnimSyncEventsQueueTrajectoryDeltaTransform\",\n"
         "   \"SYNC_EVENT_TRACK\": \"nodeAnimSyncEventsQueueSyncEventTrack\"}],\n"
         "  \"outputCPTables\": [[]],\n"
         "  \"semanticLookupTables\": [{\"nodeType\": 9, \"animSetStride\": 1, \"entries\": {\"RIG\": 0}},\n"
         "   {\"nodeType\": 1, \"entries\": {}}, {\"nodeType\": 117, \"entries\": {}},\n"
         "   {\"nodeType\": 104, \"animSetStride\": 2, \"entries\": {\"LOOP\": 0, \"SOURCE_ANIM\": 1, "
         "\"SOURCE_EVENT_TRACKS\": 2}}],\n"
         "  \"nodes\": [\n";
    j << "   {\"type\": 9, \"children\": [1], \"queuingTable\": 0, \"deleteInstance\": \"nodeNetworkDeleteInstance\",\n"
         "    \"updateConnections\": \"nodeShareUpdateConnectionsChildren\",\n"
         "    \"findGeneratingNode\": \"nodeNetworkFindGeneratingNodeForSemantic\",\n"
         "    \"attribs\": [{\"objectRef\": {\"type\": 21, \"id\": 100}}]},\n";
    j << "   {\"type\": 1, \"parent\": 0, \"flags\": 256, \"children\": [";
    for (size_t n = first; n < count; ++n)
        j << (n > first ? ", " : "") << n;
    j << "], \"queuingTable\": 1, \"deleteInstance\": \"nodeShareDeleteInstanceWithChildren\",\n"
         "    \"updateConnections\": \"nodeShareUpdateConnectionsChildren\",\n"
         "    \"findGeneratingNode\": \"filterNodeFindGeneratingNodeForSemantic\"}";
    for (size_t c = 0; c < settings.clips.size(); ++c) {
        const ClipNodeSpec& clip = settings.clips[c];
        j << ",\n   {\"type\": 104, \"parent\": 1, \"queuingTable\": 2, "
             "\"deleteInstance\": \"nodeShareDeleteInstanceNoChildren\",\n"
             "    \"updateConnections\": \"nodeShareUpdateConnectionsNULL\",\n"
             "    \"findGeneratingNode\": \"nodeAnimSyncEventsFindGeneratingNodeForSemantic\",\n"
             "    \"attribs\": [{\"bool\": true}, {\"sourceAnim\": {\"animation\": "
          << (2000 + c) << ", \"rigToAnimMap\": 301, \"format\": \"nsa\", \"duration\": " << Number(clip.duration)
          << ", \"endPosition\": " << Vec(clip.travel) << "}}, {\"sourceEventTracks\": {\"discrete\": [], "
          << "\"curve\": [], \"duration\": [";
        for (size_t t = 0; t < clipTracks[c].size(); ++t)
            j << (t ? ", " : "") << clipTracks[c][t];
        j << "]}}]}";
    }
    // These nodes and the behaviour nodes after them have neither children nor attributes; they
    // supply an id, a type and a name.
    for (size_t p = 0; p < settings.physicalNodes.size(); ++p)
        j << ",\n   {\"type\": 1, \"parent\": 1, \"flags\": 32, \"queuingTable\": 1, "
             "\"deleteInstance\": \"nodeShareDeleteInstanceNoChildren\", "
             "\"updateConnections\": \"nodeShareUpdateConnectionsNULL\"}";
    for (size_t b = 0; b < settings.behaviourNodes.size(); ++b)
        j << ",\n   {\"type\": 117, \"parent\": 1, \"queuingTable\": 1, "
             "\"deleteInstance\": \"nodeShareDeleteInstanceNoChildren\", "
             "\"updateConnections\": \"nodeShareUpdateConnectionsNULL\"}";
    j << "],\n  \"nodeNames\": [{\"id\": 0, \"name\": \"mainNetwork\"}";
    // The ids are counted again from 2 in the order the nodes were written; a different order here
    // would attach paths to the wrong nodes. Paths go into the JSON unescaped, so they must not
    // contain quotes or backslashes.
    size_t id = first;
    for (const ClipNodeSpec& clip : settings.clips)
        j << ", {\"id\": " << id++ << ", \"name\": \"" << clip.path << "\"}";
    for (const std::string& path : settings.physicalNodes)
        j << ", {\"id\": " << id++ << ", \"name\": \"" << path << "\"}";
    for (const std::string& path : settings.behaviourNodes)
        j << ", {\"id\": " << id++ << ", \"name\": \"" << path << "\"}";
    j << "],\n  \"messageNames\": [{\"id\": 0, \"name\": \"Invalid\"}]}}\n],\n";

    // The clips: the hip still, the joints at their bind offsets, the
    // trajectory moving linearly.
    j << "\"clips\": [";
    for (size_t c = 0; c < settings.clips.size(); ++c) {
        const ClipNodeSpec& clip = settings.clips[c];
        // Rounds to the nearest frame and adds one for the frame at time 0: 1.5 s gives 3 + 1 = 4
        // frames. Durations should be multiples of half a second, since 1.2 s gives 3 frames,
        // which span only 1 s. At least two frames are needed, because the trajectory below
        // divides by frames - 1.
        const int frames = static_cast<int>(clip.duration * kFrequency + 0.5f) + 1;
        j << (c ? ",\n" : "\n") << " {\"file\": \"clip" << c << ".nsa\", \"format\": \"nsa\", \"sampleFrequency\": 2, "
          << "\"frames\": " << frames << ", \"channels\": [{\"defaultPosition\": [0, 1, 0]}";
        for (const std::string& joint : joints)
            j << ", {\"defaultPosition\": " << Vec(JointOffset(joint)) << "}";
        j << "], \"trajectory\": {\"positions\": [";
        // The last frame lands exactly on clip.travel, the node's "endPosition". Four frames with
        // a travel of 3 along z stand at 0, 1, 2 and 3.
        for (int f = 0; f < frames; ++f)
            j << (f ? ", " : "") << Vec(clip.travel * (static_cast<float>(f) / static_cast<float>(frames - 1)));
        j << "]}}";
    }
    j << "]}\n";
    return j.str();
}

// Presents the fixture as a single network type. Folder and file name together must give the path
// the constructor writes the bundle to, and the caller's factory decides which cache class gets
// made.
class LoadedMainNetwork::Types final : public AnimNetworkTypeManager
{
public:
    explicit Types(CacheFactory factory) : m_factory(factory) {}
    int32_t GetNumTypes() const override { return 1; }
    const char* GetFolder(int32_t) const override { return "Media/RuntimeNetwork/BumbloTumbo/"; }
    const char* GetBundleFileName(int32_t) const override { return "BumbloTumbo.qmb"; }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t) override { return m_factory(); }

private:
    CacheFactory m_factory;
};

LoadedMainNetwork::LoadedMainNetwork(const MainNetworkSettings& settings, CacheFactory factory)
    : m_types(std::make_unique<Types>(factory))
{
    const std::filesystem::path res = m_temp.Path() / "res";
    std::filesystem::create_directories(res);
    KinetraTools::BundleDescription description;
    std::string error;
    if (!KinetraTools::readBundleDescription(MainNetworkJson(settings), description, error)) {
        // ADD_FAILURE records the failure but does not leave the function, hence the explicit
        // return before anything is written.
        ADD_FAILURE() << error;
        return;
    }
    const std::filesystem::path dir = res / "Media/RuntimeNetwork/BumbloTumbo";
    const KinetraTools::Bytes bundle = KinetraTools::writeBundle(description.assets);
    WriteFile(dir / "BumbloTumbo.qmb", bundle.data(), bundle.size());
    for (const KinetraTools::ClipFile& clip : description.clips)
        WriteFile(dir / clip.fileName, clip.bytes.data(), clip.bytes.size());
    // The files are in place before the file system starts, and the file system is up before
    // TavKinetra. No definition is loaded yet, which leaves a test room to call WriteResource
    // first.
    TavFile::SetResourceDirectory(res.c_str());
    TavFile::InitialiseFileSystem();
    TavKinetra::Initialise(nullptr);
}

void LoadedMainNetwork::WriteResource(const std::string& path, const std::string& text)
{
    WriteFile(m_temp.Path() / "res" / path, text.data(), text.size());
}

std::string LoadedMainNetwork::ResourcePath(const std::string& path) const
{
    return (m_temp.Path() / "res" / path).string();
}

AnimNetworkDef* LoadedMainNetwork::Definition() const
{
    // Loads on the first call and reuses the result afterwards. If loading yields no definition
    // the result is null, and the next call tries again.
    if (!TavKinetra::GetNetworkDefinition(0))
        TavKinetra::LoadNetworkDefinitions(*m_types);
    return TavKinetra::GetNetworkDefinition(0);
}

AnimNetworkCache* LoadedMainNetwork::Cache() const
{
    // Asking for the cache also triggers the load.
    AnimNetworkDef* definition = Definition();
    return definition ? definition->GetCache() : nullptr;
}

LoadedMainNetwork::~LoadedMainNetwork()
{
    // Undoes the constructor in reverse, with the definitions released while TavKinetra still
    // runs. The members are destroyed only after this body, so the type manager and the temporary
    // folder outlast the unloading.
    TavKinetra::UnloadNetworkDefinitions();
    TavKinetra::Shutdown();
    TavFile::ShutdownFileSystem();
}

} // namespace AnimTesting
