/*
 * Feeds renderer descriptions as JSON text to the materials render manager and checks what it
 * builds, what it draws and what it reports. The fixture joins the manager to a fake shader
 * backend and keeps the renderers and instances that tests create, so that they are released in
 * order afterwards. Tests that draw load a text, get an instance by material name, usually build
 * its configurations, and then read the draws, parameters and samplers the backend recorded. Error
 * messages arrive through a callback into one global list, which is emptied before each fixture
 * test. The matching and hashing of names is tested at the end without the fixture.
 */
#include "Tav3dFakeShaderBackend.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dMeshMaterial.h"
#include "Tav3dTestDevice.h"
#include "TavFile.h"
#include "TempDir.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Global because the callback is a plain function that is handed only the text and so has no way
// to reach a fixture object.
std::vector<std::string> g_messages;

// Builds a std::string from the text, so a message stays readable after the caller's buffer is
// gone.
void Collect(const char* message) { g_messages.emplace_back(message); }

// Owns what Load() and Instance() return. A test that wants an instance gone early has to use
// Forget(), or TearDown() would destroy it a second time.
class Tav3dRendererTest : public Tav3dDeviceTest {
protected:
    void SetUp() override
    {
        Tav3dDeviceTest::SetUp();
        g_messages.clear();
        // Installed before Initialise(), so that a message given during start-up would be
        // collected too.
        Tav3dMaterialsRenderManager::SetErrorCallback(Collect);
        Tav3dMaterialsRenderManager::Initialise(&backend);
    }
    void TearDown() override
    {
        // Instances point at their renderers, so they go first. Renderers follow, then the
        // manager, and the device that all of them used comes last.
        for (Tav3dMaterialRendererInstance* instance : m_instances)
            Tav3dMaterialsRenderManager::DestroyRendererInstance(instance, nullptr, nullptr, 0);
        for (Tav3dMaterialRenderer* renderer : m_renderers)
            Tav3dMaterialsRenderManager::DestroyRenderer(renderer);
        Tav3dMaterialsRenderManager::Shutdown();
        Tav3dMaterialsRenderManager::SetErrorCallback(nullptr);
        Tav3dDeviceTest::TearDown();
    }

    // Hands the text to the manager and takes over the result. The name is what messages quote as
    // the file; nothing is read from disk.
    Tav3dMaterialRenderer* Load(const char* name, const std::string& text)
    {
        Tav3dMaterialRenderer* r = Tav3dMaterialsRenderManager::CreateRendererFromMemory(name, text.data(), text.size());
        m_renderers.push_back(r);
        return r;
    }
    Tav3dMaterialRendererInstance* Instance(const char* material, const Tav3dMeshMaterial* mesh = nullptr)
    {
        Tav3dMaterialRendererInstance* i =
            Tav3dMaterialsRenderManager::CreateRendererInstance(nullptr, mesh, material, 0);
        // A null result is returned to the test but not stored, so TearDown() meets only real
        // instances.
        if (i)
            m_instances.push_back(i);
        return i;
    }
    // Takes the instance off the list before destroying it. Tests use this to watch reference
    // counts fall while the renderer is still alive.
    void Forget(Tav3dMaterialRendererInstance* instance)
    {
        std::erase(m_instances, instance);
        Tav3dMaterialsRenderManager::DestroyRendererInstance(instance, nullptr, nullptr, 0);
    }
    // True when the text occurs, with the same case, anywhere in a message collected since the
    // last clear. It tells nothing about order or number, so a test that cares which load caused a
    // message clears the list first.
    static bool Said(const std::string& part)
    {
        for (const std::string& m : g_messages)
            if (m.find(part) != std::string::npos)
                return true;
        return false;
    }

    // The manager keeps using this object after Initialise(). As a member it lives past the
    // Shutdown() in TearDown().
    Tav3dFakeShaderBackend backend;
    std::vector<Tav3dMaterialRenderer*> m_renderers;
    std::vector<Tav3dMaterialRendererInstance*> m_instances;
};

// Attributes are laid out by size, not in the order listed. Warp takes bytes 0 to 63, Tint 64 to
// 79 and Wetness 80 to 83, which makes a block of 84 bytes although Wetness comes first in the
// text.
TEST_F(Tav3dRendererTest, AttributeBlockPutsMatricesThenVectorsThenFloats)
{
    Tav3dMaterialRenderer* r = Load("attrs.json", R"({
        "Name" : "Attrs", "Materials" : ["Stone", "Moss*"],
        "Shader" : { "Filename" : "shaders/rock", "Method" : "Rock" },
        "ExposedAttributes" : [
            { "Name" : "Wetness", "Type" : "float", "ShaderParameter" : "g_wet", "Default" : "0.5",
              "MaterialDefaults" : [ { "MossyStone" : "0.75" } ] },
            { "Name" : "Warp", "Type" : "MATRIX4", "ShaderParameter" : "g_warp" },
            { "Name" : "Tint", "Type" : "Vector4", "ShaderParameter" : "g_tint", "Default" : "1, 2, 3, 4" },
            { "Name" : "Odd", "Type" : "Colour" }
        ]
    })");
    // Three of the four entries remain: 'Odd' has an unknown type, so it is reported and takes no
    // room in the block.
    ASSERT_EQ(r->exposedAttributes.size(), 3u);
    EXPECT_EQ(r->exposedAttributes[0].type, Tav3dExposedAttribute::kMatrix4);
    EXPECT_EQ(r->exposedAttributes[0].offset, 0);
    EXPECT_EQ(r->exposedAttributes[1].offset, 64);
    EXPECT_EQ(r->exposedAttributes[2].offset, 80);
    EXPECT_EQ(r->attributeBlockSize, 84);
    float wet = 0, tint[4] = {};
    std::memcpy(&wet, &r->defaultAttributeBlock[80], 4);
    std::memcpy(tint, &r->defaultAttributeBlock[64], 16);
    EXPECT_EQ(wet, 0.5f);
    EXPECT_EQ(tint[3], 4.0f);
    ASSERT_EQ(r->materials.size(), 2u);
    // The default is given for 'MossyStone', a name the material list does not contain. It reaches
    // the second material because the pattern 'Moss*' matches it, and that material then has a
    // full block of its own with 0.75 in place of 0.5.
    ASSERT_EQ(r->materials[1].attributeBlock.size(), 84u);
    std::memcpy(&wet, &r->materials[1].attributeBlock[80], 4);
    EXPECT_EQ(wet, 0.75f);
    EXPECT_TRUE(Said("unknown attribute type 'Colour' for attribute 'Odd'"));

    // A vector does not fit the last float's slot.
    std::vector<uint8_t> block = r->defaultAttributeBlock;
    const float four[4] = {1, 1, 1, 1};
    // Wetness starts at byte 80, so 16 bytes would run to 96 in a block of 84. The setter refuses
    // with 0, as it also does for a name it cannot find.
    EXPECT_EQ(Tav3dMaterialsRenderManager::SetAttributeVector(r, "Wetness", block.data(), four), 0);
    EXPECT_EQ(Tav3dMaterialsRenderManager::SetAttributeVector(r, "Tint", block.data(), four), 1);
    EXPECT_EQ(Tav3dMaterialsRenderManager::SetAttributeFloat(r, "Wetness", block.data(), 2.0f), 1);
    EXPECT_EQ(Tav3dMaterialsRenderManager::SetAttributeFloat(r, "Nothing", block.data(), 2.0f), 0);
}

