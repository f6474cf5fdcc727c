// Uneven terrain per frame for a two-legged rig: the network of a clip under
// the basic or the predictive uneven-terrain node, whose two ray casts per
// frame go into a Bullet-backed scene (a ground and a step under one foot),
// against the same network with the node passing its child's pose through
// (the plain baseline: clip sampling and the network update alone). The clip
// carries a sync track and a foot-plant track per leg in every variant.

#include "IKNetworkFixture.h"
#include "IKNodes/NodeUnevenTerrain.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

using namespace platform::physics;

constexpr float kStep = 1.0f / 60.0f;

// Ray casts of the controller interface into the physics layer's scene.
class SceneController : public KR::CharacterControllerInterface
{
public:
    // Keeps only a reference, so the scene must outlive the controller.
    explicit SceneController(const Scene& scene) : m_scene(scene) {}
    void resetRequestedProperties() override {}
    // Turns a start and a delta into the unit direction and length the scene takes: a delta of (0,
    // -2, 0) becomes direction (0, -1, 0) with length 2. On a zero delta, which could not be
    // normalised, or on a miss it returns false and leaves the outputs untouched, so a caller must
    // test the result before reading them.
    bool castRay(const QMP::Vector3& start, const QMP::Vector3& delta, float& outDistance,
                 QMP::Vector3& outHitPosition, QMP::Vector3& outHitNormal, QMP::Vector3& outHitVelocity,
                 KR::Network*) override
    {
        const float length = delta.magnitude();
        if (length <= 0.0f)
            return false;
        const QMP::Vector3 dir = delta * (1.0f / length);
        QueryHit hit;
        if (!m_scene.raycastSingle({start.x, start.y, start.z}, {dir.x, dir.y, dir.z}, length, HitFlag::Default, hit))
            return false;
        outDistance = hit.distance;
        outHitPosition = QMP::Vector3(hit.position.x, hit.position.y, hit.position.z, 0.0f);
        outHitNormal = QMP::Vector3(hit.normal.x, hit.normal.y, hit.normal.z, 0.0f);
        // Both bodies in the scene are static, so a hit point has no velocity.
        outHitVelocity = QMP::Vector3(0, 0, 0, 0);
        return true;
    }

private:
    const Scene& m_scene;
};

struct TerrainScene
{
    // Declaration order matters: the scene and the material are created through physics, which
    // must be initialised first.
    Physics* physics = createBulletPhysics();
    Scene* scene = physics->createScene({});
    Material* material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    TerrainScene()
    {
        // The half height of 0.5 around y = -0.5 puts the top of the ground at y = 0.
        RigidStatic* ground = physics->createRigidStatic(Transform{Vec3{0, -0.5f, 0}});
        ground->createShape(BoxGeometry{{10.0f, 0.5f, 10.0f}}, *material);
        scene->addActor(*ground);
        // The centre is at y = -0.46, so the top stands 0.04 above the ground. The box covers x
        // from 0 to 1, which leaves negative x on the flat ground.
        RigidStatic* step = physics->createRigidStatic(Transform{Vec3{0.5f, 0.04f - 0.5f, 0}});
        step->createShape(BoxGeometry{{0.5f, 0.5f, 1.0f}}, *material);
        scene->addActor(*step);
    }
    ~TerrainScene() { physics->release(); }
};

// Fills the chain attribute for the two-legged rig and turns it into text through fixedAttrib. The
// empty braces matter: a field not assigned here goes out as zero.
std::string fixedChain()
{
    KR::AttribDataUnevenTerrainChain c{};
    c.m_typeID = KR::AttribDataUnevenTerrainChain::kTypeID;
    c.m_hipsIndex = 1;
    c.m_hipsAdjust = 1;
    c.m_hipsSpeedLimit = c.m_hipsAccelLimit = 1;
    c.m_hipsMaxSpeed = 2.0f;
    c.m_hipsMaxAccel = 20.0f;
    c.m_maxLegExtension = 0.99f;
    c.m_ankleSpeedLimit = c.m_ankleAccelLimit = c.m_ankleAngSpeedLimit = c.m_ankleAngAccelLimit = 1;
    c.m_ankleMaxSpeed = 3.0f;
    c.m_ankleMaxAccel = 30.0f;
    c.m_ankleMaxAngSpeed = 10.0f;
    c.m_ankleMaxAngAccel = 100.0f;
    c.m_penetrationFix = 1;
    // The angles are stored as cosines, so the larger angle gives the smaller number: 0.5 rad is
    // about 0.878 and 0.8 rad about 0.697.
    c.m_cosAlignClamp = std::cos(0.5f);
    c.m_cosAlignIgnore = std::cos(0.8f);
    c.m_footLiftFraction = 0.5f;
    c.m_numLegs = 2;
    c.m_legsOffset = 80;
    // One row a leg: hip, knee, then two foot joints. With the hips at 1 the chain uses channels 1
    // to 9, which fits the ten rigChannels set in runNetwork.
    const uint32_t joints[2][4] = {{2, 3, 4, 5}, {6, 7, 8, 9}};
    for (int l = 0; l < 2; ++l)
    {
        c.m_legs[l].m_kneeAxis = QMP::Vector3(1, 0, 0, 0);
        c.m_legs[l].m_hipIndex = joints[l][0];
        c.m_legs[l].m_kneeIndex = joints[l][1];
        c.m_legs[l].m_footIndices[0] = joints[l][2];
        c.m_legs[l].m_footIndices[1] = joints[l][3];
        c.m_legs[l].m_numFootJoints = 2;
    }
    return iktest::fixedAttrib(c);
}

