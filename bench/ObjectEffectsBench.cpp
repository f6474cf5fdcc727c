// The object effects of 200 world objects and 2,000 falling particles,
// each against a plain loop doing the same writes in the same run.
//
// Pairs (run with --benchmark_filter=ObjectEffects or =Falling):
//   BM_ObjectEffectsSets        200 effect sets, each with the wear pulse
//                               ("Pulse-Damaged", its object at rest) and a
//                               "*" DiffuseEffect with one vector override,
//                               each held and updated by its owner (as an
//                               object renderer holds its set), the usage
//                               record found through the owner's slot and
//                               watched (it tells the set of its changes)
//   BM_ObjectEffectsDirect      the same vector written straight into the
//                               same owners' four materials
//   BM_ObjectEffectsPackedDirect
//                               the same writes into 200 objects' materials
//                               packed in one array (no owners around
//                               them: a floor, not a pair)
//   BM_ObjectEffectsRenderers   the same two effects on 200 object renderers
//                               drawing a four-material model through the
//                               courtyard's material renderer (headless GL)
//   BM_ObjectEffectsRenderersDirect
//                               the same vector written straight into each
//                               instance's four materials' parameter blocks
//   BM_FallingParticles         2,000 snow particles updated and their
//                               quads filled
//   BM_FallingPlainIntegration  2,000 positions integrated by velocity and
//                               written as four vertices each
// The ratio is each first row's time over its pair's. Measure in a Release
// build.

#include "GLContext.h"
#include "Particle/ParticleEffect.h"
#include "Particle/ParticleEffectFalling.h"
#include "Renderable/GameRenderable.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Renderable/RenderObject/VFX/RenderObjectEffect.h"

#include "GameWorldSpec.h"
#include "ObjectUsage.h"
#include "Tav3d.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dMaterialRenderer.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dPrimitives.h"
#include "TavAppStartUp.h"
#include "TavGraphicsDevice.h"
#include "TavModelWriter.h"
#include "TavShaderManager.h"
#include "TavFile.h"
#include "TavJSON.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Compares the cost of running object effects and falling particles with bare loops that write
// similar data. SetScene gives stand-alone owners an effect set each, while RendererScene does the
// same through real object renderers on an offscreen graphics context. The effect benchmarks time
// only the sets' Update calls, and their direct counterparts build the same scene but write the
// vector by hand, so memory layout is alike. Scenes are set up and torn down outside the timed
// loops, and teardown releases the effect users before the shared effects and services they depend
// on.
constexpr int kObjects = 200;
// The direct writes, the owners' storage and the readiness check of RendererScene all rely on this
// count.
constexpr int kMaterials = 4;

// An object's four materials' vector parameters.
struct Materials {
    float values[kMaterials][4] = {};
};

