// The hit-reaction message presets: what the reader accepts (any field
// order, the second preset by position, numbers that begin a text, booleans
// in any case), what it refuses whole (naming the file and the element),
// and that a refusal keeps both presets.

#include "KinetraMessagePresets.h"

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds preset files as text from one table of field names, runs them through the reader and
// checks the records or the error that come out. Numeric fields get a value of their own in each
// preset, so a number that lands in the wrong field or the wrong preset shows up. Most tests parse
// from memory into local records. The first load test instead goes through the file layer into the
// shared pair behind Get, which it resets before and after use.
enum class Kind { Int, Float, Bool };

// The name is the element's tag; the kind decides what sort of text Value writes for it.
struct FieldName
{
    const char* name;
    Kind kind;
};

// The file's 53 elements, in the record's order.
const FieldName kFields[] = {
    {"RigPartIndex", Kind::Int},
    {"HitPointLocalX", Kind::Float},
    {"HitPointLocalY", Kind::Float},
    {"HitPointLocalZ", Kind::Float},
    {"HitNormalLocalX", Kind::Float},
    {"HitNormalLocalY", Kind::Float},
    {"HitNormalLocalZ", Kind::Float},
    {"HitDirectionLocalX", Kind::Float},
    {"HitDirectionLocalY", Kind::Float},
    {"HitDirectionLocalZ", Kind::Float},
    {"HitDirectionWorldX", Kind::Float},
    {"HitDirectionWorldY", Kind::Float},
    {"HitDirectionWorldZ", Kind::Float},
    {"SourcePointWorldX", Kind::Float},
    {"SourcePointWorldY", Kind::Float},
    {"SourcePointWorldZ", Kind::Float},
    {"Priority", Kind::Int},
    {"ReachDelay", Kind::Float},
    {"ReachDuration", Kind::Float},
    {"MaxReachSpeed", Kind::Float},
    {"ReflexAnimStart", Kind::Float},
    {"ReflexAnimRampDuration", Kind::Float},
    {"ReflexAnimFullDuration", Kind::Float},
    {"ReflexAnimDerampDuration", Kind::Float},
    {"ReflexAnimMaxWeight", Kind::Float},
    {"ReflexLookDuration", Kind::Float},
    {"DeathTriggerDelay", Kind::Float},
    {"DeathRelaxDuration", Kind::Float},
    {"ShotPartImpactMagnitude", Kind::Float},
    {"ShotBodyImpactMagnitude", Kind::Float},
    {"ShotTorqueMultiplier", Kind::Float},
    {"ShotLiftBoost", Kind::Float},
    {"ShotImpulseYield", Kind::Float},
    {"ImpulseYieldDuration", Kind::Float},
    {"ImpulseBalanceErrorMagnitude", Kind::Float},
    {"ImpulseBalanceErrorDuration", Kind::Float},
    {"BalanceAssistance", Kind::Float},
    {"ImpulseLegStrengthReduction", Kind::Float},
    {"ImpulseLegStrengthReductionDuration", Kind::Float},
    {"ShotDeathBalanceErrorMagnitude", Kind::Float},
    {"ShotDeathBalanceStrength", Kind::Float},
    {"ReachSku", Kind::Int},
    {"ReflexAnim", Kind::Int},
    {"ReachSwitch", Kind::Bool},
    {"ReflexAnimSwitch", Kind::Bool},
    {"ReflexLookSwitch", Kind::Bool},
    {"ForcedFalldownSwitch", Kind::Bool},
    {"TargetTimeBeforeFalldown", Kind::Float},
    {"TargetNumberOfStepsBeforeFalldown", Kind::Int},
    {"ImpulseDirWorldOrLocal", Kind::Bool},
    {"LookAtWoundOrShotSource", Kind::Bool},
    {"DeathTrigger", Kind::Bool},
    {"DeathTriggerOnHeadshot", Kind::Bool},
};
// A field added to the reader stops the build until it has a row above. The position of a row
// matters as well: the tests address fields by index, such as 0, 17 and 43, and Value derives its
// numbers from it.
static_assert(std::size(kFields) == KinetraMessagePresets::kFieldCount);