std::string fixedPredictionDef()
{
    KR::AttribDataUnevenTerrainPredictionDef d{};
    d.m_typeID = KR::AttribDataUnevenTerrainPredictionDef::kTypeID;
    d.m_maxGradient = 1.0f;
    d.m_lateralRatio = 0.5f;
    d.m_minLandingDistance = 0.05f;
    // The field is given an offset in place of an address, so its eight bytes are copied in raw,
    // whatever the field's type.
    const uint64_t offset = KR::AttribDataUnevenTerrainPredictionDef::kTrackIDsOffset;
    std::memcpy(&d.m_trackIDs, &offset, sizeof(offset));
    // These are the runtimeID values of the LeftPlant and RightPlant tracks in runNetwork; change
    // both places together.
    d.m_trackIDStorage[0] = 1;
    d.m_trackIDStorage[1] = 2;
    return iktest::fixedAttrib(d);
}

enum class Variant
{
    Plain,
    Basic,
    Predictive,
};

// Builds the library, bundle, scene and network from nothing, times the frames and takes it all
// down again, so a run hands no network on to the next. The rig, clip, tracks and chain are the
// same each time; the queuing table, update function, inputs and prediction definition depend on
// the variant.
void runNetwork(benchmark::State& state, Variant variant)
{
    iktest::IKNodeSpec spec;
    // Each table maps something the network may ask for to the function that queues it. Plain
    // sends TRANSFORM_BUFFER straight to the child, so no uneven-terrain work is queued.
    // Predictive also passes the clip's time, sync track and duration tracks up, which Basic
    // leaves out.
    spec.queuingTable = variant == Variant::Basic ? R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodeBasicUnevenTerrainQueueTransformBuffs",
            "UNEVEN_TERRAIN_IK_SETUP": "nodeBasicUnevenTerrainQueueIKSetupTransforms",
            "UNEVEN_TERRAIN_FOOT_LIFTING_TARGET": "nodeBasicUnevenTerrainQueueFootLiftingTargets",
            "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"})"
                        : variant == Variant::Predictive ? R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TIME_POS": "queuePassThroughChild0",
            "SYNC_EVENT_TRACK": "queuePassThroughChild0",
            "DURATION_EVENT_TRACK_SET": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "nodePredictiveUnevenTerrainQueueTransformBuffs",
            "UNEVEN_TERRAIN_IK_SETUP": "nodePredictiveUnevenTerrainQueueIKSetup",
            "UNEVEN_TERRAIN_PREDICTION_STATE": "nodePredictiveUnevenTerrainQueueIKSetup",
            "UNEVEN_TERRAIN_FOOT_LIFTING_TARGET": "nodePredictiveUnevenTerrainQueueFootLiftingTargets",
            "NODE_SPECIFIC_STATE_2": "nodePredictiveUnevenTerrainQueueFootLiftingTargets",
            "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"})"
                                                         : R"({"UPDATE_TIME_POS": "queuePassThroughChild0",
            "TRANSFORM_BUFFER": "queuePassThroughChild0",
            "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0"})";
    // Plain and Basic share this function and the same inputs, so what sets them apart is the
    // queuing table alone.
    spec.updateConnections = variant == Variant::Predictive ? "nodePredictiveUnevenTerrainUpdateConnections"
                                                            : "nodeShareUpdateConnections1Child2OptionalInputCP";
    spec.inputCPs = variant == Variant::Predictive ? "[[65535, 0], [65535, 0], [65535, 0]]" : "[[65535, 0], [65535, 0]]";
    if (variant == Variant::Predictive)
    {
        spec.extraNodeAttrib = fixedPredictionDef();
        spec.extraNodeSemantic = "UNEVEN_TERRAIN_PREDICTION_DEF";
    }
    // A fragment to be joined to further assets, hence the trailing comma. The asset IDs are the
    // ones sourceEventTracks lists below, so they must change together.
    spec.extraAssets = R"({"id": 401, "eventTrack": {"kind": "discrete", "name": "Sync",
            "events": [{"start": 0.0}, {"start": 0.25}, {"start": 0.5}, {"start": 0.75}]}},
        {"id": 400, "eventTrack": {"kind": "duration", "name": "LeftPlant", "runtimeID": 1,
            "events": [{"start": 0.0, "length": 0.2}]}},
        {"id": 402, "eventTrack": {"kind": "duration", "name": "RightPlant", "runtimeID": 2,
            "events": [{"start": 0.49, "length": 0.2}]}},)";
    spec.sourceEventTracks = R"({"discrete": [401], "duration": [400, 402]})";
    spec.sourceQueuing = R"(
        "SAMPLED_EVENTS_BUFFER": "nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack",
        "DURATION_EVENT_TRACK_SET": "nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack",)";
    KR::AttribDataUnevenTerrainSetup setup{};
    setup.m_typeID = KR::AttribDataUnevenTerrainSetup::kTypeID;
    setup.m_upAxis = QMP::Vector3(0, 1, 0, 0);
    spec.setupAttrib = iktest::fixedAttrib(setup);
    spec.chainAttrib = fixedChain();
    spec.rig = iktest::legsRig();
    spec.rigChannels = 10;

    // Installed before initLibrary and removed after termLibrary, so the extension is in place for
    // as long as the library is open.
    KR::installNodeLibraryExtension(&KR::getIKNodeLibrary());
    KR::Manager::initLibrary();
    // Queuing tables refer to functions by name, so these two are registered before the bundle is
    // loaded.
    KR::Manager::registerQueuingFn(iktest::queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
    KR::Manager::registerUpdateNodeConnectionsFn(iktest::updateConnectionsRequestingIK,
                                                 "testUpdateConnectionsRequestingIK");
    KR::Manager::allocateSemanticTables();
    KR::Dispatcher* dispatcher = KR::DispatcherBasic::create();
    KR::registerCoreTasks(dispatcher);
    KR::registerCoreAttribSemanticsWithNames();
    KinetraTools::LoadedBundle bundle;
    std::string error;
    if (!bundle.load(iktest::description(spec), error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    bundle.serveClips(42);
    auto* def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1));
    def->loadAnimationsForAnimSet(0);
    // Two lifetimes: the temporary heap is emptied at the start of each frame, while the
    // persistent allocator is left alone until the teardown.
    QMP::FastHeapAllocator* temp = QMP::FastHeapAllocator::create(512 * 1024);
    QMP::FreelistMemoryAllocator* persistent = QMP::FreelistMemoryAllocator::create();
    TerrainScene scene;
    SceneController controller(*scene.scene);
    KR::Network* net = KR::Network::create(def, dispatcher, temp, persistent, &controller);
    net->addPostUpdateAccess(1, KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 3, true);
    net->setCharacterOnGround(1);

    auto frame = [&] {
        // Anything the last frame left in temporary memory is gone after this, so a frame's
        // results have to be read before the next one starts.
        temp->reset();
        net->startUpdate(kStep, false, true, true, false);
        // Repeats until update returns 0. The cap of eight calls keeps a network that never gets
        // there from hanging the benchmark. The work is done in the condition, so the body is
        // empty.
        for (int i = 0; i < 8 && net->update(nullptr) != 0; ++i)
        {
        }
    };
    // Thirty steps of 1/60 s, half a second of simulated time, run untimed so that first-frame
    // work stays out of the result.
    for (int i = 0; i < 30; ++i)
        frame();
    for (auto _ : state)
    {
        frame();
        // Uses the frame's pose so that the compiler cannot drop it; the cost of fetching it falls
        // inside the timing of all three variants.
        benchmark::DoNotOptimize(net->getRootTransformsWithBindPoseFill());
    }

    // The network goes first, since it was created with the definition, allocators, dispatcher and
    // controller; the library is closed after them.
    net->destroy();
    def->unloadAnimationsForAnimSet(0);
    QMP::FreelistMemoryAllocator::destroy(persistent);
    QMP::FastHeapAllocator::destroy(temp);
    dispatcher->destroy();
    KR::Manager::termLibrary();
    KR::installNodeLibraryExtension(nullptr);
}

void PlainNetworkFrame(benchmark::State& state)
{
    runNetwork(state, Variant::Plain);
}

void UnevenTerrainFrame(benchmark::State& state)
{
    runNetwork(state, Variant::Basic);
}

void PredictiveUnevenTerrainFrame(benchmark::State& state)
{
    runNetwork(state, Variant::Predictive);
}

} // namespace

// The plain row is the baseline: taking it from either of the others leaves roughly what that
// terrain node adds, its ray casts included.
BENCHMARK(PlainNetworkFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnevenTerrainFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PredictiveUnevenTerrainFrame)->Unit(benchmark::kMicrosecond);
