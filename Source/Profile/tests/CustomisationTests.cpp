#include "GameEventLog.h"
#include "ProfileFixture.h"

#include "CharacterUniform.h"
#include "Customisation.h"
#include "Progression.h"
#include "SuitRenderCalls.h"
#include "UserProfile.h"

#include "ShoppingInventory.h"
#include "StandInLog.h"
#include "StandInRecord.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using profiletest::GameEventLog;
using profiletest::ProfileFixture;
using profiletest::S;

// Belt items "beltcolor1" at level 0 and "beltcolor2" at level 5 (both in the
// catalogue), "beltcolor9" not catalogued; three outfits.
constexpr const char* kData =
    R"({"UNIFORM_COLOURS":[{"ID":"ORANGE","COLOUR":[255,128,0]},)"
    R"({"ID":"GREY","COLOUR":[127.9,0,0],"SPECULAR":[0,0,255],"SPEC_POWER":7},)"
    R"({"ID":"BLACK","COLOUR":[0,0,0],"SPEC_POWER":2.5},{"ID":"BROKEN","COLOUR":[1,2]}],)"
    R"("SHOPDATA":{"suitcolor1":"GREY","beltcolor1":"GREY","beltcolor2":"BLACK","beltcolor3":"ORANGE",)"
    R"("beltcolor9":"ORANGE","headbandcolor2":"BLACK","headbandcolorX":3},)"
    R"("OUTFITSHOPDATA":[{"id":"suittype1","Index":0,"Customisable":true,"Asset":"suit0.bof"},)"
    R"({"id":"suittype2","Index":1,"AnimationIndex":"x","Asset":"suit1.bof"},)"
    R"({"id":"suit_ultimate","Index":2,"Customisable":false,"AnimationIndex":3,"Asset":"suit2.bof"}],)"
    R"("ULTIMATESUIT":"suit_ultimate"})";

// The renderer's suit calls, written down with the other calls; a preload
// names the outfit table's models as the renderer will find them.
class RecordingSuitTarget final : public SuitRender::Target {
public:
    void SetSuit(const char* asset) override { standins::RecordF("GameRenderCharacter::SetSuit", "%s", asset); }
    void PreloadSuits() override
    {
        std::string assets;
        // Reads the table at the moment of the call, so a preload made before the outfits were
        // read would log a shorter list; this is how the test sees the order of the two steps.
        for (const OutfitEntry& outfit : Customisation::GetOutfits())
            assets += (assets.empty() ? "" : ",") + std::string(outfit.Asset.CStr());
        standins::RecordF("GameRenderCharacter::PreloadSuits", "%s", assets.c_str());
    }
};

// The tables of Customisation and Progression are static, so whatever a test loads has to be
// dropped in TearDown or it would show up in the next test.
class CustomisationTest : public ProfileFixture {
protected:
    RecordingSuitTarget m_suits;
    void SetUp() override
    {
        ProfileFixture::SetUp();
        Progression::ResetModule();
        // The last number is the level at which the item is offered; it decides the item's slot in
        // the belt table.
        standins::AddShopItem("Belts", "beltcolor1", 0, 0, 0);
        standins::AddShopItem("Belts", "beltcolor2", 0, 0, 5);
        standins::AddShopItem("Belts", "beltcolor3", 0, 0, 5); // listed after beltcolor2
        Progression::SetLevelTable({1, 1, 1, 1, 1, 1, 1, 1}); // levels 0 to 8
        // Set before any Load, so that the preload made while loading is logged.
        SuitRender::SetTarget(&m_suits);
    }
    void TearDown() override
    {
        // The target is a member of this fixture, so the static pointer is cleared before the
        // object goes.
        SuitRender::SetTarget(nullptr);
        Customisation::Deinitialise();
        Progression::ResetModule();
        ProfileFixture::TearDown();
    }
    static void Load(const char* json)
    {
        // The document dies when Load returns, so what the tests read afterwards has to be the
        // tables' own copies.
        TavDictionary data(nullptr, kTavDictionaryObject);
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // the tables as they were.
        ASSERT_TRUE(data.LoadFromString(json, std::char_traits<char>::length(json), data.GetRoot()));
        Customisation::LoadData(data.GetRoot());
    }
};

// Takes an array of exactly four floats, so a colour given with five values does not compile.
// Specular values are not compared.
void ExpectColour(const UniformColour& colour, const char* id, const float (&rgba)[4])
{
    EXPECT_STREQ(colour.ID.CStr(), id);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(colour.colour[i], rgba[i]) << id << " " << i;
}

