// Object effects on a recording owner: the factory and its reserved default
// names, the effect set's active list, saving and loading the blend colours,
// the material effects' parameter writes, the object animations, the
// particle effects over definitions written by the test, and the
// camera-facing quads.

#include "Renderable/RenderObject/VFX/MaterialObjectEffects.h"
#include "Renderable/RenderObject/VFX/ObjectAnimation/ObjectAnimationEffect.h"
#include "Renderable/RenderObject/VFX/ParticleObjectEffects.h"
#include "Renderable/RenderObject/VFX/RenderObjectEffect.h"
#include "Renderable/GameRenderable.h"
#include "VFX/GameRenderSpecialEffects.h"
#include "VFX/Render2DEffect.h"
#include "VFX/RenderParticle.h"

#include "JsonHelpers.h"
#include "ObjectUsage.h"
#include "RenderFixtures.h"
#include "TempDir.h"

#include "GameRender.h"
#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavParticleEffect.h"
#include "TavParticleEffectInstance.h"
#include "TavParticleEmitter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives a screen-effect unit (0 the destroy ring, 2 the pulse, 3 the glow) a
// model of one box per root, which its effects are made of.
void SetScreenEffectModel(int32_t unit, const std::vector<rendertest::Root>& roots, const char* file)
{
    // The model is handed over as plain, unpacked bytes, which is what kFlagPlainFile tells the
    // loader. A failed ASSERT leaves just this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop their own test too.
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(tavmodel::WriteModel(rendertest::MakeModel(roots), &bytes, &error)) << error;
    Render2DEffect::SetModel(unit, Tav3dDatabase::CreateFromMemory(nullptr, file, bytes, Tav3dDatabase::kFlagPlainFile));
}

// Records every material write (last value per pattern and parameter) and
// answers the geometry the test gives it.
class RecordingOwner : public RenderObjectEffectOwner {
public:
    void SetMaterialVector(const char* pattern, const char* parameter, const float value[4]) override
    {
        // The key is pattern and parameter joined by a bar, such as "*|HIGHLIGHT". A later write
        // replaces the earlier value, while writes goes on counting across vectors and floats
        // alike.
        std::vector<float>& slot = vectors[std::string(pattern) + "|" + parameter];
        slot.assign(value, value + 4);
        ++writes;
    }
    void SetMaterialFloat(const char* pattern, const char* parameter, float value) override
    {
        floats[std::string(pattern) + "|" + parameter] = value;
        ++writes;
    }
    void GetWorldCentre(GameRenderBounds& out) const override { out = bounds; }
    int32_t SetObjectAnimation(GameRenderObjectAnimation* animation, int32_t replace) override
    {
        // Counts refused attempts too. The answers are 0 for started, 1 for refused because
        // something plays and replace is not 1, and 2 when null was handed in and the slot is now
        // empty. A started animation is rewound to time 0.
        ++attaches;
        if (playing && replace != 1)
            return 1;
        playing = animation;
        if (animation)
            animation->time = 0.0f;
        return animation ? 0 : 2;
    }
    const ObjectUsage* GetUsage() const override { return usage; }
    bool HasWorldObject() const override { return worldObject; }
    bool GetShapeWorldPosition(const char* name, float out[3]) const override
    {
        // An empty shapeName stands for an owner without shapes, so even a lookup of "" fails.
        // GetActorWorldMatrix does the same with actorName.
        if (shapeName.empty() || shapeName != name)
            return false;
        std::memcpy(out, shapePosition, sizeof shapePosition);
        return true;
    }
    bool GetViewerPosition(float out[3]) const override
    {
        if (!hasViewer)
            return false;
        std::memcpy(out, viewer, sizeof viewer);
        return true;
    }
    bool GetEntityBounds(float centre[3], float size[3]) const override
    {
        std::memcpy(centre, entityCentre, sizeof entityCentre);
        std::memcpy(size, entitySize, sizeof entitySize);
        return true;
    }
    bool GetActorWorldMatrix(const char* name, float out[16]) const override
    {
        if (actorName.empty() || actorName != name)
            return false;
        std::memcpy(out, actorMatrix, sizeof actorMatrix);
        return true;
    }
    bool GetGrabPoint(float outGrab[3], float outActor[3]) const override
    {
        if (!hasGrabPoint)
            return false;
        std::memcpy(outGrab, grabPoint, sizeof grabPoint);
        std::memcpy(outActor, grabActor, sizeof grabActor);
        return true;
    }
    bool GetEntityPosition(float out[3]) const override
    {
        out[0] = out[1] = out[2] = 0.0f;
        return true;
    }
    GameRenderable* GetOwnerRenderable() override { return nullptr; }
    Tav3dDatabase* GetOwnerAsset() const override { return nullptr; }

    std::vector<float> Vector(const char* key) const
    {
        // Looks up without inserting, so a key nobody wrote gives an empty vector. Reading floats
        // with [] instead gives 0 for such a key.
        const auto found = vectors.find(key);
        return found == vectors.end() ? std::vector<float>{} : found->second;
    }

    std::map<std::string, std::vector<float>> vectors;
    std::map<std::string, float> floats;
    int32_t writes = 0;
    int32_t attaches = 0;
    GameRenderObjectAnimation* playing = nullptr;
    // Borrowed from the test, which keeps the record alive for as long as effects run on this
    // owner.
    const ObjectUsage* usage = nullptr;
    bool worldObject = true;
    std::string shapeName;
    float shapePosition[3] = {};
    bool hasViewer = false;
    float viewer[3] = {};
    std::string actorName;
    // Identity by default, with the translation in the last row.
    float actorMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool hasGrabPoint = false;
    float grabPoint[3] = {};
    float grabActor[3] = {};
    float entityCentre[3] = {0.0f, 1.0f, 0.0f};
    // Three different sides, so a test can tell which one a radius was taken from: half of z is
    // 2.0, half of y is 0.5.
    float entitySize[3] = {2.0f, 1.0f, 4.0f};
    // The first two rows are the corners (-1, 0, -1) and (1, 2, 1); the third is their middle and
    // the fourth half the distance between them.
    GameRenderBounds bounds = {{-1, 0, -1, 1}, {1, 2, 1, 1}, {0, 1, 0, 1}, {1, 1, 1, 0}};
};

// A particle file with one emitter whose particles live `life` seconds.
std::string ParticleFile(float life)
{
    // std::to_string writes 1.0 as "1.000000", which JSON reads as a plain number.
    return std::string(R"({"Emitters": [{"ParticleType": "Dot", "EmissionRate": 10, "Lifespan": )") +
           std::to_string(life) + R"(}], "Particles": [{"Name": "Dot", "Lifespan": 0.5}]})";
}

// The file system on a folder of the test's own particle files, the default
// effects built over it.
class ObjectEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The particle files have to be on disk before InitialiseDefaultEffects at the end, and
        // the file system has to be up by then, since the default effects are built over these
        // files.
        Write("Media/Effects/Sparkles/SparkleSpill.json", ParticleFile(1.0f));
        Write("Media/Effects/Sparkles/SparkleImpact.json", ParticleFile(1.0f));
        Write("Media/Effects/Sparkles/SparkleBurst.json", ParticleFile(1.0f));
        Write("Media/Effects/Test/One.json", ParticleFile(1.0f));
        Write("Media/Effects/Test/NoEmitters.json", R"({"Emitters": [], "Particles": []})");
        TavFile::SetResourceDirectory(m_dir.Str().c_str());
        TavFile::SetDocumentsDirectory(m_dir.Str().c_str());
        TavFile::SetCacheDirectory(m_dir.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        RenderObjectEffect::InitialiseDefaultEffects();
    }
    void TearDown() override
    {
        // Effects and emitters go first and the file system last, the reverse of SetUp. Tests may
        // leave quads or emitters behind; they are cleared here so that the next test counts from
        // zero.
        Render2DEffect::DeinitialiseAll();
        RenderObjectEffect::DeinitialiseDefaultEffects();
        TavParticleEffectInstance::DestroyAll();
        TavFile::ShutdownFileSystem();
    }
    void Write(const char* relative, const std::string& text)
    {
        const std::filesystem::path path = m_dir.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // The entry parsed (kept alive by the test's document).
    const TavJSONValue* Parse(const char* text)
    {
        // The returned root points into the document, so the document is kept until the fixture
        // dies. Holding each one by unique_ptr keeps its address fixed when the vector grows on a
        // later call.
        m_documents.emplace_back(std::make_unique<TavJSON>());
        // EXPECT, because gtest's ASSERT cannot be used in a function that returns a value. A bad
        // text is reported and the test goes on.
        EXPECT_EQ(m_documents.back()->Parse(text, std::strlen(text)), 1) << text;
        return m_documents.back()->GetRoot();
    }
    // Creates one effect outside any set and checks the factory's answer. For a disabled, unknown
    // or refused entry the result is null, so a test that uses the effect at once relies on
    // kCreated.
    std::unique_ptr<RenderObjectEffect> Make(const char* text, int32_t expected = RenderObjectEffect::kCreated)
    {
        std::unique_ptr<RenderObjectEffect> effect;
        std::string name;
        EXPECT_EQ(RenderObjectEffect::CreateEffect(Parse(text), effect, name), expected) << text;
        return effect;
    }

    tavtest::TempDir m_dir;
    std::vector<std::unique_ptr<TavJSON>> m_documents;
    RecordingOwner owner;
};

// ---- factory and set --------------------------------------------------------