// A pattern claims names that are not spelled out anywhere. 'Rock*' covers 'RockSmall', so the
// later renderer loses that entry, with a message, but keeps 'Pebble'.
TEST_F(Tav3dRendererTest, PatternMaterialBlocksALaterRenderersName)
{
    Load("rocks.json", R"({ "Name" : "Rocks", "Materials" : ["Rock*"],
                            "Shader" : { "Filename" : "shaders/rock", "Method" : "Rock" } })");
    Tav3dMaterialRenderer* later = Load("small.json", R"({ "Name" : "Small", "Materials" : ["RockSmall", "Pebble"],
                            "Shader" : { "Filename" : "shaders/rock", "Method" : "Rock" } })");
    EXPECT_TRUE(Said("Renderer 'Small' registering material 'RockSmall' which is already registered by renderer 'Rocks'"));
    ASSERT_EQ(later->materials.size(), 1u);
    EXPECT_EQ(later->materials[0].name, "Pebble");
    // Lookup ignores case and goes through the pattern as well: 'rocksmall' is found by way of
    // 'Rock*'.
    EXPECT_EQ(Tav3dMaterialsRenderManager::FindMaterialRenderer("rocksmall")->name, "Rocks");
    EXPECT_EQ(Tav3dMaterialsRenderManager::FindMaterialRenderer("PEBBLE"), later);
    // Both renderers share one loaded shader file.
    EXPECT_EQ(backend.FindFile("shaders/rock")->loads, 1);
    // One reference for each of the two renderers, although the file was loaded once.
    EXPECT_EQ(later->shader->referenceCount, 2);
}

// With 'auto', one method entry fills the default and the current slot of all four deformation
// kinds, each slot having a method object marked with its own kind.
TEST_F(Tav3dRendererTest, AutoDeformationMakesTheDefaultOfAllFourKinds)
{
    Tav3dMaterialRenderer* r = Load("auto.json", R"({ "Materials" : ["A"],
        "Shader" : { "Filename" : "shaders/a", "Method" : { "ShaderTechnique" : "Everything", "Deformation" : "auto" } } })");
    // The loop relies on the kinds being consecutive values, with rigid first and blended-skinned
    // last.
    for (int32_t k = kTav3dRigid; k <= kTav3dBlendedSkinned; ++k) {
        ASSERT_NE(r->defaultMethod[k], nullptr) << k;
        EXPECT_EQ(r->currentMethod[k], r->defaultMethod[k]);
        EXPECT_EQ(r->defaultMethod[k]->kind, k);
        EXPECT_EQ(r->defaultMethod[k]->techniqueName, "Everything");
    }
    // The text has no 'Name', and this is the name such a renderer gets. Messages checked in other
    // tests quote it.
    EXPECT_EQ(r->name, "UNKNOWN");
}

// The 'Deformation' text overrules the key it stands under. T2 is listed as a skinned technique
// but becomes the blended default because its text contains 'blend', and T3 is listed as blended
// but becomes rigid.
TEST_F(Tav3dRendererTest, DeformationTextsChooseTheKind)
{
    Tav3dMaterialRenderer* r = Load("kinds.json", R"({ "Materials" : ["A"], "Shader" : { "Filename" : "shaders/a",
        "Method" : { "Name" : "T1", "Deformation" : "skinned and blended" },
        "SkinnedTechnique" : { "Name" : "T2", "Deformation" : "blend" },
        "BlendedMethod" : { "Name" : "T3", "Deformation" : "Skin" } } })");
    EXPECT_EQ(r->defaultMethod[kTav3dBlendedSkinned]->techniqueName, "T1");
    EXPECT_EQ(r->defaultMethod[kTav3dBlended]->techniqueName, "T2");
    // The searches are case-sensitive: "Skin" is neither.
    EXPECT_EQ(r->defaultMethod[kTav3dRigid]->techniqueName, "T3");
}

// A material name that no renderer lists still gives a usable instance. It belongs to the built-in
// default renderer and has no material entry, so code that reads instance->material must expect
// null.
TEST_F(Tav3dRendererTest, UnknownMaterialIsDrawnByDefault)
{
    Tav3dMaterialRendererInstance* instance = Instance("NobodyListsMe");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->renderer, Tav3dMaterialsRenderManager::GetBuiltInDefault());
    EXPECT_EQ(instance->renderer->name, "Default");
    EXPECT_EQ(instance->material, nullptr);
    Tav3dMaterialsRenderManager::BuildProductConfigurations(instance, nullptr, nullptr, 0);
    Tav3dMeshMaterial mesh;
    // The two values of 30 expected below mean different things: the start is the first index
    // passed on as it is, while the count is in triangles, 90 / 3 = 30.
    mesh.firstIndex = 30;
    mesh.indexCount = 90;
    instance->renderer->draw(instance, Tav3dMaterialDrawSources{}, mesh, 0);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].technique->name, "DefaultShaderUnskinned");
    EXPECT_EQ(backend.draws[0].technique->file->name, "shaders/default");
    EXPECT_EQ(backend.draws[0].primitiveType, static_cast<uint32_t>(GL_TRIANGLES));
    EXPECT_EQ(backend.draws[0].start, 30);
    EXPECT_EQ(backend.draws[0].count, 30);
    const float expected[4] = {1.0f, 1.0f, 0.0f, 3.0f};
    // Compares all 16 bytes at once, so the four floats have to match bit for bit.
    EXPECT_EQ(std::memcmp(backend.GetParameter(nullptr, "g_materialConstants")->values, expected, 16), 0);
    // Falling back to the default is not treated as an error, so nothing is reported.
    EXPECT_TRUE(g_messages.empty());
}