// Minimal owner that stores the effects' vector writes in plain memory. usageAddress points into
// the object itself, so an owner must stay where it was made; SetScene therefore keeps each behind
// a unique_ptr, and growing the list does not move it.
class BenchOwner : public RenderObjectEffectOwner {
public:
    // Only the exact pattern "*" writes, and it fills all four materials whatever the parameter's
    // name. The loop variable is a reference to an array, so sizeof m is the full 16 bytes and not
    // a pointer's size.
    void SetMaterialVector(const char* pattern, const char*, const float value[4]) override
    {
        if (pattern[0] == '*' && pattern[1] == 0)
            for (auto& m : materials.values)
                std::memcpy(m, value, sizeof m);
    }
    void SetMaterialFloat(const char*, const char*, float) override {}
    // Where the two setters above write.
    bool GetMaterialSlots(const char* pattern, const char*, int32_t size, std::vector<uint8_t*>& out) override
    {
        // Hands out one pointer per material, for four-float values under "*" only. Any other
        // request still returns true but adds no slots, which matches the setters, as they write
        // nothing for it either. The pointers hold as long as the owner lives.
        if (size == 4 && pattern[0] == '*' && pattern[1] == 0)
            for (auto& m : materials.values)
                out.push_back(reinterpret_cast<uint8_t*>(m));
        return true;
    }
    void GetWorldCentre(GameRenderBounds& out) const override { out = GameRenderBounds{}; }
    int32_t SetObjectAnimation(GameRenderObjectAnimation*, int32_t) override { return 2; }
    const ObjectUsage* GetUsage() const override { return &usage; }
    // As a world object keeps it.
    const ObjectUsage* const* GetUsageSlot() const override { return &usageAddress; }
    bool HasWorldObject() const override { return true; }
    // This and the queries below answer false and leave their output arrays untouched, so callers
    // must not read them.
    bool GetShapeWorldPosition(const char*, float[3]) const override { return false; }
    bool GetViewerPosition(float[3]) const override { return false; }
    bool GetEntityBounds(float[3], float[3]) const override { return false; }
    bool GetActorWorldMatrix(const char*, float[16]) const override { return false; }
    bool GetGrabPoint(float[3], float[3]) const override { return false; }
    bool GetEntityPosition(float[3]) const override { return false; }
    GameRenderable* GetOwnerRenderable() override { return nullptr; }
    Tav3dDatabase* GetOwnerAsset() const override { return nullptr; }

    Materials materials;
    // Stays constant during the run, which keeps the object at rest.
    ObjectUsage usage{10.0f, 8.0f, 0, nullptr};
    const ObjectUsage* usageAddress = &usage;
    // Held by the owner, as an object renderer holds its set.
    std::optional<RenderObjectEffectSet> effects;
};

// Points resource, documents and cache lookups at one scratch folder, so benchmarks using it do
// not touch the real content. One instance at a time should exist, because the folder and the file
// system state are shared.
struct FileSystem {
    FileSystem()
    {
        root = std::filesystem::temp_directory_path() / "object_effects_bench";
        std::filesystem::create_directories(root);
        TavFile::SetResourceDirectory(root.c_str());
        TavFile::SetDocumentsDirectory(root.c_str());
        TavFile::SetCacheDirectory(root.c_str());
        TavFile::InitialiseFileSystem();
    }
    ~FileSystem()
    {
        // The file system is shut down before its folder is deleted from under it.
        TavFile::ShutdownFileSystem();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
};

// 200 owners, each with its effect set, made one after the other as the
// world makes its objects' renderers.
struct SetScene {
    // Sets up the default effects first: the record below defines only "Tint", so "Pulse-Damaged"
    // has to come from the defaults.
    SetScene()
    {
        RenderObjectEffect::InitialiseDefaultEffects();
        TavJSON document;
        // ActivateOnInit starts the tint without a call. Its value is the same vector the direct
        // loops write, so both sides end with equal material contents.
        const char* text = R"([{"Name": "Tint", "DiffuseEffect": {"ActivateOnInit": true,
                                "Vector": [{"Value": [1, 0.5, 0.25, 1], "Name": "DIFFUSE_BLEND_COLOUR"}]}}])";
        document.Parse(text, std::strlen(text));
        record.Load(document.GetRoot());
        for (int i = 0; i < kObjects; ++i) {
            owners.push_back(std::make_unique<BenchOwner>());
            // The set is given the addresses of its owner and of the shared record, so both must
            // outlive it.
            owners.back()->effects.emplace(owners.back().get(), &record);
            owners.back()->effects->SetEffectActive("Pulse-Damaged", 1);
        }
    }
    // Drops the sets first, while the record, the owners and the default effects they were built
    // on still exist. Only then are the record's templates and the defaults released.
    ~SetScene()
    {
        for (auto& owner : owners)
            owner->effects.reset();
        record.templates.clear();
        RenderObjectEffect::DeinitialiseDefaultEffects();
    }

    // Declared first and so destroyed last: the file system stays up until the owners and the
    // record are gone.
    FileSystem files;
    RenderObjectEffectsRecord record;
    std::vector<std::unique_ptr<BenchOwner>> owners;
};

