#include "TavSvcsGameProfile.h"
#include "TavSvcsProfileChangesets.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace profile_changesets_tests {
namespace {

std::string Text(const TavDictionary& document)
{
    TavStringT text;
    document.WriteToString(&text, document.GetRoot(), 1);
    return text.CStr();
}

void Load(TavDictionary& document, const std::string& json)
{
    document.Clear();
    ASSERT_EQ(document.LoadFromString(json.c_str(), json.size(), document.GetRoot()), 1) << json;
}

struct Reports {
    std::vector<std::string> lines;
    TavSvcsProfileChangesets::Reporter Reporter()
    {
        TavSvcsProfileChangesets::Reporter reporter;
        reporter.report = [](void* context, const char* message, const char* detail) {
            static_cast<Reports*>(context)->lines.push_back(std::string(message) + ": " + detail);
        };
        reporter.context = this;
        return reporter;
    }
};

// A game profile whose data is a JSON text; export and import go through it.
class ChangesetGame : public TavSvcsGameProfileInterface {
public:
    std::string data;
    bool refuseImport = false;
    int32_t imports = 0;
    bool Save(int32_t* outVersion, TavDictionary* document, int32_t mode) override
    {
        EXPECT_EQ(mode, 3);
        *outVersion = 7;
        return document->LoadFromString(data.c_str(), data.size(), document->GetRoot()) == 1;
    }
    bool Load(int32_t version, TavDictionary* document, int32_t mode) override
    {
        EXPECT_EQ(mode, 3);
        EXPECT_EQ(version, 7);
        ++imports;
        if (refuseImport)
            return false;
        TavStringT text;
        document->WriteToString(&text, document->GetRoot(), 1);
        data = text.CStr();
        return true;
    }
};

struct ApplyCase {
    const char* name;
    const char* gamedata;
    const char* changeset;
    int32_t applied;
    const char* expected; // the game data afterwards
};

class ChangesetApplyTest : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ChangesetApplyTest, GivesTheExpectedGameDataAndRollsBackWhole)
{
    const ApplyCase& c = GetParam();
    TavDictionary data(nullptr, kTavDictionaryObject);
    Load(data, c.gamedata);
    TavDictionary changeset(nullptr, kTavDictionaryObject);
    Load(changeset, c.changeset);
    Reports reports;
    EXPECT_EQ(TavSvcsProfileChangesets::Apply(data.GetRoot(), changeset.GetRoot(), reports.Reporter()), c.applied);
    EXPECT_EQ(Text(data), c.expected);
    EXPECT_EQ(reports.lines.empty(), c.applied == 1);
}

