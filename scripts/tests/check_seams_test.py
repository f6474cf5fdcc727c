#!/usr/bin/env python3
"""Runs scripts/check_seams.py on small trees written here: a library header
declares a record of hooks, the program fills some of them, and the check's
verdict and the names it prints are compared with what each case expects."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_seams.py")

HEADER = """#pragma once
struct DoorHooks {
    bool (*isLocked)(int door) = nullptr;
%(extra)s
};
class DoorListener {
public:
    virtual ~DoorListener() = default;
    virtual void OnOpened(int door) = 0;
%(listener)s
};
// A base class's own hook is its subclasses' business, not a seam.
class Door {
public:
    virtual ~Door() = default;
    virtual void OnPainted() {}
};
void InstallDoorListener(DoorListener* listener);
"""

# A default that answers nothing, and one the program's listener overrides.
EMPTY_VIRTUAL = "    virtual bool IsJammed(int /*door*/) const { return false; }"
OVERRIDDEN_VIRTUAL = "    virtual void OnClosed(int door) {}"


PROGRAM = """#include "Doors/Door.h"
namespace {
bool Locked(int) { return false; }
struct Listener final : DoorListener {
    void OnOpened(int) override {}
    void OnClosed(int) override {}
};
Listener g_listener;
}
void Compose(DoorHooks& hooks) {
    hooks.isLocked = &Locked;
    InstallDoorListener(&g_listener);
}
"""

TEST_FILL = """#include "Doors/Door.h"
bool Never(int) { return true; }
void FillForTest(DoorHooks& hooks) { hooks.onKnock = &Never; }
struct TestListener : DoorListener {
    void OnOpened(int) override {}
    bool IsJammed(int) const override { return true; }
};
"""

EMPTY_SLOT = "    void (*onKnock)(int door) = nullptr;"

CASES = [
    # name, extra member lines, pending list, expected exit code, words the output must hold, words it must not
    ("every seam filled", "", "", 0, ["none else empty"], []),
    ("a slot added empty fails and is named", EMPTY_SLOT, "", 1,
     ["Source/Doors/Door.h:4:", "DoorHooks::onKnock"], ["isLocked"]),
    ("optional on the slot's line", EMPTY_SLOT + " // optional: no knocker on these doors", "", 0, ["1 optional"], []),
    ("optional in the comment above", "    // Rings the bell.\n    // optional: a door without a bell\n" + EMPTY_SLOT, "", 0,
     ["1 optional"], []),
    ("an empty slot on the pending list passes", EMPTY_SLOT, "Source/Doors/Door.h:DoorHooks::onKnock\n", 0,
     ["1 pending"], []),
    ("a pending entry that is filled fails", "", "Source/Doors/Door.h:DoorHooks::isLocked\n", 1,
     ["seams_pending.txt:1:", "DoorHooks::isLocked", "no longer an empty seam"], []),
    # A game's answers to a library (a class named ...Game) are a seam too:
    # a default that answers nothing and that no program class overrides fails.
    ("a game interface's default nothing overrides fails and is named",
     "    class DoorGame {\n    public:\n        virtual ~DoorGame() = default;\n"
     "        virtual bool IsOpenDay() { return false; }\n    };", "", 1, ["DoorGame::IsOpenDay"], []),
    ("a pending entry that is gone fails", "", "# waiting\nSource/Doors/Door.h:DoorHooks::onRing\n", 1,
     ["seams_pending.txt:2:", "DoorHooks::onRing"], []),
]


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        fh.write(text)


def run_case(name, extra, pending, want_rc, want, refuse, program=PROGRAM, listener=OVERRIDDEN_VIRTUAL,
             library=""):
    with tempfile.TemporaryDirectory() as root:
        write(root, "Source/Doors/Door.h", HEADER % {"extra": extra, "listener": listener})
        if library:
            write(root, "Source/Doors/Door.cpp", library)
        write(root, "Source/main/Compose.cpp", program)
        # A test's fill does not count as the program's.
        write(root, "Source/Doors/tests/DoorTests.cpp", TEST_FILL)
        write(root, "scripts/seams_pending.txt", pending)
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        out = done.stdout + done.stderr
        failures = []
        if done.returncode != want_rc:
            failures.append("exit %d, expected %d" % (done.returncode, want_rc))
        failures += ["output lacks %r" % w for w in want if w not in out]
        failures += ["output holds %r" % w for w in refuse if w in out]
        if failures:
            print("FAIL %s: %s\n%s" % (name, "; ".join(failures), out))
            return False
        print("ok   %s" % name)
        return True


def main():
    ok = all([run_case(*case) for case in CASES])
    # The program never installs the listener nor derives from the interface.
    ok &= run_case("an interface nothing implements and a setter nothing calls fail", "", "", 1,
                   ["(global)::DoorListener", "(global)::InstallDoorListener"], [],
                   program='#include "Doors/Door.h"\nvoid Compose(DoorHooks& h) { h.isLocked = nullptr; h.isLocked = [](int) { return true; }; }\n')
    # A listener's default that answers nothing and that no program class
    # overrides fails (the test's override does not count); optional above
    # the class covers its defaults.
    virtual = OVERRIDDEN_VIRTUAL + "\n" + EMPTY_VIRTUAL
    ok &= run_case("a virtual default nothing overrides fails and is named", "", "", 1,
                   ["Source/Doors/Door.h:11:", "virtual seam DoorListener::IsJammed"], ["OnClosed", "OnPainted"],
                   listener=virtual)
    ok &= run_case("a virtual default declared optional passes", "", "", 0, ["1 optional"], [],
                   listener=virtual.replace(EMPTY_VIRTUAL, "    // optional: no door here jams\n" + EMPTY_VIRTUAL))
    ok &= run_case("a virtual default nothing overrides, on the pending list, passes", "",
                   "Source/Doors/Door.h:DoorListener::IsJammed\n", 0, ["1 pending"], [], listener=virtual)
    # A setter's own definition is no call, even when its parameter is a
    # function pointer (whose first closing parenthesis is not the list's).
    ok &= run_case("a setter of a function pointer that only its definition names fails",
                   "    static void SetBell(void (*ring)(int door));", "", 1, ["DoorHooks::SetBell"], [],
                   library='#include "Door.h"\nvoid DoorHooks::SetBell(void (*ring)(int door))\n{\n    (void)ring;\n}\n')
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