// Each faulty text must give its message and still yield a registered renderer. Loading reports
// problems but does not fail because of them, even when the text is not valid JSON.
TEST_F(Tav3dRendererTest, FileFaultsAreReportedWithFileAndKey)
{
    // The message is only a part of what is expected, and other messages may come before it; a
    // text with several gaps can cause more than one.
    struct Case {
        const char* text;
        const char* message;
    };
    // Misspelt keys such as 'Nmae' and 'Metod' are the input under test, so correcting them would
    // defeat the case. The entry with 'name' shows that keys are case-sensitive, and the one with
    // '1, 2' that a Vector4 needs all its numbers.
    const Case cases[] = {
        {R"({ "Colour" : 1 })", "Renderer file 'bad.json': unknown key 'Colour' in the renderer"},
        {R"({ "name" : "x" })", "unknown key 'name' in the renderer"},
        {R"({ "Name" : 5 })", "key 'Name' in the renderer should be a string"},
        {R"({ "Materials" : "A" })", "key 'Materials' in the renderer should be an array"},
        {R"({ "Layers" : [ { "Name" : "D", "Index" : "zero" } ] })", "key 'Index' in a layer should be an integer"},
        {R"({ "Layers" : [ 3 ] })", "key 'Layers[0]' in the renderer should be an object"},
        {R"({ "Layers" : [ { "Nmae" : "D" } ] })", "unknown key 'Nmae' in a layer"},
        {R"({ "Shader" : { "Filename" : "s", "Metod" : "T" } })", "unknown key 'Metod' in Shader"},
        {R"({ "Shader" : { "Filename" : "s", "Method" : 4 } })", "key 'Method' in Shader should be"},
        {R"({ "Shader" : { "Filename" : "s", "Method" : { "Name" : "T", "Passes" : [ { "StateChanges" : [ { "Fog" : true } ] } ] } } })",
         "unknown key 'Fog' in a state change"},
        {R"({ "Parameters" : [ { "Type" : "Float", "Value" : "1" } ] })",
         "Renderer 'UNKNOWN', No 'ShaderParameter' specified in parameters list"},
        {R"({ "Parameters" : [ { "ShaderParameter" : "g_x", "Value" : "1" } ] })",
         "No 'Type' specified for ShaderParameter 'g_x' in parameters list"},
        {R"({ "Parameters" : [ { "ShaderParameter" : "g_x", "Type" : "Float" } ] })",
         "No 'Value' specified for ShaderParameter 'g_x' in parameters list"},
        {R"({ "Parameters" : [ { "ShaderParameter" : "g_x", "Type" : "Vector4", "Value" : "1, 2" } ] })",
         "bad 'Value' '1, 2' for ShaderParameter 'g_x'"},
        {R"({ "Parameters" : [ { "ShaderParameter" : "_x", "Type" : "Float", "Value" : "1" } ] })",
         "ShaderParameter '_x' may not start with '_'"},
        {R"({ "SceneFlags" : [ { "Flags" : "X" } ] })", "scene flags - no name specified"},
        {R"({ "Shader" : { "Filename" : "s", "Method" : { "Name" : "T", "Resting" : [ "PLAIN" ] } } })",
         "key 'Resting' in a method should be an object"},
        {R"({ "Shader" : { "Filename" : "s", "Method" : { "Name" : "T", "Resting" : { "Flags" : "PLAIN" } } } })",
         "a resting form needs its 'Flags' and its 'While'"},
        {R"({ "Shader" : { "Filename" : "s", "Method" : { "Name" : "T", "Resting" : { "Flags" : "PLAIN",
              "While" : [ { "ShaderParameter" : "g_x", "Type" : "Material", "Value" : "DIFFUSECOLOUR" } ] } } } })",
         "a resting form's values are floats or vectors, not materials or attributes"},
        {R"({ "Shader" : { "Filename" : "s", "Method" : { "Name" : "T", "Passes" : [ { "ShaderTechnique" : "T" } ],
              "Resting" : { "Flags" : "PLAIN",
              "While" : [ { "ShaderParameter" : "g_x", "Type" : "Float", "Value" : "1" } ] } } } })",
         "a method with passes has no resting form"},
        {R"({ "Shader" : { "Filename" : "s", "Method" : { "Name" : "T", "Resting" : { "Flags" : "PLAIN",
              "When" : [ ] } } } })",
         "unknown key 'When' in a method's resting form"},
        {R"({ "Shader" : { "Method" : "T" } })", "no shader 'Filename' given"},
        {R"([ 1, 2 ])", "Renderer file 'bad.json': the text is not one JSON object"},
        {R"({ "Name" : )", "Renderer: 'bad.json' error parsing JSON data:"},
    };
    for (const Case& c : cases) {
        // Without this, a message left by an earlier case could satisfy the check for a later one.
        g_messages.clear();
        Tav3dMaterialRenderer* r = Load("bad.json", c.text);
        ASSERT_NE(r, nullptr);
        // The list may be empty when the check fails, so the first message is read only if there
        // is one.
        EXPECT_TRUE(Said(c.message)) << c.text << "\n first message: " << (g_messages.empty() ? "" : g_messages[0]);
        // The renderer loaded last is the first in the manager's list. The earlier faulty ones
        // stay registered behind it until TearDown().
        EXPECT_EQ(Tav3dMaterialsRenderManager::GetFirstRenderer(), r) << "registered even when faulty";
    }
}

// Both comment styles are tried, in the places where a description would carry them: before a key,
// between entries and after a value.
TEST_F(Tav3dRendererTest, CommentsAreAllowed)
{
    Tav3dMaterialRenderer* r = Load("commented.json", R"({
        // a line comment
        "Name" : "Commented", /* a block comment */
        "Materials" : ["A"],
        "Shader" : { "Filename" : "shaders/c", "Method" : "C" } // after a value
    })");
    EXPECT_EQ(r->name, "Commented");
    EXPECT_NE(r->defaultMethod[kTav3dRigid], nullptr);
    // The streamed part is evaluated only when the check fails, which means the list is not empty
    // and element 0 exists.
    EXPECT_TRUE(g_messages.empty()) << g_messages[0];
}

