/*
 * Checks which hint appears, where it is drawn and when it goes away, by running IdleHints against
 * a scripted game. The screen tests set the file-level globals or a Hinted object's record, call
 * IdleHints::Update for a simulated frame, then read the calls logged by standins. TestEnvironment
 * hands those globals to IdleHints, so a change made between two updates is what the next one
 * sees. The fixture puts the globals back before a test starts, because they outlive it. Clearing
 * the log just before an update keeps earlier calls out of the comparison.
 */
#include "GameRecordHooks.h"
#include "ProfileFixture.h"
#include "IdleHints.h"

#include "GameFlags.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "StandInRecord.h"
#include "UserProfile.h"

#include "Tav3dCamera.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A camera at the origin looking down -z with a 90-degree field of view: a
// point (x, y, -10) lands at horizontal 0.5 + x / 20.
Tav3dCamera MakeCamera()
{
    TavMatrix camera;
    camera.rows[2][2] = -1.0f;
    TavMatrix projection;
    const float nearZ = 1.0f;
    const float farZ = 50.0f;
    projection.rows[0][0] = 1.0f;
    projection.rows[1][1] = 1.0f;
    projection.rows[2][2] = (nearZ + farZ) / (nearZ - farZ);
    projection.rows[2][3] = -1.0f;
    projection.rows[3][2] = 2.0f * nearZ * farZ / (nearZ - farZ);
    // With this element at 0 and rows[2][3] at -1, the divisor of the perspective divide comes
    // from depth alone, so a point twice as far away lands half as far from the middle.
    projection.rows[3][3] = 0.0f;
    Tav3dCamera result;
    result.SetFromMatrices(camera, projection);
    return result;
}

Tav3dCamera g_camera;
bool g_rendered = true;
bool g_placement = false;
bool g_minigame = false;
IdleHints::HintRecord g_prompt;

// An object whose hint a test can rewrite after registering it: GetTargetPosition copies m_record
// at the time of the call, so editing the public record changes what the next update receives.
class Hinted : public IdleHints::HintedObject {
public:
    Hinted(const char* spec, float x, float z, const char* text) : m_spec(spec), m_text(text)
    {
        m_record.kind = IdleHints::kPoint;
        m_record.anchor[0] = x;
        m_record.anchor[2] = z;
        m_record.textId = m_text;
    }
    bool HasHintsComponent() const override { return m_hasHints; }
    const char* GetSpecificationName() const override { return m_spec; }
    void GetTargetPosition(float, IdleHints::HintRecord* outRecord) override { *outRecord = m_record; }

    IdleHints::HintRecord m_record;
    bool m_hasHints = true;

private:
    const char* m_spec;
    const char* m_text;
};

// The game the test's answers describe, on a 1000 x 500 screen.
class TestEnvironment final : public IdleHints::Environment {
public:
    const Tav3dCamera* GetMainCamera() override { return &g_camera; }
    bool IsPlacementActive() override { return g_placement; }
    bool WasFrameRendered() override { return g_rendered; }
    bool IsMinigameRunning() override { return g_minigame; }
    void GetMinigamePrompt(IdleHints::HintRecord* out) override { *out = g_prompt; }
    int32_t GetScreenWidth() override { return 1000; }
    int32_t GetScreenHeight() override { return 500; }
};

class IdleHintsTest : public ::testing::Test {
protected:
    // The environment is set after IdleHints::Reset and recording is switched on last, so the log
    // starts without the calls made while the fixture is built.
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        ProfileManager::Initialise({&m_records});
        IdleHints::Reset();
        GameFlags::SetWorldPaused(false);
        g_camera = MakeCamera();
        g_rendered = true;
        g_placement = false;
        g_minigame = false;
        g_prompt = IdleHints::HintRecord{};
        IdleHints::SetEnvironment(&m_environment);
        auto& specs = standins::GetAnswers().objectSpecs;
        // A spec ties the object's specification name to the kind that is marked seen: PunchBag01
        // leads to PunchBag, and so to the key idle_hint_PunchBag tested below.
        specs["item_bag"] = {"PunchBag01", "PunchBag", nullptr};
        specs["item_tramp"] = {"Trampoline01", "Trampoline", nullptr};
        // The object specs the hints ask about are the answers' specs.
        standins::SetRecording(true);
    }
    void TearDown() override
    {
        IdleHints::Reset();
        GameFlags::SetWorldPaused(false);
        ProfileManager::Deinitialise();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }
    // Shows come first and hides after them, whatever order they were logged in, so a test that
    // cares about order must clear the log between updates. UpdateHint calls, which merely move
    // the hint, are left out.
    static std::vector<std::string> Shown()
    {
        std::vector<std::string> shown = standins::CallsStartingWith("SubScreenHint::ShowHint");
        for (const std::string& hide : standins::CallsStartingWith("SubScreenHint::HideMe"))
            shown.push_back(hide);
        return shown;
    }

    tavtest::TempDir m_temp;
    profiletest::AnswerSpecsRecordGame m_records;
    TestEnvironment m_environment;
};

} // namespace

TEST_F(IdleHintsTest, TheObjectNearestTheMiddleOfTheScreenShowsItsHint)
{
    Hinted right("Trampoline01", 4.0f, -10.0f, "HINT_TRAMPOLINE"); // horizontal 0.7
    Hinted left("PunchBag01", -2.0f, -10.0f, "HINT_BAG");          // horizontal 0.4
    IdleHints::RegisterObject(&right);
    IdleHints::RegisterObject(&left);
    standins::Clear();
    // The trampoline is 0.2 from the middle and the bag 0.1, so the bag wins although it was
    // registered second.
    IdleHints::Update(0.03f);
    EXPECT_EQ(Shown(), std::vector<std::string>{"SubScreenHint::ShowHint(HINT_BAG)"});
    // 0.4 of 1000 pixels is 400 and 0.5 of 500 is 250. The last pair is the target, which a kPoint
    // hint leaves at 0,0.
    EXPECT_EQ(standins::CallsStartingWith("SubScreenHint::UpdateHint"),
              std::vector<std::string>{"SubScreenHint::UpdateHint(400,250,0,0)"});
    EXPECT_TRUE(IdleHints::IsShown());
}