TEST_F(ObjectEffectTest, FactorySortsEntriesByTheirTypeKeys)
{
    // A null typeKey means that the factory must hand back no effect at all.
    struct Case {
        const char* entry;
        int32_t result;
        const char* typeKey;
    };
    // In the two entries with two type keys the second decides the class. A disabled entry is
    // reported as disabled even though its type key is known, and an AnimTell is created although
    // its animation does not exist.
    const Case cases[] = {
        {R"({"Name": "Pulse-Damaged", "Disabled": true, "Pulse": {}})", RenderObjectEffect::kDisabled, nullptr},
        {R"({"Name": "Nothing", "Colour": {}})", RenderObjectEffect::kUnknownType, nullptr},
        {R"({"Name": "Both", "Pulse": {}, "Illumination": {}})", RenderObjectEffect::kCreated, "Illumination"},
        {R"({"Name": "Late", "DiffuseEffect": {}, "UVScrolling": {}})", RenderObjectEffect::kCreated, "UVScrolling"},
        {R"({"Name": "Tell", "AnimTell": {"Animation": "Nope"}})", RenderObjectEffect::kCreated, "AnimTell"},
        // A default's name is its class's: another class is refused.
        {R"({"Name": "Pulse-XP", "Illumination": {}})", RenderObjectEffect::kRefused, nullptr},
        {R"({"Name": "Anim-XP", "Pulse": {}})", RenderObjectEffect::kRefused, nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RenderObjectEffect> effect = Make(c.entry, c.result);
        if (c.typeKey) {
            ASSERT_TRUE(effect) << c.entry;
            EXPECT_STREQ(effect->GetTypeKey(), c.typeKey) << c.entry;
        } else {
            EXPECT_FALSE(effect) << c.entry;
        }
    }
}

TEST_F(ObjectEffectTest, AnEntryNamedLikeADefaultStartsFromItAndAddsItsMaterials)
{
    // Speed is not in the entry and stays at the default's 0.25, while the colour is replaced. The
    // default's "*" stays in the material list and "Glass*" is added once though it is listed
    // twice.
    std::unique_ptr<RenderObjectEffect> effect =
        Make(R"({"Name": "Pulse-XP", "Pulse": {"Colour": [3, 3, 3, 1], "Materials": ["Glass*", "Glass*"]}})");
    ASSERT_TRUE(effect);
    const auto& pulse = static_cast<const PulseEffect&>(*effect);
    EXPECT_EQ(pulse.speed, 0.25f);
    EXPECT_EQ(pulse.colour[0], 3.0f);
    EXPECT_EQ(pulse.GetMaterialPatterns(), (std::vector<std::string>{"*", "Glass*"}));
    // Without a default behind it, listed materials replace the "*".
    std::unique_ptr<RenderObjectEffect> plain =
        Make(R"({"Name": "Mine", "DiffuseEffect": {"Materials": ["A", "A"], "Float": [{"Value": 2, "Name": "F"}]}})");
    EXPECT_EQ(static_cast<const DiffuseEffect&>(*plain).GetMaterialPatterns(), (std::vector<std::string>{"A"}));
    // The effects here are updated by hand; the set is passed in because it leads them to the
    // owner, where the write shows up as "A|F".
    RenderObjectEffectSet set(&owner, nullptr);
    plain->SetActive(RenderObjectEffect::kRepeat);
    plain->Update(0.1f, set);
    EXPECT_EQ(owner.floats["A|F"], 2.0f);
}

TEST_F(ObjectEffectTest, SetClonesTemplatesThenTheDefaultsNotExcludedOrOverridden)
{
    RenderObjectEffectsRecord record;
    // The disabled entry makes no template but is remembered as an exclusion. That leaves two
    // templates from three entries, and Find("Pulse-Damaged") gives null further down.
    record.Load(Parse(R"([{"Name": "Pulse-Damaged", "Disabled": true},
                          {"Name": "Pulse-XP", "Pulse": {"Speed": 0.5}},
                          {"Name": "Scroll", "UVScrolling": {"ActivateOnInit": true, "UVScrollSpeed": [2, 0]}}])"));
    ASSERT_EQ(record.templates.size(), 2u);
    RenderObjectEffectSet set(&owner, &record);
    // Two of the object's own "Effects", six defaults (Pulse-XP overridden, Pulse-Damaged excluded).
    EXPECT_EQ(set.GetAll().size(), 8u);
    EXPECT_EQ(set.Find("Pulse-Damaged"), nullptr);
    EXPECT_EQ(static_cast<const PulseEffect*>(set.Find("Pulse-XP"))->speed, 0.5f);
    // ActivateOnInit puts Scroll on the active list while the set is being built; no other effect
    // starts by itself.
    ASSERT_EQ(set.GetActive().size(), 1u);
    EXPECT_EQ(set.GetActive()[0]->GetName(), "Scroll");
    set.SetEffectActive("Pulse-XP", 1);
    // Switching on an effect that is already active must not list it a second time, or it would be
    // updated twice a frame.
    set.SetEffectActive("Pulse-XP", 1);
    EXPECT_EQ(set.GetActive().size(), 2u);
    set.SetEffectActive("Pulse-XP", 0);
    EXPECT_EQ(set.GetActive().size(), 1u);
    // Scroll is still on the active list here, so an effect that runs on without an end does not
    // keep the set from counting as finished.
    EXPECT_TRUE(set.AreAllFinished());
}

TEST_F(ObjectEffectTest, AnEffectThatEndsItselfLeavesAndTheNextIsStillUpdated)
{
    RenderObjectEffectSet set(&owner, nullptr);
    // The wobble attaches once and ends in the same update; the pulse after
    // it is updated in that same frame.
    set.SetEffectActive("Anim-XP", 1);
    // The order matters: the ending effect has to stand before the pulse in the active list. A
    // loop that removed it and then moved on by index would skip the pulse, and HIGHLIGHT would
    // stay unwritten this frame.
    set.SetEffectActive("Pulse-XP", 1);
    set.Update(1.0f / 30.0f);
    ASSERT_EQ(set.GetActive().size(), 1u);
    EXPECT_EQ(set.GetActive()[0]->GetName(), "Pulse-XP");
    EXPECT_EQ(owner.attaches, 1);
    EXPECT_FALSE(owner.Vector("*|HIGHLIGHT").empty());
}

TEST_F(ObjectEffectTest, OnlyBlendEffectsAreSavedAndTheirColoursComeBack)
{
    // A set made without a record holds the defaults alone, none of them a blend effect, so saving
    // it must leave the dictionary empty.
    TavDictionary* plainData = TavDictionary::Create();
    RenderObjectEffectSet plain(&owner, nullptr);
    plain.Save(plainData->GetRoot());
    EXPECT_TRUE(plainData->IsEmpty());
    TavDictionary::Destroy(plainData);

    RenderObjectEffectsRecord record;
    record.Load(Parse(R"([{"Name": "Tint", "BlendTextureEffect": {"ActivateOnInit": true,
                           "DiffuseColours": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1]],
                           "SpecularColours": [[0.5, 0.5, 0.5, 1]]}}])"));
    RenderObjectEffectSet first(&owner, &record);
    auto* tint = static_cast<BlendTextureEffectInstance*>(first.Find("Tint"));
    ASSERT_NE(tint, nullptr);
    // One specular colour is listed, so the value is certain. The diffuse colour is one of three,
    // which is why the checks below compare with what this instance holds and not with a fixed
    // colour.
    EXPECT_EQ(tint->specular[0], 0.5f);
    TavDictionary* data = TavDictionary::Create();
    first.Save(data->GetRoot());
    TavJSON saved;
    // The dictionary is destroyed right after this, so the saved state has to live on in the JSON
    // document alone until it is loaded further down.
    ASSERT_EQ(JsonHelpers::DictionaryToJSON(data->GetRoot(), &saved), 1);
    TavDictionary::Destroy(data);

    // A second object draws its own colours; loading brings the first's.
    RenderObjectEffectSet second(&owner, &record);
    auto* again = static_cast<BlendTextureEffectInstance*>(second.Find("Tint"));
    // A quarter in each channel is none of the template's three colours. Without this the second
    // object might have drawn the first's colour by chance, and a Load that did nothing would
    // pass.
    again->diffuse[0] = again->diffuse[1] = again->diffuse[2] = 0.25f;
    second.Load(saved.GetRoot());
    EXPECT_EQ(std::vector<float>(again->diffuse, again->diffuse + 4),
              std::vector<float>(tint->diffuse, tint->diffuse + 4));
    // The loaded colour must also reach the materials, not just the instance's field.
    second.Update(0.1f);
    EXPECT_EQ(owner.Vector("*|DIFFUSE_BLEND_COLOUR"), std::vector<float>(tint->diffuse, tint->diffuse + 4));
    // A template without colours gives white.
    BlendTextureEffect empty("Empty");
    // Cloning the template gives an object of the instance class, which is what carries the chosen
    // colours; the cast below relies on that.
    std::unique_ptr<RenderObjectEffect> instance = empty.Clone();
    EXPECT_EQ(static_cast<BlendTextureEffectInstance&>(*instance).diffuse[0], 1.0f);
}

// ---- material effects -------------------------------------------------------