// Field i of preset p: integers (p + 1) * 100 + i, floats the same plus a
// quarter, booleans alternating and opposite in the two presets.
std::string Value(uint32_t preset, uint32_t field)
{
    // Preset 0 covers 100 to 152 and preset 1 covers 200 to 252, so the two never share a number.
    // Priority is field 16, giving 116 in the first preset; ReachSku is field 41, giving 241 in
    // the second.
    const int base = static_cast<int>((preset + 1) * 100 + field);
    switch (kFields[field].kind) {
    case Kind::Int:
        return std::to_string(base);
    case Kind::Float:
        // A quarter has an exact binary form, so the text turns into a float without rounding.
        return std::to_string(base) + ".25";
    case Kind::Bool:
        // ReachSwitch is field 43: 43 + 0 is odd, so true in the first preset; 43 + 1 is even, so
        // false in the second.
        return ((field + preset) % 2) ? "true" : "false";
    }
    // Reached only by a kind outside the three above; it gives that path a return value.
    return "";
}

// Left at its defaults, this describes a complete preset in table order, which is why the tests
// can pass {} for the one they don't vary.
struct PresetText
{
    std::string tag = "Preset";
    std::vector<uint32_t> order; // field indices in file order; empty: all, in order
    std::string extra;           // written after the fields
};

// The text in before goes inside the root element, ahead of the first preset.
std::string PresetsXml(const PresetText& first, const PresetText& second, const std::string& before = "")
{
    std::string xml = "<?xml version=\"1.0\"?>\n<MessagePresets>\n" + before;
    const PresetText* presets[] = {&first, &second};
    for (uint32_t p = 0; p < 2; ++p) {
        const PresetText& preset = *presets[p];
        // A copy, because the preset is const and an empty order is filled in below. As empty
        // means all fields, a preset with none cannot be asked for this way.
        std::vector<uint32_t> order = preset.order;
        if (order.empty())
            for (uint32_t i = 0; i < KinetraMessagePresets::kFieldCount; ++i)
                order.push_back(i);
        xml += "  <" + preset.tag + ">\n";
        for (uint32_t i : order)
            xml += std::string("    <") + kFields[i].name + ">" + Value(p, i) + "</" + kFields[i].name + ">\n";
        xml += preset.extra + "  </" + preset.tag + ">\n";
    }
    return xml + "</MessagePresets>\n";
}

// Changes only the first match. If the text is not there, the calling test fails and the input
// comes back unchanged, so a case cannot quietly run on a file that was never altered.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

bool Parse(const std::string& xml, KinetraMessagePreset (&out)[2], std::string& error)
{
    // The file name is only a label here, as the text comes from memory; the refusal tests look
    // for it in the error.
    return KinetraMessagePresets::Parse(xml.data(), xml.size(), "Presets.xml", out, error);
}

bool SameBytes(const KinetraMessagePreset (&a)[2], const KinetraMessagePreset (&b)[2])
{
    // The parameters are references to arrays, so sizeof a spans both records; with a pointer it
    // would be the size of the pointer.
    return std::memcmp(a, b, sizeof a) == 0;
}

// Samples fields from the start to the end of the record. The number added to base is the field's
// index in kFields: sourcePointWorld[2] is field 15, so 115.25 in preset 0 and 215.25 in preset 1.
void ExpectPresetValues(const KinetraMessagePreset& preset, uint32_t p)
{
    const int base = static_cast<int>((p + 1) * 100);
    EXPECT_EQ(preset.rigPartIndex, base + 0);
    EXPECT_FLOAT_EQ(preset.hitPointLocal[1], static_cast<float>(base + 2) + 0.25f);
    EXPECT_FLOAT_EQ(preset.sourcePointWorld[2], static_cast<float>(base + 15) + 0.25f);
    EXPECT_EQ(preset.priority, base + 16);
    EXPECT_FLOAT_EQ(preset.shotDeathBalanceStrength, static_cast<float>(base + 40) + 0.25f);
    EXPECT_EQ(preset.reachSku, base + 41);
    EXPECT_EQ(preset.reflexAnim, base + 42);
    // The same parity rule as in Value, with p as the preset.
    EXPECT_EQ(preset.reachSwitch, (43 + p) % 2 == 1);
    EXPECT_FLOAT_EQ(preset.targetTimeBeforeFalldown, static_cast<float>(base + 47) + 0.25f);
    EXPECT_EQ(preset.targetNumberOfStepsBeforeFalldown, base + 48);
    EXPECT_EQ(preset.deathTriggerOnHeadshot, (52 + p) % 2 == 1);
}

} // namespace

