#!/usr/bin/env python3
"""Runs scripts/check_game_tests.py on small trees written here: a game test
that hands itself what the program never does fails the check, with its file,
line and what it did; comments that name those calls and other test files
pass."""
import os
import sys
import tempfile

from check_case import run_case

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_game_tests.py")

CLEAN = """#include "HeadlessGame.h"
// Nothing here calls FlowManager::Clear() or TutorialManager::CompleteTutorial().
/* Nor SetMainState(0) */
TEST(DoorGameTest, Opens)
{
    tavtest::HeadlessGame game;
    game.Launch();
    const char* words = "FlowManager::Clear()";
}
"""

CASES = [
    # (name, file name, body, passes, words the report holds, pending list)
    ("clean", "DoorGameTests.cpp", CLEAN, True, []),
    ("permissions", "DoorGameTests.cpp", "void F() { TutorialManager::Permissions() = {}; }\n", False,
     ["DoorGameTests.cpp:1", "permissions"]),
    ("tutorial", "DoorGameTests.cpp", "\nvoid F() { TutorialManager::CompleteTutorial(); }\n", False,
     ["DoorGameTests.cpp:2", "completes the tutorial"]),
    ("camera", "HeadlessGame.h", "void F() { CameraManager::SetMainState(0); }\n", False,
     ["HeadlessGame.h:1", "camera"]),
    ("flow", "DoorGameTests.cpp", "void F() { FlowManager::Clear(); }\n", False, ["presentations"]),
    ("hud", "DoorGameTests.cpp", "void F() { TutorialManager::SetQuestButtonHidden(false); }\n", False, ["HUD"]),
    ("world", "DoorGameTests.cpp", "void F() { Onboarding::SetWorld(nullptr); }\n", False, ["world"]),
    ("balloon mode", "DoorGameTests.cpp", "void F() { Balloon::SetMode(1); }\n", False, ["balloon mode"]),
    ("noted tap", "DoorGameTests.cpp", "void F() { Balloon::NoteTap(1, 2); }\n", False, ["no finger"]),
    ("tied balloons", "DoorGameTests.cpp", "void F() { balloontest::SetTiedBalloons(t, \"\", 2); }\n", False,
     ["balloons"]),
    ("dressing", "DoorGameTests.cpp", "void F() { SubScreenInventory::SetCustomising(true); }\n", False,
     ["customisation screen"]),
    ("cart upgrade", "DoorGameTests.cpp", "void F() { profile->cartUpgrades->IncrementLevel(n); }\n", False,
     ["cart upgrade"]),
    ("game event", "DoorGameTests.cpp", "void F() { GameEvents::Broadcast1(35, &id); }\n", False, ["game event"]),
    ("ripe", "DoorGameTests.cpp", "void F() { ResourceGenerator::MakeReady(1, \"egg\"); }\n", False, ["ready"]),
    ("handler tap", "DoorGameTests.cpp", "void F() { coop->OnTapped(); }\n", False, ["with a finger"]),
    ("toy", "DoorGameTests.cpp", "void F() { GameBalloonWiring::PlaceBallGun(); }\n", False, ["toy"]),
    ("still world", "DoorGameTests.cpp", "void F() { GameFlags::SetWorldPaused(true); }\n", False, ["still"]),
    ("rest", "DoorGameTests.cpp", "void F() { QuestManager::SetRemainingPauseTime(1.0f); }\n", False, ["rest"]),
    ("hold", "DoorGameTests.cpp", "void F() { QuestManager::SetHold(false); }\n", False, ["hold"]),
    ("pushed", "DoorGameTests.cpp", "void F() { FlowManager::PushEvent(e); }\n", False, ["presentation"]),
    # A check of the world's pause is what a player sees: it passes.
    ("paused read", "DoorGameTests.cpp", "void F() { EXPECT_TRUE(GameFlags::IsWorldPaused()); }\n", True, []),
    # Only the whole-game tests and the harness are held to it.
    ("unit test", "DoorTests.cpp", "void F() { FlowManager::Clear(); }\n", True, []),
    # A listed line passes; a listed line that is gone fails.
    ("pending", "DoorGameTests.cpp", "void F() {\n    FlowManager::Clear();\n}\n", True, [],
     "# why\nApp/tests/DoorGameTests.cpp\tFlowManager::Clear();\n"),
    ("pending with words", "DoorGameTests.cpp", "void F() {\n    ResourceGenerator::MakeReady(1, \"egg\");\n}\n", True,
     [], "App/tests/DoorGameTests.cpp\tResourceGenerator::MakeReady(1, \"egg\");\n"),
    ("stale", "DoorGameTests.cpp", CLEAN, False, ["game_tests_pending.txt:1", "delete the entry"],
     "App/tests/DoorGameTests.cpp\tFlowManager::Clear();\n"),
]


def main():
    failures = 0
    for case in CASES:
        name, file_name, body, passes, words = case[:5]
        with tempfile.TemporaryDirectory() as root:
            folder = os.path.join(root, "App", "tests")
            os.makedirs(folder)
            if len(case) > 5:
                os.makedirs(os.path.join(root, "scripts"))
                with open(os.path.join(root, "scripts", "game_tests_pending.txt"), "w") as f:
                    f.write(case[5])
            with open(os.path.join(folder, file_name), "w") as f:
                f.write(body)
            failures += run_case(CHECK, root, name, passes, words)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