// An empty string among the variants stands for the method without a variant name. It becomes the
// default even though it is listed last, and 'LowQuality' follows it through next.
TEST_F(Tav3dRendererTest, VariantsMakeNamedAndUnnamedMethodsAndSelectSwitchesOnlyOwners)
{
    Tav3dMaterialRenderer* withVariant = Load("v.json", R"({ "Materials" : ["A"], "Shader" : { "Filename" : "shaders/a",
        "Method" : { "Name" : "Full", "Variants" : ["LowQuality", ""] } } })");
    Tav3dMaterialRenderer* plain = Load("p.json", R"({ "Materials" : ["B"], "Shader" : { "Filename" : "shaders/b",
        "Method" : "Plain" } })");
    Tav3dRendererMethod* unnamed = withVariant->defaultMethod[kTav3dRigid];
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(unnamed->variantName.empty());
    ASSERT_NE(unnamed->next, nullptr);
    EXPECT_EQ(unnamed->next->variantName, "LowQuality");
    // Variant names are found without regard to case, and the index is the same value that
    // SelectMethodVariant() returns for that name.
    const int32_t id = Tav3dMaterialsRenderManager::GetMethodVariantNameIndex("lowquality", 0);
    EXPECT_GE(id, 0);

    EXPECT_EQ(Tav3dMaterialsRenderManager::SelectMethodVariant("LowQuality", 0), id);
    EXPECT_EQ(withVariant->currentMethod[kTav3dRigid]->variantName, "LowQuality");
    // A renderer that does not have the variant keeps drawing with its default method.
    EXPECT_EQ(plain->currentMethod[kTav3dRigid], plain->defaultMethod[kTav3dRigid]);
    // With 1 as second argument the call goes back to the unnamed method, yet it still returns the
    // variant's index.
    EXPECT_EQ(Tav3dMaterialsRenderManager::SelectMethodVariant("LowQuality", 1), id);
    EXPECT_EQ(withVariant->currentMethod[kTav3dRigid], unnamed);
    // A name that no renderer uses gives -1.
    EXPECT_EQ(Tav3dMaterialsRenderManager::SelectMethodVariant("NeverUsed", 0), -1);
    // Selected once more so that the null call below has something to undo. That call returns -1
    // as well, but it does restore the default, so -1 alone does not mean that nothing happened.
    Tav3dMaterialsRenderManager::SelectMethodVariant("LowQuality", 0);
    EXPECT_EQ(Tav3dMaterialsRenderManager::SelectMethodVariant(nullptr, 0), -1);
    EXPECT_EQ(withVariant->currentMethod[kTav3dRigid], unnamed);

    // A variant's configuration carries its name as a define.
    Tav3dMaterialRendererInstance* instance = Instance("A");
    // The unnamed method is current at this point, and 'LowQuality' gets a configuration all the
    // same. Building is not limited to the current method, so switching variants later finds a
    // technique ready.
    Tav3dMaterialsRenderManager::BuildProductConfigurations(instance, nullptr, nullptr, 0);
    const auto* named = Tav3dFakeShaderBackend::AsTechnique(unnamed->next->configurations[0].technique);
    EXPECT_TRUE(backend.HasDefine(named, "LowQuality"));
}

TEST_F(Tav3dRendererTest, MissingTechniqueIsReportedAndOtherMethodsWork)
{
    // Techniques are looked up while the description is loaded, so the missing one has to be named
    // before Load().
    backend.missingTechniques.insert("Gone");
    Tav3dMaterialRenderer* r = Load("m.json", R"({ "Name" : "M", "Materials" : ["A"], "Shader" : { "Filename" : "shaders/a",
        "Method" : "Here", "SkinnedMethod" : "Gone", "BlendedMethod" : { "Name" : "Gone", "Variant" : "Fast" },
        "BlendedSkinnedMethod" : {} } })");
    EXPECT_TRUE(Said("Renderer 'M', using shader technique 'Gone' which does not exist"));
    EXPECT_TRUE(Said("Renderer 'M', variant 'Fast' using shader technique 'Gone' which does not exist"));
    // An empty method object names no technique. The placeholder text then takes the place of the
    // name and is reported like any other technique that is not there.
    EXPECT_TRUE(Said("Renderer 'M', using shader technique '<Technique Not Specified>' which does not exist"));
    EXPECT_NE(r->defaultMethod[kTav3dRigid], nullptr);
    // A method whose technique is missing is not kept, so its slot is null, while the rigid method
    // of the same renderer stays usable.
    EXPECT_EQ(r->methods[kTav3dSkinned], nullptr);
    EXPECT_EQ(r->methods[kTav3dBlended], nullptr);
}

// The first layer leaves most settings out to show the defaults, and the second one gives them.
TEST_F(Tav3dRendererTest, LayersNameTheirSamplersAndCountUVSets)
{
    Tav3dMaterialRenderer* r = Load("l.json", R"({ "Materials" : ["A"], "Shader" : { "Filename" : "shaders/a" },
        "Layers" : [ { "Name" : "DIFFUSE", "Index" : 0, "UVIndex" : 0, "minFilter" : "point" },
                     { "Name" : "DETAIL", "Index" : 1, "UVIndex" : 2, "ShaderSampler" : "texFine", "addressU" : "clamp",
                       "maxAnisotropy" : 4 } ] })");
    ASSERT_EQ(r->layers.size(), 2u);
    // Without a 'ShaderSampler' the sampler's name is 'tex' followed by the layer's name, with its
    // case kept.
    EXPECT_EQ(r->layers[0].samplerName, "texDIFFUSE");
    EXPECT_EQ(r->layers[0].sampler, reinterpret_cast<TavShaderSamplerInternal*>(backend.GetSampler("shaders/a", "texDIFFUSE")));
    // One filter in the text is enough to mark the filters as given. 'point' is stored as 1, and
    // the magnification filter that was left out has the value 2.
    EXPECT_EQ(r->layers[0].filtersGiven, 1);
    EXPECT_EQ(r->layers[0].minFilter, 1);
    EXPECT_EQ(r->layers[0].magFilter, 2);
    EXPECT_EQ(r->layers[1].addressU, static_cast<uint32_t>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(r->layers[1].addressV, static_cast<uint32_t>(GL_REPEAT));
    EXPECT_EQ(r->layers[1].maxAnisotropy, 4.0f);
    // One more than the highest UVIndex: the layers use 0 and 2, so three sets are needed even
    // though set 1 has no layer. A renderer without layers still counts one set.
    EXPECT_EQ(r->uvSetCount, 3);
    Tav3dMaterialRenderer* none = Load("n.json", R"({ "Materials" : ["B"] })");
    EXPECT_EQ(none->uvSetCount, 1);

    Tav3dMaterialRendererInstance* instance = Instance("A");
    // Only enabled layers count, so the answer is -1 at first and becomes 2 once 'DETAIL' is
    // enabled. Layer names are matched without regard to case.
    EXPECT_EQ(Tav3dMaterialsRenderManager::GetHighestUsedUVIndex(instance), -1);
    EXPECT_EQ(Tav3dMaterialsRenderManager::EnableLayer(instance, "detail"), 1);
    EXPECT_EQ(Tav3dMaterialsRenderManager::GetHighestUsedUVIndex(instance), 2);
    EXPECT_EQ(Tav3dMaterialsRenderManager::GetLayerUVIndex(instance, "DIFFUSE", nullptr), 0);
    // Asking for the UV index of 'DIFFUSE' works without enabling the layer, and does not enable
    // it either.
    EXPECT_EQ(instance->usedLayers[0], 0u);
    EXPECT_EQ(Tav3dMaterialsRenderManager::EnableLayer(instance, "LIGHTMAP"), -1);
    EXPECT_TRUE(Said("Renderer 'UNKNOWN', material 'A' unable to find layer called 'LIGHTMAP'"));
}