TEST_F(CustomisationTest, ColoursReadAsBytesOverTwoHundredFiftyFive)
{
    Load(kData);
    ASSERT_EQ(Customisation::GetColours().size(), 3u); // the colour without three numbers is skipped
    const UniformColour& orange = Customisation::GetColours()[0];
    // 128 becomes 128/255, about 0.502; the fourth value is 1 although the data gives three
    // numbers.
    ExpectColour(orange, "ORANGE", {1.0f, 128.0f / 255.0f, 0.0f, 1.0f});
    // ORANGE has no "SPECULAR", so its specular colour is a copy of its main colour.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(orange.specular[i], orange.colour[i]);
    // Without "SPEC_POWER" a colour that was read gets 0, not the 1 of a default record.
    EXPECT_FLOAT_EQ(orange.specularPower, 0.0f);
    const UniformColour& grey = Customisation::GetColours()[1];
    // 127.9 is cut to 127 before the division, not rounded to 128.
    EXPECT_FLOAT_EQ(grey.colour[0], 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(grey.specular[2], 1.0f);
    EXPECT_FLOAT_EQ(grey.specularPower, 7.0f);
    // Once, with the whole outfit table read.
    EXPECT_EQ(standins::CallsStartingWith("GameRenderCharacter::PreloadSuit"),
              (std::vector<std::string>{"GameRenderCharacter::PreloadSuits(suit0.bof,suit1.bof,suit2.bof)"}));
}

// A record nobody filled is white with no identifier; a catalogue colour
// read without "SPEC_POWER" still has none.
TEST(UniformColourDefaultTest, ADefaultRecordIsWhiteWithEveryFloatOne)
{
    const UniformColour colour;
    EXPECT_STREQ(colour.ID.CStr(), "");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(colour.colour[i], 1.0f) << i;
        EXPECT_EQ(colour.specular[i], 1.0f) << i;
    }
    EXPECT_EQ(colour.specularPower, 1.0f);
}

TEST_F(CustomisationTest, BeltTableFollowsTheCatalogueAndTheLevelTable)
{
    Load(kData);
    UniformColour out;
    int32_t ordinal = -1;
    // Level 7 has no belt of its own. With the last argument 1 the search falls back to lower
    // levels and stops at level 5.
    ASSERT_EQ(Customisation::GetBeltColour(7, out, &ordinal, 1), 1);
    EXPECT_STREQ(out.ID.CStr(), "BLACK"); // beltcolor2 is level 5's; beltcolor3 is no belt
    // Ordinals count the belts from 1: GREY at level 0 is the first, BLACK at level 5 the second.
    EXPECT_EQ(ordinal, 2);
    // A marker that shows the colour is left alone when no belt is found, while the ordinal is
    // still set to 0.
    out.ID = S("UNCHANGED");
    EXPECT_EQ(Customisation::GetBeltColour(7, out, &ordinal, 0), 0);
    EXPECT_STREQ(out.ID.CStr(), "UNCHANGED");
    EXPECT_EQ(ordinal, 0);
    // Level 0 has its own belt, so the exact lookup succeeds without fallback.
    ASSERT_EQ(Customisation::GetBeltColour(0, out, &ordinal, 0), 1);
    EXPECT_STREQ(out.ID.CStr(), "GREY");
    EXPECT_EQ(ordinal, 1);

    struct Row {
        int32_t ordinal;
        int32_t level;
    };
    // Ordinals without a belt (3, 0 and -1) also give 0, so a result of 0 alone does not tell the
    // belt of level 0 from no belt.
    for (const Row& row : {Row{1, 0}, Row{2, 5}, Row{3, 0}, Row{0, 0}, Row{-1, 0}})
        EXPECT_EQ(Customisation::GetBeltIndexByOrdinal(row.ordinal), row.level) << row.ordinal;

    // Outside the table there is no belt, with or without fallback.
    for (int32_t level : {9, 100, -1})
        EXPECT_EQ(Customisation::GetBeltColour(level, out, &ordinal, 1), 0) << level;

    // A shorter level table shortens the belt table at once.
    Progression::SetLevelTable({1, 1, 1});
    // Three entries make levels 0 to 3, so level 7 is now outside and the belt at level 5 drops
    // out. The ordinal pointer may be null.
    EXPECT_EQ(Customisation::GetBeltColour(7, out, nullptr, 1), 0);
    EXPECT_EQ(Customisation::GetBeltIndexByOrdinal(2), 0);
    // Six entries make levels 0 to 6. The belt at level 5 returns without a new Load, so
    // shortening the table does not lose it for good.
    Progression::SetLevelTable({1, 1, 1, 1, 1, 1});
    EXPECT_EQ(Customisation::GetBeltIndexByOrdinal(2), 5);
}