TEST_F(ObjectEffectTest, TheXpPulseEndsOnItsThirteenthUpdateAtWhite)
{
    // The pulse moves 0.25 along a sine on each update whatever the time step, so steps of zero
    // work here. Twelve updates reach 3.0, still short of pi, where the highlight is about 1 + 7.3
    // x 0.14 = 2.03. The thirteenth reaches 3.25, past pi, and ends the pulse.
    RenderObjectEffectSet set(&owner, nullptr);
    set.SetEffectActive("Pulse-XP", 1);
    for (int update = 1; update <= 12; ++update) {
        set.Update(0.0f);
        ASSERT_EQ(set.GetActive().size(), 1u) << update;
        EXPECT_GT(owner.Vector("*|HIGHLIGHT")[2], 1.0f) << update;
    }
    set.Update(0.0f);
    EXPECT_TRUE(set.GetActive().empty());
    // The last write has to be plain white. Without it the materials would keep the tint of the
    // last step after the effect has left the list.
    EXPECT_EQ(owner.Vector("*|HIGHLIGHT"), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(ObjectEffectTest, TheWearPulseStartsAtAHalfAtSevenTenthsAndAtTheLastUse)
{
    // Ten uses at most with six left, so wear is 1 - 6/10 = 0.4.
    ObjectUsage usage(10.0f, 6.0f, 0, nullptr);
    owner.usage = &usage;
    PulseUnhealthyEffect pulse("Pulse-Damaged");
    pulse.AddMaterialName("*");
    pulse.SetActive(1);
    RenderObjectEffectSet set(&owner, nullptr);
    // Sets the remaining uses and runs a single update. A phase above zero afterwards means that a
    // pulse is under way.
    auto phaseAfter = [&](float remaining) {
        usage.SetUsageValue(remaining);
        pulse.Update(0.0f, set);
        return pulse.phase;
    };
    EXPECT_EQ(phaseAfter(6.0f), 0.0f);   // wear 0.4
    EXPECT_GT(phaseAfter(4.5f), 0.0f);   // 0.55: a pulse starts
    // Lets the running pulse end so that the next check sees a new start and not the rest of the
    // old one. The limit of 100 keeps a pulse that does not end from hanging the test.
    for (int i = 0; i < 100 && pulse.phase > 0.0f; ++i)
        pulse.Update(0.0f, set);
    // Wear is still past a half, but that mark was used up by the pulse before; the next one waits
    // for seven tenths.
    EXPECT_EQ(phaseAfter(4.0f), 0.0f);   // 0.6: none
    EXPECT_GT(phaseAfter(3.0f), 0.0f);   // 0.7: another
    for (int i = 0; i < 100 && pulse.phase > 0.0f; ++i)
        pulse.Update(0.0f, set);
    EXPECT_GT(phaseAfter(1.0f), 0.0f);   // the last use pulses without pause
    EXPECT_EQ(pulse.GetState(), 1);
    // With nothing left the effect switches itself off, where the last use had kept it active.
    phaseAfter(0.0f);
    EXPECT_EQ(pulse.GetState(), 0);
    // No world object behind the renderer: nothing at all.
    PulseUnhealthyEffect orphan("Pulse-Damaged");
    orphan.SetActive(1);
    // The usage record stays set and half a use is left, which would pulse on a world object. So
    // the missing world object alone is what holds the effect still, and it stays active while
    // waiting.
    owner.worldObject = false;
    const int32_t writes = owner.writes;
    usage.SetUsageValue(0.5f);
    orphan.Update(0.0f, set);
    EXPECT_EQ(owner.writes, writes);
    EXPECT_EQ(orphan.GetState(), 1);
}

TEST_F(ObjectEffectTest, FlickerStaysInRangeAndGlowsOnlyWithItsShape)
{
    RenderObjectEffectSet set(&owner, nullptr);
    std::unique_ptr<RenderObjectEffect> lamp = Make(R"({"Name": "Lamp", "Illumination": {"GlowShape": "Bulb"}})");
    auto& illumination = static_cast<IlluminationEffect&>(*lamp);
    illumination.SetActive(2);
    // Four hundred steps of 0.05 s cover 20 seconds of flicker. Had nothing been written, the []
    // lookup would give 0 and fail the lower limit.
    for (int i = 0; i < 400; ++i) {
        illumination.Update(0.05f, set);
        const float flicker = owner.floats["*|FLICKER"];
        ASSERT_GE(flicker, 0.75f);
        ASSERT_LE(flicker, 1.0f);
    }
    // The owner has no shape "Bulb": no glow, the flicker alone.
    EXPECT_EQ(illumination.GetGlow(), nullptr);
    // The three values lie on twice the flicker less one, held at -1: 0.75 gives 0.5, 1.0 gives
    // 1.0, and -0.2 would give -1.4 but is cut to -1.
    EXPECT_EQ(IlluminationEffect::GlowValue(0.75f), 0.5f);
    EXPECT_EQ(IlluminationEffect::GlowValue(1.0f), 1.0f);
    EXPECT_EQ(IlluminationEffect::GlowValue(-0.2f), -1.0f);
}

// A lamp's glow sits at its shape plus its offset; with a facing offset it
// comes that far towards the viewer, and without a viewer it stays there.
TEST_F(ObjectEffectTest, ALampsGlowComesTowardsTheViewerByItsFacingOffset)
{
    // The glow's model has to be set before the update that makes the glow, as GetGlow is expected
    // to be non-null right after it.
    ASSERT_NO_FATAL_FAILURE(SetScreenEffectModel(3, {{"ENVIRONMENT", false, {}}}, "glow.bof"));
    owner.shapeName = "Arm";
    const float arm[3] = {1.0f, 2.0f, 3.0f};
    std::memcpy(owner.shapePosition, arm, sizeof arm);
    RenderObjectEffectSet set(&owner, nullptr);
    std::unique_ptr<RenderObjectEffect> lamp = Make(
        R"({"Name": "Lamp", "Illumination": {"GlowShape": "Arm", "GlowOffset": [0.5, 0, 0], "GlowFacingOffset": 0.2}})");
    auto& illumination = static_cast<IlluminationEffect&>(*lamp);
    illumination.SetActive(2);
    illumination.Update(0.05f, set);
    ASSERT_NE(illumination.GetGlow(), nullptr);
    // This pointer is read again after the second update, so the checks below need the same glow
    // to be moved and not replaced by another.
    const float* glow = illumination.GetGlow()->position;
    EXPECT_FLOAT_EQ(glow[0], 1.5f);
    EXPECT_FLOAT_EQ(glow[1], 2.0f);
    EXPECT_FLOAT_EQ(glow[2], 3.0f);
    // A viewer 10 m along +z from the glow: 0.2 m towards it.
    owner.hasViewer = true;
    // From (1.5, 2, 3) to the viewer is 10 m straight along z. The unit direction times 0.2 adds
    // to z alone and gives 3.2.
    const float viewer[3] = {1.5f, 2.0f, 13.0f};
    std::memcpy(owner.viewer, viewer, sizeof viewer);
    illumination.Update(0.05f, set);
    EXPECT_FLOAT_EQ(glow[0], 1.5f);
    EXPECT_FLOAT_EQ(glow[1], 2.0f);
    EXPECT_NEAR(glow[2], 3.2f, 1e-5f);
}

TEST_F(ObjectEffectTest, UVOffsetsWrapPastThirtyTwo)
{
    RenderObjectEffectSet set(&owner, nullptr);
    std::unique_ptr<RenderObjectEffect> effect = Make(R"({"Name": "S", "UVScrolling": {"UVScrollSpeed": [2, 0]}})");
    auto& scroll = static_cast<UVScrollingEffect&>(*effect);
    // Despite its key, the value 2 acts as seconds per unit: 0.4 / 2 adds 0.2, so 31.9 becomes
    // 32.1 and wraps to 0.1. A period of 0, as on the second axis, leaves its offset where it is.
    scroll.offset[0] = 31.9f;
    scroll.Update(0.4f, set);
    EXPECT_NEAR(scroll.offset[0], 0.1f, 1e-4f);
    EXPECT_EQ(scroll.offset[1], 0.0f);
    EXPECT_NEAR(owner.Vector("*|UV_OFFSET")[0], 0.1f, 1e-4f);
    std::unique_ptr<RenderObjectEffect> shortList = Make(R"({"Name": "T", "UVScrolling": {"UVScrollSpeed": [2]}})");
    // A list with one number is not taken at all: even the first period stays 0.
    EXPECT_EQ(static_cast<UVScrollingEffect&>(*shortList).scrollPeriod[0], 0.0f);
}

// An owner that tells where its two materials keep each parameter (one of
// two banks, as if its instances had been rebuilt), so the effects write
// there directly.
class SlotOwner : public RecordingOwner {
public:
    bool GetMaterialSlots(const char* pattern, const char* parameter, int32_t size,
                          std::vector<uint8_t*>& out) override
    {
        // Counts searches, so that a test can tell an effect that remembers its places from one
        // that asks every frame.
        ++lookups;
        // Adds one address for each material that matches, in the order Body, Trim. The [] creates
        // a zeroed value on first use, and since a std::map does not move its entries, addresses
        // handed out earlier stay good when more keys are added.
        for (const char* material : {"Body", "Trim"})
            if (std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, material) == 0)
                out.push_back(reinterpret_cast<uint8_t*>(
                    banks[bank][std::string(material) + "|" + parameter + "|" + std::to_string(size)].data()));
        return true;
    }
    void Rebuild()
    {
        // The bank changes before the sets are told, so a search made on hearing the news already
        // finds the new places. The old bank stays allocated, which lets tests see whether
        // something still writes to it.
        bank = 1 - bank;
        MaterialsChanged();
    }
    std::vector<float> Value(int32_t which, const char* key)
    {
        // The key carries the size in floats as well, such as "Trim|TINT|4" or "Trim|GLOSS|1". A
        // key nobody asked for reads as four zeros.
        const std::array<float, 4>& value = banks[which][key];
        return {value.begin(), value.end()};
    }

    std::map<std::string, std::array<float, 4>> banks[2];
    int32_t bank = 0;
    int32_t lookups = 0;
};

TEST_F(ObjectEffectTest, MaterialSlotsAreFoundOnceAndAgainAfterTheOwnersMaterialsChange)
{
    SlotOwner slots;
    RenderObjectEffectsRecord record;
    record.Load(Parse(R"([{"Name": "Tint", "DiffuseEffect": {"ActivateOnInit": true, "Materials": ["Trim"],
                           "Vector": [{"Value": [1, 0.5, 0.25, 1], "Name": "TINT"}],
                           "Float": [{"Value": 2, "Name": "GLOSS"}]}}])"));
    RenderObjectEffectSet set(&slots, &record);
    set.SetEffectActive("Pulse-XP", RenderObjectEffect::kPlayOnce);
    const std::vector<float> tint = {1.0f, 0.5f, 0.25f, 1.0f};
    // Three frames, so that a search made per frame would show as nine lookups instead of three.
    for (int i = 0; i < 3; ++i)
        set.Update(0.1f);
    EXPECT_EQ(slots.lookups, 3) << "TINT and GLOSS on Trim, HIGHLIGHT on *, each found once";
    EXPECT_EQ(slots.writes, 0) << "no setter call";
    EXPECT_EQ(slots.Value(0, "Trim|TINT|4"), tint);
    EXPECT_EQ(slots.Value(0, "Trim|GLOSS|1")[0], 2.0f);
    EXPECT_EQ(slots.Value(0, "Body|TINT|4"), std::vector<float>(4, 0.0f)) << "not a listed material";
    // The XP pulse's third step, on both materials.
    const float s = std::fabs(std::sin(0.75f));
    for (const char* key : {"Body|HIGHLIGHT|4", "Trim|HIGHLIGHT|4"})
        EXPECT_NEAR(slots.Value(0, key)[2], 1.0f + 7.3f * s, 1e-4f) << key;

    // Written every frame, over whatever else wrote there.
    slots.banks[0]["Trim|TINT|4"][0] = 9.0f;
    set.Update(0.1f);
    EXPECT_EQ(slots.Value(0, "Trim|TINT|4"), tint);
    EXPECT_EQ(slots.lookups, 3);

    // Rebuilt materials: found again, the old places left alone.
    slots.banks[0]["Trim|TINT|4"][0] = 9.0f;
    // Each of the three places is searched once more, making six. The nine left in the old bank
    // must survive, which shows that no write went to a remembered old address.
    slots.Rebuild();
    set.Update(0.1f);
    EXPECT_EQ(slots.lookups, 6);
    EXPECT_EQ(slots.Value(1, "Trim|TINT|4"), tint);
    EXPECT_EQ(slots.Value(1, "Trim|GLOSS|1")[0], 2.0f);
    EXPECT_EQ(slots.Value(0, "Trim|TINT|4")[0], 9.0f);
    EXPECT_GT(slots.Value(1, "Body|HIGHLIGHT|4")[2], 1.0f);
}

