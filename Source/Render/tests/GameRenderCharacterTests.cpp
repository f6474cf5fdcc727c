// The character renderer: the suit's material colours, the 13-frame XP flash,
// the fresnel parameters, preloading and swapping suits with their joint
// mapping.

#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "Renderable/RenderObject/GameRenderJointMapping.h"

#include "AssetWriter.h"
#include "NetworkDefWriter.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "Tav3dTestPointers.h"
#include "TavModelWriter.h"
#include "TavShaderManager.h"

#include "KR/AnimRigDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using tav3dtest::DatabasePtr;
using tav3dtest::InstancePtr;

// Every material write in order, as "MATERIAL.PARAMETER".
class RecordingMaterials : public SuitMaterialTarget {
public:
    // SetFloat fills only value[0], so the zero initialisers make the other three components read
    // as 0 for a float write.
    struct Write {
        std::string name;
        float value[4] = {};
    };
    void SetVector(const char* material, const char* parameter, const float value[4]) override
    {
        Write& w = writes.emplace_back();
        w.name = std::string(material) + "." + parameter;
        // The size comes from the member array, 16 bytes. The parameter of the same spelling is
        // only a pointer, and its sizeof would copy too little or too much.
        std::memcpy(w.value, value, sizeof(w.value));
    }
    void SetFloat(const char* material, const char* parameter, float value) override
    {
        Write& w = writes.emplace_back();
        w.name = std::string(material) + "." + parameter;
        w.value[0] = value;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Write& w : writes)
            names.push_back(w.name);
        return names;
    }
    // Returns the first write of that name, or null if there was none. A later write of the same
    // name is not seen, and the pointer goes stale when another write grows the vector.
    const Write* Find(const std::string& name) const
    {
        for (const Write& w : writes)
            if (w.name == name)
                return &w;
        return nullptr;
    }
    std::vector<Write> writes;
};

// The outfit table: 0 plain (not customisable), 1 customisable, 2 a suit
// without the "ENVIRONMENT" node, 3 a file that does not load.
std::vector<OutfitEntry> g_outfits;
// One entry per request in call order: the bare path, or the path with ",keep" when a persistent
// load was asked for.
std::vector<std::string> g_assetCalls;
int g_purges = 0;
bool g_lowEnd = false;
int32_t g_profileOutfit = 0;
// Owns the suit models. Instances made from them live in FakeBody and must be released first.
std::map<std::string, DatabasePtr> g_assets;
// Borrowed: it points into the fixture's rigBytes, which has to outlive each use of it.
const KR::AnimRigDef* g_rig = nullptr;
bool g_hasCharacter = true;
UniformColour g_suit, g_belt, g_headband;
// Holds pointers to the three colours above, not copies, so a test normally changes only its
// outfit index.
SuitCustomisation g_record;

// The request is logged before the lookup, so a load that fails is recorded too. The lookup uses
// find, because operator[] would add an empty entry for an unknown path.
Tav3dDatabase* GetAsset(const char* path, bool persistent)
{
    g_assetCalls.push_back(std::string(path) + (persistent ? ",keep" : ""));
    auto found = g_assets.find(path);
    return found == g_assets.end() ? nullptr : found->second.get();
}

// Builds a one-scene model in memory with a two-joint skeleton. The scene's name is the argument,
// which is how a suit with or without the "ENVIRONMENT" node is made.
DatabasePtr MakeSuit(const char* root)
{
    tavmodel::Model model;
    tavmodel::Scene scene;
    scene.name = root;
    for (const char* name : {"hips", "spine"}) {
        tavmodel::Joint joint;
        joint.name = name;
        // The skeleton is still empty for "hips", which becomes the root with parent -1. "spine"
        // then gets parent 0, the index of "hips".
        joint.parent = scene.skeleton.empty() ? -1 : 0;
        scene.skeleton.push_back(joint);
    }
    model.scenes = {scene};
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // that returns void.
    EXPECT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
    Tav3dLoadError loadError;
    return DatabasePtr(
        Tav3dDatabase::CreateFromMemory(nullptr, root, bytes, Tav3dDatabase::kFlagPlainFile, &loadError));
}