TEST_F(CustomisationTest, ShopItemAndOutfitLookups)
{
    Load(kData);
    EXPECT_STREQ(Customisation::GetColourForShopItem(S("beltcolor2")).ID.CStr(), "BLACK");
    // An item without a colour gets the first colour of the table rather than an error.
    EXPECT_STREQ(Customisation::GetColourForShopItem(S("nosuchitem")).ID.CStr(), "ORANGE");
    EXPECT_STREQ(Customisation::GetColourForShopItem(S("headbandcolorX")).ID.CStr(), "ORANGE"); // no string: ""
    TavStringT item;
    Customisation::GetHeadbandColourForItem(item, S("BLACK"));
    EXPECT_STREQ(item.CStr(), "headbandcolor2");
    // The output is emptied and does not keep "headbandcolor2" from the lookup before.
    Customisation::GetHeadbandColourForItem(item, S("GREY")); // sold only as suit and belt
    EXPECT_STREQ(item.CStr(), "");
    // GREY belongs to suitcolor1 and beltcolor1; the suit lookup has to return the suit item only.
    Customisation::GetSuitColourForItem(item, S("GREY"));
    EXPECT_STREQ(item.CStr(), "suitcolor1");
    // ORANGE is listed for beltcolor3 and beltcolor9. The answer is beltcolor3, even though
    // beltcolor2 holds their shared level in the belt table: this lookup is not tied to that
    // table.
    Customisation::GetBeltColourForItem(item, S("ORANGE"));
    EXPECT_STREQ(item.CStr(), "beltcolor3");

    EXPECT_EQ(Customisation::GetOutfitIndex(S("suit_ultimate")), 2);
    // An unknown id gives 0, the same answer as for the first outfit "suittype1".
    EXPECT_EQ(Customisation::GetOutfitIndex(S("nothing")), 0);
    ASSERT_NE(Customisation::FindOutfitByIndex(1), nullptr);
    EXPECT_TRUE(Customisation::FindOutfitByIndex(1)->Customisable); // the previous element's
    // The data has the text "x" here, and a value that is no number reads as 0.
    EXPECT_EQ(Customisation::FindOutfitByIndex(1)->AnimationIndex, 0);
    EXPECT_EQ(Customisation::FindOutfitByIndex(2)->AnimationIndex, 3);
    EXPECT_EQ(Customisation::FindOutfitByIndex(3), nullptr);
    EXPECT_STREQ(Customisation::GetUltimateSuitId().CStr(), "suit_ultimate");
}

TEST_F(CustomisationTest, IncompleteFilesLeaveTheTablesEmptyAndLookupsWhite)
{
    // In turn: no outfit list, no ultimate suit, an ultimate suit that is no string, and an empty
    // colour list. One bad part is enough to drop the good ones as well.
    const char* incomplete[] = {
        R"({"UNIFORM_COLOURS":[{"ID":"A","COLOUR":[1,2,3]}],"ULTIMATESUIT":"u"})",
        R"({"UNIFORM_COLOURS":[{"ID":"A","COLOUR":[1,2,3]}],"OUTFITSHOPDATA":[]})",
        R"({"UNIFORM_COLOURS":[{"ID":"A","COLOUR":[1,2,3]}],"OUTFITSHOPDATA":[],"ULTIMATESUIT":3})",
        R"({"UNIFORM_COLOURS":[],"OUTFITSHOPDATA":[{"id":"o"}],"ULTIMATESUIT":"u"})",
    };
    for (const char* json : incomplete) {
        // The full data goes in first, so the empty tables below show that the second load cleared
        // them, not merely that they were never filled.
        Load(kData);
        Load(json);
        EXPECT_TRUE(Customisation::GetColours().empty()) << json;
        EXPECT_TRUE(Customisation::GetOutfits().empty()) << json;
        EXPECT_TRUE(Customisation::GetUltimateSuitId().IsEmpty()) << json;
        UniformColour out;
        EXPECT_EQ(Customisation::GetBeltColour(0, out, nullptr, 1), 0) << json;
        ExpectColour(Customisation::GetColourForShopItem(S("beltcolor1")), "", {1.0f, 1.0f, 1.0f, 1.0f});
    }
    // No file at all.
    Load(kData);
    // The temporary resource folder does not hold the file yet, so this has to clear what the load
    // before it filled in.
    Customisation::Initialise();
    EXPECT_TRUE(Customisation::GetColours().empty());
    // The file in the resource folder.
    std::filesystem::create_directories(m_resources.Path() / "Media/GlobalData");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Initialise reads it.
    std::ofstream(m_resources.Path() / Customisation::kPath) << kData;
    Customisation::Initialise();
    EXPECT_EQ(Customisation::GetOutfits().size(), 3u);
}