// A set whose effects have settled only repeats their writes, and wakes up
// for anything that could change what they do.
TEST_F(ObjectEffectTest, ASettledSetRepeatsItsWritesAndWakesForAnyChange)
{
    SlotOwner slots;
    ObjectUsage usage(10.0f, 6.0f, 0, nullptr);
    slots.usage = &usage;
    RenderObjectEffectsRecord record;
    record.Load(Parse(R"([{"Name": "Tint", "DiffuseEffect": {"ActivateOnInit": true,
                           "Vector": [{"Value": [1, 0.5, 0.25, 1], "Name": "TINT"}]}}])"));
    // The override from the record is active from the start; the wear pulse is switched on by hand
    // but has nothing to do at wear 0.4. Both together let the set settle after one update.
    RenderObjectEffectSet set(&slots, &record);
    set.SetEffectActive("Pulse-Damaged", RenderObjectEffect::kPlayOnce);
    const std::vector<float> tint = {1.0f, 0.5f, 0.25f, 1.0f};
    const std::vector<float> rest(4, 0.0f);
    set.Update(0.1f);
    EXPECT_TRUE(set.IsSteady()) << "wear 0.4: nothing to pulse";
    // Zeros mean that the resting pulse has written nothing at all, not even white.
    EXPECT_EQ(slots.Value(0, "Body|HIGHLIGHT|4"), rest);

    // Still written every frame over whatever else wrote there.
    slots.banks[0]["Body|TINT|4"][0] = 9.0f;
    set.Update(0.1f);
    EXPECT_EQ(slots.Value(0, "Body|TINT|4"), tint);
    EXPECT_TRUE(set.IsSteady());

    // Wear crossing a half starts a pulse; the set settles again after it.
    usage.SetUsageValue(4.5f);
    set.Update(0.1f);
    EXPECT_GT(slots.Value(0, "Body|HIGHLIGHT|4")[2], 1.0f);
    EXPECT_FALSE(set.IsSteady());
    int updates = 0;
    // This pulse moves 0.05 an update, so it takes about 63 updates to pass pi. The limit of 200
    // stops a set that does not settle from hanging the test.
    while (!set.IsSteady() && updates < 200) {
        set.Update(0.1f);
        ++updates;
    }
    EXPECT_EQ(slots.Value(0, "Body|HIGHLIGHT|4"), std::vector<float>(4, 1.0f)) << "the pulse ended";
    EXPECT_GT(updates, 50);

    // Rebuilt materials: the writes go to the new places.
    slots.Rebuild();
    set.Update(0.1f);
    EXPECT_EQ(slots.Value(1, "Trim|TINT|4"), tint);

    // Another usage record, with one use left: it pulses without pause.
    ObjectUsage lastUse(10.0f, 1.0f, 0, nullptr);
    slots.usage = &lastUse;
    set.Update(0.1f);
    EXPECT_GT(slots.Value(1, "Body|HIGHLIGHT|4")[2], 1.0f);
    slots.usage = &usage;
    // Back on the first record the pulse under way has to run out before the set can settle. The
    // counter goes on from the loop above, so 400 is the limit for both together.
    while (!set.IsSteady() && updates < 400) {
        set.Update(0.1f);
        ++updates;
    }
    ASSERT_TRUE(set.IsSteady());

    // An effect switched on is updated on the next frame.
    set.SetEffectActive("Pulse-XP", RenderObjectEffect::kPlayOnce);
    // Zeroed in place, so the address the set remembers is still good. The pulse before it left
    // white here, and a value above 1 can now come from nothing but the next update.
    slots.banks[1]["Body|HIGHLIGHT|4"] = {0.0f, 0.0f, 0.0f, 0.0f};
    set.Update(0.0f);
    EXPECT_GT(slots.Value(1, "Body|HIGHLIGHT|4")[2], 1.0f);

    // An effect handed out may be changed: the set updates it again.
    for (int i = 0; i < 20; ++i)
        set.Update(0.0f);
    ASSERT_TRUE(set.IsSteady());
    auto* pulse = static_cast<PulseEffect*>(set.Find("Pulse-Damaged"));
    ASSERT_NE(pulse, nullptr);
    // Written behind the set's back through the pointer from Find. The next update adds 0.05, and
    // the sine of 1.05 is about 0.867, giving a highlight near 7.33. A set that went on repeating
    // its old writes would miss it.
    pulse->phase = 1.0f;
    set.Update(0.0f);
    EXPECT_NEAR(slots.Value(1, "Body|HIGHLIGHT|4")[2], 1.0f + 7.3f * std::fabs(std::sin(1.05f)), 1e-4f);

    // No setter was ever called: every write went straight to its place.
    EXPECT_EQ(slots.writes, 0);
}

// Every set of an owner hears of its rebuilt materials, and a set may
// outlive its owner.
TEST_F(ObjectEffectTest, EachSetOfAnOwnerHearsOfItsRebuiltMaterials)
{
    // Held by pointer so that the test can destroy the owner while the second set is still alive.
    auto slots = std::make_unique<SlotOwner>();
    RenderObjectEffectsRecord record;
    record.Load(Parse(R"([{"Name": "Tint", "DiffuseEffect": {"ActivateOnInit": true, "Materials": ["Trim"],
                           "Vector": [{"Value": [1, 2, 3, 4], "Name": "TINT"}]}}])"));
    RenderObjectEffectsRecord gloss;
    gloss.Load(Parse(R"([{"Name": "Gloss", "DiffuseEffect": {"ActivateOnInit": true, "Materials": ["Body"],
                          "Float": [{"Value": 5, "Name": "GLOSS"}]}}])"));
    auto first = std::make_unique<RenderObjectEffectSet>(slots.get(), &record);
    RenderObjectEffectSet second(slots.get(), &gloss);
    // Two updates let both sets settle, so that what follows tests sets that would otherwise just
    // repeat their writes.
    for (int i = 0; i < 2; ++i) {
        first->Update(0.1f);
        second.Update(0.1f);
    }
    ASSERT_TRUE(first->IsSteady());
    ASSERT_TRUE(second.IsSteady());
    // The first set goes before the materials change. The owner must have forgotten it by then, or
    // Rebuild would call into a destroyed set.
    first.reset();
    slots->Rebuild();
    second.Update(0.1f);
    EXPECT_EQ(slots->Value(1, "Body|GLOSS|1")[0], 5.0f);
    // Tinting was the first set's work, so the new bank's Trim stays at zero and only the second
    // set's gloss arrives.
    EXPECT_EQ(slots->Value(1, "Trim|TINT|4"), std::vector<float>(4, 0.0f));
    slots.reset();
    // A set whose owner is gone must no longer count as steady, since the places it remembered
    // went with the owner.
    EXPECT_FALSE(second.IsSteady());
}