TEST(KinetraMessagePresetsRead, AnyFieldOrderTheSecondPresetByPositionAndExtraElements)
{
    KinetraMessagePreset inOrder[2];
    std::string error;
    ASSERT_TRUE(Parse(PresetsXml({}, {}), inOrder, error)) << error;
    // The plain file is checked by value first, since it then serves as the reference for the byte
    // comparison below.
    ExpectPresetValues(inOrder[0], 0);
    ExpectPresetValues(inOrder[1], 1);

    // Shuffled fields, an element before the first "Preset", a second
    // preset under another name, unknown elements inside: the same presets.
    std::vector<uint32_t> shuffled(KinetraMessagePresets::kFieldCount);
    for (uint32_t i = 0; i < shuffled.size(); ++i)
        shuffled[i] = i;
    // A fixed seed, so a failure can be repeated with the same standard library.
    std::mt19937 random(91);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // Gives the second preset a different order from the first, so an order learnt from one would
    // not fit the other.
    std::vector<uint32_t> reversed(shuffled.rbegin(), shuffled.rend());
    PresetText first{"Preset", shuffled, "    <Unknown>7</Unknown>\n"};
    PresetText second{"HeavyShot", reversed, ""};
    KinetraMessagePreset mixed[2];
    ASSERT_TRUE(Parse(PresetsXml(first, second, "  <Note>not a preset</Note>\n"), mixed, error)) << error;
    EXPECT_TRUE(SameBytes(mixed, inOrder));
}

TEST(KinetraMessagePresetsRead, NumbersThatBeginATextAndBooleansInAnyCase)
{
    // Only the expectation that matches the field's kind is compared; the other two are fillers.
    struct Case
    {
        uint32_t field;
        const char* text;
        int32_t expectInt;
        float expectFloat;
        bool expectBool;
    };
    const Case cases[] = {
        {0, "12abc", 12, 0, false},      // RigPartIndex
        {0, "  -7", -7, 0, false},
        {17, " 2.5 seconds", 0, 2.5f, false}, // ReachDelay
        {17, ".5", 0, 0.5f, false},
        {17, "-3", 0, -3.0f, false},
        {43, "TRUE", 0, 0, true}, // ReachSwitch
        {43, "\n  True\n", 0, 0, true},
        {43, "fAlSe", 0, 0, false},
    };
    for (const Case& c : cases) {
        const std::string element = kFields[c.field].name;
        // Rebuilds the element exactly as PresetsXml wrote it for the first preset, for example
        // 117.25 for ReachDelay. The second preset holds 217.25 there, so the match is unique.
        const std::string original = "<" + element + ">" + Value(0, c.field) + "</" + element + ">";
        const std::string xml = Replace(PresetsXml({}, {}), original, "<" + element + ">" + c.text + "</" + element + ">");
        KinetraMessagePreset presets[2];
        std::string error;
        ASSERT_TRUE(Parse(xml, presets, error)) << c.text << ": " << error;
        // Handles just the three fields used in the table: a case for another field needs its own
        // branch, or it would be compared with reachSwitch.
        if (c.field == 0)
            EXPECT_EQ(presets[0].rigPartIndex, c.expectInt) << c.text;
        else if (c.field == 17)
            EXPECT_FLOAT_EQ(presets[0].reachDelay, c.expectFloat) << c.text;
        else
            EXPECT_EQ(presets[0].reachSwitch, c.expectBool) << c.text;
    }
}