const ApplyCase kApplyCases[] = {
    {"DeltaIntegerAdds", R"({"coins":10})", R"({"id":1,"delta":{"coins":5},"absolute":{},"commands":[]})", 1,
     R"({"coins":15})"},
    {"DeltaFloatOnIntegerTruncates", R"({"coins":10})", R"({"id":1,"delta":{"coins":2.7},"absolute":{},"commands":[]})",
     1, R"({"coins":12})"},
    {"DeltaOnFloatAdds", R"({"speed":1.5})", R"({"id":1,"delta":{"speed":2},"absolute":{},"commands":[]})", 1,
     R"({"speed":3.5})"},
    {"DeltaArrayAppends", R"({"items":[{"id":"a"}]})",
     R"({"id":1,"delta":{"items":[{"id":"b"}]},"absolute":{},"commands":[]})", 1, R"({"items":[{"id":"a"},{"id":"b"}]})"},
    {"ArrayAppendRolledBackByLaterFailure", R"({"items":[{"id":"a"}],"flag":true})",
     R"({"id":1,"delta":{"items":[{"id":"b"}]},"absolute":{"flag":"yes"},"commands":[]})", 0,
     R"({"items":[{"id":"a"}],"flag":true})"},
    {"MatchSelectorOnString", R"({"hats":[{"id":"cap","count":1},{"id":"hat","count":2}]})",
     R"({"id":1,"delta":{"hats.[@id=hat].count":3},"absolute":{},"commands":[]})", 1,
     R"({"hats":[{"id":"cap","count":1},{"id":"hat","count":5}]})"},
    {"MatchSelectorIntegerThree", R"({"l":[{"level":1,"n":0},{"level":3,"n":0}]})",
     R"({"id":1,"delta":{"l.[@level=3].n":1},"absolute":{},"commands":[]})", 1,
     R"({"l":[{"level":1,"n":0},{"level":3,"n":1}]})"},
    {"MatchSelectorFloatWithinTolerance", R"({"l":[{"level":3.00005,"n":0}]})",
     R"({"id":1,"delta":{"l.[@level=3].n":1},"absolute":{},"commands":[]})", 1, R"({"l":[{"level":3.00005,"n":1}]})"},
    {"MatchSelectorFloatOutsideTolerance", R"({"l":[{"level":3.001,"n":0}]})",
     R"({"id":1,"delta":{"l.[@level=3].n":1},"absolute":{},"commands":[]})", 0, R"({"l":[{"level":3.001,"n":0}]})"},
    {"IndexSelector", R"({"l":[5,6,7]})", R"({"id":1,"delta":{"l.[2]":1},"absolute":{},"commands":[]})", 1,
     R"({"l":[5,6,8]})"},
    {"MissingCommandsRollsBack", R"({"coins":10,"name":"a"})",
     R"({"id":1,"delta":{"coins":5},"absolute":{"name":"b"}})", 0, R"({"coins":10,"name":"a"})"},
    {"MissingDelta", R"({"coins":10})", R"({"id":1,"absolute":{"coins":1},"commands":[]})", 0, R"({"coins":10})"},
    {"BooleanWithStringRefused", R"({"flag":false})",
     R"({"id":1,"delta":{},"absolute":{"flag":"true"},"commands":[]})", 0, R"({"flag":false})"},
    {"DeltaOnStringRefused", R"({"name":"a"})", R"({"id":1,"delta":{"name":1},"absolute":{},"commands":[]})", 0,
     R"({"name":"a"})"},
    {"UnknownPathRefused", R"({"coins":10})", R"({"id":1,"delta":{"gems":1},"absolute":{},"commands":[]})", 0,
     R"({"coins":10})"},
    {"AbsoluteKeepsSixtyFourBits", R"({"big":1})",
     R"({"id":1,"delta":{},"absolute":{"big":1099511627776},"commands":[]})", 1, R"({"big":1099511627776})"},
    {"AbsoluteSetsEveryKind", R"({"b":false,"i":1,"f":1.5,"s":"x"})",
     R"({"id":1,"delta":{},"absolute":{"b":true,"i":2.9,"f":2,"s":"y"},"commands":null})", 1,
     R"({"b":true,"i":2,"f":2.0,"s":"y"})"},
    {"SameIntegerTwiceThenFailureRestoresFirstValue", R"({"coins":10,"o":{}})",
     R"({"id":1,"delta":{"coins":5},"absolute":{"coins":99,"o":1},"commands":[]})", 0, R"({"coins":10,"o":{}})"},
};