// A skinned effect's own model is named by its data: the one inside Media
// gets a controller, the same file anywhere else is never opened.
TEST(ObjectSkinnedAnimation, PlaysItsOwnModelOnlyFromInsideMedia)
{
    tavtest::TempDir dir;
    // The loader reads files from disk as packed bytes. The same bytes go to both folders, so a
    // difference in the outcome can come from the path alone.
    const std::vector<uint8_t> bytes = rendertest::PackedBytes(rendertest::MakeModel({{"CONFETTI", false, {}}}));
    rendertest::WriteBytes(dir.Path() / "Media/Effects/Test/Confetti.bof", bytes);
    rendertest::WriteBytes(dir.Path() / "Other/Confetti.bof", bytes);
    TavFile::SetResourceDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    GameRender::SetHooks(nullptr);
    GameRender::InitialiseAssets();
    {
        // The owner, the set and each effect live in this inner block, so that they are gone
        // before GameRender is shut down below.
        RecordingOwner owner;
        RenderObjectEffectSet set(&owner, nullptr);
        // The third path begins with Media but climbs out of it, so comparing the first folder's
        // name would not be enough. The last one lies inside Media and simply has no file.
        const struct {
            const char* path;
            bool plays;
        } cases[] = {
            {"Media/Effects/Test/Confetti.bof", true},
            {"Other/Confetti.bof", false},
            {"Media/../Other/Confetti.bof", false},
            {"Media/Effects/Test/Missing.bof", false},
        };
        for (const auto& c : cases) {
            const std::string text = std::string(R"({"Name": "Confetti", "ObjectSkinnedAnimation": {"Animation": "BURST",
                                                 "Renderable": {"BofPath": ")") + c.path + "\"}}}";
            TavJSON document;
            ASSERT_EQ(document.Parse(text.c_str(), text.size()), 1) << text;
            std::unique_ptr<RenderObjectEffect> effect;
            std::string name;
            ASSERT_EQ(RenderObjectEffect::CreateEffect(document.GetRoot(), effect, name), RenderObjectEffect::kCreated);
            auto& skinned = static_cast<ObjectSkinnedAnimEffect&>(*effect);
            skinned.SetActive(RenderObjectEffect::kRepeat);
            // One update is enough to decide: either the controller is made and the effect stays
            // active, or it falls back to inactive with no controller.
            skinned.Update(0.1f, set);
            EXPECT_EQ(skinned.GetController() != nullptr, c.plays) << c.path;
            EXPECT_EQ(skinned.GetState() != RenderObjectEffect::kInactive, c.plays) << c.path;
        }
    }
    GameRender::Deinitialise();
    TavFile::ShutdownFileSystem();
}

// An owner of numbered materials ("M0", "M1", ...) keeping their parameters
// in flat blocks, whose world object keeps its usage record's address in a
// slot, as a world object does.
class FlatOwner : public RecordingOwner {
public:
    // The position in this list is the second index into a block: blocks[m][2][2] is the third
    // component of HIGHLIGHT on material m.
    static constexpr const char* kParameters[] = {"TINT", "GLOSS", "HIGHLIGHT"};
    using Block = std::array<std::array<float, 4>, 3>;

    // Starts with zeros in every parameter. The vector is not resized afterwards, which keeps the
    // addresses handed out below good for the owner's whole life.
    explicit FlatOwner(size_t materials) : blocks(materials) {}
    bool GetMaterialSlots(const char* pattern, const char* parameter, int32_t, std::vector<uint8_t*>& out) override
    {
        for (size_t p = 0; p < std::size(kParameters); ++p) {
            if (std::strcmp(parameter, kParameters[p]) != 0)
                continue;
            // Addresses come in material order whatever the pattern. A parameter or a material
            // that is not known adds none, and the answer is still true.
            for (size_t m = 0; m < blocks.size(); ++m)
                if (std::strcmp(pattern, "*") == 0 || ("M" + std::to_string(m)) == pattern)
                    out.push_back(reinterpret_cast<uint8_t*>(blocks[m][p].data()));
        }
        return true;
    }
    // Gives the address of the slot and not of the record, so a set can see later that another
    // record lies in it. GetUsage is left as it was and answers from the unused usage field, so
    // here the record can be reached through the slot alone.
    const ObjectUsage* const* GetUsageSlot() const override { return &usageAddress; }
    // Another record in the slot (null: none), as a world object puts it
    // there: the one that leaves tells its watchers.
    void PutUsage(const ObjectUsage* record)
    {
        const ObjectUsage* before = usageAddress;
        // The new record is in the slot before the old one tells its watchers, so a watcher that
        // looks again at once finds the new one. Nobody is told when the slot was empty or the
        // same record is put in again.
        usageAddress = record;
        if (before && before != record)
            before->NotifyWatchers();
    }
    // Another writer's values everywhere.
    void Overwrite()
    {
        for (Block& block : blocks)
            for (std::array<float, 4>& parameter : block)
                parameter.fill(9.0f);
    }

    std::vector<Block> blocks;
    const ObjectUsage* usageAddress = nullptr;
};

// A settled set makes again exactly what updating its effects would make,
// whatever the shape of their writes, and wakes for the usage read through
// the slot: each step compared with a set made to update its effects every
// frame.
TEST_F(ObjectEffectTest, ASettledSetWritesWhatItsEffectsWouldWriteWhateverTheirShape)
{
    struct Case {
        const char* what;
        size_t materials;
        const char* effect;
    };
    const Case cases[] = {
        {"one place", 1, R"("Vector": [{"Value": [1, 0.5, 0.25, 1], "Name": "TINT"}])"},
        {"four places", 4, R"("Vector": [{"Value": [1, 0.5, 0.25, 1], "Name": "TINT"}])"},
        {"five places", 5, R"("Vector": [{"Value": [1, 0.5, 0.25, 1], "Name": "TINT"}])"},
        {"two of four", 4, R"("Materials": ["M3", "M1"], "Vector": [{"Value": [2, 3, 4, 5], "Name": "TINT"}])"},
        {"two values", 3,
         R"("Vector": [{"Value": [1, 2, 3, 4], "Name": "TINT"}, {"Value": [5, 6, 7, 8], "Name": "HIGHLIGHT"}])"},
        {"a vector and a float", 2,
         R"("Vector": [{"Value": [1, 2, 3, 4], "Name": "TINT"}], "Float": [{"Value": 0.5, "Name": "GLOSS"}])"},
        {"a float", 2, R"("Float": [{"Value": 0.5, "Name": "GLOSS"}])"},
    };
    // Two owners with equal records and equal effects run side by side. One set may settle, the
    // other is kept awake, and after each step their blocks must be the same in every float.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = std::string(R"([{"Name": "Tint", "DiffuseEffect": {"ActivateOnInit": true, )") +
                                 c.effect + "}}]";
        RenderObjectEffectsRecord record;
        record.Load(Parse(text.c_str()));
        FlatOwner owner(c.materials), reference(c.materials);
        // Ten uses left of a maximum of eight is a wear below zero, so the wear pulse rests at the
        // start. Each owner has its own record, so that neither set can be woken through the
        // other's.
        ObjectUsage usage(8.0f, 10.0f, 0, nullptr), referenceUsage(8.0f, 10.0f, 0, nullptr);
        owner.usageAddress = &usage;
        reference.usageAddress = &referenceUsage;
        RenderObjectEffectSet set(&owner, &record), everyFrame(&reference, &record);
        set.SetEffectActive("Pulse-Damaged", RenderObjectEffect::kPlayOnce);
        everyFrame.SetEffectActive("Pulse-Damaged", RenderObjectEffect::kPlayOnce);
        const auto update = [&] {
            set.Update(0.1f);
            // Handing out the active list makes the set update its effects.
            everyFrame.GetActive();
            EXPECT_FALSE(everyFrame.IsSteady());
            everyFrame.Update(0.1f);
        };
        update();
        update();
        ASSERT_TRUE(set.IsSteady()) << "the override settled, the object at rest";

        // Another writer's values are written over where the effects write.
        owner.Overwrite();
        // Both owners get the same nines, so places that no effect writes still compare equal
        // afterwards, and a write missing on one side shows.
        reference.Overwrite();
        update();
        EXPECT_TRUE(set.IsSteady());
        EXPECT_EQ(owner.blocks, reference.blocks);
        // TINT and GLOSS both start at 9, which adds up to 18 if neither was written on the last
        // material. Each case writes at least one of the two there, including "two of four", which
        // names M3.
        EXPECT_NE(owner.blocks[c.materials - 1][0][0] + owner.blocks[c.materials - 1][1][0], 18.0f)
            << "the last material is written";

        // Wear past a half pulses, and the set settles again after it.
        usage.SetUsageValue(3.5f);
        referenceUsage.SetUsageValue(3.5f);
        for (int i = 0; i < 100; ++i) {
            update();
            ASSERT_EQ(owner.blocks, reference.blocks) << "update " << i;
            if (i == 0)
            {
                EXPECT_FALSE(set.IsSteady()) << "the pulse runs";
            }
        }
        EXPECT_TRUE(set.IsSteady());

        // Another record in the slot, with one use left: it pulses without
        // pause; then no record at all.
        ObjectUsage lastUse(8.0f, 1.0f, 0, nullptr), referenceLastUse(8.0f, 1.0f, 0, nullptr);
        owner.PutUsage(&lastUse);
        reference.PutUsage(&referenceLastUse);
        for (int i = 0; i < 3; ++i) {
            update();
            ASSERT_EQ(owner.blocks, reference.blocks);
        }
        EXPECT_GT(owner.blocks[0][2][2], 1.0f) << "HIGHLIGHT pulsing";
        owner.PutUsage(nullptr);
        reference.PutUsage(nullptr);
        // Without a record the pulse that was under way still has to run to its end, in step with
        // the reference, and only then may the set settle.
        for (int i = 0; i < 100; ++i) {
            update();
            ASSERT_EQ(owner.blocks, reference.blocks) << "update " << i;
        }
        EXPECT_TRUE(set.IsSteady());
        EXPECT_EQ(owner.writes, 0) << "every write went straight to its place";
    }
}