// A and B have no flags and therefore equal defines, so they share configuration 0 with a count of
// 2. C adds 'SHINY' and gets configuration 1.
TEST_F(Tav3dRendererTest, EqualDefineSetsShareOneConfigurationAndTechnique)
{
    Tav3dMaterialRenderer* r = Load("s.json", R"({ "Materials" : ["A", "B", { "Name" : "C", "Flags" : "SHINY" }],
        "Shader" : { "Filename" : "shaders/s", "Method" : "Lit" } })");
    Tav3dMaterialRendererInstance* a = Instance("A");
    Tav3dMaterialRendererInstance* b = Instance("B");
    Tav3dMaterialRendererInstance* c = Instance("C");
    for (auto* i : {a, b, c})
        Tav3dMaterialsRenderManager::BuildProductConfigurations(i, nullptr, nullptr, 0);
    EXPECT_EQ(a->configurationIndex, 0);
    EXPECT_EQ(b->configurationIndex, 0);
    EXPECT_EQ(c->configurationIndex, 1);
    Tav3dRendererMethod* lit = r->defaultMethod[kTav3dRigid];
    ASSERT_EQ(lit->configurations.size(), 2u);
    EXPECT_EQ(lit->configurations[0].referenceCount, 2);
    EXPECT_TRUE(backend.HasDefine(Tav3dFakeShaderBackend::AsTechnique(lit->configurations[1].technique), "SHINY"));
    // Two live techniques of the renderer's own file, plus none of "DEFAULT":
    // this renderer has no skinned method, so each instance also holds one
    // configuration of "DEFAULT" (all three equal).
    EXPECT_EQ(backend.LiveTechniqueCount(), 3);
    // The technique lives as long as one user remains. Going from 2 to 1 leaves it in place, and
    // the release by B then frees it.
    Forget(a);
    EXPECT_EQ(lit->configurations[0].referenceCount, 1);
    EXPECT_NE(lit->configurations[0].technique, nullptr);
    Forget(b);
    EXPECT_EQ(lit->configurations[0].technique, nullptr);
    EXPECT_EQ(lit->configurations.size(), 2u) << "configurations stay so indices stay valid";
    // C held the last share in its own technique and in the one of 'DEFAULT', so the number of
    // live techniques falls from 2 to 0.
    Forget(c);
    EXPECT_EQ(backend.LiveTechniqueCount(), 0);
}

// An instance holds two indices, one into its own renderer's configurations and one into those of
// 'DEFAULT'. Using the first where the second belongs would read past the end, as this test
// arranges for index 1.
TEST_F(Tav3dRendererTest, DefaultDrawsAMissingDeformationWithItsOwnConfiguration)
{
    // Two configurations in this renderer, so the second instance's index
    // (1) addresses nothing in "DEFAULT", which has only its rigid method.
    Load("r.json", R"({ "Materials" : ["Plain", { "Name" : "Tinted", "Flags" : ["TINT"] }],
        "Shader" : { "Filename" : "shaders/r", "Method" : "RigidOnly" } })");
    Tav3dMaterialRendererInstance* plain = Instance("Plain");
    Tav3dMaterialRendererInstance* tinted = Instance("Tinted");
    Tav3dMaterialsRenderManager::BuildProductConfigurations(plain, nullptr, nullptr, 0);
    // The last argument is 1 for this instance and 0 for the other, and that is what brings in the
    // define 'TAV_VERTEX_COLOURS' checked below.
    Tav3dMaterialsRenderManager::BuildProductConfigurations(tinted, nullptr, nullptr, 1);
    ASSERT_EQ(tinted->configurationIndex, 1);
    ASSERT_GE(tinted->defaultConfigurationIndex, 0);

    Tav3dMeshMaterial mesh;
    mesh.indexCount = 6;
    // Asks for a skinned draw from a renderer that has only a rigid method, so the draw falls to
    // 'DEFAULT' and its unskinned technique.
    tinted->renderer->draw(tinted, Tav3dMaterialDrawSources{}, mesh, Tav3dMaterialsRenderManager::kDrawSkinned);
    ASSERT_EQ(backend.draws.size(), 1u);
    const auto* technique = backend.draws[0].technique;
    EXPECT_EQ(technique->name, "DefaultShaderUnskinned");
    // Built for this instance: its vertex colours, not another material's set.
    EXPECT_TRUE(backend.HasDefine(technique, "TAV_VERTEX_COLOURS"));
    // Emptied so that element 0 is the next draw, which asks for the rigid form and must use the
    // renderer's own technique again.
    backend.draws.clear();
    tinted->renderer->draw(tinted, Tav3dMaterialDrawSources{}, mesh, 0);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].technique->name, "RigidOnly");
    EXPECT_TRUE(backend.HasDefine(backend.draws[0].technique, "TINT"));

    // The arguments repeat those given to the matching build calls. The instances themselves still
    // exist here, so the count of 0 shows that configurations can be released separately.
    Tav3dMaterialsRenderManager::ReleaseProductConfigurations(tinted, nullptr, nullptr, 1);
    Tav3dMaterialsRenderManager::ReleaseProductConfigurations(plain, nullptr, nullptr, 0);
    EXPECT_EQ(backend.LiveTechniqueCount(), 0);
}