TEST(KinetraMessagePresetsRefusals, EachMissingElementIsNamedAndNothingIsWritten)
{
    // Two presets times 53 fields: 106 files, each lacking one element.
    for (uint32_t preset = 0; preset < 2; ++preset)
        for (uint32_t field = 0; field < KinetraMessagePresets::kFieldCount; ++field) {
            std::vector<uint32_t> order;
            for (uint32_t i = 0; i < KinetraMessagePresets::kFieldCount; ++i)
                if (i != field)
                    order.push_back(i);
            // The order still holds 52 entries, so it is not taken for the empty one that means
            // all fields.
            PresetText lacking{"Preset", order, ""};
            const std::string xml = preset == 0 ? PresetsXml(lacking, {}) : PresetsXml({}, lacking);
            KinetraMessagePreset out[2];
            // A pattern that is neither zero nor a value from the files, so that even a partial
            // write shows. The cast to void* marks the raw write over a class type as intended.
            std::memset(static_cast<void*>(out), 0x5A, sizeof out);
            KinetraMessagePreset before[2];
            std::memcpy(static_cast<void*>(before), out, sizeof out);
            std::string error;
            EXPECT_FALSE(Parse(xml, out, error)) << kFields[field].name;
            EXPECT_TRUE(SameBytes(out, before)) << kFields[field].name;
            EXPECT_NE(error.find("Presets.xml"), std::string::npos) << error;
            // The quotes are part of the search: without them, ReflexAnim would also be found
            // inside ReflexAnimStart.
            EXPECT_NE(error.find(std::string("\"") + kFields[field].name + "\""), std::string::npos) << error;
            // Errors count presets from 1, while the index here starts at 0.
            EXPECT_NE(error.find("preset " + std::to_string(preset + 1)), std::string::npos) << error;
        }
}

TEST(KinetraMessagePresetsRefusals, BadValuesAndShapesAreRefusedWhole)
{
    const std::string good = PresetsXml({}, {});
    struct Case
    {
        const char* name;
        std::string xml;
        const char* named; // what the error must name
    };
    // The ReachDelay cases spoil the second preset (217.25), so the first has already been read
    // without fault when the refusal comes; the Priority and ReachSwitch cases spoil the first.
    // 1e39 lies beyond the largest float, about 3.4e38, though a double could hold it, and
    // 99999999999 exceeds a 32-bit integer's 2147483647. In the case with one preset, the 9 is the
    // length of the closing tag, which keeps that tag in the cut text.
    const Case cases[] = {
        {"a word for a float", Replace(good, "<ReachDelay>217.25</ReachDelay>", "<ReachDelay>soon</ReachDelay>"),
         "ReachDelay"},
        {"an empty float", Replace(good, "<ReachDelay>217.25</ReachDelay>", "<ReachDelay></ReachDelay>"),
         "ReachDelay"},
        {"infinity", Replace(good, "<ReachDelay>217.25</ReachDelay>", "<ReachDelay>inf</ReachDelay>"), "ReachDelay"},
        {"a float too large", Replace(good, "<ReachDelay>217.25</ReachDelay>", "<ReachDelay>1e39</ReachDelay>"),
         "ReachDelay"},
        {"a word for an integer", Replace(good, "<Priority>116</Priority>", "<Priority>x1</Priority>"), "Priority"},
        {"an integer too large",
         Replace(good, "<Priority>116</Priority>", "<Priority>99999999999</Priority>"), "Priority"},
        {"a number for a boolean", Replace(good, "<ReachSwitch>true</ReachSwitch>", "<ReachSwitch>1</ReachSwitch>"),
         "ReachSwitch"},
        {"a boolean with a tail",
         Replace(good, "<ReachSwitch>true</ReachSwitch>", "<ReachSwitch>trueish</ReachSwitch>"), "ReachSwitch"},
        {"one preset", good.substr(0, good.find("</Preset>") + 9) + "</MessagePresets>", "preset 2"},
        {"no preset", "<MessagePresets><Other/></MessagePresets>", "\"Preset\""},
        {"no root", "<Presets><Preset/></Presets>", "\"MessagePresets\""},
        {"not well-formed", good.substr(0, good.size() / 2), "not well-formed"},
        {"empty", "", "\"MessagePresets\""},
    };
    for (const Case& c : cases) {
        KinetraMessagePreset out[2] = {};
        // A marker that is not zero, so clearing the records would be noticed as well as filling
        // them.
        out[1].rigPartIndex = 42;
        std::string error;
        EXPECT_FALSE(Parse(c.xml, out, error)) << c.name;
        EXPECT_EQ(out[1].rigPartIndex, 42) << c.name;
        EXPECT_EQ(out[0].rigPartIndex, 0) << c.name;
        EXPECT_NE(error.find("Presets.xml"), std::string::npos) << c.name << ": " << error;
        // Each refusal must point at its cause: the element, the preset's number or the broken
        // form.
        EXPECT_NE(error.find(c.named), std::string::npos) << c.name << ": " << error;
    }
}