// A settled set reads nothing of its usage record, yet every change of it
// (its amounts written, another record in the slot, the record gone, a
// record where there was none) shows on the very next frame, whether the
// set's writes are four or listed.
TEST_F(ObjectEffectTest, ASettledSetSeesEachUsageChangeOnTheNextFrame)
{
    RenderObjectEffectsRecord record;
    record.Load(Parse(R"([{"Name": "Tint", "DiffuseEffect": {"ActivateOnInit": true,
                           "Vector": [{"Value": [1, 0.5, 0.25, 1], "Name": "TINT"}]}}])"));
    using Change = std::function<void(FlatOwner&, std::unique_ptr<ObjectUsage>&, const ObjectUsage&)>;
    // Each change gets the owner, the record in the slot and a spare one with a single use left.
    // From 8 of 10, consuming 3.5 leaves 4.5, a wear of 0.55; raising the maximum to 16 makes the
    // wear exactly 0.5, which is already enough for a pulse.
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"a use down to the last", [](FlatOwner&, auto& usage, const ObjectUsage&) { usage->SetUsageValue(1.0f); }},
        {"wear past a half", [](FlatOwner&, auto& usage, const ObjectUsage&) { usage->Consume(3.5f); }},
        {"a higher maximum", [](FlatOwner&, auto& usage, const ObjectUsage&) { usage->SetUsageMax(16.0f); }},
        {"another record's amounts assigned",
         [](FlatOwner&, auto& usage, const ObjectUsage& lastUse) { *usage = lastUse; }},
        {"another record in the slot",
         [](FlatOwner& owner, auto&, const ObjectUsage& lastUse) { owner.PutUsage(&lastUse); }},
        {"the record replaced and deleted",
         [](FlatOwner& owner, auto& usage, const ObjectUsage& lastUse) {
             // The slot is changed without telling anyone, and before the old record is deleted so
             // that it does not point at freed memory. What is left to wake the set is the
             // record's own end.
             owner.usageAddress = &lastUse;
             usage.reset();
         }},
    };
    // Four and five materials, for the two ways a settled set keeps its writes.
    for (const size_t materials : {size_t{4}, size_t{5}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(materials) + " materials");
            // Made anew for each case, since the changes alter or delete it. Eight of ten left is
            // a wear of 0.2, well below the first pulse.
            auto usage = std::make_unique<ObjectUsage>(10.0f, 8.0f, 0, nullptr);
            const ObjectUsage lastUse(10.0f, 1.0f, 0, nullptr);
            FlatOwner owner(materials);
            owner.PutUsage(usage.get());
            RenderObjectEffectSet set(&owner, &record);
            set.SetEffectActive("Pulse-Damaged", RenderObjectEffect::kPlayOnce);
            set.Update(0.1f);
            set.Update(0.1f);
            ASSERT_TRUE(set.IsSteady()) << "wear 0.2: at rest";
            // The same amount written again changes nothing.
            usage->SetUsageValue(8.0f);
            set.Update(0.1f);
            EXPECT_TRUE(set.IsSteady());

            c.change(owner, usage, lastUse);
            // A single update between the change and the check: a set that noticed one frame late
            // would leave HIGHLIGHT at zero on every material.
            set.Update(0.1f);
            for (size_t m = 0; m < materials; ++m)
                EXPECT_GT(owner.blocks[m][2][2], 1.0f) << "HIGHLIGHT pulsing on M" << m;
        }

        // No record, then one put in the empty slot (nobody to tell: the
        // empty slot is read).
        SCOPED_TRACE(std::to_string(materials) + " materials, no record");
        const ObjectUsage lastUse(10.0f, 1.0f, 0, nullptr);
        FlatOwner owner(materials);
        // Built on an owner with an empty slot, so there is no record to be told by. The set
        // settles all the same and has to look into the slot itself.
        RenderObjectEffectSet set(&owner, &record);
        set.SetEffectActive("Pulse-Damaged", RenderObjectEffect::kPlayOnce);
        set.Update(0.1f);
        set.Update(0.1f);
        ASSERT_TRUE(set.IsSteady());
        EXPECT_EQ(owner.blocks[0][2][2], 0.0f);
        // Put in directly, without PutUsage; with no record before it there would be nobody to
        // notify anyway.
        owner.usageAddress = &lastUse;
        set.Update(0.1f);
        EXPECT_GT(owner.blocks[materials - 1][2][2], 1.0f);
    }
}

// ---- object animations ------------------------------------------------------

class ObjectAnimationTest : public ObjectEffectTest {
protected:
    void SetUp() override
    {
        // The base fixture builds the default effects before there is an animation database. Tests
        // here make their sets after SetDatabase, and the set's own Anim-XP then has its record.
        ObjectEffectTest::SetUp();
        tavmodel::Model model = rendertest::MakeModel({{"ENVIRONMENT", false, {}}});
        for (const char* name : {"OBJECT_WOBBLE_GROUND", "SLIDE"}) {
            tavmodel::Animation animation;
            animation.name = name;
            animation.keyRate = 1.0f;
            // Three keys move x through 0, 1 and 2, with y scaled by 2 throughout. A sample at
            // either end or beyond therefore has a known place and a known scale.
            for (int k = 0; k < 3; ++k) {
                tavmodel::Key key;
                key.translation[0] = static_cast<float>(k);
                key.scale[1] = 2.0f;
                animation.keys.push_back(key);
            }
            model.animations.push_back(animation);
        }
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(tavmodel::WriteModel(model, &bytes, &error)) << error;
        m_props = Tav3dDatabase::CreateFromMemory(nullptr, "props.bof", bytes, Tav3dDatabase::kFlagPlainFile);
        ASSERT_NE(m_props, nullptr);
        GameRenderObjectAnim::SetDatabase(m_props);
    }
    void TearDown() override
    {
        // Taken out of use before it is destroyed, so that no later lookup goes to a deleted
        // database.
        GameRenderObjectAnim::SetDatabase(nullptr);
        Tav3dDatabase::Destroy(m_props);
        ObjectEffectTest::TearDown();
    }
    Tav3dDatabase* m_props = nullptr;
};

TEST_F(ObjectAnimationTest, SampleClampsToTheAnimationAndScalesTheRows)
{
    // The model calls the animation "SLIDE"; the lookup does not mind the case.
    GameRenderObjectAnim* record = GameRenderObjectAnim::Create("slide");
    ASSERT_NE(record, nullptr);
    const float duration = record->duration;
    ASSERT_GT(duration, 0.0f);
    TavMatrix m;
    // Times before the start must give the first key (x = 0) and times past the end the last (x =
    // 2), with no running on and no wrapping round.
    for (const float time : {-1.0f, 0.0f, duration, duration + 5.0f}) {
        record->time = time;
        GameRenderObjectAnim::Sample(*record, m);
        EXPECT_EQ(m.rows[3][0], time <= 0.0f ? 0.0f : 2.0f) << time;
        EXPECT_EQ(m.rows[1][1], 2.0f);
        EXPECT_EQ(m.rows[3][3], 1.0f);
    }
    GameRenderObjectAnim::Delete(record);
    EXPECT_EQ(GameRenderObjectAnim::Create("missing"), nullptr);
}

TEST_F(ObjectAnimationTest, AOneShotAttachesOnceAndABusyOwnerRefusesWithoutOverride)
{
    RenderObjectEffectSet set(&owner, nullptr);
    auto* wobble = static_cast<ObjectAnimationEffect*>(set.Find("Anim-XP"));
    ASSERT_NE(wobble->GetRecord(), nullptr);
    // The effect keeps its record for the next start, so the record is marked as not owned by
    // whoever plays it.
    EXPECT_FALSE(wobble->GetRecord()->owned);
    set.SetEffectActive("Anim-XP", 1);
    // The wobble hands its record over in the first update and ends there. The second update must
    // not attach it again, which would start the animation anew.
    set.Update(0.1f);
    set.Update(0.1f);
    EXPECT_EQ(owner.attaches, 1);
    EXPECT_EQ(owner.playing, wobble->GetRecord());
    // Another animation plays: without Override the hand-over is refused.
    std::unique_ptr<RenderObjectEffect> slide = Make(R"({"Name": "Slide", "ObjectAnimation": {"Animation": "SLIDE"}})");
    slide->SetActive(1);
    // The wobble's record is still playing, so the owner answers 1 and keeps it. With Override the
    // effect asks with replace 1 and the owner takes the new record.
    slide->Update(0.1f, set);
    EXPECT_EQ(owner.playing, wobble->GetRecord());
    std::unique_ptr<RenderObjectEffect> force =
        Make(R"({"Name": "Force", "ObjectAnimation": {"Animation": "SLIDE", "Override": true}})");
    force->SetActive(1);
    force->Update(0.1f, set);
    EXPECT_EQ(owner.playing, static_cast<ObjectAnimationEffect&>(*force).GetRecord());
    // The record belongs to an effect that ends with this test, while the owner lives on in the
    // fixture; cleared so that no pointer to a deleted record remains.
    owner.playing = nullptr;
}

TEST_F(ObjectAnimationTest, AContinuousTellPulsesEveryFrame)
{
    // Pulses are made of this model, so it has to be in place before the first update.
    ASSERT_NO_FATAL_FAILURE(SetScreenEffectModel(2, {{"ENVIRONMENT", false, {}}}, "pulse.bof"));
    RenderObjectEffectSet set(&owner, nullptr);
    std::unique_ptr<RenderObjectEffect> tell =
        Make(R"({"Name": "Tell", "AnimTell": {"Animation": "SLIDE", "Override": true, "ActivateOnInit": true}})");
    for (int frame = 1; frame <= 3; ++frame) {
        tell->Update(1.0f / 30.0f, set);
        // Each update adds one quad, and as nothing here advances the quads, the earlier ones are
        // still there to be counted.
        EXPECT_EQ(Render2DEffect::GetCount(), frame);
    }
    EXPECT_EQ(tell->GetState(), 2);
    owner.playing = nullptr;
    Render2DEffect::DeinitialiseAll();
}

// ---- particle effects -------------------------------------------------------

TEST_F(ObjectEffectTest, AOneShotEmitterEndsWhenItsParticlesCanHaveDied)
{
    RenderObjectEffectSet set(&owner, nullptr);
    std::unique_ptr<RenderObjectEffect> effect =
        Make(R"({"Name": "P", "ParticleEffect": {"EffectPath": "Media/Effects/Test/One.json", "Delay": 0.5}})");
    auto& particles = static_cast<RenderObjectParticleEffect&>(*effect);
    ASSERT_NE(particles.GetTemplate(), nullptr);
    particles.SetActive(1);
    int updates = 0;
    // The end is checked before the step is added, so update n sees (n - 1) x 0.25 seconds: the
    // eleventh is the first to see 2.5. The limit of 100 stops an effect that does not end.
    while (particles.GetState() == 1 && updates < 100) {
        particles.Update(0.25f, set);
        ++updates;
    }
    // Elapsed reaches 2.5 (0.5 + 2 x 1.0) on the eleventh update.
    EXPECT_EQ(updates, 11);
    // The effect must let go of its emitter when it ends, not just go inactive.
    EXPECT_EQ(particles.GetEmitter(), nullptr);
}