// The second layer has a placement animation and the first has none, so only the second needs a UV
// matrix. The number in the define is 1, which here is both its layer index and its UV index.
TEST_F(Tav3dRendererTest, UVTransformLayerAddsItsDefineAndUploadsItsMatrix)
{
    Load("uv.json", R"({ "Materials" : ["A"], "Shader" : { "Filename" : "shaders/uv", "Method" : "UV" },
        "Layers" : [ { "Name" : "DIFFUSE", "Index" : 0, "UVIndex" : 0 }, { "Name" : "GRASS", "Index" : 1, "UVIndex" : 1 } ] })");
    Tav3dMaterialRendererInstance* instance = Instance("A");
    Tav3dMaterialsRenderManager::EnableLayer(instance, "DIFFUSE");
    Tav3dMaterialsRenderManager::EnableLayer(instance, "GRASS");
    // The value is an index into the placement matrices given at draw time, so the sources need at
    // least three of them.
    const int16_t animations[1] = {2};
    Tav3dMeshMaterialLayer layers[2];
    // These flags of the mesh layer set the sampler state checked at the end: repeat in U,
    // mirrored repeat in V, and linear filtering, which arrives as min filter 2 with mip filter 0.
    layers[0].flags = Tav3dMeshMaterialLayer::kRepeatU | Tav3dMeshMaterialLayer::kMirrorV |
                      Tav3dMeshMaterialLayer::kLinearFilter;
    layers[0].textureIndex = 0;
    layers[1].placementAnimationCount = 1;
    layers[1].placementAnimations = animations;
    Tav3dMeshMaterial mesh;
    mesh.layers = layers;
    mesh.layerCount = 2;
    Tav3dMaterialsRenderManager::BuildProductConfigurations(instance, nullptr, &mesh, 0);
    const auto* technique = Tav3dFakeShaderBackend::AsTechnique(
        instance->renderer->defaultMethod[kTav3dRigid]->configurations[0].technique);
    EXPECT_TRUE(backend.HasDefine(technique, "TAV_UV_TRANSFORM1"));
    EXPECT_FALSE(backend.HasDefine(technique, "TAV_UV_TRANSFORM0"));
    EXPECT_TRUE(backend.HasDefine(technique, "GRASS"));

    TavMatrix matrices[3];
    // Row 3, column 0 is element 3 * 4 + 0 = 12 of the uploaded values, which is where 0.25 is
    // looked for below.
    matrices[2].rows[3][0] = 0.25f;
    TavTexture* textures[1] = {TavGraphicsDevice::GetWhiteTexture()};
    // The sources carry pointers with counts, so the arrays behind them must stay alive for both
    // draws.
    Tav3dMaterialDrawSources sources;
    sources.textures = textures;
    sources.textureCount = 1;
    sources.placementAnimationMatrices = matrices;
    sources.placementAnimationMatrixCount = 3;
    instance->renderer->draw(instance, sources, mesh, Tav3dMaterialsRenderManager::kDrawUVTransforms);
    EXPECT_EQ(backend.GetParameter(nullptr, "g_matUVTransform1")->values[12], 0.25f);
    // The layer without an animation gets an identity matrix, whose first element is 1.
    EXPECT_EQ(backend.GetParameter(nullptr, "g_matUVTransform0")->values[0], 1.0f);
    // No layer uses slot 3, so it only ever holds an identity here. The count is taken after the
    // first draw so that the second can be shown to add no write.
    const int32_t identityWrites = backend.GetParameter(nullptr, "g_matUVTransform3")->writes;
    instance->renderer->draw(instance, sources, mesh, Tav3dMaterialsRenderManager::kDrawUVTransforms);
    EXPECT_EQ(backend.GetParameter(nullptr, "g_matUVTransform3")->writes, identityWrites)
        << "an identity left by an earlier draw is not uploaded again";

    const Tav3dFakeShaderBackend::Sampler* diffuse = backend.GetSampler("shaders/uv", "texDIFFUSE");
    EXPECT_EQ(diffuse->source, textures[0]);
    EXPECT_EQ(diffuse->state.addressU, static_cast<uint32_t>(GL_REPEAT));
    EXPECT_EQ(diffuse->state.addressV, static_cast<uint32_t>(GL_MIRRORED_REPEAT));
    EXPECT_EQ(diffuse->state.minFilter, 2);
    EXPECT_EQ(diffuse->state.mipFilter, 0);
    // The grass layer's texture index -1: no texture.
    EXPECT_EQ(backend.GetSampler("shaders/uv", "texGRASS")->source, nullptr);
}

// The three passes write 'ZEnable' as a boolean, a number and a string, which are all accepted.
TEST_F(Tav3dRendererTest, PassesChangeStatesAndDrawOnlyWithRenderPrimitives)
{
    Load("p.json", R"({ "Materials" : ["A"], "Shader" : { "Filename" : "shaders/p", "Method" : { "Name" : "Base",
        "Passes" : [
            { "ShaderTechnique" : "PassOne", "StateChanges" : [ { "ZEnable" : true }, { "BlendFunction" : "ADDITIVE" } ] },
            { "ShaderTechnique" : "PassTwo", "RenderPrimitives" : false, "StateChanges" : [ { "ZEnable" : 0 } ],
              "Parameters" : [ { "ShaderParameter" : "g_glow", "Type" : "Float", "Value" : "2.5" } ] },
            { "ShaderTechnique" : "PassThree", "StateChanges" : [ { "ZEnable" : "false" } ] } ] } } })");
    // Makes the backend note the depth state at the moment of each draw; looking only afterwards
    // could not tell the passes apart.
    backend.recordDepthTest = true;
    Tav3dMaterialRendererInstance* instance = Instance("A");
    Tav3dMaterialsRenderManager::BuildProductConfigurations(instance, nullptr, nullptr, 0);
    Tav3dMeshMaterial mesh;
    // A wireframe draw takes the line range instead of the triangle range: it starts at index 12,
    // and 10 indices make 5 lines.
    mesh.firstLineIndex = 12;
    mesh.lineIndexCount = 10;
    // Off beforehand, so the 1 recorded for PassOne can only come from that pass's own state
    // change.
    TavGraphicsDevice::SetDepthTest(0);
    instance->renderer->draw(instance, Tav3dMaterialDrawSources{}, mesh, Tav3dMaterialsRenderManager::kDrawWireframe);
    ASSERT_EQ(backend.draws.size(), 2u);
    EXPECT_EQ(backend.draws[0].technique->name, "PassOne");
    EXPECT_EQ(backend.draws[0].depthTest, 1);
    EXPECT_EQ(backend.draws[0].primitiveType, static_cast<uint32_t>(GL_LINES));
    EXPECT_EQ(backend.draws[0].start, 12);
    EXPECT_EQ(backend.draws[0].count, 5);
    // The second recorded draw is the third pass, because PassTwo has 'RenderPrimitives' set to
    // false and draws nothing.
    EXPECT_EQ(backend.draws[1].technique->name, "PassThree");
    EXPECT_EQ(backend.draws[1].depthTest, 0);
    // A pass that draws nothing still uploads its parameters, so it can set up values for the
    // passes after it.
    EXPECT_EQ(backend.GetParameter("shaders/p", "g_glow")->values[0], 2.5f);
    TavRenderStates after;
    TavGraphicsDevice::GetRenderStates(after);
    EXPECT_EQ(after.depthTestEnable, 0) << "states are restored after the passes";
}