// A CharacterUniform takes its colours and name from the record when it is made, so these tests
// fill the record first, with the tables already loaded here.
class CharacterUniformTest : public CustomisationTest {
protected:
    void SetUp() override
    {
        CustomisationTest::SetUp();
        Load(kData);
        CharacterUniform::SetUsernameTarget(&m_usernames);
    }
    void TearDown() override
    {
        // m_usernames is a member of this fixture, so the static pointer to it must not outlast
        // the test.
        CharacterUniform::SetUsernameTarget(nullptr);
        CustomisationTest::TearDown();
    }
    Customisation& Record() { return *Profile().customisation; }
    // The result is dereferenced unchecked, so the id must be one the loaded tables hold: ORANGE,
    // GREY or BLACK, but not BROKEN, which is skipped on reading.
    static const UniformColour& Colour(const char* id) { return *Customisation::FindColour(TavStringT(id)); }

    // The user names handed on, in order.
    class Usernames final : public CharacterUniform::UsernameTarget {
    public:
        void SetUsername(const TavStringT& name) override { names.emplace_back(name.CStr()); }
        std::vector<std::string> names;
    };
    Usernames m_usernames;
};

TEST_F(CharacterUniformTest, SlotsTakeTheRecordsColoursOrTheFirst)
{
    Record().suitColour = S("BLACK");
    // An id missing from the table shows the first colour, just like the headband, which this test
    // leaves unset.
    Record().beltColour = S("NOT_A_COLOUR");
    Record().name = S("Tum");
    Record().outfit = 2;
    CharacterUniform uniform;
    EXPECT_STREQ(uniform.GetSuit().ID.CStr(), "BLACK");
    EXPECT_STREQ(uniform.GetBelt().ID.CStr(), "ORANGE");
    EXPECT_STREQ(uniform.GetHeadband().ID.CStr(), "ORANGE");
    EXPECT_STREQ(uniform.GetName().CStr(), "Tum");
    // The outfit is not taken over at construction like the colours: it stays 0 until the first
    // Update.
    EXPECT_EQ(uniform.GetAppliedOutfit(), 0);
    uniform.Update(); // the first update applies the record's outfit
    EXPECT_EQ(uniform.GetAppliedOutfit(), 2);
    EXPECT_EQ(standins::Count("GameRenderCharacter::SetSuit(suit2.bof)"), 1u);
    // The outfit came from the record, so applying it leaves nothing new to save.
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 0u);
}

TEST_F(CharacterUniformTest, ColourChangesPostStoreAndSaveOnlyWhenNew)
{
    Record().suitColour = S("GREY");
    CharacterUniform uniform; // suit GREY
    GameEventLog events;
    struct Row {
        const char* name;
        const char* colour;
        int32_t save;
        int32_t silent;
        const char* slotAfter;
        const char* recordAfter;
        std::vector<std::string> events;
        size_t saves;
    };
    // The rows share one uniform and build on each other, so their order matters. The silent row
    // puts BLACK in the slot but leaves GREY in the record; the next row therefore changes the
    // slot back to GREY, yet posts and saves nothing because the record already says GREY.
    const Row rows[] = {
        {"the colour already in the slot", "GREY", 1, 0, "GREY", "GREY", {}, 0},
        {"silent", "BLACK", 1, 1, "BLACK", "GREY", {}, 0},
        {"the record's colour", "GREY", 1, 0, "GREY", "GREY", {}, 0},
        {"a new colour", "ORANGE", 1, 0, "ORANGE", "ORANGE", {"97(Suit,ORANGE)"}, 1},
        {"without save", "BLACK", 0, 0, "BLACK", "BLACK", {"97(Suit,BLACK)"}, 0},
    };
    for (const Row& row : rows) {
        // Both logs are cleared so that the counts below belong to this row alone.
        events.Clear();
        standins::Clear();
        uniform.SetSuitColour(Colour(row.colour), row.save, row.silent);
        EXPECT_STREQ(uniform.GetSuit().ID.CStr(), row.slotAfter) << row.name;
        EXPECT_STREQ(Record().suitColour.CStr(), row.recordAfter) << row.name;
        EXPECT_EQ(events.Events(), row.events) << row.name;
        EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), row.saves) << row.name;
    }
    events.Clear();
    // With save 0 the colour still reaches the record and the event is still posted.
    uniform.SetBeltColour(Colour("GREY"), 0, 0);
    uniform.SetHeadbandColour(Colour("GREY"), 0, 0);
    EXPECT_EQ(events.Events(), (std::vector<std::string>{"97(Belt,GREY)", "97(Headband,GREY)"}));
    EXPECT_STREQ(Record().beltColour.CStr(), "GREY");
    EXPECT_STREQ(Record().headbandColour.CStr(), "GREY");
}