TEST_F(ObjectEffectTest, ARepeatingEmitterRestartsOnItsPeriod)
{
    RenderObjectEffectSet set(&owner, nullptr);
    for (const float period : {3.0f, -1.0f}) {
        std::unique_ptr<RenderObjectEffect> effect = Make(
            (std::string(R"({"Name": "P", "ParticleEffect": {"EffectPath": "Media/Effects/Test/One.json", "TimeUntilRepeat": )") +
             std::to_string(period) + "}}")
                .c_str());
        auto& particles = static_cast<RenderObjectParticleEffect&>(*effect);
        particles.SetActive(2);
        // A restart releases the emitter and makes another, which the heap
        // may put where the old one was: each emitter met is marked (the
        // direction's w, which nothing reads), so a new one shows unmarked.
        constexpr float kMet = 7.0f;
        // Counts the first start as well, since the first emitter is unmarked too. With period 3
        // the updates see 0, 1, 2, 3 and 4 seconds, and the fifth starts again; the three that
        // follow are too few for another.
        int restarts = 0;
        for (int i = 0; i < 8; ++i) {
            particles.Update(1.0f, set);
            TavParticleEffectInstance* emitter = particles.GetEmitter();
            ASSERT_NE(emitter, nullptr);
            if (emitter->direction[3] != kMet)
                ++restarts;
            emitter->direction[3] = kMet;
        }
        // Period 3: starts at 0, again once elapsed passes 3 (update 5);
        // -1: every update.
        EXPECT_EQ(restarts, period > 0.0f ? 2 : 8) << period;
    }
}

TEST_F(ObjectEffectTest, BadDefinitionsLeaveTheEffectOff)
{
    RenderObjectEffectSet set(&owner, nullptr);
    // No emitters, no file, and a path that leaves the folder. The effect is still created each
    // time and turns itself off on its first update.
    for (const char* path : {"Media/Effects/Test/NoEmitters.json", "Media/Effects/Test/Missing.json", "../outside.json"}) {
        std::unique_ptr<RenderObjectEffect> effect = Make(
            (std::string(R"({"Name": "P", "ParticleBurst": {"EffectPath": ")") + path + "\"}}").c_str());
        effect->SetActive(1);
        effect->Update(0.1f, set);
        EXPECT_EQ(effect->GetState(), 0) << path;
    }
    // The missing path is cached as none and answered from the cache again.
    const int32_t cached = RenderObjectParticleEffect::GetCachedPathCount();
    RenderObjectParticleEffect again("Again");
    again.SetEffectPath("Media/Effects/Test/Missing.json");
    EXPECT_EQ(RenderObjectParticleEffect::GetCachedPathCount(), cached);
    EXPECT_EQ(again.GetTemplate(), nullptr);
}

TEST_F(ObjectEffectTest, TheDestroyBurstRingsAtItsDelay)
{
    // The ring needs its model before the burst goes off, otherwise there would be no quad to
    // count.
    ASSERT_NO_FATAL_FAILURE(SetScreenEffectModel(0, {{"LEVEL_3", false, {}}, {"LEVEL_4", false, {}}}, "ring.bof"));
    RenderObjectEffectSet set(&owner, nullptr);
    set.SetEffectActive("Particle-Destroy", 1);
    auto* burst = static_cast<ParticleBurstEffect*>(set.Find("Particle-Destroy"));
    float elapsed = 0.0f;
    while (!burst->started) {
        set.Update(0.1f);
        elapsed += 0.1f;
        // Stops the test if the burst does not go off, where the loop alone would run for ever.
        ASSERT_LT(elapsed, 2.0f);
    }
    // Updates at elapsed 0, 0.1 ... 0.6 wait; the one at 0.7 rings.
    EXPECT_NEAR(elapsed, 0.8f, 1e-4f);
    EXPECT_EQ(Render2DEffect::GetCount(), 1);
    Render2DEffect::DeinitialiseAll();
}

TEST_F(ObjectEffectTest, EruptRadiiComeFromTheBoundsAndTheEmitterKeepsACopy)
{
    RenderObjectEffectSet set(&owner, nullptr);
    // Copied out of the effect inside the block, because the pointer from GetSpawnValues is not to
    // be used once the effect is gone.
    ParticleEruptEffect::SpawnValues values;
    {
        std::unique_ptr<RenderObjectEffect> effect =
            Make(R"({"Name": "E", "ParticleErupt": {"EffectPath": "Media/Effects/Test/One.json"}})");
        auto& erupt = static_cast<ParticleEruptEffect&>(*effect);
        erupt.SetActive(1);
        erupt.Update(0.1f, set);
        // Half of the entity's longer horizontal side, 4 / 2, and half of its height, 1 / 2.
        EXPECT_EQ(erupt.emitRadiusXZ, 2.0f);
        EXPECT_EQ(erupt.emitRadiusY, 0.5f);
        EXPECT_EQ(erupt.GetState(), 0);
        ASSERT_NE(erupt.GetSpawnValues(), nullptr);
        values = *erupt.GetSpawnValues();
        // The effect dies with its object here.
    }
    // The spawn callback still reads valid values through the emitter.
    ASSERT_EQ(TavParticleEffectInstance::GetInstanceCount(), 1);
    // The emitter outlives the effect that made it, so its spawnUser must not point into that
    // effect: it has to be a copy that stays valid as long as the emitter does.
    TavParticleEmitter* emitter = TavParticleEffectInstance::GetInstance(0)->GetEmitter(0);
    ASSERT_NE(emitter->spawnUser, nullptr);
    const auto* kept = static_cast<const ParticleEruptEffect::SpawnValues*>(emitter->spawnUser);
    EXPECT_EQ(kept->radiusXZ, values.radiusXZ);
    // The spawn angle goes on from particle to particle and is shared by all emitters. Resetting
    // it puts the next particle at the known first angle.
    ParticleEruptEffect::ResetSpawnAngles();
    TavParticle particle{};
    EXPECT_EQ(ParticleEruptEffect::SpawnParticle(&particle, emitter->spawnUser), 1);
    // The first angle is about 0.3456 radians on a circle of radius 2, so the particle lies about
    // 1.88 along x from the centre and 0.68 towards negative z.
    EXPECT_NEAR(particle.position[0], values.centre[0] + std::cos(0.345575213f) * 2.0f, 1e-4f);
    EXPECT_NEAR(particle.position[2], values.centre[2] - std::sin(0.345575213f) * 2.0f, 1e-4f);
    EXPECT_EQ(particle.velocity[1], 0.75f);
    // Continuous: emits nothing and stops.
    std::unique_ptr<RenderObjectEffect> repeat =
        Make(R"({"Name": "E", "ParticleErupt": {"EffectPath": "Media/Effects/Test/One.json", "ActivateOnInit": true}})");
    repeat->Update(0.1f, set);
    // ActivateOnInit makes this one continuous. It ends after one update, and the count of one is
    // still the first effect's emitter.
    EXPECT_EQ(repeat->GetState(), 0);
    EXPECT_EQ(TavParticleEffectInstance::GetInstanceCount(), 1);
}

TEST_F(ObjectEffectTest, ATearStopsSpawningThenIsReleasedAboutOnePointThreeFiveSecondsIn)
{
    RenderObjectEffectSet set(&owner, nullptr);
    set.SetEffectActive("Tear-XP", 1);
    auto* tear = static_cast<ParticleTearEffect*>(set.Find("Tear-XP"));
    float time = 0.0f;
    bool stoppedSpawning = false;
    // Steps of 0.1 s: life 0.35 runs out on the fourth, -1 is passed on the
    // fourteenth.
    while (tear->GetState() != 0 && time < 5.0f) {
        set.Update(0.1f);
        time += 0.1f;
        // The two stages are told apart here: at first the emission rate drops to zero while the
        // emitter stays, so particles already out can finish, and the emitter itself goes later.
        if (tear->GetTearEmitter() && tear->GetTearEmitter()->GetEmitter(0)->emissionRate == 0.0f && !stoppedSpawning) {
            stoppedSpawning = true;
            EXPECT_NEAR(time, 0.4f, 1e-4f);
        }
    }
    EXPECT_TRUE(stoppedSpawning);
    // Fourteen steps bring the life to 0.35 - 1.4 = -1.05, the first value past -1; after thirteen
    // it is still -0.95.
    EXPECT_NEAR(time, 1.4f, 1e-4f);
    // Without offset or grab point: the world origin, straight up.
    float p[3], n[3];
    // Works on a tear that has already ended, since the point is computed from the owner alone.
    tear->ComputeEmitPoint(set, p, n);
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(std::vector<float>(n, n + 3), (std::vector<float>{0, 1, 0}));
}