// Two kinds of unknown attribute are told apart. 'Glow' is exposed by another renderer, so it is
// accepted in silence, while 'Shine' is exposed by none and is reported.
TEST_F(Tav3dRendererTest, AttributeParameterOfAnotherRendererHasNoEffect)
{
    Load("one.json", R"({ "Materials" : ["A"], "Shader" : { "Filename" : "shaders/one" },
        "ExposedAttributes" : [ { "Name" : "Glow", "Type" : "float", "ShaderParameter" : "g_glow" } ] })");
    // Cleared so that the checks below see only what loading the second file says.
    g_messages.clear();
    Tav3dMaterialRenderer* two = Load("two.json", R"({ "Shader" : { "Filename" : "shaders/two" }, "Materials" : [
        { "Name" : "B", "Parameters" : [ { "ShaderParameter" : "g_x", "Type" : "Attribute", "Value" : "Glow" } ] },
        { "Name" : "C", "Parameters" : [ { "ShaderParameter" : "g_y", "Type" : "Attribute", "Value" : "Shine" } ] } ] })");
    EXPECT_TRUE(Said("Renderer 'UNKNOWN', Shader parameter 'g_y' unable to find an attribute called 'Shine'"));
    EXPECT_FALSE(Said("'Glow'"));
    // The parameter stays in the list with the index -1, so code that walks the parameters has to
    // skip negative indices before reading the block.
    ASSERT_EQ(two->materials[0].parameters.size(), 1u);
    EXPECT_EQ(two->materials[0].parameters[0].attribute, -1);
}

// Floats are compared with what was last uploaded, so two equal draws write g_glow once. The
// matrix is written by both.
TEST_F(Tav3dRendererTest, ExposedAttributesAreUploadedOnlyWhenChanged)
{
    Tav3dMaterialRenderer* r = Load("e.json", R"({ "Materials" : ["A"], "Shader" : { "Filename" : "shaders/e", "Method" : "E" },
        "ExposedAttributes" : [ { "Name" : "Glow", "Type" : "float", "ShaderParameter" : "g_glow", "Default" : "0.5" },
                                { "Name" : "Bend", "Type" : "Matrix4", "ShaderParameter" : "g_bend" } ] })");
    Tav3dMaterialRendererInstance* instance = Instance("A");
    std::vector<uint8_t> block = r->defaultAttributeBlock;
    // The instance reads the test's own copy of the defaults. Changing that copy through
    // SetAttributeFloat() is therefore seen by the next draw without telling the instance.
    instance->attributeBlock = block.data();
    Tav3dMeshMaterial mesh;
    // No configurations have been built for this instance, so the uploads counted here do not
    // depend on having one.
    for (int32_t i = 0; i < 2; ++i)
        r->draw(instance, Tav3dMaterialDrawSources{}, mesh, 0);
    EXPECT_EQ(backend.GetParameter("shaders/e", "g_glow")->writes, 1);
    EXPECT_EQ(backend.GetParameter("shaders/e", "g_glow")->values[0], 0.5f);
    EXPECT_EQ(backend.GetParameter("shaders/e", "g_bend")->writes, 2) << "matrices are always uploaded";
    Tav3dMaterialsRenderManager::SetAttributeFloat(r, "Glow", block.data(), 0.75f);
    r->draw(instance, Tav3dMaterialDrawSources{}, mesh, 0);
    EXPECT_EQ(backend.GetParameter("shaders/e", "g_glow")->values[0], 0.75f);
}

// A method's resting form is drawn exactly while every value it names holds,
// whoever wrote it (the draw's attributes or a global written around the
// draw), and the method's own technique otherwise; both are released with
// the instance.
TEST_F(Tav3dRendererTest, RestingFormIsDrawnOnlyWhileEveryValueHolds)
{
    // The attribute's default equals the value the resting form names, and the second condition,
    // g_glow, is not an attribute of this renderer at all. Only the rigid method has a resting
    // form.
    Tav3dMaterialRenderer* r = Load("rest.json", R"({ "Materials" : ["A"],
        "ExposedAttributes" : [ { "Name" : "TINT", "Type" : "Vector4", "ShaderParameter" : "g_tint",
                                  "Default" : "1, 1, 1, 1" } ],
        "Shader" : { "Filename" : "shaders/rest",
            "Method" : { "ShaderTechnique" : "Lit", "Flags" : [ "TEXTURED" ],
                         "Resting" : { "Flags" : [ "PLAIN" ], "While" : [
                             { "ShaderParameter" : "g_tint", "Type" : "Vector4", "Value" : "1, 1, 1, 1" },
                             { "ShaderParameter" : "g_glow", "Type" : "Float", "Value" : "0" } ] } },
            "SkinnedMethod" : { "ShaderTechnique" : "Lit" } } })");
    EXPECT_TRUE(g_messages.empty()) << g_messages[0];
    Tav3dMaterialRendererInstance* instance = Instance("A");
    Tav3dMaterialsRenderManager::BuildProductConfigurations(instance, nullptr, nullptr, 0);
    // The resting form has a configuration index of its own beside the normal one; a value of 0 or
    // more says that it was built.
    ASSERT_GE(instance->restingConfigurationIndex, 0);
    std::vector<uint8_t> block = r->defaultAttributeBlock;
    instance->attributeBlock = block.data();
    // Written around the draw by someone else, as a global would be.
    ASSERT_NE(r->shader, nullptr);
    TavShaderParameter* glow = backend.FindParameter(r->shader->file, "g_glow");

    // The tint goes through the attribute block and the glow directly to the backend, so both ways
    // of writing a value are tried. The last member says whether the resting form is expected.
    struct Case {
        float tint[4];
        float glow;
        uint32_t flags;
        bool resting;
    };
    // Each row after the first breaks the match in a different way. The row with -0.0f calls for a
    // comparison of bits, since -0.0f == 0.0f is true in C++ and an ordinary float comparison
    // would choose the resting form.
    const Case cases[] = {
        {{1, 1, 1, 1}, 0.0f, 0, true},
        {{1, 1, 0.999f, 1}, 0.0f, 0, false},
        {{1, 1, 1, 0.5f}, 0.0f, 0, false},
        {{1, 1, 1, 1}, 0.25f, 0, false},
        // A negative zero adds nothing either, but is not the value named.
        {{1, 1, 1, 1}, -0.0f, 0, false},
        // The skinned method has no resting form.
        {{1, 1, 1, 1}, 0.0f, Tav3dMaterialsRenderManager::kDrawSkinned, false},
    };
    Tav3dMeshMaterial mesh;
    mesh.indexCount = 3;
    for (const Case& c : cases) {
        // Only the block changes here. The tint reaches the shader parameter during draw(), so the
        // choice of technique has to be made with the new value and not with the one from the case
        // before.
        Tav3dMaterialsRenderManager::SetAttributeVector(r, "TINT", block.data(), c.tint);
        backend.SetParameter(glow, &c.glow, 1, 0);
        backend.draws.clear();
        r->draw(instance, Tav3dMaterialDrawSources{}, mesh, c.flags);
        ASSERT_EQ(backend.draws.size(), 1u);
        const auto* technique = backend.draws[0].technique;
        EXPECT_EQ(backend.HasDefine(technique, "PLAIN"), c.resting)
            << c.tint[0] << ", " << c.tint[1] << ", " << c.tint[2] << ", " << c.tint[3] << " glow " << c.glow;
        // The resting form adds its flags to those of the method, so 'TEXTURED' is expected in
        // both. The skinned case is left out because its method has no flags.
        EXPECT_TRUE(c.flags != 0 || backend.HasDefine(technique, "TEXTURED")) << "the method's own defines kept";
    }
    // The method's, the resting form's and the skinned method's techniques,
    // and "DEFAULT"'s for the blended kinds this renderer cannot draw.
    EXPECT_EQ(backend.LiveTechniqueCount(), 4);
    Forget(instance);
    EXPECT_EQ(backend.LiveTechniqueCount(), 0);
}