// The character's renderable: instances of pass 0 only.
class FakeBody : public GameRenderCharacterBody {
public:
    Tav3dInstance* GetFirstInstance(int32_t pass) override
    {
        return pass == 0 && !instances.empty() ? instances.front().get() : nullptr;
    }
    // Needs at least one instance, since erasing begin() of an empty vector is undefined. The
    // count lets a test tell a replaced instance from one that was merely added.
    void DestroyFirstInstance() override
    {
        ++destroyed;
        instances.erase(instances.begin());
    }
    Tav3dInstance* AddInstance(Tav3dDatabase* asset, const char* node) override
    {
        // A model without the asked node gives null here. Nothing is then stored, so the list
        // never holds an empty pointer and GetFirstInstance can trust its front.
        Tav3dInstance* instance = asset->CreateInstance(nullptr, node, 0);
        if (instance)
            instances.emplace_back(instance);
        return instance;
    }
    std::vector<InstancePtr> instances;
    int destroyed = 0;
};

// A copy of the rig's bytes at a 64-byte boundary, which a plain byte vector does not promise. The
// rig definition is then read in place from this buffer.
struct AlignedRig {
    // aligned_alloc wants a size that is a multiple of the alignment, so the length is rounded up:
    // 100 bytes give (100 + 63) & ~63 = 128. The size field keeps the true 100.
    explicit AlignedRig(const std::vector<uint8_t>& bytes)
        : data(static_cast<uint8_t*>(std::aligned_alloc(64, (bytes.size() + 63) & ~size_t(63))))
    {
        std::memcpy(data, bytes.data(), bytes.size());
        size = static_cast<uint32_t>(bytes.size());
    }
    ~AlignedRig() { std::free(data); }
    // The destructor frees a raw pointer, so a copy would free the same block twice.
    AlignedRig(const AlignedRig&) = delete;
    AlignedRig& operator=(const AlignedRig&) = delete;
    uint8_t* data;
    uint32_t size = 0;
};

// The renderer's services over the test's models, rig, player and outfits;
// each purge is counted.
class FakeServices final : public GameRenderCharacterServices {
public:
    // The :: matters: without it the name would find this member again and recurse without end.
    Tav3dDatabase* GetAsset(const char* path, bool persistent) override { return ::GetAsset(path, persistent); }
    void UnloadUnusedAssets() override { ++g_purges; }
    const KR::AnimRigDef* GetCharacterRig() override { return g_rig; }
    // The record is filled in even when the answer is false, so a caller has to go by the return
    // value and not by the contents.
    bool GetCustomisation(SuitCustomisation& out) override
    {
        out = g_record;
        return g_hasCharacter;
    }
    int32_t GetProfileOutfit() override { return g_profileOutfit; }
    bool IsLowEndDevice() override { return g_lowEnd; }
    // A negative index or one past the table gives null. Otherwise the pointer goes straight into
    // g_outfits and holds only until that vector changes.
    const OutfitEntry* FindOutfit(int32_t index) override
    {
        return index >= 0 && index < static_cast<int32_t>(g_outfits.size()) ? &g_outfits[static_cast<size_t>(index)]
                                                                            : nullptr;
    }
    std::span<const OutfitEntry> GetOutfits() override { return std::span<const OutfitEntry>(g_outfits); }
};