TEST_F(ObjectEffectTest, ATearEmitsFromTheGrabPointOrItsOffsetAndNeverDownward)
{
    RenderObjectEffectSet set(&owner, nullptr);
    auto* tear = static_cast<ParticleTearEffect*>(set.Find("Tear-XP"));
    ASSERT_NE(tear, nullptr);
    float p[3], n[3];
    // Grab point 0.5 m beside and above its actor: 0.8 of the way out,
    // pointing away from the actor.
    owner.hasGrabPoint = true;
    const float grab[3] = {1.3f, 1.4f, 0.0f}, actor[3] = {1.0f, 1.0f, 0.0f};
    std::memcpy(owner.grabPoint, grab, sizeof grab);
    std::memcpy(owner.grabActor, actor, sizeof actor);
    tear->ComputeEmitPoint(set, p, n);
    // The grab point is (0.3, 0.4) from the actor, 0.5 long. The direction is that divided by 0.5,
    // (0.6, 0.8), and the point is the actor plus 0.8 of the offset: 1 + 0.24 and 1 + 0.32.
    const float expectedP[3] = {1.24f, 1.32f, 0.0f}, expectedN[3] = {0.6f, 0.8f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p[i], expectedP[i], 1e-5f) << i;
        EXPECT_NEAR(n[i], expectedN[i], 1e-5f) << i;
    }
    // A grab point below its actor: the emitter's direction is mirrored up.
    owner.grabPoint[1] = 0.6f;
    set.SetEffectActive("Tear-XP", 1);
    set.Update(0.1f);
    ASSERT_NE(tear->GetTearEmitter(), nullptr);
    const float* direction = tear->GetTearEmitter()->direction;
    EXPECT_NEAR(direction[0], 0.6f, 1e-5f);
    EXPECT_NEAR(direction[1], 0.8f, 1e-5f);
    set.SetEffectActive("Tear-XP", 0);

    // With an offset on a named shape: from the shape's position, the offset
    // turned by its actor (a quarter turn about y takes x to -z).
    const char* text = R"([{"Name": "Rip", "ParticleTear": {"EffectPath": "Media/Effects/Test/One.json",
                              "TearOffset": [0.5, 0, 0], "TearOffsetShape": "Handle"}}])";
    TavJSON document;
    ASSERT_EQ(document.Parse(text, std::strlen(text)), 1);
    RenderObjectEffectsRecord record;
    record.Load(document.GetRoot());
    RenderObjectEffectSet withOffset(&owner, &record);
    auto* rip = static_cast<ParticleTearEffect*>(withOffset.Find("Rip"));
    ASSERT_NE(rip, nullptr);
    // The owner still has its grab point here, yet the result is the origin: a tear with an offset
    // does not fall back on the grab point when its shape is missing.
    rip->ComputeEmitPoint(withOffset, p, n);
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{0, 0, 0})) << "no such shape: the origin";
    owner.actorName = owner.shapeName = "Handle";
    // The first row sends x to -z. The nines are the matrix's translation and must not show in the
    // result, because the position is taken from the shape.
    const float turn[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 9, 9, 9, 1};
    std::memcpy(owner.actorMatrix, turn, sizeof turn);
    const float shape[3] = {2.0f, 1.0f, 0.0f};
    std::memcpy(owner.shapePosition, shape, sizeof shape);
    rip->ComputeEmitPoint(withOffset, p, n);
    // The offset (0.5, 0, 0) turns into (0, 0, -0.5) and is added to the shape's (2, 1, 0). The
    // direction is the turned offset at length one.
    const float offsetP[3] = {2.0f, 1.0f, -0.5f}, offsetN[3] = {0.0f, 0.0f, -1.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p[i], offsetP[i], 1e-5f) << i;
        EXPECT_NEAR(n[i], offsetN[i], 1e-5f) << i;
    }
}

// The render update advances the engine's particles once a frame: an
// emitter of 10 a second has 5 particles out after half a second.
TEST_F(ObjectEffectTest, TheSpecialEffectsUpdateAdvancesTheEnginesParticlesOnce)
{
    TavParticleEffect* definition = TavParticleEffect::Create("Media/Effects/Test/One.json");
    ASSERT_NE(definition, nullptr);
    const float colour[4] = {1, 1, 1, 1}, position[4] = {0, 0, 0, 1};
    TavParticleEffectInstance* instance = GameRenderParticle::EmitTemplate(definition, colour, position, 1, 1, false);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetEmitter(0)->liveCount, 0);
    for (int i = 0; i < 5; ++i)
        GameRenderSpecialEffects::Update(0.1f);
    // Five steps of 0.1 s at 10 a second make 5 particles; advancing them twice a frame would make
    // 10.
    EXPECT_EQ(instance->GetEmitter(0)->liveCount, 5);
    // The instance was made from the definition, so it is released and destroyed before the
    // definition is.
    GameRenderParticle::Release(instance);
    TavParticleEffectInstance::DestroyAll();
    TavParticleEffect::Destroy(definition);
}

// The engine's particles are drawn in the 3D camera's view of the same
// camera: the same matrix, for cameras looking along either z or turned.
TEST(GameRenderParticleView, IsTheThreeDCamerasViewOfTheSameCamera)
{
    const float h = std::sqrt(0.5f);
    const float orientations[][4] = {{0, 0, 0, 1}, {0, 1, 0, 0}, {0, h, 0, h}, {0.2f, 0.3f, -0.1f, 0.927f}};
    const float position[4] = {1.0f, 2.0f, 8.0f, 1.0f};
    for (const auto& q : orientations) {
        float n = 0.0f;
        for (const float v : q)
            n += v * v;
        // The last orientation is rounded to three places, with squares adding up to about 0.9993,
        // so each one is brought to length one before a matrix is made from it.
        const float unit[4] = {q[0] / std::sqrt(n), q[1] / std::sqrt(n), q[2] / std::sqrt(n), q[3] / std::sqrt(n)};
        TavMatrix frame, projection;
        GameRender::ComputeCameraMatrix(unit, position, frame);
        GameRender::ComputeProjection(1.0f, 320.0f, 240.0f, 0.1f, 100.0f, projection);
        Tav3dCamera camera;
        // The 3D camera works out its own view from the same frame. All sixteen numbers are
        // compared, so a different sign of an axis would show as well as a shifted position.
        camera.SetFromMatrices(frame, projection);
        float view[16];
        GameRenderParticle::ViewFromCamera(frame, view);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(view[r * 4 + c], camera.sets[0].view.rows[r][c], 1e-5f) << q[1] << " " << r << c;
    }
}

TEST(ParticleObjectEffectFrame, AnUpwardDirectionTakesTheDepthAxisForReference)
{
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float rows[3][3];
    ASSERT_TRUE(RenderObjectParticleEffect::DirectionFrame(up, rows));
    // The third row is the direction itself. The second is the z axis, used because the usual
    // upright reference would be parallel to this direction and leave no side vector; the first is
    // the second crossed with the third, -x.
    const float expected[3][3] = {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rows[r][c], expected[r][c], 1e-6f) << r << c;
    // A vector of no length has no direction, so no frame is made and the caller is told by false.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(RenderObjectParticleEffect::DirectionFrame(zero, rows));
}

// ---- quads and game particles -----------------------------------------------

TEST(Render2DEffectTiming, SparkleRingAndPulseFollowTheirCurves)
{
    Render2DEffect sparkle(nullptr, std::vector<float>{0, 0, 0, 1}.data());
    sparkle.duration = 0.33f;
    sparkle.startScale = 0.01f;
    sparkle.endScale = 0.1f;
    sparkle.pingPong = true;
    sparkle.angularSpeed = 0.1f;
    Render2DEffect::Update(sparkle, 0.0f);
    EXPECT_NEAR(sparkle.scale, 0.01f, 1e-6f);
    EXPECT_NEAR(sparkle.angle, 0.1f, 1e-6f);
    Render2DEffect::Update(sparkle, 0.165f);
    // Half-way through its time the scale is at its peak, which lies a little above endScale:
    // 0.105 against 0.1. With pingPong it is back at the start scale when the duration is reached.
    EXPECT_NEAR(sparkle.scale, 0.105f, 1e-5f);
    Render2DEffect::Update(sparkle, 0.165f);
    EXPECT_NEAR(sparkle.scale, 0.01f, 1e-5f);
    // The angle grows by 0.1 per update and not per second: three updates make 0.3, although the
    // first had no time step.
    EXPECT_NEAR(sparkle.angle, 0.3f, 1e-6f);

    Render2DEffect pulse(nullptr, std::vector<float>{0, 0, 0, 1}.data());
    pulse.duration = 0.5f;
    pulse.fade = true;
    Render2DEffect::Update(pulse, 0.0f);
    EXPECT_EQ(pulse.brightness, 0.0f);
    // The brightness peaks early, 3/19 of the way through, about 0.079 s of the half second. The
    // next update goes past the end, where it has to be zero.
    Render2DEffect::Update(pulse, 0.5f * 3.0f / 19.0f);
    EXPECT_NEAR(pulse.brightness, 1.0f, 1e-4f);
    Render2DEffect::Update(pulse, 0.5f);
    EXPECT_NEAR(pulse.brightness, 0.0f, 1e-6f);
}

TEST(Render2DEffectTiming, AnImpactRingLivesThroughTwoSeventhsOfASecond)
{
    // Made with new and not deleted here, because UpdateAll removes an effect whose time is over;
    // an object on the stack could not be handed to it.
    auto* ring = new Render2DEffect(nullptr, std::vector<float>{0, 0, 0, 1}.data());
    ring->duration = 0.2857143f;
    ring->endScale = 1.6f;
    Render2DEffect::UpdateAll(0.2857143f);
    // At exactly its duration the ring is still there, at full scale. It takes a further step past
    // the end to remove it, so the last size is shown for a frame.
    ASSERT_EQ(Render2DEffect::GetCount(), 1);
    EXPECT_NEAR(ring->scale, 1.6f, 1e-6f);
    Render2DEffect::UpdateAll(0.001f);
    EXPECT_EQ(Render2DEffect::GetCount(), 0);
}

TEST_F(ObjectEffectTest, EmitReplacesTheAlphaByTheClampedIntensityAndPointsUp)
{
    TavParticleEffect* definition = TavParticleEffect::Create("Media/Effects/Test/One.json");
    ASSERT_NE(definition, nullptr);
    const float colour[4] = {1.0f, 0.5f, 0.0f, 0.2f};
    const float position[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    // Three intensities: above 1, below 0 and in between. The colour's own alpha of 0.2 is none of
    // the expected values, so passing it through would be noticed.
    for (const auto& [intensity, alpha] : {std::pair{3.0f, 1.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.4f, 0.4f}}) {
        TavParticleEffectInstance* instance =
            GameRenderParticle::EmitTemplate(definition, colour, position, intensity, 2.0f, false);
        ASSERT_NE(instance, nullptr);
        const TavParticleEmitter* emitter = instance->GetEmitter(0);
        EXPECT_EQ(emitter->colour[0], 1.0f);
        EXPECT_EQ(emitter->colour[1], 0.5f);
        EXPECT_FLOAT_EQ(emitter->colour[3], alpha);
        EXPECT_EQ(instance->direction[1], 1.0f);
        // A kept instance is not given up by itself, so each one is released before the next is
        // made.
        EXPECT_TRUE(instance->keep);
        GameRenderParticle::Release(instance);
    }
    TavParticleEffect::Destroy(definition);
    // The flag picks the "_LQ" file of the same effect; the two paths differ in nothing else.
    EXPECT_STREQ(GameRenderParticle::GetEffectPath(6, true), "Media\\Effects\\Sparkles\\SparklePoint_LQ.json");
    EXPECT_STREQ(GameRenderParticle::GetEffectPath(6, false), "Media\\Effects\\Sparkles\\SparklePoint.json");
}

} // namespace