TEST(KinetraMessagePresetsLoad, ARefusedOrMissingFileKeepsBothPresets)
{
    tavtest::TempDir temp;
    // The folder is set before the file system starts, and the names given to Load below are
    // relative to it.
    TavFile::SetResourceDirectory(temp.Path().c_str());
    TavFile::InitialiseFileSystem();
    // The presets are shared by the whole process, so whatever an earlier test loaded has to go
    // first.
    KinetraMessagePresets::Reset();
    EXPECT_EQ(KinetraMessagePresets::Get(1).rigPartIndex, 0);

    auto write = [&](const char* name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before Load opens it.
        std::ofstream(temp.Path() / name, std::ios::binary) << text;
    };
    write("good.xml", PresetsXml({}, {}));
    // 241 is the second preset's ReachSku, so the first preset of this file is still valid.
    write("bad.xml", Replace(PresetsXml({}, {}), "<ReachSku>241</ReachSku>", "<ReachSku>many</ReachSku>"));
    ASSERT_TRUE(KinetraMessagePresets::Load("good.xml"));
    ExpectPresetValues(KinetraMessagePresets::Get(0), 0);
    ExpectPresetValues(KinetraMessagePresets::Get(1), 1);
    EXPECT_FALSE(KinetraMessagePresets::Load("bad.xml"));
    EXPECT_FALSE(KinetraMessagePresets::Load("absent.xml"));
    // Two failed loads later, one for content and one for a missing file, the values from good.xml
    // must still be in place.
    ExpectPresetValues(KinetraMessagePresets::Get(0), 0);
    ExpectPresetValues(KinetraMessagePresets::Get(1), 1);
    // Leaves no loaded presets behind for the tests that follow.
    KinetraMessagePresets::Reset();
    TavFile::ShutdownFileSystem();
}

TEST(KinetraMessagePresetsLoad, TheShippedFileHoldsTwoDifferentPresets)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/RuntimeNetwork/BumbloTumbo/KinetraMessagePresets.xml",
                     std::ios::binary);
    // Braces, because with parentheses this line could be read as the declaration of a function.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened gives an empty text, so a wrong content folder stops the test
    // here and not as a parse error.
    ASSERT_FALSE(text.empty());
    KinetraMessagePreset presets[2];
    std::string error;
    // Parses straight into local records; "shipped" is just the name an error would carry.
    ASSERT_TRUE(KinetraMessagePresets::Parse(text.data(), text.size(), "shipped", presets, error)) << error;
    EXPECT_NE(std::memcmp(&presets[0], &presets[1], sizeof presets[0]), 0);
    // Fixes the order of the two: the second preset is the one with the stronger impact, so
    // swapping them in the file fails here.
    EXPECT_GT(presets[1].shotPartImpactMagnitude, presets[0].shotPartImpactMagnitude);
}