TEST_F(IdleHintsTest, AnAnchorBehindTheCameraShowsOnlyWithAKindTwoTargetOnScreen)
{
    Hinted behind("PunchBag01", 0.0f, 10.0f, "HINT_BAG");
    IdleHints::RegisterObject(&behind);
    standins::Clear();
    IdleHints::Update(0.03f);
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(IdleHints::IsShown());

    behind.m_record.kind = IdleHints::kPointAndTarget;
    behind.m_record.target[2] = -10.0f; // the middle of the screen
    IdleHints::Update(0.03f);
    // Still no anchor on screen, so the object is not chosen at all.
    EXPECT_TRUE(Shown().empty());

    // A minigame's kind-2 prompt with only its target on screen shows.
    g_minigame = true;
    g_prompt = behind.m_record;
    IdleHints::Update(0.03f);
    // The log was last cleared before the first update, so this single entry also proves that the
    // two updates above showed and hid nothing.
    EXPECT_EQ(Shown(), std::vector<std::string>{"SubScreenHint::ShowHint(HINT_BAG)"});
    // The roles are swapped here: the anchor behind the camera is given as 0,0 and the target gets
    // the middle, 500,250.
    EXPECT_EQ(standins::CallsStartingWith("SubScreenHint::UpdateHint").back(),
              "SubScreenHint::UpdateHint(0,0,500,250)");
    // A kind-1 prompt behind the camera hides it.
    g_prompt.kind = IdleHints::kPoint;
    standins::Clear();
    IdleHints::Update(0.03f);
    EXPECT_EQ(Shown(), std::vector<std::string>{"SubScreenHint::HideMe"});
}

TEST_F(IdleHintsTest, PlacementAPausedWorldOrNoRenderedFrameHideTheHint)
{
    Hinted bag("PunchBag01", 0.0f, -10.0f, "HINT_BAG");
    IdleHints::RegisterObject(&bag);
    struct Case {
        bool placement;
        bool paused;
        bool rendered;
    };
    // Each row sets one reason to hide while the other two stay at their normal value, so a
    // failure points to that reason. In the last row rendered is false, which is the reason
    // itself.
    const Case cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        g_placement = false;
        g_rendered = true;
        GameFlags::SetWorldPaused(false);
        // Under normal conditions again, the hint has to return before the next reason is tried,
        // which also shows that hiding does not drop the object from the list.
        IdleHints::Update(0.03f);
        ASSERT_TRUE(IdleHints::IsShown());
        g_placement = c.placement;
        g_rendered = c.rendered;
        GameFlags::SetWorldPaused(c.paused);
        standins::Clear();
        IdleHints::Update(0.03f);
        EXPECT_EQ(Shown(), std::vector<std::string>{"SubScreenHint::HideMe"});
        standins::Clear();
        IdleHints::Update(0.03f); // nothing shown: nothing to hide
        EXPECT_TRUE(Shown().empty());
    }
}

TEST_F(IdleHintsTest, OnlyObjectsWithAPendingHintAreListedAndCompletingOneMarksItsKindSeen)
{
    Hinted bag("PunchBag01", 0.0f, -10.0f, "HINT_BAG");
    Hinted secondBag("PunchBag01", 1.0f, -10.0f, "HINT_BAG");
    Hinted unknown("Statue01", 0.0f, -10.0f, "HINT_STATUE");
    Hinted plain("Trampoline01", 0.0f, -10.0f, "HINT_TRAMPOLINE");
    plain.m_hasHints = false;
    for (Hinted* object : {&bag, &secondBag, &unknown, &plain})
        IdleHints::RegisterObject(object);
    // Two of the four are listed: Statue01 has no spec among the answers, and plain reports no
    // hints component.
    EXPECT_EQ(IdleHints::GetListedCount(), 2u);
    EXPECT_TRUE(IdleHints::IsHintPending(bag));
    IdleHints::CompleteHint(&bag);
    // Asked by name alone, the trampoline is still pending even though no trampoline is listed.
    EXPECT_TRUE(IdleHints::HasPendingHint("Trampoline01"));
    EXPECT_FALSE(IdleHints::HasPendingHint("PunchBag01"));
    EXPECT_FALSE(IdleHints::IsUnseen("idle_hint_PunchBag"));
    // The other bag stays listed until it goes; new bags are not listed.
    EXPECT_EQ(IdleHints::GetListedCount(), 1u);
    Hinted thirdBag("PunchBag01", 0.0f, -10.0f, "HINT_BAG");
    IdleHints::RegisterObject(&thirdBag);
    EXPECT_EQ(IdleHints::GetListedCount(), 1u);
    IdleHints::UnregisterObject(&secondBag);
    EXPECT_EQ(IdleHints::GetListedCount(), 0u);
    // Marking twice keeps one entry.
    IdleHints::MarkSeen("deflect_instructions");
    IdleHints::MarkSeen("deflect_instructions");
    const auto& seen = ProfileManager::GetProfile()->inventory->seenInstructions;
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const TavStringT& s) { return s == TavStringT("deflect_instructions"); }),
              1);
}