// Each scene flag adds its define when its pattern matches a certain node of the path. The path
// starts with the node itself, continues with its parents and ends with the root.
TEST_F(Tav3dRendererTest, SceneFlagsCompareAgainstTheNodePath)
{
    // 'This' looks at the first entry, 'Parent' at the second and 'Root' at the last. The entry
    // without a comparison also matches further up, as 'OldGrove' in the second case is two levels
    // above the node.
    Tav3dMaterialRenderer* r = Load("f.json", R"({ "Materials" : ["A"], "Shader" : { "Filename" : "shaders/f", "Method" : "F" },
        "SceneFlags" : [ { "Name" : "Tree?", "Comparison" : "This", "Flags" : "THIS_TREE" },
                         { "Name" : "Forest*", "Comparison" : "Parent", "Flags" : "IN_FOREST" },
                         { "Name" : "World", "Comparison" : "Root", "Flags" : [ { "Name" : "ROOTED", "Value" : "2" } ] },
                         { "Name" : "*Grove*", "Flags" : "NEAR_GROVE" } ] })");
    struct Case {
        std::vector<const char*> path;
        std::vector<const char*> defines;
        std::vector<const char*> absent;
    };
    // 'Tree?' wants exactly one more character, so 'Tree1' matches and 'Tree12' does not. In the
    // last case the node is alone: it has no parent, so its own name 'Forest' does not count for
    // 'IN_FOREST'.
    const std::vector<Case> cases = {
        {{"Tree1", "ForestNorth", "World"}, {"THIS_TREE", "IN_FOREST", "ROOTED"}, {"NEAR_GROVE"}},
        {{"Tree12", "Glade", "OldGrove", "World"}, {"NEAR_GROVE", "ROOTED"}, {"THIS_TREE", "IN_FOREST"}},
        {{"Forest"}, {}, {"IN_FOREST", "ROOTED"}},
    };
    for (const Case& c : cases) {
        Tav3dMaterialRendererInstance* instance = Instance("A");
        // The node path only points at the strings of the case and copies nothing, so the case has
        // to outlive the build and release calls.
        const Tav3dNodePath node{c.path.data(), static_cast<int32_t>(c.path.size())};
        Tav3dMaterialsRenderManager::BuildProductConfigurations(instance, &node, nullptr, 0);
        const auto& configs = r->defaultMethod[kTav3dRigid]->configurations;
        // The index is read from the instance because configurations stay in the method from case
        // to case, so the one for this path need not be the first.
        const auto* technique =
            Tav3dFakeShaderBackend::AsTechnique(configs[static_cast<size_t>(instance->configurationIndex)].technique);
        for (const char* name : c.defines)
            EXPECT_TRUE(backend.HasDefine(technique, name)) << c.path[0] << " " << name;
        for (const char* name : c.absent)
            EXPECT_FALSE(backend.HasDefine(technique, name)) << c.path[0] << " " << name;
        Tav3dMaterialsRenderManager::ReleaseProductConfigurations(instance, &node, nullptr, 0);
    }
}

// Reads a renderer through the engine's file system, unlike the tests that pass the text directly.
TEST_F(Tav3dRendererTest, RendererFilesAreReadThroughTheFileSystem)
{
    tavtest::TempDir dir;
    std::ofstream(dir.Path() / "rock.renderer") << R"({ "Name" : "FromFile", "Materials" : ["Granite"] })";
    // The directories are set before InitialiseFileSystem() is called, and one temporary directory
    // serves for all three.
    TavFile::SetResourceDirectory(dir.Str().c_str());
    TavFile::SetDocumentsDirectory(dir.Str().c_str());
    TavFile::SetCacheDirectory(dir.Str().c_str());
    ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
    Tav3dMaterialRenderer* r = Tav3dMaterialsRenderManager::CreateRendererFromFile("rock.renderer");
    ASSERT_NE(r, nullptr);
    // Load() handles only text, so the renderer is added by hand for TearDown() to destroy.
    m_renderers.push_back(r);
    EXPECT_EQ(r->name, "FromFile");
    // A missing shader is reported, but the renderer is still returned.
    EXPECT_TRUE(Said("Renderer 'FromFile', no shader 'Filename' given"));
    // A file that cannot be found gives null. Faulty text, in contrast, still gives a renderer, so
    // only this result needs a null check.
    EXPECT_EQ(Tav3dMaterialsRenderManager::CreateRendererFromFile("missing.renderer"), nullptr);
    TavFile::ShutdownFileSystem();
}

TEST(Tav3dRendererNames, HashAndPatterns)
{
    // Letters are turned into capitals and each is shifted before it is added: 'A' is 65 and 'B'
    // is 66 * 8 = 528, which makes 593. Names that differ only in case therefore share a hash.
    EXPECT_EQ(Tav3dMaterialsRenderManager::NameHash("ab"), static_cast<uint32_t>('A' + ('B' << 3)));
    EXPECT_EQ(Tav3dMaterialsRenderManager::NameHash("rock"), Tav3dMaterialsRenderManager::NameHash("ROCK"));
    // The shift does not grow without end. The ninth character is added unshifted, just like the
    // first.
    EXPECT_EQ(Tav3dMaterialsRenderManager::NameHash("abcdefghi"),
              Tav3dMaterialsRenderManager::NameHash("abcdefgh") + 'I');
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A star may stand for nothing, so 'rock*' matches 'ROCK', while a question mark needs one
    // character, so 'Ro?k' rejects 'Rok'. The pattern must cover the whole name: '*a*b' fails on
    // 'xxaxbc' because of the last letter. An empty pattern matches the empty name.
    const Case cases[] = {{"Rock*", "RockSmall", true}, {"rock*", "ROCK", true},  {"Ro?k", "Rock", true},
                          {"Ro?k", "Rok", false},       {"*a*b", "xxaxb", true},   {"*a*b", "xxaxbc", false},
                          {"", "", true},                {"*", "", true},           {"a", "", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Tav3dMaterialsRenderManager::MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

} // namespace