class CharacterRendererTest : public ::testing::Test {
protected:
    // The globals outlive each test, so they are put back here before the services are handed to
    // the renderer. A test then changes only what it is about.
    void SetUp() override
    {
        g_outfits.clear();
        const char* assets[4] = {"Media/Suits/Plain.bof", "Media/Suits/Custom.bof", "Media/Suits/NoRoot.bof",
                                 "Media/Suits/Missing.bof"};
        for (int32_t i = 0; i < 4; ++i) {
            OutfitEntry& entry = g_outfits.emplace_back();
            entry.Index = i;
            // Only index 1 is customisable; the other three take the plain path.
            entry.Customisable = i == 1;
            entry.Asset.AssignCString(assets[i]);
        }
        g_assets.clear();
        // Three of the four paths get a model. assets[3] is left out on purpose, so GetAsset
        // answers null for it and plays the file that does not load.
        g_assets[assets[0]] = MakeSuit("ENVIRONMENT");
        g_assets[assets[1]] = MakeSuit("ENVIRONMENT");
        g_assets[assets[2]] = MakeSuit("SOMETHING_ELSE");
        g_assetCalls.clear();
        g_purges = 0;
        g_lowEnd = false;
        g_profileOutfit = 0;
        g_hasCharacter = true;
        g_suit = g_belt = g_headband = UniformColour();
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        std::memcpy(g_suit.colour, red, sizeof(red));
        std::memcpy(g_belt.colour, green, sizeof(green));
        std::memcpy(g_headband.colour, blue, sizeof(blue));
        // Far from the plain outfit's power of 1, so a test can tell which of the two was used.
        g_suit.specularPower = 8.0f;
        g_record = SuitCustomisation{&g_suit, &g_belt, &g_headband, 0};

        KinetraTools::RigDesc rig;
        // A chain of three bones, each the child of the one before. The suits have "hips" and
        // "spine" but no "tail", so one bone stays without a joint.
        rig.parents = {-1, 0, 1};
        rig.boneNames = {"hips", "spine", "tail"};
        rig.bindPose.resize(3);
        rigBytes = std::make_unique<AlignedRig>(KinetraTools::writeAnimRigDef(rig));
        auto* def = reinterpret_cast<KR::AnimRigDef*>(rigBytes->data);
        // The definition is located in place inside the buffer before anyone reads it. If this
        // fails, gtest skips the test body but still runs TearDown.
        ASSERT_TRUE(def->locate(rigBytes->size));
        g_rig = def;

        GameRenderCharacter::SetServices(&services);
        // No flash left from another test.
        RecordingMaterials drain;
        // The flash phase is static and survives a test. Each call advances it one step until it
        // reads -1, so a flash just started needs 13 rounds and an idle one needs none.
        while (GameRenderCharacter::GetFlashPhase() >= 0.0f)
            GameRenderCharacter::ApplySuitMaterials(drain, g_record);
    }
    void TearDown() override
    {
        // The renderer goes while its services are still set. Tests that create none pass the null
        // from the member's initialiser.
        GameRenderCharacter::Destroy(renderer);
        GameRenderCharacter::DestroyJointMapping();
        GameRenderCharacter::SetServices(nullptr);
        // Instances before the models they were made from.
        body.instances.clear();
        g_assets.clear();
        // rigBytes is freed with the fixture after this, so the borrowed pointer is dropped first.
        g_rig = nullptr;
    }

    std::unique_ptr<AlignedRig> rigBytes;
    FakeServices services;
    FakeBody body;
    GameRenderCharacter* renderer = nullptr;
};

