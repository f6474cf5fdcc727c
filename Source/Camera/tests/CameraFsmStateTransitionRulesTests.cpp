/*
 * Evaluates the camera's transition rules one at a time against the situations that should switch
 * them, then combines two in a single transition. Each table row pairs a function that makes a
 * rule with one that sets up the game, and the loop rebuilds the whole fixture between rows so
 * nothing leaks from one to the next. Rules read the game, the framer or the pan controller when
 * Evaluate is called, so a rule may be made before or after the state it looks at changes.
 */
#include "AI/CameraFsmStateTransitionRules.h"

#include "MainCameraFixture.h"

#include <functional>
#include <memory>

namespace {

using Rule = std::unique_ptr<FsmStateTransitionRule>;
using View = CameraGameView;

class RulesTest : public MainCameraTest {
protected:
    // Overwrites the two values that Create filled in, so a test can pick the flag and pretend the
    // rule was built with or without a character, whatever the game says at that moment.
    Rule Animation(int32_t flag, bool builtWithCharacter)
    {
        auto* rule = CameraFsmStateTransitionRuleAnimation::Create(game);
        rule->hasCharacter = builtWithCharacter;
        rule->flagIndex = flag;
        return Rule(rule);
    }
    // Only the addresses of these two count: they give Hold an object or a part that is certain
    // not to be the minigame's item.
    int otherObject = 0;
    int characterPart = 0;
};

TEST_F(RulesTest, EachRuleAgainstTheSituationsThatDecideIt)
{
    struct Case {
        const char* name;
        // Both functions are deferred because the camera is rebuilt before each row: a rule made
        // while the table is being filled would refer to a framer that no longer exists.
        std::function<Rule()> make;
        std::function<void()> situation;
        bool evaluates;
    };
    DynamicObject* item = game.Add("PunchBag", Vector4(0, 0, 0, 1));
    // Minigame index 0 passes when no minigame is running, while another index needs exactly that
    // type to be running.
    const Case cases[] = {
        {"minigame 0 with none running", [&] { return Rule(CameraFsmStateTransitionRuleMinigame::Create(game, 0)); },
         [] {}, true},
        {"minigame 0 with one running", [&] { return Rule(CameraFsmStateTransitionRuleMinigame::Create(game, 0)); },
         [&] { game.minigameType = MinigameType::kMinigameDummy; }, false},
        {"minigame 3 with 3 running", [&] { return Rule(CameraFsmStateTransitionRuleMinigame::Create(game, 3)); },
         [&] { game.minigameType = 3; }, true},
        {"animation flag set, built without a character", [&] { return Animation(21, false); },
         [&] { game.primaryFlags.set(21); }, false},
        {"animation flag set, built with a character", [&] { return Animation(21, true); },
         [&] { game.primaryFlags.set(21); }, true},
        {"animation flag only in the combined set", [&] { return Animation(21, true); },
         [&] { game.combinedFlags.set(21); }, false},
        {"animation flag index -1", [&] { return Animation(-1, true); }, [&] { game.primaryFlags.set(); }, false},
        {"animation flag set but the character went", [&] { return Animation(121, true); },
         [&] {
             game.primaryFlags.set(121);
             // The rule was built with a character and its flag is set, so only the character's
             // present absence can make it fail.
             game.character = false;
         },
         false},
        {"routine 20 current", [&] { return Rule(CameraFsmStateTransitionRuleRoutine::Create(game, 20)); },
         [&] { game.routineKind = 20; }, true},
        {"routine 20 current without a character",
         [&] { return Rule(CameraFsmStateTransitionRuleRoutine::Create(game, 20)); },
         [&] {
             game.routineKind = 20;
             game.character = false;
         },
         false},
        {"navigation walking to a shown marker",
         [&] { return Rule(CameraFsmStateTransitionRuleNavigation::Create(game)); },
         [&] {
             // Navigation needs three things at once: a moving state, an active marker and a
             // walking flag. The three rows after this one take away one of them each.
             game.moveState = 1;
             game.markerActive = true;
             game.combinedFlags.set(View::kFlagToLocomotion);
         },
         true},
        {"navigation arrived with walking flags set",
         [&] { return Rule(CameraFsmStateTransitionRuleNavigation::Create(game)); },
         [&] {
             game.moveState = View::kMoveArrived;
             game.markerActive = true;
             game.combinedFlags.set(View::kFlagLocomotion);
         },
         false},
        {"navigation walking without a destination marker",
         [&] { return Rule(CameraFsmStateTransitionRuleNavigation::Create(game)); },
         [&] {
             game.moveState = 1;
             game.combinedFlags.set(View::kFlagLocomotion);
         },
         false},
        {"navigation walking to a marker without the walking flags",
         [&] { return Rule(CameraFsmStateTransitionRuleNavigation::Create(game)); },
         [&] {
             game.moveState = 1;
             game.markerActive = true;
         },
         false},
        {"interaction: newest primary is an interaction's",
         [&] { return Rule(CameraFsmStateTransitionRuleInteraction::Create(&Framer())); },
         [&] { Hold(nullptr, &otherObject); }, true},
        {"interaction: a later primary without interaction",
         [&] { return Rule(CameraFsmStateTransitionRuleInteraction::Create(&Framer())); },
         [&] {
             Hold(&characterPart, nullptr);
             // Static because the framer still refers to both objects when the rule is evaluated,
             // after this function has returned.
             static ScreenMarginBounds later;
             static CameraFrameTargetRecord laterRecord;
             // Added after the hold, so this becomes the newest primary. The rule looks at the
             // newest one only and no longer sees the interaction behind it.
             CameraControllerFramer::AddFrameTarget(&Framer(), &laterRecord, &later, 1);
         },
         false},
        {"interaction character holding a part",
         [&] { return Rule(CameraFsmStateTransitionRuleInteractionCharacter::Create(&Framer())); },
         [&] { Hold(&characterPart, nullptr); }, true},
        {"interaction character holding an object",
         [&] { return Rule(CameraFsmStateTransitionRuleInteractionCharacter::Create(&Framer())); },
         [&] { Hold(nullptr, &otherObject); }, false},
        {"minigame item: the interaction holds the item",
         [&] { return Rule(CameraFsmStateTransitionRuleInteractionMinigameItem::Create(&Framer(), game)); },
         [&] {
             game.minigameType = MinigameType::kMinigamePunchbag;
             game.minigameItem = item;
             Hold(nullptr, item);
         },
         true},
        {"minigame item: the minigame has no item",
         [&] { return Rule(CameraFsmStateTransitionRuleInteractionMinigameItem::Create(&Framer(), game)); },
         [&] {
             // The item is held, but the game's minigameItem is left unset, so the rule has
             // nothing to match it with.
             game.minigameType = MinigameType::kMinigamePunchbag;
             Hold(nullptr, item);
         },
         false},
        {"minigame item: another object",
         [&] { return Rule(CameraFsmStateTransitionRuleInteractionMinigameItem::Create(&Framer(), game)); },
         [&] {
             game.minigameType = MinigameType::kMinigamePunchbag;
             game.minigameItem = item;
             Hold(nullptr, &otherObject);
         },
         false},
        {"pan without a source", [&] { return Rule(CameraFsmStateTransitionRulePan::Create(&Pan())); }, [] {},
         false},
        {"pan with a source", [&] { return Rule(CameraFsmStateTransitionRulePan::Create(&Pan())); },
         [&] {
             PanFinger();
             // Gives the controller a chance to take up the finger as its source before the rule
             // asks for one; no time needs to pass for that.
             Pan().PreUpdate(0.0f);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the old camera goes first, then the game is reset, and only then is a
        // new camera built on it. The test framework's own SetUp and TearDown still pair up around
        // the loop.
        TearDown();
        game.Reset();
        SetUp();
        // The situations capture `item` by reference, so assigning it here gives them the object
        // of the current game instead of the one added before the reset.
        item = game.Add("PunchBag", Vector4(0, 0, 0, 1));
        c.situation();
        Rule rule = c.make();
        EXPECT_EQ(rule->Evaluate(), c.evaluates);
        // Evaluate returns the bare test result; comparing it with `expected` is left to the
        // transition. A new rule expects true.
        EXPECT_EQ(rule->expected, 1);
    }
}

TEST_F(RulesTest, TwoRulesExpectingFalsePassOnlyWhenBothTestsAreFalse)
{
    FsmStateTransition transition(true);
    Rule sleeping = Animation(View::kFlagSleepingIdle, true);
    Rule entrance = Animation(View::kFlagEntrance, true);
    // Expecting 0 turns a rule round: it passes when its flag is clear. With only the sleeping
    // flag set, that rule evaluates true against an expected false, and the whole transition
    // fails.
    sleeping->expected = 0;
    entrance->expected = 0;
    // Ownership leaves the unique_ptr here, and the transition holds the bare pointer from now on.
    transition.AddRule(sleeping.release());
    transition.AddRule(entrance.release());
    struct Case {
        bool sleepingSet, entranceSet, passes;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const Case& c : cases) {
        // Flags persist between cases, so they are cleared first. The same two rules serve all
        // four cases, since they read the flags afresh each time.
        game.primaryFlags.reset();
        game.primaryFlags.set(View::kFlagSleepingIdle, c.sleepingSet);
        game.primaryFlags.set(View::kFlagEntrance, c.entranceSet);
        EXPECT_EQ(transition.AllRulesPass(), c.passes) << c.sleepingSet << c.entranceSet;
    }
    // Frees the two rules released above, which no unique_ptr owns any more.
    transition.DeleteRules();
}

} // namespace