void BM_ObjectEffectsSets(benchmark::State& state)
{
    SetScene scene;
    for (auto _ : state) {
        for (auto& owner : scene.owners)
            owner->effects->Update(1.0f / 30.0f);
        // Reads the last owner's last material, so the compiler must treat the writes as used.
        benchmark::DoNotOptimize(scene.owners[kObjects - 1]->materials.values[3][0]);
    }
}
BENCHMARK(BM_ObjectEffectsSets);

void BM_ObjectEffectsDirect(benchmark::State& state)
{
    // Builds the full effect scene although no set is updated, so that the owners lie in memory as
    // they do for BM_ObjectEffectsSets.
    SetScene scene;
    const float value[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    for (auto _ : state) {
        for (auto& owner : scene.owners)
            for (auto& m : owner->materials.values)
                std::memcpy(m, value, sizeof m);
        benchmark::DoNotOptimize(scene.owners[kObjects - 1]->materials.values[3][0]);
    }
}
BENCHMARK(BM_ObjectEffectsDirect);

void BM_ObjectEffectsPackedDirect(benchmark::State& state)
{
    // Each object is 4 * 4 floats, or 64 bytes, so the 200 of them form one run of 12,800 bytes
    // that the loop walks in order.
    std::vector<Materials> objects(kObjects);
    const float value[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    for (auto _ : state) {
        for (Materials& object : objects)
            for (auto& m : object.values)
                std::memcpy(m, value, sizeof m);
        benchmark::DoNotOptimize(objects[kObjects - 1].values[3][0]);
    }
}
BENCHMARK(BM_ObjectEffectsPackedDirect);

// 200 object renderers of a four-material cube under the courtyard's
// material renderer, each with the effect set of BM_ObjectEffectsSets.
struct RendererScene {
    // Any step that fails returns early and leaves ready false, which the benchmarks turn into a
    // skip. The services start in a fixed order, graphics device, file system, shaders, engine,
    // then default effects, and the destructor stops them in reverse.
    RendererScene()
    {
        context = platform::gl::Context::Create(platform::gl::Api::GLES2);
        if (!context || !platform::gl::Context::SetCurrent(context.get()))
            return;
        // A 16 by 16 offscreen target is enough, as the benchmarks update effects and draw nothing
        // in their loops.
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 16, 16);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        TavBackBufferDesc desc;
        desc.framebuffer = framebuffer;
        desc.colourRenderbuffer = colour;
        desc.depthFormat = 66;
        TavGraphicsDevice::Initialise(desc);
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        const std::string cache = "/tmp/tav_object_effects_bench_cache";
        TavFile::SetCacheDirectory(cache.c_str());
        TavFile::SetDocumentsDirectory(cache.c_str());
        TavFile::InitialiseFileSystem();
        TavShaderManager::Initialise(1.0, 1.0);
        Tav3d::Initialise();
        RenderObjectEffect::InitialiseDefaultEffects();
        renderer =
            Tav3dMaterialsRenderManager::CreateRendererFromFile("Media/Environment/Courtyard/CourtyardRenderer.json");
        if (!renderer)
            return;
        tavmodel::Model model;
        tavmodel::Mesh mesh = tavmodel::MakeCube("cube", 0.5f, -1);
        // Pads the cube's material list with copies of its first entry until it has four.
        while (mesh.materials.size() < kMaterials)
            mesh.materials.push_back(mesh.materials[0]);
        // Gives the copies distinct names, PART0 to PART3, so they are separate materials by name.
        for (size_t i = 0; i < mesh.materials.size(); ++i)
            mesh.materials[i].name = "PART" + std::to_string(i);
        model.meshes.push_back(mesh);
        tavmodel::Scene scene;
        scene.name = "ENVIRONMENT";
        scene.mesh = 0;
        model.scenes.push_back(scene);
        std::vector<uint8_t> bytes;
        std::string error;
        if (!tavmodel::WriteModel(model, &bytes, &error))
            return;
        database = Tav3dDatabase::CreateFromMemory(nullptr, "bench.bof", bytes, Tav3dDatabase::kFlagPlainFile);
        if (!database)
            return;
        TavJSON document;
        const char* text = R"([{"Name": "Tint", "DiffuseEffect": {"ActivateOnInit": true,
                                "Vector": [{"Value": [1, 0.5, 0.25, 1], "Name": "DIFFUSE_BLEND_COLOUR"}]}}])";
        document.Parse(text, std::strlen(text));
        record.Load(document.GetRoot());
        // The vector's place in a parameter block is looked up by name and not assumed. A negative
        // id matches nothing in the loop below, so offset keeps its -1 and setup stops there.
        const int32_t id = Tav3dMaterialsRenderManager::GetAttributeNameIndex("DIFFUSE_BLEND_COLOUR", 0);
        for (const Tav3dExposedAttribute& a : renderer->exposedAttributes)
            if (id >= 0 && a.nameId == id)
                offset = static_cast<int32_t>(a.offset);
        if (offset < 0)
            return;
        for (int i = 0; i < kObjects; ++i) {
            renderers.push_back(std::make_unique<GameRenderObject>(database, nullptr, true, "bench", &record));
            renderers.back()->SetEffectActive("Pulse-Damaged", RenderObjectEffect::kPlayOnce);
            Tav3dInstance* instance = renderers.back()->GetFirstInstance(0);
            // blocks counts on four materials per object, so an instance with another number ends
            // setup.
            if (!instance || instance->materialCount != kMaterials)
                return;
            // A material without a parameter block is skipped, which leaves the list short and
            // makes the check after the loop fail.
            for (uint8_t* block : instance->materialParameters)
                if (block)
                    blocks.push_back(block + offset);
        }
        // Expects 200 * 4 = 800 addresses. Only then may the benchmarks read blocks.back() and
        // take the writes as complete.
        ready = blocks.size() == static_cast<size_t>(kObjects * kMaterials);
    }
    // The object renderers go first because they use the database, the record and the default
    // effects. The GL objects are deleted while the context is still current, and the context is
    // released last; the unique_ptr then destroys it after this body.
    ~RendererScene()
    {
        renderers.clear();
        Tav3dDatabase::Destroy(database);
        Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
        if (context) {
            RenderObjectEffect::DeinitialiseDefaultEffects();
            Tav3d::Shutdown();
            TavShaderManager::Shutdown();
            TavFile::ShutdownFileSystem();
            TavGraphicsDevice::Shutdown();
            glDeleteRenderbuffers(1, &colour);
            glDeleteFramebuffers(1, &framebuffer);
            platform::gl::Context::SetCurrent(nullptr);
        }
    }

    std::unique_ptr<platform::gl::Context> context;
    GLuint framebuffer = 0, colour = 0;
    Tav3dMaterialRenderer* renderer = nullptr;
    Tav3dDatabase* database = nullptr;
    RenderObjectEffectsRecord record;
    std::vector<std::unique_ptr<GameRenderObject>> renderers;
    // Each instance's materials' DIFFUSE_BLEND_COLOUR, in object order.
    std::vector<uint8_t*> blocks;
    // Byte offset of the blend colour inside a material's parameter block; -1 until the renderer
    // is found to expose it.
    int32_t offset = -1;
    bool ready = false;
};