TEST_F(CharacterUniformTest, OutfitRequestsWaitTheirDelayAndFollowTheRecord)
{
    CharacterUniform uniform;
    // The last argument is the delay in updates: with 2, the first two calls of Update only wait
    // and the third applies the outfit.
    uniform.RequestOutfit(1, true, false, 2);
    uniform.Update();
    uniform.Update();
    EXPECT_EQ(uniform.GetAppliedOutfit(), 0);
    uniform.Update(); // the third update
    EXPECT_EQ(uniform.GetAppliedOutfit(), 1);
    EXPECT_EQ(Record().outfit, 1);
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 1u);

    // The applied outfit again: nothing.
    standins::Clear();
    uniform.RequestOutfit(1, true, false, 0);
    uniform.Update();
    EXPECT_TRUE(standins::Calls().empty());

    // Keep-record: the renderer only.
    uniform.RequestOutfit(2, true, true, 0);
    uniform.Update();
    EXPECT_EQ(uniform.GetAppliedOutfit(), 2);
    // Compares the whole log, so a save request would fail the test just as a second SetSuit
    // would.
    EXPECT_EQ(standins::Calls(), (std::vector<std::string>{"GameRenderCharacter::SetSuit(suit2.bof)"}));
    EXPECT_EQ(Record().outfit, 1);
}

// A saved outfit that is no position of the table shows outfit 0.
TEST_F(CharacterUniformTest, UnknownOutfitsApplyTheFirst)
{
    // The table has three outfits at 0 to 2, so 3 is the first position past its end; the others
    // lie far above and below.
    for (int32_t saved : {3, 99, -4}) {
        ASSERT_TRUE(LoadText("{\"outfit\":" + std::to_string(saved) + "}", 1));
        CharacterUniform uniform;
        // Moves away from outfit 0 first; otherwise finding 0 applied afterwards would prove
        // nothing.
        uniform.RequestOutfit(1, false, false, 0);
        uniform.Update();
        ASSERT_EQ(uniform.GetAppliedOutfit(), 1);
        standins::Clear();
        uniform.RequestOutfit(saved, true, false, 0);
        uniform.Update();
        EXPECT_EQ(uniform.GetAppliedOutfit(), 0) << saved;
        EXPECT_EQ(standins::CallsStartingWith("GameRenderCharacter::SetSuit"),
                  (std::vector<std::string>{"GameRenderCharacter::SetSuit(suit0.bof)"}));
        uniform.Update(); // settled: no more attempts
        EXPECT_EQ(standins::CallsStartingWith("GameRenderCharacter::SetSuit").size(), 1u);
    }
    // Without outfits nothing is applied.
    Customisation::Deinitialise();
    // Made after the tables were dropped, so its slots have no first colour to fall back on and
    // hold the default record.
    CharacterUniform bare;
    EXPECT_STREQ(bare.GetSuit().ID.CStr(), ""); // white
    EXPECT_FLOAT_EQ(bare.GetSuit().colour[0], 1.0f);
    standins::Clear();
    bare.RequestOutfit(2, true, false, 0);
    bare.Update();
    EXPECT_EQ(bare.GetAppliedOutfit(), 0);
    EXPECT_TRUE(standins::CallsStartingWith("GameRenderCharacter::SetSuit").empty());
}

