#!/usr/bin/env python3
"""Fails when a whole-game test does after start-up what the program never
does by itself: hands back the onboarding's permissions, completes or starts
a tutorial, shows or hides a HUD button for the tutorial, withholds the
onboarding's world, forces the main camera's state, throws away the flow's
pending presentations or pushes its own, hands out cart upgrades, toys or
ripe resources no purchase or wait gave, raises game events, taps objects
through their handlers, pauses the world or sets the quests' rest. A game test starts where a player can be (an empty
data folder or a folder a real run saved) and gets anywhere else by touches;
what it cannot reach that way is a piece the program lacks.

Checked: App/tests/*GameTests.cpp, the harness's headers beside them and
the harness in App/testing. A line listed in scripts/game_tests_pending.txt
(file, a tab, the line's code) is let through until the program gives the
player a way there; the check fails on an entry that no longer matches a
line.
Usage: check_game_tests.py [ROOT]"""
import os
import re
import sys

FORBIDDEN = [
    (re.compile(r"\bPermissions\s*\(\s*\)\s*="), "sets the tutorial's permissions"),
    (re.compile(r"\bCompleteTutorial\b"), "completes the tutorial"),
    (re.compile(r"\bStartTutorial\b"), "starts a tutorial"),
    (re.compile(r"\bTutorialManager::Set\w*Hidden\b"), "shows or hides a HUD part for the tutorial"),
    (re.compile(r"\bOnboarding::SetWorld\b"), "replaces the onboarding's world"),
    (re.compile(r"\bSetMainState\s*\("), "forces the main camera's state"),
    (re.compile(r"\bFlowManager::Clear\s*\("), "throws away the flow's presentations"),
    (re.compile(r"\bBalloon::Set(Mode|CurrentType)\b"), "puts the game in balloon mode or picks its balloon"),
    (re.compile(r"\bBalloon::NoteTap\b"), "notes a tap no finger made"),
    (re.compile(r"\bballoontest::"), "ties balloons to something no player tied them to"),
    (re.compile(r"\bSubScreenInventory::SetCustomising\b"), "opens the dressing without the customisation screen"),
    (re.compile(r"\bcartUpgrades\s*->\s*IncrementLevel\b"), "gives a cart upgrade no purchase bought"),
    (re.compile(r"\bGameEvents::Broadcast\d?\s*\("), "raises a game event nothing in the game raised"),
    (re.compile(r"\bResourceGenerator::MakeReady\b"), "makes a resource ready before its time"),
    (re.compile(r"\bOnTapped\s*\("), "taps an object through its handler, not with a finger"),
    (re.compile(r"\bGameBalloonWiring::Place\w*\b"), "sets a toy down that no purchase placed"),
    (re.compile(r"\bGameFlags::SetWorldPaused\b"), "holds the world still where no screen paused it"),
    (re.compile(r"\bQuestManager::Set(RemainingPauseTime|Hold)\b"), "sets the quests' rest or hold"),
    (re.compile(r"\bFlowManager::PushEvent\b"), "shows a presentation the game did not ask for"),
]


def game_test_files(root):
    files = []
    for sub in ("tests", "testing"):
        folder = os.path.join(root, "App", sub)
        if not os.path.isdir(folder):
            continue
        names = sorted(os.listdir(folder))
        files += [os.path.join(folder, n) for n in names if n.endswith("GameTests.cpp") or n.endswith(".h")]
    return files


def strip_comments(text):
    """The text with // and /* */ comments and the strings' contents blanked
    (line numbers kept), so that a comment or a text may name what the tests
    do not do."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "'" and i + 1 < n:
            # A character literal ('"', '\''); a digit separator (1'000)
            # has no closing quote close by and stays as it is.
            j = i + 2 if text[i + 1] == "\\" else i + 1
            if j + 1 < n and text[j + 1] == "'":
                out.append("' '")
                i = j + 2
                continue
            out.append(c)
            i += 1
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append('"' + "".join("\n" if ch == "\n" else " " for ch in text[i + 1:j]) + '"')
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def pending_entries(root):
    """{(file, code): line number in the list} of scripts/game_tests_pending.txt."""
    entries = {}
    path = os.path.join(root, "scripts", "game_tests_pending.txt")
    if not os.path.isfile(path):
        return entries
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            name, _, code = line.partition("\t")
            # Read as the check reads the tests, so that an entry is the
            # line as it stands, its texts included.
            entries[(name.strip(), strip_comments(code).strip())] = number
    return entries


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    pending = pending_entries(root)
    used = set()
    files = game_test_files(root)
    for path in files:
        name = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            code = strip_comments(f.read())
        for number, line in enumerate(code.split("\n"), 1):
            for pattern, what in FORBIDDEN:
                if pattern.search(line):
                    key = (name, line.strip())
                    if key in pending:
                        used.add(key)
                    else:
                        problems.append("%s:%d: %s: %s" % (name, number, what, line.strip()))
    for key, number in sorted(pending.items(), key=lambda item: item[1]):
        if key not in used:
            problems.append("scripts/game_tests_pending.txt:%d: no longer in %s: %s (delete the entry)" %
                            (number, key[0], key[1]))
    if problems:
        print("Game tests that do what the program never does (start from a saved folder and touch instead):",
              file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    print("Game tests: %d files start where a player can be" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