void BM_ObjectEffectsRenderers(benchmark::State& state)
{
    RendererScene scene;
    if (!scene.ready) {
        state.SkipWithError("no headless GL context or material renderer");
        return;
    }
    for (auto _ : state) {
        // Advances the effects by a thirtieth of a second without drawing, so the time is that of
        // the effect update and its parameter writes.
        for (auto& renderer : scene.renderers)
            renderer->GetEffects().Update(1.0f / 30.0f);
        benchmark::DoNotOptimize(scene.blocks.back()[0]);
    }
}
BENCHMARK(BM_ObjectEffectsRenderers);

void BM_ObjectEffectsRenderersDirect(benchmark::State& state)
{
    RendererScene scene;
    if (!scene.ready) {
        state.SkipWithError("no headless GL context or material renderer");
        return;
    }
    const float value[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    for (auto _ : state) {
        // The addresses already include the offset, so the loop is 800 copies of 16 bytes with no
        // lookup.
        for (uint8_t* block : scene.blocks)
            std::memcpy(block, value, sizeof value);
        benchmark::DoNotOptimize(scene.blocks.back()[0]);
    }
}
BENCHMARK(BM_ObjectEffectsRenderersDirect);

constexpr int kParticles = 2000;

void BM_FallingParticles(benchmark::State& state)
{
    // Must outlive the effect, which is destroyed explicitly at the end of the function, before
    // this local goes.
    FileSystem files;
    ParticleEffectFallingDesc desc;
    desc.name = TavStringT("Snow");
    desc.maxParticles = kParticles;
    desc.centre[1] = 5.0f;
    desc.extents[0] = desc.extents[1] = desc.extents[2] = 10.0f;
    desc.minScale = 0.05f;
    desc.maxScale = 0.1f;
    desc.maxSpeed = 2.0f;
    desc.maxSpinSpeed = 3.0f;
    // The 200 steps that follow cover 200 / 30, about 6.7 seconds of simulated time, and are not
    // measured.
    ParticleEffectFalling* snow = ParticleEffectFalling::CreateSnow(desc);
    // Warm: most particles in the air.
    for (int i = 0; i < 200; ++i)
        snow->Update(1.0f / 30.0f);
    for (auto _ : state) {
        // Vertices are filled after the update so that they show this step's positions; both are
        // part of the measured time.
        snow->Update(1.0f / 30.0f);
        snow->FillVertices();
        benchmark::DoNotOptimize(snow->GetVertices()[0].x);
    }
    ParticleEffect::Destroy(snow);
}
BENCHMARK(BM_FallingParticles);

void BM_FallingPlainIntegration(benchmark::State& state)
{
    // Four floats are kept per particle though only three are integrated. The first step takes y
    // from 1 to 1 - 0.5 / 30, about 0.983.
    std::vector<float> positions(kParticles * 4, 1.0f), velocities(kParticles * 4, -0.5f);
    // Allocated once, four vertices for each of the 2,000 particles, so the timed loop does no
    // allocation.
    std::vector<Tav3dPrimitiveVertex> vertices(kParticles * 4);
    for (auto _ : state) {
        for (int i = 0; i < kParticles; ++i) {
            float* p = &positions[static_cast<size_t>(i) * 4];
            const float* v = &velocities[static_cast<size_t>(i) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] += v[k] * (1.0f / 30.0f);
            // The corner's low bit picks the side in x and the next bit the side in z. Corner 1
            // lies at +0.05, -0.05 and corner 2 at -0.05, +0.05, which gives a flat square 0.1
            // wide around the position.
            for (int corner = 0; corner < 4; ++corner) {
                Tav3dPrimitiveVertex& out = vertices[static_cast<size_t>(i) * 4 + corner];
                out.x = p[0] + (corner & 1 ? 0.05f : -0.05f);
                out.y = p[1];
                out.z = p[2] + (corner & 2 ? 0.05f : -0.05f);
                out.alpha = 1.0f;
            }
        }
        benchmark::DoNotOptimize(vertices[0].x);
    }
}
BENCHMARK(BM_FallingPlainIntegration);

} // namespace

// The BENCHMARK lines register their functions before main starts; this main then runs those that
// match the command line's filter.
BENCHMARK_MAIN();