INSTANTIATE_TEST_SUITE_P(Table, ChangesetApplyTest, ::testing::ValuesIn(kApplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChangesetPathTest, SelectorValueCannotHoldADotAndLongPathsAreRefused)
{
    TavDictionary data(nullptr, kTavDictionaryObject);
    Load(data, R"({"l":[{"v":"a.b","n":1}]})");
    EXPECT_EQ(TavSvcsProfileChangesets::ResolvePath(data.GetRoot(), "l.[@v=a.b].n"), nullptr);
    EXPECT_EQ(TavSvcsProfileChangesets::ResolvePath(data.GetRoot(), "l.[@v].n"), nullptr);
    std::string path = "l";
    for (int i = 0; i < 40; ++i)
        path += ".x";
    EXPECT_EQ(TavSvcsProfileChangesets::ResolvePath(data.GetRoot(), path.c_str()), nullptr);
}

TEST(ChangesetImportTest, KeepsOnlyNewerOnesOnceEachInIdOrder)
{
    TavDictionary reply(nullptr, kTavDictionaryArray);
    Load(reply, R"([{"id":9,"delta":{}},{"id":5},{"delta":{}},{"id":12},{"id":9},{"id":3.9}])");
    TavSvcsProfileChangesetList pending;
    EXPECT_EQ(TavSvcsProfileChangesets::Import(reply.GetRoot(), 5, pending), 2);
    ASSERT_EQ(pending.GetCount(), 2);
    EXPECT_EQ(pending.GetChangeset(0)->GetId(), 9);
    EXPECT_EQ(pending.GetChangeset(1)->GetId(), 12);
    // The same changesets received again (the poll after the list) add
    // nothing; one that is newer still slots into order.
    Load(reply, R"([{"id":12},{"id":10},{"id":9}])");
    EXPECT_EQ(TavSvcsProfileChangesets::Import(reply.GetRoot(), 5, pending), 1);
    ASSERT_EQ(pending.GetCount(), 3);
    EXPECT_EQ(pending.GetChangeset(1)->GetId(), 10);
    EXPECT_EQ(pending.GetChangeset(3), nullptr);
}

TEST(ChangesetApplyPendingTest, SecondFailingKeepsTheFirstAndLastChangesetIsTheFirstsId)
{
    ChangesetGame game;
    game.data = R"({"coins":10})";
    TavDictionary reply(nullptr, kTavDictionaryArray);
    Load(reply,
         R"([{"id":21,"delta":{"coins":5},"absolute":{},"commands":[],"message":{"displayText":"gift"}},)"
         R"({"id":22,"delta":{"coins":5},"absolute":{"coins":"x"},"commands":[]}])");
    TavSvcsProfileChangesetList pending;
    ASSERT_EQ(TavSvcsProfileChangesets::Import(reply.GetRoot(), 20, pending), 2);
    TavSvcsProfileChangesetList applied;
    int64_t lastChangeset = 20;
    bool failed = false;
    Reports reports;
    EXPECT_EQ(TavSvcsProfileChangesets::ApplyPending(game, pending, applied, &lastChangeset, &failed,
                                                     reports.Reporter()),
              1);
    EXPECT_TRUE(failed);
    EXPECT_EQ(lastChangeset, 21);
    EXPECT_EQ(game.data, R"({"coins":15})");
    ASSERT_EQ(applied.GetCount(), 1);
    ASSERT_NE(applied.GetChangeset(0)->GetDisplayText(), nullptr);
    EXPECT_STREQ(applied.GetChangeset(0)->GetDisplayText()->CStr(), "gift");
    ASSERT_EQ(pending.GetCount(), 1);
    EXPECT_EQ(pending.GetChangeset(0)->GetId(), 22);
    // Received again, the failed one is not added twice.
    EXPECT_EQ(TavSvcsProfileChangesets::Import(reply.GetRoot(), lastChangeset, pending), 0);
}

TEST(ChangesetApplyPendingTest, RefusedImportKeepsEverythingPendingAndLastChangeset)
{
    ChangesetGame game;
    game.data = R"({"coins":10})";
    game.refuseImport = true;
    TavDictionary reply(nullptr, kTavDictionaryArray);
    Load(reply, R"([{"id":57,"delta":{"coins":5},"absolute":{},"commands":[]}])");
    TavSvcsProfileChangesetList pending;
    ASSERT_EQ(TavSvcsProfileChangesets::Import(reply.GetRoot(), -1, pending), 1);
    TavSvcsProfileChangesetList applied;
    int64_t lastChangeset = -1;
    bool failed = false;
    Reports reports;
    EXPECT_EQ(TavSvcsProfileChangesets::ApplyPending(game, pending, applied, &lastChangeset, &failed,
                                                     reports.Reporter()),
              0);
    EXPECT_EQ(lastChangeset, -1);
    EXPECT_EQ(pending.GetCount(), 1);
    EXPECT_EQ(applied.GetCount(), 0);
    EXPECT_EQ(game.data, R"({"coins":10})");
    // Once the game takes it, it applies exactly once.
    game.refuseImport = false;
    EXPECT_EQ(TavSvcsProfileChangesets::ApplyPending(game, pending, applied, &lastChangeset, &failed,
                                                     reports.Reporter()),
              1);
    EXPECT_EQ(game.data, R"({"coins":15})");
    EXPECT_EQ(lastChangeset, 57);
}

} // namespace
} // namespace profile_changesets_tests