TEST_F(CharacterUniformTest, NamesAreCleanedAndAlwaysHandedOn)
{
    CharacterUniform uniform;
    GameEventLog events;
    uniform.SetName(S("Tumbo"), 1);
    // The same name again is still posted and handed on, unlike a repeated colour. Its save
    // argument is 0, which is why one save is counted below.
    uniform.SetName(S("Tumbo"), 0);
    EXPECT_EQ(events.Events(), (std::vector<std::string>{"101(Tumbo)", "101(Tumbo)"}));
    EXPECT_EQ(m_usernames.names, (std::vector<std::string>{"Tumbo", "Tumbo"}));
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 1u);
    EXPECT_STREQ(Record().name.CStr(), "Tumbo");

    struct Row {
        const char* typed;
        const char* kept;
    };
    // Both strings are named variables because the rows keep only pointers into them. The 80
    // letters are cut to 64.
    const std::string longName(80, 'a');
    const std::string kept64(64, 'a');
    // In "Bad\xff\xc3(" the byte c3 opens a two-byte character, but "(" cannot continue it, so c3
    // is dropped and "(" stays.
    const Row rows[] = {
        {"Tu\nm\tbo\x7f", "Tumbo"},
        {"Ju\xc2\x85les", "Jules"},              // a C1 control
        {"Zo\xc3\xab", "Zo\xc3\xab"},            // valid UTF-8 kept
        {"Bad\xff\xc3(", "Bad("},                // invalid bytes dropped
        {"\xe2\x80\xa8line", "line"},            // the line separator
        {"\xed\xa0\x80x", "x"},                  // a surrogate is not UTF-8
        {longName.c_str(), kept64.c_str()},
    };
    for (const Row& row : rows) {
        uniform.SetName(S(row.typed), 0);
        EXPECT_STREQ(uniform.GetName().CStr(), row.kept) << row.typed;
        // The listener and the record must get the cleaned name, not the typed one.
        EXPECT_EQ(m_usernames.names.back(), row.kept);
        EXPECT_STREQ(Record().name.CStr(), row.kept);
    }
}

TEST_F(CharacterUniformTest, RecordKeysAndMissingOnes)
{
    ASSERT_TRUE(LoadText(R"({"suit_colour":"BLACK","belt_colour":"GREY","headband_colour":"ORANGE",)"
                         R"("tumbo_name":"T","outfit":2.7,"played_outfit_anim_1":true})",
                         1));
    // The fraction is cut off, so 2.7 becomes 2, and 2 is also what Save writes below.
    EXPECT_EQ(Record().outfit, 2);
    TavDictionary document(nullptr, kTavDictionaryObject);
    Record().Save(document.GetRoot());
    TavStringT text;
    document.WriteToString(&text, document.GetRoot(), 1);
    // The three animation flags are written even though only one was in the loaded text; the other
    // two appear as false.
    EXPECT_STREQ(text.CStr(), R"({"suit_colour":"BLACK","belt_colour":"GREY","headband_colour":"ORANGE",)"
                              R"("tumbo_name":"T","outfit":2,"played_outfit_anim_0":false,)"
                              R"("played_outfit_anim_1":true,"played_outfit_anim_2":false})");
    // Missing keys leave the strings and flags; the outfit becomes 0.
    ASSERT_TRUE(LoadText(R"({"suit_colour":7})", 1));
    // A number where a string is expected counts as a missing key, so the colour from the first
    // load stays.
    EXPECT_STREQ(Record().suitColour.CStr(), "BLACK");
    EXPECT_EQ(Record().outfit, 0);
    EXPECT_TRUE(Record().playedOutfitAnim[1]);
}

} // namespace

// A uniform colour assigned to itself (through another name) keeps its
// identifier and every colour; assigned from another it takes them all.
TEST(UniformColourTest, AssigningToItselfKeepsItAndFromAnotherCopiesEverything)
{
    UniformColour colour;
    colour.ID = TavStringT("suit_red");
    colour.colour[0] = 0.8f;
    colour.specular[2] = 0.3f;
    colour.specularPower = 12.0f;
    const UniformColour& same = colour;
    // An assignment that released the identifier before copying it would lose the text here.
    colour = same;
    EXPECT_TRUE(colour.ID == "suit_red");
    EXPECT_EQ(colour.colour[0], 0.8f);
    EXPECT_EQ(colour.specular[2], 0.3f);
    EXPECT_EQ(colour.specularPower, 12.0f);

    UniformColour other;
    // Longer than the identifier that replaces it, so leftover characters of the old text would
    // show in the comparison.
    other.ID = TavStringT("a_much_longer_identifier_than_the_first_one");
    other = colour;
    EXPECT_TRUE(other.ID == "suit_red");
    EXPECT_EQ(other.colour[0], 0.8f);
    EXPECT_EQ(other.specularPower, 12.0f);
}