// The record still carries red, green, blue and power 8, so white and power 1 show that a plain
// outfit ignores the player's colours. The checks below go by position and rely on the order of
// names verified first.
TEST_F(CharacterRendererTest, APlainOutfitIsWhiteWithPowerOneInTableOrder)
{
    g_record.outfit = 0;
    RecordingMaterials materials;
    GameRenderCharacter::SetupSuitMaterials(materials, g_record);
    EXPECT_EQ(materials.Names(),
              (std::vector<std::string>{"COTTON_BASEMAT.BASE_COLOUR", "SATINHEAD_BASEMAT.BASE_COLOUR",
                                        "SATINBODY_BASEMAT.BASE_COLOUR", "COTTON_BASEMAT.SPECULAR_COLOUR",
                                        "SATINHEAD_BASEMAT.SPECULAR_COLOUR", "SATINBODY_BASEMAT.SPECULAR_COLOUR",
                                        "COTTON_BASEMAT.SPECULAR_POWER", "SATINHEAD_BASEMAT.SPECULAR_POWER",
                                        "SATINBODY_BASEMAT.SPECULAR_POWER", "METALLIC_BASEMAT.SPECULAR_POWER",
                                        "TUMBO_SKIN.SPECULAR_COLOUR"}));
    // Writes 0 to 5 are the three base colours and three specular colours, with all four
    // components set.
    for (size_t i = 0; i < 6; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(materials.writes[i].value[c], 1.0f) << materials.writes[i].name;
    // Writes 6 to 8 are the cotton and satin powers. They are single floats, so only component 0
    // counts.
    for (size_t i = 6; i < 9; ++i)
        EXPECT_EQ(materials.writes[i].value[0], 1.0f) << materials.writes[i].name;
    EXPECT_EQ(materials.writes[9].value[0], 24.0f);
    // The skin's specular colour is all zero, alpha included.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(materials.writes[10].value[c], 0.0f);
}

TEST_F(CharacterRendererTest, ACustomisableOutfitTakesThePlayersColoursAndLowEndSetsOnePowerForAll)
{
    g_record.outfit = 1;
    RecordingMaterials materials;
    GameRenderCharacter::SetupSuitMaterials(materials, g_record);
    // Each part has its own pure colour, so one component identifies it: the suit's red goes to
    // cotton, the belt's green to the satin body and the headband's blue to the satin head.
    EXPECT_EQ(materials.Find("COTTON_BASEMAT.BASE_COLOUR")->value[0], 1.0f);
    EXPECT_EQ(materials.Find("COTTON_BASEMAT.BASE_COLOUR")->value[1], 0.0f);
    EXPECT_EQ(materials.Find("SATINBODY_BASEMAT.BASE_COLOUR")->value[1], 1.0f);
    EXPECT_EQ(materials.Find("SATINHEAD_BASEMAT.BASE_COLOUR")->value[2], 1.0f);
    EXPECT_EQ(materials.Find("SATINHEAD_BASEMAT.BASE_COLOUR")->value[0], 0.0f);
    EXPECT_EQ(materials.Find("COTTON_BASEMAT.SPECULAR_POWER")->value[0], 8.0f);

    struct Case {
        int32_t outfit;
        float power;
    };
    // On a low-end device one "*" write replaces the separate powers, and its value depends on the
    // outfit: 0.2 if customisable, 0 if plain. The player's power of 8 does not appear.
    for (const Case& c : {Case{1, 0.2f}, Case{0, 0.0f}}) {
        g_lowEnd = true;
        g_record.outfit = c.outfit;
        RecordingMaterials lowEnd;
        GameRenderCharacter::SetupSuitMaterials(lowEnd, g_record);
        EXPECT_EQ(lowEnd.Find("COTTON_BASEMAT.SPECULAR_POWER"), nullptr);
        EXPECT_EQ(lowEnd.Find("METALLIC_BASEMAT.SPECULAR_POWER"), nullptr);
        ASSERT_NE(lowEnd.Find("*.SPECULAR_POWER"), nullptr);
        EXPECT_FLOAT_EQ(lowEnd.Find("*.SPECULAR_POWER")->value[0], c.power) << c.outfit;
    }
}

TEST_F(CharacterRendererTest, AFlashLastsThirteenFramesOfAbsSinAndDrivesAPlainSuitToSixTimesTheTarget)
{
    g_record.outfit = 0;
    RecordingMaterials idle;
    // With no flash running, a call writes nothing at all, so the materials keep what
    // SetupSuitMaterials gave them.
    GameRenderCharacter::ApplySuitMaterials(idle, g_record);
    EXPECT_TRUE(idle.writes.empty());

    GameRenderCharacter::StartFlash();
    // Six times (0.8203125, 0.91796875, 0.94921875), the target a customisable suit reaches with
    // gain one; for example 6 * 0.8203125 = 4.921875.
    const float target[3] = {4.921875f, 5.5078125f, 5.6953125f};
    // The phase moves 0.25 before it is used, so frame 1 has h = sin(0.25), about 0.247, and red 1
    // + 0.247 * 3.921875, about 1.97. Frame 13 is at 3.25, just past pi, where the sine is
    // negative and fabs keeps h positive at about 0.108.
    for (int k = 1; k <= 13; ++k) {
        RecordingMaterials frame;
        GameRenderCharacter::ApplySuitMaterials(frame, g_record);
        ASSERT_EQ(frame.writes.size(), 10u) << k;
        const float h = std::fabs(std::sin(0.25f * static_cast<float>(k)));
        EXPECT_EQ(frame.writes[0].name, "*.BASE_COLOUR");
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(frame.writes[0].value[c], 1.0f + h * (target[c] - 1.0f), 1e-5f) << k;
        // Only red, green and blue are blended; alpha stays 1 throughout.
        EXPECT_EQ(frame.writes[0].value[3], 1.0f);
        // The eyes' black goes to the same bright target whatever the gain.
        const RecordingMaterials::Write* eyes = frame.Find("TUMBO_EYESBLACK.BASE_COLOUR");
        ASSERT_NE(eyes, nullptr);
        EXPECT_NEAR(eyes->value[0], 1.0f + h * (4.921875f - 1.0f), 1e-5f);
        // The phase reads back as the value just used, except after the 13th frame, when -1 marks
        // the flash as over.
        EXPECT_FLOAT_EQ(GameRenderCharacter::GetFlashPhase(), k < 13 ? 0.25f * static_cast<float>(k) : -1.0f) << k;
    }
    RecordingMaterials after;
    GameRenderCharacter::ApplySuitMaterials(after, g_record);
    EXPECT_TRUE(after.writes.empty());
}

TEST_F(CharacterRendererTest, ACustomisableFlashStartsFromThePlayersColoursWithGainOne)
{
    g_record.outfit = 1;
    GameRenderCharacter::StartFlash();
    RecordingMaterials frame;
    GameRenderCharacter::ApplySuitMaterials(frame, g_record);
    // About 0.247. Cotton's red falls from 1 to about 0.956, while its green rises from 0 to about
    // 0.227.
    const float h = std::fabs(std::sin(0.25f));
    const RecordingMaterials::Write* cotton = frame.Find("COTTON_BASEMAT.BASE_COLOUR");
    ASSERT_NE(cotton, nullptr);
    // Red towards (0.8203125, 0.91796875, 0.94921875).
    EXPECT_NEAR(cotton->value[0], 1.0f + h * (0.8203125f - 1.0f), 1e-6f);
    EXPECT_NEAR(cotton->value[1], h * 0.91796875f, 1e-6f);
    // The "*" write starts from white even for a customisable outfit: blue goes from 1 to about
    // 0.987, although the suit's own blue is 0.
    EXPECT_NEAR(frame.Find("*.BASE_COLOUR")->value[2], 1.0f + h * (0.94921875f - 1.0f), 1e-6f);
}

TEST_F(CharacterRendererTest, FresnelStartsAtItsDefaultsAndUnchangedFloatsAreNotWrittenAgain)
{
    TavShaderParameterBlock block;
    GameRenderCharacter::InitialiseFresnelParameters(&block);
    TavShaderParameterInternal* factor = GameRenderCharacter::GetFresnelParameter(0);
    TavShaderParameterInternal* colour = GameRenderCharacter::GetFresnelParameter(1);
    TavShaderParameterInternal* edge = GameRenderCharacter::GetFresnelParameter(2);
    ASSERT_NE(factor, nullptr);
    // The same name in the same block must yield the same object, so the renderer's parameter is
    // the one the shader manager hands out.
    EXPECT_EQ(factor, TavShaderManager::GetParameter("g_tumboFresnelMaxFactor", &block, nullptr));
    EXPECT_EQ(colour->name, "g_tumboFresnelColour");
    EXPECT_EQ(edge->name, "g_tumboFresnelMaxEdge");
    EXPECT_FLOAT_EQ(factor->Element(0)[0], 0.6f);
    EXPECT_FLOAT_EQ(edge->Element(0)[0], 1.0f);
    const float expected[4] = {1.0f, 0.475f, 0.375f, 1.0f};
    for (int c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(colour->Element(0)[c], expected[c]);

    // Values alone can't show a skipped write, because writing an equal value leaves them the
    // same. The counters tell the two apart.
    const int32_t counts[3] = {factor->changeCounter, colour->changeCounter, edge->changeCounter};
    GameRenderCharacter::SetFresnelParameters(0.6f, 1.0f, expected);
    EXPECT_EQ(factor->changeCounter, counts[0]);
    // An equal colour is not written again either: the shader manager skips it.
    EXPECT_EQ(colour->changeCounter, counts[1]);
    EXPECT_EQ(edge->changeCounter, counts[2]);
    // Only the factor differs from the stored values, so only its counter may move, and by exactly
    // one.
    GameRenderCharacter::SetFresnelParameters(0.3f, 1.0f, expected);
    EXPECT_EQ(factor->changeCounter, counts[0] + 1);
    EXPECT_FLOAT_EQ(factor->Element(0)[0], 0.3f);
    EXPECT_EQ(edge->changeCounter, counts[2]);
    // The block is local to this test, so the renderer is initialised again without it before it
    // goes out of scope.
    GameRenderCharacter::InitialiseFresnelParameters(nullptr);
}

TEST_F(CharacterRendererTest, SuitsArePreloadedAndKeptUnlessTheDeviceIsLowEnd)
{
    GameRenderCharacter::PreloadSuits();
    EXPECT_TRUE(GameRenderCharacter::AreSuitsPersistent());
    // Each entry is requested in table order, and the one that fails to load does not stop the
    // preload.
    EXPECT_EQ(g_assetCalls, (std::vector<std::string>{"Media/Suits/Plain.bof,keep", "Media/Suits/Custom.bof,keep",
                                                       "Media/Suits/NoRoot.bof,keep", "Media/Suits/Missing.bof,keep"}));
    g_assetCalls.clear();
    g_lowEnd = true;
    GameRenderCharacter::PreloadSuits();
    EXPECT_FALSE(GameRenderCharacter::AreSuitsPersistent());
    EXPECT_TRUE(g_assetCalls.empty());
    // Each change then loads the suit without the keep flag after a purge.
    g_profileOutfit = 1;
    // Create picks the suit by the profile's outfit, here index 1, which is why only Custom.bof is
    // requested.
    renderer = GameRenderCharacter::Create(body);
    EXPECT_EQ(g_assetCalls, std::vector<std::string>{"Media/Suits/Custom.bof"});
    EXPECT_EQ(g_purges, 1);
}

TEST_F(CharacterRendererTest, ASuitSwapReplacesTheInstanceAndItsMappingAndABadSuitLeavesNone)
{
    g_profileOutfit = 1;
    renderer = GameRenderCharacter::Create(body);
    ASSERT_EQ(body.instances.size(), 1u);
    EXPECT_EQ(GameRenderCharacter::GetSuitAsset(), g_assets["Media/Suits/Custom.bof"].get());
    const GameRenderJointMapping* mapping = GameRenderCharacter::GetJointMapping();
    ASSERT_NE(mapping, nullptr);
    // The mapping has one entry per rig bone, not per suit joint: three entries for a suit with
    // two joints. "tail" finds no joint of its name and gets -1.
    ASSERT_EQ(mapping->count, 3);
    EXPECT_EQ(mapping->entries[0].boneIndex, 0);
    EXPECT_EQ(mapping->entries[1].boneIndex, 1);
    EXPECT_EQ(mapping->entries[2].boneIndex, -1);

    // The rig pose reaches the suit's skeleton.
    const float translations[12] = {0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 1};
    const float rotations[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    GameRenderJointPose pose{translations, rotations, 3};
    GameRenderCharacter::UpdateJointMappings(renderer, pose);
    EXPECT_FLOAT_EQ(body.instances[0]->skeletonInstance->joints[1].translation[1], 3.0f);

    // The frame's update steps the flash only while the world has a
    // character.
    GameRenderCharacter::StartFlash();
    // StartFlash puts the phase at 0. Without a character the update must leave it there, and the
    // next one with a character takes the first step to 0.25.
    g_hasCharacter = false;
    GameRenderCharacter::UpdateAnimations(renderer, 1.0f / 30.0f);
    EXPECT_EQ(GameRenderCharacter::GetFlashPhase(), 0.0f);
    g_hasCharacter = true;
    GameRenderCharacter::UpdateAnimations(renderer, 1.0f / 30.0f);
    EXPECT_EQ(GameRenderCharacter::GetFlashPhase(), 0.25f);

    GameRenderCharacter::SetSuit(renderer, "Media/Suits/Plain.bof");
    EXPECT_EQ(body.destroyed, 1);
    ASSERT_EQ(body.instances.size(), 1u);
    EXPECT_NE(GameRenderCharacter::GetJointMapping(), nullptr);

    // Two ways to fail: NoRoot.bof loads but has no "ENVIRONMENT" node, while Missing.bof gives no
    // asset. The first call also removes the Plain instance; the second starts from an empty body.
    for (const char* bad : {"Media/Suits/NoRoot.bof", "Media/Suits/Missing.bof"}) {
        GameRenderCharacter::SetSuit(renderer, bad);
        EXPECT_TRUE(body.instances.empty()) << bad;
        EXPECT_EQ(GameRenderCharacter::GetJointMapping(), nullptr) << bad;
    }
    // One purge for Create and one for each of the three SetSuit calls, the two failing ones
    // included.
    EXPECT_EQ(g_purges, 4);
    // Nothing to draw: the frame's update writes nothing and fails nothing.
    GameRenderCharacter::UpdateAnimations(renderer, 1.0f / 30.0f);
    GameRenderCharacter::UpdateJointMappings(renderer, pose);
}

} // namespace
