// The collect panel and the gain fly-ups on the shipped canvas with a
// recording movie.

#include "ScreenTestKit.h"

#include "IconForFlash.h"
#include "ScreenGeneratorCollect.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace screentest;

// The generators' records the panel reads, by group.
std::map<std::pair<int32_t, std::string>, ScreenGeneratorCollect::Resource> g_resources;
// Taken again in SetUp from the thread that runs the test. A std::thread started by a test has
// another id, and that is how a test calls from off the main thread.
std::thread::id g_main;
bool g_lowEnd = false;
std::vector<std::string> g_collected;
int g_saves = 0;

// The generators as the globals above hold them: every cart owned but
// "notmine", 25 coins a resource.
class FakeSources final : public ScreenGeneratorCollect::Sources {
public:
    bool IsMainThread() const override { return std::this_thread::get_id() == g_main; }
    bool OwnsItem(const char* name) const override { return std::string(name) != "notmine"; }
    bool FindResource(int32_t group, const char* name, ScreenGeneratorCollect::Resource* out) const override
    {
        // find is used because operator[] would add an empty record for each resource asked about.
        // With no record the function returns false and leaves *out as it was.
        auto it = g_resources.find({group, name});
        if (it == g_resources.end())
            return false;
        *out = it->second;
        return true;
    }
    int32_t CoinValue(const char*) const override { return 25; }
    void Collect(const char* name) override { g_collected.emplace_back(name); }
    void RequestSave() override { ++g_saves; }
    bool IsLowEndDevice() const override { return g_lowEnd; }
};

class CollectTest : public ScreensTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the globals are reset, since they would otherwise
        // carry records, collects and saves from one test into the next.
        ScreensTest::SetUp();
        g_resources.clear();
        g_main = std::this_thread::get_id();
        g_lowEnd = false;
        g_collected.clear();
        g_saves = 0;
        ScreenServices().collectPanel = &m_sources;
    }
    void TearDown() override
    {
        // The icons are shared by the whole process, so they are dropped here, and a test that
        // never loaded them goes through the same call.
        IconForFlash::Deinitialise();
        ScreensTest::TearDown();
    }
    FakeSources m_sources;
};

TEST_F(CollectTest, TheDataComesFromBothGroups)
{
    std::filesystem::create_directories(m_dir.Path() / "Media/UI");
    // Only acorn has an icon. The feather case relies on that: its cIcon is present but empty.
    std::ofstream(m_dir.Path() / "Media/UI/IconForFlash.json") << R"({"acorn": "images/acorn.tga"})";
    IconForFlash::Initialise();
    Start();
    struct Case {
        const char* name;
        bool group0, group1;
        ScreenGeneratorCollect::Resource r0, r1;
        const char* expected;
    };
    // The amount comes from group 0 and the hint and icon go with a group 1 record, which also
    // makes cCollectible false. For acorn, cPrize is the 40 of r0 and cTime the 30 of r1, while
    // the 100 of r0 appears nowhere. With neither record, as for egg, both numbers are 0 and the
    // resource counts as collectible. The -5 of feather shows as 0.
    const Case cases[] = {
        {"acorn", true, true, {100, true, 40, false}, {30, false, 0, false},
         "{cHint:\"TXT_FINDITEM\",cIcon:\"images/acorn.tga\",cPrize:40(int),cTime:30(int),cCollectible:false}"},
        {"egg", false, false, {}, {}, "{cPrize:0(int),cTime:0(int),cCollectible:true}"},
        // No pending amount: the cart's coin value; a run-out timer is 0.
        {"coins", true, false, {-12, false, 0, false}, {}, "{cPrize:25(int),cTime:0(int),cCollectible:true}"},
        {"feather", false, true, {}, {-5, false, 0, false},
         "{cHint:\"TXT_FINDITEM\",cIcon:\"\",cPrize:0(int),cTime:0(int),cCollectible:false}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the records of an earlier case would still be there for the next one.
        g_resources.clear();
        if (c.group0)
            g_resources[{0, c.name}] = c.r0;
        if (c.group1)
            g_resources[{1, c.name}] = c.r1;
        Find<ScreenGeneratorCollect>().Open(TavStringT(c.name));
        EXPECT_EQ(Data("generator_collect", "GetCollectData"), c.expected);
        Find<ScreenGeneratorCollect>().Close();
    }
    // Closed: no data.
    EXPECT_EQ(Data("generator_collect", "GetCollectData"), "undefined");
}

TEST_F(CollectTest, ACloseOffTheMainThreadLeavesThePanelOpenForTheNextCloseOnIt)
{
    Start();
    Find<ScreenGeneratorCollect>().Open(TavStringT("acorn"));
    // The join makes sure the refused Close has run to its end before the checks. The panel must
    // keep its resource name and the movie must get no CollectClose, or the later Close on the
    // main thread would have nothing left to close.
    std::thread([] { Find<ScreenGeneratorCollect>().Close(); }).join();
    EXPECT_TRUE(Find<ScreenGeneratorCollect>().IsOpen());
    EXPECT_STREQ(Find<ScreenGeneratorCollect>().GetResourceName()->CStr(), "acorn");
    EXPECT_EQ(Calls(), "generator_collect.CollectOpen();");
    Find<ScreenGeneratorCollect>().Close();
    Find<ScreenGeneratorCollect>().Close(); // closed: nothing
    EXPECT_FALSE(Find<ScreenGeneratorCollect>().IsOpen());
    // Two closes on the main thread leave one CollectClose, so closing a closed panel never
    // reaches the movie.
    EXPECT_EQ(Calls(), "generator_collect.CollectOpen();generator_collect.CollectClose();");
}

TEST_F(CollectTest, OpenNeedsTheCartAndTheMainThread)
{
    Start();
    // Each Open fails for one reason only: the first is on the right thread but the cart is not
    // owned, the second names an owned cart but comes from another thread.
    Find<ScreenGeneratorCollect>().Open(TavStringT("notmine"));
    std::thread([] { Find<ScreenGeneratorCollect>().Open(TavStringT("acorn")); }).join();
    EXPECT_FALSE(Find<ScreenGeneratorCollect>().IsOpen());
    EXPECT_EQ(Calls(), "");
    // The position goes to the movie even though no panel is open, so UpdatePosition has no check
    // of its own on that.
    Find<ScreenGeneratorCollect>().UpdatePosition(10.0f, 20.5f);
    EXPECT_EQ(Calls(), "generator_collect.CollectUpdate(10,20.5);");
}

TEST_F(CollectTest, ACollectTakesOnlyAReadyResourceThenSavesAndCloses)
{
    Start();
    // The last field says whether the resource is ready. While it is false, the movie's
    // GeneratorCollect takes nothing and the panel stays open.
    g_resources[{0, "acorn"}] = {10, false, 0, false};
    Find<ScreenGeneratorCollect>().Open(TavStringT("acorn"));
    Call("generator_collect", "GeneratorCollect");
    EXPECT_TRUE(Find<ScreenGeneratorCollect>().IsOpen());
    EXPECT_TRUE(g_collected.empty());
    // The record changes while the panel is open and the next press sees it, so readiness is
    // looked up at each press and not kept from Open.
    g_resources[{0, "acorn"}] = {0, true, 40, true};
    Call("generator_collect", "GeneratorCollect");
    EXPECT_EQ(g_collected, std::vector<std::string>{"acorn"});
    EXPECT_EQ(g_saves, 1);
    EXPECT_FALSE(Find<ScreenGeneratorCollect>().IsOpen());
    // The movie closing itself forgets the resource without invoking it.
    Find<ScreenGeneratorCollect>().Open(TavStringT("acorn"));
    // Drops the CollectOpen just made, so the empty list below shows that GeneratorClosed sends no
    // CollectClose back to the movie that reported it.
    ClearCalls();
    Call("generator_collect", "GeneratorClosed");
    EXPECT_FALSE(Find<ScreenGeneratorCollect>().IsOpen());
    EXPECT_TRUE(Find<ScreenGeneratorCollect>().GetResourceName()->IsEmpty());
    EXPECT_EQ(Calls(), "");
}

TEST_F(CollectTest, AGainFlyUpShowsParticlesOnlyOffLowEndDevices)
{
    Start();
    Find<ScreenGeneratorCollect>().ShowGain(100.0f, 200.0f, 5, TavStringT("coins"));
    // Changed between two calls after Start: the device is asked at each ShowGain, so the first
    // fly-up has particles and the second has none.
    g_lowEnd = true;
    Find<ScreenGeneratorCollect>().ShowGain(1.5f, 2.0f, 30, TavStringT("xp"));
    // A gain from another thread is dropped, which is why "gem" is missing from the calls below.
    std::thread([] { Find<ScreenGeneratorCollect>().ShowGain(0.0f, 0.0f, 1, TavStringT("gem")); }).join();
    EXPECT_EQ(Calls(),
              "generator_collect.GainOpen(gPosX=100,gPosY=200,gPrize=5,gType=coins,gIcon=true,gParticles=true,"
              "gReward=false);"
              "generator_collect.GainOpen(gPosX=1.5,gPosY=2,gPrize=30,gType=xp,gIcon=true,gParticles=false,"
              "gReward=false);");
}

} // namespace
